#!/usr/bin/env bash
# Fuzzes the engine's front ends with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
#   tests/fuzz/run.sh [seconds] [jobs] [target...]
#     seconds  fuzzing time per target (default 60)
#     jobs     fuzzing processes per target, sharing one corpus (default 1)
#     target   protocol1, protocol2 or uci (default: all three, one after another)
#
# Configures and builds build-fuzz (clang, -DQM_FUZZ=ON; QM_FUZZ_BUILD names
# another directory) when needed. An input that crashes, trips a sanitizer,
# runs longer than 10 s or takes more than 2 GiB is a finding: it is written
# to build-fuzz/findings/<target>/ and the script exits with status 1.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${QM_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}
jobs=${2:-1}
shift $(($# < 2 ? $# : 2))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(protocol1 protocol2 uci)

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DQM_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 2
fi
cmake --build "$build" -j4 --target "${targets[@]/#/fuzz_}" >/dev/null || exit 2

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
status=0
for target in "${targets[@]}"; do
    binary="$build/tests/fuzz/fuzz_$target"
    work="$build/fuzz-work/$target"
    findings="$build/findings/$target"
    mkdir -p "$work/corpus" "$findings"
    before=$(ls "$findings")
    echo "=== $target: $jobs job(s), $seconds s"
    pids=()
    dirs=()
    for job in $(seq 1 "$jobs"); do
        # Each job in a directory of its own, also across runs of this script
        # at the same time: "learn" writes its file there.
        dir=$(mktemp -d "$work/job-XXXXXX")
        (cd "$dir" && exec "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -max_len=8192 -dict="$here/commands.dict" -artifact_prefix="$findings/" -print_final_stats=1 \
            "$work/corpus" "$here/corpus/$target") >"$dir/log" 2>&1 &
        pids+=($!)
        dirs+=("$dir")
    done
    for job in $(seq 1 "$jobs"); do
        wait "${pids[$((job - 1))]}" || status=1
        log="${dirs[$((job - 1))]}/log"
        echo "job $job ($log):"
        grep -a -E "^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)" "$log" |
            sed 's/^/  /'
        grep -a -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error)" "$log" | head -3 | sed 's/^/  /'
    done
    for file in $(comm -13 <(echo "$before") <(ls "$findings")); do
        echo "FINDING: $findings/$file"
        echo "  replay: $binary $findings/$file"
        status=1
    done
done
exit $status

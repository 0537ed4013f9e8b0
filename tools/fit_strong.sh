#!/usr/bin/env bash
# Refits the strong evaluation's weights: builds the engine and the tool, plays
# fast self-play games of the strong profile with the arena, then fits
# evalStrong to their results (qm_strongtool fit) and prints the weights table
# to paste into src/eval/strong/eval.h.
#
#   tools/fit_strong.sh [games]          self-play (default 400 games), then fit
#   tools/fit_strong.sh --pgn FILE...    fit to games already played
#
# ARENA names the match runner (default /tmp/qmshared/tools/arena.mjs),
# OPENINGS its opening file, TC the time control (default 2+0.05),
# CONCURRENCY its games at a time (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j4 --target quillmoor qm_strongtool >/dev/null

if [[ "${1:-}" == "--pgn" ]]; then
    shift
    exec "$build/qm_strongtool" fit "$@"
fi

games=${1:-400}
arena=${ARENA:-/tmp/qmshared/tools/arena.mjs}
openings=${OPENINGS:-$(dirname "$arena")/../data/openings-crazyhouse.txt}
work=$(mktemp -d /tmp/qm-fit.XXXXXX)
mkdir -p "$work/a" "$work/b"
# The two sides are the same engine; separate directories keep their logs and
# learn files apart.
node "$arena" --a "$build/quillmoor -profile strong" --a-no-protover-wait --a-dir "$work/a" \
    --b "$build/quillmoor -profile strong" --b-no-protover-wait --b-dir "$work/b" \
    --tc "${TC:-2+0.05}" --games "$games" --concurrency "${CONCURRENCY:-3}" \
    --openings "$openings" --pgn "$work/selfplay.pgn" >"$work/arena.log"
tail -n 2 "$work/arena.log"
echo "games in $work/selfplay.pgn"
"$build/qm_strongtool" fit "$work/selfplay.pgn"

#!/usr/bin/env bash
# A census of the code's shape, for reviews: mutable variables at namespace
# scope per folder, extern declarations in headers, function-pointer hooks,
# the longest functions. Needs Universal Ctags. Run from anywhere.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== mutable variables at namespace scope, per folder"
ctags -x --c++-kinds=v -R src | grep -v -E '\b(const|constexpr)\b' |
    awk '{print $4}' | sed 's|^src/\([^/]*\)/.*|\1|' | sort | uniq -c
echo "total: $(ctags -x --c++-kinds=v -R src | grep -v -E '\b(const|constexpr)\b' | wc -l)"

echo "== extern declarations in headers"
# Every header, in the subsystems' own folders too (eval/nnue, search/strong, ...).
headers=$(find src -name '*.h' | sort)
grep -E '^\s*extern\b' $headers | grep -v 'extern "C"' | awk -F: '{print $1}' | sort | uniq -c
echo "total: $(grep -E '^\s*extern\b' $headers | grep -vc 'extern "C"')"

echo "== function-pointer hooks (variables of pointer-to-function type)"
ctags -x --c++-kinds=v -R src | grep -E '\(\*[A-Za-z_]+\)|\b(OutputSink|ExitHook|LineHandler|CommandFileRunner)\b' | awk '{print $1, $4}'

echo "== branches on the profile (comparisons of a Profile outside the settings)"
grep -rnE 'Profile::(Strong|Classic)' src | grep -E '==|!=' | grep -v '^src/core/settings' || true
echo "== includes across the profiles' rooms (classic <-> strong)"
grep -rnE '"(search|eval)/strong/' src/search/classic src/eval/classic 2>/dev/null || true
grep -rnE '"(search|eval)/classic/' src/search/strong src/eval/strong 2>/dev/null || true

echo "== the 10 longest functions (lines)"
ctags --fields=+ne --c++-kinds=f -o - -R src |
    awk -F'\t' '{ l=0; e=0; for (i=4;i<=NF;i++) { if ($i ~ /^line:/) l=substr($i,6); if ($i ~ /^end:/) e=substr($i,5) } if (e>0) print e-l+1, $2 ":" l, $1 }' |
    sort -rn | head -10

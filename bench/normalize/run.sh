#!/bin/sh
# Times NFC, NFD and NFKC over composed, decomposed and Hangul text against
# Python's unicodedata.  Usage: run.sh [BUILD_DIR].  Lua has no
# normalization library, so there is no Lua column.
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
for kind in latin marks hangul; do
    for form in NFC NFD NFKC; do
        hyperfine -N --warmup 1 --runs 5 "$build/bin/zarn $here/norm.z $form $kind" \
            "python3 $here/norm.py $form $kind" || true
    done
done

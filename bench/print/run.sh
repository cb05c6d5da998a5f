#!/bin/sh
# Prints ten million short lines to /dev/null with the print engine and with
# Python and Lua, and prints hyperfine's comparison: the print engine alone
# from C, then the whole zarn program.
# Usage: run.sh [BUILD_DIR] (built first with make BUILD=...).
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
work=${TMPDIR:-/tmp}/print-bench
mkdir -p "$work"
flags="-m32 -O2 -std=c++17 -fno-exceptions -fno-rtti -msse2 -mfpmath=sse -fno-strict-aliasing -fwrapv -D_FILE_OFFSET_BITS=64 -D_LARGEFILE64_SOURCE -D_GNU_SOURCE -I$top -I$build/generated"
g++ $flags "$here/print_bench.cpp" "$build/libzarncore.a" -lm -ldl -lcrypt -o "$work/print_bench"
hyperfine -N --warmup 2 --runs 10 \
    "$work/print_bench" \
    "$build/bin/zarn $here/print.z" \
    "python3 $here/print.py" \
    "lua5.4 $here/print.lua"

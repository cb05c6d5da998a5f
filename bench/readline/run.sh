#!/bin/sh
# Reads a 200 MB file of short lines with the record reader and with
# Python and Lua, and prints hyperfine's comparison: the record reader
# alone from C, then the whole zarn program.
# Usage: run.sh [BUILD_DIR] (built first with make BUILD=...).
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
work=${TMPDIR:-/tmp}/readline-bench
mkdir -p "$work"
flags="-m32 -O2 -std=c++17 -fno-exceptions -fno-rtti -msse2 -mfpmath=sse -fno-strict-aliasing -fwrapv -D_FILE_OFFSET_BITS=64 -D_LARGEFILE64_SOURCE -D_GNU_SOURCE -I$top -I$build/generated"
g++ $flags "$here/readline_bench.cpp" "$build/libzarncore.a" -lm -ldl -lcrypt -o "$work/readline_bench"
[ -f "$work/in" ] || python3 -c '
import sys
line = b"a short line of text %07d\n"
with open(sys.argv[1], "wb") as f:
    i = 0
    size = 0
    while size < 200 * 1024 * 1024:
        s = line % i
        f.write(s)
        size += len(s)
        i += 1
' "$work/in"
test "$("$work/readline_bench" "$work/in")" = "$(python3 "$here/readline.py" "$work/in")"
test "$("$build/bin/zarn" "$here/readline.z" "$work/in")" = "$(python3 "$here/readline.py" "$work/in")"
hyperfine -N --warmup 2 --runs 10 \
    "$work/readline_bench $work/in" \
    "$build/bin/zarn $here/readline.z $work/in" \
    "python3 $here/readline.py $work/in" \
    "lua5.4 $here/readline.lua $work/in"

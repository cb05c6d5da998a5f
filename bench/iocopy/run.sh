#!/bin/sh
# Copies a 100 MB file with the layer system (4096-byte reads) and with cat,
# and prints hyperfine's comparison.  Usage: run.sh [BUILD_DIR] (built first
# with make BUILD=...).
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
work=${TMPDIR:-/tmp}/iocopy-bench
mkdir -p "$work"
flags="-m32 -O2 -std=c++17 -fno-exceptions -fno-rtti -msse2 -mfpmath=sse -fno-strict-aliasing -fwrapv -D_FILE_OFFSET_BITS=64 -D_LARGEFILE64_SOURCE -D_GNU_SOURCE -I$top -I$build/generated"
# the unit tests' stand-ins cover services of areas not linked yet
g++ $flags -fexceptions -c "$top/t/unit/zarnio_test_support.cpp" -o "$work/support.o"
g++ $flags "$here/iocopy.cpp" "$work/support.o" "$build/libzarncore.a" -lm -ldl -lcrypt \
    -o "$work/iocopy"
[ -f "$work/in" ] || head -c 104857600 /dev/urandom > "$work/in"
"$work/iocopy" "$work/in" "$work/out"
cmp "$work/in" "$work/out"
hyperfine -N --warmup 3 --runs 20 \
    "$work/iocopy $work/in $work/out" \
    "sh -c 'cat $work/in > $work/out'"

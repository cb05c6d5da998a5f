#!/bin/sh
# Times sysio.z against sysio.py and sysio.lua on a 100 MB file.  Usage: run.sh [BUILD_DIR]
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
work=${TMPDIR:-/tmp}/sysio-bench
mkdir -p "$work"
[ -f "$work/in" ] || head -c 100000000 /dev/urandom > "$work/in"
hyperfine -w 1 -r 5 \
  "$build/bin/zarn $here/sysio.z $work/in $work/out" \
  "python3 $here/sysio.py $work/in $work/out" \
  "lua $here/sysio.lua $work/in $work/out"
cmp "$work/in" "$work/out"

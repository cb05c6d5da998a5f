#!/bin/sh
# Profiling slowdown: one million calls of a small sub, run plain and under
# -d:DProf (buffered), beside Python's cProfile on the same program.
# usage: bench/dprof/run.sh [path/to/zarn]
ZARN=$(realpath "${1:-build/bin/zarn}")
DIR=$(cd "$(dirname "$0")" && pwd)
TMP=$(mktemp -d)
cd "$TMP" || exit 1
t() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
zp=$(t "$ZARN" "$DIR/../call/calls.z")
zd=$(t env ZARN_DPROF_OUT_FILE_NAME=$TMP/tmon.out "$ZARN" -d:DProf "$DIR/../call/calls.z")
pp=$(t python3 "$DIR/../call/calls.py")
pd=$(t python3 -m cProfile -o $TMP/prof.out "$DIR/../call/calls.py")
echo "zarn plain ${zp}s, -d:DProf ${zd}s: x$(echo "$zd / $zp" | bc -l | cut -c1-5)"
echo "python plain ${pp}s, cProfile ${pd}s: x$(echo "$pd / $pp" | bc -l | cut -c1-5)"
echo "slowdown ratio zarn/python: $(echo "($zd / $zp) / ($pd / $pp)" | bc -l | cut -c1-5)"
rm -rf "$TMP"

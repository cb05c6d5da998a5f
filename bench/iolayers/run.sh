#!/bin/sh
# Runs the layer benchmarks beside Python: run.sh ZARN [DATAFILE]
set -e
Z=${1:-../../build/bin/zarn}
D=${2:-/tmp/zarn-bench-layers.txt}
[ -f "$D" ] || python3 gen.py "$D"
t() { /usr/bin/time -f "%e s  %M KB  $*" "$@" >/dev/null; }
t "$Z" scalar_lines.z
t python3 scalar_lines.py
t "$Z" enc_read.z "$D"
t python3 enc_read.py "$D"
t "$Z" enc_copy.z "$D" "$D.copy"
t python3 enc_copy.py "$D" "$D.copy"
t "$Z" via_pass.z "$D"
t "$Z" via_pass.z "$D" plain
rm -f "$D.copy"

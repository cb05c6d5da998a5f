#!/bin/sh
# Instruction counts (callgrind) and one timed run of each workload here.
# Usage: count.sh [ZARN_BINARY] [workload...]
here=$(cd "$(dirname "$0")" && pwd)
zarn=${1:-$here/../../build/bin/zarn}
[ $# -gt 0 ] && shift
list=${*:-"keys trees numeric swaps"}
for w in $list; do
    (
        ir=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$zarn" "$here/$w.z" 2>&1 >/dev/null |
             sed -n 's/.*Collected : //p')
        t=$( { /usr/bin/time -f %e "$zarn" "$here/$w.z" >/dev/null; } 2>&1)
        printf '%-8s %14s Ir %6ss\n' "$w" "$ir" "$t"
    ) &
done
wait

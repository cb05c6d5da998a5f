#!/bin/sh
# Times utils.z against utils.py for each workload with hyperfine (or
# /usr/bin/time when hyperfine is missing).  Both sides' times include
# building their input; the structure and list workloads time that
# input alone.  Usage: run.sh [BUILD_DIR] [WORKLOAD...]
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
[ $# -gt 0 ] && shift
works=${*:-"structure dumper dumper_sorted list sum max minstr first reduce shuffle soundex inc"}
for w in $works; do
    if command -v hyperfine >/dev/null 2>&1; then
        hyperfine -N --warmup 1 --runs 3 "$build/bin/zarn $here/utils.z $w" "python3 $here/utils.py $w"
    else
        echo "== $w"
        /usr/bin/time -f "zarn   %e s" "$build/bin/zarn" "$here/utils.z" "$w" >/dev/null
        /usr/bin/time -f "python %e s" python3 "$here/utils.py" "$w" >/dev/null
    fi
done

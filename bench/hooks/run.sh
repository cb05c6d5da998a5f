#!/bin/sh
# Times hooks.z against hooks.py (the filter workload against the same
# file compiled without the filter) with hyperfine, or /usr/bin/time when
# hyperfine is missing.  Usage: run.sh [BUILD_DIR] [WORKLOAD...]
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
[ $# -gt 0 ] && shift
src=/tmp/hooks-source-$$.z
"$build/bin/zarn" "$here/hooks.z" make_source "$src"
works=${*:-"next_method c3_cold fieldhash filter"}
for w in $works; do
    if [ "$w" = filter ]; then
        a="$build/bin/zarn $here/hooks.z filter $src"
        b="$build/bin/zarn $here/hooks.z nofilter $src"
    else
        a="$build/bin/zarn $here/hooks.z $w"
        b="python3 $here/hooks.py $w"
    fi
    if command -v hyperfine >/dev/null 2>&1; then
        hyperfine -N --warmup 1 --runs 3 "$a" "$b"
    else
        echo "== $w"
        /usr/bin/time -f "first  %e s" $a >/dev/null
        /usr/bin/time -f "second %e s" $b >/dev/null
    fi
done
rm -f "$src"

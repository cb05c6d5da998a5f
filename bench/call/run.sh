#!/bin/sh
# Times the call benchmarks against their Python and Lua equivalents.
# Usage: run.sh [BUILD_DIR] (built first with make BUILD=...).
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
lua=$(command -v lua5.4 || command -v lua || true)
for b in calls fib method objects; do
    cmds="'$build/bin/zarn $here/$b.z' 'python3 $here/$b.py'"
    if [ -n "$lua" ]; then
        cmds="$cmds '$lua $here/$b.lua'"
    fi
    eval hyperfine -N --warmup 1 --runs 5 $cmds || true
done

#!/bin/sh
# Times summod.z, addloop.z and numtext.z against their Python and Lua equivalents
# with hyperfine.
# Usage: run.sh [BUILD_DIR] (built first with make BUILD=...).
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
lua=$(command -v lua5.4 || command -v lua || true)
for prog in summod addloop numtext; do
    cmds="'$build/bin/zarn $here/$prog.z' 'python3 $here/$prog.py'"
    if [ -n "$lua" ]; then
        cmds="$cmds '$lua $here/$prog.lua'"
    fi
    eval hyperfine -N --warmup 1 --runs 5 $cmds
done

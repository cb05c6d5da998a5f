#!/bin/sh
# Times str.z, tr.z, join.z and subst.z against their Python and Lua equivalents with
# hyperfine.
# Usage: run.sh [BUILD_DIR] (built first with make BUILD=...).
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
for b in str tr join subst; do
    cmds="'$build/bin/zarn $here/$b.z' 'python3 $here/$b.py'"
    if command -v lua >/dev/null 2>&1; then
        cmds="$cmds 'lua $here/$b.lua'"
    fi
    eval hyperfine -N --warmup 1 --runs 5 $cmds
done

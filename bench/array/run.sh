#!/bin/sh
# Times array.z against its Python and Lua equivalents with hyperfine.
# Usage: run.sh [BUILD_DIR] (built first with make BUILD=...).
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
cmds="'$build/bin/zarn $here/array.z' 'python3 $here/array.py'"
if command -v lua >/dev/null 2>&1; then
    cmds="$cmds 'lua $here/array.lua'"
fi
eval hyperfine -N --warmup 1 --runs 5 $cmds

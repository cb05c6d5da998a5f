#!/bin/sh
# Writes a million records through a format with zarn, and the same
# columns with Python and Lua; prints hyperfine's comparison.
# Usage: run.sh [BUILD_DIR] (built first with make BUILD=...).
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
hyperfine -N --warmup 1 --runs 5 --output=null \
    "$build/bin/zarn $here/format.z" \
    "python3 $here/format.py" \
    "lua5.4 $here/format.lua"

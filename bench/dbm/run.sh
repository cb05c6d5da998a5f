#!/bin/sh
# Times SDBM_File and NDBM_File storing and fetching 200,000 pairs beside
# Python's dbm.gnu doing the same.
# Usage: run.sh [BUILD_DIR] [WORK_DIR]
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
work=${2:-/tmp/zarn-bench-dbm}
mkdir -p "$work"
hyperfine -N --warmup 1 --runs 5 \
    "$build/bin/zarn $here/dbm.z SDBM_File $work" \
    "$build/bin/zarn $here/dbm.z NDBM_File $work" \
    "/usr/bin/python3 $here/gnu.py $work"

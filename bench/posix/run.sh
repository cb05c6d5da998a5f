#!/bin/sh
# Times the POSIX benchmarks against their Python equivalents.
# Usage: run.sh [BUILD_DIR] (built first with make BUILD=...).
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
for b in floor strftime; do
    hyperfine -N --warmup 1 --runs 10 "$build/bin/zarn $here/$b.z" "python3 $here/$b.py" || true
done
hyperfine -N --warmup 3 --runs 30 "$build/bin/zarn $here/load.z" "$build/bin/zarn -e 1" \
    "python3 -c 'import os, signal, time'" || true

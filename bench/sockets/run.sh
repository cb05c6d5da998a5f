#!/bin/sh
# Times socket address packing and _poll over 100 pipes against Python.
# Usage: run.sh [BUILD_DIR].
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
for b in sockaddr poll; do
    hyperfine -N --warmup 1 --runs 5 "$build/bin/zarn $here/$b.z" "python3 $here/$b.py" || true
done

#!/bin/sh
# Times glob, Time::HiRes::time, abs_path and strftime against Python.
# Usage: run.sh [BUILD_DIR].
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
tree=${TMPDIR:-/tmp}/bench-glob-tree
if [ ! -d "$tree" ]; then
    for d in $(seq -w 1 100); do
        mkdir -p "$tree/d$d"
        for f in $(seq -w 1 100); do : > "$tree/d$d/f$f.txt"; done
    done
    mv "$tree/d001" "$tree/d001x" && mkdir "$tree/d001" && mv "$tree/d001x"/* "$tree/d001" && rmdir "$tree/d001x"
    for f in $(seq -w 1 100); do mv "$tree/d001/f$f.txt" "$tree/d001/f0$f.txt" 2>/dev/null || true; done
fi
for b in glob abspath; do
    hyperfine -N --warmup 1 --runs 5 "$build/bin/zarn $here/$b.z $tree" "python3 $here/$b.py $tree" || true
done
for b in hirestime strftime; do
    hyperfine -N --warmup 1 --runs 5 "$build/bin/zarn $here/$b.z" "python3 $here/$b.py" || true
done

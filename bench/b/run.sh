#!/bin/sh
# Times B::walkoptree (a method call per op) and B::OP::oplist over a
# generated 20,000-statement program, beside Python's ast.walk over the
# equivalent module.  Usage: run.sh [BUILD_DIR] [STATEMENTS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
n=${2:-20000}
work=${TMPDIR:-/tmp}/bench-b.$$
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
python3 "$here/gen.py" "$n" "$work/prog.z" "$work/prog.py"
for run in 1 2 3; do
    "$build/bin/zarn" -I"$here" -Mcount -c "$work/prog.z" 2>&1 | grep walkoptree
    python3 "$here/walk.py" "$work/prog.py"
done

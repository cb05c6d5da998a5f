#!/bin/sh
# usage: run.sh BUILD_DIR [SIZE_MB]
# Translates sum.awk with a2z and times it under zarn against mawk on the
# same input.  Needs a built zarn; hyperfine when present, else time.
set -e
build=${1:?usage: run.sh BUILD_DIR [SIZE_MB]}
size=${2:-100}
here=$(cd "$(dirname "$0")" && pwd)
work=${TMPDIR:-/tmp}/awk-sum.$$
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
python3 "$here/gen_input.py" "$size" "$work/input.txt"
"$build/bin/a2z" "$here/sum.awk" > "$work/sum.z"
want=$(mawk -f "$here/sum.awk" "$work/input.txt")
got=$("$build/bin/zarn" "$work/sum.z" "$work/input.txt")
[ "$want" = "$got" ] || { echo "results differ: mawk '$want', zarn '$got'"; exit 1; }
if command -v hyperfine >/dev/null; then
    hyperfine -w 1 "mawk -f $here/sum.awk $work/input.txt" \
        "$build/bin/zarn $work/sum.z $work/input.txt"
else
    for cmd in "mawk -f $here/sum.awk" "$build/bin/zarn $work/sum.z"; do
        echo "$cmd"
        /usr/bin/time -f "%e s" $cmd "$work/input.txt" >/dev/null
    done
fi

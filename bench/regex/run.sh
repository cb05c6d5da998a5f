#!/bin/sh
# usage: run.sh BUILD_DIR [INPUT_DIR]
# Times the zarn halves against bench.py on the same inputs.
set -e
build=${1:?usage: run.sh BUILD_DIR [INPUT_DIR]}
here=$(cd "$(dirname "$0")" && pwd)
d=${2:-${TMPDIR:-/tmp}/zarn-regex-inputs}
[ -f "$d/big.txt" ] || python3 "$here/gen_inputs.py" "$d"
for t in literal anchored extract; do
    hyperfine -w 1 -r 3 "python3 $here/bench.py $t $d" "$build/bin/zarn $here/$t.z $d"
done

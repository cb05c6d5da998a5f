#!/bin/sh
# usage: run.sh BUILD_DIR — counts words over 300 000 lines in zarn,
# Python 3 and Lua 5.4 and checks that the three agree.
set -e
build=${1:?usage: run.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
in=${TMPDIR:-/tmp}/wordfreq.$$.txt
trap 'rm -f "$in"' EXIT
python3 "$here/gen_input.py" "$in"
a=$("$build/bin/zarn" "$here/wordfreq.z" "$in")
b=$(python3 "$here/wordfreq.py" "$in")
c=$(lua5.4 "$here/wordfreq.lua" "$in" | tr '\t' ' ')
[ "$a" = "$b" ] && [ "$a" = "$c" ] || { echo "results differ"; exit 1; }
hyperfine -w 1 -r 5 "$build/bin/zarn $here/wordfreq.z $in" "python3 $here/wordfreq.py $in" \
    "lua5.4 $here/wordfreq.lua $in"

#!/bin/sh
# Times parsing a generated 20 MB document with counting handlers against
# Python's xml.parsers.expat.  Usage: run.sh [BUILD_DIR].  Lua has no
# expat binding in its standard library, so there is no Lua column.
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
doc=${TMPDIR:-/tmp}/bench-xml-20m.xml
[ -f "$doc" ] || python3 "$here/gen.py" "$doc"
hyperfine -N --warmup 1 --runs 5 "$build/bin/zarn $here/count.z $doc" "python3 $here/count.py $doc"

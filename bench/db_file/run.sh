#!/bin/sh
# Times DB_File hash stores and fetches and a B-tree walk against Debian's Python's
# dbm.ndbm over the same Berkeley DB library.  Usage: run.sh [BUILD_DIR].
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
dir=$(mktemp -d)
hyperfine -N --warmup 1 --runs 3 "$build/bin/zarn $here/dbfile.z $dir" "/usr/bin/python3 $here/dbfile.py $dir" || true
rm -rf "$dir"

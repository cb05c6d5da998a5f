#!/bin/sh
# Times digest.z against digest.py for each workload with hyperfine (or
# /usr/bin/time when hyperfine is missing).  The decoders' times include
# making their input.  Usage: run.sh [BUILD_DIR] [WORKLOAD...]
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
[ $# -gt 0 ] && shift
works=${*:-"sha1 sha256 sha512 md5 sha1_64 sha256_64 sha512_64 md5_64 b64enc b64dec qpenc qpdec"}
for w in $works; do
    if command -v hyperfine >/dev/null 2>&1; then
        hyperfine -N --warmup 1 --runs 3 "$build/bin/zarn $here/digest.z $w" "python3 $here/digest.py $w"
    else
        echo "== $w"
        /usr/bin/time -f "zarn   %e s" "$build/bin/zarn" "$here/digest.z" "$w" >/dev/null
        /usr/bin/time -f "python %e s" python3 "$here/digest.py" "$w" >/dev/null
    fi
done

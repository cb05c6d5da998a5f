#!/bin/sh
# Runs digest.z and digest.py for each workload; each prints the CPU time
# of the work itself (not of making its input) on standard error.
# Usage: run.sh [BUILD_DIR] [WORKLOAD...]
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
[ $# -gt 0 ] && shift
works=${*:-"sha1 sha256 sha512 md5 sha1_64 sha256_64 sha512_64 md5_64 b64enc b64dec qpenc qpdec"}
for w in $works; do
    "$build/bin/zarn" "$here/digest.z" "$w" 2>&1 >/dev/null | sed 's/^/zarn   /'
    python3 "$here/digest.py" "$w" 2>&1 >/dev/null | sed 's/^/python /'
done

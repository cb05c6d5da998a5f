#!/bin/sh
# Generates the page once, then runs count.z and count.py on it; each prints
# the CPU time of the parse itself on standard error.
# Usage: run.sh [BUILD_DIR]
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
page=${TMPDIR:-/tmp}/zarn-bench-page.html
[ -f "$page" ] || python3 "$here/gen.py" "$page"
printf 'zarn   '; "$build/bin/zarn" "$here/count.z" "$page" 2>&1 >/dev/null
printf 'python '; python3 "$here/count.py" "$page" 2>&1 >/dev/null

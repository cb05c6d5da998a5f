#!/bin/sh
# Runs the Storable benchmark beside pickle and marshal.
# Usage: run.sh [BUILD_DIR] [REPS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
"$build/bin/zarn" "$here/storable.z" ${2:-5}
python3 "$here/storable.py" ${2:-5}

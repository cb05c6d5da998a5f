#!/bin/sh
# Times compress.z against compress.py (the same C libraries underneath) on
# a 100 MB mixed corpus: deflate and inflate at levels 1, 6 and 9 in one
# call and in 4 KB pieces, and bzip2 at block size 9.
# Usage: run.sh [BUILD_DIR] [WORK_DIR] [RUNS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
work=${2:-/tmp/zarn-bench-compress}
runs=${3:-3}
mkdir -p "$work"
corpus=$work/corpus.bin
[ -f "$corpus" ] || python3 "$here/corpus.py" "$corpus"
for l in 1 6 9; do
    [ -f "$work/corpus.$l.z" ] || python3 -c "import zlib,sys; open(sys.argv[2],'wb').write(zlib.compress(open(sys.argv[1],'rb').read(), $l))" "$corpus" "$work/corpus.$l.z"
done
[ -f "$work/corpus.bz2" ] || python3 -c "import bz2,sys; open(sys.argv[2],'wb').write(bz2.compress(open(sys.argv[1],'rb').read(), 9))" "$corpus" "$work/corpus.bz2"
bench() {
    hyperfine -N --runs "$runs" --export-markdown "$work/$1-$2-$3.md" \
        "$build/bin/zarn $here/compress.z $1 $2 $3 $4" "python3 $here/compress.py $1 $2 $3 $4"
}
for l in 1 6 9; do
    for p in 0 4096; do
        bench deflate $l $p "$corpus"
        bench inflate $l $p "$work/corpus.$l.z"
    done
done
bench bzip2 9 0 "$corpus"
bench bunzip2 9 0 "$work/corpus.bz2"

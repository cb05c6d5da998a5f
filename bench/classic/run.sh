#!/bin/sh
# Runs the classic benchmark set beside its Python 3 and Lua 5.4 twins:
# checks that the three print the same bytes, times them with hyperfine
# and prints each program's ratios and their geometric means.  All runs
# share one CPU (the last this shell may use, or CPU=n) when taskset is
# there: a short run moved between cores, or onto a slower one, is timed
# at another speed.  Times are then the fastest run's wall-clock seconds
# (other load on a shared machine only ever slows a run down); without
# taskset, the mean CPU seconds (user + system), which drift far less
# than wall-clock time does.
# Usage: run.sh [BUILD_DIR] [PROGRAM...]   (RUNS=n sets hyperfine's runs)
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
[ $# -gt 0 ] && shift
zarn=$build/bin/zarn
lua=$(command -v lua5.4 || command -v lua || true)
runs=${RUNS:-5}
for tool in hyperfine python3 "$lua"; do
    [ -n "$tool" ] && command -v "$tool" >/dev/null || { echo "run.sh: needs hyperfine, python3 and lua5.4" >&2; exit 2; }
done
# the interpreter itself: a version manager's wrapper script would be timed too
py=$(python3 -c 'import sys; print(sys.executable)')
[ -x "$zarn" ] || { echo "run.sh: no $zarn (build first)" >&2; exit 2; }

pin=
if command -v taskset >/dev/null 2>&1; then
    cpu=${CPU:-$(taskset -pc $$ | sed 's/.*[-,: ]//')}
    pin="taskset -c $cpu"
fi

progs=${*:-"binarytrees sudoku matnorm fannkuch nbody mandelbrot fib calls method intloop wordcount strbuild fasta knucleotide revcomp regexdna hashsort"}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
awk -v LINES=200000 -f "$here/gen-words.awk" > "$tmp/words.txt"
"$lua" "$here/fasta.lua" 100000 > "$tmp/dna.txt"
"$lua" "$here/fasta.lua" 1000000 > "$tmp/dna-big.txt"

args_of() {
    case $1 in
        wordcount) echo "$tmp/words.txt" ;;
        knucleotide) echo "$tmp/dna.txt" ;;
        revcomp|regexdna) echo "$tmp/dna-big.txt" ;;
        fasta) echo 200000 ;;
        *) echo "" ;;
    esac
}

printf '%-13s %8s %8s %8s %8s %8s\n' program zarn python lua z/py z/lua
for p in $progs; do
    a=$(args_of "$p")
    "$zarn" "$here/$p.z" $a > "$tmp/out.z" 2>&1 || true
    "$py" "$here/$p.py" $a > "$tmp/out.py" 2>&1 || true
    "$lua" "$here/$p.lua" $a > "$tmp/out.lua" 2>&1 || true
    if ! cmp -s "$tmp/out.z" "$tmp/out.py" || ! cmp -s "$tmp/out.z" "$tmp/out.lua"; then
        printf '%-13s outputs differ\n' "$p"
        continue
    fi
    $pin hyperfine -N --style none --warmup 1 --runs "$runs" --export-csv "$tmp/t.csv" \
        "$zarn $here/$p.z $a" "$py $here/$p.py $a" "$lua $here/$p.lua $a" \
        > /dev/null 2>&1
    awk -F, -v p="$p" -v pinned="$pin" 'NR > 1 { t[NR - 1] = pinned != "" ? $7 : $5 + $6 }
        END { printf "%-13s %8.3f %8.3f %8.3f %8.2f %8.2f\n", p, t[1], t[2], t[3], t[1] / t[2], t[1] / t[3] }' \
        "$tmp/t.csv" | tee -a "$tmp/table"
done
[ -s "$tmp/table" ] && awk '{ lp += log($5); ll += log($6); n++ }
    END { printf "%-13s %8s %8s %8s %8.2f %8.2f   (%d programs)\n", "geomean", "", "", "", exp(lp / n), exp(ll / n), n }' "$tmp/table"

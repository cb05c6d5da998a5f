#!/bin/sh
# Builds the a2z fuzz target with clang's libFuzzer:
#   x2z/fuzz/build.sh OUTDIR
# then run, for example:
#   OUTDIR/a2z-fuzz -close_fd_mask=3 -detect_leaks=0 -max_total_time=1800 CORPUS
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/a2z-fuzz}
mkdir -p "$out"
bison --defines="$out/grammar.tab.h" -o "$out/grammar.tab.cpp" "$here/grammar.y"
clang++ -std=c++17 -g -O1 -fno-exceptions -fno-rtti \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -DA2Z_NO_MAIN -DA2Z_FUZZING -I"$here" -I"$out" \
    -o "$out/a2z-fuzz" "$here/fuzz/fuzz_a2z.cpp" "$here/a2z.cpp" \
    "$here/str.cpp" "$here/hash.cpp" "$here/util.cpp" "$here/lex.cpp" \
    "$here/infer.cpp" "$out/grammar.tab.cpp" \
    "$here/walk.cpp" "$here/emit_frame.cpp" "$here/emit_layout.cpp"
echo "$out/a2z-fuzz"

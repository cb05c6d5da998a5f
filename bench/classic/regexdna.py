# Strips a fasta file to one sequence, counts nine pattern pairs in it
# (ignoring case) and rewrites it with five substitutions.
import re
import sys

with open(sys.argv[1]) as f:
    seq = f.read()
ilen = len(seq)
seq = re.sub('>.*\n|\n', '', seq)
clen = len(seq)

for p in ('agggtaaa|tttaccct', '[cgt]gggtaaa|tttaccc[acg]', 'a[act]ggtaaa|tttacc[agt]t',
          'ag[act]gtaaa|tttac[agt]ct', 'agg[act]taaa|ttta[agt]cct', 'aggg[acg]aaa|ttt[cgt]ccct',
          'agggt[cgt]aa|tt[acg]accct', 'agggta[cgt]a|t[acg]taccct', 'agggtaa[cgt]|[acg]ttaccct'):
    n = 0
    for _ in re.finditer(p, seq, re.I):
        n += 1
    print(p, n)

for pat, to in (('tHa[Nt]', '<4>'), ('aND|caN|Ha[DS]|WaS', '<3>'), ('a[NSt]|BY', '<2>'),
                ('<[^>]*>', '|'), ('\\|[^|][^|]*\\|', '-')):
    seq = re.sub(pat, to, seq)
print()
print(ilen)
print(clen)
print(len(seq))

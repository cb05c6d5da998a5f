import sys
with open(sys.argv[1]) as f:
    for line in f:
        if line.startswith('>THREE'):
            break
    parts = []
    for line in f:
        if line.startswith('>'):
            break
        parts.append(line.rstrip('\n'))
seq = ''.join(parts).upper()

def freqs(k):
    f = {}
    for i in range(len(seq) - k + 1):
        s = seq[i:i + k]
        f[s] = f.get(s, 0) + 1
    return f

n = len(seq)
for k in (1, 2):
    f = freqs(k)
    total = n - k + 1
    for s in sorted(f, key=lambda s: (-f[s], s)):
        print("%s %.3f" % (s, 100 * f[s] / total))
    print()
for s in ('GGT', 'GGTA', 'GGTATT', 'GGTATTTTAATT', 'GGTATTTTAATTTATAGT'):
    f = freqs(len(s))
    print("%d\t%s" % (f.get(s, 0), s))

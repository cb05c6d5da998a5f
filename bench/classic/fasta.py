import sys
IM, IA, IC = 139968, 3877, 29573
last = 42

def rnd(mx):
    global last
    last = (last * IA + IC) % IM
    return mx * last / IM

alu = ('GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGGGAGGCCGAGGCGGGCGGATCACCTGAGGTC'
       'AGGAGTTCGAGACCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAATACAAAAATTAGCCGGGC'
       'GTGGTGGCGCGCGCCTGTAATCCCAGCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGGAGGC'
       'GGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCCAGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA')
iub = [('a', 0.27), ('c', 0.12), ('g', 0.12), ('t', 0.27)] + [(c, 0.02) for c in 'BDHKMNRSVWY']
homo = [('a', 0.3029549426680), ('c', 0.1979883004921),
        ('g', 0.1975473066391), ('t', 0.3015094502008)]
out = sys.stdout.write

def repeat_fasta(head, n):
    out(head + "\n")
    s = alu * (n // len(alu) + 2)
    pos = 0
    while n > 0:
        ln = n if n < 60 else 60
        out(s[pos:pos + ln] + "\n")
        pos = (pos + ln) % len(alu)
        n -= ln

def random_fasta(head, table, n):
    out(head + "\n")
    chars = [c for c, _ in table]
    cum = []
    acc = 0
    for _, p in table:
        acc += p
        cum.append(acc)
    last_i = len(chars) - 1
    while n > 0:
        ln = n if n < 60 else 60
        line = []
        for _ in range(ln):
            r = rnd(1.0)
            i = 0
            while i < last_i and r >= cum[i]:
                i += 1
            line.append(chars[i])
        out(''.join(line) + "\n")
        n -= ln

n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
repeat_fasta('>ONE Homo sapiens alu', n * 2)
random_fasta('>TWO IUB ambiguity codes', iub, n * 3)
random_fasta('>THREE Homo sapiens frequency', homo, n * 5)

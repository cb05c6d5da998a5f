import sys
table = str.maketrans('ACGTUMRWSYKVHDBNacgtumrwsykvhdbn',
                      'TGCAAKYWSRMBDHVNTGCAAKYWSRMBDHVN')
out = sys.stdout.write

def flush(head, parts):
    if head is None:
        return
    out(head)
    r = ''.join(parts)[::-1].translate(table)
    for i in range(0, len(r), 60):
        out(r[i:i + 60] + "\n")

head, parts = None, []
with open(sys.argv[1]) as f:
    for line in f:
        if line.startswith('>'):
            flush(head, parts)
            head, parts = line, []
        else:
            parts.append(line.rstrip('\n'))
flush(head, parts)

#!/usr/bin/env python3
"""Write the benchmark inputs into DIR: big.txt (100 MB of words and
lines), words.txt (5,000 words), pairs.txt (1 million key = value lines)."""
import os
import random
import sys

def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rnd = random.Random(12)
    letters = 'abcdefghijklmnopqrstuvwxyz'
    vocab = [''.join(rnd.choice(letters) for _ in range(rnd.randint(3, 10)))
             for _ in range(20000)]
    with open(os.path.join(out, 'words.txt'), 'w') as f:
        f.write('\n'.join(vocab[:5000]) + '\n')
    with open(os.path.join(out, 'big.txt'), 'w') as f:
        size = 0
        while size < 100 * 1024 * 1024:
            line = ' '.join(rnd.choice(vocab) for _ in range(12)) + '\n'
            f.write(line)
            size += len(line)
        f.write('needle in the haystack\n')
    with open(os.path.join(out, 'pairs.txt'), 'w') as f:
        for i in range(1000000):
            f.write('%s%d = %s\n' % (rnd.choice(vocab), i, rnd.choice(vocab)))

main()

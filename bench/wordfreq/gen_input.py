#!/usr/bin/env python3
"""Writes the word-frequency input: 300 000 lines of ten words drawn from
2 010 (usage: gen_input.py OUT)."""
import random
import sys

random.seed(1)
words = ['alpha', 'beta', 'gamma', 'delta', 'epsilon', 'zeta', 'eta', 'theta', 'iota',
         'kappa'] + ['w%d' % i for i in range(2000)]
with open(sys.argv[1], 'w') as f:
    for _ in range(300000):
        f.write(' '.join(random.choice(words) for _ in range(10)) + '\n')

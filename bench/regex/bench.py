#!/usr/bin/env python3
"""Python side of the regex benchmarks: bench.py NAME DIR."""
import os
import re
import sys

def main():
    name, d = sys.argv[1], sys.argv[2]
    if name == 'literal':
        text = open(os.path.join(d, 'big.txt')).read()
        print(1 if re.search('needle in the', text) else 0)
    elif name == 'anchored':
        text = open(os.path.join(d, 'big.txt')).read()
        print(len(re.findall('^zzz', text, re.M)))
    elif name == 'words':
        words = open(os.path.join(d, 'words.txt')).read().split()
        text = open(os.path.join(d, 'big.txt')).read(10 * 1024 * 1024)
        pat = re.compile('|'.join(map(re.escape, words)))
        print(len(pat.findall(text)))
    elif name == 'extract':
        pat = re.compile(r'(\w+)\s*=\s*(\S+)')
        n = 0
        with open(os.path.join(d, 'pairs.txt')) as f:
            for line in f:
                m = pat.search(line)
                if m:
                    n += len(m.group(2))
        print(n)
    elif name == 'study':
        # the searches of study.z (Python has no study)
        text = open(os.path.join(d, 'big.txt')).read(20000000) + '\nQuux needle\n'
        rare = len(sys.argv) < 4 or sys.argv[3] == 'rare'
        pats = [re.compile(p) for p in (
            ('Quux', r'\bQuux\b', r'Quux \w+$') if rare else ('needle\n', 'e needl'))]
        n = 0
        for _ in range(200 if rare else 20):
            n += sum(1 for p in pats if p.search(text))
        print(n)

main()

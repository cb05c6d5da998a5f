#!/usr/bin/env python3
"""Differential run of mro's C3 order against Python's class MRO.

usage: c3-differential.py ZARN SECONDS [SEED]

Builds random class DAGs (up to 30 classes, random @ISA orders), asks
zarn for mro::get_linear_isa(class, "c3") of every class and compares with
the __mro__ Python builds for the same bases: the same order where Python
succeeds, the inconsistent-hierarchy croak where Python raises TypeError (for the
class itself or, propagated, for one of its bases).
Graphs go to zarn in batches of 200 per process.  Exits 1 on the first
difference, printing the graph.
"""
import random, subprocess, sys, time

def python_mro(n, bases):
    classes = {}
    out = {}
    for i in range(n):
        try:
            classes[i] = type("C%d" % i, tuple(classes[b] for b in bases[i]) or (object,), {})
        except (TypeError, KeyError):
            classes[i] = None
    for i in range(n):
        c = classes[i]
        out[i] = None if c is None else [k.__name__ for k in c.__mro__ if k is not object]
    return out

def graph(rnd):
    n = rnd.randint(1, 30)
    bases = []
    for i in range(n):
        k = rnd.randint(0, min(i, 4))
        bases.append(rnd.sample(range(i), k))
    return n, bases

def main():
    zarn, seconds = sys.argv[1], float(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else int(time.time())
    rnd = random.Random(seed)
    end = time.time() + seconds
    graphs = checked = 0
    while time.time() < end:
        batch = [graph(rnd) for _ in range(200)]
        prog = ["use mro;"]
        for g, (n, bases) in enumerate(batch):
            for i in range(n):
                isa = " ".join("G%dC%d" % (g, b) for b in bases[i])
                prog.append("@G%dC%d::ISA = qw(%s);" % (g, i, isa))
        prog.append("for my $g (0 .. %d) { my $n = shift @ARGV; for my $i (0 .. $n - 1) {"
                    " my $r = eval { join ' ', @{ mro::get_linear_isa(\"G${g}C$i\", 'c3') } };"
                    " print defined $r ? \"$g $i $r\\n\" : ($@ =~ /^Inconsistent hierarchy during C3 merge of class /"
                    " ? \"$g $i FAIL\\n\" : \"$g $i ERROR $@\"); } }" % (len(batch) - 1))
        args = [str(n) for n, _ in batch]
        res = subprocess.run([zarn, "-e", "\n".join(prog)] + args, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, timeout=300)
        lines = res.stdout.splitlines()
        want = []
        for g, (n, bases) in enumerate(batch):
            mro = python_mro(n, bases)
            for i in range(n):
                if mro[i] is None:
                    want.append("%d %d FAIL" % (g, i))
                else:
                    want.append("%d %d %s" % (g, i, " ".join("G%dC%s" % (g, c[1:]) for c in mro[i])))
        if lines != want:
            for a, b in zip(lines, want):
                if a != b:
                    g = int(b.split()[0])
                    print("difference (seed %d):\n  zarn:   %s\n  python: %s\n  bases: %s"
                          % (seed, a, b, batch[g][1]))
                    break
            else:
                print("difference in length (seed %d): %d vs %d\n%s" % (seed, len(lines), len(want), res.stderr[:2000]))
            sys.exit(1)
        graphs += len(batch)
        checked += len(want)
    print("%d graphs, %d classes: same orders and failures (seed %d)" % (graphs, checked, seed))

main()

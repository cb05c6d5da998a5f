#!/usr/bin/env python3
"""Runs the life-cycle script tests with full destruction.

usage: full_destruction.py ZARN_FULL DIR

ZARN_FULL is the interpreter built to tear everything down at exit and to
report the heads still alive just before its final sweep.  Each DIR/*.t
must give its expected standard output, end by exit (not a signal), print
no leak or balance warning, and leave no head for the sweep: releasing the
symbol table must have freed everything.
"""
import glob, os, re, subprocess, sys, tempfile

BASELINE = 0
# heads a test may leave beyond the baseline, by test
ALLOWED = {}
# texts a test may print besides its expected output, by test
TOLERATED = {}
BAD = ("Scalars leaked", "Unbalanced", "Attempt to free", "panic")

def main():
    zarn, d = sys.argv[1], sys.argv[2]
    failures = 0
    for t in sorted(glob.glob(os.path.join(d, "*.t"))):
        base, name = t[:-2], os.path.basename(t)
        args = []
        if os.path.exists(base + ".args"):
            args = [a for a in open(base + ".args").read().split("\n") if a]
        stdin = open(base + ".in", "rb") if os.path.exists(base + ".in") else subprocess.DEVNULL
        # the reports (the test's own and its children's) go to a file
        fd, report = tempfile.mkstemp(prefix="zarn-full-")
        os.close(fd)
        env = dict(os.environ, ZARN_FULL_REPORT=report)
        p = subprocess.run([zarn] + args + [name], cwd=d, stdin=stdin, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        err = p.stderr.decode("utf-8", "replace")
        with open(report) as f:
            reports = f.read()
        os.unlink(report)
        problems = []
        if p.returncode < 0:
            problems.append("killed by signal %d" % -p.returncode)
        if os.path.exists(base + ".out"):
            want = open(base + ".out", "rb").read().replace(b"%FILE%", name.encode())
            if p.stdout != want:
                problems.append("standard output differs")
        problems += ["says \"%s\"" % w for w in BAD
                     if w in err and w not in TOLERATED.get(name, ())]
        counts = [int(n) for n in re.findall(r"^live before sweep: (\d+)$", reports, re.M)]
        if not counts:
            problems.append("no report of live heads")
        limit = ALLOWED.get(name, BASELINE)
        problems += ["%d heads left for the sweep" % n for n in counts if n > limit]
        for what in problems:
            print("%s: %s" % (name, what))
        failures += bool(problems)
    return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(main())

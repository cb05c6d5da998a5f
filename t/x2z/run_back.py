#!/usr/bin/env python3
"""Checks of the a2z back end.

usage: run_back.py golden A2Z CASEDIR ZARN_PATH ZARN_DIR
       run_back.py e2e A2Z ZARN CASEDIR

golden: each CASEDIR/NAME.awk is translated (with the switches listed one
per line in NAME.opts, if any) and standard output must equal NAME.z, in
which @ZARN_PATH@ and @ZARN_DIR@ stand for the interpreter's location.
Standard error must equal NAME.err (empty when there is none) and the exit
status NAME.rc (0 when there is none).

e2e: each CASEDIR/NAME.awk is translated and the result run by zarn on
NAME.in (or no input file); its output and exit status must equal NAME.out
and NAME.rc (0 when there is none), which hold what the Debian awks give.  Exits 77 (skipped) while there is no zarn.
"""
import difflib
import os
import subprocess
import sys
import tempfile


def read(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def diff(want, got):
    return "".join(difflib.unified_diff(
        want.decode("latin-1").splitlines(True), got.decode("latin-1").splitlines(True),
        "expected", "got"))


def cases(casedir):
    return sorted(f[:-4] for f in os.listdir(casedir) if f.endswith(".awk"))


def golden(a2z, casedir, zarn_path, zarn_dir):
    failures = []
    names = cases(casedir)
    for name in names:
        opts = read(os.path.join(casedir, name + ".opts"), b"").decode().split("\n")
        opts = [o for o in opts if o]
        # Relative script name, so that messages naming it are stable.
        p = subprocess.run([a2z] + opts + [name + ".awk"], cwd=casedir,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        want = read(os.path.join(casedir, name + ".z"), b"")
        want = want.replace(b"@ZARN_PATH@", zarn_path.encode()).replace(
            b"@ZARN_DIR@", zarn_dir.encode())
        want_err = read(os.path.join(casedir, name + ".err"), b"")
        want_rc = int(read(os.path.join(casedir, name + ".rc"), b"0"))
        problems = []
        if p.returncode != want_rc:
            problems.append("exit status %d, expected %d" % (p.returncode, want_rc))
        if p.stdout != want:
            problems.append("standard output differs:\n" + diff(want, p.stdout))
        if p.stderr != want_err:
            problems.append("standard error differs:\n" + diff(want_err, p.stderr))
        if problems:
            failures.append("%s: %s" % (name, "\n".join(problems)))
    return names, failures


def e2e(a2z, zarn, casedir):
    if not os.path.exists(zarn):
        print("no interpreter at %s: end-to-end checks skipped" % zarn)
        sys.exit(77)
    # translated programs need record loops, split and print: until the
    # interpreter runs them, the comparison says nothing about the translator
    probe = 'while (<STDIN>) { @f = split(" ", $_); print $f[1], "\\n"; }'
    try:
        p = subprocess.run([zarn, "-e", probe], input=b"a b\n", stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=20)
        ready = p.returncode == 0 and p.stdout == b"b\n"
    except (OSError, subprocess.TimeoutExpired):
        ready = False
    if not ready:
        print("the interpreter cannot run translated programs yet: end-to-end checks skipped")
        sys.exit(77)
    failures = []
    names = cases(casedir)
    for name in names:
        t = subprocess.run([a2z, name + ".awk"], cwd=casedir, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=60)
        if t.returncode != 0:
            failures.append("%s: a2z failed: %s" % (name, t.stderr.decode("latin-1")))
            continue
        fd, prog = tempfile.mkstemp(suffix=".z")
        os.write(fd, t.stdout)
        os.close(fd)
        try:
            args = [zarn, prog]
            if os.path.exists(os.path.join(casedir, name + ".in")):
                args.append(name + ".in")
            r = subprocess.run(args, cwd=casedir, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=60)
        finally:
            os.unlink(prog)
        want = read(os.path.join(casedir, name + ".out"), b"")
        want_rc = int(read(os.path.join(casedir, name + ".rc"), b"0"))
        if r.stdout != want or r.returncode != want_rc:
            failures.append("%s: exit %d, stderr %r\n%s" % (
                name, r.returncode, r.stderr.decode("latin-1"), diff(want, r.stdout)))
    return names, failures


def main():
    mode = sys.argv[1]
    if mode == "golden":
        names, failures = golden(*sys.argv[2:6])
    elif mode == "e2e":
        names, failures = e2e(*sys.argv[2:5])
    else:
        sys.exit("unknown mode %s" % mode)
    for f in failures:
        print("FAIL " + f + "\n")
    print("%d of %d cases passed" % (len(names) - len(failures), len(names)))
    sys.exit(1 if failures or not names else 0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks a profile file written by -d:DProf.

usage: dprof_check.py FILE [buffered|unbuffered]

Prints "ok" and a summary, or the first fault found.
"""
import re, sys

def fail(msg):
    print("bad: " + msg)
    sys.exit(0)

def main():
    path, mode = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "buffered"
    data = open(path, "rb").read().decode("latin-1")
    lines = data.split("\n")
    head = ["#fOrTyTwO", None, "$XS_VERSION='DProf 20080331.00';",
            "# All values are given in HZ", None, "$over_tests=10000;"]
    for i, want in enumerate(head):
        if want is not None and lines[i] != want:
            fail("header line %d: %r" % (i + 1, lines[i]))
    if not re.fullmatch(r"\$hz=\d+;", lines[1]):
        fail("hz line " + lines[1])
    if not re.fullmatch(r"\$over_utime=-?\d+; \$over_stime=-?\d+; \$over_rtime=-?\d+;", lines[4]):
        fail("overhead line " + lines[4])
    # the run totals overwrite the start of the 240-blank placeholder
    placeholder = lines[6] + "\n" + lines[7]
    if len(placeholder) != 240:
        fail("placeholder length %d" % len(placeholder))
    m = re.fullmatch(r"\$rrun_utime=-?\d+; \$rrun_stime=-?\d+; \$rrun_rtime=-?\d+;", lines[6])
    if not m:
        fail("totals line " + lines[6])
    m = re.fullmatch(r"\$total_marks=(\d+) *", lines[7])
    if not m:
        fail("marks line %r" % lines[7])
    total = int(m.group(1))
    if lines[8] != "" or lines[9] != "PART2":
        fail("no PART2")
    declared, stacks, marks, writes, gotos = {}, {}, 0, 0, 0
    open_write = False
    for ln in lines[10:]:
        if ln == "":
            continue
        if ln == "+ & Devel::DProf::write":
            if open_write:
                fail("nested write")
            open_write, writes = True, writes + 1
            continue
        if ln == "- & Devel::DProf::write":
            if not open_write:
                fail("write exit without entry")
            open_write = False
            continue
        m = re.fullmatch(r"& ([0-9a-f]+) (\S+) (\S+)", ln)
        if m:
            if m.group(1) in declared:
                fail("id declared twice " + ln)
            declared[m.group(1)] = (m.group(2), m.group(3))
            continue
        if re.fullmatch(r"@ -?\d+ -?\d+ -?\d+", ln):
            continue
        m = re.fullmatch(r"([-+/*]) ([0-9a-f]+)", ln)
        if not m:
            fail("unknown line " + ln)
        op, ident = m.groups()
        if ident not in declared:
            fail("id used before declared " + ln)
        marks += 1
        depth = stacks.get(ident, 0)
        if op == "+":
            depth += 1
        elif op == "*":
            gotos += 1
        elif depth == 0:
            fail("exit without entry " + ln)
        else:
            depth -= 1
        stacks[ident] = depth
    if open_write:
        fail("write not closed")
    if mode == "unbuffered" and writes:
        fail("write pseudo-sub when unbuffered")
    if marks != total:
        fail("total_marks %d, counted %d" % (total, marks))
    names = sorted("%s::%s" % v for v in declared.values())
    unbalanced = sorted("%s::%s" % declared[i] for i, d in stacks.items() if d)
    print("ok marks=%d gotos=%d subs=%s open=%s" % (marks, gotos, ",".join(names), ",".join(unbalanced)))

main()

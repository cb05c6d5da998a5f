#!/usr/bin/env python3
"""usage: check_names.py NM RE_SO RE_DEBUG_H

The tracing module must export its bootstrap alone and must leave no
engine name for the interpreter to resolve: a call that reached the core
copy would run untraced."""
import re, subprocess, sys

nm, so, header = sys.argv[1:4]
renamed = set(re.findall(r"^#define (\w+)\s+ZARN_RE_NAME\(", open(header).read(), re.M))
renamed.add("ZN_core_reg_engine")
def syms(*args):
    out = subprocess.run([nm] + list(args) + [so], capture_output=True, text=True, check=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}
bad = False
exported = syms("-D", "--defined-only")
if exported != {"boot_re"}:
    print("exported:", sorted(exported))
    bad = True
leaks = sorted(syms("-u") & renamed)
if leaks:
    print("bound to the core copy:", leaks)
    bad = True
if len(renamed) < 40:
    print("renaming list not found in", header)
    bad = True
sys.exit(1 if bad else 0)

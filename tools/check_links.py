#!/usr/bin/env python3
"""Check that every name of the interpreter has one definition.

usage: check_links.py NM ZARN LIBZARNCORE

Fails when the interpreter program has a weak definition or a weak
reference outside the list below, or when a member of the core library
refers to one of the interpreter's names that no member defines (a name
only the program's main file or a test gives would slip through a link of
the program).
"""
import re
import subprocess
import sys

# Weak symbols the toolchain puts into every program (and any name reserved
# to the implementation, beginning "__": the sanitizer runtime's hooks).
ALLOWED_WEAK = {
    'data_start',       # C runtime start files
    'environ',          # the C library's alias of __environ
}
OURS = re.compile(r'^(Zarn|ZarnIO|ZN|XS|boot)_')


def nm(args):
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2:
            yield parts[-2], parts[-1].split('@')[0], line


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    nmprog, zarn, lib = sys.argv[1:]
    bad = []
    for kind, name, line in nm([nmprog, zarn]):
        # C++ inline functions and templates are weak by their nature
        if (kind in 'VWvw' and not name.startswith(('_Z', '__'))
                and name not in ALLOWED_WEAK):
            bad.append('weak in the program: ' + line.strip())
        elif kind == 'U' and OURS.match(name):
            bad.append('unresolved in the program: ' + name)
    defined, wanted = set(), {}
    for kind, name, line in nm([nmprog, '-A', lib]):
        member = line.split(':')[1] if ':' in line else '?'
        if kind in 'TDBRCVW':
            defined.add(name)
        elif kind in 'Uvw' and OURS.match(name):
            wanted.setdefault(name, member)
    for name in sorted(set(wanted) - defined):
        bad.append('unresolved in the core library: %s (wanted by %s)' % (name, wanted[name]))
    for b in bad:
        print(b)
    sys.exit(1 if bad else 0)


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""Writes the entity table of lib/HTML/Entities.zm (between its BEGIN and
END TABLE lines) from Python's html.entities.name2codepoint: the 252
HTML 4.01 names, plus apos.  Run by hand; the result is committed.

usage: gen_html_entities.py lib/HTML/Entities.zm
"""
import html.entities
import sys

def main():
    path = sys.argv[1]
    table = dict(html.entities.name2codepoint)
    table["apos"] = 39
    assert len(table) == 253
    lines = []
    for name in sorted(table, key=lambda n: (table[n], n)):
        cp = table[name]
        if cp < 256 and chr(cp).isprintable() and chr(cp) not in "'\\" and cp < 128:
            val = "'%s'" % chr(cp)
        else:
            val = "chr(%d)" % cp
        lines.append(" %s => %s," % (name, val))
    text = open(path).read()
    head, rest = text.split("# BEGIN TABLE\n", 1)
    _, tail = rest.split("# END TABLE\n", 1)
    with open(path, "w") as f:
        f.write(head + "# BEGIN TABLE\n" + "\n".join(lines) + "\n# END TABLE\n" + tail)

if __name__ == "__main__":
    main()

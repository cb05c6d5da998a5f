#!/usr/bin/env python3
"""Dumps Ghostscript's built-in font encoding vectors as byte -> Unicode
tables for the table generator (gen_enctables.py).

usage: dump_gs_encodings.py GS_RESOURCE_DIR OUT_DIR

GS_RESOURCE_DIR is the Resource directory of Debian's libgs10-common
(/usr/share/ghostscript/10.00.0/Resource).  Every glyph name resolves
through Resource/Decoding/Unicode (the Adobe Glyph List and the ITC Zapf
Dingbats names); .notdef and names it does not know stay unmapped.  Run by
hand once; the output is committed, so the build needs no Ghostscript.
"""
import os, re, subprocess, sys

VECTORS = [
    ("AdobeStandardEncoding", "gs_std_e.ps", "StandardEncoding"),
    ("AdobeSymbol", "gs_sym_e.ps", "SymbolEncoding"),
    ("AdobeZdingbat", "gs_dbt_e.ps", "DingbatsEncoding"),
]

def glyph_codes(path):
    codes = {}
    for line in open(path, encoding="latin-1"):
        if not line.startswith("16#"):
            continue
        fields = line.split()
        code = int(fields[0][3:], 16)
        for name in fields[1:]:
            if name not in codes:   # the first row naming a glyph wins
                codes[name] = code
    return codes

def vector(path, name):
    text = open(path, encoding="latin-1").read()
    body = text[text.index("/" + name + "\n"):]
    glyphs = []
    for line in body.split("\n")[1:]:
        line = line.split("%")[0]
        if "getinterval" in line:
            glyphs += [".notdef"] * 32
            continue
        if line.strip() == "256" or ".registerencoding" in line:
            break
        glyphs += re.findall(r"/([^\s/]+)", line)
    if len(glyphs) != 256:
        sys.exit("%s: %d glyphs, not 256" % (name, len(glyphs)))
    return glyphs

def main():
    res, out = sys.argv[1], sys.argv[2]
    codes = glyph_codes(os.path.join(res, "Decoding", "Unicode"))
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "libgs10-common"],
                             capture_output=True, text=True).stdout.strip() or "unknown"
    for table, ps, name in VECTORS:
        glyphs = vector(os.path.join(res, "Init", ps), name)
        with open(os.path.join(out, table + ".txt"), "w") as f:
            f.write("# %s: /%s of Ghostscript's Resource/Init/%s (Debian libgs10-common %s),\n"
                    "# glyph names resolved through Resource/Decoding/Unicode.\n"
                    "# Written by tools/dump_gs_encodings.py.\n" % (table, name, ps, version))
            unknown = []
            for byte, g in enumerate(glyphs):
                if g == ".notdef":
                    continue
                if g not in codes:
                    unknown.append(g)
                    continue
                f.write("0x%02X U+%04X %s\n" % (byte, codes[g], g))
            if unknown:
                f.write("# unresolved glyph names: %s\n" % " ".join(unknown))

if __name__ == "__main__":
    main()

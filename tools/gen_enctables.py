#!/usr/bin/env python3
"""Generates the compiled encoding tables of one Encode table module.

usage: gen_enctables.py MODULE OUT_DIR DATA_DIR [CHARMAP_DIR]

Writes OUT_DIR/MODULE_tables.cpp (the page graphs, records and the
function Encode_MODULE_register that hands them to the registry in order),
OUT_DIR/MODULE.manifest (each table's source and a checksum of its
mapping) and OUT_DIR/maps/NAME.txt (every mapping, for the table tests).

Sources: glibc's charmaps (package locales), Python's codecs, tables
derived from those, and the files under DATA_DIR dumped once from OpenJDK
and Ghostscript (their headers say how).  Choices where sources disagree:

- shiftjis and euc-jp map 0x00-0x7F to themselves (glibc's SHIFT_JIS has
  YEN SIGN at 0x5C and OVERLINE at 0x7E).
- jis0201-raw is glibc's JIS_X0201 (YEN SIGN at 0x5C, OVERLINE at 0x7E)
  with 0xA1-0xDF the halfwidth katakana U+FF61-U+FF9F of glibc's SHIFT_JIS
  and EUC-JP: the JIS_X0201 charmap gives the full-width U+30xx forms.
- cp932 is glibc's WINDOWS-31J, which leaves out the vendor rows whose
  characters it maps elsewhere: the NEC-selected IBM extensions (rows ED
  and EE), the duplicates in the NEC row 13 (87) and in the IBM extensions
  (FA).  Those codes are added from Python's cp932 as decode-only.
- big5-eten is glibc's BIG5 (which is CP950-headed) with the ETEN box
  drawing F9E9-F9EB and F9F9-F9FD taken from BIG5-HKSCS, and the private-use
  code points it gives C6A1-C7FC replaced by BIG5-HKSCS's characters where
  BIG5-HKSCS has them (it lacks C6CF C6D3 C6D5 C6D7 C6DE C6DF, which keep
  BIG5's).  A3E1 decodes to and encodes from EURO SIGN, as in BIG5.
- A character reachable from several codes encodes to the code the
  Python codec of the same name picks when there is one, else the lowest.
- A decoding to several characters is decode-only: the page format cannot
  let a character that is a prefix of a longer sequence complete early.
"""
import collections, gzip, hashlib, os, re, sys

CHARMAPS = "/usr/share/i18n/charmaps"

# module: (version, [(name, source, replacement, replacement length, min, max)])
Q = b"\x3f"
MODULES = {
    "Byte": ("2.04", [
        ("AdobeStandardEncoding", "file:AdobeStandardEncoding", Q, 1, 1, 1),
        ("MacArabic", "codec:mac_arabic", Q, 1, 1, 1),
        ("MacCentralEurRoman", "codec:mac_latin2", Q, 1, 1, 1),
        ("MacCroatian", "codec:mac_croatian", Q, 1, 1, 1),
        ("MacCyrillic", "codec:mac_cyrillic", Q, 1, 1, 1),
        ("MacFarsi", "codec:mac_farsi", Q, 1, 1, 1),
        ("MacGreek", "codec:mac_greek", Q, 1, 1, 1),
        ("MacHebrew", "file:MacHebrew", Q, 1, 1, 1),
        ("MacIcelandic", "codec:mac_iceland", Q, 1, 1, 1),
        ("MacRoman", "codec:mac_roman", Q, 1, 1, 1),
        ("MacRomanian", "codec:mac_romanian", Q, 1, 1, 1),
        ("MacRumanian", "file:MacRumanian", Q, 1, 1, 1),
        ("MacSami", "charmap:MAC-SAMI", Q, 1, 1, 1),
        ("MacThai", "file:MacThai", Q, 1, 1, 1),
        ("MacTurkish", "codec:mac_turkish", Q, 1, 1, 1),
        ("MacUkrainian", "charmap:MAC-UK", Q, 1, 1, 1),
        ("cp1006", "codec:cp1006", Q, 1, 1, 1),
    ] + [("cp125%d" % i, "charmap:CP125%d" % i, Q, 1, 1, 1) for i in range(9)] + [
        ("cp424", "charmap:IBM424", b"\x6f", 1, 1, 1),
        ("cp437", "charmap:IBM437", Q, 1, 1, 1),
        ("cp737", "charmap:CP737", Q, 1, 1, 1),
        ("cp775", "charmap:CP775", Q, 1, 1, 1),
    ] + [("cp%d" % n, "charmap:IBM%d" % n, Q, 1, 1, 1)
         for n in (850, 852, 855, 856, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869, 874)] + [
        ("hp-roman8", "charmap:HP-ROMAN8", Q, 1, 1, 1),
    ] + [("iso-8859-%d" % n, "charmap:ISO-8859-%d" % n, Q, 1, 1, 1)
         for n in (2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16)] + [
        ("koi8-r", "charmap:KOI8-R", Q, 1, 1, 1),
        ("koi8-u", "charmap:KOI8-U", Q, 1, 1, 1),
        ("nextstep", "charmap:NEXTSTEP", Q, 1, 1, 1),
        ("viscii", "charmap:VISCII", Q, 1, 1, 1),
    ]),
    "JP": ("2.04", [
        ("jis0201-raw", "jis0201", Q, 1, 1, 1),
        ("jis0208-raw", "raw:EUC-JP", b"\x20\x29", 1, 2, 2),
        ("euc-jp", "ascii:EUC-JP", Q, 1, 1, 3),
        ("cp932", "cp932", Q, 1, 1, 2),
        ("jis0212-raw", "raw3:EUC-JP", b"\x22\x44", 1, 2, 2),
        ("shiftjis", "ascii:SHIFT_JIS", Q, 1, 1, 2),
    ]),
    "Symbol": ("2.02", [
        ("AdobeSymbol", "file:AdobeSymbol", Q, 1, 1, 1),
        ("AdobeZdingbat", "file:AdobeZdingbat", Q, 1, 1, 1),
        ("MacDingbats", "file:MacDingbats", Q, 1, 1, 1),
        ("MacSymbol", "file:MacSymbol", Q, 1, 1, 1),
        ("dingbats", "file:AdobeZdingbat", Q, 1, 1, 1),
        ("symbol", "file:AdobeSymbol", Q, 1, 1, 1),
    ]),
    "CN": ("2.03", [
        ("euc-cn", "charmap:GB2312", Q, 1, 1, 2),
        ("cp936", "charmap:GBK", Q, 1, 1, 2),
        ("gb2312-raw", "raw:GB2312", b"\x22\x3f", 1, 2, 2),
    ]),
    "EBCDIC": ("2.02", [
        ("cp1026", "charmap:IBM1026", b"\x6f", 1, 1, 1),
        ("cp1047", "charmap:IBM1047", b"\x6f", 1, 1, 1),
        ("cp37", "charmap:IBM037", b"\x6f", 1, 1, 1),
        ("cp500", "charmap:IBM500", b"\x6f", 1, 1, 1),
        ("cp875", "charmap:IBM875", b"\x6f", 1, 1, 1),
    ]),
    "KR": ("2.03", [
        ("ksc5601-raw", "raw:EUC-KR", b"\x22\x3f", 1, 2, 2),
        ("johab", "charmap:JOHAB", Q, 1, 1, 2),
        ("euc-kr", "charmap:EUC-KR", Q, 1, 1, 2),
        ("cp949", "charmap:CP949", Q, 1, 1, 2),
    ]),
    "TW": ("2.03", [
        ("big5-hkscs", "charmap:BIG5-HKSCS", Q, 1, 1, 2),
        ("cp950", "codec:cp950", Q, 1, 1, 2),
        ("big5-eten", "big5-eten", Q, 1, 1, 2),
    ]),
}

# Python codecs that pick the code of a character with several
PY_CODEC = {"cp932": "cp932", "cp950": "cp950", "shiftjis": "shift_jis", "euc-jp": "euc_jp",
            "cp936": "gbk", "euc-cn": "gb2312", "euc-kr": "euc_kr", "cp949": "cp949",
            "johab": "johab", "big5-hkscs": "big5hkscs", "big5-eten": "big5"}


def charmap(name):
    """bytes -> tuple of code points, from a glibc charmap"""
    m = {}
    inmap = False
    with gzip.open(os.path.join(CHARMAPS, name + ".gz"), "rt", encoding="latin-1") as f:
        for line in f:
            if line.startswith("CHARMAP"):
                inmap = True
                continue
            if line.startswith("END CHARMAP"):
                break
            if not inmap or line.startswith("%"):
                continue
            mo = re.match(r"((?:<U[0-9A-Fa-f]+>)+)\s+((?:/x[0-9a-fA-F]{2})+)", line)
            if not mo:
                continue
            cps = tuple(int(x, 16) for x in re.findall(r"<U([0-9A-Fa-f]+)>", mo.group(1)))
            bs = bytes(int(x, 16) for x in re.findall(r"/x([0-9a-fA-F]{2})", mo.group(2)))
            m.setdefault(bs, cps)
    return m


def codec(name):
    """bytes -> code points, enumerating a Python codec (single or double byte)"""
    m = {}
    for b in range(256):
        try:
            m[bytes([b])] = tuple(map(ord, bytes([b]).decode(name)))
        except UnicodeDecodeError:
            pass
    for lead in range(0x81, 0x100):
        if bytes([lead]) in m:
            continue
        for trail in range(0x40, 0x100):
            bs = bytes([lead, trail])
            try:
                s = bs.decode(name)
            except UnicodeDecodeError:
                continue
            if len(s) == 1:
                m[bs] = (ord(s),)
    return m


def datafile(data_dir, name):
    m = {}
    for line in open(os.path.join(data_dir, name + ".txt")):
        if line.startswith("#") or not line.strip():
            continue
        fields = line.split()
        m[bytes([int(fields[0], 16)])] = tuple(int(f[2:], 16) for f in fields[1:]
                                               if f.startswith("U+"))
    return m


def load(source, data_dir):
    """(decode map, decode-only codes) for a source spec"""
    kind, _, arg = source.partition(":")
    if kind == "charmap":
        return charmap(arg), set()
    if kind == "codec":
        return codec(arg), set()
    if kind == "file":
        return datafile(data_dir, arg), set()
    if kind == "ascii":
        m = {b: c for b, c in charmap(arg).items() if not (len(b) == 1 and b[0] < 0x80)}
        for b in range(0x80):
            m[bytes([b])] = (b,)
        return m, set()
    if kind == "raw":
        # the two-byte GR codes as bare GL pairs
        return {bytes([b[0] - 0x80, b[1] - 0x80]): c for b, c in charmap(arg).items()
                if len(b) == 2 and b[0] >= 0xA1 and b[1] >= 0xA1}, set()
    if kind == "raw3":
        return {bytes([b[1] - 0x80, b[2] - 0x80]): c for b, c in charmap(arg).items()
                if len(b) == 3 and b[0] == 0x8F}, set()
    if source == "cp932":
        m = charmap("WINDOWS-31J")
        mapped = set(m.values())
        extra = {b: c for b, c in codec("cp932").items()
                 if b not in m and len(b) == 2 and c in mapped}
        m.update(extra)
        return m, set(extra)
    if source == "jis0201":
        m = charmap("JIS_X0201")
        sjis = charmap("SHIFT_JIS")
        for b in range(0xA1, 0xE0):
            m[bytes([b])] = sjis[bytes([b])]
        return m, set()
    if source == "big5-eten":
        m = charmap("BIG5")
        hk = charmap("BIG5-HKSCS")
        for code in list(range(0xF9E9, 0xF9EC)) + list(range(0xF9F9, 0xF9FE)):
            bs = code.to_bytes(2, "big")
            if bs not in m and bs in hk:
                m[bs] = hk[bs]
        for lead in (0xC6, 0xC7):
            for trail in range(0x40, 0xFF):
                bs = bytes([lead, trail])
                if not (0xC6A1 <= int.from_bytes(bs, "big") <= 0xC7FC):
                    continue
                if bs in m and 0xE000 <= m[bs][0] <= 0xF8FF and bs in hk:
                    m[bs] = hk[bs]
        return m, set()
    raise SystemExit("unknown source " + source)


def encode_map(name, dec, decode_only):
    """UTF-8 bytes -> code bytes, one code per character"""
    by_char = collections.defaultdict(list)
    for bs, cps in dec.items():
        if len(cps) == 1 and bs not in decode_only and not 0xD800 <= cps[0] <= 0xDFFF:
            by_char[cps[0]].append(bs)
    pyname = PY_CODEC.get(name)
    enc = {}
    for cp, codes in by_char.items():
        pick = min(codes)
        if len(codes) > 1 and pyname:
            try:
                want = chr(cp).encode(pyname)
                if want in codes:
                    pick = want
            except UnicodeEncodeError:
                pass
        enc[chr(cp).encode("utf-8", "surrogatepass")] = pick
    return enc


class Graph:
    """Pages of one table: both directions share one entry array."""

    def __init__(self):
        self.entries = []      # (min, max, output offset or None, olen, page index, count)
        self.page_at = []      # page index -> first entry index
        self.memo = {}
        self.out = bytearray()
        self.out_at = {}

    def output(self, data):
        if data not in self.out_at:
            self.out_at[data] = len(self.out)
            self.out += data
        return self.out_at[data]

    def build(self, mapping):
        trie = {}
        for key, val in mapping.items():
            node = trie
            for b in key[:-1]:
                node = node.setdefault(b, {})
                if not isinstance(node, dict):
                    break
            else:
                if key[-1] not in node:
                    node[key[-1]] = bytes(val)
        # pages of this trie by node identity (the trie lives until done)
        self._nodes = {}
        # the start page is a placeholder until its entries are known
        start = len(self.page_at)
        self.page_at.append(None)
        rows, _ = self._rows(trie, start)
        self._place(start, rows)
        return start

    def _depth(self, node):
        return 1 + min(self._depth(v) if isinstance(v, dict) else 1 for v in node.values())

    def _rows(self, node, start):
        """entries of a page as (min, max, kind, payload, count)"""
        rows = []
        b = 0
        while b < 256:
            if b not in node:
                b += 1
                continue
            v = node[b]
            if isinstance(v, dict):
                child = self._page(v, start)
                e = b
                while e + 1 in node and isinstance(node[e + 1], dict) and \
                        self._page(node[e + 1], start) == child:
                    e += 1
                rows.append((b, e, "page", child, self._depth(v)))
            else:
                olen = len(v)
                data = bytearray(v)
                e = b
                while e + 1 in node and not isinstance(node[e + 1], dict) and \
                        len(node[e + 1]) == olen:
                    e += 1
                    data += node[e]
                rows.append((b, e, "out", bytes(data), 1))
            b = e + 1
        return rows, None

    def _page(self, node, start):
        key = id(node)
        cached = self._nodes.get(key)
        if cached is not None:
            return cached
        rows, _ = self._rows(node, start)
        sig = (start, tuple(rows))
        if sig in self.memo:
            idx = self.memo[sig]
        else:
            idx = len(self.page_at)
            self.page_at.append(None)
            self._place(idx, rows, start)
            self.memo[sig] = idx
        self._nodes[key] = idx
        return idx

    def _place(self, idx, rows, start=None):
        if start is None:
            start = idx
        first = len(self.entries)
        self.page_at[idx] = first
        for lo, hi, kind, payload, count in rows:
            if kind == "page":
                self.entries.append((lo, hi, None, 0, payload, count))
            else:
                olen = len(payload) // (hi - lo + 1)
                if olen > 15:
                    raise SystemExit("output of %d bytes for one code" % olen)
                self.entries.append((lo, hi, self.output(payload), olen, start, 1))
        if not rows or rows[-1][1] != 0xFF:
            lo = rows[-1][1] + 1 if rows else 0
            self.entries.append((lo, 0xFF, None, 0, start, 0))


def c_bytes(data):
    """a C string literal, split into lines between escapes"""
    lines, cur, width = [], [], 0
    for b in data:
        c = chr(b)
        tok = c if 0x20 <= b < 0x7F and c not in '"\\?' else "\\%03o" % b
        cur.append(tok)
        width += len(tok)
        if width >= 96:
            lines.append("".join(cur))
            cur, width = [], 0
    if cur or not lines:
        lines.append("".join(cur))
    return "\n    ".join('"%s"' % l for l in lines)


def ident(name):
    return re.sub(r"\W", "_", name)


def main():
    module, out_dir, data_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    global CHARMAPS
    if len(sys.argv) > 4:
        CHARMAPS = sys.argv[4]
    version, tables = MODULES[module]
    os.makedirs(os.path.join(out_dir, "maps"), exist_ok=True)
    src = ["/* Generated by tools/gen_enctables.py: do not edit. */",
           '#include "encode_reg.h"', ""]
    manifest = []
    records = []
    for name, source, repl, repl_len, min_b, max_b in tables:
        dec, decode_only = load(source, data_dir)
        for bs, cps in dec.items():
            if len(bs) > max_b:
                raise SystemExit("%s: code %s longer than %d" % (name, bs.hex(), max_b))
        dec_out = {bs: "".join(map(chr, cps)).encode("utf-8", "surrogatepass")
                   for bs, cps in dec.items()}
        enc = encode_map(name, dec, decode_only)
        g = Graph()
        d_page = g.build(dec_out)
        e_page = g.build(enc)
        n = ident(name)
        src.append("static const U8 O_%s[] =\n    %s;" % (n, c_bytes(g.out)))
        src.append("static const encoding_page_entry P_%s[] = {" % n)
        for lo, hi, off, olen, page, count in g.entries:
            outp = "O_%s + %d" % (n, off) if off is not None else "0"
            src.append("    { %s, P_%s + %d, 0x%02x, 0x%02x, %d, %d }," %
                       (outp, n, g.page_at[page], lo, hi, olen, count))
        src.append("};")
        src.append("static const encoding_record R_%s = {\n"
                   "    P_%s + %d, P_%s + %d, (const U8 *)%s, %d, %d, %d, { \"%s\", 0 } };\n" %
                   (n, n, g.page_at[d_page], n, g.page_at[e_page], c_bytes(repl), repl_len,
                    min_b, max_b, name))
        records.append("R_" + n)
        lines = []
        for bs in sorted(dec):
            mark = " d" if (bs in decode_only or len(dec[bs]) > 1
                            or enc.get(dec_out[bs]) != bs) else ""
            lines.append("%s %s%s" % (bs.hex(), " ".join("%04X" % c for c in dec[bs]), mark))
        text = "\n".join(lines) + "\n"
        with open(os.path.join(out_dir, "maps", name + ".txt"), "w") as f:
            f.write(text)
        manifest.append("%s\t%s\t%s\t%d codes\t%d decode-only\t%s" % (
            name, module, source, len(dec), sum(1 for l in lines if l.endswith(" d")),
            hashlib.sha256(text.encode()).hexdigest()[:16]))
    src.append("void Encode_%s_register(void)\n{" % module)
    for r in records:
        src.append("    Encode_XSEncoding(&%s);" % r)
    src.append("}")
    with open(os.path.join(out_dir, module + "_tables.cpp"), "w") as f:
        f.write("\n".join(src) + "\n")
    with open(os.path.join(out_dir, module + ".manifest"), "w") as f:
        f.write("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main()

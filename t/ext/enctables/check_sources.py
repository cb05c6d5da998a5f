#!/usr/bin/env python3
"""Compares one table of each source kind with the source itself, read
here on its own (not through the generator): a glibc charmap, a Python
codec, a table derived from a charmap and a committed dump.

usage: check_sources.py ZARN DATA_DIR [CHARMAP_DIR]
"""
import gzip, os, re, subprocess, sys

zarn, data = sys.argv[1], sys.argv[2]
charmaps = sys.argv[3] if len(sys.argv) > 3 else "/usr/share/i18n/charmaps"

def charmap(name):
    text = gzip.open(os.path.join(charmaps, name + ".gz"), "rt", encoding="latin-1").read()
    body = text[text.index("\nCHARMAP"):text.index("\nEND CHARMAP")]
    m = {}
    for u, b in re.findall(r"^<U([0-9A-F]+)>\s+((?:/x[0-9a-f]{2})+)", body, re.M | re.I):
        m.setdefault(bytes.fromhex(b.replace("/x", "")), chr(int(u, 16)))
    return m

def single_byte_codec(name):
    m = {}
    for b in range(256):
        try:
            m[bytes([b])] = bytes([b]).decode(name)
        except UnicodeDecodeError:
            pass
    return m

def dump(name):
    m = {}
    for line in open(os.path.join(data, name + ".txt")):
        if not line.startswith("#"):
            f = line.split()
            m[bytes([int(f[0], 16)])] = "".join(chr(int(x[2:], 16)) for x in f[1:])
    return m

euc = charmap("EUC-JP")
cases = {
    "cp1252": charmap("CP1252"),
    "MacRoman": single_byte_codec("mac_roman"),
    "jis0208-raw": {bytes([b[0] - 0x80, b[1] - 0x80]): c for b, c in euc.items()
                    if len(b) == 2 and b[0] >= 0xA1},
    "MacHebrew": dump("MacHebrew"),
}

# every two-byte code for the double-byte table, every byte for the others
prog = r'''
use Encode;
binmode STDOUT;
while (my $line = <STDIN>) {
    my ($name, $hex) = split ' ', $line;
    my $s = pack "H*", $hex;
    my $d = Encode::find_encoding($name)->decode($s, Encode::FB_QUIET());
    my $e = length $d ? unpack("H*", Encode::encode($name, $d, Encode::FB_QUIET() | Encode::LEAVE_SRC())) : "-";
    print "$name $hex ", (length($s) ? "-" : join(",", map { sprintf "%X", ord } split //, $d)), " $e\n";
}
'''
queries = []
for name in cases:
    codes = ([bytes([a, b]) for a in range(0x21, 0x7F) for b in range(0x21, 0x7F)]
             if name == "jis0208-raw" else [bytes([b]) for b in range(256)])
    queries += ["%s %s" % (name, c.hex()) for c in codes]
out = subprocess.run([zarn, "-e", prog], input="\n".join(queries) + "\n",
                     capture_output=True, text=True).stdout.split("\n")
bad = 0
for line in filter(None, out):
    if len(line.split()) != 4:
        print("bad line: " + line)
        bad += 1
        continue
    name, hex_, got, back = line.split()
    want = cases[name].get(bytes.fromhex(hex_))
    want_s = ",".join("%X" % ord(c) for c in want) if want is not None else "-"
    want_back = hex_ if want is not None else "-"
    if got != want_s or back != want_back:
        print("%s %s: decodes to %s encodes to %s; the source says %s" % (name, hex_, got, back, want_s))
        bad += 1
print("%d codes checked, %d differ" % (len(queries), bad))
sys.exit(1 if bad or len(out) < len(queries) else 0)

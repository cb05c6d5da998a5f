#!/usr/bin/env python3
"""An independent codec of network-order memory images, checked against
the interpreter both ways on a corpus of random structures.

usage: netcodec.py ZARN [COUNT] [SEED]

Python builds a structure, encodes it, and hands the image to zarn, which
thaws it, describes what it got and freezes it again.  The description
must match Python's own, and Python's decoder must read zarn's image back
into the same structure (sharing and cycles included).
"""
import random
import struct
import subprocess
import sys


class Sca:
    """A scalar: None (undefined), int, bytes or str (characters)."""
    def __init__(self, v):
        self.v = v


class Ref:
    def __init__(self, target, cls=None):
        self.target = target
        self.cls = cls


class Arr:
    def __init__(self, items, cls=None):
        self.items = items
        self.cls = cls


class Hsh:
    def __init__(self, pairs, cls=None):
        self.pairs = pairs          # list of (key: bytes or str, value)
        self.cls = cls


# ---- encoder ----

def encode(root):
    out = bytearray(b"\x05\x07")
    tags = {}
    classes = {}

    def be(n):
        return struct.pack(">i", n)

    def string(rec_short, rec_long, data):
        if len(data) <= 255:
            out.append(rec_short)
            out.append(len(data))
        else:
            out.append(rec_long)
            out.extend(be(len(data)))
        out.extend(data)

    def prefix(cls):
        if cls is None:
            return
        if cls in classes:
            out.append(18)
            n = classes[cls]
            name = b""
        else:
            classes[cls] = len(classes)
            out.append(17)
            name = cls.encode()
            n = len(name)
        if n <= 127:
            out.append(n)
        else:
            out.append(0x80)
            out.extend(be(n))
        out.extend(name)

    def item(v):
        if id(v) in tags:
            out.append(0)
            out.extend(be(tags[id(v)]))
            return
        tags[id(v)] = len(tags)
        if isinstance(v, Sca):
            x = v.v
            if x is None:
                out.append(5)
            elif isinstance(x, int):
                if -128 <= x <= 127:
                    out.append(8)
                    out.append(x + 128)
                else:
                    string(10, 1, str(x).encode())
            elif isinstance(x, bytes):
                string(10, 1, x)
            else:
                string(23, 24, x.encode("utf-8"))
        elif isinstance(v, Ref):
            prefix(v.cls)
            out.append(4)
            item(v.target)
        elif isinstance(v, Arr):
            prefix(v.cls)
            out.append(2)
            out.extend(be(len(v.items)))
            for e in v.items:
                item(e)
        elif isinstance(v, Hsh):
            prefix(v.cls)
            flagged = any(isinstance(k, str) for k, _ in v.pairs)
            if flagged:
                out.append(25)
                out.append(0)
            else:
                out.append(3)
            out.extend(be(len(v.pairs)))
            for k, e in v.pairs:
                item(e)
                if isinstance(k, str):
                    kb = k.encode("utf-8")
                    out.append(0x01)
                else:
                    kb = k
                    if flagged:
                        out.append(0)
                out.extend(be(len(kb)))
                out.extend(kb)
        else:
            raise TypeError(v)

    item(root)
    return bytes(out)


# ---- decoder ----

class Corrupt(Exception):
    pass


def decode(img):
    pos = 0
    tags = []
    classes = []

    def take(n):
        nonlocal pos
        if n < 0 or pos + n > len(img):
            raise Corrupt("truncated")
        b = img[pos:pos + n]
        pos += n
        return b

    def mark():
        return take(1)[0]

    def word():
        return struct.unpack(">i", take(4))[0]

    if take(1)[0] != 5 or take(1)[0] != 7:
        raise Corrupt("not a 2.7 network image")

    def classlen():
        c = mark()
        return word() if c & 0x80 else c

    def item(cls=None):
        code = mark()
        if code == 0:
            t = word()
            if not 0 <= t < len(tags):
                raise Corrupt("bad tag")
            return tags[t]
        if code == 17:
            name = take(classlen()).decode()
            classes.append(name)
            return item(name)
        if code == 18:
            n = classlen()
            return item(classes[n])
        if code in (1, 10, 23, 24):
            n = mark() if code in (10, 23) else word()
            data = take(n)
            v = Sca(data.decode("utf-8") if code in (23, 24) else data)
            tags.append(v)
            return v
        if code == 8:
            v = Sca(mark() - 128)
            tags.append(v)
            return v
        if code == 9:
            v = Sca(word())
            tags.append(v)
            return v
        if code in (5, 14):
            v = Sca(None)
            tags.append(v)
            return v
        if code in (4, 20, 27, 28):
            v = Ref(None, cls)
            tags.append(v)
            v.target = item()
            return v
        if code == 2:
            n = word()
            v = Arr([], cls)
            tags.append(v)
            for _ in range(n):
                v.items.append(item())
            return v
        if code in (3, 25):
            if code == 25:
                mark()
            n = word()
            v = Hsh([], cls)
            tags.append(v)
            for _ in range(n):
                e = item()
                kf = mark() if code == 25 else 0
                kb = take(word())
                v.pairs.append((kb.decode("utf-8") if kf & 1 else kb, e))
            return v
        raise Corrupt("record %d" % code)

    root = item()
    if pos != len(img):
        raise Corrupt("trailing bytes")
    return root


# ---- descriptions, the same text zarn's side makes ----

def describe(root):
    seen = {}

    def scalar_text(x):
        if isinstance(x, bytes):
            return "b" + x.hex()
        if isinstance(x, int):
            return "b" + str(x).encode().hex()
        # characters: zarn prints them as UTF-8 with the flag on
        return "c" + x.encode("utf-8").hex()

    def key_text(k):
        if isinstance(k, bytes):
            return k
        return k.encode("utf-8")

    def d(v):
        if isinstance(v, Sca):
            if v.v is None:
                return "u"
            return scalar_text(v.v)
        if isinstance(v, Ref):
            return "\\" + container(v.target)
        raise TypeError(v)

    def container(c):
        if id(c) in seen:
            return "#%d" % seen[id(c)]
        seen[id(c)] = len(seen)
        cls = (c.cls + "=") if getattr(c, "cls", None) else ""
        if isinstance(c, Sca):
            return cls + "$" + d(c)
        if isinstance(c, Ref):
            return cls + "$" + d(c)
        if isinstance(c, Arr):
            return cls + "[" + ",".join(d(e) for e in c.items) + "]"
        if isinstance(c, Hsh):
            pairs = sorted((key_text(k), e) for k, e in c.pairs)
            return cls + "{" + ",".join(k.hex() + "=" + d(e) for k, e in pairs) + "}"
        raise TypeError(c)

    return container(root)


# ---- random structures ----

def rand_string(rng):
    n = rng.choice([0, 1, 3, 10, 254, 255, 256, 300])
    if rng.random() < 0.3:
        return "".join(chr(rng.choice([0x41, 0xe9, 0x263a, 0x10348, 0x7f])) for _ in range(n))
    return bytes(rng.randrange(256) for _ in range(n))


def rand_scalar(rng):
    r = rng.random()
    if r < 0.15:
        return Sca(None)
    if r < 0.5:
        return Sca(rng.choice([0, 1, -1, 127, -128, 128, -129, 1000, 2**31 - 1, -2**31,
                               rng.randrange(-10**6, 10**6)]))
    return Sca(rand_string(rng))


CLASSES = ["Foo", "Bar::Baz", "K" * 130, None, None, None]


def rand_struct(rng, depth, pool):
    if pool and rng.random() < 0.15:
        return Ref(rng.choice(pool))   # shared, perhaps a cycle
    if depth <= 0 or rng.random() < 0.3:
        return rand_scalar(rng)
    kind = rng.random()
    cls = rng.choice(CLASSES)
    if kind < 0.4:
        c = Arr([], cls)
        pool.append(c)
        c.items = [rand_struct(rng, depth - 1, pool) for _ in range(rng.randrange(6))]
    elif kind < 0.8:
        c = Hsh([], cls)
        pool.append(c)
        keys = set()
        for _ in range(rng.randrange(6)):
            k = rand_string(rng)
            if isinstance(k, str):
                # keys of characters above 255 only: lower ones downgrade
                k = "k\u263a" + k
            if isinstance(k, bytes) and len(k) > 40:
                k = k[:40]
            if k in keys:
                continue
            keys.add(k)
            c.pairs.append((k, rand_struct(rng, depth - 1, pool)))
    else:
        c = rand_scalar(rng)
        pool.append(c)
    return Ref(c)


PEER = r'''
use strict;
use Storable qw(thaw nfreeze);
my %seen;
sub d {
    my $v = shift;
    return "u" unless defined $v;
    return "\\" . c($v) if ref $v;
    my $t = $v;
    if (utf8::is_utf8($t)) { utf8::encode($t); return "c" . unpack("H*", $t) }
    return "b" . unpack("H*", $t);
}
sub c {
    my $r = shift;
    my ($cls, $type, $addr) = "$r" =~ /^(?:(.*)=)?(\w+)\((0x[0-9a-f]+)\)$/;
    return "#$seen{$addr}" if exists $seen{$addr};
    $seen{$addr} = scalar keys %seen;
    my $p = defined $cls ? "$cls=" : "";
    return $p . "[" . join(",", map { d($_) } @$r) . "]" if $type eq "ARRAY";
    if ($type eq "HASH") {
        my @k = sort { $a->[0] cmp $b->[0] } map { my $k = $_; utf8::encode($k) if utf8::is_utf8($k); [$k, $_] } keys %$r;
        return $p . "{" . join(",", map { unpack("H*", $_->[0]) . "=" . d($r->{$_->[1]}) } @k) . "}";
    }
    return $p . "\$" . d($$r);
}
while (my $line = <STDIN>) {
    chomp $line;
    my $t = thaw(pack "H*", $line);
    %seen = ();
    my $desc = defined $t ? c($t) : "UNDEF";
    print $desc, "\t", unpack("H*", nfreeze($t)), "\n";
}
'''


def main():
    zarn = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 46
    rng = random.Random(seed)
    structs = [rand_struct(rng, 5, []) for _ in range(count)]
    roots = [s.target if isinstance(s, Ref) else Arr([s]) for s in structs]
    images = [encode(r) for r in roots]
    p = subprocess.run([zarn, "-e", PEER], input="".join(i.hex() + "\n" for i in images).encode(),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    lines = p.stdout.decode().split("\n")
    bad = 0
    for i, (root, img) in enumerate(zip(roots, images)):
        want = describe(root)
        if i >= len(lines) or "\t" not in lines[i]:
            print("case %d: no answer from zarn (%s)" % (i, p.stderr.decode()[-500:]))
            bad += 1
            continue
        got, zimg = lines[i].split("\t")
        if got != want:
            print("case %d: zarn read %s\n  want %s\n  image %s" % (i, got[:300], want[:300], img.hex()[:300]))
            bad += 1
            continue
        try:
            back = decode(bytes.fromhex(zimg))
        except Corrupt as e:
            print("case %d: zarn's image does not decode: %s\n  %s" % (i, e, zimg[:300]))
            bad += 1
            continue
        if describe(back) != want:
            print("case %d: zarn's image decodes to %s\n  want %s" % (i, describe(back)[:300], want[:300]))
            bad += 1
    print("%d passed, %d failed" % (count - bad, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

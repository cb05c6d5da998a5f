#!/usr/bin/env python3
"""An independent reader and writer of sdbm files (NAME.pag, NAME.dir),
written from the format alone, for checking SDBM_File against it.

  sdbm_format.py check NAME LISTING   every key of LISTING (hex key, tab,
                                      hex value per line) is found through
                                      the directory with its value, and the
                                      pages hold nothing else
  sdbm_format.py write NAME LISTING   builds the database from LISTING
"""
import struct, sys

PAGE, DBLK, PAIRMAX = 1024, 4096, 1008


def sdbm_hash(key):
    h = 0
    for b in key:
        if b > 127:
            b -= 256
        h = (b + 65599 * h) & 0xFFFFFFFF
    return h


def entries(page):
    n = struct.unpack_from("<h", page, 0)[0]
    return list(struct.unpack_from("<%dh" % n, page, 2)) if n > 0 else []


def pairs(page):
    ino, out, top = entries(page), [], PAGE
    for i in range(0, len(ino), 2):
        k, v = ino[i], ino[i + 1]
        assert 2 * (len(ino) + 1) <= v <= k <= top, "bad page index"
        out.append((bytes(page[k:top]), bytes(page[v:k])))
        top = v
    return out


def build(plist):
    page = bytearray(PAGE)
    off, idx = PAGE, []
    for k, v in plist:
        off -= len(k); page[off:off + len(k)] = k; idx.append(off)
        off -= len(v); page[off:off + len(v)] = v; idx.append(off)
    assert 2 * (len(idx) + 1) <= off, "page overflow"
    struct.pack_into("<h", page, 0, len(idx))
    struct.pack_into("<%dh" % len(idx), page, 2, *idx)
    return page


def fits(plist, need):
    used = sum(len(k) + len(v) for k, v in plist)
    return PAGE - used - 2 * (2 * len(plist) + 1) >= need + 4


class Db:
    def __init__(self, name, create=False):
        mode = "w+b" if create else "r+b"
        self.pag = open(name + ".pag", mode)
        self.dir = open(name + ".dir", mode)
        self.dirbits = bytearray(self.dir.read())

    def dbit(self, d):
        return d // 8 < len(self.dirbits) and (self.dirbits[d // 8] >> (d % 8)) & 1

    def set_dbit(self, d):
        block = d // (DBLK * 8)
        need = (block + 1) * DBLK
        if len(self.dirbits) < need:
            self.dirbits.extend(bytes(need - len(self.dirbits)))
        self.dirbits[d // 8] |= 1 << (d % 8)
        self.dir.seek(block * DBLK)
        self.dir.write(self.dirbits[block * DBLK:need])

    def locate(self, h):
        d = k = 0
        while self.dbit(d):
            d = 2 * d + (2 if (h >> k) & 1 else 1)
            k += 1
        return d, (1 << k) - 1

    def read_page(self, p):
        self.pag.seek(p * PAGE)
        data = self.pag.read(PAGE)
        return pairs(data + bytes(PAGE - len(data)))

    def write_page(self, p, plist):
        self.pag.seek(p * PAGE)
        self.pag.write(build(plist))

    def fetch(self, key):
        h = sdbm_hash(key)
        _, mask = self.locate(h)
        return dict(self.read_page(h & mask)).get(key)

    def store(self, key, val):
        assert len(key) + len(val) <= PAIRMAX
        h = sdbm_hash(key)
        d, mask = self.locate(h)
        page = h & mask
        plist = [p for p in self.read_page(page) if p[0] != key]
        need = len(key) + len(val)
        while not fits(plist, need):
            s = mask + 1
            stay = [p for p in plist if not sdbm_hash(p[0]) & s]
            move = [p for p in plist if sdbm_hash(p[0]) & s]
            newp = (h & mask) | s
            self.set_dbit(d)
            if h & s:
                self.write_page(page, stay)
                page, plist = newp, move
            else:
                self.write_page(newp, move)
                plist = stay
            d = 2 * d + (2 if h & s else 1)
            mask |= s
        plist.append((key, val))
        self.write_page(page, plist)


def listing(path):
    for line in open(path):
        k, v = line.rstrip("\n").split("\t")
        yield bytes.fromhex(k), bytes.fromhex(v)


def main():
    cmd, name, path = sys.argv[1:4]
    if cmd == "check":
        db = Db(name)
        want = dict(listing(path))
        bad = sum(1 for k, v in want.items() if db.fetch(k) != v)
        found = {}
        db.pag.seek(0, 2)
        for p in range(db.pag.tell() // PAGE):
            for k, v in db.read_page(p):
                found[k] = v
        print("checked %d keys, %d wrong, %d in the pages, %s" % (
            len(want), bad, len(found), "same" if found == want else "pages differ"))
    elif cmd == "write":
        db = Db(name, create=True)
        for k, v in listing(path):
            db.store(k, v)
        print("wrote")


if __name__ == "__main__":
    main()

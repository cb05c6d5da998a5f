# The same conversions as utf8.z with Python's codecs.
import sys, time
unit = "The quick brown fox jumps over the lazy dog, caf\u00e9 na\u00efve \u263a\u03b1\u044f!! "
text = unit * (50 * 1024 * 1024 // len(unit.encode("utf-8")))
names = sys.argv[1:] or ["utf-8", "utf-8 (surrogatepass)", "latin-1"]
for name in names:
    codec, errors = ("utf-8", "surrogatepass") if "surrogatepass" in name else (name, "strict")
    chars = text.translate({c: "?" for c in range(0x100, 0x10000) if chr(c) in set(unit)}) if name == "latin-1" else text
    data = chars.encode(codec, errors)
    t0 = time.time()
    d = data.decode(codec, errors)
    t1 = time.time()
    e = d.encode(codec, errors)
    t2 = time.time()
    assert e == data
    print("%-22s %6.1f MB  decode %.3f s  encode %.3f s" % (name, len(data) / 1048576, t1 - t0, t2 - t1))

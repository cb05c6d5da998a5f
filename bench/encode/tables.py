# The same conversions as tables.z with Python's codecs (process time).
import sys, time
text = {
    "shift_jis": "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3001\u30ab\u30bf\u30ab\u30ca and ASCII 123. ",
    "euc_kr": "\ud55c\uad6d\uc5b4 \ubb38\uc7a5\uc785\ub2c8\ub2e4. Hangul and ASCII 123. ",
    "big5": "\u4e2d\u6587\u5b57\u7b26\u4e32\u3002\u7e41\u9ad4 and ASCII 123. ",
    "cp1252": "Caf\u00e9 cr\u00e8me br\u00fbl\u00e9e \u2014 \u201cquoted\u201d \u20ac5 and plain text. ",
    "utf-16-le": "Mixed \u263a text \u00e9\u03b1\u65e5 with \U0001f600 a pair. ",
}
for name in sys.argv[1:] or list(text):
    unit = text[name].encode(name)
    data = unit * (20 * 1024 * 1024 // len(unit))
    td = te = 0
    for _ in range(5):
        t0 = time.process_time()
        d = data.decode(name)
        t1 = time.process_time()
        e = d.encode(name)
        t2 = time.process_time()
        assert e == data
        td += t1 - t0
        te += t2 - t1
    print("%-10s %5.1f MB  decode %.3f s  encode %.3f s" % (name, len(data) / 1048576, td / 5, te / 5))

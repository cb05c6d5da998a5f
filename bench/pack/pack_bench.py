# The same work with Python's struct module.
import struct, sys, time
n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
vals = list(range(1, n + 1))
t0 = time.perf_counter()
b = struct.pack(">%dI" % n, *vals)
t1 = time.perf_counter()
out = struct.unpack(">%dI" % n, b)
t2 = time.perf_counter()
print("pack N* of %d values: %.3f s (%d bytes); unpack: %.3f s (%d values)" % (n, t1 - t0, len(b), t2 - t1, len(out)))

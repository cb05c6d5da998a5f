# The Python peers of hooks.z's workloads.  Usage: python3 hooks.py WORKLOAD
import sys, weakref

w = sys.argv[1]

if w == "next_method":
    class Base:
        def m(self):
            return 1
    class Kid(Base):
        def m(self):
            return super().m()
    o = Kid()
    n = 0
    for _ in range(1000000):
        n += o.m()
    print(n)
elif w == "c3_cold":
    layers = [[type("L0C%d" % i, (), {}) for i in range(10)]]
    for l in range(1, 10):
        layers.append([type("L%dC%d" % (l, i), tuple(layers[l - 1][(i + k) % 10] for k in range(3)), {})
                       for i in range(10)])
    print(sum(len(c.__mro__) - 1 for layer in layers for c in layer))
elif w == "fieldhash":
    class Obj:
        pass
    f = weakref.WeakKeyDictionary()
    objs = [Obj() for _ in range(100000)]
    for o in objs:
        f[o] = 1
    s = sum(f[o] for o in objs)
    objs = []
    print(s, len(f))
else:
    sys.exit("unknown workload " + w)

# The Storable benchmark's data sets through pickle (highest protocol)
# and marshal.  Usage: python3 storable.py [REPS]
import marshal, pickle, sys, time

sys.setrecursionlimit(20000)
reps = int(sys.argv[1]) if len(sys.argv) > 1 else 5

def hash_set():
    return {"key%d" % i: [i, "v%d" % i, i * 2] for i in range(1, 100001)}

def ints_set():
    return list(range(1, 1000001))

def deep_set():
    d = {}
    p = d
    for i in range(1, 1001):
        p["n"] = {"v": i, "a": [i]}
        p = p["n"]
    return d

P = pickle.HIGHEST_PROTOCOL
for name, make in (("hash", hash_set), ("ints", ints_set), ("deep", deep_set)):
    data = make()
    n = reps * 200 if name == "deep" else reps
    pimg = pickle.dumps(data, P)
    mimg = marshal.dumps(data)
    ops = (("pickle.dumps", lambda: pickle.dumps(data, P)), ("pickle.loads", lambda: pickle.loads(pimg)),
           ("marshal.dumps", lambda: marshal.dumps(data)), ("marshal.loads", lambda: marshal.loads(mimg)),
           ("pickle clone", lambda: pickle.loads(pickle.dumps(data, P))))
    for op, f in ops:
        t0 = time.process_time()
        for _ in range(n):
            f()
        print("%-5s %-13s %.4f s" % (name, op, (time.process_time() - t0) / n))

# The Python peers of utils.z's workloads.  Usage: python3 utils.py WORKLOAD
import functools, pprint, random, sys

w = sys.argv[1]

def structure():
    return [{"id": i, "name": "name%d" % i, "tags": [i % 7, i % 11], "score": i * 3}
            for i in range(1, 20001)]

def soundex(s):
    table = {}
    for d, letters in enumerate(("AEHIOUWY", "BFPV", "CGJKQSXZ", "DT", "L", "MN", "R")):
        for ch in letters:
            table[ch] = table[ch.lower()] = str(d)
    i = 0
    while i < len(s) and s[i] not in table:
        i += 1
    if i == len(s):
        return None
    code = s[i].upper()
    last = table[s[i]]
    for ch in s[i + 1:]:
        if len(code) == 4:
            break
        c = table.get(ch)
        if c and c != last:
            last = c
            if c != "0":
                code += c
    return code.ljust(4, "0")

if w == "structure":
    print(len(structure()))
elif w == "list":
    print(len(list(range(1, 1000001))))
elif w == "dumper":
    print("ok" if repr(structure()) else "empty")
elif w == "dumper_sorted":
    print("ok" if pprint.pformat(structure()) else "empty")
elif w in ("sum", "max", "minstr", "first", "reduce", "shuffle"):
    n = list(range(1, 1000001))
    if w == "sum":
        r = sum(n)
    elif w == "max":
        r = max(n)
    elif w == "minstr":
        r = min(map(str, n))
    elif w == "first":
        r = next(filter(lambda v: v >= 999999, n))
    elif w == "reduce":
        r = functools.reduce(lambda a, b: a + b, n)
    else:
        random.shuffle(n)
        r = len(n)
    print(r)
elif w == "soundex":
    names = [("Robert", "Rupert", "Tymczak", "Pfister", "Ashcraft", "Lloyd%d" % i, "Schmidt")[i % 7]
             for i in range(1, 100001)]
    print(sum(1 for s in names if soundex(s)))
elif w == "inc":
    x = 0
    for _ in range(1000000):
        x += 1
    print(x)
else:
    sys.exit("unknown workload " + w)

# The same work as str.z: a 10 MB string built by appending formatted
# pieces, then scanned with find and slices, and one letter counted.
# (In a function: appending to a local string is CPython's in-place case.)
def main():
    s = ""
    for i in range(1000000):
        s += "%06d-abc" % i
    found = 0
    pos = s.find("99-")
    while pos >= 0:
        found += 1
        pos = s.find("99-", pos + 1)
    hits = 0
    for j in range(0, len(s), 1000):
        if s[j:j + 3] == "000":
            hits += 1
    print(len(s), found, hits, s.count("a"))

main()

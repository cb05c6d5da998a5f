# The Python equivalent of abspath.z.
import os, sys
os.chdir(sys.argv[1])
r = ""
for _ in range(100_000):
    r = os.path.realpath("d001/../d002/./f001.txt")
print("ok" if r else "bad")

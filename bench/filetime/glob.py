# The Python equivalent of glob.z.
import glob, os, sys
os.chdir(sys.argv[1])
n = 0
for _ in range(20):
    n += len(sorted(glob.glob("*/*.txt")))
print(n)

# The Python equivalent of subst.z (the same substitutions through re).
import re
line = "the quick brown fox jumps over the lazy dog, " * 8
t = 0
for _ in range(50_000):
    a = re.sub("o", "0", line)
    b = re.sub(", ", ";", line)
    c = re.sub("the", "THE THE", line)
    t += len(a) + len(b) + len(c)
print(t)

# The Python equivalent of lockflags.z.
import fcntl
s = 0
for i in range(1, 1000001):
    s += fcntl.LOCK_EX | fcntl.LOCK_NB
print(s)

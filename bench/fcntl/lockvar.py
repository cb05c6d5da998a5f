# The Python equivalent of lockvar.z.
import fcntl
s = 0
x = fcntl.LOCK_EX
for i in range(1, 1000001):
    s += x | fcntl.LOCK_NB
print(s)

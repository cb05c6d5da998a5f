# The Python equivalent of poll.z.
import os, select
fds = [os.pipe() for _ in range(100)]
os.write(fds[50][1], b"x")
n = 0
for _ in range(10_000):
    p = select.poll()
    for r, w in fds:
        p.register(r, select.POLLIN)
    n += len(p.poll(0))
print(n)

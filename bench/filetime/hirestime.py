# The Python equivalent of hirestime.z.
import time
t = 0
for _ in range(1_000_000):
    t = time.time()
print("ok" if t > 0 else "bad")

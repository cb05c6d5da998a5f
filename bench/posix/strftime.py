# The Python equivalent of strftime.z.
import time
n = 0
for i in range(1, 100001):
    t = (2000 + i % 30, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, 0, 1, -1)
    n += len(time.strftime("%Y-%m-%d %H:%M:%S %a %j", t))
print(n)

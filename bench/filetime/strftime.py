# The Python equivalent of strftime.z.
import time
s = ""
for i in range(1, 1_000_001):
    s = time.strftime("%Y-%m-%d %H:%M:%S", (2020, 6, 1, 12, 30, i % 60, 0, 0, 0))
print(s)

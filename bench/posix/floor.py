# The Python equivalent of floor.z.
import math
s = 0
for i in range(1, 1000001):
    s += math.floor(i / 3)
print(s)

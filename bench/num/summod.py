# The Python equivalent of summod.z.
s = 0
i = 1
while i <= 10_000_000:
    s += i * i % 7
    i += 1
print(s)

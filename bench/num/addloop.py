# The Python equivalent of addloop.z.
s = 0
i = 0
while i < 10_000_000:
    s += i
    i += 1
print(s)

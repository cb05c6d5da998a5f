# The Python equivalent of method.z.
class Counter:
    def __init__(self):
        self.n = 0
    def bump(self):
        self.n += 1
c = Counter()
for i in range(1000000):
    c.bump()
print(c.n)

class Counter:
    def __init__(self, step):
        self.n = 0
        self.step = step

    def bump(self):
        self.n += self.step

c = Counter(3)
for i in range(1_000_000):
    c.bump()
print(c.n)

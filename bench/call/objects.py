# The Python equivalent of objects.z.
class Point:
    def __init__(self, x, y):
        self.d = {"x": x, "y": y}
    def x(self):
        return self.d["x"]
t = 0
for i in range(1, 500_001):
    p = Point(i, i + 1)
    t += p.x()
print(t)

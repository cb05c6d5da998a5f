# Allocates and walks complete binary trees of small lists.
def make(d):
    return [None, None] if d == 0 else [make(d - 1), make(d - 1)]
def check(t):
    return 1 + check(t[0]) + check(t[1]) if t[0] is not None else 1
s = 0
for i in range(20):
    s += check(make(12))
print(s)

# The Python equivalent of calls.z.
def one():
    return 1
s = 0
for i in range(1, 1000001):
    s += one()
print(s)

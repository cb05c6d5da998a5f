# The Python equivalent of numtext.z ("%.15g" is the text a double gets there).
n = 0
h = 0
for i in range(1, 300_001):
    x = i / 7
    s = "%.2f %10.4f %.3e %g" % (x, -x, x * 1e5, x / 1000)
    t = "%.15g" % (x * 3.1)
    n += len(s) + len(t)
    h = (h * 31 + ord(s[-1]) + ord(t[-1])) % 1000003
print(n, h)

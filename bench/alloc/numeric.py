# Integer and float loops over list elements: a sieve, n-body style
# updates, and a mandelbrot style inner loop.
n = 200000
p = [1] * (n + 1)
count = 0
i = 2
while i <= n:
    if p[i]:
        count += 1
        j = i * i
        while j <= n:
            p[j] = 0
            j += i
    i += 1
x = [k * 0.5 for k in range(100)]
v = [0.0] * 100
for step in range(300):
    for i in range(100):
        v[i] += 0.01 * (x[99 - i] - x[i])
        x[i] += 0.01 * v[i]
inside = 0
for y in range(60):
    for xx in range(80):
        cr, ci = xx / 40 - 1.5, y / 30 - 1.0
        zr, zi, k = 0.0, 0.0, 0
        while k < 50 and zr * zr + zi * zi < 4:
            zr, zi = zr * zr - zi * zi + cr, 2 * zr * zi + ci
            k += 1
        if k == 50:
            inside += 1
print("%d %.6f %d" % (count, x[0], inside))

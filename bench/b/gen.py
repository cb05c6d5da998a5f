"""Writes the same generated program twice: N statements of zarn and the
equivalent Python module (assignments, arithmetic, calls, conditions,
string joins, one loop every 10 statements)."""
import sys

n = int(sys.argv[1])
z = ["my ($x, $y, %h, @a) = (1, 2);", "sub f { return $_[0] + 1 }"]
p = ["x, y, h, a = 1, 2, {}, []", "def f(v):\n    return v + 1"]
for i in range(n):
    k = i % 5
    if k == 0:
        z.append(f"$x = $y * {i} + f($x) - {i % 7};")
        p.append(f"x = y * {i} + f(x) - {i % 7}")
    elif k == 1:
        z.append(f"$h{{k{i}}} = \"v\" . $x if $x > {i};")
        p.append(f"if x > {i}:\n    h['k{i}'] = 'v' + str(x)")
    elif k == 2:
        z.append(f"push @a, $x % {i + 1}, $y;")
        p.append(f"a.extend([x % {i + 1}, y])")
    elif k == 3:
        z.append(f"$y = $x < {i} ? $y + 1 : $y - 1;")
        p.append(f"y = y + 1 if x < {i} else y - 1")
    else:
        z.append(f"for my $i (1 .. 3) {{ $x += $i * {i}; }}")
        p.append(f"for i in range(1, 4):\n    x += i * {i}")
open(sys.argv[2], "w").write("\n".join(z) + "\n")
open(sys.argv[3], "w").write("\n".join(p) + "\n")

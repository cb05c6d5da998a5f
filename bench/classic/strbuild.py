buf = []
for i in range(1, 1_000_001):
    buf.append('<' + str(i) + ':' + str(i * 3 % 17) + '>')
s = ''.join(buf)
parts = []
p = 0
while p + 6 <= len(s):
    parts.append(s[p:p + 6])
    p += 97
j = ','.join(parts)
digits = len(j) - len(j.translate(str.maketrans('', '', '0123456789')))
print(len(s), len(parts), len(j), digits, s[-24:])

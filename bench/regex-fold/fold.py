import re
t = ("Der Stra\u00dfenverkehr in \u03a3\u03b5\u03bb\u03ae\u03bd\u03b7 und \u01c4emal " * 20000)
n = 0
for _ in range(5):
    n += len(re.findall(r"stra(?:ss|\u00df)e", t, re.I | re.U))
    n += len(re.findall("\u03c3\u03b5\u03bb", t, re.I | re.U))
print(n)

# lc of a 10 MB string: the same characters as lc.z
s = "\u0410\u0411\u0412\u03a3ABC\u00c9" * (10 * 1024 * 1024 // 14)
t = s.lower()
print(len(t))

# The same work as join.z: a million numbers joined ten times.
def main():
    a = [str(i) for i in range(1000000)]
    t = 0
    for _ in range(10):
        t += len(",".join(a))
    print(t)

main()

"""Times ast.walk counting every node of the generated module."""
import ast, sys, time
src = open(sys.argv[1]).read()
tree = ast.parse(src)
t0 = time.perf_counter()
n = sum(1 for _ in ast.walk(tree))
t1 = time.perf_counter()
print("python ast.walk: %d nodes in %.4f s" % (n, t1 - t0))

import sys
rows = 'ABCDEFGHI'
cols = '123456789'

def cross(As, Bs):
    return [a + b for a in As for b in Bs]

squares = cross(rows, cols)
unitlist = ([cross(rows, c) for c in cols] + [cross(r, cols) for r in rows]
            + [cross(rs, cs) for rs in ('ABC', 'DEF', 'GHI') for cs in ('123', '456', '789')])
units = {}
peers = {}
for s in squares:
    units[s] = [u for u in unitlist if s in u]
    near = set()
    for u in units[s]:
        near.update(u)
    peers[s] = [c for c in squares if c in near and c != s]

def assign(v, s, d):
    c = v[s]
    for d2 in range(1, 10):
        if d2 == d or not c[d2]:
            continue
        if not eliminate(v, s, d2):
            return False
    return True

def eliminate(v, s, d):
    c = v[s]
    if not c[d]:
        return True
    c[d] = 0
    c[0] -= 1
    n = c[0]
    if n == 0:
        return False
    if n == 1:
        d2 = 1
        while not c[d2]:
            d2 += 1
        for p in peers[s]:
            if not eliminate(v, p, d2):
                return False
    for u in units[s]:
        places = [q for q in u if v[q][d]]
        if not places:
            return False
        if len(places) == 1:
            if not assign(v, places[0], d):
                return False
    return True

nodes = 0

def search(v):
    global nodes
    nodes += 1
    best, mn = None, 10
    for s in squares:
        n = v[s][0]
        if n > 1 and n < mn:
            best, mn = s, n
    if best is None:
        return v
    for d in range(1, 10):
        if not v[best][d]:
            continue
        copy = {k: a[:] for k, a in v.items()}
        if assign(copy, best, d):
            r = search(copy)
            if r:
                return r
    return None

def solve(grid):
    v = {s: [9] + [1] * 9 for s in squares}
    for i in range(81):
        if grid[i] in '123456789':
            if not assign(v, squares[i], int(grid[i])):
                return "contradiction"
    r = search(v)
    if not r:
        return "no solution"
    out = []
    for s in squares:
        d = 1
        while not r[s][d]:
            d += 1
        out.append(str(d))
    return ''.join(out)

puzzles = [
    '4.....8.5.3..........7......2.....6.....8.4......1.......6.3.7.5..2.....1.4......',
    '52...6.........7.13...........4..8..6......5...........418.........3..2...87.....',
    '6.....8.3.4.7.................5.4.7.3..2.....1.6.......2.....5.....8.6......1....',
    '48.3............71.2.......7.5....6....2..8.............1.76...3.....4......5....',
    '....14....3....2...7..........9...3.6.1.............8.2.....1.4....5.6.....7.8...',
]
for rnd in range(int(sys.argv[1]) if len(sys.argv) > 1 else 5):
    for p in puzzles:
        print(solve(p))
print("nodes %d" % nodes)

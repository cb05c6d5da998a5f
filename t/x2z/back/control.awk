{
    if (x) print "a"
    else if (y) print "b"
    else { print "c" }
    while (i < 3) { i++; if (i == 2) continue; if (i > 5) break }
    do { k-- } while (k > 0);
    for (;;) { break }
    x = y = 1
    z = -x ^ 2 + (a - b - c) * - -d
    w = x ? "t" : "f"
    if (!a && b || c) next
}

function bump(tally, key) {
    tally[key] += 1
    return tally[key]
}
function twice(x) {
    return x * 2
}
{ last = bump(seen, $1) }
END {
    for (k in seen) print k, seen[k], twice(seen[k]) | "sort"
}

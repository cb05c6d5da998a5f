{ count[$1]++; n = split($0, parts) }
END {
    for (w in count)
        printf "%s %d\n", w, count[w]
    for (i in parts) print parts[i]
    delete count["x"]
    if ("y" in count) print "has y"
    k[1, 2] = 3
}

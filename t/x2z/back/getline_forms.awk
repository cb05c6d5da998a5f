BEGIN {
    while ((getline line < "in.txt") > 0)
        n++
    getline < "in.txt"
    "date" | getline d
    "date" | getline
    getline
    getline x
    if ((getline) > 0) print "more"
}

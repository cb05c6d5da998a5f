BEGIN {
    while ((getline line < "scores.data") > 0)
        n++
    print n
    "echo piped" | getline p
    print p
}

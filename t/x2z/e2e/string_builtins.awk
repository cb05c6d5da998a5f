{
    n = split($0, parts, ":")
    s = $0
    gsub(/o/, "0", s)
    t = $1
    sub(/[aeiou]/, "<&>", t)
    printf "%d %s %s %s %d %d\n", n, s, t, substr($1, 2, 3), index($1, "o"), length($1)
    if (match($0, /[0-9]+/)) print RSTART, RLENGTH
}

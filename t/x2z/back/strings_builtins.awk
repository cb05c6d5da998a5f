{
    n = split($0, parts, ":")
    m = split($2, q)
    k = split($3, r, /[,;]/)
    j = split($4, dots, ".")
    split($5, words, " ")
    sub(/a/, "b")
    gsub(/a/, "&x")
    gsub(/x+/, "<&>", $3)
    c = gsub("o", "0", name)
    gsub(/q/, repl)
    sub(/d/, "$\\&/", s)
    if (match($0, /ab+c/)) print RSTART, RLENGTH
    print substr($1, 2), substr($1, 2, 3), index($1, "z")
    t = sprintf("%05d|%s", n, $1)
    system("echo " $1)
    print toupper(t), int(n / 2), sqrt(n), exp(1), log(2), sin(0), cos(0), atan2(0, 1), rand(), srand()
}

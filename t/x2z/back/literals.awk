BEGIN {
    a = "plain"; b = "it's"; c = "tab\there"; d = "cost $5"
    e = "q\"uote \\ back"; f = "\/ \q \r \033[0m \v"
    RS = ""
    g = "café "   # naïve
    if ($0 ~ /a\/b[/]\101/) print "re"
}

/^start/,/^end/
NR == 2, NR == 4 { print NR ": " $0 }
/x/

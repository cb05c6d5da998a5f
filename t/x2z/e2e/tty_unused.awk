# a terminal named in code that never runs is never opened
NR > 1000 { print "hello" > "/dev/tty"; getline answer < "/dev/tty" }
{ print NR ": " $1 }

$1 == "stop" { exit 3 }
{ n++ }
END { print "seen", n }

BEGIN { print "begin"; exit 3 }
{ print "never" }
END { print "end" }

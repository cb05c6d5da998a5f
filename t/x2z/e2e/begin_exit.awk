BEGIN { print "only begin"; exit }
{ print "never" }

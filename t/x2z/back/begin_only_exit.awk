BEGIN { print "hi"; exit }

print "[$_]";

print "never\n";
BEGIN { print "first\n" }
BEGIN { die "no luck\n" }
END { print "end still runs\n" }

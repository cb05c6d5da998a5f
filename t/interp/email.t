#!zarn -w
print "user@host\n";
print "x\@host and @host\n";

use 7;
print "not reached\n";

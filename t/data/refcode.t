sub f { 1 }
my @x = (1);
print "list ", ref(\@x), " ", ref(\&f), "\n";

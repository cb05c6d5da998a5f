# a die outside any eval prints and fails
print "before\n";
sub inner { die "fatal here" }
inner();
print "not reached\n";

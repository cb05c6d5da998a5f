# return at a required file's top level decides whether the require succeeded
eval { require CtlZero };
print "[$@]\n";
print exists $INC{"CtlZero.zm"} ? "kept in %INC\n" : "removed from %INC\n";
require CtlOne;
print "early true return accepted\n";
my $v = do "./CtlOne.zm";
print "do FILE: $v\n";

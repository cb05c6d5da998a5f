# a block yields its last statement's value by the caller's context
my $r = do { 1; 2; 4, 5, 6 };
print "scalar $r\n";
my @l = do { 1; (4, 5, 6) };
print "list @l\n";
my $v = do { my $in = 8; $in };
print "copied $v\n";

BEGIN { print "begin 1\n" }
print "main\n";
BEGIN { print "begin 2\n" }
sub x { print "x\n" }
x();
sub later;
later();
sub later { print "later\n" }

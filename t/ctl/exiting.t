#!zarn -w
# leaving a sub or an eval through a loop control warns
sub skip { next }
for my $i (1 .. 2) { skip(); print "no\n" }
for my $i (1 .. 2) { eval { last }; print "no\n" }
print "done\n";

# eval blocks catch dies; $@ is set and cleared
eval { die "boom\n" };
print "caught: $@";
my $v = eval { 7 };
print "value $v [$@]\n";
my $u = eval { die "x\n"; 1 };
print "undef after die: ", (defined($u) ? "no" : "yes"), "\n";
eval { eval { die "in\n" }; print "inner: $@"; die "out\n" };
print "outer: $@";
eval { 1 };
print "cleared [$@]\n";
my $n = 0;
for my $i (1 .. 3) {
    eval { next if $i == 2; $n += $i };
}
print "next out of eval $n\n";
sub thrower { die "from sub\n" }
eval { thrower(); print "not reached\n" };
print "sub: $@";
eval { die "no newline" };
print "located: $@";
my $w = eval { for my $i (1 .. 3) { return $i * 10 if $i == 2 } 99 };
print "return leaves the eval: $w\n";

# the loop variable: $_ by default, a lexical of its own, restored afterwards
for (1 .. 3) { print }
print "\n";
$_ = "topic";
for (1 .. 2) { }
print "$_\n";
my $x = "outer";
for my $x (1 .. 2) { print $x }
print " $x\n";
for my $i (1 .. 2) {
    for my $i (5 .. 6) { print $i }
    print ":$i ";
}
print "\n";
# a counting loop's variable, stepped in place, is the slot's own again
# after the loop; one a closure or a reference took lives on with its value
my @subs;
for my $n (1 .. 3) { push @subs, sub { $n } }
print join(",", map { $_->() } @subs), "\n";
my @refs;
for my $n (1 .. 3) { push @refs, \$n }
print join(",", map { $$_ } @refs), "\n";
my $last;
for my $n (1 .. 3) { $last = \$n if $n == 3 }
print "last: $$last\n";
for my $round (1 .. 3) {
    my $sum = 0;
    for my $n (1 .. 4) { $sum += $n }
    print "round $round: $sum\n";
}
# $#array as a value, read afresh each time it runs
my @a = (1) x 4;
print join(" ", map { $#a } 1 .. 2), "\n";
print join(" ", map { $#$_ } [1], [1, 2], [1, 2, 3]), "\n";
for my $i (0 .. $#a) { pop @a if $i == 0; print $i }
print " now $#a\n";
my @ends = map { my @x = (0) x $_; $#x } 1 .. 3;
print "@ends\n";
# a range's variable after a die out of the loop, in a string eval, over
# strings
for my $k (1 .. 2) { eval { for my $i (1 .. 3) { die "out at $i\n" if $i == 2 } }; print $@ }
for my $i (1 .. 2) { print "[", eval q{$i}, "]" }
print "\n";
for my $c ("aa" .. "ac") { print $c }
print "\n";

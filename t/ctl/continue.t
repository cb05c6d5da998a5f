# continue blocks run after next, not after last; next leaves a bare block
my $i = 0;
while ($i < 5) { next if $i % 2 } continue { $i++; print $i }
print "\n";
$i = 0;
while (1) { $i++ } continue { last if $i > 3 }
print "$i\n";
for my $n (1 .. 3) { next if $n == 2; print "b$n" } continue { print "c$n" }
print "\n";
my @a = (1 .. 5);
while (my $x = shift @a) { next if $x == 2; last if $x == 4; print $x }
print "\n";
my $m = 0;
{ $m++; next; $m = 100 }
print "$m\n";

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

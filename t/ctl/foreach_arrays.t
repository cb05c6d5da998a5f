# foreach aliases array elements; reversed lists; holes; last discards the list
my @a = (1, 2, 3);
for my $x (@a) { $x *= 2 }
print "@a\n";
for my $x (reverse @a) { print $x }
print "\n";
for my $x (reverse 1 .. 3) { print $x }
print "\n";
my @h;
$h[2] = "c";
for my $x (@h) { $x = "set" unless defined $x }
print join(",", @h), "\n";
for (@a) { $_++ }
print "@a\n";
my @got = map { $_ } (1, 2);
for my $x (10, 20, 30) { last if $x == 20 }
print scalar(@got), "\n";

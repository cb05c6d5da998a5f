# numeric, string, reverse and descending forms
my @n = (10, 9, 100, 1, -3, 2.5);
print join(",", sort { $a <=> $b } @n), "\n";
print join(",", sort { $b <=> $a } @n), "\n";
print join(",", sort @n), "\n";
print join(",", reverse sort { $a <=> $b } @n), "\n";
print join(",", sort { lc($a) cmp lc($b) } qw(b A c B a)), "\n";
# a named comparison, one through a scalar, and one taking @_
sub backwards { $b cmp $a }
print join(",", sort backwards qw(x z y)), "\n";
my $cmp = sub { $a <=> $b };
print join(",", sort $cmp 3, 1, 2), "\n";
sub proto($$) { my ($x, $y) = @_; $x <=> $y }
print join(",", sort proto 30, 10, 20), "\n";
# stable: equal keys keep their order
my @pairs = map { [$_, int($_ / 10)] } (31, 12, 35, 14, 33, 11);
print join(",", map { $_->[0] } sort { $a->[1] <=> $b->[1] } @pairs), "\n";
# in place, and an empty or single list
my @a = (3, 1, 2);
@a = sort { $a <=> $b } @a;
print "@a\n";
my @e = sort ();
print scalar(@e), "\n";
print join(",", sort (5)), "\n";
# a sort inside the comparison keeps the outer $a and $b
my @outer = sort { my @i = sort { $b <=> $a } (1, 2); $a <=> $b } (2, 1);
print "@outer\n";
# scalar context gives undef without sorting
my $s = sort { $a <=> $b } (2, 1);
print defined($s) ? "defined\n" : "undef\n";

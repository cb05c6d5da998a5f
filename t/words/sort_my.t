my $a;
my @x = sort { $a <=> $b } 3, 1, 2;

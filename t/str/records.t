# chomp removes nothing in fixed-length record mode
$/ = \2;
my $l = "x\n";
print chomp($l), " ", length($l), "\n";

$[ = 1;
my @a = (10, 20, 30);
print $a[1], " ", $#a, " ", $a[-1], " ", join(",", @a[1, 2]), " ", (7, 8, 9)[1], "\n";
print exists $a[3] ? "e" : "ne", " ", exists $a[2] ? "e" : "ne", "\n";
my @s = splice(@a, 1, 1);
print "@s|@a\n";
while (my ($i, $v) = each @a) { print "$i=$v " }
print "\n";
print join(",", keys @a), "\n";

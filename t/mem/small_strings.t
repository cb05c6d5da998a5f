# Short strings that grow past a small buffer, shrink from the front, are
# copied and freed in turns keep their bytes through each step.
my @s = map { "k$_" } 1 .. 200;
for my $i (0 .. $#s) {
    $s[$i] .= "-" x ($i % 40);           # within and past the small sizes
    substr($s[$i], 0, 1, "") if $i % 3;  # an offset start, then grown again
    $s[$i] .= "|" . ("x" x ($i % 7));
}
my %seen;
my $sum = 0;
for my $t (@s) { $sum += length $t; $seen{substr $t, 0, 4}++ }
print "$sum ", scalar(keys %seen), "\n";
print "$s[0] $s[1] $s[38] $s[199]\n";

# freed buffers come back for the next copies: none may keep an old byte
my @copies;
for my $round (1 .. 50) {
    my @tmp = map { "$_" x ($round % 9 + 1) } qw(a bb ccc);
    push @copies, join ",", @tmp;
}
print "$copies[0] $copies[7] $copies[49]\n";

# a long string cut down stays right when it is extended again
my $v = "y" x 100;
$v = substr $v, 0, 3;
$v .= "z" x 40;
print length($v), " ", substr($v, 0, 5), "\n";
my $w = "ab";
$w x= 20;
print "$w\n";
vec(my $bits = "", 300, 1) = 1;
print length($bits), " ", unpack("%32b*", $bits), "\n";

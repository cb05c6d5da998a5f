# Products of two integers around the edges of the integer forms: the
# value, and whether it is kept as a signed, an unsigned or a double.
use B;
sub kind {
    my $f = B::svref_2object(\$_[0])->FLAGS;
    ($f & 0x100 ? ($f & 0x80000000 ? "uv" : "iv") : "") . ($f & 0x200 ? "nv" : "");
}
my @pairs = ([3, 7], [-3, -7], [-3, 7], [0, -5], [65535, 65537], [65536, 65536],
             [-65536, 32768], [-65536, 32769], [46341, 46341], [-46341, 46341],
             [2147483647, 2], [-2147483648, 1], [-2147483648, -1], [1, 4294967295]);
for my $p (@pairs) {
    my ($x, $y) = @$p;
    my $z = $x * $y;
    my $w = $x;
    $w *= $y;
    print "$x*$y=$z ", kind($z), " ", kind($w), "\n";
}
my $c = 1.0;
my $d = 6;
my $e = $c * $d;
print "$e ", kind($e), " ", kind($c), "\n";

# Decimal text becomes the nearest double, as literal and as string: the
# cents below sit on either side of a half and print the way C rounds them.
my (@lit, @str);
for my $c (0 .. 999) {
    my $text = sprintf "%d.%02d5", int($c / 100), $c % 100;
    push @lit, sprintf "%.2f", eval $text;
    push @str, sprintf "%.2f", "$text" + 0;
}
print "@lit[$_ * 20 .. $_ * 20 + 19]\n" for 0 .. 49;
print join(" ", @str) eq join(" ", @lit) ? "strings agree\n" : "strings differ\n";

printf "%.20g %.2f\n", 2.345, 2.345;
printf "%.20g\n", "2.345";
# the ends of the range: the largest double, the least normal, the least
# subnormal and the halves around them
for my $t (qw(1.7976931348623157e308 1.7976931348623158e308 1.797693134862316e308
              2.2250738585072014e-308 2.2250738585072011e-308 4.9e-324
              2.4703282292062328e-324 2.4703282292062327e-324 1e-400)) {
    my $n = $t + 0;
    printf "%-24s %s %s\n", $t, unpack("H*", pack "d>", $n), $n;
}
# ties to even past the 53-bit mantissa, and a tie decided by a last digit
# far behind the kept ones
print 9007199254740993 == 9007199254740992 ? "tie to even\n" : "tie up\n";
my $long = "9007199254740993." . ("0" x 900);
print $long + 0 == 9007199254740992 ? "long tie to even\n" : "long tie up\n";
print "${long}1" + 0 == 9007199254740994 ? "sticky digit rounds up\n" : "sticky digit lost\n";
# where the number stops is unchanged
{
    no warnings;
    print "1.5e3x" + 0, " ", "1e" + 0, " ", ".5." + 0, " ", "12e-1e5" + 0, "\n";
}
# the same hard cases written as source literals, underscores and all:
# the scanner must give the correctly rounded double too
for my $t (qw(1.7976931348623157e+308 1.797_693_134_862_315_7e308 1.5e300 1.5e-300
              2.2250738585072011e-308 2.2250738585072014e-308 4.9e-324 4.940_656e-324
              2.4703282292062327e-324 9007199254740993 9007199254740995 9_007_199_254_740_993.0
              1.00000000000000011102230246251565404236316680908203125
              1.00000000000000011102230246251565404236316680908203126
              7.2057594037927933e16 1e23 8.988465674311580536566680e307)) {
    my $lit = eval $t;
    printf "%-56s %s\n", $t, unpack("H*", pack "d>", $lit);
}

# integers stay exact in IV and UV and become doubles past them
print 2**10, " ", 7 % -3, " ", -7 / 2, " ", 2147483647 + 1, " ", 4294967295 + 1, " ", 65535 * 65537, "\n";
print 2147483647 + 1, ",", 4294967295 + 1, ",", -2147483648 + -1, ",", -2147483647 + -1, ",",
      "10" + "20", ",", 1.5 + 1.5, ",", 1e10 + 1, "\n";
print 2147483648 - 4294967295, " ", 0 - 4294967295, " ", -2147483648 - 1, "\n";
print 65536 * 65536, " ", -65536 * 32768, " ", -65536 * 32769, " ", 4294967295 * -1, "\n";
print 7 / 2, " ", 6 / 3, " ", 1 / 3, "\n";
print -7 % 3, " ", 7 % -3, " ", -7 % -3, " ", 7.9 % 3, " ", 1e10 % 3, " ", -2147483649 % -4294967295, "\n";
print 3 ** 16, " ", 3 ** 17, " ", (-3) ** 3, " ", 0 ** 0, " ", 2 ** -1, "\n";
# exactness: a UV plus one stays an integer, so it differs from the UV
my $u = 4294967294;
print $u + 1 == 4294967295 ? "exact\n" : "inexact\n";
# assignment forms
my $x;
$x += 5;
my $y = 10;
$y -= 3; $y *= 4; $y /= 7; $y **= 3; $y %= 5;
print "$x $y\n";
# increments
my $p;
my $q;
my $old = $p++;
my $oldq = $q--;
print $old, " ", $p, " ", defined($oldq) ? "def" : "undef", " ", $q, "\n";
my $m = 2147483647; $m++;
my $n = -2147483648; $n--;
my $s = "az"; $s++;
my $z = "Zz"; $z++;
print "$m $n $s $z\n";
# negation of numbers and strings
print -(-2147483648), " ", -"foo", " ", -"-foo", " ", -"+5", " ", -"5", "\n";

# under the integer pragma: 32-bit signed arithmetic with wrap-around
use integer;
print 2147483647 + 1, " ", -7 / 2, " ", -7 % 3, " ", 7 % -1, " ", 65536 * 65537, "\n";
print 4294967295 == -1 ? "same" : "differ", " ", -8 >> 1, " ", -1 << 0, " ", ~0, " ", -1 & 255, "\n";
my $x = 10;
$x += 2147483647;
print $x, " ", -$x, " ", 7.9 / 2, "\n";
my $i = 5;
$i++; ++$i; $i--;
print $i, " ", 3 <=> 4, " ", (4294967295 <=> 0), "\n";
my $zero = 0;
eval { $i = 1 / $zero };  print $@;
eval { $i = 1 % $zero };  print $@;
print "i still $i\n";
no integer;
print 4294967295 == -1 ? "same" : "differ", " ", -8 >> 1, " ", -1 << 0, " ", ~0, "\n";

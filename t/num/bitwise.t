#!zarn -w
# numbers combine as 32-bit integers, strings byte by byte
print "AB" | "  ", " ", 12 | 3, " ", "12" | "3", " ", ~0, "\n";
print "AB" & "a", "|", unpack("H*", "AB" ^ "a"), "|", "a" | "ABC", "|", "ABC" & "", "|", "ABC" ^ "", "\n";
print -1 & 255, " ", 6 ^ 3, " ", 0xF0F0 & 0xFF00, " ", 1.9 | 2, " ", -1 | 0, "\n";
my $s = "12";
my $n = $s + 0;          # used as a number: counts as one from now on
print $s | "3", "\n";
print unpack("H*", ~"AB"), " [", ~"", "]\n";
# assignment forms: |= and ^= on undef do not warn, &= does
my $o; my $x; my $an;
$o |= "ab";
$x ^= 5;
$an &= "ab";
print "$o $x [$an]\n";
my $long = "ABCDEFGH";
$long |= "  ";
print "$long\n";
# UTF-8: the byte side is upgraded and code points are combined
my $e = substr("\x{e9}\x{100}", 0, 1);
my $r = $e | "a";
print length($r), " ", ord($r), "\n";
my $w = "a\x{20ac}" | "\x{20ac}b";
printf "%d %x %x\n", length($w), ord($w), ord(substr($w, 1));
my $v = "\x{20ac}xyz" ^ "\x{20ac}";
printf "%d %d %s\n", length($v), ord($v), substr($v, 1);
my $c = ~"\x{100}A";
printf "%d %x %x\n", length($c), ord($c), ord(substr($c, 1));
my $d = substr("\x{e9}A\x{100}", 0, 2);
print unpack("H*", ~$d), "\n";

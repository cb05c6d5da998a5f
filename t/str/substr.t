# substr with negative positions and lengths, the replacement form and
# the lvalue form
my $s = "abc";
print substr($s, 0), "|", substr($s, 1), "|", substr($s, 3), "|", substr($s, -5, 2), "|",
    substr($s, 1, -1), "|", substr($s, 2, -2), "|", substr($s, -2), "|", substr($s, 1, 100), "|\n";
my $t = "Hello world";
print substr($t, 0, 5, "Howdy"), " $t\n";
substr($t, 0, 5) = "Hi";
print "$t\n";
substr($t, -5) = "there";
print "$t\n";
my $n = 12345;
substr($n, 1, 2) = "";
print "$n\n";
my $u = "a\x{263A}b";
print length(substr($u, 1, 1)), " ", ord(substr($u, 1, 1)), " ", substr($u, 2), "\n";
substr($u, 0, 1) = "\x{e9}";
print length($u), " ", ord($u), "\n";
my $b = "\xe9t\xe9";
substr($b, 1, 1, "\x{263A}");
print length($b), " ", ord(substr($b, 1)), " ", ord(substr($b, 2)), "\n";
eval { substr($s, 4, 1) = "x" }; print $@;
eval { substr($s, 4, 1, "x") }; print $@;
print "$s\n";
# an lvalue sub hands out the proxy
my $lv = "abc";
sub first :lvalue { substr($lv, 0, 1) }
sub byte0 :lvalue { vec($lv, 1, 8) }
first() = "Z";
byte0() = 66;
print "$lv\n";

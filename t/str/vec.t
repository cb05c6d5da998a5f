# vec: fields of 1 to 32 bits, big-endian, as rvalue and lvalue
my $s = "\x12\x34\x56\x78";
print vec($s, 0, 8), " ", vec($s, 1, 16), " ", vec($s, 0, 32), " ", vec($s, 0, 4), " ", vec($s, 1, 4), "\n";
print vec("\x02", 1, 1), vec("\x02", 0, 1), " ", vec("\xc0", 3, 2), " ", vec("", 0, 32), " ", vec("abcdefgh", 0, 64), "\n";
print vec("\x12\x34\x56", 0, 32), " ", vec("\x12", 0, 16), " ", vec("\x12", 1, 8), " ", vec("x", -1, 8), "\n";
my $v = "";
vec($v, 9, 1) = 1;
print length($v), " ", ord($v), " ", ord(substr($v, 1)), "\n";
$v = "a";
vec($v, 1, 16) = 0x4142;
my $h = "";
my $i = 0;
while ($i < length($v)) { $h .= sprintf("%02x", ord(substr($v, $i, 1))); $i++ }
print "$h\n";
$v = "";
vec($v, 0, 32) = 0x41424344;
vec($v, 2, 4) = 15;
vec($v, 0, 8) = 0x161;
print "$v\n";
$v = "";
vec($v, 1, 64) = 5;
print length($v), "\n";
eval { my $q = vec($s, 0, 3) }; print $@;
eval { vec($v, -1, 8) = 1 }; print $@;

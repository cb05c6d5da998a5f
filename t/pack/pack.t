# pack and unpack through the language: byte images, round trips, groups,
# counts, checksums and the errors
sub hexof { join(" ", map { sprintf "%02x", $_ } unpack("C*", $_[0])) }
print hexof(pack("N n C", 0x01020304, 0x0506, 7)), "\n";
print hexof(pack("V v", 0x01020304, 0x0506)), "\n";
print hexof(pack("A3 a3 Z3", "x", "y", "zzzz")), "\n";
print hexof(pack("H4 h4", "a1b2", "a1b2")), "\n";
print hexof(pack("w", 300)), "\n";
print hexof(pack("n/a*", "abc")), "\n";
print join(",", unpack("N n C", pack("N n C", 4000000000, 65535, 255))), "\n";
print join(",", unpack("l s c", pack("l s c", -2, -3, -4))), "\n";
print join(",", unpack("(A2)*", "aabbcc")), "\n";
print join(",", unpack("x2 a2 X2 a1", "abcdef")), "\n";
print join(",", unpack("n/a* a", pack("n/a* a", "hello", "!"))), "\n";
my @f = unpack("f d", pack("f d", 1.5, -2.25));
print "@f\n";
print unpack("%32C*", "abc"), "\n";
print unpack("%8b*", "\xff\x01"), "\n";
print length(pack("x5")), " ", length(pack("a10", "")), "\n";
print scalar(unpack("N", "\0\0\1\0")), "\n";
my ($a, $b) = unpack('a* @0 a2', "xyz");
print "$a $b\n";
print join(",", unpack("U*", "\x{263a}ab")), "\n";
print join(",", unpack("C0 U*", "\xe2\x98\xba")), "\n";
eval { my $x = pack("Y", 1) };
print $@ =~ /^Invalid type 'Y' in pack/ ? "invalid type\n" : "other: $@";
eval { my @x = unpack("N/a*", "\0\0") };
print $@ ? "short: $@" : "no error\n";

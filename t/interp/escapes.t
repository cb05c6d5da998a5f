print join(",", unpack("C*", "\t\n\r\f\b\a\e\0")), "\n";
print join(",", unpack("C*", "\08\x4\x41\101\c[\ca\c?")), "\n";
print length("\x{263A}"), " ", ord("\x{263A}"), " ", ord("\N{U+263A}"), " ", ord("\777"), "\n";
print "\$x \@y \\ \" \q\n";
my $s = "\xff\x{100}";
print length($s), " ", ord($s), "\n";
print "end\\\n";

$x = "\x{100}ab";
$x =~ tr/\x{100}a/XY/;
print "$x\n";
$y = "abc";
$y =~ tr/a-c/\x{101}-\x{103}/;
print length($y), "\n";

# transliteration with lists of wide characters
my $s = "a\x{263A}b";
my $n = ($s =~ tr/\x{263A}a/xy/);
print "$n $s\n";
$s = "\x{263A}\x{263A}!";
print $s =~ tr/\x{263A}//, "\n";
$s = "\xe9z";
$s =~ tr/\xe9/\x{263A}/;
print length($s), " ", ord($s), "\n";
$s = "abcd";
$s =~ tr/a-c/\x{100}-\x{101}/d;
print length($s), " ", ord($s), " ", ord(substr($s, 1)), "\n";
$s = "aaab";
$s =~ tr/a/\x{100}/s;
print length($s), "\n";

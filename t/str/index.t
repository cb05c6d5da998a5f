# index and rindex, with positions out of range and on UTF-8 strings
my $s = "hello";
print index($s, "l"), " ", rindex($s, "l"), " ", index($s, "z"), " ", index($s, ""), " ", rindex($s, ""), "\n";
print index($s, "l", 3), " ", index($s, "l", 4), " ", index($s, "h", -5), " ", index($s, "", 99), "\n";
print rindex($s, "l", 2), " ", rindex($s, "l", 1), " ", rindex($s, "h", 0), " ", rindex($s, "o", 99), "\n";
my $u = "\x{263A}ab\x{263A}";
print index($u, "b"), " ", rindex($u, "\x{263A}"), " ", index($u, "\x{263A}", 1), " ", index($u, "\x{263A}"), "\n";
print index($u, "", 99), " ", rindex($u, "b", 99), " ", rindex($u, "\x{263A}", 0), "\n";
my $b = "x\xe9y";
print index($b, "\x{e9}"), " ", index($b, "\x{263A}"), " ", index("\x{263A}x\x{e9}", "\xe9"), "\n";
my $long = "ab" x 1000 . "needle" . "ab" x 10;
print index($long, "needle"), " ", rindex($long, "ab"), " ", index($long, "needle", 2001), "\n";

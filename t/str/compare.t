# string comparison: lt gt le ge eq ne, and cmp
my $t = "";
for my $pair ("abc abc", "abc abd", "b abc", " a", "10 9") {
    my $l; my $r;
    my $i = index($pair, " ");
    $l = substr($pair, 0, $i);
    $r = substr($pair, $i + 1);
    print "[$l] [$r]: ", ($l lt $r ? 1 : 0), ($l gt $r ? 1 : 0), ($l le $r ? 1 : 0),
        ($l ge $r ? 1 : 0), ($l eq $r ? 1 : 0), ($l ne $r ? 1 : 0), " ", ($l cmp $r), "\n";
}
# a byte string and a UTF-8 string holding the same characters are equal
my $b = "\xe9";
my $u = "\x{e9}\x{263A}";
$u = substr($u, 0, 1);
print $b eq $u ? "eq" : "ne", " ", $b cmp $u, " ", "\x{263A}" cmp "\xff", "\n";

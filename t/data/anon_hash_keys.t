# Anonymous hashes with constant keys of every kind: the keys, their
# UTF-8 state, values, and lookups through other spellings.
my @h = (
    { x => 1, y => 2, "z z" => 3 },
    { "caf\x{e9}" => 1, "\x{263a}" => 2, "na\x{ef}ve" => 3 },
    { 1 => 'a', 2.5 => 'b', -3 => 'c', "01" => 'd' },
    { '' => 'empty', "\0" => 'nul' },
    { a => 1, a => 2 },
    { (map { ("k$_" => $_) } 1 .. 3), after => 4 },
    { x => (1, 2), y => 3 },
    { @{["p", 1]}, q => 2 },
    { scalar(localtime(0)) =~ /1970/ ? (t => 1) : (), u => 2 },
);
for my $h (@h) {
    print join(",", map { my $k = $_; sprintf("%s%s=%s", $k, utf8::is_utf8($k) ? "(u)" : "", $h->{$k}) } sort keys %$h), "\n";
}
my $l1 = { "caf\x{e9}" => 1 };
my $u = "caf\x{e9}"; utf8::upgrade($u);
print exists $l1->{$u} ? "found\n" : "missing\n";
my $u2 = { $u => 2, "caf\x{e9}" => 3 };
print scalar(keys %$u2), " ", $u2->{"caf\x{e9}"}, "\n";
# many objects with the same keys
my $t = 0;
for my $i (1 .. 2000) { my $o = { id => $i, name => "n$i", tags => [1] }; $t += $o->{id} + length $o->{name} }
print "$t\n";

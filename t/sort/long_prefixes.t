# Plain strings that agree on up to their first fifteen bytes: the
# sorted order checked pair by pair with `le`, which compares the strings
# its own way, and the tie cases of one string ending where the other
# holds NULs.
my $seed = 11;
sub rnd { $seed = ($seed * 1103515245 + 12345) % 2147483648; $seed }
my @s;
for my $i (1 .. 3000) {
    my $r = rnd();
    my $len = 6 + $r % 14;
    my $t = substr("2026-12-28 10:1", 0, rnd() % ($len + 1));
    $t .= join "", map { ("\0", "0", "9", "\xff")[rnd() % 4] } 1 .. $len - length $t;
    push @s, $t;
}
push @s, "2026-12-28 10:1", "2026-12-28 10:1\0", "2026-12-28 10:1\0\0", "2026-12-28 10:10",
    "2026-12-28", "2026-12-28\0", "2026-12-2", "";
for my $way (["ascending", sub { sort @_ }, sub { $_[0] le $_[1] }],
             ["descending", sub { sort { $b cmp $a } @_ }, sub { $_[0] ge $_[1] }],
             ["reversed", sub { reverse sort @_ }, sub { $_[0] ge $_[1] }]) {
    my ($name, $sort, $ok) = @$way;
    my @o = $sort->(@s);
    my $bad = grep { !$ok->($o[$_ - 1], $o[$_]) } 1 .. $#o;
    print "$name: ", scalar(@o), " strings, $bad out of order\n";
}
my @ends = sort "a\0\0", "a", "a\0", "abcdefghijklmnop", "abcdefghijklmnop\0", "abcdefghijklmno", "abcdefghi\0";
print join(" ", map { (my $c = $_) =~ s/\0/0/g; length($_) . ":" . $c } @ends), "\n";

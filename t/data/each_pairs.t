# `my ($k, $v) = each ...` taken in one step: the keys, values, counts and
# the state the lexicals are left in are those of the separate steps,
# whatever the hash, its keys and the targets are.
sub show { my ($x) = @_; defined $x ? (ref $x ? ref $x : $x) : "undef" }

# plain and referenced hashes, undef and reference values, wide and
# downgraded keys, the empty key
my %h = (a => 1, b => [2], "\x{263a}" => 3, "" => undef, "\x{e9}" => "e");
my $wide = "\x{e9}\x{100}"; chop $wide; $h{$wide} = "down";
my @seen;
while (my ($k, $v) = each %h) {
    push @seen, join "=", map { (my $c = $_) =~ s/([^ -~])/sprintf "<%x>", ord $1/ge; $c } $k, show($v);
}
print join(",", sort @seen), "\n";
my %w = ($wide => 1, "\x{263a}" => 2);
for my $e (sort map { join ":", utf8::is_utf8($_) ? "utf8" : "bytes", length, ord } keys %w) { print "$e " }
while (my ($k, $v) = each %w) { print utf8::is_utf8($k) ? "utf8" : "bytes", " ", length $k, " ", ord $k, "; " }
print "\n";
my $r = { x => 10, y => 20, z => 30 };
my $sum = 0;
while (my ($k, $v) = each %$r) { $sum += $v }
my $obj = bless { q => 5 }, "Some::Class";
while (my ($k, $v) = each %$obj) { $sum += $v }
print "$sum\n";

# counts: two for a pair, nought at the end, in void context nothing
my %one = (kk => "vv");
my $n1 = (my ($a1, $b1) = each %one);
my $n2 = (my ($a2, $b2) = each %one);
print "$n1 $n2 ", show($a2), " ", show($b2), "\n";
my ($a3, $b3) = each %one;
print "$a3 $b3\n";

# the lexicals as each step leaves them: a shared key, a copied value,
# and after a change the key's own copy
my $zarn = $^X;
my $dumps = `$zarn -e 'use Dizer::Izoz; my %one = (kk => "vv"); my (\$a, \$b) = each %one; Dump(\$a); Dump(\$b); keys %one; for (1 .. 2) { while (my (\$k, \$v) = each %one) { \$k .= "!"; print "\$k\n"; Dump(\$k) } }' 2>&1`;
$dumps =~ s/0x[0-9a-f]+/0x/g;
print $dumps;

# the walk's own state: reset by keys, entries deleted as they are met
my %d = map { $_ => $_ * 2 } 1 .. 20;
my $first = (each %d)[0];
keys %d;
my $count = 0;
while (my ($k, $v) = each %d) { $count++; delete $d{$k} }
print "$count ", scalar(keys %d), " ", defined $first ? "first" : "none", "\n";

# tied hashes, overloaded dereference, a non-reference: as before
{ package Tied; sub TIEHASH { bless { n => 0 } } sub FIRSTKEY { "f" }
  sub NEXTKEY { $_[0]{n}++ ? undef : "g" } sub FETCH { "v$_[1]" } }
tie my %t, 'Tied';
while (my ($k, $v) = each %t) { print "tied $k $v\n" }
my %behind = (over => 1);
{ package Deref; use overload '%{}' => sub { \%behind }, fallback => 1; }
my $o = bless [], 'Deref';
while (my ($k, $v) = each %$o) { print "overloaded $k $v\n" }
my $plain = 7;
print eval { while (my ($k, $v) = each %$plain) { } 1 } ? "no error\n" : "error: $@";

# into lexicals that exist: what they held goes, a reference held takes
# the steps, the last pair stays
my ($ek, $ev) = ("old", "value");
my %p = (p => 1);
my $got = 0;
while (($ek, $ev) = each %p) { $got++ }
print "$got ", defined $ek ? $ek : "undef", " ", defined $ev ? $ev : "undef", "\n";
($ek, $ev) = (["ref"], "x");
($ek, $ev) = each %p;
print ref $ek ? "ref" : $ek, " $ev\n";
{ package Noisy; sub DESTROY { print "freed $_[0][0]\n" } }
($ek, $ev) = (bless(["old key"], "Noisy"), 1);
keys %p;
my $c2 = (($ek, $ev) = each %p);
print "$c2 $ek $ev\n";
if (eval { for my $c ("const") { my %z = (a => 1); ($c, my $zv) = each %z; } 1 }) { print "assigned\n" }
else { (my $m = $@) =~ s/ at .*//s; print "refused: $m\n" }

# The counter of a range loop is a plain integer at each step, whatever
# the body left in it, and a new value while the old one is still held;
# the loop's own test of the range decides the branch.
use B;
sub shape { my $o = B::svref_2object(\$_[0]); sprintf "%s:%x", ref($o), $o->FLAGS & 0x8000ff00 }

my (@shapes, @refs);
for my $i (1 .. 5) {
    my $s = shape($i);
    push @shapes, "$i=$s";
    if ($i == 1) { $i = "str" }
    elsif ($i == 2) { $i = 2.5 }
    elsif ($i == 3) { push @refs, \$i }
    elsif ($i == 4) { $i = "x"; $i = 7 }
}
print "@shapes\n";
print join(',', map { $$_ } @refs), "\n";

my @subs;
for my $k (1 .. 3) { push @subs, sub { $k } }
print join(',', map { $_->() } @subs), "\n";

our $g = 'outer';
for $g (-2 .. 0) { print shape($g), " $g;" }
print " after: $g\n";

my @seen;
for my $i (1 .. 10) { next if $i % 2; last if $i > 7; push @seen, $i }
for my $i (reverse 1 .. 3) { push @seen, "r$i" }
for my $c ('aa' .. 'ad') { push @seen, $c }
my $n = 0;
for my $i (5 .. 4) { $n++ }
for my $i (2147483645 .. 2147483647) { $n++ }
for my $i (-2147483648 .. -2147483647) { $n++ }
print "@seen $n\n";

# redo, nesting and a loop as the last statement of a sub
my $redone = 0;
for my $i (1 .. 3) { if ($i == 2 && !$redone++) { redo } push @seen, "s$i" }
sub tally { my $t = 0; for my $i (1 .. $_[0]) { for my $j ($i .. $_[0]) { $t += $j } } }
my @r = tally(4);
print "@seen[-3 .. -1] ", scalar(@r), " ", tally(3) // 'undef', "\n";

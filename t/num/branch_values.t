# A comparison that decides an and, or or conditional: the value each
# leaves (the false or true value kept, the other branch taken) in scalar
# and list context, and the value a loop ends with.
use B;
sub shape { my $o = B::svref_2object(\$_[0]); sprintf "%s:%x", ref($o), $o->FLAGS & 0x8000ff00 }
my @out;
for my $i (0 .. 4) {
    my $j = 10 + $i; my $d = $i + 0.5;
    my $a = ($i < 3 && $j); my $b = ($i < 3 || $j); my $c = ($i < 3 ? 'y' : 'n');
    my $e = (3 > $i && $d); my $f = ($d >= 2.5 || 'no'); my $g = (2 <= $i ? $d : $j);
    my @l = ($i == 2 && $j, $i != 2 || $j);
    push @out, join ',', map { defined $_ ? "$_=" . shape($_) : 'undef' } $a, $b, $c, $e, $f, $g, @l;
}
print "$_\n" for @out;
sub loop_value { my $i = 0; while ($i < 3) { $i++ } }
sub loop_value2 { my $x = 0.5; $x += 1 until $x > 2.2 }
my @r = loop_value(); my $s = loop_value(); my @r2 = loop_value2();
print scalar(@r), " [", join('|', map { shape($_) } @r), "] [", defined $s ? shape($s) : 'undef', "] ", scalar(@r2), "\n";

# a comparison choosing a lexical: the lexical itself in every context
{
    my ($x, $y, $n) = (1, 2, 0);
    my @got;
    sub pick { my $k = shift; return $k < 2 ? $k : pick($k - 1) + pick($k - 2) }
    push @got, pick(10), pick(1), pick(0), pick(-3);
    my $r = $n < 1 ? $x : $y;
    push @got, $r, scalar(($n > 0 ? $x : $y) x 2), join('/', $n < 1 ? $x : $y, $n > 1 ? $x : $y);
    ($n < 1 ? $x : $y) = 7;
    push @got, $x, $y, \($n < 1 ? $x : $y) == \$x ? 'same' : 'copy';
    for my $v (undef, '1.5', 'abc') { no warnings; my $c = $v < 2 ? $v : 'big'; push @got, $c // 'u' }
    sub twice { $_[0] .= '!'; return }
    twice($n < 1 ? $x : $y);
    push @got, $x, sub { my $m = shift; $m < 5 ? $m : -1 }->(3), scalar(() = ($n < 1 ? $x : $y));
    print "@got\n";
}

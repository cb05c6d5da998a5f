# A sum or difference of two lexicals, alone or compared with a constant
# to decide an and, or or conditional: every kind of operand, every
# comparison and branch, and operands that change kind from one pass to
# the next.
no warnings;
{ package Num; use overload '+' => sub { Num->new($_[0]{v} + (ref $_[1] ? $_[1]{v} : $_[1])) },
    '-' => sub { my $r = ref $_[1] ? $_[1]{v} : $_[1]; Num->new($_[2] ? $r - $_[0]{v} : $_[0]{v} - $r) },
    '<=>' => sub { my $r = ref $_[1] ? $_[1]{v} : $_[1]; $_[2] ? $r <=> $_[0]{v} : $_[0]{v} <=> $r },
    '""' => sub { "N($_[0]{v})" }; sub new { bless { v => $_[1] }, $_[0] } }
{ package Count; sub TIESCALAR { my $v = $_[1]; bless \$v } sub FETCH { ${$_[0]} += 1 } sub STORE {} }
package main;

my $inf = 9**9**9;
my $nan = $inf / $inf;
my @vals = (1, -3, 0.5, 1.25, 2.5, 0.5 * 8, 2147483647, -2147483648, 4294967295, $inf, -$inf, $nan,
    "1.5", "3abc", "", undef, Num->new(2));
my $half = 0.5;
my @out;
for my $i (0 .. $#vals) {
    for my $j (0 .. $#vals) {
        my ($x, $y) = ($vals[$i], $vals[$j]);
        my @r = (
            $x + $y < 4 ? 1 : 0, $x + $y > 4.0 ? 1 : 0, $x + $y <= 4.5 ? 1 : 0,
            $x - $y >= -1 ? 1 : 0, $x - $y == 0 ? 1 : 0, $x + $y != 1e300 ? 1 : 0,
            ($x + $y < 2147483648 && 'a') || 'b', ($x - $y > 0.25 || 'c'), ($x + $y == 4 && 'd'),
            ($x + $y < "4" ? 'e' : 'f'), ($x - $y < 0 ? $x : $y),
        );
        push @out, join ',', map { defined $_ ? $_ : 'u' } @r;
    }
}
print join(' ', @out[$_ * 17 .. $_ * 17 + 16]), "\n" for 0 .. $#vals;

# the loops that use the test, their operands changing kind as they go
{
    my @got;
    my ($tr, $ti, $n) = (0.0, 0.0, 0);
    while ($n < 100 && $tr + $ti <= 4.0) { $tr = $tr + 0.75; $ti = $ti + 0.25; $n++ }
    push @got, "$n $tr $ti";
    my ($a, $b) = (1, 1);
    ($a, $b) = ($b, $a + $b) until $a + $b > 1000;
    push @got, "$a $b";
    my ($p, $q) = (0.5, 0.25);
    for my $k (1 .. 6) {
        push @got, ($p - $q < 3 ? "lt" : "ge") . "[" . ($p - $q) . "]";
        ($p, $q) = $k % 2 ? ("7", 1) : $k == 2 ? (2.5, 0.125) : (Num->new($k), 1);
    }
    tie my $t, 'Count', 0;
    my $z = 1;
    push @got, ($t + $z <= 3 ? 'y' : 'n') for 1 .. 4;
    my $big = 2147483647;
    my $one = 1;
    push @got, ($big + $one > 2147483647 ? 'over' : 'not'), ($big + $one) ;
    print "@got\n";
}

# a plain sum whose operands are doubles for a while, then integers,
# strings and objects, then doubles again
{
    my @got;
    for my $pair ([0.5, 0.25], [1.5, 2.5], [3, 4], [0.75, 0.5], ["2", "3.5"], [-1, 1],
                  [Num->new(1), 0.5], [0.5, 0.125], [2147483647, 1], [0.5, -0.5], [undef, 0.5]) {
        my ($l, $r) = @$pair;
        my $s = $l + $r;
        my $d = $l - $r;
        push @got, "$s/$d";
    }
    my ($u, $v) = (0.5, 0.25);
    my $acc = '';
    for my $k (1 .. 8) {
        my $w = $u + $v;
        $acc .= "$w;";
        ($u, $v) = $k < 3 ? ($w, 0.5) : $k < 5 ? (int($w), 2) : ($w + 0.5, 0.25);
    }
    print "@got $acc\n";
}

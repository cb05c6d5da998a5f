# Statements that are one arithmetic op of two lexicals or constants (or
# of a value just computed and a lexical), where values of an enclosing
# expression, a loop's list or a caller's list lie on the stack below:
# each statement leaves the stack as it found it.
no warnings;
{ package Big; use overload '*' => sub { Big->new($_[0]{v} * (ref $_[1] ? $_[1]{v} : $_[1])) },
    '+' => sub { Big->new($_[0]{v} + (ref $_[1] ? $_[1]{v} : $_[1])) },
    '-' => sub { my $r = ref $_[1] ? $_[1]{v} : $_[1]; Big->new($_[2] ? $r - $_[0]{v} : $_[0]{v} - $r) },
    '%' => sub { Big->new($_[0]{v} % $_[1]) }, '/' => sub { Big->new($_[0]{v} / $_[1]) },
    '""' => sub { "B$_[0]{v}" }; sub new { bless { v => $_[1] }, $_[0] } }

sub steps {
    my ($a, $b) = @_;
    my ($p, $q, $r, $s);
    $p = $a * $b;
    $q = $a + 1.5;
    $r = 2 * $b;
    $s = $a * $b + $q;
    $s -= $r;
    $p = $p % 7 if $b;
    $q = $q / 2;
    ($p, $q, $r, $s);
}
my @r = (1, 2, steps(3, 4), 5, steps(0.5, 2.25), steps(Big->new(2), 3), 6);
print "@r\n";

# a loop's list below, a statement that leaves values before the next
my @out;
for my $v (1, 2.5, "3", -4) {
    my ($t, $u);
    $t = $v * 2;
    $u = $t + $v;
    $u = $u - 1, $t = $t * 3;
    push @out, "$t/$u";
}
print "@out\n";

# blocks whose values are collected: map, grep, sort, do, eval
my @m = map { my $x = $_; my $y; $y = $x * $x; $y = $y + 1; $y } 1 .. 4;
my @g = grep { my $x = $_; my $y; $y = $x % 3; $y = $y * 2; $y } 1 .. 7;
my @s = sort { my $d; $d = $a - $b; $d = $d * -1; $d } 3, 1, 2;
my @d = (7, do { my $k = 2; my $j; $j = $k * 5; $j = $j + 1; $j }, 8);
my @e = (9, eval q{ my $k = 3; my $j; $j = $k * 4; $j = $j - 2; ($j, $k) }, 10);
print "@m | @g | @s | @d | @e\n";

# loops with next and last between such statements, nested
my @n;
OUTER: for my $i (1 .. 4) {
    my ($a, $b) = ($i, 0.5);
    for my $j (1 .. 3) {
        $b = $b * $a;
        next if $j == 2;
        $a = $a + $j;
        last OUTER if $a > 9;
        $b = $b - $a;
    }
    push @n, "$a:$b";
}
my ($w, $c) = (0, 0);
$w = $w + 3, $c++ while $w < 20;
print "@n | $w $c\n";

# a statement whose operands need the op as ever (overloading, ties)
{ package Tick; sub TIESCALAR { my $v = $_[1]; bless \$v } sub FETCH { ${$_[0]} += 2 } sub STORE {} }
tie my $tk, 'Tick', 1;
my ($o, $o2) = (Big->new(5), 0);
my @t = (11, sub { my $z; $z = $tk * 2; $z = $z + $tk; $o2 = $o * 3; $o2 = $o2 + 1; ($z, "$o2") }->(), 12);
print "@t\n";

# Small subs that only do arithmetic on their unpacked arguments: the value,
# the context and the lexicals left behind are those of any call, whatever
# the arguments are, and code run while such a sub is active (a warning
# handler, overloading, a tie, an inner sub holding a lexical) sees it so.
use warnings;
$SIG{__WARN__} = sub { print "warn: $_[0]" };
sub show { print join(" ", map { defined $_ ? $_ : "u" } @_), "\n" }
sub add { my ($a, $b) = @_; return $a + $b }
sub lt3 { my ($x) = @_; $x < 3 }
sub mix { my ($p, $q, $r) = @_; return -$p * $q + $r - 1 }
sub cmpn { my ($a, $b) = @_; $a <=> $b }
sub bits { my ($a, $b) = @_; return ($a & $b) ^ 1 | 8 }
sub ints { use integer; my ($a, $b) = @_; return $a * $b - 7 }
sub same { my ($x) = @_; return $x }

# values: integers, floats, overflow, comparisons, bit operations, integer ops
show(add(1, 2), add(1.5, 2), add(2**31, 2**31), add(9223372036854775807, 1) > 1e18 ? "big" : "small");
show(lt3(2), "[" . lt3(5) . "]", mix(2, 3, 4), mix(-1.5, 2, 0), cmpn(1, 2), cmpn(2, 2), cmpn(3, 2));
show(cmpn(9**9**9 / 9**9**9, 1), bits(6, 3), bits(-1, 255), ints(7.9, 3), same(42), same(-0.5));

# contexts: each value its own, kept where it was put
my @l = (add(1, 2), add(3, 4), same(5));
my @r = map { add($_, 10) } 1 .. 3;
my $s = add(1, 2) + add(3, 4);
my %h; $h{$_} = add($_, $_) for 1 .. 3;
my @refs = (\add(1, 1), \add(2, 2));
show("@l", "@r", $s, join(",", map { "$_=$h{$_}" } sort keys %h), ${$refs[0]}, ${$refs[1]});
my ($x, $y) = (add(1, 1), add(2, 2));
my @e;
show($x, $y, scalar(@e = add(5, 5)), "@e");
for my $i (1 .. 3) { my $v = add($i, $i); push @l, $v; $v = 0 }
show("@l");

# arguments that are not plain numbers take the usual way
show(add("3", 4), add("3abc", 1), add(undef, 4), add(1));
{ no warnings; show(add("x", 1), lt3("2")) }
my $n = 5;
my @big = (1) x 3;
show(add($n, $big[0]), add($big[1], $big[2]), $n, "@big");

# overloaded and tied values are seen as such
{ package Num; use overload '+' => sub { "sum($_[0]{v},$_[1])" }, '<' => sub { "lt" }, '""' => sub { "N" }; }
my $o = bless { v => 7 }, 'Num';
show(add($o, 2), lt3($o));
{ package TS; sub TIESCALAR { my $v = $_[1]; bless \$v } sub FETCH { print "fetch\n"; ${$_[0]} } }
tie my $t, 'TS', 20;
show(add($t, 1));

# the sub active when code runs inside it: a handler calling it again
my $depth = 0;
$SIG{__WARN__} = sub { print "handler: ", add(100, 1), " ", join(",", (caller(1))[3]), "\n" };
show(add("z", 1));
$SIG{__WARN__} = sub { print "warn: $_[0]" };

# a lexical an inner named sub holds keeps its first value there
{ no warnings 'closure';
  eval 'sub outer { my ($a) = @_; sub inner { $a } return $a + 1 } 1' or die $@; }
show(outer(5), inner(), outer(7), inner(), outer("8"), inner());

# a new body for the name is the one called
show(add(2, 3));
{ no warnings 'redefine'; eval 'sub add { my ($a, $b) = @_; return $a * $b } 1' or die $@; }
show(add(2, 3));
{ no warnings 'redefine'; *add = sub { my ($a, $b) = @_; return $a - $b }; }
show(add(2, 3));

# caller and the stack as any call leaves them
sub peek { my ($a) = @_; return $a + (caller(0))[2] }
show(peek(1000));
show(scalar(() = (1, add(1, 2), 3)), 7 + same(3) * 2);

# branches: ?:, && and || leave the value of the way taken
sub max { my ($a, $b) = @_; return $a > $b ? $a : $b }
sub clamp { my ($x, $lo, $hi) = @_; $x < $lo ? $lo : $x > $hi ? $hi : $x }
sub both { my ($a, $b) = @_; $a && $b }
sub either { my ($a, $b) = @_; !$a || $b * 2 }
sub mag { my ($x) = @_; return abs($x) + int($x * 1) }
show(max(3, 9), max(9, 3), max(-1.5, -2), clamp(5, 0, 10), clamp(-5, 0, 10), clamp(50, 0, 10));
show(both(0, 5), both(3, 5), either(0, 7), either(4, 7), "[" . either(4, 0) . "]", mag(-2.5), mag(3));
show(max("b", "a"), clamp(undef, 1, 2));

# a body stacking more than its arguments, where the stack is full
sub deep { my ($a) = @_; return $a + ($a + ($a + ($a + 1))) }
my $ok = 0;
for my $n (0 .. 600) { my @r = ((7) x $n, deep(1)); $ok++ if @r == $n + 1 && $r[-1] == 5 }
show($ok);

# an argument taken by shift
sub sq { my $x = shift; return $x * $x }
sub half_pos { my $x = shift; $x > 0 && $x * 0.5 }
show(sq(7), sq(-1.5), sq(2**20), half_pos(3), half_pos(-3), sq("4"), sq(3, 99));
{ no warnings; show(sq(undef), sq("z")) }

# division by constants that are not zero; other divisions take the frame
sub avg { my ($a, $b) = @_; return ($a + $b) / 2 }
sub parity { my ($n) = @_; $n % 2 }
sub idiv { use integer; my ($a) = @_; return $a / 3 + $a % -4 }
sub ratio { my ($a, $b) = @_; return $a / $b }
show(avg(3, 4), avg(-1, 1), parity(7), parity(-7), parity(10.5), idiv(-17), idiv(100));
show(ratio(1, 4), eval { ratio(1, 0) } // "died: $@");
$SIG{__DIE__} = sub { print "die in ", (caller(1))[3], "\n" };
eval { ratio(2, 0) };
delete $SIG{__DIE__};

# dividing by zero dies from within the sub, wherever the call stands
sub inv { my ($x) = @_; return 1 / $x + 0 }
sub imod { use integer; my ($a, $b) = @_; $a % $b }
my @got = map { my $v = eval { inv($_) }; defined $v ? $v : "E" } (2, 0, 4, 0);
show("@got", $@);
show(eval { my @t = (1, 2, inv(0)); 1 } // "none", scalar(() = eval { (5, inv(0)) }), inv(8), eval { imod(7, 0) } // $@);
$SIG{__DIE__} = sub { print "hook: ", join(",", map { (caller($_))[3] // "-" } 0 .. 2), "\n" };
eval { my @deep = ((7) x 300, imod(1, 0)) };
delete $SIG{__DIE__};
show(imod(7, 3), inv(4), $@);

# strings: those that look like numbers are taken as the ops take them
my @fields = split /,/, "3,4, 5 ,1e3,0x10,12abc,,-0,6";
show(add($fields[0], $fields[1]), add($fields[2], 1), sq($fields[3]), max($fields[0], $fields[8]));
show(bits("6", "3"), bits(6, "3"), both("0.0", 1), either("0", 2), cmpn("10", "9"), lt3(" 2"));
show(add($fields[4], 1), add($fields[5], 1), add($fields[6], 1), add($fields[7], 1), "@fields[0, 1]");
my $str = "7"; my $sum = 0; $sum = add($sum, $str) for 1 .. 3;
show($sum, $str, add("18446744073709551615", 1), add("-9223372036854775808", -1), inv("0.5"), eval { inv("0") } // "E");

# through a code reference, or with arguments that are not each one value
my $mx = \&max;
my @pair = (4, 9);
sub two { return (1, 2) }
show($mx->(3, 8), &$mx(8, 3), max(@pair), sq(@pair[0 .. 0]), scalar(clamp(@pair, 5)), max(two()), max(@pair, 99));
my @lst = ($mx->(1, 2), $mx->(5, 4), map { $mx->($_, 2) } 1 .. 3);
show("@lst", $mx->(7), $mx->("a", "b"), $mx->(1, 2, 3), eval { my $d = \&inv; $d->(0) } // $@);
my $acc = 0; $acc = $mx->($acc, $_) for 5, 3, 8, 1; show($acc);

# bit operations on two strings make strings: a warning taking one as a
# number comes from within the sub
sub sbits { my ($a, $b) = @_; ($a & $b) + 1 }
$SIG{__WARN__} = sub { my ($m) = $_[0] =~ /^(.*?) at /; print "warn in ", (caller(1))[3], ": $m\n" };
show(sbits("1e3", " 4 "), sbits(12, 10), sbits("12", 10), sbits("12", "3"));
# and <=> of a NaN is undef, which a sub taking it as a number warns of
sub ncmp1 { my ($a, $b) = @_; ($a <=> $b) + 1 }
my $nan = 9**9**9 / 9**9**9;
show(ncmp1(1, 2), ncmp1($nan, 1), ncmp1("3", "3"), ncmp1(2, $nan) // "u");
$SIG{__WARN__} = sub { print "warn: $_[0]" };

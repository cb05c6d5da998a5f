# Math::BigInt::FastCalc at width 2 (base 100): the Part's edge cases and
# the checks on bad arguments
use strict;
use warnings;
require Math::BigInt::FastCalc;
my $c = "Math::BigInt::FastCalc";

# before the base is set, the subs that need it refuse
eval { $c->_new("123") };
print $@;
eval { $c->_inc([1]) };
print $@;

Math::BigInt::FastCalc::_set_XS_BASE(100, 2);
my $x = $c->_new("123");
my $y = [99, 99];
$c->_inc($y);
my $s = "@$y";
$c->_dec($y);
print "@$x ", $c->_len($x), " ", $c->_num($x), " $s @$y ", $c->_acmp([5], [10]), "\n";

sub show { my $r = shift; "[" . join(",", @$r) . "]" }
my @rows = (
    ["_new 0",             sub { show($c->_new("0")) }],
    ["_new 99",            sub { show($c->_new(99)) }],
    ["_new 100000",        sub { show($c->_new("100000")) }],
    ["_new empty",         sub { show($c->_new("")) }],
    ["_dec [0,1]",         sub { show($c->_dec([0, 1])) }],
    ["_dec [0]",           sub { show($c->_dec([0])) }],
    ["_dec []",            sub { show($c->_dec([])) }],
    ["_dec [0,0,1]",       sub { show($c->_dec([0, 0, 1])) }],
    ["_inc [98]",          sub { show($c->_inc([98])) }],
    ["_inc []",            sub { show($c->_inc([])) }],
    ["strip [5,0,0]",      sub { show(Math::BigInt::FastCalc::__strip_zeros([5, 0, 0])) }],
    ["strip []",           sub { show(Math::BigInt::FastCalc::__strip_zeros([])) }],
    ["strip [0]",          sub { show(Math::BigInt::FastCalc::__strip_zeros([0])) }],
    ["strip [0,0]",        sub { show(Math::BigInt::FastCalc::__strip_zeros([0, 0])) }],
    ["acmp [1,2] [99,1]",  sub { $c->_acmp([1, 2], [99, 1]) }],
    ["acmp [5] [5]",       sub { $c->_acmp([5], [5]) }],
    ["acmp [5] [0,1]",     sub { $c->_acmp([5], [0, 1]) }],
    ["acmp [0,1] [5]",     sub { $c->_acmp([0, 1], [5]) }],
    ["acmp [] [0]",        sub { $c->_acmp([], [0]) }],
    ["acmp [] [3]",        sub { $c->_acmp([], [3]) }],
    ["is_zero [0,0]",      sub { $c->_is_zero([0, 0]) ? 1 : 0 }],
    ["is_* []",            sub { join "", map { $c->$_([]) ? 1 : 0 } qw(_is_zero _is_one _is_two _is_ten) }],
    ["is_* [1] [2] [10]",  sub { join "", ($c->_is_one([1]) ? 1 : 0), ($c->_is_two([2]) ? 1 : 0), ($c->_is_ten([10]) ? 1 : 0), ($c->_is_one([1, 1]) ? 1 : 0) }],
    ["is_even/odd",        sub { join "", map { ($c->_is_even($_) ? "e" : "") . ($c->_is_odd($_) ? "o" : "") } [4, 1], [3, 2], [], ["07"] }],
    ["copy []",            sub { my $o = []; my $n = $c->_copy($o); show($n) . ($n != $o ? " new" : " same") }],
    ["copy [\"07\",3]",    sub { show($c->_copy(["07", 3])) }],
    ["num []",             sub { $c->_num([]) }],
    ["num [7,3,1]",        sub { $c->_num([7, 3, 1]) }],
    ["len [5,\"07\"]",     sub { $c->_len([5, "07"]) }],
    ["len []",             sub { $c->_len([]) }],
    ["zero one two ten",   sub { join " ", map { show($c->$_) } qw(_zero _one _two _ten) }],
);
printf "%-20s %s\n", $_->[0], $_->[1]->() for @rows;

# _num of one group is the group itself
my $one = [42];
print \($c->_num($one)) == \$one->[0] ? "num aliases\n" : "num copies\n";

# bad arguments croak instead of being taken on trust
for my $bad ("str", {}, \1, undef) {
    eval { $c->_inc($bad) };
    print $@;
}
eval { $c->_acmp([1], "x") };
print $@;
eval { Math::BigInt::FastCalc::__strip_zeros(5) };
print $@;
eval { $c->_new() };
print $@;
eval { Math::BigInt::FastCalc::_set_XS_BASE(1) };
print $@;

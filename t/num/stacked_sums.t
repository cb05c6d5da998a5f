# `+` of two values from the stack (call results, sums of sums): plain
# integers, the edges where the integer sum does not hold, values that are
# not plain integers, and targets that are lexicals with their own kind.
use warnings;
my $w = '';
$SIG{__WARN__} = sub { $w .= $_[0] };
sub v { $_[0] }
sub two { (1, 2) }

my $max = 2147483647; my $min = -2147483648;
my @r = (
    v(1) + v(2), 1 + v(2) + v(3), v(-5) + v(5),
    v($max) + v(1), v($min) + v(-1), v($max) + v($min),
    v(4294967295) + v(1), v(~0) + v(0), v(1.5) + v(2), v("3") + v(4), v("3abc") + v(1),
    v(" 7 ") + v(1), v("0x10") + v(1), v(1e20) + v(1), v(-0.0) + v(0),
);
print join(",", @r), "\n";
print "not numeric: ", ($w =~ /isn't numeric in addition/ ? "warned" : "silent"), "\n";
$w = '';
{
    my $u;
    my $x = v($u) + v(1);
    print "undef $x ", $w =~ /uninitialized value in addition/ ? "warned" : "silent", "\n";
    $w = '';
}
# references and objects: addresses and overloading
{
    package Num;
    use overload '+' => sub { "plus(${$_[0]},$_[1]," . ($_[2] ? 1 : 0) . ")" }, '0+' => sub { ${$_[0]} };
    package main;
    my $o = bless \(my $n = 10), 'Num';
    my $ref = [];
    print "obj ", v($o) + v(5), " ", v(5) + v($o), " ref ", (v($ref) + v(0)) == 0 + $ref ? "addr" : "other", "\n";
}
# tied and magical values read once each
{
    package T;
    our $fetch = 0;
    sub TIESCALAR { my $v = $_[1]; bless \$v }
    sub FETCH { $fetch++; ${$_[0]} }
    sub STORE { ${$_[0]} = $_[1] }
    package main;
    tie my $t, 'T', 20;
    my $s = v($t) + v(1);
    my $s2 = (sub { $t })->() + v(2);
    print "tied $s $s2 fetches $T::fetch\n";
}
# the sum's target: a lexical assigned the sum, tied, holding a reference or a string
{
    my $x = 'str';
    $x = v(2) + v(3);
    my $y = [];
    $y = v(4) + v(5);
    tie my $z, 'T', 0;
    $T::fetch = 0;
    $z = v(6) + v(7);
    my @a = (v(1) + v(1)) x 2;
    my $p = \(v(8) + v(9));
    $$p = 'w';
    my $q = v(8) + v(9);
    my $n = 0;
    my $rn = \$n;
    $n = v(10) + v(11);
    my $f = 0.5;
    $f = v(1) + v(1);
    print "targets $x ", ref(\$y), " $y $z fetches $T::fetch @a $q $$rn $f\n";
}
# in a loop and recursion: each sum its own value
{
    my @sums;
    for my $i (1 .. 3) { push @sums, v($i) + v($i * 10) }
    sub count { my $d = shift; return 1 unless $d; return 1 + count($d - 1) + count($d - 1) }
    my @refs = map { \(v($_) + v(0)) } 1 .. 2;
    print "loop @sums ", count(5), " ${$refs[0]}${$refs[1]}\n";
}
print "warnings '$w'\n";

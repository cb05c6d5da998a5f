# A lexical tested by and, or or ?: : which way each kind of value goes,
# the value the branch leaves in scalar and list context, and values whose
# truth runs code (tied, overloaded) or warns.
use warnings;
package Ov;
use overload 'bool' => sub { $main::bools++; ${$_[0]} }, '""' => sub { "ov" };
package Tied;
sub TIESCALAR { my $v = $_[1]; bless \$v }
sub FETCH { $main::fetches++; ${$_[0]} }
sub STORE { ${$_[0]} = $_[1] }
package main;
our ($bools, $fetches) = (0, 0);
my $w = '';
$SIG{__WARN__} = sub { $w .= $_[0] };

sub show { defined $_[0] ? (ref $_[0] ? ref $_[0] : "'$_[0]'") : 'undef' }
my @values = (undef, 0, 1, -1, '', '0', '00', '0.0', ' ', 'a', 0.0, -0.0, 0.5, 1e300 * 1e300,
              [], {}, \0, sub { 0 }, bless([], 'Plain'));
for my $v (@values) {
    my $x = $v;
    my $and = $x && 'T';
    my $or = $x || 'F';
    my $cond = $x ? 'y' : 'n';
    my @l = (($x and 'T'), ($x or 'F'));
    my $not_and = do { my $r = 'set'; $x and $r = 'ran'; $r };
    my $unless = do { my $r = 'set'; $r = 'ran' unless $x; $r };
    print join(' ', show($v), show($and), show($or), $cond, scalar(@l), map({ show($_) } @l),
               $not_and, $unless), "\n";
}
# a dual value: the string decides
{
    my $d = $!; $! = 2; $d = $!;
    my $s = "$d"; my $n = $d + 0;
    my $k = $d || 'F';
    print "dual ", ($d ? 'T' : 'F'), " ", $k eq $s && $k == $n ? 'kept' : 'lost', " ", $n ? 1 : 0, "\n";
}
# a string used as a number and a number used as a string: the string decides
{
    my $s = '0.0'; my $n = $s + 0; my $z = 0; my $t = "$z"; my $e = '';
    { no warnings; $n = $e + 0 }
    print "both ", ($s ? 'T' : 'F'), ($z ? 'T' : 'F'), ($e || 'F'), ($s && 'T'), "\n";
}
# overloaded truth: called once per test, and the object kept as the value
{
    my $t = bless \(my $z = 0), 'Ov';
    my $f = bless \(my $o = 1), 'Ov';
    my @r = ($t || 'F', $f || 'F', $t && 'T', $f && 'T', $t ? 'y' : 'n', $f ? 'y' : 'n');
    print "overload @r bools $bools\n";
}
# tied: one FETCH per test, the fetched value decides
{
    tie my $t, 'Tied', 0;
    my @r = ($t || 'F', $t && 'T', $t ? 'y' : 'n');
    $t = 'v';
    push @r, $t || 'F', $t && 'T', $t ? 'y' : 'n';
    print "tied @r fetches $fetches\n";
}
# the value kept is the lexical itself: an alias in foreach and for @_
{
    my $x = 5;
    $_++ for ($x || 0);
    sub bump { $_[0] .= '!' }
    bump($x && $x);
    my $y = 0;
    $_ = 'set' for ($y && 1);
    print "alias $x $y\n";
}
# undef under warnings: no warning for the test itself
{
    my $u;
    my $r = $u || 'F';
    $r = $u ? 1 : 2;
    $r = ($u && 1);
    print "warnings '", $w, "'\n";
}
# a changing value in a loop, a closure's lexical, a sub's last statement
{
    my @seen;
    for my $i (0 .. 3) { my $x = $i % 2; push @seen, $x ? 'o' : 'e'; $x or push @seen, '-' }
    my $c = 0;
    my $f = sub { $c++; $c % 2 ? 'odd' : 'even' };
    push @seen, $f->(), $f->(), $f->();
    sub last_or { my $x = shift; $x || 'none' }
    sub last_and { my $x = shift; $x && 'some' }
    my @lo = last_or(0); my @la = last_and(0);
    push @seen, last_or(0), last_or(3), last_and(0), last_and('x'), scalar(@lo), "[@lo]", scalar(@la), "[@la]";
    print "@seen\n";
}
# a kept value nobody uses with temporaries of the statement still held:
# they go at the next statement's start, as ever
{
    package Tmp;
    sub new { bless [$_[1]] }
    sub DESTROY { push @main::order, "D$_[0][0]" }
    package main;
    our @order;
    my ($k, $r) = (1, [1]);
    no warnings 'void';
    Tmp->new(1), $k or 1;
    push @order, "a";
    Tmp->new(2), $k and 0;
    push @order, "b";
    Tmp->new(3), @$r or 1;
    push @order, "c";
    my @e = (1);
    Tmp->new(4), @e or 1;
    push @order, "d";
    print "order @order\n";
}

# The statement after `my (...) = @_;` or `my $x = shift;` starts as its
# own: its line in warnings, dies and caller, the stack at its floor and
# the temporaries of the unpacking freed before it runs.
use warnings;
my @log;
local $SIG{__WARN__} = sub { my $w = shift; $w =~ s/ at \S+ line (\d+)\.\n/:$1/; push @log, $w };
sub where { my @c = caller(1); return "$c[3]:" . (caller(0))[2] }
sub two { my ($a, $b) = @_;
    my $s = $a + $b; return $s }
sub one { my $x = shift;
    return $x + 1 }
sub four { my ($a, $b, $c, $d) = @_;
    return where() }
sub rest { my ($a, @r) = @_;
    return where() }
sub sh { my $x = shift;
    return where() }
print two(1, undef), " ", one(undef), " @log\n";
@log = ();
print four(1, 2, 3, 4), " ", rest(1, 2), " ", sh(1), "\n";
sub dies { my ($a) = @_;
    die "died $a" }
eval { dies("here") };
print $@ =~ /^died here at \S+ line (\d+)\.$/ ? "line $1\n" : "got $@";

# the values of a list around a call whose sub unpacks are untouched
sub id2 { my ($a, $b) = @_;
    $b }
sub id1 { my $x = shift;
    $x }
my @l = (10, id2(1, 2), 20, id1(3), 30, (map { id1($_) } 4, 5), 40);
print "@l\n";

# an unpacked temporary of a real @_ freed at the next statement start
package Obj;
sub new { bless [$_[1]], $_[0] }
sub DESTROY { push @log, "D$_[0][0]" }
package main;
sub real { @_ = (Obj->new(1)); my $x = shift;
    undef $x; push @log, "next";
    return }
sub real2 { @_ = (Obj->new(2), 0); my ($x, $y) = @_;
    undef $x; push @_, 1; shift; shift; push @log, "next2";
    return }
real();
real2();
print "@log\n";

# Ranges, array slices and list assignments of integers: swaps and
# reversals in place, and the cases that must take the general way.
my @p = (0 .. 6);
@p[0 .. 3] = reverse @p[0 .. 3];
print "@p\n";
my ($a, $b, $c) = (1, 2, 3);
($a, $b, $c) = ($c, $a, $b);
print "$a $b $c\n";
my $s = "str";
my $u = 4294967295;
($s, $u) = ($u, $s);
print "$s $u ", $s + 1, "\n";
my $f = 1.5;
($a, $f) = ($f, $a);
print "$a $f\n";
my @x = (5, 6);
my $r = \@x;
($r, $a) = ($a, $r);
print "$r ", ref($a), "\n";
($a, $a) = (7, 8);
print "$a\n";
my $n = (($b, $c) = ($c, $b));
print "$n $b $c\n";
my @got = (($b, $c) = ($c, $b));
print "@got\n";

package TS; sub TIESCALAR { my $v = $_[1]; bless \$v } sub FETCH { print "FETCH\n"; ${$_[0]} }
sub STORE { print "STORE $_[1]\n"; ${$_[0]} = $_[1] }
package main;
tie my $t, 'TS', 10;
my $o = 20;
($t, $o) = ($o, $t);
print "$o\n";

my @q = (10, 11, 12, 13);
my @i = (-1, 1.7, "2", 9, 0);
print join(",", map { defined $_ ? $_ : "u" } @q[@i]), "\n";
my @holes; $#holes = 3; $holes[2] = 'two';
print join(",", map { defined $_ ? $_ : "u" } @holes[0 .. 3]), "\n";
@q[1, 2] = @q[2, 1];
print "@q\n";
{ local @q[0, 1] = ('l0', 'l1'); print "@q\n"; }
print "@q\n";
package TA; sub TIEARRAY { bless [] } sub FETCH { "t$_[1]" } sub FETCHSIZE { 3 }
package main;
tie my @ta, 'TA';
print join(",", @ta[0, 2]), "\n";
print scalar(my @e = @q[1 .. 2]), "\n";

print join(",", -2 .. 2), " ", join(",", 2 .. 1), " ", scalar(() = 1 .. 1000), "\n";
print join(",", "08" .. "11"), " ", join(",", 'x' .. 'ab'), " ", join(",", 2147483645 .. 2147483647), "\n";
for my $big (1e20, -1e20) {
    eval { my @l = $big > 0 ? (1 .. $big) : ($big .. 1); 1 } or print "err: ", $@ =~ /^(.*?) at /, "\n";
}
my @cp = (1 .. 3);
$_ *= 10 for @cp;
print "@cp\n";

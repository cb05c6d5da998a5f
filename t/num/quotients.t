# Quotients of every kind of number a scalar can hold, from lexicals,
# constants, the stack and assignment forms: the value, its flags, and the
# operands' flags afterwards (a division must not cache anything in them).
use B;
sub shape { my $f = B::svref_2object(\$_[0])->FLAGS; sprintf "%x", $f & 0x8000ff00 }

my $dual = "12";
{ no warnings; my $n = $dual + 0 }
my $big = 4294967295;
my @kinds = ([int => 7], [neg => -9], [uv => $big], [nv => 2.5], [whole_nv => 6 / 1.5],
             [dual => $dual], [str => "21"], [sci => "1e1"], [neg_nv => -0.5]);
for my $lk (@kinds) {
    my @out;
    for my $rk (@kinds) {
        my ($l, $r) = ($lk->[1], $rk->[1]);
        my $q = $l / $r;
        my $w = $l;
        $w /= $r;
        my $s = ($l + 0) / $r;
        push @out, "$rk->[0]:" . sprintf("%.6g", $q) . "=" . shape($q) . "/" . shape($l) . "/" . shape($r)
            . ($w == $q && $s == $q ? "" : " DIFFER($w,$s)");
    }
    print "$lk->[0]: @out\n";
}
# constants on either side, and the big unsigned forms
my $i = 10;
print 1 / $i, " ", $i / 4, " ", 4294967295 / $i, " ", -2147483648 / $i, " ", $i / -2147483648, "\n";
print 4294967295 / 4294967295, " ", 1.0 / (($i + 2) * ($i + 3) / 2 + $i + 1), "\n";
# zero divisors of each kind die and leave the target alone
my $t = 5;
for my $z (0, 0.0, -0.0, "0", "0.0", "0 but true") {
    my $zz = $z;
    eval { $t = 1 / $zz }; print "[$z] $@";
    eval { $t /= $zz };    print "[$z] $@";
}
print "t $t\n";
# undefined operands warn once each and count as 0
{
    my @w;
    local $SIG{__WARN__} = sub { push @w, $_[0] };
    use warnings;
    my ($u, $v) = (undef, 4);
    my $x = $u / $v;
    my $y = $v;
    eval { $y = $v / $u }; print "undef right: $@";
    my $n;
    $n /= 3;
    print "$x $y ", defined $n ? $n : 'undef', "\n";
    print for @w;
}
# a tied operand is fetched once per division, and a tied target stored once
package Counter;
sub TIESCALAR { my ($c, $v) = @_; bless { v => $v, f => 0, s => 0 }, $c }
sub FETCH { $_[0]{f}++; $_[0]{v} }
sub STORE { $_[0]{s}++; $_[0]{v} = $_[1] }
package main;
tie my $tv, 'Counter', 8;
my $obj = tied $tv;
my $a1 = $tv / 2;
my $a2 = 16 / $tv;
$tv /= 4;
print "$a1 $a2 $obj->{v} fetches $obj->{f} stores $obj->{s}\n";
# an overloaded operand still gets its method
package Half;
use overload '/' => sub { my ($a, $b, $swap) = @_; "div(" . ($swap ? "$b,$$a" : "$$a,$b") . ")" },
             '""' => sub { "Half" };
package main;
my $h = bless \(my $hv = 3), 'Half';
print $h / 2, " ", 2 / $h, "\n";

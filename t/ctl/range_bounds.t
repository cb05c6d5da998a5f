# The bounds of a counting loop: what the range check leaves in them (the
# double it caches, the body it may need), the errors it raises and how
# often a tied bound is read, for each kind of scalar a bound can be.
use warnings;
use B;
my @warn;
$SIG{__WARN__} = sub { (my $w = $_[0]) =~ s/ at .*//s; push @warn, $w };
sub shape { my $o = B::svref_2object(\$_[0]); sprintf "%s:%x", ref($o), $o->FLAGS & 0x8000ff00 }

my $n;
sub count { my $c = 0; for my $i ($_[0] .. $_[1]) { $c++ } $c }
my @kinds = (
    [ 'int', sub { 3 }, 5 ],
    [ 'negative', sub { -4 }, -2 ],
    [ 'double then int', sub { my $x = 2.5; $x = 5; $x }, 7 ],
    [ 'int then double read', sub { my $x = 6; my $y = $x + 0.5; $x }, 7 ],
    [ 'string number', sub { "7" }, 9 ],
    [ 'string read as int', sub { my $x = "8"; my $y = $x + 1; $x }, 9 ],
    [ 'double', sub { 4.75 }, 6 ],
    [ 'whole double', sub { 9.0 }, 10 ],
    [ 'big unsigned', sub { 4294967295 }, 1 ],
    [ 'undef', sub { undef }, 2 ],
    [ 'max', sub { 2147483647 }, 2147483646 ],
    [ 'min', sub { -2147483648 }, -2147483646 ],
);
for my $k (@kinds) {
    my ($name, $make, $other) = @$k;
    for my $side (0, 1) {
        # a fresh scalar each time, of the kind a copy of the value makes
        my @v = ($make->());
        my $before = shape($v[0]);
        @warn = ();
        my $c = eval { $side ? count($other, $v[0]) : count($v[0], $other) };
        my $err = $@;
        $err =~ s/ at .*//s;
        printf "%-22s %s %s -> %s %s%s\n", $name, $side ? 'end  ' : 'start', $before,
            shape($v[0]), defined $c ? $c : '-', $err ? " ($err)" : '',
            @warn ? " [@warn]" : '';
    }
}

# lexical bounds read in place, several entries of the same loop
my ($lo, $hi) = (2, 4);
my $t = 0;
for my $r (1 .. 3) { for my $i ($lo .. $hi) { $t += $i } }
print "lexical $t ", shape($lo), ' ', shape($hi), "\n";

# a computed start and an array's last index, as nested loops use them
my @a = (1) x 5;
my $pairs = 0;
for my $i (0 .. $#a) { for my $j ($i + 1 .. $#a) { $pairs++ } }
print "pairs $pairs ", shape($#a), "\n";

# a bound that is a variable also seen elsewhere while the loop runs
my $end = 3;
my $seen = '';
for my $i (1 .. $end) { $seen .= shape($end) . ';' }
print "held $seen\n";

# tied bounds are fetched once each
package Counter;
sub TIESCALAR { my ($c, $v) = @_; bless { v => $v, n => 0 }, $c }
sub FETCH { my $s = shift; $s->{n}++; $s->{v} }
sub STORE { $_[0]{v} = $_[1] }
package main;
tie my $tl, 'Counter', 1;
tie my $th, 'Counter', 3;
my $sum = 0;
for my $i ($tl .. $th) { $sum += $i }
print "tied $sum fetches ", tied($tl)->{n}, ' ', tied($th)->{n}, "\n";

# a reference as a bound counts by its address, which the range check
# refuses past the signed range
my $ref = [];
my $ran = eval { my $c = 0; for my $i ($ref .. $ref) { $c++ } $c };
my $high = 0 + $ref > 2147483647;
print "ref ", ($high ? !defined $ran && $@ =~ /^Range iterator outside integer range/
                     : defined $ran && $ran == 1) ? 'ok' : "wrong: $@", "\n";

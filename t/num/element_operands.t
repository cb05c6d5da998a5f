# Array elements as the right operand of + - * /: through a lexical
# reference or a lexical array, under constant and lexical subscripts,
# for every kind of element and for the cases that must take the long
# way (holes, negative or out-of-range subscripts, magic, overloading).
use B;
sub shape { my $f = B::svref_2object(\$_[0])->FLAGS; sprintf "%x", $f & 0x8000ff00 }

my @kinds = (7, -3, 4294967295, 2.5, 6 / 1.5, "12", "3abc", "1e1");
my $r = [@kinds];
my @a = @kinds;
for my $i (0 .. $#kinds) {
    my $l = 10;
    my @out = ($l + $r->[$i], $l - $a[$i], $l * $r->[$i], $l / $a[$i]);
    push @out, shape($r->[$i]), shape($a[$i]);
    print "$kinds[$i]: @out\n";
}
# constant subscripts; the stacked forms
{
    my $x = 3;
    my @o = ($x + $r->[0], $x - $r->[3], $x * $a[2], $x / $a[1]);
    my $y = 100;
    $y -= $r->[0];
    $y *= $a[3];
    $y /= $r->[4];
    $y += $a[0];
    print "@o $y\n";
}
# a left operand computed on the stack, elements of elements
{
    my $m = [[1, 2], [3, 4]];
    my $row = $m->[1];
    my $s = 0;
    for my $j (0, 1) { $s += ($j + 1) * $row->[$j] - $m->[0][$j] }
    print "s $s\n";
}
# the integer forms at their edges
{
    my $e = [2147483647, -2147483648, 4294967295, 1];
    my $p = 2147483647;
    print join(" ", $p + $e->[0], $p + $e->[3], -$p - $e->[0], $e->[1] - $e->[3],
        $p * $e->[0], 2 * $e->[1], 1 + $e->[2], $e->[1] + $e->[2]), "\n";
    my @s = map { shape($_) } ($p + $e->[3], -$p - $e->[3] - $e->[3], 1 + $e->[2]);
    print "@s\n";
}
# holes, negative and missing subscripts, undef elements and subscripts
{
    use warnings;
    my @w;
    local $SIG{__WARN__} = sub { push @w, $_[0] };
    my $h = [1, undef, 3];
    $#$h = 5;
    my ($neg, $far, $two, $str, $frac) = (-1, 9, 2, "2", 1.7);
    my @o = (5 + $h->[$neg], 5 + $h->[$far], 5 + $h->[4], 5 + $h->[1], 5 * $h->[$str],
             5 - $h->[$frac], 5 + $h->[$two]);
    print "@o\n";
    my $u;
    my $v = 5 + $u->[0];
    print "vivified ", ref $u, "\n";
    print for @w;
}
# not an array reference, a blessed array, an array-dereference overload
{
    my $sref = \my $sc;
    eval { my $x = 1 + $sref->[0] };
    print "err: $@";
    my $obj = bless [4, 5], 'Plain';
    print 1 + $obj->[1], "\n";
    package AsArray;
    use overload '@{}' => sub { [70, 80] }, fallback => 1;
    package main;
    my $o = bless {}, 'AsArray';
    print 1 + $o->[1], "\n";
}
# overloaded values as elements
{
    package Num;
    use overload '+' => sub { "plus($_[1])" }, '-' => sub { $_[2] ? "minus($_[1],obj)" : "minus(obj,$_[1])" },
                 '*' => sub { "times" }, '/' => sub { "div" }, '""' => sub { "Num" };
    package main;
    my $n = bless {}, 'Num';
    my $e = [$n];
    print join(" ", 1 + $e->[0], 2 - $e->[0], 3 * $e->[0], 4 / $e->[0]), "\n";
}
# tied arrays and tied elements: FETCH once per read
{
    package CountA;
    sub TIEARRAY { bless { a => [1, 2, 3], n => 0 }, shift }
    sub FETCH { $_[0]{n}++; $_[0]{a}[$_[1]] }
    sub FETCHSIZE { scalar @{ $_[0]{a} } }
    package CountS;
    sub TIESCALAR { bless { v => $_[1], n => 0 }, $_[0] }
    sub FETCH { $_[0]{n}++; $_[0]{v} }
    package main;
    tie my @t, 'CountA';
    my $tr = \@t;
    my $i = 1;
    my $x = 10 + $t[$i];
    $x += 10 * $tr->[2];
    my @p = (1, 2, 3);
    tie $p[1], 'CountS', 40;
    my $pr = \@p;
    my $y = 1 + $p[1];
    $y += $pr->[1];
    print "$x ", (tied @t)->{n}, " $y ", (tied $p[1])->{n}, "\n";
}
# division by a zero element dies naming the line
{
    my $z = [0, 0.0, "0"];
    for my $k (0 .. 2) { eval { my $q = 1 / $z->[$k] }; print $@ }
}
# the element is read after the left operand is computed
{
    my $g = [1, 2, 3];
    my $q = (($g->[0] = 10) && 5) + $g->[0];
    my $t = 0;
    my $w = sub { $g->[1] = 20; 1 }->() * $g->[1];
    print "$q $w\n";
}
# both operands elements of the same shape, each kind of either one
{
    no warnings;
    my @log;
    package Order;
    sub TIESCALAR { bless { v => $_[1] }, $_[0] }
    sub FETCH { push @log, "fetch $_[0]{v}"; $_[0]{v} }
    package main;
    my $p = [1, 2.5, "3", undef, 4294967295, -7];
    my $q = [6, 0.5, "x", 8, 1, 2147483647];
    my @pa = @$p;
    my @qa = @$q;
    for my $i (0 .. 6) {
        my @o = ($p->[$i] + $q->[$i], $p->[$i] - $q->[$i], $p->[$i] * $q->[$i],
                 $q->[$i] + 0 ? $p->[$i] / $q->[$i] : "nz", $pa[$i] - $qa[$i], $pa[$i] * $qa[$i]);
        my $s = $p->[1] * $q->[1];
        my $t = $pa[$i] + $qa[$i];
        print "pair $i: @o $s $t\n";
    }
    my $tp = [1, 2];
    tie $tp->[0], 'Order', 10;
    tie $tp->[1], 'Order', 20;
    my $d = $tp->[0] - $tp->[1];
    my $e = $tp->[1] * $p->[0];
    my $f = $p->[0] + $tp->[1];
    print "tied $d $e $f @log\n";
    my $gone;
    my $g = eval { $gone->[0] + $p->[0] };
    print "undef ref: $g ", ref($gone), "\n";
}

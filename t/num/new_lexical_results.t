# A sum, difference, product or quotient stored straight into a new
# lexical: of elements, lexicals and stacked values, for each kind of
# result, with overloading, magic and DESTROY timing, in loops (where the
# lexical is fresh each pass) and as an expression's value.
use B;
sub shape { my $f = B::svref_2object(\$_[0])->FLAGS; sprintf "%x", $f & 0x8000ff00 }
our @log;

my $r = [7, 2.5, 4294967295, "12", -3, undef];
my @a = @$r;
{
    my $s1 = $r->[0] + $r->[1];
    my $s2 = $r->[2] - $a[0];
    my $s3 = $a[3] * $r->[4];
    my $s4 = $r->[0] / $a[4];
    my $s5 = $r->[2] + 1;
    my $s6 = $a[0] * 3;
    my $s7 = ($s1 + 1) * ($s2 - 1);
    my $s8 = $s3 / ($s4 + 0.5);
    my $s9 = $a[3] - $r->[3];
    print join(" ", map { "$_=" . shape($_) } $s1, $s2, $s3, $s4, $s5, $s6, $s7, $s8, $s9), "\n";
}
# undefined and string operands warn as ever
{
    use warnings;
    my @w;
    local $SIG{__WARN__} = sub { my $m = $_[0]; $m =~ s/ at .*//s; push @w, $m };
    my $u1 = $r->[5] + 1;
    my $u2 = 2 * $a[5];
    my $u3 = $r->[5] - $a[5];
    my $str = ["3 apples"];
    my $u4 = $str->[0] * 2;
    print "$u1 $u2 $u3 $u4 | @w\n";
}
# fresh each pass, even when a reference to the last one is kept
{
    my @keep;
    for my $i (0 .. 3) {
        my $v = $r->[$i % 2] * $i;
        push @keep, \$v;
        my $w = $v + $i;
        $w .= "!";
    }
    print join(",", map { $$_ } @keep), "\n";
}
# overloaded elements: the method's value is stored, and old values go
# when their last holder does
{
    package Num;
    use overload '+' => sub { Num->new($_[0]{v} + (ref $_[1] ? $_[1]{v} : $_[1])) },
                 '*' => sub { Num->new($_[0]{v} * (ref $_[1] ? $_[1]{v} : $_[1])) },
                 '""' => sub { "N$_[0]{v}" };
    sub new { bless { v => $_[1] }, $_[0] }
    sub DESTROY { push @main::log, "free $_[0]{v}" }
    package main;
    my $e = [Num->new(2), Num->new(5)];
    for my $i (1 .. 2) {
        my $x = $e->[0] + $i;
        my $y = $e->[1] * $e->[0];
        push @log, "pass $i $x $y";
    }
    push @log, "done";
    print "@log\n";
    @log = ();
}
# magic on the way in: a tied element and a tied operand are fetched once
{
    package Count;
    sub TIESCALAR { bless { v => $_[1], n => 0 }, $_[0] }
    sub FETCH { $_[0]{n}++; $_[0]{v} }
    package main;
    my @t = (1, 2);
    tie $t[1], 'Count', 40;
    tie my $tv, 'Count', 6;
    my $tr = \@t;
    my $p = $tr->[1] + $t[0];
    my $q = $t[0] * $tv;
    my $z = $tv - $tr->[1];
    print "$p $q $z ", (tied $t[1])->{n}, " ", (tied $tv)->{n}, "\n";
}
# the assignment as a value, and recursion (each call its own lexicals)
{
    my $v = [10, 20];
    print "value: ", (my $m = $v->[0] + $v->[1]), " ", (my $n = $v->[1] / 4) + 1, "\n";
    sub depth { my $d = $_[0]; my $x = $v->[0] * $d; return $d ? $x + depth($d - 1) : $x }
    print "depth: ", depth(3), "\n";
}
# division by zero dies before the lexical changes
{
    my $z = [0];
    my $t = eval { my $bad = 1 / $z->[0]; 1 };
    print defined $t ? "no error\n" : "died: $@";
}
# two lexicals, or a lexical and a constant: each kind of result made in
# a fresh lexical each pass, kept ones (by reference or closure) apart
{
    my ($i2, $d2, $u2, $s2) = (6, 2.5, 4294967295, "7");
    my @keep;
    for my $n (1 .. 3) {
        my $p = $i2 * $n;
        my $q = $d2 * $n;
        my $m = $u2 * $n;
        my $o = $s2 * $n;
        my $k = $n % 2;
        my $v = 10 / $n;
        my $h = 0.5 * $d2;
        my $j = $n + 1;
        my $jj = $n - $i2;
        my $big = $u2 + $n;
        my $low = $jj - 2147483647;
        my $ds = $d2 + $n;
        push @keep, \$p, \$v, \$j, sub { "$q/$m" };
        print join(" ", map { "$_=" . shape($_) } $p, $q, $m, $o, $k, $v, $h, $j, $jj, $big, $low, $ds), "\n";
    }
    print join(",", map { ref eq 'CODE' ? $_->() : $$_ } @keep), "\n";
    my $x = 4;
    { my $x = $x * 2; print "inner $x, " }
    my $y = 1;
    my $w = ($y *= 5);
    my $e = [3];
    my $f = ($y = $e->[0] * 2);
    print "outer $x, $y $w $f\n";
}

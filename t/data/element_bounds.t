# Element reads at the edges of an array's bounds, through a lexical
# reference, a reference on the stack and a lexical array, as plain
# fetches and as arithmetic operands: subscripts around 0, the last
# index and the integer limits, on empty and one-element arrays, and on
# arrays that only look plain (@_, a blessed one, a tied one).
use warnings;
my @w;
$SIG{__WARN__} = sub { my $m = $_[0]; $m =~ s/ at .*//s; push @w, $m };
sub show { defined $_[0] ? $_[0] : 'undef' }

my @subs = (0, 1, 2, 3, -1, -2, -3, -4, 2147483647, -2147483648, 4294967295);
my %arrays = (empty => [], one => [5], three => [10, 20, 30]);
for my $name (sort keys %arrays) {
    my $r = $arrays{$name};
    my @a = @$r;
    my @out;
    for my $i (@subs) {
        my $f = $r->[$i];
        my $g = $a[$i];
        my $h = [@a]->[$i];
        my $s = 1 + $r->[$i];
        my $t = $a[$i] * 2;
        push @out, join ",", map { show($_) } $f, $g, $h, $s, $t;
    }
    print "$name: @out\n";
    print "  fill $#$r $#a\n";
    print "  warned ", scalar(@w), "\n";
    @w = ();
}
# constant subscripts at the edges
{
    no warnings;
    my $r = [7, 8];
    my @a = (7, 8);
    my @v;
    push @v, scalar $r->[0], scalar $r->[1], scalar $r->[2], scalar $r->[-1], scalar $r->[-2],
        scalar $r->[-3], scalar $a[1], scalar $a[2], scalar $a[-1], scalar $a[-3];
    push @v, 1 + $r->[1], 1 + $r->[2], $a[-1] - 1, $a[-3] - 1;
    print join(",", map { show($_) } @v), " fill $#$r $#a\n";
}
# @_ through a reference, a blessed array, a tied one
{
    sub args { my $r = \@_; ($r->[0] + $r->[1], $r->[-1], $r->[2] * 1) }
    no warnings;
    print join(",", map { show($_) } args(3, 4)), "\n";
    my $obj = bless [1, 2, 3], 'Thing';
    print $obj->[2] + $obj->[0], " ", $obj->[-1], "\n";
    package Arr;
    sub TIEARRAY { bless [], shift }
    sub FETCH { $_[1] * 100 }
    sub FETCHSIZE { 3 }
    package main;
    tie my @t, 'Arr';
    my $tr = \@t;
    print $tr->[1], " ", $tr->[2] + 1, " ", $t[-1] - 1, " ", $tr->[-1], "\n";
}
# growing and shrinking between reads
{
    my $r = [1];
    my @got;
    for my $n (1 .. 4) {
        push @$r, $n * 10;
        push @got, show($r->[$n]) . "/" . show($r->[$n + 1]);
    }
    $#$r = 0;
    no warnings;
    push @got, show($r->[1]), 1 + $r->[0], 1 + $r->[1];
    print "@got\n";
}
print "warnings: @w";

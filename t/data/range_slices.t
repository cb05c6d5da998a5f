# Slices of lexical arrays subscripted by one range: inside the array,
# past either end, over holes, as lvalues, and the forms that take the
# general way (a tied array, local, mixed subscripts, scalar context).
sub show { join(",", map { defined $_ ? $_ : "u" } @_) }
my @a = (10 .. 15);
my ($i, $j) = (1, 3);
print show(@a[$i .. $j]), "|", show(@a[$j .. $i]), "|", show(@a[0 .. $#a]), "\n";
print show(@a[-2 .. 1]), "|", show(@a[4 .. 8]), "|", show(@a[-9 .. -7]), "\n";
print show(@a["1" .. "2"]), "|", show(@a[0.5 .. 2.7]), "|", show(@a[1, $i .. $j]), "\n";
print scalar(@a), "\n";
my @h = (1); $#h = 4; $h[3] = 'x';
print show(@h[$i .. 4]), " ", scalar(@h), " ", (exists $h[1] ? "e" : "-"), "\n";
my @c = (1 .. 4);
print join(",", @c[$i .. $j]), "|", join(",", map { defined $_ ? $_ : "u" } @c[2 .. 5]), "|", scalar(@c), "\n";
my @hc = (1); $#hc = 2;
print join(",", map { defined $_ ? $_ : "u" } @hc[0 .. 2]), " ", scalar(@hc), "\n";
my $last = @a[$i .. $j];
my $cnt = () = @a[$i .. $j];
print "$last $cnt\n";

# lvalues: aliases of the elements themselves
$_ *= 2 for @a[$i .. $j];
print "@a\n";
my @r = \(@a[$i .. $j]);
${ $r[0] } = 'r';
print "$a[1] ", scalar(@r), "\n";
@a[$i .. $j] = reverse @a[$i .. $j];
print "@a\n";
@a[4 .. 7] = ('p') x 4;
print show(@a), "\n";
my @b = (1, 2);
@b[$i .. 3] = @b[0 .. $i];
print show(@b), "\n";
{
    local @a[$i .. $j] = ('l') x 3;
    print show(@a), "\n";
}
print show(@a), "\n";
sub mod { $_[0] = 'm' } mod(@a[$j .. $j]);
print "$a[3]\n";

package TA;
sub TIEARRAY { bless [] } sub FETCH { print "F$_[1] "; "t$_[1]" } sub FETCHSIZE { 5 }
package main;
tie my @t, 'TA';
print show(@t[$i .. $j]), "\n";
{
    my $warn = '';
    local $SIG{__WARN__} = sub { $warn .= $_[0] };
    use warnings;
    my $u;
    print show(@a[$u .. 1]), " ", show(@a["x" .. "1"]), "\n";
    print $warn =~ /uninitialized/ ? "warned\n" : "silent\n";
}
sub sl { my @x = (5, 6, 7); my ($p, $q) = @_; return @x[$p .. $q] }
print show(sl(0, 1)), " ", show(sl(2, 5)), " ", scalar(sl(0, 2)), "\n";

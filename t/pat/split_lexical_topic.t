# A split of $_ assigned to a lexical array: $_ makes the assignment one
# whose sides may share a variable, yet the fields are all new.  The
# fields, the array as a dump shows it, $_ aliased into the array being
# assigned, and the cases that take the plain assignment.
use strict;
use warnings;
use Dizer::Izoz;
sub show { join '|', map { defined($_) ? $_ : 'u' } @_ }
sub dump_of {
    my $out = '';
    open my $save, '>&', \*STDERR or die;
    close STDERR;
    open STDERR, '>', \$out or die;
    Dump($_[0]);
    close STDERR;
    open STDERR, '>&', $save or die;
    $out =~ s/0x[0-9a-f]+/0x/g;
    return $out;
}

my @keep;
for ("a b  c", "  lead", "", "x,y,,z,,", "1:2:3") {
    my @f = split;
    my @g = split /,/;
    my @h = split /(:)/, $_, 2;
    my @i = split //;
    print scalar(@f), ' ', show(@f), ' / ', show(@g), ' / ', show(@h), ' / ', scalar(@i), "\n";
    push @keep, \@f;
}
print join(' ; ', map { "@$_" } @keep), "\n";
$_ = "p q";
my @d = split;
print dump_of($d[1]);
print dump_of(\@d);
$d[0] .= "!";
print "$_ / @d\n";

# $_ aliased to an element of the array being assigned
my @a = ("m n o", "p");
for (@a) { @a = split; print show(@a), "\n"; last }
my @b = ("u,v", "w");
for (@b) { @b = split /,/, "$_,$b[1]"; last }
print show(@b), "\n";
my @c = ("k l");
@c = split for $c[0];
print show(@c), "\n";
my @e = map { my @x = split; scalar @x } "a b", "c", "";
print "@e\n";

# a lexical $_, and a localised one
{
    no warnings;
    my $_ = "lex ical";
    my @l = split;
    print show(@l), "\n";
}
{
    local $_ = "loc al";
    my @l = split;
    print show(@l), "\n";
}

# a tied array is stored into as before
{
    package Log;
    sub TIEARRAY { bless { a => [] } }
    sub CLEAR { print "CLEAR\n"; @{ $_[0]{a} } = () }
    sub EXTEND { }
    sub STORE { print "STORE $_[1] $_[2]\n"; $_[0]{a}[ $_[1] ] = $_[2] }
    sub FETCHSIZE { scalar @{ $_[0]{a} } }
    sub FETCH { $_[0]{a}[ $_[1] ] }
}
$_ = "t1 t2";
my @t;
tie @t, 'Log';
@t = split;
print show(@t), "\n";

# lines read into $_
open my $fh, '<', \"1 2 3\n4 5\n\n6\n" or die;
my $sum = 0;
while (<$fh>) {
    my @f = split;
    $sum += $_ for @f;
    print scalar(@f), ":";
}
print " $sum\n";

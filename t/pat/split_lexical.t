# A split assigned to a lexical array as a statement: the fields, the
# array's state afterwards (as a dump shows it), arrays kept by reference
# across a loop, and the cases that take the plain assignment: ties,
# magic, a right side that reads the array, code run by the pattern.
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

for my $s ('a,b,,c,,', '', ',', 'one', ',lead', 'x' x 40 . ',' . 'y' x 3) {
    my @f = split /,/, $s;
    my @g = split /,/, $s, -1;
    my @h = split /(,)/, $s, 3;
    print scalar(@f), ' ', show(@f), ' / ', show(@g), ' / ', show(@h), "\n";
}
my @w = split ' ', "  lead  and  trail  ";
my @c = split //, "abc";
my @u = split /(a)|b/, "xbyaz";
print show(@w), ' ', show(@c), ' ', show(@u), "\n";

# the array each pass leaves, and arrays kept past their pass
my @keep;
for my $line ("1,2,3", "4", "5,6,7,8,9", "", "10,11") {
    my @f = split /,/, $line;
    print dump_of(\@f) =~ /FILL = (-?\d+)\s+MAX = (-?\d+)/ ? "fill $1 max $2\n" : "?\n";
    push @keep, \@f if @f > 2;
}
print join(' ; ', map { "@$_" } @keep), "\n";
my @d = split /:/, "p:q";
print dump_of($d[1]);
print dump_of(\@d);

# an existing array, then one the right side reads
my @e = (9, 9, 9, 9);
@e = split /-/, "a-b";
print show(@e), "\n";
@e = split /-/, "$e[1]-$e[0]-z";
print show(@e), "\n";
my @r = ('m,n');
@r = split /,/, $r[0];
print show(@r), "\n";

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
tie my @t, 'Log';
@t = split /,/, "s,t";
print "tied: @t\n";

# a read-only array, and code in the pattern that reaches the array
my @ro = (1);
Internals::SvREADONLY(@ro, 1);
eval { @ro = split /,/, "a,b" };
print "read-only: ", ($@ =~ /^(Modification of a read-only value attempted)/ ? $1 : "no error: @ro"), "\n";
our @seen;
my @k = (7);
@k = split /(?{ push @seen, scalar(@k) })x/, "axbxc";
print show(@k), " seen @seen\n";
my @z = (1, 2);
eval { @z = split /(?{ die "mid\n" if pos() > 2 })x/, "axbxc" };
print "died: $@", "kept: ", show(@z), "\n";

# in other contexts the assignment's value is there as before
my $n = (my @q = split /,/, "1,2,3");
my ($first) = (my @q2 = split /,/, "4,5");
print "$n $first ", scalar(@q), scalar(@q2), "\n";

# a split of $_: $_ makes the assignment one whose sides may share a
# variable, yet the fields are all new; $_ aliased into the array being
# assigned, a lexical and a localised $_, lines read into $_
my @keep_topic;
for ("a b  c", "  lead", "", "x,y,,z,,", "1:2:3") {
    my @f = split;
    my @g = split /,/;
    my @h = split /(:)/, $_, 2;
    my @i = split //;
    print scalar(@f), ' ', show(@f), ' / ', show(@g), ' / ', show(@h), ' / ', scalar(@i), "\n";
    push @keep_topic, \@f;
}
print join(' ; ', map { "@$_" } @keep_topic), "\n";
$_ = "p q";
my @dt = split;
print dump_of($dt[1]);
print dump_of(\@dt);
$dt[0] .= "!";
print "$_ / @dt\n";

# $_ aliased to an element of the array being assigned
my @ta = ("m n o", "p");
for (@ta) { @ta = split; print show(@ta), "\n"; last }
my @tb = ("u,v", "w");
for (@tb) { @tb = split /,/, "$_,$tb[1]"; last }
print show(@tb), "\n";
my @tc = ("k l");
@tc = split for $tc[0];
print show(@tc), "\n";
my @te = map { my @x = split; scalar @x } "a b", "c", "";
print "@te\n";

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

# lines read into $_
open my $fh, '<', \"1 2 3\n4 5\n\n6\n" or die;
my $sum = 0;
while (<$fh>) {
    my @f = split;
    $sum += $_ for @f;
    print scalar(@f), ":";
}
print " $sum\n";

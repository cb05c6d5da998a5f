# List assignment gives every target its own copy, whatever the right side
# shares with the left or with itself.
my $r = [1, "two", 3.5];
my @a = @$r;
$a[0] = 9; $r->[1] = "x";
print "@a | @$r\n";

# the same value several times on the right: distinct elements
my $v = "v";
my @d = ($v) x 3;
$d[0] = "changed";
print "@d\n";
my @e = (map { "m$_" } 1 .. 2) x 2;
$e[0] .= "!";
print "@e\n";

# the right side reads the array being assigned
my @s = (1, 2, 3);
@s = (@s, 4);
@s = reverse @s;
@s = @s[1 .. $#s];
print "@s\n";
my %h = (a => 1, b => 2);
%h = (%h, c => 3);
%h = reverse %h;
print join(",", map { "$_=$h{$_}" } sort keys %h), "\n";

# keys copied into an array are plain writable strings
my %k = (alpha => 1, beta => 2);
my @k = sort keys %k;
$k[0] .= "X";
print "@k ", Internals::SvREADONLY($k[1]) ? "ro" : "rw", "\n";
my %from_keys = map { $_ => 1 } keys %k;
my @hv = (%k)[0];
print join(",", sort keys %from_keys), " ", Internals::SvREADONLY($hv[0]) ? "ro" : "rw", "\n";

# @_ aliases the caller's values; a copy must not
sub copies { my @c = @_; $c[0] = "new"; return "$_[0] $c[0]" }
my $orig = "old";
print copies($orig), " $orig\n";
sub pair { my ($x, $y) = @_; $x++; return "$x $_[0]" }
print pair(5, 6), "\n";

# a list assignment in list context yields the new elements themselves
my @src = (1, 2);
$_ *= 10 for (my @t = @src);
print "@t | @src\n";
my $cnt = (my @u = @$r);
print "$cnt\n";

# an element that held the last reference to the array being read
my $nest = [[7, 8]];
@$nest = @{ $nest->[0] };
print "@$nest\n";
my %hh = (x => { y => 1 });
%hh = %{ $hh{x} };
print join(",", %hh), "\n";

# destruction: the old contents go when the statement ends
package Obj; sub new { bless { n => $_[1] } } sub DESTROY { print "destroy $_[0]{n}\n" }
package main;
{
    my @o = (Obj->new(1), Obj->new(2));
    @o = ($o[1]);
    print "after assign\n";
}
print "after scope\n";

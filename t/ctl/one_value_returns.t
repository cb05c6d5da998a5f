# `return` of one value made by bless, ref, join, sprintf or a string in
# every context, and such values as the arguments of a named call.
use strict;
use warnings;

package Point;
sub new { my ($class, %a) = @_; return bless { %a }, $class }
sub again { return bless $_[0], ref $_[0] }
package main;

sub kind { return ref $_[0] }
sub joined { return join "-", @_ }
sub fmt { return sprintf "%03d|%s", @_ }
sub str { my $x = shift; return "<$x>" }
sub nothing { return join "", () }

my $p = Point->new(x => 1);
my @l = Point->new(y => 2);
print ref($p), " ", scalar(@l), " ", ref($l[0]), " $l[0]{y}\n";
Point->new(z => 3);                       # void
my @e = (Point->new(), Point->new());
print scalar(@e), " ", join(",", map { ref } @e), "\n";
print ref(Point::again($p)), " ", (Point::again($p) == $p ? "same" : "other"), "\n";
for my $v (1, [1], {}, \1, sub {}, $p, qr/x/) {
    my @k = kind($v);
    print scalar(@k), ":", kind($v), " ";
}
print "\n";
my @j = joined(1, 2, 3);
print scalar(@j), " ", joined(), "|", scalar(joined("a")), "|", nothing(), "|", scalar(my @n = nothing()), "\n";
print fmt(7, "x"), " ", scalar(my @f = fmt(8, "y")), "\n";
print str(5), " ", join(",", str("a"), str("b")), "\n";
# as arguments of a named call
sub count { scalar @_ }
print count(joined(1, 2), fmt(1, 2), str(3)), " ", count(ref($p)), " ", count(join(",", 1 .. 5), sprintf("%s", 1)), "\n";
# a value that is also the caller's: each return gives its own
my @strs = map { str($_) } 1 .. 3;
$strs[0] .= "!";
print "@strs\n";
my $obj = Point->new(n => 1);
my $same = Point::again($obj);
$same->{n}++;
print $obj->{n}, "\n";

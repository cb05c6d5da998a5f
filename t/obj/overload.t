# overloading through the overload module: operators, conversions,
# fallback, nomethod, the copy constructor and no overloading
package Vec2;
use overload
    '+' => \&add,
    '-' => sub { my ($a, $b, $swap) = @_; $swap ? Vec2->new($b - $a->[0], $b - $a->[1])
                                                : Vec2->new($a->[0] - $b->[0], $a->[1] - $b->[1]) },
    '*' => sub { Vec2->new($_[0][0] * $_[1], $_[0][1] * $_[1]) },
    '==' => sub { $_[0][0] == $_[1][0] && $_[0][1] == $_[1][1] },
    '""' => sub { "($_[0][0], $_[0][1])" };
sub new { my ($c, @xy) = @_; bless [@xy], $c }
sub add { my ($a, $b) = @_; Vec2->new($a->[0] + $b->[0], $a->[1] + $b->[1]) }
package Str;
use overload '""' => sub { "str:" . ${$_[0]} }, fallback => 1;
sub new { my ($c, $v) = @_; bless \$v, $c }
package Nomethod;
use overload nomethod => sub { "nomethod($_[3])" };
package Strict;
use overload '""' => sub { "s" };
package main;
my $a = Vec2->new(1, 2);
my $b = Vec2->new(3, 4);
print $a + $b, "\n";
print $b - $a, "\n";
print 10 - $a, "\n";
print $a * 3, "\n";
print(($a + $a == $a * 2) ? "equal\n" : "differ\n");
my $c = $a;
$c += $b;
print "$c $a\n";
my $s = Str->new("x");
print "$s ", $s . "y", " ", length($s), "\n";
print bless({}, "Nomethod") + 1, "\n";
my $st = bless {}, "Strict";
eval { my $r = $st + 1 };
print $@ =~ /^Operation "\+": no method found/ ? "no method\n" : "other: $@";
{
    no overloading;
    print "$a" =~ /^Vec2=ARRAY\(0x[0-9a-f]+\)$/ ? "plain\n" : "overloaded\n";
}
print overload::StrVal($a) =~ /^Vec2=ARRAY/ ? "strval\n" : "no strval\n";
print overload::Overloaded($a) ? "has overloading\n" : "none\n";
print defined(overload::Method($a, '+')) ? "method found\n" : "no method\n";

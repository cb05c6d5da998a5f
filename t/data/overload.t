package Ov;
use overload '@{}' => sub { [7, 8, 9] }, '%{}' => sub { { k => 'v' } }, '${}' => sub { \ "sc" }, '""' => sub { "Ovstr" };
sub new { my $x = 1; bless \$x, shift }
package Self;
use overload '@{}' => sub { $_[0] };
sub new { bless [1, 2], shift }
package main;
my $o = Ov->new;
print scalar(@$o), " ", $o->[1], " ", $o->{k}, " ", $$o, "\n";
my $s = Self->new;
print scalar(@$s), "\n";
my $r = {};
bless $r, $o;
print ref($r), "\n";

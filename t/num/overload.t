# numeric ops hand overloaded operands to the class first
package Num;
use overload
    '+'   => sub { Num->new($_[0]->{v} + (ref $_[1] ? $_[1]->{v} : $_[1])) },
    '-'   => sub { my ($l, $r, $swapped) = @_;
                   my $x = ref $r ? $r->{v} : $r;
                   Num->new($swapped ? $x - $l->{v} : $l->{v} - $x) },
    '<=>' => sub { my ($l, $r, $swapped) = @_;
                   my $c = $l->{v} <=> (ref $r ? $r->{v} : $r);
                   $swapped ? -$c : $c },
    'neg' => sub { Num->new(-$_[0]->{v}) },
    'abs' => sub { Num->new(abs $_[0]->{v}) },
    '""'  => sub { "Num(" . $_[0]->{v} . ")" };
sub new { my ($class, $v) = @_; bless { v => $v }, $class }

package main;
my $x = Num->new(5);
my $y = Num->new(-7);
print $x + 1, " ", 1 + $x, " ", $x - 1, " ", 10 - $x, " ", $x + $y, "\n";
my $c = $x;
$c += 10;                         # falls back to +
print $c, " ", $x, "\n";
print -$x, " ", abs($y), "\n";
print $x < $y ? "lt" : "ge", " ", $x == 5 ? "eq" : "ne", " ", ($y <=> 0), "\n";
my @sorted = sort { $a <=> $b } Num->new(3), Num->new(1), Num->new(2);
print "@sorted\n";

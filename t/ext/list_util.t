# List::Util: reductions, block calls and shuffling
use strict;
use warnings;
use List::Util qw(first sum max min reduce minstr maxstr shuffle);

print sum(1,2), " ", max(1,5,3), " ", (first { $_ > 2 } 1..4), " ",
    (reduce { $a * $b } 1..5), " ", minstr("b","a","10","9"), "\n";

# empty and single lists
print join("|", map { defined $_ ? $_ : "undef" }
    min(), max(), sum(), minstr(), maxstr(), (first { 1 } ()), (reduce { 1 } ())), "\n";
print join("|", min(7), max(7), sum(7), maxstr("q"), (reduce { die } "once")), "\n";
print scalar(my @none = shuffle()), " ", join(",", shuffle("solo")), "\n";

# the pick is the argument itself: ties keep the first (min, minstr,
# maxstr) or take the last (max)
my ($i, $f) = (1, 1.0);
print \(max($i, $f)) == \$f ? "max:last " : "max:first ",
      \(min($i, $f)) == \$i ? "min:first " : "min:last ";
my @s = ("b", "a", "a");
print \(minstr(@s)) == \$s[1] ? "minstr:second " : "minstr:other ";
my @t = ("z", "y", "z");
print \(maxstr(@t)) == \$t[0] ? "maxstr:first " : "maxstr:other ", maxstr("apple", "pear", "fig"), " ";
print min(3, -1.5, 2), " ", max("10", 9, "8e0"), " ", sum(0.5, "1.5", 2), "\n";

# first and reduce alias $_, $a and $b to the values
my @list = (1, 2, 3, 4);
$_ = "outer";
for (first { $_ == 3 } @list) { $_ = "three" }
print "@list $_\n";
my @w = qw(x y z);
my $joined = reduce { $b .= "!"; "$a$b" } @w;
print "$joined @w\n";
my $acc = reduce { $a + $b } 5;
print "$acc ", (first { () } 1, 2) // "none", " ", (first { defined } undef, 0, 7), "\n";

# my variables, nested calls and recursion inside the block
print +(first { my $sq = $_ * $_; $sq > 10 } 1..10), " ";
print +(reduce { $a + (first { $_ > $b } 1..100) } 0, 3, 5), " ";
sub depth { my $n = shift; $n ? reduce { $a + $b + depth($n - 1) } 1, 1 : 0 }
print depth(5), "\n";
my $count = 0;
my $big = first { ++$count; my @tmp = (1) x 10; $_ == 10000 } 1..10000;
print "$big $count\n";

# a block that dies: the stacks, pads and $_ come back
$_ = "kept";
my $r = eval { first { die "boom at $_\n" if $_ == 2; 0 } 1..3; 1 };
print defined $r ? "no die\n" : "died: $@";
print "$_ ", join(",", sort { $a <=> $b } 3, 1, 2), " ", sum(map { $_ * 2 } 1..3), "\n";
{
    our ($a, $b) = ("A", "B");
    eval { reduce { die "in reduce\n" } 1, 2, 3 };
    print "$@$a $b\n";
}
print eval { reduce { $a + $b } 1..4 }, "\n";

# reduce uses $a and $b of the calling package
package Other;
no warnings 'once';
print List::Util::reduce(sub { $a . $b }, qw(p q r)), "\n";
package main;

# overloaded operators: > decides min and max, + accumulates
package Num;
use overload
    '>'  => sub { my ($x, $y, $sw) = @_; my $r = $x->{v} > (ref $y ? $y->{v} : $y); $sw ? !$r : $r },
    '+'  => sub { my ($x, $y) = @_; Num->new($x->{v} + (ref $y ? $y->{v} : $y)) },
    '0+' => sub { $_[0]{v} },
    '""' => sub { "N($_[0]{v})" };
sub new { bless { v => $_[1] }, $_[0] }
package main;
my @n = map { Num->new($_) } 4, 9, 2;
print max(@n), " ", min(@n), " ", sum(@n), " ", sum(1, Num->new(5), 2), " ", max(3, Num->new(8), 1), "\n";

# shuffle keeps every value and follows the seeded generator
srand(42);
print join(",", shuffle(1..10)), "\n";
my @sh = shuffle(1..50);
print join(",", sort { $a <=> $b } @sh) eq join(",", 1..50) ? "all kept\n" : "lost\n";

# the block must be code
eval { &List::Util::first(1, 2) };
print $@;
eval { &List::Util::reduce("nosuch", 1, 2) };
print $@;
eval { &List::Util::first() };
print $@;
print $List::Util::REAL_MULTICALL ? "multicall\n" : "no multicall\n";
# a declared but undefined block is called the ordinary way, and says so
sub later;
eval { first \&later, 1, 2 };
print $@ =~ /^Undefined subroutine &main::later called/ ? "undefined block\n" : $@;

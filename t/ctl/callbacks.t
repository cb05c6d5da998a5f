# dies and returns inside code run for an op on a stack of its own
# (overloading, tie methods, sort blocks) reach the right frame
package Adds;
use overload "+" => sub { die "in overload\n" }, '""' => sub { for my $i (1 .. 3) { return "str$i" if $i == 2 } };
package Catches;
use overload "+" => sub { my $r = eval { die "inner\n" }; "sum:$@" };
package Tied;
sub TIESCALAR { bless {} }
sub FETCH { die "in fetch\n" }
package main;
my $o = bless {}, "Adds";
eval { my $r = $o + 1 };
print "caught $@";
for my $i (1 .. 2) { print $i }
print "\n";
print "$o\n";
my $c = bless {}, "Catches";
print $c + 1;
tie my $t, "Tied";
eval { my $v = $t };
print "caught $@";
our $who;
sub in_sort { my @s = sort { $who = (caller(0))[3]; $a <=> $b } (2, 1); "@s" }
print in_sort(), " seen from $who\n";

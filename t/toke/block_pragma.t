# The block of map, grep and sort may start with a pragma; it holds to the
# end of that block only.  Words that merely start like one stay terms.
use strict;
our $x1 = "one";
my @names = map { no strict "refs"; ${"main::x$_"} } 1;
print "no strict refs in map: @names\n";
my $name = "x1";
print "strict refs after it: ", (eval q{ my $v = ${$name}; 1 } ? "off" : $@ =~ /strict refs/ ? "on" : $@), "\n";
my @half = map { use integer; $_ / 2 } 7, 9;
print "use integer in map: @half, outside: ", 7 / 2, "\n";
my @even = grep { use integer; $_ / 2 * 2 == $_ } 3, 4, 5, 6;
print "use integer in grep: @even\n";
my @down = sort { no warnings; $b <=> $a } 1, 3, 2;
print "no warnings in sort: @down\n";
my @nested = map { no strict "refs"; map { use integer; $_ * 3 / 2 } $_ } 1, 3;
print "nested: @nested\n";
sub no_more { "n$_[0]" } sub used { "u$_[0]" }
my @words = (map({ no_more($_) } 1), map({ used($_) } 2));
print "words like pragmas: @words\n";
my @pairs = map {; "$_" => 1 } "k";
print "explicit block: @pairs\n";

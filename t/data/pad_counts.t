# A lexical array's count decided on by and, or, unless, if/else, ?: and
# while, in each context, and the value a branch keeps.
my @out;
for my $n (0, 1, 3) {
    my @a = (7) x $n;
    push @out, "none" unless @a;
    if (@a) { push @out, "if$n" } else { push @out, "else$n" }
    push @out, @a ? "t" : "f";
    @a or push @out, "or-void";
    @a and push @out, "and-void";
    my $or = (@a or "or");
    my $and = (@a and "and");
    my @l = (@a or "lo");
    push @out, "$or/$and/@l";
}
print "@out\n";
sub last_or { my @a = @_; @a or 0 }
sub last_and { my @a = @_; @a and "x" }
my @r = (last_or(), last_or(1, 2), last_and(), last_and(5));
print join(",", @r), "\n";
my @q = (1) x 4;
my $steps = 0;
while (@q) { shift @q; $steps++ }
print "steps $steps\n";
my @w = (1, 2);
until (!@w) { pop @w }
print "until left ", scalar(@w), "\n";

package TA;
our $sizes = 0;
sub TIEARRAY { bless [] }
sub FETCHSIZE { $sizes++; 2 }
package main;
tie my @t, 'TA';
print "tied: ", (@t ? "some" : "none"), " ", (@t or 0), " sizes $TA::sizes\n";
use feature 'state';
sub st { state @s; push @s, 1 if @_; @s ? scalar(@s) : "empty" }
print join(",", st(), st(1), st()), "\n";

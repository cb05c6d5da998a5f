# The element count of an array through a lexical reference, alone and
# tested by and, or, unless, if/else and ?: in each context.
my @out;
for my $r ([], [5], [1, 2, 3]) {
    my $n = @$r;
    my $and = (@$r and "and");
    my $or = (@$r or "or");
    push @out, "$n/$and/$or";
    push @out, "empty" unless @$r;
    if (@$r) { push @out, "if" } else { push @out, "else" }
    push @out, @$r ? "t" : "f";
    @$r or push @out, "or-void";
    @$r and push @out, "and-void";
}
print "@out\n";
sub last_value { my $r = shift; @$r or 0 }
sub last_and { my $r = shift; @$r and "x" }
print join(",", last_value([]), last_value([7, 8]), last_and([]), last_and([9])), "\n";
my @l = map { my $r = $_; scalar(@$r) } [1], [1, 2];
print "@l\n";
my $w = [1, 2, 3];
my $steps = 0;
while (@$w) { pop @$w; $steps++ }
print "steps $steps\n";

# magic, overloading, the wrong kind of reference, no reference
package TA;
our $sizes = 0;
sub TIEARRAY { bless [] }
sub FETCHSIZE { $sizes++; 4 }
package TS;
sub TIESCALAR { bless [$_[1]] }
sub FETCH { $_[0][0] }
package Ov;
use overload '@{}' => sub { [1, 2] }, fallback => 1;
package main;
tie my @ta, 'TA';
my $tr = \@ta;
print "tied: ", (@$tr ? scalar(@$tr) : 0), " sizes $TA::sizes\n";
tie my $ts, 'TS', [1, 2, 3, 4, 5];
print "magic ref: ", scalar(@$ts), ", ", (@$ts ? "yes" : "no"), "\n";
my $o = bless {}, 'Ov';
print "overloaded: ", scalar(@$o), "\n";
my $h = {};
print "hash ref: ", (eval { @$h ? 1 : 0; 1 } ? "ok" : $@ =~ /^(Not an ARRAY reference)/ ? $1 : $@), "\n";
my $u;
print "undef: ", (@$u ? "some" : "none"), " now ", ref($u) || "plain", "\n";
{
    use strict 'refs';
    my $s = "name";
    print "string: ", (eval { @$s or 1; 1 } ? "ok" : $@ =~ /^(Can't use string)/ ? $1 : $@), "\n";
}

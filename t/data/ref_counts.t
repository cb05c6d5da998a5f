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

# a count kept where the branch's value goes unused is seen by nobody: the
# value of a sub ending in a loop, of an eval or do block ending in a test
sub loop_last { my $r = shift; for my $i (1 .. 2) { @$r or 0 } }
sub while_last { my $r = shift; my $k = 2; while ($k--) { @$r and 1 } }
sub if_last { my $r = shift; if ($_[0]) { @$r or 0 } }
my @lv = (loop_last([1]), '|', while_last([1, 2]), '|', scalar(loop_last([])), '|', if_last([3], 1),
          '|', if_last([], 1), '|', scalar(if_last([1, 2], 1)));
print "loops: ", join(",", map { defined $_ ? $_ : 'u' } @lv), "\n";
my @ev = (eval { my $r = [4, 5]; @$r or 0 }, do { my $r = [6]; @$r and 'kept' }, do { my $r = [6]; @$r or 'no' });
print "blocks: @ev\n";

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

# Scalar results of subs at one call site, run again and again: each
# result stays what it was when something still holds it, whatever kind
# of value the next run of the same call returns.
sub num  { $_[0] * 10 }
sub ret  { return $_[0] }
sub kind { my $k = shift; return $k eq 'i' ? 42 : $k eq 'f' ? 2.5 : $k eq 'u' ? 4294967295
                               : $k eq 's' ? "str" : $k eq 'r' ? [7] : undef }

# @_ kept past the call aliases the result it was given
my @kept;
sub keep { push @kept, \@_ }
keep(scalar num($_)) for 1 .. 3;
print "kept: ", join(",", map { $_->[0] } @kept), "\n";
@kept = ();
keep(scalar kind($_)) for qw(i f u s i);
print "kept kinds: ", join(",", map { ref $_->[0] ? "ref" : $_->[0] } @kept), "\n";

# references to results, results collected by map, results changed in place
my @refs = map { \ scalar num($_) } 1 .. 3;
print "refs: ", join(",", map { $$_ } @refs), "\n";
print "map: ", join(",", map { scalar num($_) } 4 .. 6), "\n";
sub bump { $_[0]++ }
my @seen;
for my $i (1 .. 3) { my $v = num($i); bump(scalar num($i)); push @seen, $v, num($i) }
print "in place: @seen\n";

# one call site returning each kind in turn, in scalar context
my @got;
push @got, scalar(kind($_)) for qw(i f s r u i undef f i);
print "kinds: ", join(",", map { !defined $_ ? "undef" : ref $_ ? "[$$_[0]]" : $_ } @got), "\n";
print "sum: ", ret(1) + ret(2) + ret(0.5), " cat: ", ret(1) . ret(2), "\n";

# the context a call inherits at run time
sub inherit { num($_[0]) }
my $s = inherit(2);
my @l = inherit(3);
print "inherit: $s @l\n";

# a returned object is not kept alive by the call site
package Obj; sub new { bless {}, shift } sub DESTROY { print "destroyed\n" }
package main;
sub make { return Obj->new }
{ my $o = make(); print "made\n" }
print "after scope\n";
make();
print "after void call\n";

# results from a recursion and from a return inside loops
sub fib { my $n = shift; return $n < 2 ? $n : fib($n - 1) + fib($n - 2) }
sub find { for my $i (1 .. 10) { for my $j (1 .. 10) { return $i * $j if $i * $j == $_[0] } } -1 }
print "fib: ", fib(15), " find: ", find(42), " ", find(97), "\n";

# goto into another sub returns through the first call's site
sub target { return $_[0] + 1 }
sub jumper { goto &target }
print "goto: ", join(",", map { scalar jumper($_) } 1 .. 3), "\n";

# An array through a reference, in list context: its elements themselves,
# fresh undefs for holes, and the magic and overloaded cases as ever.
my $r = [1, 2, 3];
$_ *= 10 for @$r;
print "aliased: @$r\n";
my @m = map { $_ + 1 } @$r;
print "copied: @m / @$r\n";
sub bump { $_[0]++ } bump(@$r);
print "args: @$r\n";

my $h = [];
$#$h = 3;
$h->[1] = "x";
my @u = map { defined $_ ? $_ : "u" } @$h;
my @refs = \(@$h);
print "holes: @u ", scalar(@$h), " ", ($refs[0] == $refs[2] ? "same" : "distinct"), "\n";
${ $refs[0] } = "set";
print "hole stays: ", defined $h->[0] ? "defined" : "undef", "\n";

package Ov;
use overload '@{}' => sub { $_[0]->{list} }, fallback => 1;
package TA;
our $fetches = 0;
sub TIEARRAY { bless [] }
sub FETCHSIZE { 3 }
sub FETCH { $fetches++; "t$_[1]" }
package main;
my $o = bless { list => [7, 8] }, 'Ov';
print "overloaded: @$o\n";
tie my @t, 'TA';
my $tr = \@t;
my @got = @$tr;
print "tied: @got fetches $TA::fetches\n";

# the same op in contexts known only when the sub runs
sub ctx { return @{ $_[0] } }
my @l = ctx([4, 5, 6]);
my $n = ctx([4, 5, 6]);
print "ctx: @l / $n\n";
my @e = @{ [] };
print "empty: ", scalar(@e), "\n";
my @big = @{ [1 .. 5000] };
print "big: $big[0] $big[-1] ", scalar(@big), "\n";

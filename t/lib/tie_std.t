# the tie base classes: subclasses that override one method, and the
# generic array methods built from FETCH/STORE/FETCHSIZE/STORESIZE
use strict;
use warnings;
require Tie::Hash; require Tie::Array; require Tie::Scalar; require Tie::Handle;

package UCHash;  our @ISA = ('Tie::StdHash');
sub STORE { $_[0]{uc $_[1]} = $_[2] }
package Extra;   our @ISA = ('Tie::ExtraHash');
sub TIEHASH { my $c = shift; bless [{}, "note:@_"], $c }

package Sparse;  our @ISA = ('Tie::Array');     # only the four required methods
sub TIEARRAY  { bless { n => 0, d => {} }, shift }
sub FETCH     { $_[0]{d}{$_[1]} }
sub STORE     { my ($s, $i, $v) = @_; $s->{n} = $i + 1 if $i >= $s->{n}; $s->{d}{$i} = $v }
sub FETCHSIZE { $_[0]{n} }
sub STORESIZE { my ($s, $n) = @_; delete @{$s->{d}}{grep { $_ >= $n } keys %{$s->{d}}}; $s->{n} = $n }

package Counted; our @ISA = ('Tie::StdScalar');
my $stores = 0;
sub STORE { $stores++; ${$_[0]} = $_[1] }

package Upper;   our @ISA = ('Tie::Handle');    # WRITE only: PRINT and PRINTF come from it
sub TIEHANDLE { my $buf = ""; bless \$buf, shift }
sub WRITE { my ($s, $b, $len, $off) = @_; $$s .= uc substr($b, $off, $len); $len }

package main;
tie my %h, 'UCHash'; $h{ab} = 1; $h{Cd} = 2;
print "stdhash: ", join(",", map { "$_=$h{$_}" } sort keys %h), " exists ", (exists $h{AB} ? 1 : 0), " count ", scalar(keys %h), "\n";
%h = (); print "cleared: ", scalar(keys %h), "\n";
my $e = tie my %x, 'Extra', 'a', 'b'; $x{k} = 'v';
print "extrahash: $x{k} $e->[1]\n";

tie my @a, 'Sparse';
push @a, 1 .. 5;
print "push: @a (", scalar(@a), ")\n";
print "pop: ", pop(@a), " shift: ", shift(@a), " left: @a\n";
unshift @a, 'u';
my @gone = splice(@a, 1, 2, 'x', 'y', 'z');
print "splice: gone @gone now @a\n";
splice(@a, -2);
print "splice tail: @a\n";
$#a = 0; print "storesize: @a\n";

tie my @s, 'Tie::StdArray'; @s = (3, 1, 2); print "stdarray sorted: @{[sort @s]} last $s[-1]\n";

tie my $c, 'Counted', 'init'; $c = "one"; $c .= "two";
print "stdscalar: $c stores $stores\n";

tie *FH, 'Upper'; print FH "hello ", "world"; printf FH " %03d", 7;
print "handle: ${tied(*FH)}\n";

# How far the search for the undefined value's name goes.
use warnings;
$SIG{__WARN__} = sub { my $m = $_[0]; $m =~ s/ at \S+ line \d+\.\n\z//; print "$m\n" };
my $i = 2;
my $r;
our @pa = (1, 2, undef, 4);
$r = $pa[$i] + 1;
# large aggregates are not searched
my @big = ((1) x 1001, undef);
$r = $big[$i + 999] + 0;
my %bh = map { $_ => 1 } 1 .. 1000;
$bh{x} = undef;
my $k = "x";
$r = $bh{$k} . "";
delete $bh{1};
$r = $bh{$k} . "";
# keys shown in display form
our %ph = (plain => 1);
$ph{"q\n\"k"} = undef;
$r = $ph{"q\n\"k"} . "";
# $_ used implicitly
$_ = undef;
$r = /x/;
# print only names a variable proven to hold the undefined value
package TH; sub TIEHASH { bless {}, shift } sub FETCH { undef }
package TS; sub TIESCALAR { bless [], shift } sub FETCH { undef }
package main;
tie my %th, 'TH';
tie my $ts, 'TS';
open(my $null, '>', '/dev/null') or die;
print $null "a", $th{a};
print $null "a", $ts;
$r = $th{a} . "";
# operands that are not variables
$r = sprintf("%s-%d", undef, $i);
$r = chr(undef);
my $und;
$r = lc($und) . uc(undef);
$r = "x" x $und;
my @arr = ($und) x 2;
$r = $arr[0] <=> 1;

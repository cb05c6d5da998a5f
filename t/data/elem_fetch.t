# Array elements by constant and computed subscripts, read and written,
# in plain, sparse, tied and aliased arrays.
my @a = (10, 20, 30);
my ($i, $j, $big) = (1, -1, 7);
print "$a[0] $a[$i] $a[$j] $a[-3] ", defined $a[$big] ? "def" : "undef", " ", scalar(@a), "\n";
$a[$i] += 5; $a[2]++; $a[$big] = 'end';
print join(",", map { defined($_) ? $_ : "u" } @a), "\n";
my @h; $#h = 3; $h[1] = 'one';
print join(",", map { defined $h[$_] ? $h[$_] : "u" } 0 .. 3), " ", exists $h[0] ? "e" : "ne", "\n";
my $f = 2.7; my $s = "1";
print "$a[$f] $a[$s]\n";
my $ar = \@a;
$ar->[$i] = 'via ref';
print "$a[1] ${$ar}[$i]\n";
sub set_first { $_[$i - 1] = 'aliased' }
my @args = ('orig');
set_first(@args);
print "$args[0]\n";
for my $e ($a[$i]) { $e = 'loop alias' }
print "$a[1]\n";
package Tie; sub TIEARRAY { bless [] } sub FETCH { print "FETCH $_[1]\n"; "t$_[1]" }
sub STORE { print "STORE $_[1] $_[2]\n" } sub FETCHSIZE { 3 }
package main;
tie my @t, 'Tie';
my $v = $t[$i]; $t[$i] = 'x'; my $w = $t[0];
print "$v $w\n";
{ local $a[$i] = 'local'; print "$a[1]\n"; }
print "$a[1]\n";
my @nest; $nest[$i][$i] = 'auto';
print ref($nest[1]), " $nest[1][1]\n";

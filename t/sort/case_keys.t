# Blocks comparing the elements' lower- or upper-case forms: orders,
# stability (equal forms, and equal strings told apart by identity), the
# tie-breakers and reversed forms, and the mixes where the block itself
# must run (numbers, wide strings, overloading, ties, locale).
use strict;
use warnings;
my $seed = 5;
sub rnd { $seed = ($seed * 1103515245 + 12345) % 2147483648; $seed >> 8 }
my @w = map { my $x = rnd() % 400; (qw(word Word WORD wOrd))[$x % 4] . ($x % 37) } 1 .. 300;
push @w, '', 'a', 'A', 'Zebra', 'zebra', "\xe9t\xc9", "\xc9T\xe9", "ab\0c", "AB\0C", 'x' x 20, 'X' x 20,
    'Word7', 'Word7', '[', '_', '`', '^';
my %pos; $pos{\$w[$_]} = $_ for 0 .. $#w;
sub ids { join ',', map { $pos{\$_} // '?' } @_[0 .. 24] }
print ids(sort { lc($a) cmp lc($b) } @w), "\n";
print ids(sort { lc($b) cmp lc($a) } @w), "\n";
print ids(sort { uc($a) cmp uc($b) } @w), "\n";
print ids(sort { uc($a) cmp uc($b) || $a cmp $b } @w), "\n";
print ids(sort { lc($a) cmp lc($b) or $b cmp $a } @w), "\n";
print ids(sort { lc($a) cmp lc($b) || uc($b) cmp uc($a) } @w), "\n";
print ids(sort { $a cmp $b || lc($a) cmp lc($b) } @w), "\n";
print ids(reverse sort { lc($a) cmp lc($b) } @w), "\n";
# a mix of cases the block reads differently: lc of $a against uc of $b
print ids(sort { lc($a) cmp uc($b) } @w[0 .. 40]), "\n";
# lc over the whole comparison, as `lc $a cmp lc $b` parses
print join(',', map { $pos{\$_} } sort { lc $a cmp lc $b } @w[0 .. 40]), "\n";
my @in = @w;
@in = sort { lc($a) cmp lc($b) } @in;
print "@in[0 .. 9]\n";
{ package Other; our @s = sort { lc($a) cmp lc($b) } @w[0 .. 30]; print "@s[0 .. 5]\n" }

# the block runs for these, and gives what it gave
my @m = (@w[0 .. 30], 42, 3.5, "\x{100}b", "\x{100}A", "a\x{100}");
binmode STDOUT, ':utf8';
print join(' ', sort { lc($a) cmp lc($b) } @m), "\n";
{ use locale; print join(' ', (sort { lc($a) cmp lc($b) } @w)[0 .. 20]), "\n" }
my $n = 0;
my @c = sort { $n++; lc($a) cmp lc($b) } @w;
print "block ran: ", ($n > 0 ? 'yes' : 'no'), "\n";
print join(' ', sort { lc($a) <=> lc($b) } map { "$_" } 30, 4, 100, 7, ('8') x 20), "\n";
our $calls = 0;
{ package Ov; use overload '""' => sub { $main::calls++; $_[0][0] }, fallback => 1 }
my @o = sort { lc($a) cmp lc($b) } (map { bless [$_], 'Ov' } qw(b C a)), ('d') x 20;
print "@o[0 .. 3], stringified: ", ($calls > 0 ? 'yes' : 'no'), "\n";
{ package TA; sub TIEARRAY { bless [] } sub FETCHSIZE { 20 } sub FETCH { 'Tv' . (19 - $_[1]) } }
tie my @tied, 'TA';
print join(' ', (sort { lc($a) cmp lc($b) } @tied)[0 .. 4]), "\n";

# Numeric sorts of strings that were never read as numbers: the order, its
# stability (equal numbers in other spellings, told apart by identity), the
# numbers the strings keep afterwards, and the mixes that compare element
# by element (words, NaN, references, use integer).
use warnings;
use Dizer::Izoz;
my $seed = 3;
sub rnd { $seed = ($seed * 1103515245 + 12345) % 2147483648; $seed >> 8 }
my @s = map { my $x = rnd() % 500 - 250; (rnd() % 4 == 0 ? " $x" : rnd() % 3 == 0 ? "$x.0" : rnd() % 5 == 0 ? "${x}e0" : "$x") } 1 .. 300;
push @s, '1e3', '-0', '0', '+7', '007', ' 12 ', '4294967296', '-4294967297', '1.5e-3', 'Inf', '-Inf', '0.1', '1' x 25;
my %pos; $pos{\$s[$_]} = $_ for 0 .. $#s;
sub ids { join ',', map { $pos{\$_} // '?' } @_[0 .. 30] }
print ids(sort { $a <=> $b } @s), "\n";
print ids(sort { $b <=> $a } @s), "\n";
print ids(reverse sort { $a <=> $b } @s), "\n";
{ use integer; print ids(sort { $a <=> $b } @s), "\n"; }
my @sorted = sort { $a <=> $b } @s;
print "@sorted[0 .. 5] | @sorted[-5 .. -1]\n";
my @in = @s; @in = sort { $a <=> $b } @in; print "@in[0 .. 5]\n";
# what an element holds afterwards
my @d = ('12', '3.5', ' 8', '1e2', '-0', ('5') x 20);
@d = sort { $a <=> $b } @d;
for my $e (@d[0 .. 4]) {
    my $out = '';
    open my $save, '>&', \*STDERR or die; close STDERR; open STDERR, '>', \$out or die;
    Dump($e);
    close STDERR; open STDERR, '>&', $save or die;
    $out =~ s/0x[0-9a-f]+/0x/g;
    print $out;
}
# these compare element by element, warnings and all
$SIG{__WARN__} = sub { my $w = shift; $w =~ s/ at .*//s; print "warn: $w\n" };
print join(' ', sort { $a <=> $b } ('10', 'abc', '9', '2x', ('1') x 14)), "\n";
print join(' ', sort { $a <=> $b } ('NaN', '3', '1', '2', ('0') x 14)), "\n";
print join(' ', map { ref($_) ? 'ref' : $_ } sort { $a <=> $b } ('3', [], '1', ('2') x 14)), "\n";
my @tied;
{ package TA; sub TIEARRAY { bless [] } sub FETCHSIZE { 20 } sub FETCH { 20 - $_[1] . '' } }
tie @tied, 'TA';
print join(' ', (sort { $a <=> $b } @tied)[0 .. 4]), "\n";

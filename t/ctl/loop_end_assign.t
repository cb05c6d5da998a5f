# A loop body whose last statement assigns to a lexical: the pass ends and
# the loop steps on as ever, with temporaries freed (DESTROY before the
# next pass), scope entries undone, signals delivered and a tied or magic
# target stored through its methods.
use strict;
use warnings;

my @log;
package Obj;
sub new { my ($c, $v) = @_; push @log, "new $v"; bless { v => $v }, $c }
sub val { $_[0]{v} }
sub DESTROY { push @log, "destroy $_[0]{v}" }
package Tied;
sub TIESCALAR { bless { v => 0 }, $_[0] }
sub FETCH { push @log, "fetch"; $_[0]{v} }
sub STORE { push @log, "store $_[1]"; $_[0]{v} = $_[1] }
package main;

sub add { $_[0] + $_[1] }
sub flush { print join(', ', @log), "\n"; @log = () }

# counted loop, call result and element kept
my ($s, @a) = (0, 10, 20, 30, 40);
for my $i (0 .. 3) { $s = add($s, $i & 7) }
print "$s\n";
my $e;
for my $i (0 .. 3) { $e = $a[$i] }
print "$e\n";
my @kept;
for my $i (1 .. 3) { push @kept, \$s; $s = $i * 2 }
print join(' ', map { $$_ } @kept), " $s\n";

# a loop variable held elsewhere gets a value of its own each pass; the
# last value of the range and nested loops
my @refs;
for my $i (1 .. 3) { push @refs, \$i; $s = $i }
print join(' ', map { $$_ } @refs), " $s\n";
for my $i (2147483645 .. 2147483647) { $s = $i }
print "$s\n";
my $sum = 0;
for my $i (1 .. 3) { for my $j (1 .. $i) { $sum = $sum + $j; $e = $sum } $s = $e }
print "$s\n";
for my $i (reverse 1 .. 3) { $s = $i }
for my $i (1 .. 0) { $s = 'never' }
print "$s\n";

# a temporary object freed at each pass end, before the next pass starts
for my $i (1 .. 3) { push @log, "pass $i"; $s = Obj->new($i)->val }
push @log, "after";
flush();

# a lexical of the body freed at each pass end
for my $i (1 .. 2) { my $o = Obj->new($i); push @log, "pass $i"; $s = $o->val }
flush();

# local undone at the pass end
our $g = 'outer';
for my $i (1 .. 2) { push @log, "g=$g"; local $g = "in$i"; $s = $g }
push @log, "g=$g";
flush();

# while and C-style loops, next and last
my $n = 0;
while ($n < 4) { $n++; next if $n == 2; $s = $a[$n - 1] }
print "$n $s\n";
for (my $k = 0; $k < 5; $k++) { last if $k == 3; $s = $k }
print "$s\n";
my $w = 0;
$s = 0;
until ($w >= 3) { $w++; $s = $s . $w }
print "$s\n";

# a signal raised in a pass is handled before the next one
my $got = 0;
$SIG{USR1} = sub { push @log, "signal"; $got++ };
for my $i (1 .. 3) { push @log, "pass $i"; $s = $i == 2 ? kill('USR1', $$) : 0 }
push @log, "got $got";
flush();

# tied and magic targets
tie my $t, 'Tied';
for my $i (1 .. 2) { $t = $i * 3 }
push @log, "t=$t";
flush();
my $str = 'abc';
for my $i (0 .. 2) { $s = substr($str, $i, 1) }
print "$s\n";
for my $i (1 .. 2) { $s = $i; $s = undef }
print defined $s ? "defined\n" : "undef\n";

# The statement after an arithmetic one, a counter step or a branch on a
# comparison reports its own line: in warnings, dies and caller, and the
# temporaries a statement makes are gone at the next.
use warnings;
my @out;
sub clean { (my $m = $_[0]) =~ s/ at \S+ line/ at line/; $m =~ s/\.?\n\z//; $m }
$SIG{__WARN__} = sub { push @out, 'warn: ' . clean($_[0]) };
sub where { (caller)[2] }
my ($a, $b, $u, $i) = (1.5, 2, undef, 0);
my $x = $a * $b;
my $y = $x + $u;
$x = $a * $b;
push @out, 'line ' . where();
$x = $a + 1;
warn "after add";
$x = $a - $b;
eval { die "dies" };
push @out, 'died: ' . clean($@);
while ($i < 2) {
    $i++;
    push @out, 'loop ' . where();
}
for my $k (1 .. 2) {
    push @out, "foreach $k " . where();
}
for (my @list = (3, 4)) { push @out, "list $_ " . where() }
if ($a < 2) {
    push @out, 'branch ' . where();
}
unless ($a > 2) { push @out, 'unless ' . where() }
my $z = $a > 1 ? where() : 0;
push @out, "cond $z";
$x = $a % 1 + $i;
push @out, 'mod ' . where();
my $s = 0;
$s += $a * $b;
push @out, "sum $s " . where();
$s -= ($a * $b) + ($u // 0);
$s = ($a * $b) - $u;
push @out, "diff $s " . where();
$s *= $b - 1;
$s /= $a + 0.5;
$s %= $b + 1;
push @out, "ops $s " . where();
{
    package Temp;
    my $count = 0;
    sub new { $count++; bless [] }
    sub DESTROY { $count-- }
    sub live { $count }
}
$x = $a * $b + (Temp->new ? 1 : 0);
push @out, 'temps ' . Temp::live();
$x = $a * $b;
push @out, 'temps ' . Temp::live();
print "$_\n" for @out;

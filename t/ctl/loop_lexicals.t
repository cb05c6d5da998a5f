# Lexicals introduced in a loop body start each pass undefined, whatever
# the last pass left in them; what they referred to is released at the end
# of the pass (the last reference destroys it there), and a lexical that
# something else still holds is replaced rather than cleared.
use Scalar::Util qw(weaken);
our @log;
package Obj;
sub new { bless { n => $_[1] }, $_[0] }
sub DESTROY { push @main::log, "destroy $_[0]{n}" }
package main;

my $kept = Obj->new('kept');
my (@subs, @refs);
for my $i (1 .. 3) {
    my ($n, $s, $d, $u, $r, $k, $w);
    push @log, join ',', map { defined $_ ? "[$_]" : 'undef' } $n, $s, $d, $u, $r, $k, $w;
    ($n, $s, $d) = ($i, "s$i", $i + 0.5);
    $s .= "x" x $i;
    $r = Obj->new("pass$i");
    $k = $kept;
    $w = $r;
    weaken($w);
    my $c = $i * 10;
    push @subs, sub { $c };
    my $h = "held$i";
    push @refs, \$h;
    push @log, "end $i";
}
push @log, 'after: ' . join(',', map { $_->() } @subs) . ' ' . join(',', map { $$_ } @refs);
undef $kept;
print "$_\n" for @log;

# a while body and a bare block clear the same way
my $j = 0;
my @seen;
while ($j < 3) {
    my $x;
    my $o;
    push @seen, defined $x ? "x=$x" : 'x undef';
    $x = $j++;
    $o = Obj->new("w$j") if $j == 2;
}
{ my $b = Obj->new('block'); push @seen, 'in block' }
push @seen, @log[-2, -1];
print "@seen\n";

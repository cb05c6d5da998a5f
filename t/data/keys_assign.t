# `my @k = keys %h`: each element a plain string of its own, in the
# hash's order, the iterator reset; the forms that take the general way.
use B;
sub flags { my $o = B::svref_2object(\$_[0]); sprintf "%x/%d/%d%s", $o->FLAGS, $o->CUR, $o->LEN,
    Internals::SvREADONLY($_[0]) ? "/ro" : "" }
my %h = map { $_ => 1 } qw(apple b cherry dd), "\x{263a}x";
{ my $e = "\x{e9}t"; utf8::upgrade($e); $h{$e} = 2; }
my @k = keys %h;
my @order = sort @k;
print scalar(@k), " ", join(",", map { flags($_) } sort @k), "\n";
print join(",", keys %h) eq join(",", @k) ? "same order\n" : "order differs\n";
$k[0] .= "!";
print exists $h{$k[0]} ? "shared\n" : "own copy\n";

# the iterator is reset: each starts from the first key again
each %h; each %h;
my @again = keys %h;
my ($first) = each %h;
print $first eq $again[0] ? "reset\n" : "not reset\n";

# placeholders of a restricted hash are skipped
use Hash::Util qw(lock_keys unlock_keys);
my %r = (a => 1, b => 2, c => 3);
lock_keys(%r);
delete $r{b};
my @rk = keys %r;
print join(",", sort @rk), " ", scalar(@rk), "\n";
unlock_keys(%r);

# in a loop: a fresh array each time; a closure keeps its own
my @subs;
for my $n (1 .. 3) {
    my %l = map { $_ => 1 } 1 .. $n;
    my @lk = keys %l;
    push @subs, sub { scalar @lk };
}
print join(",", map { $_->() } @subs), "\n";

# not an empty lexical array, or not a void assignment: the general way
my @full = (9, 9, 9);
@full = keys %r;
print scalar(@full), "\n";
my $count = (my @c = keys %r);
print "$count ", scalar(@c), "\n";
my @mixed = (keys %r, 'z');
print scalar(@mixed), "\n";
my $hr = \%h;
my @viaref = keys %$hr;
print scalar(@viaref), "\n";
my %none;
my @empty = keys %none;
print scalar(@empty), "\n";

package TH;
my $calls = '';
sub TIEHASH { bless { k => [qw(x y)] } } sub FIRSTKEY { $calls .= "F"; $_[0]{i} = 0; $_[0]{k}[0] }
sub NEXTKEY { $calls .= "N"; $_[0]{k}[++$_[0]{i}] }
package main;
tie my %t, 'TH';
my @tk = keys %t;
print "@tk $calls\n";

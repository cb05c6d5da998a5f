# Elements of @_ read, written, passed on and dereferenced: @_ aliases
# the caller's values, so each form sees and changes those values, and
# one freed since the call is missing.
use strict;
use warnings;
$SIG{__WARN__} = sub { print "warn: $_[0]" };

sub show { join ",", map { defined $_ ? $_ : "u" } @_ }

# reading: in range, past the end, from the end
sub pick { ($_[0], $_[1], $_[2], $_[-1], $_[-3]) }
print show(pick(1, 2)), "\n";
print show(pick(qw(a b c d))), "\n";
print show(pick()), "\n";

# writing through the alias, and into a new element
sub bump { $_[0]++; $_[1] .= "!"; $_[3] = "new"; scalar @_ }
my ($n, $s) = (5, "hi");
print bump($n, $s), " $n $s\n";
eval { bump(1, "x") };
print "constant: $@";

# an element passed on to another call, and as an invocant
sub inner { $_[0] = "set by inner" }
sub outer { inner($_[0]); $_[0] }
my $v = "before";
print outer($v), " / $v\n";
{ package Obj; sub name { "Obj(" . $_[0]{id} . ")" } sub via { $_[0]->name } }
print Obj::via(bless { id => 7 }, 'Obj'), "\n";

# dereferences vivify the caller's variable
sub fill { $_[0]{k} = "hv"; $_[1][2] = "av"; ${ $_[2] } = "sv" }
my ($h, $a, $r);
$r = \my $target;
fill($h, $a, $r);
print "$h->{k} $a->[2] $target\n";

# an argument whose value goes away during the call
our @g = (10, 20, 30);
sub drop { @g = (); my @seen = (defined $_[0] ? $_[0] : "u", defined $_[1] ? $_[1] : "u"); "@seen" }
print drop($g[0], $g[1]), "\n";
@g = (10, 20);
sub drop_and_set { @g = (); $_[0] = "kept"; defined $_[0] ? $_[0] : "u" }
print eval { drop_and_set($g[0]) } // "died: $@", "\n";
my %hh = (a => 1);
sub drop_hash { %hh = (); $_[0] }
print show(drop_hash($hh{a})), "\n";

# undef, a literal and a missing element as arguments
sub kinds { show($_[0], $_[1], $_[2]) . " " . join(",", map { defined $_[$_] ? 1 : 0 } 0 .. 2) }
my @short = (1);
print kinds(undef, 3, $short[5]), "\n";
sub set_missing { $_[0] = "vivified" }
set_missing($short[3]);
print show(@short), "\n";

# references to elements, localized elements, and &name; sharing @_
sub refs { my $x = \$_[0]; $$x = "via ref"; \$_[1] }
my ($p, $q) = ("p", "q");
my $qr = refs($p, $q);
print "$p ", ($qr == \$q ? "same" : "other"), "\n";
sub shared { &bump }
my $m = 1;
print shared($m, my $t = "t"), " $m\n";
our @arr = (1, 2, 3);
sub loc { local $_[0] = "local"; inner2() . " " . $_[0] }
sub inner2 { $arr[0] }
print loc($arr[0]), " $arr[0]\n";

# tied values: read once per use, stored through
{
    package Count;
    sub TIESCALAR { my $v = 0; bless \$v }
    sub FETCH { ${ $_[0] }++ }
    sub STORE { ${ $_[0] } = $_[1] * 10 }
}
tie my $tv, 'Count';
sub twice { ($_[0], $_[0]) }
print show(twice($tv)), "\n";
sub store { $_[0] = 4 }
store($tv);
print "$tv\n";

# a string index and a fractional one
sub by_string { my $i = "1"; my $f = 1.7; ($_[$i], $_[$f]) }
print show(by_string("x", "y")), "\n";

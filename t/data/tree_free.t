# Freeing trees of arrays: destructors run in the same order and at the
# same moment, shared and weakly held parts survive, odd elements are let
# go of as any value is.
use Scalar::Util qw(weaken);

package Obj;
my @log;
sub new { my ($c, $n) = @_; bless [$n], $c }
sub DESTROY { push @log, "D$_[0][0]" }
package Keep;
our @kept;
sub new { my ($c, $n) = @_; bless { n => $n }, $c }
sub DESTROY { push @kept, $_[0] unless $_[0]{seen}++; push @log, "K$_[0]{n}" }
package Tied;
sub TIEARRAY { bless [] }
sub FETCHSIZE { 2 }
sub FETCH { "f$_[1]" }
sub DESTROY { push @log, "T" }
package main;

sub tree {
    my ($d, $tag) = @_;
    return [Obj->new("$tag")] unless $d;
    return [tree($d - 1, "${tag}l"), tree($d - 1, "${tag}r")];
}
sub show { print "$_[0]: @log\n"; @log = () }

# leaves holding objects, freed by a temporary, by undef and by scope exit
{ my $n = 0; $n++ for tree(2, "t"); }
show("temporary");
my $t = tree(2, "u");
undef $t;
show("undef");
{ my $s = tree(1, "s"); push @log, "in" }
show("scope");

# a subtree held elsewhere lives on; a weak reference to one goes undef
$t = tree(2, "w");
my $shared = $t->[1];
my $weak = $t->[0];
weaken($weak);
undef $t;
show("shared");
print "shared kept: ", scalar(@$shared), " weak: ", defined($weak) ? "set" : "undef", "\n";
undef $shared;
show("shared gone");

# elements that are not numbers or plain references
my @holes;
$#holes = 3;
$holes[1] = Obj->new("h");
$t = [\@holes, "str", 1.5, undef, \"lit", sub { 1 }, \my $x, [\[Obj->new("rr")]]];
undef @holes;
undef $t;
show("mixed");

# a destructor that keeps its object, and one inside a tied array
$t = [[Keep->new(1)], [Obj->new("a")], [Keep->new(2)]];
undef $t;
show("resurrect");
print "kept: ", join(",", map { $_->{n} } @Keep::kept), "\n";
@Keep::kept = ();
show("released");
{
    tie my @ta, 'Tied';
    $t = [\@ta, [Obj->new("b")]];
    undef $t;
}
show("tied");

# an element freed while its array is being freed sees the array as
# before; the same reference twice in one array
my $leaf = Obj->new("twice");
$t = [$leaf, [$leaf], $leaf];
undef $leaf;
undef $t;
show("twice");

# a deep chain with an object at the bottom
$t = [];
my $p = $t;
for (1 .. 100_000) { $p->[0] = [$_]; $p = $p->[0] }
$p->[1] = Obj->new("bottom");
undef $p;
undef $t;
show("deep");

# heads freed in the same order are reused in the same order
{
    my @addr;
    my $walk;
    $walk = sub { my $n = shift; push @addr, 0 + $n; ref $n->[0] eq 'ARRAY' and $walk->($_) for @$n };
    $t = tree(3, "a");
    $walk->($t);
    my %at;
    @at{@addr} = (0 .. $#addr);
    undef $t;
    @log = ();
    my @new = map { [] } 1 .. 8;
    print "reuse: ", join(" ", map { $at{0 + $_} // "-" } @new), "\n";
    undef $walk;
}

# small arrays' element blocks grown past their size class, cut back and
# freed among strings of the same sizes
{
    my (@keep, @strs);
    for my $n (0 .. 11) {
        my $r = [($n) x ($n % 3), [$n]];
        push @$r, 1 .. $n;
        push @strs, "s" x (4 * $n) . "$n";
        splice @$r, 2 if $n % 4 == 1;
        $#$r = 0 if $n % 4 == 2;
        push @keep, $r if $n % 2;
        undef $strs[-2] if $n % 3 == 0 && @strs > 1;
    }
    print "grown: ", join(" ", map { scalar(@$_) . ":" . join(",", map { ref $_ ? "[$_->[0]]" : $_ } @$_) } @keep), "\n";
    print "strs: ", join(",", map { defined $_ ? length $_ : "u" } @strs), "\n";
}

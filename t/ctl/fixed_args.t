# Calls whose arguments each give one value (sums, elements, constants,
# conditionals): the sub sees them in @_, aliased where they are
# variables, in every context, whatever the name holds at the call.
use warnings;
use Scalar::Util ();
$SIG{__WARN__} = sub { print "warn: $_[0]" };
sub show { print join(" ", map { defined $_ ? $_ : "u" } @_), "\n" }
sub args { my $w = wantarray ? "list" : defined(wantarray) ? "scalar" : "void"; return "$w(" . join(",", map { $_ // "u" } @_) . ")" }
my ($a, @a, %h) = (5);
@a = (1, 2, 3);
%h = (k => "v");
my @r = args($a + 1);
show(scalar(args($a + 1)), @r, scalar(args($a - 1, $a[1], $h{k})), scalar(args(1 < 2 ? "y" : "n", -$a)));
args($a * 2) for 1 .. 2;
sub four { return scalar(@_) }
show(four($a + 0, $a + 1, $a + 2, $a + 3), four($a[0], $h{k}), four(undef), four(length "abc"));

# elements and lexicals passed are aliases; new elements spring into being
sub bump { $_[0]++; $_[1] .= "!" if @_ > 1; return }
bump($a[0], $h{k});
bump($a[5]);
bump($h{new}, $a[2]);
show("@a[0 .. 2]", $a[5], $h{k}, $h{new}, scalar(@a));

# arguments that call, die or warn while they are worked out
sub inc { return $_[0] + 1 }
sub twice { return 2 * $_[0] }
show(twice(inc(1) + inc(2)), inc(twice(3) - 1), twice($a[0] ? inc($a[1]) : 0));
show(eval { twice($a + die "in arg\n") } // "died: $@");
{ no warnings; show(twice(undef() + 1), inc($h{missing} . "")); }
show(twice(my $u + 1));
my $t = 0;
sub rec { my $n = shift; return $n <= 0 ? 0 : 1 + rec($n - 1) }
$t += rec($_ * 2) for 1 .. 3;
show($t, rec(3 - 1));

# tied elements are fetched once, where the value is passed
package TH;
my $fetches = 0;
sub TIEHASH { return bless {}, $_[0] }
sub FETCH { $fetches++; return "f$_[1]" }
package main;
tie my %th, "TH";
show(args($th{x}), args($th{y}, $th{z}), $fetches);

# whatever the name holds at the call: a stub, AUTOLOAD, a native sub,
# a redefinition, nothing
sub later;
our $AUTOLOAD;
sub AUTOLOAD { return "auto($AUTOLOAD @_)" }
show(later($a + 1), later($a[0], $h{k}));
{ no warnings 'redefine'; eval 'sub later { "defined @_" }'; }
show(later($a + 1));
undef &AUTOLOAD;
show(utf8::is_utf8("a" . "b") ? "utf8" : "bytes", Scalar::Util::reftype([1] ? [2] : {}));
sub swap { no warnings 'redefine'; *swap = sub { "second(@_)" }; return "first(@_)" }
show(swap($a + 1), swap($a + 2));
sub gone { "here" }
undef &gone;
show(eval { gone($a + 1); 1 } ? "ran" : "died: $@");

# what caller and @DB::args see of such a call
sub peek { package DB; my @c = caller(1); no warnings "once"; return "$c[3](" . join(",", @DB::args) . ")" }
sub outer { return peek() }
show(outer($a + 1, $a[0], "c"));
sub lines { my @c = caller; return "line $c[2]" }
show(lines(1 +
    2));

# lexicals leading the arguments are aliases too; calls for a list
my ($p, $q, $w) = (1, 2, 3);
sub bump_all { $_++ for @_; return join ",", @_ }
show(bump_all($p), bump_all($p, $q + 0), bump_all($p, $q, $w), bump_all($p, $q, $w, $p + 0), $p, $q, $w);
show(args($p & 6, $q | 8, $w << 2), args($w % 2, $w ^ 1, $w >> 1), scalar(args($p, $q x 2)));
sub tree { my $d = shift; return [] unless $d; $d--; return [tree($d), tree($d)] }
sub count { my $t = shift; return 1 unless @$t; return 1 + count($t->[0]) + count($t->[1]) }
my @forest = (tree(2), tree($p - 1), tree($q));
show(scalar(@forest), map { count($_) } @forest);
sub listy { return (@_, scalar(@_)) }
my @ll = (listy($p), listy($p + 1, $q), listy($p, $q, $w));
show(@ll);

# constants that stand for lists are not one value
use constant PAIR => (1, 2);
use constant NONE => ();
use constant FIVE => 5;
sub cnt { return scalar(@_) . ":@_" }
sub ret_pair { return PAIR }
sub ret_none { return NONE }
show(cnt(PAIR), cnt(PAIR, FIVE), cnt(NONE), cnt(FIVE + 1), scalar(my @rp = ret_pair()), scalar(my @rn = ret_none()));

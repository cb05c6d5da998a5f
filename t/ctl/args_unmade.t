# Every way of reaching the arguments of a sub that takes them with
# `my (...) = @_;` first: names, globs, callbacks, traces and jumps all
# see the same values.
use Carp ();
use List::Util qw(first);

# results, contexts, counts of arguments, aliasing through the caller
sub two { my ($a, $b) = @_; return $a . "," . (defined $b ? $b : "u") }
sub list { my ($a, $b) = @_; return ($b, $a) }
sub none { my ($a) = @_; return }
sub last_value { my ($a, $b) = @_; $a * $b }
sub empty_end { my ($a) = @_; if ($a) { } }
print two(1, 2), " ", two(3), " ", two(4, 5, 6), "\n";
my @l = list(7, 8, 9);
print "@l ", scalar(my @e = none(1)), " ", last_value(6, 7), " [", scalar(empty_end(0)), "]\n";
print join("|", map { two($_, $_ * 2) } 1 .. 3), "\n";
my $r = eval { sub { my ($x) = @_; die "no $x\n" }->("way"); 1 };
print "died: $@";
sub deep { my ($n, $acc) = @_; return $n ? deep($n - 1, $acc + $n) : $acc }
print deep(50, 0), "\n";

# @DB::args and Carp's traces show every argument passed
sub traced { my ($a) = @_; return inner() }
sub inner { package DB; my @c = caller(1); return "$c[3](@DB::args)" }
print traced("p", "q"), "\n";
sub confessing { my ($a, $b) = @_; eval { Carp::confess("why") }; return $@ }
my $trace = confessing("x", 42, "extra");
$trace =~ s/ at \S+ line \d+\.?//g;
print $trace;

# reaching the current @_ from elsewhere makes it first
sub bare_call { my ($a) = @_; return &seen }
sub seen { return "seen(@_)" }
print bare_call("b1", "b2"), "\n";
sub callback { my ($a) = @_; return first { $_ eq $_[1] } qw(x y z) }
print callback("cb", "y") // "undef", "\n";
sub by_name { no strict 'refs'; my ($a) = @_; my $n = "_"; return "@$n" }
print by_name("n1", "n2"), "\n";
our $glob = *_;
sub by_glob { my ($a) = @_; return scalar(@{*$glob}) . ":@{*$glob}" }
print by_glob("g1", "g2", "g3"), "\n";
sub by_ref { my ($a) = @_; my $g = \*_; return "@{*$g}" }
print by_ref("r1"), "\n";
sub by_code { my ($a) = @_; "abc" =~ /(?{ $main::seen = "@_" })b/; return $main::seen }
{ use re 'eval'; print by_code("c1", "c2"), "\n"; }
sub by_sort { my ($a) = @_; return join ",", sort cmp_args 3, 1, 2 }
sub cmp_args { $main::sorted = "@_"; $a <=> $b }
print by_sort("s1"), " [$main::sorted]\n";
sub replace_args { no strict 'refs'; my ($a) = @_; *{"_"} = [9, 9]; return "@_" }
my @outer = (1);
sub outer_args { my $got = replace_args("x"); return "$got/@_" }
print outer_args("o1", "o2"), "\n";
sub goes_to { my ($a) = @_; eval 'goto &seen'; }
print goes_to("t1"), "\n";
sub evals { my ($a) = @_; return eval '"@_"' }
print evals("e1", "e2"), "\n";

# once a glob shares @_'s body, the frames below get theirs in order
sub share_below { my ($a) = @_; return share_inner("i1") . " / " . "@main::alias" }
sub share_inner { my ($a) = @_; *main::alias = *_; return "@main::alias" }
print share_below("o1", "o2"), "\n";
sub after_share { my ($a, $b) = @_; return "@main::alias" }
print after_share("a1", "a2"), "\n";

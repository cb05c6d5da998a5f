# Lexicals passed to a call are the arguments themselves (aliases in @_),
# however many lead the list and whatever follows them; lexicals that are
# introduced or dereferenced in the list keep their own steps.
sub bump { $_++ for @_; return scalar @_ }
my ($a, $b, $c, $d) = (1, 10, 100, 1000);
print bump($a), " $a\n";
print bump($a, $b), " $a $b\n";
print bump($a, $b, $c), " $a $b $c\n";
print bump($a, $b, $c, $d), " $a $b $c $d\n";
print bump($a, $c * 1, $b), " $a $b\n";
my @l = (7, 8);
print bump($a, @l, $b), " $a @l $b\n";

# introduced, autovivified and code-holding lexicals among the arguments
sub show { join ",", map { defined $_ ? (ref $_ || $_) : "u" } @_ }
print show(my $new, $a), "\n";
print show($a, my $n2 = 4), "\n";
my ($h, $r);
print show($h->{k}, $r->[1]), " ", ref $h, " ", ref $r, "\n";
my $code = sub { "code(@_)" };
print $code->($a, $b), " ", &$code($c), "\n";
{ package P; sub m { my $s = shift; return (ref($s) || $s) . "(@_)" } }
my $o = bless {}, 'P';
print $o->m($a, $b), " ", P->m($c), "\n";

# the same lexical twice, and a list that grows the stack
sub same { $_[0] .= "x"; return "$_[0] $_[1]" }
my $s = "s";
print same($s, $s), "\n";
sub deep { my ($n, $x, $y) = @_; return $n ? deep($n - 1, $y, $x) : "$x$y" }
print deep(5000, "p", "q"), "\n";

# a caller's lexicals seen from the callee's caller frame
sub peek { package DB; my @c = caller(0); return "@DB::args" }
sub outer { my ($u, $v) = @_; return peek($v, $u) . " " . (caller(0))[3] }
print outer("one", "two"), "\n";

# two or three lexicals as the whole list, for a value: subs with a body,
# native ones, stubs resolved by AUTOLOAD and missing ones
sub sum2 { $_[0] + $_[1] }
sub cat3 { my $s = join "-", @_; $_[2] = "set"; $s }
my ($x, $y, $z) = (2, 3, "z");
my $r2 = sum2($x, $y);
my $r3 = cat3($x, $y, $z);
print "$r2 $r3 $z\n";
use List::Util ();
my $m2 = List::Util::max($x, $y);
my $m3 = List::Util::min($y, $x, $y);
print "$m2 $m3\n";
sub later;
our $AUTOLOAD;
sub AUTOLOAD { my $n = $AUTOLOAD; $n =~ s/.*:://; return "auto $n(@_)" }
my $r4 = later($x, $y);
print "$r4\n";
my $r5 = eval { no warnings; my $c = Missing::sub2($x, $y); 1 } ? "called" : $@ =~ /^(Undefined subroutine [^ ]+)/ ? $1 : $@;
print "$r5\n";

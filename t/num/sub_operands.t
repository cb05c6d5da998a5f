# The arithmetic and comparisons a small recursive sub runs on its
# argument: a lexical minus or plus a constant handed to a call, a
# comparison with a constant choosing a branch, the same over two
# lexicals, and the sum of two call results.  Each form reuses its op's
# target across the table, so the target goes from integer to double to
# string-born values and back; the value, the flags left on it, warnings,
# magic and overloading must stay what the ops always gave.
use warnings;
use B;

my @warn;
$SIG{__WARN__} = sub { my $w = $_[0]; $w =~ s/ at .* line \d+\.\n//s; push @warn, $w };

sub shape { sprintf "%s:%x", ref(B::svref_2object(\$_[0])), B::svref_2object(\$_[0])->FLAGS & 0x8000ff00 }
sub show { defined $_[0] ? "$_[0]" : 'undef' }
# the argument as passed: the op's target itself
sub seen { show($_[0]) . ' ' . shape($_[0]) }
sub id { $_[0] }

package Count;
sub TIESCALAR { my ($c, $v) = @_; bless { v => $v, n => 0 }, $c }
sub FETCH { $_[0]{n}++; $_[0]{v} }
sub STORE { $_[0]{v} = $_[1] }

package Num;
use overload
    '-'   => sub { my ($l, $r, $sw) = @_; "sub($l->{v}," . (ref $r ? $r->{v} : $r) . ($sw ? ',sw' : '') . ')' },
    '+'   => sub { my ($l, $r) = @_; "add($l->{v}," . (ref $r ? $r->{v} : $r) . ')' },
    '<'   => sub { my ($l, $r, $sw) = @_; "lt($l->{v},$r" . ($sw ? ',sw' : '') . ')' },
    '""'  => sub { "Num($_[0]{v})" };
sub new { bless { v => $_[1] }, $_[0] }

package Numify;
use overload '0+' => sub { $_[0]{v} }, fallback => 1;
sub new { bless { v => $_[1] }, $_[0] }

package main;

sub forms {
    my $n = shift;
    my @r = (seen($n - 1), seen($n + 1), seen($n - 2147483647), seen($n + 2147483647),
        ($n < 2 ? 'lt' : 'ge'), ($n < -1 ? 'lt' : 'ge'), ($n >= 0 ? 'ge' : 'lt'),
        ($n == 10 ? 'eq' : 'ne'), seen(id($n) + id(1)), seen(id($n) + id($n)),
        seen(id($n) - id(-1)));
    return join ' | ', @r;
}

my @values = (0, 1, 2, -1, -2, 10, 2147483647, 2147483646, -2147483648, -2147483647,
    4294967295, 2147483648, 0.5, -0.5, 2.0, 1e300, 9**9**9, "10", " 3 ", "abc", "",
    "0 but true", "1e3", undef, 3, 2147483647);
for my $v (@values) {
    @warn = ();
    my $line = forms($v);
    print show($v), ': ', $line, (map { " <$_>" } @warn), "\n";
}

# two lexicals, every pair through the same ops and targets
sub pair {
    my ($x, $y) = @_;
    return join ' | ', seen($x + $y), seen($x - $y), ($x < $y ? 'lt' : 'ge'),
        ($x == $y && 'eq'), ($x != $y || 'same');
}
my @pairs = (1, -1, 2147483647, -2147483648, 4294967295, 0.5, 1.5, -2.25, 2.0, 1e300, "abc", undef, "7");
for my $x (@pairs) {
    for my $y (@pairs) {
        @warn = ();
        my $line = pair($x, $y);
        print show($x), ' ', show($y), ': ', $line, (map { " <$_>" } @warn), "\n";
    }
}

# magic and overloading, each once per form
{
    tie my $t, 'Count', 5;
    my @r = ($t - 1, $t + 1, $t < 2 ? 'lt' : 'ge', id($t) + id(1), $t + $t, $t < $t ? 'lt' : 'ge');
    print "tied: @r fetches ", tied($t)->{n}, "\n";
    (tied $t)->{v} = undef;
    @warn = ();
    @r = (show($t - 1), $t < 2 ? 'lt' : 'ge');
    print "tied undef: @r fetches ", tied($t)->{n}, (map { " <$_>" } @warn), "\n";
}
for my $o (Num->new(4), Numify->new(7), Numify->new(2147483647)) {
    my $n = $o;
    my $m = 3;
    print ref($o), ': ', join(' | ', map { show($_) } $n - 1, $n + 1, $n < 2 ? 'lt' : 'ge',
        id($n) + id(1), id(1) + id($n), $n + $m, $m - $n, $m < $n ? 'lt' : 'ge'), "\n";
}

# the recursion these forms come from, at several depths and over doubles
sub fib { my $n = shift; return $n < 2 ? $n : fib($n - 1) + fib($n - 2) }
print join(' ', map { fib($_) } 0, 1, 2, 10, 20, 2.5, -3, "7"), "\n";
sub tri { my $n = shift; return $n < 1 ? 0 : $n + tri($n - 1) }
print join(' ', tri(100), tri(1.5), tri(65535), seen(tri(92682) + tri(1))), "\n";

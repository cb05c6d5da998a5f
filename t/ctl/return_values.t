# Values handed back by subs: each kind of number, through return and as
# the last value, in scalar and list context, at depth 1 and in a
# recursion; the caller always gets a copy it can change alone.
my @vals = (7, -3, 4294967295, 2147483647, -2147483648, 0.5, -1.25e-300, 1e300, "12", "x");
our $g;
sub ret_g   { return $g }
sub last_g  { $g }
sub ret_lex { my $v = $_[0]; return $v }
sub ret_two { my ($a, $b) = @_; return ($a, $b) }
sub deep    { my ($n, $v) = @_; return $n ? deep($n - 1, $v) : $v }
sub deep_lex { my ($n, $v) = @_; my $w = $v; return $n ? deep_lex($n - 1, $v) . "" : $w }
for my $v (@vals) {
    $g = $v;
    my @got = (ret_g(), last_g(), ret_lex($v), (ret_two($v, $v))[1], deep(5, $v), deep_lex(3, $v));
    print join(" ", $v, map { $_ eq $v ? "ok" : "BAD($_)" } @got), "\n";
    my $r = ret_g();
    $r .= "!";
    print "copy: $g $r\n";
}
# the unsigned maximum stays unsigned after the copy, the float stays a float
printf "%s %s %s\n", ret_lex(4294967295) + 0, ret_lex(4294967295) - 1, ret_lex(0.1) * 3;
# a lexical returned from a recursion keeps each level's own value
sub count_down { my $n = shift; return $n if $n == 0; my $x = count_down($n - 1); return $x + $n }
print count_down(10), "\n";

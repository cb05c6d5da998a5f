# split ' ' and split /^/-free whitespace fields: which bytes separate,
# leading and trailing runs, limits, counts and the character paths
sub show { join '|', map { defined $_ ? "<$_>" : 'undef' } @_ }
my @cases = (
    "  x  y\tz \n", "a\tb\nc\fd\re f", "a\x0bb", "a\xa0b", "", "   ", " \t\n", "x",
    "x ", " x", "one  two   three    ", "\r\n\r\nw\r\n",
);
for my $s (@cases) {
    (my $name = $s) =~ s/([^\x21-\x7e])/sprintf '\\x%02x', ord $1/ge;
    printf "%-28s %s\n", "\"$name\"", show(split ' ', $s);
}
for my $lim (-1, 0, 1, 2, 3, 10) {
    printf "limit %2d: %s\n", $lim, show(split ' ', "  a b  c   ", $lim);
}
my $n = () = split ' ', " p q  r ";
my $count = split ' ', " p q  r ";
print "count $n $count\n";
our @into;
@into = split ' ', "  in to   arr ";
print "array: ", show(@into), "\n";
$_ = "  from  topic ";
print "topic: ", show(split), "\n";
my $u = "\x{100} a\x{2003}b\x{a0}c\x{85}d";
print "utf8: ", join('|', map { sprintf '%vx', $_ } split ' ', $u), "\n";
{
    use locale;
    print "locale: ", show(split ' ', " l1\tl2\x0bl3 "), "\n";
}
my $str = "x y";
my @w = split ' ', $str;
$w[0] .= "!";
print "copies: $str ", show(@w), "\n";

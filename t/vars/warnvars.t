# $^W, ${^WARNING_BITS}, @INC and %INC.
$SIG{__WARN__} = sub { print "warned: $_[0]" };
print "W: $^W\n";
{ local $^W = 1; my $x; my $y = "a" . $x; }
print "W back: $^W\n";
{ my $x; my $y = "b" . $x; print "quiet\n"; }
my ($none, $bits);
BEGIN { $none = ${^WARNING_BITS} }
print "no bits: ", ($none =~ /\A\0+\z/ ? "ok" : "not ok"), "\n";
{
    use warnings;
    BEGIN { $bits = ${^WARNING_BITS} }
    print "all bits: ", (length($bits) > 0 && $bits =~ /\A\x55+\z/ ? "ok" : "not ok " . unpack("H*", $bits)), "\n";
}
{
    no warnings;
    BEGIN { ${^WARNING_BITS} = $bits }
    my $x; my $y = "d" . $x;
}
print "INC: ", (@INC > 0 ? "ok" : "not ok"), "\n";
require Errno;
print "INC Errno: ", ($INC{'Errno.zm'} ? "ok" : "not ok"), "\n";
{ local @INC = ('/nowhere'); eval { require No::Such::Mod }; print "require: ", ($@ =~ /\ACan't locate No\/Such\/Mod\.zm in \@INC/ ? "ok" : "not ok $@"), "\n"; }

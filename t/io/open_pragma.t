# The open pragma sets the default layers of the handles opened in its scope
my $f = "open_pragma.tmp";
sub raw_bytes { open my $h, '<:raw', $f or die; local $/; my $d = <$h>; $d =~ s/\r/\\r/g; $d =~ s/\n/\\n/g; $d }
{
    open my $h, '>:raw', $f or die; print $h "a\r\nb\r\n"; close $h;
}
{
    use open IN => ':crlf';
    open my $h, '<', $f or die;
    my @l = <$h>;
    print "IN crlf: ", join('|', map { length } @l), "\n";
    BEGIN { my $o = ${^OPEN}; $o =~ s/\0/|/; print "\${^OPEN}: [$o]\n" }
}
{
    open my $h, '<', $f or die;
    my @l = <$h>;
    print "outside the scope: ", join('|', map { length } @l), "\n";
}
{
    use open OUT => ':crlf';
    open my $h, '>', $f or die; print $h "x\ny\n"; close $h;
    print "OUT crlf wrote: ", raw_bytes(), "\n";
}
{
    use open IO => ':crlf';
    open my $h, '+<', $f or die;
    my $l = <$h>;
    print "IO crlf read: ", length($l), "\n";
}
{
    use open ':utf8';
    open my $h, '>', $f or die; print $h "\x{263a}"; close $h;
    open $h, '<', $f or die; my $c = <$h>;
    print "utf8 both ways: ", length($c), " char, ", ord($c), "\n";
}
unlink $f;
for my $bad ("use open IN => ':nosuchlayer'", "use open SIDEWAYS => ':raw'", "use open", "use open 'IN'") {
    eval $bad;
    (my $e = $@) =~ s/ at .*//s;
    print "$bad: $e\n";
}
# :std applies the layers to the standard handles too
print "std: ", `$^X -e 'use open ":std", ":utf8"; print "\\x{263a}"' | od -An -tx1`;

# A text right before $ (or \Z, \z) is only looked for where a line or the
# subject ends: at the very end, before a final newline, and under /m
# before any newline.
my @pats = ('foo$', '^foo$', 'foo\Z', 'foo\z', '\d+foo$', 'f.o$', '^.foo$',
            'foo$', '^foo$', '^\d?foo$', 'x.{0,2}foo$', '(?:fo)+o$');
my @flags = ('', '', '', '', '', '', '', 'm', 'm', 'm', '', '');
my @subjects = ("foo", "foo\n", "foo\n\n", "foo\nx", "1foo", "1foo\n", "xfoo\nfoo",
                "x1foo\n2foo", "xafoo", "fofoo\n", "\x{100}foo\n", "\x{100}x\x{101}foo");
for my $i (0 .. $#pats) {
    my $re = $flags[$i] eq 'm' ? qr/$pats[$i]/m : qr/$pats[$i]/;
    my @r;
    for my $s (@subjects) {
        my @at;
        push @at, "$-[0]-$+[0]" while $s =~ /$re/g;
        push @r, @at ? join(',', @at) : '-';
    }
    print "/$pats[$i]/$flags[$i]: @r\n";
}

# substitution and split with a tail text
my $t = "a foo\nb foo\nc foo";
(my $u = $t) =~ s/foo$/bar/;
(my $v = $t) =~ s/foo$/bar/mg;
(my $w = "$t\n") =~ s/o$/0/g;
my @f = split /o$/m, $t;
$u =~ s/\n/|/g; $v =~ s/\n/|/g; $w =~ s/\n/|/g;
print "$u\n$v\n$w\n", scalar(@f), "\n";

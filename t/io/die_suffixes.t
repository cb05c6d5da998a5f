# the texts warn and die build for a one-line program, with the handle
# suffix after a read from a bareword handle
my $f = "/tmp/die-suffixes-$$.tmp";
END { unlink $f }
open(my $o, ">", $f) or die; print $o "one\ntwo\n"; close $o;
for my $code ('warn', 'die', 'warn ""', '$@ = "E"; warn', 'eval { die "q\n" }; die',
              'open(F, "<", $ARGV[0]) or die; <F>; warn "x"',
              'open(F, "<", $ARGV[0]) or die; <F>; <F>; die',
              'open(F, "<", $ARGV[0]) or die; <F>; close F; warn "closed"',
              'open(F, "<", $ARGV[0]) or die; { local $/ = \2; <F> } warn "chunk"',
              'die "kept\n"') {
    my $out = `$^X -e '$code' $f 2>&1`;
    $out =~ s/\n(?=.)/\\n/g;
    printf "%-62s rc %3d: %s", $code, $? >> 8, $out;
}

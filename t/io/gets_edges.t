# Reading records: lines of every length around the buffer's size, the
# separators that are longer than a byte, and the other record modes.
my $file = "/tmp/zarn-gets-edges-$$";
sub with_file {
    my ($content, $code) = @_;
    open my $out, '>', $file or die "$file: $!";
    binmode $out;
    print $out $content;
    close $out;
    open my $in, '<', $file or die "$file: $!";
    binmode $in;
    my @r = $code->($in);
    close $in;
    return @r;
}
sub nl { my $x = $_[0]; $x =~ s/\n/N/g; $x }
sub shape { join ' ', map { length($_) . (substr($_, -1) eq "\n" ? 'n' : '') } @_ }

my $lines = join '', map { ('x' x $_) . "\n" } 0, 1, 59, 60, 4095, 8191, 8192, 8193, 20000, 3;
print "lines: ", shape(with_file($lines, sub { my $h = shift; <$h> })), "\n";
print "no last newline: ", shape(with_file("a\nbb\nccc", sub { my $h = shift; <$h> })), "\n";
print "nul bytes: ", join('|', map { unpack 'H*', $_ } with_file("a\0b\n\0\n\n", sub { my $h = shift; <$h> })), "\n";
print "crlf: ", join('|', map { unpack 'H*', $_ } with_file("a\r\nb\r\n", sub { my $h = shift; <$h> })), "\n";
my $big = ('y' x 8190) . "ab" . ('z' x 5) . "ab" . "tail";
for my $sep ("ab", "\n\n", "zab", "b") {
    my @r = with_file($big . "\n\nend", sub { my $h = shift; local $/ = $sep; <$h> });
    print "sep ", unpack('H*', $sep), ": ", shape(@r), "\n";
}
print "paragraphs: ", join('|', with_file("\n\np1\np1b\n\n\n\np2\n", sub { my $h = shift; local $/ = ""; map { s/\n/N/g; $_ } <$h> })), "\n";
print "slurp: ", shape(with_file($lines, sub { my $h = shift; local $/; <$h> })), "\n";
print "records: ", join('|', with_file("abcdefgh", sub { my $h = shift; local $/ = \3; <$h> })), "\n";
print "append: ", join('|', with_file("one\ntwo\n", sub { my $h = shift; my $acc = "0:"; $acc .= <$h>; $acc .= <$h>; nl($acc) })), "\n";
my @mixed = with_file("r1\nr2\nr3\n", sub { my $h = shift; my $first = <$h>; my $c = getc $h; my $rest = <$h>; ($first, $c, $rest, scalar <$h>) });
print "with getc: ", join('|', map { defined $_ ? nl($_) : 'undef' } @mixed), "\n";
print "eof count: ", scalar(() = with_file("", sub { my $h = shift; <$h> })), "\n";
unlink $file;

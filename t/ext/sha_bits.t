# Bit strings of every length class, written whole, bit by bit, in pieces
# of 3, 13 and 1000 bits, and as a 5-bit head and a long tail at an odd
# offset; expected digests come from the bit-level reference
# data/shabits.py (which writes this test's .out file).
require Digest::SHA;

my @lengths = (1, 5, 447, 448, 449, 511, 895, 896, 1023, 1017, 4999);

sub digest_of {
    my ($alg, @pieces) = @_;   # bit strings of 0 and 1
    my $s = Digest::SHA::shaopen($alg);
    for my $b (@pieces) {
        Digest::SHA::shawrite(pack("B*", $b), length($b), $s);
    }
    return Digest::SHA::Hexdigest(\$s);
}

for my $alg (1, 224, 256, 384, 512) {
    for my $n (@lengths) {
        my $data = join "", map { chr(($_ * 37 + 11) & 255) } 0 .. int(($n + 7) / 8) - 1;
        my $bits = substr(unpack("B*", $data), 0, $n);
        my $whole = Digest::SHA::shaopen($alg);
        Digest::SHA::shawrite($data, $n, $whole);
        my $want = Digest::SHA::Hexdigest(\$whole);
        my @cuts;
        my @steps = (3, 13, 1000);
        my ($pos, $k) = (0, 0);
        while ($pos < $n) {
            push @cuts, substr($bits, $pos, $steps[$k++ % 3]);
            $pos += length $cuts[-1];
        }
        my %got = (
            bitwise => digest_of($alg, split //, $bits),
            pieces  => digest_of($alg, @cuts),
            offset  => $n > 5 ? digest_of($alg, substr($bits, 0, 5), substr($bits, 5)) : $want,
        );
        my @bad = grep { $got{$_} ne $want } sort keys %got;
        print "$alg $n $want", (@bad ? " MISMATCH @bad" : ""), "\n";
    }
}

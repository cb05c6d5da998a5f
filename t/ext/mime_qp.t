# MIME::QuotedPrint: soft line breaks, escapes, binary mode, decoding of
# soft breaks and trailing white space, and random round trips.
use MIME::QuotedPrint;
use Digest::MD5;

sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
sub v { (my $x = shift) =~ s/\n/\\n/g; $x =~ s/\r/\\r/g; $x }

print join("|", map { v($_) } encode_qp("abc"), encode_qp("a=b"), encode_qp("abc \n"),
    encode_qp("abc\r\n"), encode_qp("\xe9"), encode_qp("a\nb", "\n", 1), encode_qp("a\nb", "")), "\n";
print join("|", map { v($_) } encode_qp(""), encode_qp("abc\n"), encode_qp("a \t\nb\t"),
    encode_qp("x\n", "\r\n"), encode_qp("a\nb", undef, 0), encode_qp("\0\x7f~ ")), "\n";
my $q = encode_qp(("x" x 77) . "\n");
print length($q), " ", index($q, "=\n"), "\n";

# line lengths around the limit: plain runs, a run before an escape, escapes
for my $in (("y" x 76) . "\n", ("y" x 76), ("y" x 74) . "=", ("y" x 73) . "==\n", ("=" x 30), ("y" x 200)) {
    my @lines = split /\n/, encode_qp($in);
    print join(",", map { length } @lines), " ", decode_qp(encode_qp($in)) eq $in ? "ok" : "DIFF", "\n";
}

print join("|", map { v($_) } map { decode_qp($_) }
    "a=\nb", "a= \r\nb", "a  \nb", "a  ", "=4", "=41", "a\r\n", "=4a=4A", "=\n", "= x", "=G1", "a\rb", "a=\t \nb"), "\n";

# random bytes back through both modes; no line is longer than 76
srand(42);
my ($ok, $long) = (0, 0);
for my $i (1 .. 200) {
    my $x = join "", map { chr(int(rand() * 256)) } 1 .. int(rand() * 300);
    $x .= join "", map { (" ", "\t", "\n", "a", "=", "\r")[int(rand() * 6)] } 1 .. int(rand() * 40);
    for my $bin (0, 1) {
        my $e = encode_qp($x, "\n", $bin);
        $ok++ if decode_qp($e) eq $x;
        $long += grep { length($_) > 76 } split /\n/, $e;
    }
}
print "$ok of 400 round trips, $long long lines\n";

my $u = "caf\xe9";
utf8::upgrade($u);
print encode_qp($u);
eval { encode_qp("\x{100}") };
print E();
eval { &MIME::QuotedPrint::decode_qp("a", "b") };
print E();
eval { &MIME::QuotedPrint::encode_qp() };
print E();

# decoding texts made of the pieces the decoder tells apart: escapes
# good and bad, soft breaks, white space before line ends, plain runs
{
    srand(7);
    my @pieces = ("=", " ", "\t", "\r", "\n", "A", "f", "0", "9", "G", "g", "z", "\x80", "\xff",
                  "=\n", "=\r\n", "= \n", "=4", "=4A", "=a1", "==");
    my ($ctx, $sample) = (Digest::MD5->new, "");
    for my $i (1 .. 30000) {
        my $s = join "", map { $pieces[rand @pieces] } 1 .. int(rand(40));
        my $d = decode_qp($s);
        $ctx->add(length($s), ":", $d, "\n");
        $sample .= join(",", map { sprintf "%02x", ord } split //, $d) . "\n" if $i <= 5;
    }
    print $sample, "30000 decodings: ", $ctx->hexdigest, "\n";
}

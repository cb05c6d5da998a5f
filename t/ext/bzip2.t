# bzip2 streams: round trips, flags, damaged data and argument errors
use Compress::Raw::Zlib;
use Compress::Raw::Bzip2;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z//; $e }

my $data = "hello world " x 100;
my ($bz) = Compress::Raw::Bzip2::new("Compress::Raw::Bzip2", 0, 1);
my ($c, $t) = ("", "");
my $r1 = $bz->bzdeflate($data, $c);
my $r2 = $bz->bzclose($t);
$c .= $t;
print $r1 + 0, " $r1|", $r2 + 0, " $r2|", length($c), " ", Compress::Raw::Zlib::crc32($c), " ",
    $bz->uncompressedBytes, " ", $bz->compressedBytes, " ", $bz->total_in_lo32, " ", $bz->total_out_lo32, "\n";
my $r3 = $bz->bzdeflate("more", my $x);
print "after close: ", $r3 + 0, " $r3\n";

my ($u) = Compress::Raw::Bunzip2::new("Compress::Raw::Bunzip2");
my $in = $c . "tail";
my $s = $u->bzinflate($in, my $o);
print $s + 0, " $s ", $o eq $data ? "same" : "diff", " [$in] ", $u->inflateCount, " ", $u->uncompressedBytes,
    " ", $u->compressedBytes, " ", $u->status, "\n";

# large data in pieces, every block size, all byte values
my $seed = 1;
my $big = join("", map { $seed = ($seed * 69069 + 1) % 4294967296; $_ % 3 ? "word$_ " : pack("N", $seed) } 1 .. 150000);
for my $case ([9, 1 << 30, 1 << 30], [1, 4096, 4096], [5, 100000, 777]) {
    my ($bs, $dp, $ip) = @$case;
    my ($z) = Compress::Raw::Bzip2->new(1, $bs);
    my $cc = "";
    for (my $p = 0; $p < length $big; $p += $dp) { $z->bzdeflate(substr($big, $p, $dp), $cc) }
    $z->bzclose($cc);
    my ($unz) = Compress::Raw::Bunzip2->new(1, 1);
    my ($out, $st) = ("", 0);
    for (my $p = 0; $p < length $cc; $p += $ip) {
        my $piece = substr($cc, $p, $ip);
        $st = $unz->bzinflate($piece, $out);
        last if $st != 0;
    }
    print "block $bs: ", $st + 0, " ", $out eq $big ? "same" : "DIFF", " ",
        $z->compressedBytes == length($cc) ? "counted" : "miscounted", " ",
        $unz->uncompressedBytes == length($big) ? "counted" : "miscounted", "\n";
}
my $bin = join("", map { chr } 0 .. 255) x 50;
{
    my ($z) = Compress::Raw::Bzip2->new(0, 9);
    $z->bzdeflate($bin, my $c1); $z->bzclose(my $c2);
    my ($unz) = Compress::Raw::Bunzip2->new(0, 0, 1);
    my $cc = $c1 . $c2;
    my $st = $unz->bzinflate($cc, my $out);
    print "binary, small: ", $st + 0, " ", $out eq $bin ? "same" : "DIFF", "\n";
}

# empty input; flush in the middle; APPEND off replaces the output
{
    my ($z) = Compress::Raw::Bzip2->new(0);
    my $out = "old";
    my $e = $z->bzdeflate("", $out);
    my $e2 = $z->bzdeflate("part one ", $out);
    my $f = $z->bzflush($out);
    my $first = $out;
    $z->bzdeflate("part two", $out);
    my $rest = $out;
    my $cl = $z->bzclose($out);
    my ($unz) = Compress::Raw::Bunzip2->new();
    my $all = $first . $rest . $out;
    my $st = $unz->bzinflate($all, my $plain);
    print "empty: ", $e + 0, " [$e] ", $e2 + 0, " flush: ", $f + 0, " $f close: ", $cl + 0, " | ", $st + 0, " [$plain]\n";
    my ($ez) = Compress::Raw::Bzip2->new();
    my $ec = "";
    $ez->bzclose($ec);
    my ($eu) = Compress::Raw::Bunzip2->new();
    $st = $eu->bzinflate($ec, my $eo);
    print "empty stream: ", length $ec, " ", $st + 0, " [$eo]\n";
}

# APPEND counts all the output
{
    my ($z) = Compress::Raw::Bzip2->new(1);
    my $out = "";
    $z->bzdeflate("abc" x 100, $out); $z->bzdeflate("def" x 100, $out); $z->bzclose($out);
    print "append: ", $z->compressedBytes == length $out ? "counted" : "miscounted", "\n";
}

# CONSUME off leaves the input; LIMIT makes one call per bzinflate
{
    my ($unz) = Compress::Raw::Bunzip2->new(0, 0);
    my $keep = $c . "tail";
    $unz->bzinflate($keep, my $o2);
    print "no consume: ", length($keep) == length($c) + 4 ? "kept" : "cut", " ", $o2 eq $data ? "same" : "DIFF", "\n";
    my ($z) = Compress::Raw::Bzip2->new(0, 1);
    $z->bzdeflate($big, my $bc); $z->bzclose(my $bt); $bc .= $bt;
    my ($lim) = Compress::Raw::Bunzip2->new(1, 1, 0, 0, 1);
    my ($out, $calls, $st) = ("", 0, 0);
    while (1) {
        my $before = length $out;
        $st = $lim->bzinflate($bc, $out);
        $calls++;
        last if $st != 0 || $calls > 100000;
    }
    print "limit: ", $st + 0, " ", $out eq $big ? "same" : "DIFF", " ", $calls > 10 ? "many calls" : "$calls calls", " [$bc]\n";
}

# damaged data
{
    my ($u1) = Compress::Raw::Bunzip2::new("Compress::Raw::Bunzip2");
    my $bad = "BZh9" . "x" x 20;
    my $out = "kept";
    my $st = $u1->bzinflate($bad, $out);
    print "data error: ", $st + 0, " $st ", $u1->status, " [$out] ", length $bad, "\n";
    my ($u2) = Compress::Raw::Bunzip2::new("Compress::Raw::Bunzip2");
    my $g = "garbage";
    $st = $u2->bzinflate($g, $out);
    print "magic: ", $st + 0, " $st\n";
    my $flip = $c;
    substr($flip, 30, 1) ^= "\x10";
    my ($u3) = Compress::Raw::Bunzip2->new();
    $st = $u3->bzinflate($flip, $out);
    print "flipped bit: ", $st + 0, " $st\n";
    my $cut = substr($c, 0, length($c) - 5);
    my ($u4) = Compress::Raw::Bunzip2->new();
    $st = $u4->bzinflate($cut, $out);
    print "cut short: ", $st + 0, " [$st]\n";
}

# constructors, constants and the library version
{
    my @r = Compress::Raw::Bzip2::new("Compress::Raw::Bzip2", 1, 10);
    print "bad block size: ", scalar(@r), " ", defined $r[0] ? "obj" : "undef", " ", $r[1] + 0, " $r[1]\n";
    my @w = Compress::Raw::Bzip2::new("Compress::Raw::Bzip2", 1, 1, 251);
    print "bad work factor: ", defined $w[0] ? "obj" : "undef", " ", $w[1] + 0, "\n";
    my @b = Compress::Raw::Bunzip2::new("Compress::Raw::Bunzip2", 1, 1, 2);
    print "bad small: ", defined $b[0] ? "obj" : "undef", " ", $b[1] + 0, " $b[1]\n";
    my $plain = Compress::Raw::Bzip2::new(undef);
    print "unblessed: ", ref($plain), "\n";
    my ($ok, $okst) = Compress::Raw::Bzip2->new;
    print "defaults: ", ref($ok), " ", $okst + 0, " [$okst]\n";
    print join("|", map { join ",", map { defined($_) ? $_ : "undef" } Compress::Raw::Bzip2::constant($_) }
        qw(BZ_FINISH BZ_NOPE BZ_CONFIG_ERROR BZ_RUN)), "\n";
    print join(" ", BZ_OK, BZ_STREAM_END, BZ_DATA_ERROR_MAGIC, BZ_OUTBUFF_FULL), "\n";
    print Compress::Raw::Bzip2::bzlibversion(), "\n";
}

# argument errors
my ($unz) = Compress::Raw::Bunzip2->new();
for my $code (
    sub { Compress::Raw::Bzip2::DESTROY(1) },
    sub { Compress::Raw::Bunzip2::DESTROY("x") },
    sub { $bz->bzdeflate("x", {}) },
    sub { $bz->bzflush([]) },
    sub { $bz->bzclose(\\my $x) },
    sub { $bz->bzdeflate("\x{100}", my $x) },
    sub { $unz->bzinflate("abc", my $x) },
    sub { my $in = "abc"; $unz->bzinflate($in, \"ro") },
    sub { my $in = "\x{100}"; $unz->bzinflate($in, my $x) },
    sub { Compress::Raw::Bzip2::bzdeflate($unz, "x", my $x) },
    sub { Compress::Raw::Bunzip2::bzinflate($bz, "x", my $x) },
    sub { Compress::Raw::Bzip2::new() },
    sub { Compress::Raw::Bunzip2::new(1, 2, 3, 4, 5, 6, 7) },
    sub { $bz->bzflush() },
    sub { Compress::Raw::Bzip2::bzlibversion(1) },
    sub { Compress::Raw::Bzip2::BZ_NOPE() },
) {
    eval { $code->() }; print E(), "\n";
}
require VovoVuzoza;
eval { VovoVuzoza::bootstrap("Compress::Raw::Bzip2", "2.1") };
print E() =~ /^(Compress::Raw::Bzip2 object version 2.024 does not match bootstrap parameter 2.1)/ ? $1 : E(), "\n";

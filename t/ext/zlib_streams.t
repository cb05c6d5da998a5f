# deflate and inflate streams: round trips, flags, dictionaries, parameter
# changes, flush modes and damaged data
use Compress::Raw::Zlib;

sub corpus {
    my ($n, $seed) = @_;
    my @words = qw(alpha beta gamma delta stream block window deflate the of and);
    my ($len, @parts) = (0);
    while ($len < $n) {
        $seed = ($seed * 1103515245 + 12345) % 2147483648;
        push @parts, $seed % 5 == 0 ? pack("N", $seed) x 3 : $words[$seed % @words] . ($seed % 3 ? " " : "\n");
        $len += length $parts[-1];
    }
    return substr(join("", @parts), 0, $n);
}
sub deflate_all {
    my ($data, $piece, @opt) = @_;
    my ($d, $st) = Compress::Raw::Zlib::Deflate->new(@opt);
    die "new: $st" unless $d;
    my $c = "";
    for (my $p = 0; $p < length $data; $p += $piece) {
        my $o;
        $d->deflate(substr($data, $p, $piece), $o) == Z_OK or die "deflate";
        $c .= $o;
    }
    $d->flush(my $t) == Z_OK or die "flush";
    return ($c . $t, $d);
}
sub inflate_all {
    my ($c, $piece, @opt) = @_;
    my ($i) = Compress::Raw::Zlib::Inflate->new(@opt);
    my ($out, $st, $calls) = ("", 0, 0);
    for (my $p = 0; $p < length $c; $p += $piece) {
        my $in = substr($c, $p, $piece);
        $st = $i->inflate($in, my $o);
        $calls++;
        $out .= $o;
        last if $st != Z_OK;
    }
    return ($out, $st, $i, $calls);
}

# round trips: large in one call and in pieces, empty, all byte values
my $big = corpus(1_500_000, 42);
for my $case ([1 << 30, 1 << 30], [4096, 4096], [65536, 1]) {
    my ($dp, $ip) = @$case;
    # byte by byte over a part: enough for many blocks and a full window
    my $big = $ip == 1 ? substr($big, 0, 120_000) : $big;
    my ($c, $d) = deflate_all($big, $dp);
    my ($out, $st, $i) = inflate_all($c, $ip, -ConsumeInput => 0);
    printf "%d/%d: %s %s in=%d out=%d | %d %d %d %d\n", $dp, $ip, $st + 0, $out eq $big ? "same" : "DIFF",
        $d->uncompressedBytes == length($big), $d->compressedBytes == length($c),
        $d->total_in == length($big), $d->total_out == length($c),
        $i->compressedBytes == length($c), $i->uncompressedBytes == length($big);
}
my $bin = join("", map { chr } 0 .. 255) x 300;
my ($cb) = deflate_all($bin, 1000, -Level => 9);
my ($ob, $sb) = inflate_all($cb, 333);
print "binary: ", $sb + 0, " ", $ob eq $bin ? "same" : "DIFF", "\n";
my ($ce) = deflate_all("", 1);
my ($oe, $se) = inflate_all($ce, 100);
print "empty: ", unpack("H*", $ce), " ", $se + 0, " [$oe]\n";
for my $level (0, 1, 6, 9) {
    for my $strategy (Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED) {
        my ($c) = deflate_all(substr($big, 0, 70000), 9000, -Level => $level, -Strategy => $strategy);
        my ($o, $s) = inflate_all($c, 5000);
        print "level $level strategy $strategy: ", $s + 0, " ", $o eq substr($big, 0, 70000) ? "ok" : "DIFF", "\n"
            if $o ne substr($big, 0, 70000) || $s != Z_STREAM_END;
    }
}
print "levels and strategies done\n";

# raw, gzip and automatic headers
for my $wb ([-15, -15], [31, 31], [31, 47], [15, 47], [-9, -9]) {
    my ($c) = deflate_all("header test " x 50, 100, -WindowBits => $wb->[0]);
    my ($o, $s) = inflate_all($c, 10, -WindowBits => $wb->[1]);
    print "windowBits $wb->[0]/$wb->[1]: ", length($c), " ", unpack("H4", $c), " ", $s + 0, " ",
        $o eq "header test " x 50 ? "same" : "DIFF", "\n";
}

# the output buffer: replaced, appended, undefined, a number, a reference
{
    my ($d) = Compress::Raw::Zlib::Deflate->new(-AppendOutput => 1);
    my $o = "prefix:";
    $d->deflate("abc", $o); $d->deflate("def", \$o); $d->flush($o);
    my $n = substr($o, 7);
    my ($i) = Compress::Raw::Zlib::Inflate->new(-AppendOutput => 1);
    my $p = "[";
    my $s = $i->inflate($n, $p);
    print "append: ", substr($o, 0, 7), " ", $s + 0, " $p ", $d->compressedBytes == length($o) - 7 ? "counted" : "miscounted", "\n";
    my ($d2) = Compress::Raw::Zlib::Deflate->new();
    my $r = "old contents";
    $d2->deflate("abc", $r);
    print "replace: ", unpack("H*", $r), "\n";
    $d2->flush($r);
    my $u;
    my ($i2) = Compress::Raw::Zlib::Inflate->new();
    $i2->inflate($r, $u);
    my $num = 12345;
    my ($i3) = Compress::Raw::Zlib::Inflate->new(-ConsumeInput => 0);
    my $n2 = substr($o, 7);
    $i3->inflate($n2, $num);
    my $undef_in;
    my $z = $i3->inflate($undef_in, my $o3);
    print "undef output: [$u] number output: [$num] undef input: ", defined $undef_in ? "defined" : "undef", " ", $z + 0, "\n";
}

# checksums kept over the data that passes
{
    my ($c, $d) = deflate_all("abc", 1, -CRC32 => 1, -ADLER32 => 1);
    my ($o, $s, $i) = inflate_all($c, 1, -CRC32 => 1, -ADLER32 => 1);
    my ($plain) = Compress::Raw::Zlib::Deflate->new();
    my ($ic) = Compress::Raw::Zlib::Inflate->new(-CRC32 => 1);
    print "checksums: ", join(" ", $d->crc32, $d->adler32, $i->crc32, $i->adler32,
        $plain->crc32, $plain->adler32, $ic->crc32, $ic->adler32), "\n";
}

# CONSUME leaves exactly what follows the stream; without it the input stays
{
    my ($c) = deflate_all("consumed data " x 20, 50);
    my ($i) = Compress::Raw::Zlib::Inflate->new();
    my $in = $c . "TRAILER";
    my $s = $i->inflate($in, my $o);
    my ($k) = Compress::Raw::Zlib::Inflate->new(-ConsumeInput => 0);
    my $keep = $c . "TRAILER";
    $k->inflate($keep, my $o2);
    print "consume: ", $s + 0, " [$in] ", length($keep) == length($c) + 7 ? "kept" : "cut", " ", $o eq $o2 ? "same" : "DIFF", "\n";
}

# LIMIT: one zlib call per inflate, each bounded by the room the output had
{
    my $data = corpus(200_000, 7);
    my ($c) = deflate_all($data, 1 << 20, -Level => 1);
    my ($i) = Compress::Raw::Zlib::Inflate->new(-LimitOutput => 1, -Bufsize => 4096);
    my ($in, $out, $calls, $max, $s, $shrinks) = ($c, "", 0, 0, 0, 1);
    while (1) {
        my $before = length $in;
        $s = $i->inflate($in, my $o);
        $calls++;
        $out .= $o;
        $max = length $o if length $o > $max;
        $shrinks = 0 if length($in) > $before;
        last if $s != Z_OK || $calls > 10000;
    }
    print "limit: ", $s + 0, " ", $out eq $data ? "same" : "DIFF", " ", $calls > 40 ? "many calls" : "$calls calls",
        " ", $max >= 4096 && $max < 8192 ? "bounded" : "max $max", " [$in] $shrinks\n";
}

# set_Append reports the old setting
{
    my ($i) = Compress::Raw::Zlib::Inflate->new();
    print "set_Append: ", ($i->set_Append(1) ? "true" : "false"), " ", ($i->set_Append(0) ? "true" : "false"), " ",
        ($i->set_Append(0) ? "true" : "false"), "\n";
}

# dictionaries
{
    my ($d) = Compress::Raw::Zlib::_deflateInit(0, 6, 8, 15, 8, 0, 4096, "hello");
    my ($c, $t) = ("", "");
    $d->deflate("hello hello hello", $c); $d->flush($t); $c .= $t;
    print "dictionary: ", unpack("H*", $c), " ", $d->dict_adler, "\n";
    my ($n) = Compress::Raw::Zlib::_inflateInit(0, 15, 4096, "");
    my $in = $c; my $o = "untouched";
    my $s = $n->inflate($in, $o);
    print "  without: ", $s + 0, " $s [$o] ", $n->dict_adler, "\n";
    my ($w) = Compress::Raw::Zlib::_inflateInit(0, 15, 4096, "hello");
    $in = $c;
    $s = $w->inflate($in, $o);
    print "  with: ", $s + 0, " $s [$o] ", $w->dict_adler, "\n";
    my ($x) = Compress::Raw::Zlib::_inflateInit(0, 15, 4096, "jello");
    $in = $c;
    $s = $x->inflate($in, $o);
    print "  wrong: ", $s + 0, " $s\n";
    # raw streams take the dictionary at creation
    my ($rd) = Compress::Raw::Zlib::_deflateInit(0, 6, 8, -15, 8, 0, 4096, "hello");
    my $rc; $rd->deflate("hello hello hello", $rc); $rd->flush($t); $rc .= $t;
    my ($ri) = Compress::Raw::Zlib::_inflateInit(0, -15, 4096, "hello");
    $s = $ri->inflate($rc, $o);
    print "  raw: ", $s + 0, " [$o]\n";
}

# parameter changes mid-stream, including two changes in a row
{
    my $data = corpus(300_000, 99);
    for my $plan ([1, 9], [9, 0, 1], [6, 6], [1, 9, 1, 9]) {
        my ($d) = Compress::Raw::Zlib::Deflate->new(-Level => 1, -AppendOutput => 1);
        my $c = "";
        my $part = int(length($data) / 4);
        $d->deflate(substr($data, 0, $part), $c);
        my @st = map { $d->deflateParams(-Level => $_) + 0 } @$plan;
        $d->deflate(substr($data, $part, $part), $c);
        push @st, $d->deflateParams(-Strategy => Z_HUFFMAN_ONLY, -Bufsize => 100) + 0;
        push @st, $d->deflateParams(-Strategy => Z_DEFAULT_STRATEGY) + 0;
        $d->deflate(substr($data, 2 * $part), $c);
        $d->flush($c);
        my ($o, $s) = inflate_all($c, 1 << 30);
        print "params @$plan: @st ", $d->get_Level, " ", $d->get_Strategy, " ", $d->get_Bufsize, " ",
            $s + 0, " ", $o eq $data ? "same" : "DIFF", " ", $d->compressedBytes == length($c) ? "counted" : "miscounted", "\n";
    }
    # a change right after creation, and one into an undefined output
    my ($d) = Compress::Raw::Zlib::Deflate->new(-Level => 1);
    $d->deflateParams(-Level => 9);
    my $c1; $d->deflate("xyz" x 1000, $c1);
    $d->deflateParams(-Level => 0);
    my $c2; $d->deflate("more", $c2);
    $d->flush(my $c3);
    my ($o, $s) = inflate_all($c1 . $c2 . $c3, 1 << 30);
    print "params at start: ", $s + 0, " ", $o eq ("xyz" x 1000) . "more" ? "same" : "DIFF", "\n";
    eval { $d->deflateParams(-Nope => 1) }; print $@ =~ /unknown key value\(s\) -Nope/ ? "refused -Nope\n" : $@;
}

# flush modes
{
    my ($d) = Compress::Raw::Zlib::Deflate->new(-AppendOutput => 1);
    my $c = "";
    $d->deflate("part one ", $c);
    my $f1 = $d->flush($c, Z_SYNC_FLUSH);
    my $f2 = $d->flush($c, Z_SYNC_FLUSH);
    my $len_sync = length $c;
    $d->deflate("part two", $c);
    my $f3 = $d->flush($c, Z_FULL_FLUSH);
    my $f4 = $d->flush($c);
    my $status = $d->status;
    my $f5 = $d->flush($c);
    my ($i) = Compress::Raw::Zlib::Inflate->new();
    my $head = substr($c, 0, $len_sync);
    my $s1 = $i->inflate($head, my $o1);
    print "flush: ", join(",", map { $_ + 0 } $f1, $f2, $f3, $f4, $f5), " [$f2] $status | ", $s1 + 0, " [$o1]\n";
    # deflateTune answers with zlib's plain result and leaves status alone
    my ($t) = Compress::Raw::Zlib::Deflate->new();
    print "tune: ", $t->deflateTune(4, 4, 8, 16), " ", $t->status, "\n";
}

# the output exactly fills its buffer on a sync flush
{
    my $data = corpus(20000, 3);
    my $ok = 0;
    for my $bs (1 .. 40) {
        my ($d) = Compress::Raw::Zlib::Deflate->new(-Bufsize => $bs, -AppendOutput => 1);
        my $c = "";
        $d->deflate($data, $c);
        my $f = $d->flush($c, Z_SYNC_FLUSH);
        $d->flush($c);
        my ($o, $s) = inflate_all($c, 1 << 30);
        $ok++ if $f == Z_OK && $o eq $data;
    }
    print "small bufsizes: $ok of 40\n";
}

# resets start the stream over with the same settings
{
    my ($d) = Compress::Raw::Zlib::Deflate->new(-CRC32 => 1, -AppendOutput => 1);
    my $c; $d->deflate("first", $c); $d->flush($c);
    my $r = $d->deflateReset;
    my $c2; $d->deflate("second", $c2); $d->flush($c2);
    my ($i) = Compress::Raw::Zlib::Inflate->new();
    my $x = $c; $i->inflate($x, my $o1);
    my $rr = $i->inflateReset;
    $x = $c2; my $s = $i->inflate($x, my $o2);
    print "reset: ", $r + 0, " ", $rr + 0, " ", $d->crc32 == crc32("second") ? "crc restarted" : "crc kept", " ", $s + 0, " $o1 $o2 ", $i->uncompressedBytes, "\n";
}

# damaged and cut data
{
    my $data = corpus(100_000, 5);
    my ($c) = deflate_all($data, 1 << 30);
    my $bad = $c;
    substr($bad, int(length($c) / 2), 1) ^= "\xff";
    my ($i) = Compress::Raw::Zlib::Inflate->new(-ConsumeInput => 1);
    my $in = $bad;
    my $s = $i->inflate($in, my $o);
    print "corrupt: ", $s + 0, " $s ", $i->status, " ", length($o) > 0 && substr($o, 0, 100) eq substr($data, 0, 100) ? "delivered" : "nothing",
        " ", $i->uncompressedBytes == length $o ? "counted" : "miscounted", " ", length($in) < length($bad) ? "trimmed" : "untrimmed", "\n";
    my $after = $i->inflate($in, $o);
    print "  after error: ", $after + 0, "\n";
    my ($j) = Compress::Raw::Zlib::Inflate->new();
    my $cut = substr($c, 0, length($c) - 10);
    $s = $j->inflate($cut, my $p);
    my $empty = "";
    my $s2 = $j->inflate($empty, my $q);
    print "truncated: ", $s + 0, " ", $p eq substr($data, 0, length $p) ? "prefix" : "DIFF", " ", $s2 + 0, " [$q]\n";
    my ($k) = Compress::Raw::Zlib::Inflate->new(-WindowBits => 31);
    my $hdr = "\x1f\x8b\x09\x00";
    $s = $k->inflate($hdr, my $r);
    print "bad gzip method: ", $s + 0, " ", $k->msg, "\n";
    my $done = $c;
    my ($m) = Compress::Raw::Zlib::Inflate->new();
    $m->inflate($done, my $all);
    my $more = "xyz";
    $s = $m->inflate($more, my $none);
    print "after end: ", $s + 0, " [$none] [$more]\n";
}

# inflateSync skips to the next full-flush point
{
    my ($d) = Compress::Raw::Zlib::Deflate->new(-WindowBits => -15, -AppendOutput => 1);
    my $c = "";
    $d->deflate("lost part " x 30, $c);
    $d->flush($c, Z_FULL_FLUSH);
    my $mark = length $c;
    $d->deflate("found part", $c);
    $d->flush($c);
    my ($i) = Compress::Raw::Zlib::Inflate->new(-WindowBits => -15);
    my $buf = substr($c, 5);
    my $s = $i->inflateSync($buf);
    my $left = length $buf;
    my $s2 = $i->inflate($buf, my $o);
    print "sync: ", $s + 0, " ", $left == length($c) - $mark ? "at mark" : "left $left", " ", $s2 + 0, " [$o]\n";
    my ($j) = Compress::Raw::Zlib::Inflate->new(-WindowBits => -15);
    my $junk = "no marker here";
    $s = $j->inflateSync($junk);
    print "  no marker: ", $s + 0, " [$junk] ", $j->status, "\n";
}

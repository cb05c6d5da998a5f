# scanning streams: block offsets, the end of the deflate data, the window,
# and appending to finished data without recompressing it
use Compress::Raw::Zlib;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z//; $e }

{
    my ($sc) = Compress::Raw::Zlib::_inflateScanInit(2, -15, 4096, "");
    my $in = pack("H*", "cb48cdc9c95728cf2fca4951c818658fb247d9a3ec41cc0600") . "X";
    my $s = $sc->scan($in);
    print $s + 0, " ", $sc->getEndOffset, " $in ", $sc->crc32, " ", $sc->uncompressedBytes, " ",
        $sc->compressedBytes, " ", $sc->getLastBufferOffset, " ", $sc->status + 0, " [", $sc->status, "]\n";
}
# a stored block ends on a byte boundary; with nothing after it the input
# runs out at the boundary, and the end shows on the next call
{
    my $stored = pack("H*", "010300fcff616263");
    my ($sc) = Compress::Raw::Zlib::_inflateScanInit(0, -15, 4096, "");
    my $in = $stored . "X";
    my $s = $sc->scan($in);
    print "stored: ", $s + 0, " ", $sc->getEndOffset, " [$in]";
    my ($sd) = Compress::Raw::Zlib::_inflateScanInit(0, -15, 4096, "");
    $in = $stored;
    $s = $sd->scan($in);
    my $more = "YZ";
    my $s2 = $sd->scan($more);
    my $empty = "";
    my $s3 = $sd->scan($empty);
    print " | ", $s + 0, " ", $s2 + 0, " ", $sd->getEndOffset, " [$more] ", $s3 + 0, " ", $sd->inflateCount, "\n";
}

sub raw_deflate {
    my ($data, @opt) = @_;
    my ($d) = Compress::Raw::Zlib::Deflate->new(-WindowBits => -15, -AppendOutput => 1, @opt);
    my $c = "";
    $d->deflate($data, $c);
    $d->flush($c);
    return $c;
}
sub raw_inflate {
    my ($c) = @_;
    my ($i) = Compress::Raw::Zlib::Inflate->new(-WindowBits => -15);
    my $s = $i->inflate($c, my $o);
    return ($s, $o, $c);
}
# Reopens OLD (raw deflate data of OLDDATA) and appends NEW; scans in
# pieces of PIECE bytes.
sub append {
    my ($old, $olddata, $new, $piece, @opt) = @_;
    my ($sc) = Compress::Raw::Zlib::InflateScan->new(-CRC32 => 1, -ADLER32 => 1);
    my $st;
    my $fed = 0;
    for (my $p = 0; $p < length $old; $p += $piece) {
        my $in = substr($old, $p, $piece);
        $st = $sc->scan($in);
        $fed = $p + $piece - length $in;
        last if $st == Z_STREAM_END;
    }
    if ($st == Z_OK) {
        my $tail = "";
        $st = $sc->scan($tail);
        $tail = "\0";
        $st = $sc->scan($tail) unless $st == Z_STREAM_END;
    }
    return "scan $st" unless $st == Z_STREAM_END;
    my $at = $sc->getLastBlockOffset;
    my $byte = substr($old, $at, 1);
    $sc->resetLastBlockByte($byte);
    my $joined = substr($old, 0, $at) . $byte . substr($old, $at + 1, $sc->getEndOffset - $at - 1);
    my ($d, $ds) = $sc->createDeflateStream(-AppendOutput => 1, -CRC32 => 1, -ADLER32 => 1, @opt);
    return "create $ds" unless $d;
    $d->deflate($new, $joined);
    $d->flush($joined);
    my ($s, $o) = raw_inflate($joined);
    my $all = $olddata . $new;
    return join(" ", $s + 0, $o eq $all ? "joined" : "DIFF", $d->crc32 == crc32($all) ? "crc" : "nocrc",
        $d->adler32 == adler32($all) ? "adler" : "noadler");
}
my $text = join("", map { "line $_ of the old data\n" } 1 .. 3000);
my @olds = (
    ["one block, end inside a byte", "hello world " x 100],
    ["stored, end on a byte boundary", "abc", -Level => 0],
    ["several blocks over 32768 bytes", $text],
    ["incompressible over 32768", join("", map { chr(($_ * 7919 + ($_ >> 3)) % 256) } 1 .. 50000)],
    ["fixed codes", "short", -Strategy => Z_FIXED],
);
for my $case (@olds) {
    my ($name, $data, @opt) = @$case;
    my $old = raw_deflate($data, @opt);
    my ($sc) = Compress::Raw::Zlib::InflateScan->new();
    my $probe = $old . "!";
    $sc->scan($probe);
    my $inside = $sc->getEndOffset == length($old) ? "boundary" : "inside";
    for my $piece (1 << 30, 1, 1000) {
        next if $piece == 1 && length($old) > 5000;
        print "$name ($inside, pieces of ", ($piece > 1e6 ? "all" : $piece), "): ",
            append($old, $data, " and new data" x 3, $piece), "\n";
    }
}
# appending with other settings of the new part
print "level 9 new part: ", append(raw_deflate($text), $text, "tail " x 1000, 1 << 30, -Level => 9), "\n";
print "stored new part: ", append(raw_deflate("abc"), "abc", "tail", 1 << 30, -Level => 0), "\n";

# a window over 32768 bytes holds the last 32768 in order: a new part that
# copies from far back in the old data stays correct
{
    my $old = join("", map { sprintf("%06d", $_) } 1 .. 10000);
    print "far copies: ", append(raw_deflate($old), $old, substr($old, -32000, 500), 1 << 30), "\n";
}

# data that asks for a preset dictionary ends the scan
{
    my ($d) = Compress::Raw::Zlib::_deflateInit(0, 6, 8, 15, 8, 0, 4096, "hello");
    my $c = "";
    $d->deflate("hello hello hello", $c); $d->flush(my $t); $c .= $t;
    my ($sc) = Compress::Raw::Zlib::_inflateScanInit(0, 15, 4096, "");
    my $in = $c;
    print "needs dictionary: ", $sc->scan($in) + 0, " ", length($in) == length($c) ? "untrimmed" : "trimmed", "\n";
}

# damaged data, offsets never past what was given
{
    my $old = raw_deflate($text);
    my $bad = $old;
    substr($bad, 100, 1) ^= "\x55";
    my ($sc) = Compress::Raw::Zlib::InflateScan->new();
    my $in = $bad;
    my $s = $sc->scan($in);
    print "corrupt: ", $s + 0, " [", $sc->status, "] ", length($in) == length($bad) ? "untrimmed" : "trimmed", " ",
        $sc->getLastBufferOffset <= length($bad) ? "within" : "past", "\n";
    my ($sz) = Compress::Raw::Zlib::_inflateScanInit(0, 15, 4096, "");
    my $g = "garbage";
    print "bad header: ", $sz->scan($g) + 0, "\n";
}

# resetLastBlockByte flips the final-block bit in the caller's copy
{
    my ($sc) = Compress::Raw::Zlib::InflateScan->new();
    my $b = "\x01";
    $sc->resetLastBlockByte($b);
    my $u;
    $sc->resetLastBlockByte($u);
    print "reset byte: ", unpack("H*", $b), " ", defined $u ? "defined" : "undef", "\n";
    eval { $sc->resetLastBlockByte("\x01") }; print E(), "\n";
    my $in = pack("H*", "010300fcff616263");
    eval { $sc->scan("\x{100}") }; print E(), "\n";
    eval { $sc->scan("constant") }; print E(), "\n";
    eval { $sc->scan() }; print E(), "\n";
    eval { Compress::Raw::Zlib::inflateScanStream::_createDeflateStream(1, 0, 0, 0, 0, 0, 0, 0) }; print E(), "\n";
}

# a reset scan stream starts its counters over
{
    my ($sc) = Compress::Raw::Zlib::InflateScan->new();
    my $in = raw_deflate("abc") . "X";
    $sc->scan($in);
    my $r = $sc->inflateReset;
    print "reset: ", $r + 0, " ", $sc->compressedBytes, " ", $sc->uncompressedBytes, "\n";
}

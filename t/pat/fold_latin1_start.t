# A pattern starting with a folded Latin-1 literal: the start characters
# worked out for it must let every case partner through, for byte and
# UTF-8 subjects alike.  Each line lists the bytes whose string starts a
# match of the literal.
# an ASCII pattern under /i needs no fold tables (run before anything
# below loads them)
"abc" =~ /B/i;
print "loaded: ", join(" ", grep { /utf8/ } sort keys %INC), "\n";
for my $c (0 .. 255) {
    my $re = qr/^\Q@{[chr $c]}\Ez/i;
    my (@bytes, @wide);
    for my $d (0 .. 255) {
        my $s = chr($d) . "z";
        push @bytes, sprintf "%x", $d if $s =~ $re;
        utf8::upgrade($s);
        push @wide, sprintf "%x", $d if $s =~ $re;
    }
    my $w = "@wide" eq "@bytes" ? "same" : "@wide";
    printf "%x: %s | %s\n", $c, "@bytes", $w;
}
# non-Latin-1 partners of Latin-1 letters
for (["\x{212A}z", 'kz'], ["\x{17F}z", 'sz'], ["\x{3BC}z", "\xB5z"], ["ssz", "\xDFz"]) {
    my ($s, $p) = @$_;
    printf "%s: %s\n", join(".", map { sprintf "%x", ord } split //, $s), $s =~ /^$p/i ? "match" : "no";
}

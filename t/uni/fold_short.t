# A subject can be shorter than the case fold of the pattern it matches:
# one sharp s, ligature or precomposed letter stands for several pattern
# characters. The length checks and scans before the match must allow it.
sub u { my $s = shift; utf8::upgrade($s); $s }
my @cases = (
    # subject, pattern (made UTF-8), anchored
    ["\xDF", "ss", 1], ["\xDF", "SS", 1], ["\xDF", "\x{1E9E}", 1],
    ["stra\xDFe", "STRASSE", 1], ["x\xDF", "xss", 1],
    [u("\x{390}"), "\x{3B9}\x{308}\x{301}", 1],
    [u("\x{FB03}"), "ffi", 1], [u("a\x{FB03}"), "ffi", 0], [u("xx\x{FB03}"), "FFI", 0],
    [u("gro\x{DF}"), "ss", 0], ["gro\xDF", "ss", 0], [u("\x{1C4}x\x{1C5}"), "\x{1C6}\$", 0],
);
for (@cases) {
    my ($s, $p, $anch) = @$_;
    $p = u($p);
    $p = "^$p\$" if $anch;
    my $got = $s =~ /$p/i ? "yes" : "no";
    printf "%s =~ /%s/i: %s\n", join("", map { sprintf "%x.", ord } split //, $s), 
        join("", map { sprintf "%x.", ord } split //, $p), $got;
}
# a substitution may write in place only when the replacement fits the
# shortest match: one sharp s is shorter than "ss"
my $pat = u("ss");
for (["a\xDF\xDFb", "XY", 0], ["a\xDF\xDFb", "XYZ", 1], ["\xDF\xDF", "XY", 1], ["\xDF\xDF", "Q", 1]) {
    my ($s, $r, $g) = @$_;
    if ($g) { $s =~ s/$pat/$r/gi } else { $s =~ s/$pat/$r/i }
    print join(".", map { sprintf "%x", ord } split //, $s), "\n";
}

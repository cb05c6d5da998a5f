# Case-insensitive literals where folding changes the length: the text
# compare, the check strings, the start class and the trie all have to
# agree with the full case folds.
sub u { my $s = shift; utf8::upgrade($s); $s }
my @cases = (
    # subject, pattern, expected $& or "no"
    [u("x\x{17F}t"), 'XST', "x\x{17F}t"],
    [u("\x{212A}elvin"), 'kelvin', "\x{212A}elvin"],
    [u("po\x{FB06}"), 'POST', "po\x{FB06}"],
    [u("as\x{DF}"), 'asss', "as\x{DF}"],
    [u("ss"), 's\x{DF}', "no"],
    [u("\x{130}"), 'i', "no"],
    [u("\x{3A3}\x{3C2}"), '\x{3C3}\x{3C3}', "\x{3A3}\x{3C2}"],
    # a check string after a folded literal
    [u("\x{DF}abc"), 'ss(?-i:abc)', "\x{DF}abc"],
    [u("x\x{DF}abc"), '^x(?-i:x|)ss(?-i:abc)', "x\x{DF}abc"],
    [u("--\x{DF}abc"), 'ss(?-i:ab)', "\x{DF}ab"],
    # a byte pattern's sharp s against "ss" in a UTF-8 subject
    [u("ssx"), '\xDFx', "ssx"],
    [u("a SSx"), '\xDFx', "SSx"],
    [u("xss"), '^x(?:\xDF|y)$', "xss"],
    # alternations
    [u("\x{FB01}x"), '(?:fi|fo)x', "\x{FB01}x"],
    [u("STRA\x{DF}E"), 'stra(?:ss|\xDF)e', "STRA\x{DF}E"],
    [u("\x{DF}"), '^(?:s|xy)$', "no"],
);
for (@cases) {
    my ($s, $p, $want) = @$_;
    my $got = $s =~ /$p/i ? $& : "no";
    my $hex = join ".", map { sprintf "%x", ord } split //, $got;
    print $got eq $want ? "ok" : "not ok", " /$p/i: $hex\n";
}
# global matches step over whole folded characters
my $t = u("\x{DF}s\x{DF}SS");
my @all = $t =~ /ss/gi;
print scalar(@all), "\n";
# loops over a folded piece: the turns differ in length, and each keeps
# its own start for the capture and for backing off
for (["tfi\x{FB01}x", '(fi){2}'], ["\x{FB06}st\x{FB06}x", '^(st)*x'],
     ["\x{FB06}st\x{FB06}x", '^(st)*\x{FB06}x'], ["ss\x{DF}\x{DF}x", '^(ss)*?\x{DF}x'],
     ["\x{DF}ssx", '^(?:(ss){1,3})(ss)x'], ["k\x{212A}Kx", '^(k)+x']) {
    my ($s, $p) = @$_;
    my $got = u($s) =~ /$p/i ? "$-[0]-$+[0] 1=" . join(".", map { sprintf "%x", ord } split //, $1)
        . (defined $2 ? " 2=" . join(".", map { sprintf "%x", ord } split //, $2) : "") : "no";
    print "/$p/i: $got\n";
}

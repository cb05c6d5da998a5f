# Alternations of literals under /i read the subject by full case folds:
# one subject character may stand for several characters of a word.
sub u { my $s = shift; utf8::upgrade($s); $s }
for (["\x{1C5}a", '\x{1C6}a|\x{1C6}b'], ["\x{DF}", 'ss|xy'], ["\x{FB01}", 'fi|xy'],
     ["STRA\x{DF}E", 'strasse|gasse'], ["\x{212A}", 'k|x'], ["\x{3C2}", '\x{3A3}|x']) {
    my ($s, $alt) = @$_;
    my $p = u("^(?:$alt)\$");
    printf "%s: %s\n", $alt, u($s) =~ /$p/i ? "yes" : "no";
}

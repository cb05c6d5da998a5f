# Case-insensitive matching under full case folding: every pair is tried in
# both directions, with subject and pattern each as UTF-8 and (when they
# fit) as byte strings. Two byte strings fold ASCII letters only. Where
# the subject may be shorter than the pattern's fold (fewer bytes than the
# pattern has characters, or a one-byte sharp s against a UTF-8 pattern)
# the case is left to fold_short.t.
binmode STDOUT, ":utf8";

sub codings {
    my ($s) = @_;
    my $u = $s;
    utf8::upgrade($u);
    my @c = (["u", $u]);
    my $b = $s;
    push @c, ["b", $b] if utf8::downgrade($b, 1);
    return @c;
}

sub ascii_eq {
    my ($x, $y) = @_;
    $x =~ tr/A-Z/a-z/;
    $y =~ tr/A-Z/a-z/;
    return $x eq $y;
}

sub show { join "", map { ord($_) < 128 ? $_ : sprintf "\\x{%x}", ord $_ } split //, $_[0] }

my $cases = 0;
sub try_pair {
    my ($a, $b, $equal) = @_;
    for my $dir ([$a, $b], [$b, $a]) {
        for my $s (codings($dir->[0])) {
            for my $p (codings($dir->[1])) {
                next if do { use bytes; length $s->[1] } < length $p->[1]
                    or $s->[0] eq "b" && $p->[0] eq "u" && $s->[1] =~ /\xDF/;
                my $want = $s->[0] eq "b" && $p->[0] eq "b"
                    ? ascii_eq($s->[1], $p->[1]) : $equal;
                my $pat = $p->[1];
                # one match op per pattern coding: an op recompiles only
                # when the text changes, not its coding
                my $got = ($p->[0] eq "u" ? $s->[1] =~ /^$pat$/i : $s->[1] =~ /^$pat$/i)
                    ? 1 : 0;
                $cases++;
                printf "%s (%s) =~ /%s/i (%s): got %d\n", show($s->[1]), $s->[0],
                    show($pat), $p->[0], $got if $got != ($want ? 1 : 0);
            }
        }
    }
}

my @equal = (
    ["\x{1C5}", "\x{1C6}"],            # title case and lower case
    ["\x{1C5}", "\x{1C4}"],            # title case and upper case
    ["\x{DF}", "ss"], ["\x{DF}", "SS"], ["\x{DF}", "sS"],
    ["\x{1E9E}", "\x{DF}"], ["\x{1E9E}", "ss"],
    ["stra\x{DF}e", "STRASSE"],
    ["\x{FB01}", "fi"], ["\x{FB01}", "FI"], ["\x{FB03}", "ffi"],
    ["\x{3C2}", "\x{3C3}"], ["\x{3C2}", "\x{3A3}"], ["\x{3C3}", "\x{3A3}"],
    ["\x{390}", "\x{3B9}\x{308}\x{301}"],
    ["\x{130}", "i\x{307}"],           # full fold, not the Turkic one
    ["\x{149}", "\x{2BC}N"],
    ["\x{212A}", "k"], ["\x{212A}", "K"], ["\x{17F}", "S"],
    ["\x{E9}", "\x{C9}"], ["\x{FF}", "\x{178}"], ["\x{B5}", "\x{39C}"],
    ["\x{104}\x{105}", "\x{105}\x{104}"], ["\x{410}\x{44F}", "\x{430}\x{42F}"],
    ["Hello", "hELLO"],
);
my @unequal = (
    ["\x{130}", "i"], ["\x{131}", "i"], ["\x{131}", "I"],
    ["\x{DF}", "s"], ["\x{DF}", "sss"], ["\x{DF}", "\x{DF}s"],
    ["\x{FB01}", "f"], ["\x{FB01}", "fl"], ["\x{FB01}", "fix"],
    ["\x{3C2}", "\x{3C0}"], ["\x{1C5}", "\x{1C9}"],
    ["\x{E9}", "e"], ["\x{D7}", "\x{F7}"],
);
try_pair(@$_, 1) for @equal;
try_pair(@$_, 0) for @unequal;
print "$cases cases\n";

# inside longer text, not anchored
my $text = "Die gro\x{DF}e STRASSE";
utf8::upgrade($text);
print "found: $&\n" if $text =~ /strasse/i;
print "found: $&\n" if $text =~ /GROSSE/i;
print "found at $-[0]\n" if "x \x{1C4}EMAL \x{1C5}emal" =~ /\x{1C6}emal\b(?!.*\x{1C6})/i;

# a repeated piece before or of a folded literal
sub u { my $s = shift; utf8::upgrade($s); $s }
print "star: ", (u("aa\x{1C5}") =~ /^a*\x{1C6}/i ? "yes" : "no"), "\n";
print "star: ", (u("xx\x{DF}") =~ /^x*ss$/i ? "yes" : "no"), "\n";
print "star: ", (u("xx\x{DF}") =~ /^x*?ss$/i ? "yes" : "no"), "\n";
print "star: ", (u("xxK") =~ /^x*\x{212A}$/i ? "yes" : "no"), "\n";
print "plus: ", (u("\x{DF}SSs\x{17F}") =~ /^(?:ss)+$/i ? "yes" : "no"), "\n";
print "plus: ", (u("ssSS\x{DF}") =~ /^\x{DF}+$/i ? "yes" : "no"), "\n";
print "plus: ", (u("fiFI\x{FB01}") =~ /^\x{FB01}+$/i ? "yes" : "no"), "\n";
print "kelvin: ", (u("k\x{212A}K") =~ /^k+$/i ? "yes" : "no"),
    (u("k\x{212A}k") =~ /^k{1,2}k$/i ? "yes" : "no"),
    (u("\x{212A}\x{212A}") =~ /^k{3}$/i ? "yes" : "no"), "\n";
print "long s: ", (u("s\x{17F}S") =~ /^s*$/i ? "yes" : "no"), "\n";
print "bytes: ", ("xx\x{DF}" =~ /^x*ss$/i ? "yes" : "no"), " ",
    ("ssSS" =~ /^\x{DF}+$/i ? "yes" : "no"), "\n";

# back-references compare folds too
for (["\x{3C3}\x{3C2}", '^(\x{3C3})\1$'], ["STRASSE stra\x{DF}e", '^(\w+) \1$'],
     ["\x{1C4} \x{1C5}", '^(.) \1$'], ["\x{DF} s", '^(.) \1$']) {
    my ($s, $p) = @$_;
    utf8::upgrade($s);
    printf "%s =~ /%s/i: %s\n", show($s), $p, $s =~ /$p/i ? "yes" : "no";
}

# bracketed classes in a UTF-8 pattern: a member whose fold is several
# characters matches them as a whole, in any case
my @class = (
    ["ss", '[\x{DF}x]', 1], ["SS", '[\x{DF}x]', 1], ["\x{1E9E}", '[\x{DF}x]', 1],
    ["ssss", '[\x{DF}]{2}', 1], ["ssx", '[\x{DF}]x', 1],
    ["fi", '[\x{FB01}x]', 1], ["Fi", '[\x{FB01}x]', 1], ["f", '[\x{FB01}x]', 0],
    ["\x{DF}", '[sx]', 0], ["\x{DF}", '[sx]+', 0], ["ss", '[^\x{DF}]', 0],
    ["\x{1C4}", '[\x{1C5}x]', 1], ["\x{1C6}", '[\x{1C4}x]', 1], ["\x{1C5}", '[\x{1C6}x]', 1],
    ["\x{3C2}", '[\x{3A3}x]', 1], ["\x{3A3}", '[\x{3C2}x]', 1], ["\x{3C3}", '[\x{3C2}x]', 1],
    ["k", '[\x{212A}x]', 1], ["\x{212A}", '[kx]', 1], ["\x{E9}", '[\x{C9}x]', 1],
    ["\x{131}", '[Ix]', 0],
);
for (@class) {
    my ($s, $p, $want) = @$_;
    my ($us, $up) = (u($s), u("^$p\$"));
    my $got = $us =~ /$up/i ? 1 : 0;
    printf "%s =~ /%s/i: got %d\n", show($s), $p, $got if $got != $want;
}
# a byte pattern's class folds by the byte rules alone, even against a
# UTF-8 subject
for (["\x{E9}", '[\x{C9}x]'], ["SS", '[\x{DF}x]'], ["\x{212A}", '[kx]']) {
    my ($s, $p) = @$_;
    printf "%s =~ /%s/i (byte pattern): %s\n", show($s), $p, u($s) =~ /^$p$/i ? "yes" : "no";
}
print "classes done\n";

# \N{U+...} under /i stores the fold of each character
print "named: ", (u("FI") =~ /^\N{U+FB01}$/i ? "yes" : "no"),
    (u("xSSy") =~ /^x\N{U+DF}y$/i ? "yes" : "no"), "\n";

# \w \s \d and \b on characters above Latin-1 answer as the Unicode tables
# do: symbols, currency and dingbats are no word characters, every
# script's decimal digits are digits.  Each node is checked against the
# bracketed class, which reads the tables on its own, over a sample of
# code points from many blocks.
my @cps = (0x100 .. 0x2FF, 0x370 .. 0x3FF, 0x400 .. 0x4FF, 0x590 .. 0x6FF, 0x900 .. 0x97F,
           0x9E0 .. 0x9FF, 0xE00 .. 0xE7F, 0x1680 .. 0x16A0, 0x2000 .. 0x2BFF, 0x3000 .. 0x303F,
           0x4E00 .. 0x4E20, 0xFE30 .. 0xFE6F, 0xFF00 .. 0xFF65, 0x10400 .. 0x1044F, 0x1D400 .. 0x1D420);
my %bad;
for my $c (@cps) {
    my $s = chr $c;
    my %got = (w => scalar($s =~ /^\w$/), W => scalar($s =~ /^\W$/), s => scalar($s =~ /^\s$/),
               S => scalar($s =~ /^\S$/), d => scalar($s =~ /^\d$/), D => scalar($s =~ /^\D$/));
    my %want = (w => scalar($s =~ /^[\w]$/), W => scalar($s !~ /^[\w]$/), s => scalar($s =~ /^[\s]$/),
                S => scalar($s !~ /^[\s]$/), d => scalar($s =~ /^[\d]$/), D => scalar($s !~ /^[\d]$/));
    for (sort keys %got) {
        push @{ $bad{$_} }, sprintf "%x", $c if !!$got{$_} != !!$want{$_};
    }
    # \b between an ASCII letter and the character
    my $b = ("a" . $s) =~ /^a\b/ ? 1 : 0;
    push @{ $bad{b} }, sprintf "%x", $c if $b != ($s =~ /^[\w]$/ ? 0 : 1);
}
print "$_: ", (exists $bad{$_} ? "@{ $bad{$_} }" : "agree"), "\n" for qw(w W s S d D b);

# a few by name
for (["\x{263a}", "smiling face"], ["\x{20ac}", "euro sign"], ["\x{2122}", "trade mark"],
     ["\x{2460}", "circled one"], ["\x{3b1}", "alpha"], ["\x{4e00}", "CJK one"],
     ["\x{9e7}", "Bengali one"], ["\x{e51}", "Thai one"], ["\x{ff11}", "fullwidth one"],
     ["\x{300}", "combining grave"], ["\x{203f}", "undertie"], ["\x{3000}", "ideographic space"]) {
    my ($s, $name) = @$_;
    printf "%-18s w=%d s=%d d=%d\n", $name, $s =~ /\w/ ? 1 : 0, $s =~ /\s/ ? 1 : 0, $s =~ /\d/ ? 1 : 0;
}
# words and numbers of mixed text
my $t = "caf\x{e9} \x{263a} \x{3b1}\x{3b2}\x{3b3}, \x{44f}\x{437}\x{44b}\x{43a} \x{20ac}5 \x{9e7}\x{9e8}\x{9e9} x\x{2122}y";
print join("|", map { join ".", map { sprintf "%x", ord } split // } $t =~ /(\w+)/g), "\n";
print join("|", map { join ".", map { sprintf "%x", ord } split // } $t =~ /(\d+)/g), "\n";
print scalar(() = $t =~ /\b/g), " boundaries\n";

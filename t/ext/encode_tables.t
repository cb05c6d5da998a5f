use Encode;
use strict;
use warnings;

sub cps { join " ", map { sprintf "%X", ord } split //, $_[0] }

# every table registers in its module's order, under its own name
my @order;
{
    no warnings 'redefine';
    my $define = \&Encode::define_encoding;
    *Encode::define_encoding = sub { push @order, $_[1]; goto &$define };
    for my $m (qw(Byte JP Symbol CN EBCDIC KR TW)) {
        eval "require Encode::$m; 1" or die $@;
        no strict "refs";
        print "Encode::$m ", ${"Encode::${m}::VERSION"}, " (", scalar(@order), "): @order\n";
        @order = ();
    }
}
my @gaps = qw(koi8-f MacJapanese MacKorean MacChineseSimp MacChineseTrad gb12345-raw
              iso-ir-165 posix-bc);
print "not registered: ", join(" ", map { Encode::find_encoding($_) ? "$_!" : $_ } @gaps), "\n";
my @all = Encode->encodings(":all");
print scalar(grep { my $e = Encode::find_encoding($_); !$e || $e->name ne $_ } @all),
    " of ", scalar(@all), " names do not resolve to themselves\n";

# a character of each family both ways, and the replacement bytes
for ([ "cp1252", "\x{20ac}" ], [ "cp37", "A" ], [ "cp37", "[" ], [ "cp1047", "[" ],
     [ "shiftjis", "\x{3042}" ], [ "euc-jp", "\x{3042}" ], [ "jis0208-raw", "\x{3042}" ],
     [ "koi8-r", "\x{410}" ], [ "euc-kr", "\x{ac00}" ], [ "ksc5601-raw", "\x{ac00}" ],
     [ "euc-cn", "\x{4e2d}" ], [ "gb2312-raw", "\x{4e2d}" ], [ "big5-eten", "\x{4e2d}" ],
     [ "cp950", "\x{4e2d}" ], [ "johab", "\x{ac00}" ], [ "MacRoman", "\x{20ac}" ],
     [ "cp936", "\x{4e2d}" ], [ "cp949", "\x{ac00}" ], [ "big5-hkscs", "\x{4e2d}" ],
     [ "cp932", "\x{ff5e}" ], [ "euc-jp", "\x{4e02}" ], [ "jis0212-raw", "\x{4e02}" ],
     [ "euc-jp", "\x{ff71}" ], [ "jis0201-raw", "\x{ff71}" ], [ "jis0201-raw", "\x{a5}" ],
     [ "AdobeSymbol", "\x{3b1}" ], [ "AdobeZdingbat", "\x{2701}" ], [ "MacHebrew", "\x{5d0}" ],
     [ "iso-8859-15", "\x{20ac}" ], [ "cp437", "\x{2591}" ], [ "viscii", "\x{1ea0}" ],
     [ "cp37", "\x{263a}" ], [ "cp424", "\x{263a}" ], [ "jis0208-raw", "\x{263a}" ],
     [ "jis0212-raw", "\x{263a}" ], [ "gb2312-raw", "\x{263a}" ], [ "shiftjis", "\x{263a}" ]) {
    my ($name, $char) = @$_;
    my $bytes = Encode::encode($name, $char);
    printf "%-13s %-10s %s\n", $name, unpack("H*", $bytes), cps(Encode::decode($name, $bytes));
}

printf "%X %X %X %X %X\n", ord(Encode::decode("big5-eten", "\xc6\xa1")),
    ord(Encode::decode("cp1252", "\x80")), ord(Encode::decode("jis0212-raw", "\x30\x21")),
    ord(Encode::decode("big5-eten", "\xa3\xe1")), ord(Encode::decode("cp932", "\xed\x40"));
print unpack("H*", Encode::encode("cp932", Encode::decode("cp932", "\xed\x40"))), " ",
    unpack("H*", Encode::encode("shiftjis", "\\~")), " ",
    cps(Encode::decode("shiftjis", "\\~")), "\n";

# partial and unmapped codes in multi-byte tables
{
    my $s = "a\xa4";
    my $o = Encode::decode("euc-jp", $s, Encode::FB_QUIET());
    print length($o), " ", unpack("H*", $s), "|";
    $s = "\x8f\xb0";
    $o = Encode::decode("euc-jp", $s, Encode::FB_QUIET());
    print length($o), " ", unpack("H*", $s), "|";
    print cps(Encode::decode("euc-jp", "a\xa4")), "|",
        cps(Encode::decode("shiftjis", "\x82\x20x")), "|",
        cps(Encode::decode("big5-eten", "\xff\xa4\xa4", Encode::FB_ZARNQQ())), "\n";
    eval { Encode::decode("cp950", "\x80", Encode::FB_CROAK()) };
    (my $e = $@) =~ s/ at \S+ line \d+\.\n//;
    print "$e\n";
    eval { Encode::encode("koi8-r", "\x{263a}", Encode::FB_CROAK()) };
    ($e = $@) =~ s/ at \S+ line \d+\.\n//;
    print "$e\n";
}

# a stream of double-byte text cut at every byte keeps the partial code
{
    my $text = "\x{65e5}\x{672c}\x{8a9e}abc\x{30c6}\x{30ad}\x{30b9}\x{30c8}";
    for my $name (qw(shiftjis euc-jp cp932 euc-kr big5-eten)) {
        my $src = $name eq "euc-kr" ? "\x{d55c}\x{ad6d}a\x{c5b4}" : $text;
        my $bytes = Encode::encode($name, $src, Encode::FB_CROAK() | Encode::LEAVE_SRC());
        my ($buf, $out) = ("", "");
        for my $b (split //, $bytes) {
            $buf .= $b;
            $out .= Encode::decode($name, $buf, Encode::FB_QUIET());
        }
        print "$name ", $out eq $src && $buf eq "" ? "ok" : "broken", "\n";
    }
}


# whole tables in one call (long pages get indexed during a call) agree
# with the codes converted one by one
for my $name (qw(shiftjis euc-kr big5-eten cp936 euc-jp cp1252)) {
    my $enc = Encode::find_encoding($name);
    my (@codes, $one);
    for my $lead ($name eq "cp1252" ? (0) : (0x81 .. 0xFE)) {
        for my $trail (0x00 .. 0xFF) {
            my $code = $lead ? chr($lead) . chr($trail) : chr($trail);
            my $c = $code;
            my $d = $enc->decode($c, Encode::FB_QUIET());
            next if length $c || !length $d;
            push @codes, $code;
            $one .= $d;
        }
    }
    my $all = join "", @codes;
    my $whole = $enc->decode($all);
    my $back = $enc->encode($whole);
    my $same = 0;
    $same++ while $same < length $one && substr($one, $same, 1) eq substr($whole, $same, 1);
    printf "%-10s %5d codes: %s, %s\n", $name, scalar @codes,
        $whole eq $one ? "same" : "differs at $same", $back eq $enc->encode($one) ? "same back" : "differs back";
}

print Encode::find_encoding("cp1252")->mime_name, " ", Encode::find_encoding("shiftjis")->mime_name,
    " ", ref Encode::find_encoding("windows-1252"), " ", Encode::find_encoding("SJIS")->name, " ",
    Encode::find_encoding("Latin2")->name, " ", Encode::find_encoding("macroman")->name, "\n";
eval { require VovoVuzoza; VovoVuzoza::bootstrap("Encode::KR", "2.02") };
print $@ =~ /^(Encode::KR object version 2.03 does not match bootstrap parameter 2.02)/ ? $1 : $@, "\n";

# malformed three-byte forms inside text marked as characters (overlong,
# a surrogate, bad continuation bytes, cut short) among good ones: each
# stops the map where the general walk takes over, with the same result
for my $raw ("a\xE3\x81\x82b\xE3\x81\x82", "a\xE3\x81\x82\xE2\x82\xACb", "a\xE3\x81\x82\xE0\x81\x81b", "a\xE3\x81\x82\xED\xA0\x80b",
             "a\xE3\x81\x82\xE3\x41\x82b", "a\xE3\x81\x82\xE3\x81\xC2b", "a\xE3\x81\x82\xE3\x81") {
    my @got;
    for my $name ("shiftjis", "cp1252") {
        my $s = $raw;
        Encode::_utf8_on($s);
        my $out = eval { Encode::find_encoding($name)->encode($s, Encode::FB_QUIET()) };
        push @got, defined $out ? unpack("H*", $out) . "/" . do { use bytes; length $s } : "died";
    }
    print unpack("H*", $raw), ": @got\n";
}

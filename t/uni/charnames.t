# \N{...} through the charnames module, and its lookups both ways.
{
    use charnames ':full';
    print "\N{GREEK SMALL LETTER ALPHA}" eq "\x{3b1}" ? "ok full\n" : "not ok full\n";
    printf "%d %vx\n", length("a\N{SNOWMAN}b"), "\N{LINE FEED}\N{SPACE}";
    printf "%vx\n", "\N{CJK UNIFIED IDEOGRAPH-4E00}\N{HANGUL SYLLABLE GAG}";
    printf "%vx\n", "\N{U+263A}";
    print "\x{e9}" =~ /\N{LATIN SMALL LETTER E WITH ACUTE}/ ? "ok pattern\n" : "not ok pattern\n";
}
{
    use charnames qw(:short greek);
    printf "%vx\n", "\N{greek:Sigma}\N{greek:alpha}\N{alpha}\N{Omega}";
}
print charnames::viacode(0x263A), "|", charnames::viacode("U+00E9"), "|",
      charnames::viacode(0xAC01), "|", charnames::viacode(0x4E01), "\n";
printf "%x %x %s\n", charnames::vianame("WHITE SMILING FACE"), charnames::vianame("U+1234"),
    defined charnames::vianame("NOT A NAME") ? "defined" : "undef";
print defined charnames::viacode(0x0378) ? "defined\n" : "unassigned: undef\n";
# a character assigned after the supported repertoire has no name
print defined charnames::viacode(0x0860) ? "defined\n" : "too new: undef\n";

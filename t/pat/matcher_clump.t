# \X takes one extended grapheme cluster: prepend characters, a base
# (a whole Hangul syllable sequence counts as one), then marks.
my @cases = (
    "\x{1100}\x{1161}\x{11A8}x",    # L V T, then a letter
    "\x{AC00}\x{11A8}\x{11A8}",     # LV T T
    "\x{AC01}\x{11A8}\x{1161}",     # LVT T, then a lone V
    "\x{1100}\x{1100}\x{AC00}",     # L L LV
    "\x{1161}\x{1161}\x{11A8}",     # V V T
    "\x{11A8}\x{11A8}\x{1100}",     # T T, then L
    "\x{1100}x",                    # L alone
    "e\x{301}\x{302}f",
    "\x{301}a",                     # a mark with no base stands alone
    "\x{600}\x{661}\x{600}",        # a prepended number sign joins its digit
    "\x{600}\x{301}",                # prepend with only a mark after it
    "a\r\nb\n\r",
);
for my $s (@cases) {
    utf8::upgrade($s);
    my @g = $s =~ /(\X)/g;
    print join(" ", map { join(".", map { sprintf "%x", ord } split //) } @g), "\n";
}
# a byte subject: one byte, or CR LF
my @b = "a\r\n\xE9" =~ /(\X)/g;
print scalar(@b), "\n";
print "\x{AC00}\x{11A8}" =~ /^\X$/ ? "one\n" : "not one\n";
print "\x{1100}\x{1161}" =~ /^\X$/ ? "one\n" : "not one\n";
print "\x{1100}\x{1161}x" =~ /^\X{2}$/ ? "two\n" : "not two\n";

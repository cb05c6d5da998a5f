# a run-time pattern whose bytes stay the same but whose characters change
# (byte string against its UTF-8 form) is compiled again
my $bytes = "\xC3\xA9";               # two characters
my $chars = $bytes; utf8::decode($chars);   # one character, the same bytes
for my $p ($bytes, $chars, $bytes) {
    printf "%d char(s): e-acute %s, two bytes %s\n", length $p,
        ("\xE9" =~ /^$p$/ ? "matches" : "no"), ("\xC3\xA9" =~ /^$p$/ ? "match" : "no");
}
# ASCII text means the same either way: it is not compiled again
my $n = 0;
for my $q ('\x{263A}', do { my $u = '\x{263A}'; utf8::upgrade($u); $u }) {
    $n++ if "\x{263A}" =~ /$q/;
}
print "ascii text: $n\n";

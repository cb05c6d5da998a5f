# Alternations too large for the short node offsets (their branches carry
# long jumps) still become tries, with the same matches
use utf8;
binmode STDOUT, ":utf8";

my @words = map { "w" . ($_ * 7919 % 30011) } 1 .. 20000;
my $alt = join "|", @words;
my $text = join " ", map { "w" . ($_ * 997 % 30011) } 1 .. 30;
my $n = 0;
for my $p ("(?:$alt)", "\\b($alt)\\b", "(?i)(?:$alt)x?", "(?:$alt|q\\d+|z)", "(?:y+|$alt)",
           "(?:x|(?:$alt))\\s", "(?:$alt)(?:$alt)") {
    my @m;
    while ($text =~ /$p/g) { push @m, "$-[0]-$+[0]" . (defined $1 ? ":$1" : "") }
    printf "%d: %d %s\n", $n++, scalar @m, "@m[0 .. ($#m < 7 ? $#m : 7)]";
}
my $wide = $text . " ж q12 " . uc($text);
my @m = $wide =~ /(?:$alt|ж)/gi;
print "utf8: ", scalar(@m), " $m[-1]\n";

# an alternative repeated many times (its later copies can never match
# first) matches as the one copy does
my $same = join "|", ("w997") x 500, "w1994", ("w997") x 50, "w2991";
for my $p ("\\b($same)\\b", "(?:$same)\\s(w\\d+)", "(?i)(?:$same|W3988)x?") {
    my @m;
    while ($text =~ /$p/g) { push @m, "$-[0]-$+[0]" . (defined $1 ? ":$1" : "") }
    printf "%d: %d %s\n", $n++, scalar @m, "@m";
}

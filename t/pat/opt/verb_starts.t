# Where attempts start is the optimiser's choice, and verbs act only in
# the attempts made: a verb takes no room, so the start class, the check
# text and the least length still pick the starts.
our ($REGERROR, $REGMARK);
for my $c ([qr/(*COMMIT)ABC/, "DEFABC"], [qr/(*PRUNE)ABC|Q/, "DEFABC"]) {
    my ($re, $s) = @$c;
    print "$s: ", ($s =~ $re ? "'$&' at $-[0]" : "no"), "\n";
}
# only the attempt at 1 can match two characters from A or X: its mark
"XAQQ" =~ /A(*:A)B|XX(*:B)Y/;
print "REGERROR=$REGERROR\n";
# the check text "a" still allows the attempt at 0, which commits
print "acab: ", ("acab" =~ /a(*COMMIT)b/ ? "match" : "no"), "\n";

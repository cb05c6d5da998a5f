# A byte pattern's class against a UTF-8 subject: Latin-1 characters the
# bitmap (byte semantics) leaves out are decided by the class's
# definition, so named classes take them as Unicode says.
my $s = "--\xE9x\xD7"; utf8::upgrade($s);    # e-acute, then a multiplication sign
for my $p ('[\w]x', '[[:alpha:]]x', '[[:word:]]x', '[[:lower:]]x', '[\w_]x', '[\p{L}]x',
           '[^\d]x', '[[:^digit:]]x', '[a-d]x', '[[:punct:]]', '[\w]{2}$', '[[:alpha:]]+',
           # an inverted class keeps its byte bitmap: e-acute is in \W's
           '[^\W]x') {
    print "$p: ", ($s =~ /$p/ ? "$-[0]-$+[0]" : "no"), "\n";
}
# the same classes leave a byte subject to byte semantics
my $b = "--\xE9x";
print "bytes [\\w]x: ", ($b =~ /[\w]x/ ? "$-[0]" : "no"), "\n";
# and a class with nothing beyond its bitmap stays a bitmap test
my $g = "\x{3B1}\x{3B2}abc"; 
print "greek [a-c]+: ", ($g =~ /[a-c]+/ ? "$-[0]-$+[0]" : "no"), "\n";
# a byte pattern's Latin-1 letter repeated (the loops the optimiser makes
# count characters, and the letter is two bytes in a UTF-8 subject)
my $e = "\xC9\xE9\xE9x"; utf8::upgrade($e);
for my $p ('(\xE9)+', '^(\xE9)+x', '(\xE9)+?x', '(\xE9){2}', '^(?i:(\xE9)+)x', '(\xE9\xE9)+', '(\x{E9})*x') {
    print "$p: ", ($e =~ /$p/ ? "$-[0]-$+[0] [$1]" : "no"), "\n";
}

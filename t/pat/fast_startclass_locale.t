# Under a locale the word, space and digit kinds and the case pairs of a
# folding literal are the locale's, known only at match time: the start
# scan tests them by the locale and marks what it matched as tainted.
BEGIN { $^H |= 0x4 }   # what use locale sets
my @cases = (
    ['x?\w', "-- ab"],
    ['\w+\d', "ab cd3"],
    ['\W+\w', ".. a"],
    ['\s+\S', "a  \t b"],
    ['\S+\s', "ab cd"],
    ['\d+x', "1 23x"],
    ['\bq', "aq q"],
    ['\Bq', "aq q"],
    ['(?i)foo', "xFOO fOo"],
    ['(?i)x?foo', "xFOO"],
    ['(?i)[a-c]x', "-Bx"],
    ['(?=\w)[ab]', "-b"],
);
my $k = 0;
for (@cases) {
    my ($p, $s) = @$_;
    $k++;
    my @all;
    push @all, "$-[0]-$+[0]" while $s =~ /$p/g;
    print "$k: ", (@all ? "@all" : "no"), "\n";
}
# a match decided by the locale's classes taints what it captured
for my $p ('x?(\w)', '(\w+)', '(\s)', '(?i)(foo)') {
    "xx foo" =~ /$p/ or next;
    my $v = $1;
    eval { kill 0, $$ . substr($v, 0, 0) };
    print "$p: ", ($@ =~ /^Insecure/ ? "tainted" : "clean"), "\n";
}

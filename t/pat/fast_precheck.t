# Patterns with a fixed and a floating must-have text: a start is only
# tried where both stand in their windows, and the answers are the ones
# the plain matcher gives.
my @cases = (
    ['a.{0,3}tail', "a.........x..tail"],
    ['a.{0,3}tail', "a......a..tail"],
    ['a.{0,3}tail', "xa..tail a.tail"],
    ['abc.{1,2}xyz', "abc123xyz abc12xyz"],
    ['abc.{1,2}xyz', "abc123xyz abc"],
    ['abc.{1,2}xyz', "abcxyz abc1xyz"],
    ['x\d+ab', "ab x1"],
    ['x\d+ab', "x1 ab x22ab"],
    ['(\w)b.{2}cd', "zb1cd yb12cd"],
    ['ab\d{1,3}cd', "ab1234cd ab123cd"],
    ["\x{e9}t.{0,2}\x{101}", "\x{e9}t...\x{101} \x{e9}tz\x{101}"],
    ["\x{e9}t.{0,2}ok", "\x{e9}t...ok \x{e9}t..ok"],
);
my $k = 0;
for (@cases) {
    my ($p, $s) = @$_;
    $k++;
    my @all;
    push @all, "$-[0]-$+[0]" while $s =~ /$p/g;
    print "$k: ", (@all ? "@all" : "no"), "\n";
}

# a floating check text that never moves the start is given up after a
# while; matching, /g and s/// must not notice
my $n = 0;
for my $i (1 .. 300) {
    my $s = ($i % 7 ? "$i" : "x$i") . "tail" . ($i % 3 ? "" : " 9tail");
    $n++ if $s =~ /\d+tail/;
    my $c = () = $s =~ /\d+tail/g;
    $n += $c;
    (my $t = $s) =~ s/\d+tail/<>/g;
    print "$i: $t\n" if $i % 50 == 0 || $i > 297;
}
print "count $n\n";
my $r = qr/\d{2}tail/;
my $hits = 0;
for (1 .. 200) { $hits++ if "ab 12tail" =~ $r; $hits++ if "1tail" =~ $r }
print "qr hits $hits\n";

# the engine starts at the precheck's candidate: offsets, captures and
# pos() are those of the search from the start
my $text = "ab\nxfoo\nfoo1\n  foo22\nfoo333";
for my $p ('^(fo+)(\d+)', '(?<=x)(foo)', '\b(foo)\d', '(?m)^(f\w+)$', '(?=foo)') {
    my @all;
    pos($text) = undef;
    push @all, "$-[0]-$+[0]" . (defined $1 ? "($1)" : "") while $text =~ /$p/mg;
    my @list = $text =~ /$p/mg;
    pos($text) = 9;
    my $from9 = $text =~ /$p/mg ? "$-[0] pos " . pos($text) : "no";
    pos($text) = undef;
    print "$p: @all | ", scalar(@list), " | from 9: $from9\n";
}
my $long = ("abcdefgh" x 5000) . "\nfoo7";
print $long =~ /^fo+(\d)/m ? "long: $-[0] $+[0] $1\n" : "long: no\n";

# Transliteration of UTF-8 strings that are mostly ASCII: each form of
# tr (mapping, counting, deleting, squeezing, complementing, growing) on
# text mixing ASCII, Latin-1 and wider characters, ASCII characters met
# again and again within one call, and two different tr in one loop.
sub show { join ".", map { sprintf "%x", ord } split //, $_[0] }
my @texts = ("caf\x{e9} na\x{ef}ve \x{263a}\x{3b1}\x{44f}!! aaa   bbb",
             "plain ascii text, no wide characters at all" . "\x{100}",
             "\x{3b1}\x{3b1}\x{3b1}xyz\x{3b1} zz\x{10400}z", "\x{ff}\x{100}\x{7f}\x{80}");
for my $t (@texts) {
    my @r;
    (my $a = $t) =~ tr/\x{100}-\x{ffff}/?/;                push @r, $a;
    (my $b = $t) =~ tr/a-z/A-Z/;                           push @r, $b;
    (my $c = $t) =~ tr/a-y/\x{3b1}-\x{3c9}/;               push @r, $c;
    (my $d = $t) =~ tr/\x{3b1}\x{263a}a/A\x{2603}\x{101}/; push @r, $d;
    (my $e = $t) =~ tr/a-z//d;                             push @r, $e;
    (my $f = $t) =~ tr/a-z \x{3b1}//s;                     push @r, $f;
    (my $g = $t) =~ tr/a-z//cd;                            push @r, $g;
    (my $h = $t) =~ tr/a-z/*/cs;                           push @r, $h;
    (my $i = $t) =~ tr/\x{0}-\x{7f}/_/c;                   push @r, $i;
    (my $j = $t) =~ tr/ab\x{e9}/\x{10000}/;                push @r, $j;
    my @n = ($t =~ tr/a-z//, $t =~ tr/\x{80}-\x{10ffff}//, $t =~ tr/ //c, $t =~ tr/\x{3b1}a//);
    print "@n\n";
    print show($_), "\n" for @r;
}
# one loop, two tr ops, each with its own answers
my $s = "ab\x{3b1}" x 5;
my ($x, $y) = (0, 0);
for (1 .. 3) { $x += ($s =~ tr/a/a/); (my $t = $s) =~ tr/b/\x{263a}/; $y += length $t }
print "$x $y\n";
# a byte string with high bytes against a wide-character list
my $bytes = "a\xe9b\xff";
(my $w = $bytes) =~ tr/\xe9\xff/\x{263a}\x{2603}/;
print show($w), " ", ($bytes =~ tr/\x{e9}\x{100}//), "\n";

# Alternations of literal words run as tries: the words' common start,
# alternations inside alternatives, characters beyond Latin-1 and case
# folding, and the scan for the leftmost start of overlapping words
use utf8;
binmode STDOUT, ":utf8";

sub show {
    my ($p, $s) = @_;
    my @m;
    while ($s =~ /$p/g) {
        my $g = join ",", map { defined $_ ? $_ : "-" } map { substr($s, $-[$_], $+[$_] - $-[$_]) if defined $-[$_] } 1 .. $#-;
        push @m, "[$-[0],$+[0])" . ($#- ? "<$g>" : "");
        pos($s) = $+[0] + 1 if $+[0] == $-[0];
    }
    printf "%-34s %s\n", $p, @m ? "@m" : "none";
}

my @cases = (
    # a common start split off before the trie
    ['foo|foobar', 'foobar foo fo'],
    ['(?:foo|foobar)x', 'foox foobarx foobx'],
    ['x(?:abc|abd)y', 'xabcy xabdy xabey'],
    ['(?i)FOObar|foobaz', 'FooBar fOObAz foobax'],
    ['abc|abc', 'abcabc'],
    ['(ab(?:cd|ce))f', 'abcdf abcef abcf'],
    ['(?i)ass|asf', 'ASS asF aß'],
    # alternations inside an alternative of another
    ['(?:a|(?:b|))c', 'AcabbccAcbbcaa'],
    ['(?:(a)a|(?:b|c))cc', 'bcc aacc ccc'],
    ['x(?:ab|(?:b|c)d)', 'xab xbd xcd xd'],
    ['(?:a(?:bc|bd)|b)e', 'abce abde be ae'],
    ['((?:ab|cd)|e)+f', 'abcdef cdf xf'],
    ['(?i:(?:AB|cd)|x)y', 'aBy CDy Xy'],
    ['(?:p(?:q|r|)|s)t', 'pqt prt pt st t'],
    ['(?:b||a|ac)x', 'cbbx x ax acx'],
    # groups closed after a word are reset when the rest fails
    ['(b*?)(?:ca|b)(?=(b(?:ab|b))?)(?<=a)', 'bbbca'],
    # characters beyond Latin-1, and full case folds
    ['ж|щ|ю', 'южщ'],
    ['(?i)жук|щука', 'ЖУК Щука щУКА'],
    ['(?i)straße|ﬁx', 'STRASSE strasse ﬁx FIX'],
    ['(?i)σας|x', 'ΣΑΣ σας'],
    ['é|è|ü', 'àéèü'],
    ['(?:αβ|αγ)δ', 'αβδ αγδ αδ'],
    # byte-pattern folds against UTF-8 subjects: the sharp s, the long s,
    # the Kelvin sign and the ligatures fold to ASCII letters
    ['(?i)(?:ss|sx)y', 'ßy ssy sxy ſsy'],
    ['(?i)(?:ab|cd|k)e', 'ABE cDe жabe Ke'],
    ['(?i)(?:st|fi|x)y', 'ﬆy sty ﬁy'],
    # the leftmost start of overlapping words, and the next one after a failure
    ['she|he|hers', 'ushers'],
    ['(?:she|he|hers)s', 'ushes hers herss'],
    ['(?:жук|ук|к)а', 'жжука жука кука'],
    ['(?i)(?:ЖУК|ук)и', 'жжуки Уки'],
    ['(?:abcd|bc)x', 'abcdbcx'],
    ['(?:abcd|bcd|cd)e', 'abcdxbcde'],
    ['(?:ab|b|abc)c', 'xabc'],
    ['(bca|ab|c)d', 'abcd bcad'],
    ['(?:aaa|aa)b', 'aaaab'],
);
show(@$_) for @cases;

# many words: the start scan against the plain alternation
my @words = map { "k" . ($_ * 7919 % 1009) . "z" } 1 .. 400;
my $text = join " ", map { "k" . ($_ * 13 % 1100) . ($_ % 3 ? "z" : "y") } 1 .. 3000;
my $alt = join "|", @words;
my $n = () = $text =~ /(?:$alt)/g;
my $m = () = $text =~ /(?:$alt)\b/g;
print "many $n $m\n";
# the same through a UTF-8 subject
my $wide = $text . " ж";
my $w = () = $wide =~ /(?:$alt)/g;
print "many utf8 $w\n";

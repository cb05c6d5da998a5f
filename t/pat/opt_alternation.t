# Alternations of literal words: many words, words sharing prefixes, case
# folding and UTF-8 text, with the trie limit set three ways
use utf8;
binmode STDOUT, ":utf8";

my @words = map { "w" . ($_ * 7919 % 10007) } 1 .. 3000;
my $text = join " ", map { "w" . ($_ * 13) } 1 .. 2000;
my @cases = (
    ["foo|foobar|fo", "xfoobar foo fo f"],
    ["cat|category|cats|c", "categories cats cat"],
    ["(?i)HELLO|world|Wor", "Hello WORLD wor"],
    ["ab|abc|abcd|", "abcde"],
    ["x|x|y", "yxx"],
    ["café|thé|naïve|ü", "un thé, un café, naïve Müller"],
    ["(?i)straße|STRASSE", "Straße strasse"],
    ["(?:ab|cd|e+|fg|hi)z", "cdz eez hiz"],
    ["foo\\d|bar\\s|foo|ba[rz]", "foo foo7 bar bar\tbaz"],
);
for my $limit (undef, -1, 0) {
    ${^RE_TRIE_MAXBUF} = $limit if defined $limit;
    my @out;
    for my $c (@cases) {
        my ($p, $s) = @$c;
        my @m = $s =~ /($p)/g;
        push @out, join(",", @m);
    }
    my $alt = join "|", @words;
    my $n = () = $text =~ /\b(?:$alt)\b/g;
    push @out, "many=$n";
    my @first = "w9 w90 w901" =~ /(w90|w9|w901)/g;
    push @out, "order=@first";
    print defined $limit ? "limit $limit: " : "default: ", join(" | ", @out), "\n";
}

# the alternative that comes first wins, whatever the length
print "abcd" =~ /^(a|ab|abc)(bcd|cd|d)$/ ? "$1-$2\n" : "no\n";
print "abcd" =~ /^(?:abc|ab|a)(.*)$/ ? "$1\n" : "no\n";
# a failed continuation backtracks into the next word, resetting groups
print "foobarbaz" =~ /^(?:foo|foobar)(b(a)z)$/ ? "$1 $2\n" : "no\n";
# UTF-8 subjects against byte-pattern tries
my $u = "préfix tail\x{263a}";
print $u =~ /(tail|préfix)/ ? "$1\n" : "no\n";
print $u =~ /(?i)(TAIL|nope)\x{263a}/ ? "$1\n" : "no\n";
print join(",", "AbC abc ABC" =~ /(?i)(abc|xyz)/g), "\n";

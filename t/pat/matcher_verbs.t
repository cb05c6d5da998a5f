# Verbs, calls and code blocks where they meet loops, nested alternations
# and calls.
our ($n, $d, $res, $REGERROR, $REGMARK);
my @cases = (
    # (*THEN) fails only the innermost alternation around it
    [sub { "ac" =~ /^(?:a(?:b|(*THEN)x)|a)c/ ? $& : "no" }, "ac"],
    [sub { "aaab" =~ /^(?:a(*THEN)b|a)+$/ ? $& : "no" }, "aaab"],
    [sub { "ab" =~ /^(?1)b$(?(DEFINE)(a(*THEN)x|a))/ ? "yes" : "no" }, "yes"],
    # (*SKIP:NAME) restarts at the mark of the failed attempt
    [sub { "aaabaaab" =~ /(?:a(*MARK:x)a(*SKIP:x)b|aa)/ ? "$-[0]:$&" : "no" }, "1:aab"],
    # (*SKIP) in a loop: the attempt after a failure starts past the loop
    [sub { $n = 0; "aaaa" =~ /(?:a(*SKIP)(?{ $n++ }))+(*FAIL)/; $n }, 4],
    [sub { "abc" =~ /a(*PRUNE:p)x|b/; ($REGERROR ? "err" : "noerr") . "/$REGMARK" }, "noerr/1"],
    # (*ACCEPT) inside a call returns from the call only
    [sub { "aab" =~ /^(a(?1)?(*ACCEPT)x)/ ? "$&|$1" : "no" }, "aa|aa"],
    # a call's own captures are undone when it returns
    [sub { "1+2*3" =~ /^(?<e>(?<t>\d)(?:[+*](?&e))?)$/ ? "$+{e}|$+{t}" : "no" }, "1+2*3|1"],
    [sub { "abab" =~ /^(?<x>(a)(b))(?&x)$/ ? "$1|$2|$3" : "no" }, "ab|a|b"],
    # $^N is the group closed last, whichever alternative closed it
    [sub { $res = ""; "ab" =~ /(?:(a)|(b))(?{ $res .= $^N })(?:(a)|(b))(?{ $res .= $^N })/; $res }, "ab"],
    # a local in a repeated block is undone iteration by iteration
    [sub { $d = 0; $res = ""; "aaa" =~ /^(?:a(?{ local $d = $d + 1 }))*(?{ $res .= $d })aa$/; "$res/$d" }, "321/0"],
);
my $i = 0;
for (@cases) {
    my ($f, $want) = @$_;
    my $got = $f->();
    $i++;
    print $got eq $want ? "ok $i\n" : "not ok $i: got [$got], want [$want]\n";
}

# Text::ParseWords: shellwords, quotewords, nested_quotewords, parse_line
use strict;
use warnings;
use Text::ParseWords;

sub show { "(" . join(",", map { defined $_ ? "<$_>" : "undef" } @_) . ")" }

print "shellwords:\n";
for my $line (
    q{  foo "bar baz" trailing   },
    q{a\ b "x\"y" "back\\\\slash"},
    q{'single \n stays' "double \n goes"},
    q{'q\'' 'it''s'},
    q{a"b c"d 'e'f},
    q{a "" b ''},
    q{unbalanced "quote},
    q{unbalanced 'quote},
    q{end\\},
    q{},
    q{   },
    qq{tab\tand\nnewline},
) {
    (my $shown = $line) =~ s/\t/\\t/g;
    $shown =~ s/\n/\\n/g;
    printf "  %-32s %s\n", "[$shown]", show(shellwords($line));
}
print "  several lines: ", show(shellwords("a b", " c")), "\n";
{
    local $_ = "from topic";
    print "  \$_: ", show(shellwords()), "\n";
}

print "parse_line:\n";
for my $c (
    [',', 0, 'a,,b,'],
    [',', 0, ',x'],
    [',', 1, q{a,"b,c",'d'}],
    [',', 0, q{a,"b,c",'d'}],
    ['\s*,\s*', 'delimiters', 'a , b,c'],
    [':', 0, q{'a\b':"c\d":e\f}],
    [':', 1, q{e\f:"g\"h"}],
    ['\s+', 0, 'x "y'],
    ['\s*', 0, 'ab'],                  # a delimiter matching nothing
) {
    my ($d, $k, $line) = @$c;
    printf "  %-10s %-12s %-20s %s\n", $d, $k, "[$line]", show(parse_line($d, $k, $line));
}
{
    local $Text::ParseWords::ZARN_SINGLE_QUOTE = 1;
    print "  single-quote escapes: ", show(parse_line(' ', 0, q{'a\'b\\\\c\d'})), "\n";
}

print "quotewords: ", show(quotewords('\s+', 0, q{x "y z"}, q{w})), "\n";
print "quotewords keep: ", show(quotewords('\s+', 1, q{x "y z"})), "\n";
print "quotewords unbalanced: ", show(quotewords('\s+', 0, q{x "y z}, q{w})), "\n";
my @n = nested_quotewords(':', 0, "a:b", "c:'d:e'");
print "nested: ", join(" ", map { show(@$_) } @n), "\n";

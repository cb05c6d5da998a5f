# loops the optimiser makes cheaper, and literal loops it looks for
# before matching: the same matches and groups as the plain loops
my @cases = (
    # a group in a loop inside another loop: a turn that matches no copy
    # of it leaves it unset, whatever an earlier turn matched
    ['((.)?){1,2}c', 'Ac'], ['((.)?)+c', 'ABc'], ['((.)?)*c', 'Ac'], ['(?:x(a)?)+', 'xaxx'],
    ['(?:(ab)?c)+', 'abcc'], ['((a)?){1,2}', 'Ac'], ['^(a(b)?)+$', 'aba'], ['^(a(b)?)+$', 'abab'],
    # top-level cheaper loops
    ['(a)*b', 'xaaab'], ['(ab)*c', 'ababc'], ['(ab)*c', 'c'], ['(?:ab){2,}?c', 'abababc'],
    # literal loops: fixed and floating texts
    ['a+bc', 'aaabc'], ['a+bc', 'abac'], ['(?:abc){3}', 'abcabcab abcabcabc'], ['ab{2}c', 'abc abbc'],
    ['x(?:ab)+?y', 'xab xababy'], ['(?:ab){2,}c', 'ababa ababababc'], ['a{2,3}bcd', 'abcd aaaabcd'],
    ['x(a)+y', 'xy xaay'], ['(?:a\d)+z', 'a1a2z'], ['^(?:ab)+$', 'ababab'], ['(?:ab)+$', 'abab ab'],
    # the common start of an alternation that starts the pattern
    ['foo|foobar', 'fo xfoobar'], ['(?:http|https):', 'http https:'], ['^(?:ab|abc)d', 'abcd'],
    ['(?:abc|ab|abba)$', 'abb abba'], ['x(?:foo|foobar)y', 'xfooy'],
    ['(?:\x{e9}b){2}', "x\x{e9}b\x{e9}b"], ['q(?:\x{263a}){2,}r', "q\x{263a}r q\x{263a}\x{263a}\x{263a}r"],
);
binmode STDOUT, ':utf8';
for my $c (@cases) {
    my ($p, $s) = @$c;
    my @g;
    if ($s =~ /$p/) {
        @g = map { defined $_ ? $_ : '-' } ($1, $2);
        print "$p on '$s': '$&' at $-[0] (1=$g[0] 2=$g[1])\n";
    } else {
        print "$p on '$s': no\n";
    }
}

#!zarn -w
# compile errors and warnings of patterns: code blocks, references to
# groups, verbs, look-behind lengths, quantified zero-length bodies

$SIG{__WARN__} = sub { print "  warn: $_[0]" };
sub try_pat {
    my $p = shift;
    # the pattern is literal text of the compiled string, so its code
    # blocks are compiled with the program
    my $r = eval "qr/$p/";
    print "$p: ", ($@ ? $@ : "ok\n");
}
try_pat($_) for (
    'a(?{ 1 )b', '(?{ 1 ', '(??{ "x" ',
    'a\2(b)', '(?1)', '(a)(?2)', '(?-2)(a)', '\g{-3}(a)',
    '\k<nope>(?<x>a)', '(?&nope)', '(?P=nope)', '(?P>nope)', '(?<x>a)\k<x>',
    '(*FOO)', '(*FOO:bar)', '(*MARK)', '(*PRUNE:p)(*SKIP:p)(*COMMIT)(*FAIL)(*ACCEPT)',
    '(?<=a+)b', '(?<=a|bc)x', '(?<!ab*)c', '(?<=\d{2,3})x', '(?<=a|b|[cd])x', '(?<=ab(?=c))x',
    '(?:\b){2}', '(?:\b)?', '(?:\b)*', '(\b){2}', 'a(?=b){3}', '(?:(?{ 1 }))?', '(?:^$){0}',
    'x{2}', '(?:ab){2}',
);

my $long = 'a' x 256;
eval { qr/(?<=$long)b/ };
print "256 behind: $@";
my $ok = 'a' x 255;
print "255 behind: ", (("a" x 255 . "b") =~ /(?<=$ok)b/ ? "match at $-[0]" : "no"), "\n";

# a look-behind is as long as its shortest match: an ACCEPT ends it early,
# a call of a fixed-length group counts that group's length, a piece that
# repeats at most 0 times adds nothing; a group that calls itself varies
for my $c (['ac', '(?<=a(*ACCEPT)b)c'], ['baz', '(a)(?<=b(?1))'], ['ZXadXYZ', '(?<=a(?:b?c){0}d)X'],
           ['abbc', '(?<=a(?1)(b))c'], ['xyz', '(?<=(?1)y)z(?(DEFINE)(x))'], ['xaab', '(a)(?<!x(?1))b'],
           ['zab', '(?<=((?1)|a))b'], ['ab', '(?<=(a(?1)?))b']) {
    my ($s, $p) = @$c;
    my $r = eval { qr/$p/ };
    print "$p on $s: ", ($r ? ($s =~ $r ? "match at $-[0]" : "no") . "\n" : $@);
}

# code at run time needs the pragma; its errors then are the parser's
my $code = '(?{ 42 })';
eval { "x" =~ /x$code/ };
print "runtime: $@";
my $bad = '(?{ 42 )';
{
    use re 'eval';
    eval { "x" =~ /x$bad/ };
    print "runtime unbalanced: $@";
    print "runtime with pragma: ", ("x" =~ /x$code/ ? $^R : "no"), "\n";
}

# Patterns whose matches begin with a folding literal, a class that only
# the class test decides, or one of the line-break, white-space and
# Unicode class kinds: starts are only tried where such a match can
# begin, and none is missed.  Subjects come as bytes and as UTF-8.
my @cases = (
    # folding literals, also where one character folds to several
    ['(?i)foo', "xx FoO fOo f"],
    ['(?i)x?foo', "FOO xfoo"],
    ['(?i)ab+c', "xAbBC"],
    ['(?i)s+t', "sss\x{17f}t"],
    ['(?i)ss', "a\x{df}b"],
    ['(?i)\x{df}', "xSS ss\x{100}"],
    ['(?i)stra\x{df}e', "STRASSE stra\x{df}e\x{100}"],
    ['(?i)k\d', "\x{212a}1 k2 K3"],
    ['(?i)\x{3c3}\x{3b5}', "\x{3a3}\x{395} \x{3c2}\x{3b5}"],
    ['(?i)\x{3c2}', "\x{3a3} \x{3c3}"],
    ['(?i)fi\w', "\x{fb01}x fix"],
    ['(?i)\x{fb01}x', "fix FIX"],
    ['(?i)\x{e9}t\x{e9}', "\x{c9}T\x{c9} \x{e9}t\x{e9}"],
    # classes the class test decides
    ['\p{Greek}+', "abc \x{3b1}\x{3b2}"],
    ['(?i)[\x{df}\x{100}]x', "sssx ssx SSx \x{df}x"],
    ['[^\x{100}]x', "\x{100}x ax"],
    ['(?i)[a-c\x{100}]+z', "xABz \x{101}z"],
    ['[[:upper:]\x{100}]\d', "a1 B2 \x{100}3"],
    # the line-break and white-space kinds
    ['\h+y', "x \t y  \x{a0}y \x{2003}y \x{3000}y \x{180e}y"],
    ['\H\h', "  a\x{2000}"],
    ['\v+z', "a\n\r\nz\x{2028}z\x{85}z\x{2029}z"],
    ['\V+\n', "ab\ncd\n"],
    ['\R+x', "a\r\nx\x{2029}x\x{85}x"],
    # digits, spaces and word characters beyond ASCII
    ['\d+x', "\x{663}\x{664}x 5x"],
    ['\s+x', "a\x{2003}\x{2003}x \x{85}x"],
    ['\w+!', "\x{3b1}\x{3b2}! a! \x{2014}!"],
    ['\W+\w', "\x{e9}\x{2014}\x{2014}a"],
    ['\S+x', "\x0bx a\x0b\x0bx"],
    # a look-ahead narrows the start; a negative one does not
    ['(?=[ab])\w+', "xx b1 a2 c3"],
    ['(?![ab])\w+', "ab cd"],
    ['(?=a+)\w\w$', "aaa"],
    ['(?=\w)[ab].', "-a. b"],
    # where a match may begin with either of two things
    ['a*b', "xaab b"],
    ['x?.y', "\nxy\nay"],
    ['x?\d', "a x5 7"],
    ['[ab]x|y', "y ax bx"],
    ['x+y', "xxxz xxy"],
);
my $k = 0;
for (@cases) {
    my ($p, $s) = @$_;
    $k++;
    my @out;
    for my $subj ($s, do { my $u = $s; utf8::upgrade($u); $u }) {
        my @all;
        push @all, "$-[0]-$+[0]" while $subj =~ /$p/g;
        push @out, @all ? "@all" : "no";
    }
    print "$k: ", $out[0] eq $out[1] ? $out[0] : "$out[0] / utf8 $out[1]", "\n";
}

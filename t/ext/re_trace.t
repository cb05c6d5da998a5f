# The match trace of the tracing engine: headings, the position columns,
# the per-node lines and the outcome lines under them.
delete $ENV{ZARN_RE_COLORS};

sub show {
    my ($title, $code, %env) = @_;
    my $file = "$0.tmp";
    open my $fh, '>', $file or die $!;
    print $fh $code;
    close $fh;
    local @ENV{keys %env} = values %env;
    my $out = `$^X $file 2>&1`;
    $out =~ s/(EVAL trying tail \.\.\. )[0-9a-f]+/${1}ADDR/g;    # a state's address
    # code and pad addresses, and save stack depths, vary with the build
    $out =~ s/(re_eval |Pad )0x[0-9a-f]+/${1}ADDR/g;
    $out =~ s/\[0x[0-9a-f]+\] (save|restore)_local/[ADDR] ${1}_local/g;
    $out =~ s/savestack=\d+(\.\.)?(\d+)?/"savestack=N" . ($1 ? "..N" : "")/ge;
    print "--- $title\n", $out;
    unlink $file;
}

show('literal by the precheck alone', <<'Z');
use re Debug => 'EXECUTE';
print "abc" =~ /b/ ? "y\n" : "n\n";
print "abc" =~ /d/ ? "y\n" : "n\n";
Z
show('alternation, loop and backtracking', <<'Z');
use re Debug => 'EXECUTE';
"xaab" =~ /a+b|x(y)/;
"abcdef" =~ /c.e/;
Z
show('trie, curly and a failing branch', <<'Z');
use re Debug => qw(DUMP EXECUTE);
"xbarz" =~ /foo|bar|baz/;
"aaab" =~ /^(?:a{2,3})b/;
"ac" =~ /a(?:b|x)|ac/;
"xababy" =~ /x(?:ab){1,3}y/;
"aab" =~ /^(a|b)*?b/;
Z
show('start scan, embedded pattern and verbs', <<'Z');
use re Debug => qw(EXECUTE TRIEE);
"xxbazfoo" =~ /(?:foo|bar|baz)/;
"ab" =~ /a(??{"b"})/;
"aab" =~ /a+(*MARK:m)x|(*SKIP:m)b/;
Z
show('captures and states', <<'Z');
use re Debug => qw(EXECUTE BUFFERS STATE);
"ab" =~ /(a)(b)?/;
Z
show('long, UTF-8 and binary subjects', <<'Z');
use re Debug => 'EXECUTE';
my $long = ("0123456789" x 8) . "xyz";
$long =~ /9x/;
my $u = "\x{263a}\x{100}b";
$u =~ /\x{100}b/;
"\0\1\n\xff" =~ /\n./s;
my $p = "a" x 70;
("a" x 70) =~ /$p/;
Z
show('colours', <<'Z', ZARN_RE_COLORS => "[\t]\t{\t}\t<\t>");
use re Debug => 'EXECUTE';
"abcdef" =~ /c.e/;
Z
show('failure', <<'Z');
use re Debug => 'EXECUTE';
"aaa" =~ /a\d/;
"ab" =~ /b$/m;
Z

# The remaining cases switch the trace on at run time only, so the
# compile of the patterns prints nothing.
show('precheck: the other must-have text', <<'Z');
use re 'debug';
BEGIN { ${^RE_DEBUG_FLAGS} = 0 }
${^RE_DEBUG_FLAGS} = 0x100;
"ab....cd abxcd" =~ /ab.{0,2}cd/;      # floating too far: next anchored
"xyzzzzabcd xyabcd" =~ /xy.{0,2}abcd/; # anchored too early: next floating
"ab..c" =~ /ab.{0,2}cd/;               # no floating at all
"abcdefg" =~ /^abc$/;                  # fixed place, subject too long
"abd" =~ /^abc/;                       # fixed place, other text
Z
show('precheck: line starts and the start class', <<'Z');
use re 'debug';
BEGIN { ${^RE_DEBUG_FLAGS} = 0 }
${^RE_DEBUG_FLAGS} = 0x100;
"xab" =~ /^ab/m;                      # no line start after the text
"ab" =~ /^ab/m;                       # at the subject's start
"zz\nxab\nyab" =~ /^yab/m;            # the text begins a line
"xyz\nqab" =~ /^\w{0,2}ab/m;          # a line start within reach
"xa\nab\nb" =~ /^a.*b/m;              # line start past the anchored text
"aaaaxyz\nbxyz" =~ /^\w{1,2}xyz/m;    # ... past the floating text
"zzzzcd bxcd" =~ /[ab]x{0,3}cd/;      # class: contradiction, then a move
"zcd" =~ /^[ab]x{0,3}cd/;             # fixed start the class rules out
my $s = "xxxxxxxx";
study $s;
$s =~ /yz/;                           # the study tables lack the text
Z
show('precheck: a check text that rules nothing out', <<'Z');
use re 'debug';
BEGIN { ${^RE_DEBUG_FLAGS} = 0 }
for my $i (1 .. 102) {
    ${^RE_DEBUG_FLAGS} = $i > 100 ? 0x100 : 0;
    "ab" =~ /a*b/;                    # dropped at the 101st, then not searched
}
Z
show('precheck internals', <<'Z');
use re 'debug';
BEGIN { ${^RE_DEBUG_FLAGS} = 0 }
${^RE_DEBUG_FLAGS} = 0x100102;
"xxabcyyabc" =~ /abc.{2}/;
("0123456789" x 4) =~ /89z/;
${^RE_DEBUG_FLAGS} = 0x102;           # without the extra bit: none of it
"xxabcyy" =~ /abc/;
${^RE_DEBUG_FLAGS} = 0;
Z
show('driver: must-have texts and the start class', <<'Z');
use re 'debug';
BEGIN { ${^RE_DEBUG_FLAGS} = 0 }
${^RE_DEBUG_FLAGS} = 0x200;
"xfoa" =~ /x(?:foo|fob|fa)/;          # the text is gone after the failed try
"ab\nqab" =~ /^q?ab\d|x/m;            # class positions run out
# once the floating check is dropped, the leading loop's character is
# looked for by the driver itself
for my $s (("abc") x 101, "zzbc", "zab") {
    ${^RE_DEBUG_FLAGS} = $s eq "abc" ? 0 : 0x200;
    $s =~ /a+bc/;
}
Z
show('trie scans: fail links and states', <<'Z');
use re 'debug';
BEGIN { ${^RE_DEBUG_FLAGS} = 0 }
${^RE_DEBUG_FLAGS} = 0x400;
"abc" =~ /abd|bc/;                    # a fail link to a shorter word
"abxbc" =~ /abd|bc/;                  # fail links back to the root
my $u = "\x{263a}\x{100}xAB";
$u =~ /\x{100}x|xyz/;                  # wide characters
${^RE_DEBUG_FLAGS} = 0x200;
"ab" =~ /a(?:|x)b/;
"xay" =~ /x(?:a|ay|)y/;               # empty word, then the best of three
"XAY" =~ /x(?:a|ay)y/i;               # a folding trie's words are not the text
"\x{263a}bb" =~ /(?:\x{263a}|\x{263a}b)b$/; # a wide word
Z
show('code blocks: scopes and pads', <<'Z');
use re 'debug';
BEGIN { ${^RE_DEBUG_FLAGS} = 0 }
my $n = 0;
${^RE_DEBUG_FLAGS} = 0x80200;
"qq" =~ /(?{ $n++ })q/;
$^D = 0x104000;
"ab" =~ /a(??{ "b" })/;
$^D = 0x4000;                         # one of the two bits: no pad lines
"ab" =~ /a(?{ $n++ })b/;
${^RE_DEBUG_FLAGS} = 0;
$^D = 0x104000;
$| = 1;
print "free:\n";
{ my $r = eval q{qr/a(?{ 1 })b/}; }   # its code is freed with its own pad
$^D = 0;
${^RE_DEBUG_FLAGS} = 0;
Z

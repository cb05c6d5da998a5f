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

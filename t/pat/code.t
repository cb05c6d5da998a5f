#!zarn -w
# code blocks inside patterns: $^R, $^N, conditions, postponed patterns,
# the lexicals they see, and when run-time patterns may hold them

# $^R keeps the value of the last block on the successful path
"x" =~ /(?{ 1 })(?{ $^R + 1 })/;
print "chained: $^R\n";
"ab" =~ /a(?{ "left" })c|a(?{ "right" })b/;
print "alternative: $^R\n";
$^R = "before";
"ab" =~ /(?:a(?{ "dead" })x|a)(?{ defined $^R ? $^R : "undef" })b/;
print "failed path: $^R\n";
"ab" =~ /a(?{ "one" })(?:x(?{ "two" }))?b/;
print "optional: $^R\n";

# the block sees the groups so far, the subject as $_ and the position
$_ = "outer";
"xyz" =~ /(x)(y)(?{ print "inside: 1=$1 N=$^N _=$_ pos=", pos(), "\n" })z/;
print "restored: $_\n";
"abc" =~ /((a)(b))(?{ print "last closed: $^N\n" })/;

# code conditions
for my $v (0, 1) {
    print "cond $v: ", ("ab" =~ /^(?(?{ $v })a|b)/ ? "a-branch" : "b-branch"), "\n";
}

# a local inside a block is undone when the matcher backtracks past it
our ($cnt, $res);
("a" x 8) =~ /(?{ $cnt = 0 })(a(?{ local $cnt = $cnt + 1 }))*aaaa(?{ $res = $cnt })/;
print "local: $res\n";

# every path is visited when the match is made to fail
my @seen;
"abc" =~ /^(\w+?)(?{ push @seen, $1 })(*FAIL)/;
print "visited: @seen\n";

# lexicals of the enclosing scope, read and written
my $factor = 3;
my $total = 0;
"aaa" =~ /(?:a(?{ $total += $factor }))+$/;
print "lexical: $total\n";
{
    my $inner = "block";
    "q" =~ /q(?{ print "inner lexical: $inner\n" })/;
}
# ... as each call, recursion level and loop alias has them
sub scaled { my $k = shift; return "ab" =~ /a(?{ $k * 2 })b/ ? $^R : "fail" }
print "per call: ", scaled(3), " ", scaled(5), "\n";
sub depths {
    my $d = shift;
    my @r;
    "x" =~ /x(?{ push @r, $d })/;
    push @r, depths($d - 1) if $d > 1;
    "x" =~ /x(?{ push @r, "<$d" })/;
    return @r;
}
print "recursion: @{[depths(3)]}\n";
for my $w (qw(p q)) {
    "w" =~ /w(?{ print "alias: $w\n" })/;
}

# postponed patterns: a string, a compiled pattern, and recursion through one
print "string: ", ("aab" =~ /^(??{ "a+" })b/ ? $& : "no"), "\n";
my $sub = qr/(b+)/;
if ("abbc" =~ /(a)(??{ $sub })(c)/) {
    print "compiled: & $& 1=$1 2=$2\n";
}
my $balanced;
$balanced = qr/\((?:[^()]++|(??{ $balanced }))*\)/;
print "recursive: ", ("f(a(b)(c))g" =~ /$balanced/ ? $& : "no"), "\n";
my $n = 2;
print "computed: ", ("xaay" =~ /x(??{ "a" x $n })y/ ? "yes" : "no"), "\n";

# a match inside a block leaves the outer one intact
my @inner;
if ("a1b2" =~ /(\w)(?{ push @inner, "zyx" =~ m{(y)} ? $1 : "-" })(\d)/) {
    print "nested: outer $1$2 inner @inner\n";
}

if ("xy" =~ /(x)(?{ "b" =~ m{(b)(?{ 1 })}; print "nested with code: 1=$1\n" })(?{ print "outer again: 1=$1\n" })(y)/) {
    print "outer after: $1$2\n";
}

# die inside a block leaves the match and the program intact
my $after = "fine";
eval { "ab" =~ /a(?{ die "from block\n" })b/ };
print "die: $@";
print "after die: $after ", ("ab" =~ /b/ ? "match" : "no"), "\n";

# run-time patterns with code need permission; interpolated qr// brings its own
my $code = '(?{ 42 })';
eval { "x" =~ /x$code/ };
print "runtime: $@";
my $qr = qr/(?{ 7 })/;
print "qr: ", ("x" =~ /x$qr/ ? $^R : "no"), "\n";
{
    use re 'eval';
    print "with re eval: ", ("x" =~ /x$code/ ? $^R : "no"), "\n";
}
eval { "x" =~ /x$code/ };
print "scope ends: ", ($@ ? "refused" : "allowed"), "\n";
eval { "a" =~ /(??{ '(?{ 1 })' })/ };
print "postponed code: $@";

# a block that keeps running at the position a call started
eval { "a" =~ /(?1)(?(DEFINE)((?:(?{ 1 })){1500}))/ };
print "stalled: $@";
my $ok = eval { "a" =~ /((?:(?{ 1 })){1500})/ };
print "outer level: ", ($@ ? "error" : "no error"), " ", ($ok ? "match" : "no match"), "\n";

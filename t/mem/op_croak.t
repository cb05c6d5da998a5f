# A construct whose building croaks must free the ops it was handed: the
# pattern op of a pattern that does not compile, a map block that fails to
# parse, the condition of do {} while 0, the body of a sub with a refused
# attribute, an unimplemented lexical sub, a refused local.  So must any
# construct that dies part way through being built: the split around a
# pattern that does not compile, a warning made fatal while the check of
# an op or a block's context runs (with the token read ahead of it), a
# transliteration whose swash code cannot load or whose warning is fatal.
# What a failed check or declaration would have built is never made: the
# loop op of a grep without a list, the op of a lexical whose name is the
# error too many.  A transliteration thrown away before its table is built
# frees neither a table nor a swash.  The list the lexer is building (the
# attributes read so far, the words of a qw, its text) goes when a refused
# attribute or a fatal warning dies; so do a number found where an
# operator was expected, a bareword warned about, and the message of such
# a warning, and a lexical's name that masks another; a pattern's flags
# are warned about before its op is made.  A sub whose redefinition dies on a fatal warning releases
# the code value being compiled, and the old one stays.  A bareword and its
# sub lookup go when scanning the next word loads swash code that dies; the
# variable of an `our` goes when the module loaded for its attribute
# refuses it; a pattern whose code block was compiled by a parse of its own
# and which then fails frees each op once.
no warnings;

require "./growth.pl";
my $sanitized = sanitized();

my @cases = (
    [ 'unmatched paren',      'm/(/; 1' ],
    [ 'bad class range',      '/[z-a]/; 1' ],
    [ 'substitution',         'my ($s, $t); $s =~ s/(/$t.$t/e; 1' ],
    [ 'map block',            'no warnings; my @y; my @x = map { s/a/b/r } @y; 1' ],
    [ 'grep block',           'my @y; my @x = grep { ) } @y; 1' ],
    [ 'do while 0',           'do { 1 } while 0; 1' ],
    [ 'do until 1',           'do { 1 } until 1; 1' ],
    [ 'named sub attribute',  'sub bad :Nope { my $v = 1; $v } 1' ],
    [ 'anon sub attribute',   'my $c = sub :Nope { my $v = 1; $v }; 1' ],
    [ 'lexical sub',          'my sub lex { my $v = 1; sub { $v } } 1' ],
    [ 'local lexical',        'my $lx; local $lx; 1' ],
    [ 'local lexical list',   'my $lx; local ($main::g, $lx); 1' ],
    [ 'split pattern',        'my $x; my @f = split "*", $x; 1' ],
    [ 'split fatal warning',  'use warnings FATAL => "all"; my $y; my @x = split /a/g, $y; 1' ],
    [ 'fatal void warning',   'use warnings FATAL => "void"; my $q; "a"; $q; 1' ],
    [ 'fatal = in condition', 'use warnings FATAL => "syntax"; my $x; if ($x = 1) { print 1 } 1' ],
    [ 'grep without a list',  'my @x = grep $_; 1' ],
    [ 'tr fatal warning',     'use warnings FATAL => "misc"; my $s; $s =~ tr/ab/xy/d; 1' ],
    [ 'tr swash load dies',   '$x = "\\x{100"; $y =~ tr/a/\\x{101}/; 1' ],
    [ 'utf8 tr thrown away',  "1 tr/\x{100}//; 1" ],
    [ 'my error too many',    join(' ', map { "my \$$_;" } 0 .. 9) . ' 1' ],
    [ 'unique attribute',     'my $x : Foo : unique; 1' ],
    [ 'fatal qw warning',     'use warnings FATAL => "qw"; my @a = qw(a b, c); 1' ],
    [ 'fatal number warning', 'use warnings FATAL => "syntax"; my $y = "a" . "b" 1; 1' ],
    [ 'fatal reserved word',  'use warnings FATAL => "reserved"; my $x = abc; 1' ],
    [ 'fatal redefinition',   'use warnings FATAL => "redefine"; sub kept { my $v = 2; $v } 1' ],
    [ 'fatal proto mismatch', 'use warnings FATAL => "prototype"; sub proto1 ($$) { 2 } 1' ],
    [ 'fatal /c warning',     'use warnings FATAL => "regexp"; my $x; $x =~ s/a/b/c; /a/c; 1' ],
    [ 'fatal masking my',     'use warnings FATAL => "misc"; my $x = 1; my $x = 2; 1' ],
    [ 'refused our attribute', 'our $y : Nope; 1' ],
    [ 'word, swash load dies', "BEGIN { \$^H |= 0x800000 } 1 1; foo t\xc3\xa9; 1" ],
    [ 'code block, then dies', 'my $x; $x =~ m/(?{ my $v = 1 })[z-a]/; 1' ],
);
sub kept { 1 }
sub proto1 ($) { 1 }
for my $c (@cases) {
    my ($name, $code) = @$c;
    eval $code for 1 .. 300;
    my ($err) = split /\n/, $@;
    $err =~ s/ at \(eval \d+\) line \d+.*$//;
    my $before = pages();
    eval $code for 1 .. 10000;
    my $grown = $sanitized ? 0 : pages() - $before;
    print "$name: $err: ", ($grown < 16 ? "ok" : "grew by $grown pages"), "\n";
}

# what survived the croaks still works
print "match after failures: ", ("a(b" =~ /\(/ ? "ok" : "not ok"), "\n";
my @d = map { $_ * 2 } 1 .. 3;
print "map after failures: @d\n";
print "subs kept after fatal redefinitions: ", kept(), proto1(5), "\n";
my $n = 0;
do { $n++ } while 0;
print "do-while-0 runs once: $n\n";

# `$[` takes its value from the assignment being built, never from the
# program of an eval that ran while compiling
my @a = (10, 20, 30);
eval q{ BEGIN { eval "1" } local $[ = 1; print "base 1 after nested eval: $a[1]\n"; 1 }
    or print "error: $@";
eval q{ BEGIN { eval "1" } local $[; print "base 0 after nested eval: $a[0]\n"; 1 }
    or print "error: $@";
eval q{ $[ = $x; 1 } or print "refused: ", $@ =~ /^(That use of \$\[ is unsupported)/, "\n";
eval q{ local $[; print "base 0 after a refused one: $a[0]\n"; 1 } or print "error: $@";

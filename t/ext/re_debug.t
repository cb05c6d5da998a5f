# The re pragma's tracing engine: which patterns it compiles, its flag
# word, its native subs and its compile dumps.
delete $ENV{ZARN_RE_COLORS};

sub run {
    my ($code) = @_;
    my $file = "$0.tmp";
    open my $fh, '>', $file or die $!;
    print $fh $code;
    close $fh;
    my $out = `$^X $file 2>&1`;
    unlink $file;
    return $out;
}

sub show {
    my ($title, $code) = @_;
    print "--- $title\n", run($code);
}

# selection: lexical, run-time patterns of the scope too, never outside
show('scope', <<'Z');
use re Debug => 'DUMP';
my $p = "d";
{ no re 'debug'; qr/a/; "x" =~ /$p/ }
qr/b/;
sub f { "abc" =~ /$_[0]/ } f("c");
Z
show('silent at flags 0', <<'Z');
use re 'debug';
BEGIN { ${^RE_DEBUG_FLAGS} = 0 }
print "abc" =~ /(b)/ ? "y $1\n" : "n\n";
Z
show('default flags', <<'Z');
use re 'debug';
qr/x/;
print STDOUT ${^RE_DEBUG_FLAGS}, "\n";
Z
show('flag names', <<'Z');
use re Debug => qw(DUMP FLAGS);
print ${^RE_DEBUG_FLAGS}, "\n";
qr/b/; qr/./;
print "abc" =~ /b/ ? "matched untraced\n" : "no\n";
Z
show('bad flag', <<'Z');
use re Debug => 'NOPE';
Z

# a traced pattern keeps its engine for every later use
show('results', <<'Z');
use re 'debug';
BEGIN { ${^RE_DEBUG_FLAGS} = 0 }
my $r = qr/(?<w>\w+)\s+(\d+)/;
no re 'debug';
my @m = "ab 12 cd 34" =~ /$r/g;
print "@m|$+{w}|", join(",", "x-y-z" =~ /(\w)-/g), "\n";
(my $s = "aaa") =~ s/a/b/g;
print "$s ", scalar(split /,/, "1,2,3"), "\n";
Z

# the native subs
show('regmust and install', <<'Z');
use re qw(regmust);
my ($a, $f) = regmust(qr/abc.*xyz/);
print "$a|$f|", scalar(() = regmust("x")), "|",
    join(",", map { length } regmust(qr/./)), "|",
    (re::install() == re::install() ? "same" : "diff"), "\n";
eval { re::install(1) }; print $@;
eval { &re::regmust() }; print $@;
Z
show('loaded on first use', <<'Z');
use re 'eval';
sub loaded { scalar grep { $_ eq 're' } @VovoVuzoza::dl_modules }
print loaded(), "\n";
re::regmust(qr/a/);
print loaded(), "\n";
Z

# compile dumps
show('dumps', <<'Z');
use re Debug => 'DUMP';
qr/abc/; qr/[a-d]/; qr/[a-e\n-]/; qr/[^\w\d]/i;
qr/foo|bar|baz/; qr/x(ab){2,5}?y/; qr/(?:a|b)c/;
qr/a(?=b)(?<!c)/; qr/(?<n>x)\k<n>/; qr/^a*$/m;
qr/a+b|x(y)/; qr/x(?:ab){1,3}y/; qr/(a|b)*?c/; qr/\x{100}+[\x{101}b]/;
Z

# compile traces: the parse columns and a trie's table
show('parse trace', <<'Z');
use re Debug => 'PARSE';
qr/a(b|cd)+e/;
Z
show('trie construction', <<'Z');
use re Debug => qw(TRIEC OPTIMISE);
qr/foo|bar|baz/;
qr/x(?:foo|bar|b\w)y/;
Z

# node offsets: where each node's source lies in the pattern (groups,
# classes, quantifiers, a trie over its alternatives, verbs, calls)
show('offsets', <<'Z');
use re Debug => 'OFFSETS';
qr/a(b|cd)+e/; qr/x(?:foo|fob)y/; qr/[a-c]\d*?/; qr/(?<n>ab)+/;
qr/a{2,3}+b/x; qr/a\Kb(*PRUNE)c/; qr/(?:a)(?1)?(x)/;
Z
# the bookkeeping is given as warnings: a handler sees every line
show('offset bookkeeping', <<'Z');
use re Debug => 'OFFSETSDBG';
qr/ab*/;
my @w;
local $SIG{__WARN__} = sub { push @w, $_[0] };
my $p = "x|y";
qr/$p/;
print STDOUT scalar(@w), " warnings, last: $w[-1]";
Z

# a trie as it is built: dense ones as a table, sparse ones as lists
# (ten transitions to a line), wide characters in wider columns
show('trie interim forms', <<'Z');
use re Debug => qw(TRIEC TRIEM);
qr/foo|bar|baz/; qr/a|b|c|d|e|f|g|h|i|j|k|lm/; qr/\x{100}a|\x{101}b/;
Z

# the optimiser: the first node, the words' common start cut from a
# trie, literals read as one text, loops made cheaper and the program
# studied again, and with OPTIMISEM the study's state at each step
show('optimiser', <<'Z');
use re Debug => 'OPTIMISE';
qr/x(?:foo|fob)y/; qr/^(?:a)+\d/; qr/ab(?#c)d/;
Z
show('study states', <<'Z');
use re Debug => qw(OPTIMISE OPTIMISEM);
qr/x(?:ab)+c$/;
Z
sub show_lines {
    my ($title, $want, $code) = @_;
    print "--- $title\n", grep { /$want/ } split /^/, run($code);
}
show_lines('top level', qr/^(?:Compiling|first at|Multi Top Level|$)/, <<'Z');
use re Debug => 'PARSE';
qr/a|\d/; qr/^(?:x)y/; qr/foo|bar/;
Z

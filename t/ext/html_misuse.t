# HTML::Parser: bad argspecs, handlers and objects; handlers that die,
# reenter or end the parse; the bootstrap's version check.
use HTML::Parser; use HTML::Entities; sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }

my $h = HTML::Parser->new(api_version => 3);
for my $spec ("tagname tag", "bogus", "'" . ("x" x 256) . "'", "'abc", "'a\\'b'", "text, #", "\@{text} x", "tagname,") {
    eval { $h->handler(start => sub {}, $spec) };
    print $@ ? E() : "ok: $spec\n";
}
eval { HTML::Parser::parse({}, "x") }; print E();
eval { my $x = $h->ignore_tags("p") }; print E();
eval { HTML::Parser::parse([], "x") }; print E();
eval { HTML::Parser::parse({ _hparser_xs_state => 1 }, "x") }; print E();
eval { HTML::Parser::parse({ _hparser_xs_state => \1 }, "x") }; print E();
eval { $h->handler(nosuch => sub {}) }; print E();
eval { $h->handler(start => {}) }; print E();
eval { $h->ignore_tags({}) }; print E();
eval { &HTML::Parser::handler($h) }; print E();
eval { &HTML::Parser::parse($h) }; print E();
print defined($h->handler(start => "")) ? "old callback" : "none", " ", ref($h->handler(start => [])), " ",
    ref($h->handler(start => undef)), "\n";
print $h->strict_comment(1) ? "was on" : "was off", " ", $h->strict_comment ? "on" : "off", "\n";

# handlers that misbehave
my $p; $p = HTML::Parser->new(api_version => 3, start_h => [sub { $p->parse("x") }, ""]);
eval { $p->parse("<b>") }; print E();
my @t;
my $d = HTML::Parser->new(api_version => 3, start_h => [sub { die "no\n" }, ""], text_h => [sub { push @t, $_[0] }, "text"]);
eval { $d->parse("aa <b>bb") }; print "\$\@ $@";
$d->handler(start => undef);
$d->parse("<i>ok<i>"); $d->eof;
print join("|", @t), "\n";
my $f = HTML::Parser->new(api_version => 3, start_h => [sub { $_[0]->eof }, "self"], text_h => [sub { print "TEXT $_[0]\n" }, "text"]);
my $rv = $f->parse("<a>x<b>");
print defined $rv ? "defined" : "undef", " ", $f->parse("y<p>z") == $f ? "self" : "other", "\n";
$f->handler(start => undef); $f->eof;
my $g = HTML::Parser->new(api_version => 3, text_h => [sub { die "gen\n" }, "text"]);
eval { $g->parse(sub { "x <p>" }) }; print "\$\@ $@";
eval { $g->parse(sub { die "from generator\n" }) }; print "\$\@ $@";
# a tag with many attributes keeps its tokens on the heap: a dying
# handler must not leak them, and parsing goes on after the tag
my $long = "<t " . join(" ", map { "a$_=$_" } 1 .. 50) . ">";
my $n = 0;
my $lp = HTML::Parser->new(api_version => 3, start_h => [sub { die "long\n" if $_[0] > 40 }, "attrseq"],
    text_h => [sub { $n++ }, ""]);
$lp->handler(start => sub { die "long\n" if @{$_[0]} > 40 }, "attrseq");
for (1 .. 3) { eval { $lp->parse("x$long") }; print "\$\@ $@" }
$lp->eof;
print "$n texts\n";
my $chunkvar = "<a>abc<b>";
my $m = HTML::Parser->new(api_version => 3, start_h => [sub { $chunkvar = "changed" x 100 }, ""]);
eval { $m->parse($chunkvar) }; print E();
require VovoVuzoza; eval { VovoVuzoza::bootstrap("HTML::Parser", "3.67") }; print E();

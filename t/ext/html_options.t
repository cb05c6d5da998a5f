# HTML::Parser: argspec identifiers, array and method handlers, unbroken
# text, skipped text, positions, marked sections, utf8_mode, generators
# and parse_file.
use HTML::Parser; use HTML::Entities; sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
sub show {
    my @out;
    for my $v (@_) {
        if (!defined $v) { push @out, "undef" }
        elsif (ref($v) eq "ARRAY") { push @out, "[" . show(@$v) . "]" }
        elsif (ref($v) eq "HASH") { push @out, "{" . join(",", map { "$_=$v->{$_}" } sort keys %$v) . "}" }
        else { push @out, $v }
    }
    return join(" ", @out);
}

# identifiers on each kind of event
my @ev;
my $p = HTML::Parser->new(api_version => 3,
    default_h => [sub { push @ev, show(@_) }, "'|', event, tag, token0, tokenpos, offset, offset_end, length, line, column, is_cdata, \@attr, attr, attrseq, undef"]);
$p->parse(qq{<!DOCTYPE x><a HREF="u" b c=d>t\n&amp;</a><?PI x><!--c-->\nz}); $p->eof;
print "$_\n" for @ev;

# the flat-array form and plain arrays; literals
my (@flat, @nested);
my $q = HTML::Parser->new(api_version => 3, start_h => [\@flat, '@{ event, tagname, "lit" }'],
    end_h => [\@nested, "event, tagname, \@attr, attr"]);
$q->parse("<p x=1></p><b></b>"); $q->eof;
print show(@flat), " / ", show(@nested), "\n";
my @lit;
my $lt = HTML::Parser->new(api_version => 3, start_h => [\@lit, "\@{'\x{263A}', 'caf\xE9'}"]);
$lt->parse("<p>"); $lt->eof;
print join(",", map { length($_) . (utf8::is_utf8($_) ? "u" : "b") } @lit), "\n";

# methods on a subclass: a string callback with self first
{
    package My::P;
    our @ISA = ('HTML::Parser');
    sub start { my ($self, $tag) = @_; $self->{seen} .= "<$tag>" }
    sub text { my ($self, $text) = @_; $self->{seen} .= $text }
}
my $m = My::P->new(api_version => 3, start_h => ["start", "self, tagname"], text_h => ["text", "self, text"]);
$m->parse("<p>hi<b>there"); $m->eof;
print $m->{seen}, "\n";
my $v2 = My::P->new;   # the old interface calls the methods by event
$v2->parse("<i>x</i>"); $v2->eof;
print $v2->{seen}, "\n";

# unbroken text, with and without a comment handler
for my $with_comment (0, 1) {
    my @t;
    my $u = HTML::Parser->new(api_version => 3, unbroken_text => 1,
        text_h => [sub { push @t, "T($_[0]\@$_[1])" }, "text, offset"],
        ($with_comment ? (comment_h => [sub { push @t, "C($_[0])" }, "token0"]) : ()));
    $u->parse("a<!-- c -->b"); $u->parse(" more "); $u->parse("<p>x"); $u->eof;
    print join(" ", @t), "\n";
}

# skipped text: ignored events and the text between handled ones
my @s;
my $k = HTML::Parser->new(api_version => 3, start_h => [sub { push @s, "[$_[0]]" }, "skipped_text"],
    comment_h => "", end_h => [sub { push @s, "end" }, ""]);
$k->parse("x<!--c--><b>y<i>"); $k->eof;
print join(" ", @s), "\n";

# line and column
my @lc;
my $l = HTML::Parser->new(api_version => 3, default_h => [sub { push @lc, "$_[0]:$_[1]" }, "line, column"]);
$l->parse("a\nbc<p>\n\n  <b>"); $l->eof;
print join(" ", @lc), "\n";

# marked sections
my @ms;
my $s = HTML::Parser->new(api_version => 3, marked_sections => 1,
    default_h => [sub { push @ms, "$_[0]:$_[1]:" . ($_[2] ? 1 : 0) }, "event, text, is_cdata"]);
$s->parse("<![CDATA[<b>x</b>]]><![ IGNORE [<i>gone</i>]]><![ -- c -- INCLUDE [<u>]]><![[y]]>"); $s->eof;
print join(" ", grep { !/^(start|end)_document/ } @ms), "\n";

# utf8_mode: chunks are UTF-8 bytes, and so are the values reported
my @u8;
my $w = HTML::Parser->new(api_version => 3, utf8_mode => 1,
    text_h => [sub { push @u8, join(",", map { sprintf "%X", ord } split //, $_[0]) . (utf8::is_utf8($_[0]) ? "u" : "b") }, "dtext"],
    start_h => [sub { push @u8, join(",", map { sprintf "%X", ord } split //, $_[0]{t}) }, "attr"]);
$w->parse("caf\xC3\xA9 &eacute; &#x263A; <a t='\xC3\xA9&amp;'>"); $w->eof;
print join(" ", @u8), "\n";
my $wide = "\x{263A}";
eval { $w->parse($wide) }; print E();

# a generator: chunks until undef
my @g;
my @chunks = ("<p>", "x", undef);
my $gp = HTML::Parser->new(api_version => 3, default_h => [sub { push @g, $_[0] }, "event"]);
print ref($gp->parse(sub { shift @chunks })), " ";
print join(",", @g), "\n";

# parse_file: a name and a handle
open(my $fh, ">", "html_opt.tmp") or die;
print $fh "<html>" . ("<p class=x>text &amp; more</p>\n" x 5000) . "</html>";
close $fh;
my ($starts, $chars) = (0, 0);
my $pf = HTML::Parser->new(api_version => 3, start_h => [sub { $starts++ }, ""], text_h => [sub { $chars += length $_[0] }, "dtext"]);
$pf->parse_file("html_opt.tmp");
print "$starts $chars ";
open($fh, "<", "html_opt.tmp") or die;
$pf->parse_file($fh);
print "$starts $chars ", defined($pf->parse_file("no/such/file")) ? "opened" : "undef", "\n";
unlink "html_opt.tmp";

# HTML::Parser: attributes, entities and split tags, hold-back at chunk
# ends, literal elements, comments and instructions, tag lists.
use HTML::Parser; use HTML::Entities; sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }

my $p = HTML::Parser->new(api_version => 3,
    start_h => [sub { my ($t, $a) = @_; print "start $t ", join(",", map { "$_=$a->{$_}" } sort keys %$a), "\n" }, "tagname, attr"],
    end_h => [sub { print "end $_[0]\n" }, "tagname"],
    text_h => [sub { print "text [$_[0]]\n" }, "dtext"]);
$p->parse("<A HREF=x SELECTED>Fish &amp; chips</a"); $p->parse(">"); $p->eof;
$p->boolean_attribute_value(1); $p->parse("<A HREF=x SELECTED>"); $p->eof;
$p->boolean_attribute_value(undef);
$p->parse(q{<img alt="a &lt; b" src='x.png' title=`y` ALT=dup width=10 height = 20 empty= >}); $p->eof;

my $q = HTML::Parser->new(api_version => 3,
    start_h => [sub { print "start $_[0] $_[1]{href}\n" }, "tagname, attr"],
    text_h => [sub { print "text [$_[0]]\n" }, "text"]);
$q->parse("<a hr"); print "-\n"; $q->parse("ef='x'>hello"); print "-\n"; $q->eof;
$q->parse("some text"); print "-\n"; $q->eof;

my @e;
my $r = HTML::Parser->new(api_version => 3, default_h => [\@e, "event, tagname, text"]);
$r->parse("<title>A &amp; B"); $r->eof;
print join("|", map { join(":", map { defined $_ ? $_ : "" } @$_) } @e), "\n";

my $s = HTML::Parser->new(api_version => 3,
    start_h => [sub { print "S:$_[0] " }, "tagname"],
    end_h => [sub { print "E:$_[0] " }, "tagname"],
    text_h => [sub { print "T:$_[0]:", ($_[1] ? 1 : 0), " " }, "text, is_cdata"]);
$s->parse("<script>if (a<b) x='</p>';</SCRIPT ><br/>"); $s->eof; print "\n";
$s->empty_element_tags(1); $s->parse("<br/>"); $s->eof; print "\n";
$s->parse("<textarea><b>&amp;</b></textarea><plaintext>a</plaintext>b"); $s->eof; print "\n";
$s->closing_plaintext(1); $s->parse("<plaintext>a</plaintext>b"); $s->eof; print "\n";
$s->xml_mode(1); $s->parse("<Script>a<b/></Script>"); $s->eof; print "\n";

my $c = HTML::Parser->new(api_version => 3,
    comment_h => [sub { print "C[$_[0]] " }, "token0"],
    process_h => [sub { print "P[$_[0]] " }, "token0"],
    declaration_h => [sub { print "D[@{$_[0]}] " }, "tokens"],
    text_h => [sub { print "T[$_[0]] " }, "text"]);
$c->parse("<!-- a -- b --><!foo></ p></><?php echo 1 ?><1>"); $c->eof; print "\n";
$c->parse(q{<!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01//EN" -- c -- 'x'><!doctypo x><!>< a>}); $c->eof; print "\n";
$c->xml_pic(1); $c->parse("<?a>b?>"); $c->eof; print "\n";
$c->xml_pic(0);
for my $in ("<!--x", "<a", "a<") { $c->parse($in); $c->eof; print "\n"; }
$c->strict_comment(1);
$c->parse("<!-- a -- b --><!foo></ p> <!-- a -- b -- c -->"); $c->eof; print "\n";

# tag lists
my @t;
my $p7 = HTML::Parser->new(api_version => 3, text_h => [sub { push @t, $_[0] }, "text"]);
$p7->ignore_elements("div"); $p7->parse("a<div>b<div>c</div>d</div>e"); $p7->eof;
print join("|", @t), "\n";
my @e7;
my $q7 = HTML::Parser->new(api_version => 3, default_h => [\@e7, "event,text"]);
$q7->report_tags("b", ["i"]); $q7->parse("<p>x</p><b>y</b><i>z</i>"); $q7->eof;
print join("|", map { "$_->[0]:$_->[1]" } grep { $_->[0] ne "text" || length $_->[1] } @e7), "\n";
@e7 = ();
$q7->report_tags; $q7->ignore_tags(qw(b i)); $q7->parse("<p>x</p><b>y</b>"); $q7->eof;
print join("|", map { "$_->[0]:$_->[1]" } @e7), "\n";

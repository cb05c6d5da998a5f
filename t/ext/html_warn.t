#!zarn -w
# Under -w the first chunk of a document is sniffed for undecoded UTF-8,
# UTF-16 and UTF-32.
use HTML::Parser;
my $p = HTML::Parser->new(api_version => 3, text_h => [sub { }, "dtext"]);
$p->parse("\xEF\xBB\xBFhi"); $p->eof;          # warns
$p->parse("caf\xC3\xA9"); $p->eof;             # looks like UTF-8: warns
$p->parse("caf\xE9"); $p->eof;                 # Latin-1: quiet
$p->utf8_mode(1);
$p->parse("\xEF\xBB\xBFhi"); $p->eof;          # quiet
my $q = HTML::Parser->new(api_version => 3);
$q->parse("\xFF\xFEh\0"); $q->eof;             # UTF-16 whatever the handlers
$q->parse("\0\0\xFE\xFFx"); $q->eof;           # UTF-32
$q->parse("\xEF\xBB\xBFhi"); $q->eof;          # nothing decodes entities: quiet
my $r = HTML::Parser->new(api_version => 3, start_h => [sub { }, "attr"], attr_encoded => 1);
$r->parse("\xEF\xBB\xBF<a>"); $r->eof;         # attributes not decoded: quiet
$r->attr_encoded(0);
$r->parse("\xEF\xBB\xBF<a>"); $r->eof;         # warns
my $u = "\xEF\xBB\xBFhi";
utf8::upgrade($u);                              # the BOM read as Latin-1 and upgraded
$p->utf8_mode(0);
$p->parse($u); $p->eof;                         # warns
$p->parse("x"); $p->parse("\xFF\xFE"); $p->eof; # only the first chunk is looked at
print "done\n";

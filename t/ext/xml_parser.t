# XML::Parser and XML::Parser::Expat: events, errors, namespaces, content
# models, serial numbers, external entities, encodings, feeding, dying
# handlers and the native subs' edge cases.
use XML::Parser;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
my @tmp;
sub put { my ($name, $text) = @_; open(my $f, ">", $name) or die "$name: $!"; binmode $f; print $f $text; close $f; push @tmp, $name }

print "-- events\n";
XML::Parser->new(Handlers => {
    XMLDecl => sub { print "X:", join(",", map { defined $_ ? $_ : "U" } @_[1 .. 3]), "\n" },
    Start => sub { my ($e, $n, %a) = @_; print "S:$n", (map { " $_=$a{$_}" } sort keys %a), "\n" },
    End => sub { print "E:$_[1]\n" },
    Char => sub { print "C:$_[1]\n" },
})->parse("<?xml version='1.0'?><a x='1'><b>hi</b></a>");
XML::Parser->new(Handlers => { XMLDecl => sub { print "X:", join(",", map { defined $_ ? $_ : "U" } @_[1 .. 3]), "\n" } })
    ->parse("<?xml version='1.0' encoding='UTF-8' standalone='no'?><a/>");
XML::Parser->new(Handlers => {
    Proc => sub { print "P:$_[1]|$_[2]\n" }, Comment => sub { print "M:$_[1]\n" },
    CdataStart => sub { print "[\n" }, CdataEnd => sub { print "]\n" }, Char => sub { print "C:$_[1]\n" },
    Doctype => sub { print "D:", join(",", map { defined $_ ? $_ : "U" } @_[1 .. 4]), "\n" },
    DoctypeFin => sub { print "DF\n" },
    Entity => sub { print "ENT:", join(",", map { defined $_ ? $_ : "U" } @_[1 .. $#_]), "\n" },
    Attlist => sub { print "ATT:", join(",", @_[1 .. $#_]), "\n" },
    Notation => sub { print "N:", join(",", map { defined $_ ? $_ : "U" } @_[1 .. $#_]), "\n" },
    Unparsed => sub { print "U:", join(",", map { defined $_ ? $_ : "U" } @_[1 .. $#_]), "\n" },
})->parse(q{<!DOCTYPE a [<!ENTITY e 'v'><!ENTITY % p 'q'><!NOTATION n PUBLIC 'pub'>}
          . q{<!ATTLIST a b CDATA #FIXED 'x' c CDATA #REQUIRED><!ENTITY u SYSTEM 'u.bin' NDATA n>]>}
          . q{<a c='1'><?t d?><!--k--><![CDATA[<z>]]>&e;</a>});

print "-- errors\n";
eval { XML::Parser->new->parse("<a></b>") }; print E();
eval { XML::Parser->new->parse("<?xml version='1.0' encoding='x-nosuch'?><a/>") }; print E();
print XML::Parser::Expat::ErrorString(7), "|", XML::Parser::Expat::ErrorString(3), "\n";
eval { XML::Parser->new(ErrorContext => 1)->parse("<a>\n<b>\n</c>\n</a>") }; print E();

print "-- namespaces\n";
XML::Parser->new(Namespaces => 1, Handlers => { Start => sub { print $_[1], "=", $_[1] + 0, " " } })
    ->parse("<x xmlns='urn:a'><y xmlns='urn:b'/><z xmlns='urn:a'/></x>");
print "\n";
XML::Parser->new(Namespaces => 1, Handlers => { Start => sub {
    my ($e, $n, @a) = @_;
    print "$n ns=", $e->namespace($n) // "U", " attr=$a[0] ns=", $e->namespace($a[0]) // "U",
          " new=", join("|", $e->new_ns_prefixes), " p=", $e->expand_ns_prefix("p") // "U", "\n";
} })->parse("<p:x xmlns:p='urn:p' b='1'/>");
{
    my $e = XML::Parser::Expat->new(Namespaces => 1);
    my $g = $e->generate_ns_name("q", "urn:q");
    print "$g ", $g + 0, " ", $e->namespace($g), " ", $e->eq_name($g, $e->generate_ns_name("q", "urn:q")) ? "eq" : "ne", "\n";
    my $h = XML::Parser::Expat::GenerateNSName("n", "", {}, []);
    print "[$h]\n";
    eval { XML::Parser::Expat::GenerateNSName("n", "u", [], []) }; print E() =~ /not a hash reference/ ? "bad table croaks\n" : E();
    $e->release;
}

print "-- content models\n";
sub m2s { my $m = shift; my $s = $m->{Type}; $s .= $m->{Quant} if exists $m->{Quant}; $s .= "[$m->{Tag}]" if exists $m->{Tag}; $s .= "(" . join(",", map { m2s($_) } @{$m->{Children}}) . ")" if exists $m->{Children}; $s }
XML::Parser->new(Handlers => { Element => sub { print "$_[1]:", m2s($_[2]), " $_[2]\n" } })
    ->parse("<!DOCTYPE r [<!ELEMENT r (#PCDATA|a)*><!ELEMENT a EMPTY><!ELEMENT b (b, c?)+><!ELEMENT c ANY><!ELEMENT d (#PCDATA)>]><r/>");

print "-- serial numbers\n";
XML::Parser->new(Handlers => { Start => sub { print $_[0]->element_index, " " }, End => sub { print "e", $_[0]->element_index, " " } })
    ->parse("<r><a/><b/><c><d/></c></r>");
print "\n";
{
    my $deep = ("<e>" x 1500) . ("</e>" x 1500);
    my $max = 0;
    XML::Parser->new(Handlers => { Start => sub { $max = $_[0]->depth if $_[0]->depth > $max } })->parse($deep);
    print "depth $max\n";
}
XML::Parser->new(Handlers => { Start => sub { my $e = shift; print "S:$_[0]($e->{Context}[-1]) "; $e->skip_until(4) if $_[0] eq 'a' },
                               Char => sub { print "C:$_[1] " } })
    ->parse("<r><a>x<b>y</b></a><c>z</c></r>");
print "\n";
XML::Parser->new(Handlers => { Start => sub { $_[0]->finish if $_[1] eq 'b'; print "S:$_[1] " },
                               Default => sub { print "D:$_[1] " } })
    ->parse("<a><b/><c/></a>");
print "\n";

print "-- external entities\n";
my $doc = "<!DOCTYPE a [<!ENTITY e SYSTEM 'xmlp_e.xml'>]><a>&e;</a>";
put("xmlp_e.xml", "<b>file</b>");
XML::Parser->new(Handlers => { ExternEnt => sub { "<b>ext $_[2]</b>" }, Start => sub { print "S:$_[1] " }, Char => sub { print "C:$_[1] " } })->parse($doc);
print "\n";
eval { XML::Parser->new(Handlers => { ExternEnt => sub { undef } })->parse($doc) }; print E();
XML::Parser->new(Handlers => { ExternEnt => sub { open(F, "<", "xmlp_e.xml") or die; return *F }, Char => sub { print "C:$_[1]\n" } })->parse($doc);
{
    my ($kept, $exp);
    eval { XML::Parser->new(Handlers => { ExternEnt => sub { $exp = $_[0]; $kept = delete $exp->{Parser}; "<b/>" } })->parse($doc) };
    $exp->{Parser} = $kept;
    print E();
}
eval { XML::Parser->new(Handlers => { ExternEnt => sub { "<b>" }, ExternEntFin => sub { print "fin\n" } })->parse($doc) }; print E();
eval { XML::Parser->new(Handlers => { ExternEnt => sub { die "no way\n" } })->parse($doc) }; print $@;
put("xmlp_secret.txt", "SECRET\n");
XML::Parser->new(Handlers => { Char => sub { print "C:$_[1]\n" } })->parse("<!DOCTYPE a [<!ENTITY e SYSTEM 'xmlp_secret.txt'>]><a>x&e;y</a>");
XML::Parser->new(Handlers => { Char => sub { print "C:$_[1]\n" } })->parse("<!DOCTYPE a SYSTEM 'xmlp_secret.txt'><a>z</a>");
{
    my $bomb = "<!DOCTYPE l [<!ENTITY a 'aaaaaaaaaa'>";
    my $prev = 'a';
    for my $n ('b' .. 'j') { $bomb .= "<!ENTITY $n '" . ("&$prev;" x 10) . "'>"; $prev = $n }
    $bomb .= "]><l>&j;</l>";
    eval { XML::Parser->new->parse($bomb) };
    print $@ =~ /^\nlimit on input amplification factor \(from DTD and entities\) breached at line 1/ ? "amplification refused\n" : "got: $@";
}

print "-- encodings\n";
{
    local *XML::Parser::Expat::Encoding_Table;
    my $m = pack("N", 0xFEEBFACE) . pack("a40", "x") . pack("nn", 0, 0) . pack("N256", 0 .. 255);
    eval { XML::Parser::Expat::LoadEncoding($m, length $m) }; print E();
}
my $map = pack("N", 0xFEEBFACE) . pack("a40", "koi8-x") . pack("nn", 0, 0) . pack("N256", 0 .. 255);
print XML::Parser::Expat::LoadEncoding($map, length $map), " ", defined(XML::Parser::Expat::LoadEncoding($map, 1071)) ? "d" : "u",
      " ", defined(XML::Parser::Expat::LoadEncoding($map, -1)) ? "d" : "u", " ", substr($map, 4, 6), "\n";
XML::Parser->new(Handlers => { Char => sub { printf "%X\n", ord $_[1] } })->parse("<?xml version='1.0' encoding='koi8-x'?><a>\xe9</a>");
XML::Parser->new(Handlers => { Char => sub { printf "%X\n", ord $_[1] } })->parse("<?xml version='1.0' encoding='KOI8-R'?><a>\xc1</a>");
XML::Parser->new(Handlers => { Char => sub { printf "%X\n", ord $_[1] } })->parse("<?xml version='1.0' encoding='windows-1252'?><a>\x80</a>");
XML::Parser->new(Handlers => { Char => sub { print join(" ", map { sprintf "%X", ord } split //, $_[1]), "\n" } })
    ->parse("<?xml version='1.0' encoding='Shift_JIS'?><a>A\x88\xea\xb1</a>");
{
    # two bytes: 0x81..0xFE lead to entry 1, whose 0x40..0xFE are characters
    my @first = (0 .. 127, (-1) x 128);
    $first[$_] = -2 for 0x81 .. 0xFE;
    my $is = sub { my $v = "\0" x 32; vec($v, $_, 1) = 1 for @_; $v };
    my $e0 = pack("CCn", 0x81, 0x7E, 0) . $is->(0x81 .. 0xFE) . $is->();
    my $e1 = pack("CCn", 0x40, 0xBF, 0x7E) . $is->() . $is->(0x40 .. 0xFE);
    my @bytemap = ((1) x 0x7E, map { 0x4E00 + $_ } 0 .. 0xBE);
    my $m2 = pack("N", 0xFEEBFACE) . pack("a40", "two-x") . pack("nn", 2, scalar @bytemap)
           . pack("N256", map { $_ & 0xFFFFFFFF } @first) . $e0 . $e1 . pack("n*", @bytemap);
    print XML::Parser::Expat::LoadEncoding($m2, length $m2), "\n";
    XML::Parser->new(Handlers => { Char => sub { printf "%X\n", ord $_[1] } })->parse("<?xml version='1.0' encoding='two-x'?><a>\x81\x40</a>");
    eval { XML::Parser->new->parse("<?xml version='1.0' encoding='two-x'?><a>\x81\x20</a>") }; print E();
    # a prefix pointing past the entries is refused
    my $bad = $m2; substr($bad, 1072 + 68 * 2, 2) = pack("n", 9);
    print defined(XML::Parser::Expat::LoadEncoding($bad, length $bad)) ? "bad map taken\n" : "bad map refused\n";
    XML::Parser::Expat::FreeEncoding($XML::Parser::Expat::Encoding_Table{"TWO-X"});
    eval { XML::Parser->new->parse("<?xml version='1.0' encoding='two-x'?><a/>") }; print E();
}
$XML::Parser::Expat::Encoding_Table{"BOGUS"} = "x";
eval { XML::Parser->new->parse("<?xml version='1.0' encoding='bogus'?><a/>") }; print E();
eval { XML::Parser::Expat::FreeEncoding("x") }; print E();
eval { XML::Parser->new->parse("<?xml version='1.0' encoding='" . ("a" x 41) . "'?><a/>") }; print E();

print "-- feeding\n";
my $nb = XML::Parser->new(Handlers => { Start => sub { print "S:$_[1] " } })->parse_start;
$nb->parse_more("<a x='1'><b"); $nb->parse_more("/></a>"); $nb->parse_done; print "\n";
put("xmlp_hi.xml", "<a>hi</a>");
open(my $h, "<", "xmlp_hi.xml") or die; XML::Parser->new(Handlers => { Char => sub { print "C:$_[1]\n" } })->parse($h); close $h;
print XML::Parser->new(Style => 'Tree')->parsefile("xmlp_hi.xml")->[1][2], "\n";
put("xmlp_d.xml", "<a>one</a>\n__END__\n<a>two</a>\n");
open($h, "<", "xmlp_d.xml") or die;
my $dp = XML::Parser->new(Stream_Delimiter => "__END__", Handlers => { Char => sub { print "C:$_[1]\n" } });
$dp->parse($h); $dp->parse($h);
close $h;
{
    package Reader;
    sub new { my ($c, @r) = @_; bless [@r], $c }
    sub read { my $s = shift; my $r = shift @$s; return undef if ref $r; $_[0] = defined $r ? $r : ""; defined $r ? length $r : 0 }
    sub getline { return }
}
eval { XML::Parser->new->parse(Reader->new("<a>", [])) }; print E();
print "at end: ", XML::Parser::Expat->new(Stream_Delimiter => "x")->parse(Reader->new), "\n";
eval { XML::Parser->new->parse(Reader->new) }; print E();
XML::Parser->new(Handlers => { Char => sub { print "C:$_[1]\n" } })->parse(Reader->new("<a>t", "wo</a>"));

print "-- current event\n";
XML::Parser->new(Handlers => { Start => sub {
    my $e = shift;
    print "R:", $e->recognized_string, "|", $e->recognized_string, " O:", $e->original_string,
          " L:", $e->current_line, " col:", $e->current_column, " byte:", $e->current_byte, "\n";
    my ($text, $pos) = XML::Parser::Expat::PositionContext($e->{Parser}, 0);
    print "ctx:", length($text), ",$pos\n";
} })->parse("<r>\n<a  x = '1'/>\n</r>");

print "-- dying handlers\n";
eval { XML::Parser->new(Handlers => { Start => sub { die "stop\n" } })->parse("<a><b/></a>") }; print $@;
eval { XML::Parser->new(Handlers => { Char => sub { die { code => 7 } } })->parse("<a>x</a>") }; print "ref error: $@->{code}\n";
XML::Parser->new(Handlers => { Start => sub { print "again $_[1]\n" } })->parse("<z/>");

print "-- native sub checks\n";
eval { XML::Parser::Expat::ParseString(1) }; print E();
eval { XML::Parser::Expat::ParseString(12345, "<a/>") }; print E();
eval { XML::Parser::Expat::ParserCreate({}, undef, 0) }; print E();
eval { XML::Parser::Expat::ParserCreate({ Context => "x" }, undef, 0) }; print E();
eval { XML::Parser::Expat::ParserCreate({ Context => [] }, undef, 2) }; print E();
eval { XML::Parser::Expat::ParserCreate({ Context => [], New_Prefixes => [] }, undef, 1) }; print E();
{
    my $e = XML::Parser::Expat->new;
    my @r = $e->setHandlers(Char => sub { 1 });
    print defined $r[1] ? "def" : "undef", " ", ref(($e->setHandlers(Char => undef))[1]), "\n";
    print scalar(() = XML::Parser::Expat::SkipUntil($e->{Parser}, 0)), "\n";
    eval { $e->setHandlers(Bogus => 1) }; print E();
    $e->release;
}
require VovoVuzoza; eval { VovoVuzoza::bootstrap("XML::Parser::Expat", "2.39") }; print E();
unlink @tmp;

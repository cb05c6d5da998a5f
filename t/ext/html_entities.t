# HTML::Entities: decoding (numeric, named, prefixes, surrogates, byte and
# UTF-8 strings, contexts) and encoding.
use HTML::Parser; use HTML::Entities; sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
sub hexs { join(",", map { sprintf "%X", ord } split //, shift) }

print HTML::Entities::decode_entities("&lt;&#65;&#x42;&#0;&#;"), " ", HTML::Entities::decode_entities("&ampx &copy2010"), "\n";
my $s = "&#xD83D;&#xDE00;x&#233;"; HTML::Entities::decode_entities($s); print join(",", map { sprintf "%X", ord } split //, $s), "\n";
eval { HTML::Entities::decode_entities("&amp;"); 1 }; print E();
my @copies = HTML::Entities::decode_entities("&amp;", "&lt;x");
print "@copies ", scalar(HTML::Entities::decode_entities("&gt;", "&lt;")), "\n";

for my $in ("&#x110000;", "&#x10FFFD;", "&#x10FFFF;", "&#xD83D;x", "&#xDE00;", "&#xFFFE;", "&#xFDD0;",
            "&#233;", "&#x41;&#X42;&#67", "&euro; &nbsp;", "&amp &amp;x &unknown; &#999999999;", "&#xD83D;&#xD83D;&#xDE00;") {
    my $b = $in;
    HTML::Entities::decode_entities($b);
    my $u = $in;
    utf8::upgrade($u);
    HTML::Entities::decode_entities($u);
    print "$in => ", hexs($b), (utf8::is_utf8($b) ? " utf8" : " bytes"), " / ", hexs($u), "\n";
}

# _decode_entities: any table, prefix expansion on request
my %t = (amp => "&", copy => "\xA9", "semi;" => "S", smile => "\x{263A}");
for my $in ("&ampx", "&copy2010", "&semi; &semi", "&smile;s", "&#65;&amp") {
    my ($a, $b) = ($in, $in);
    HTML::Entities::_decode_entities($a, \%t);
    HTML::Entities::_decode_entities($b, \%t, 1);
    print "$in => ", hexs($a), " / ", hexs($b), "\n";
}
my $n = "&amp;&#66;";
HTML::Entities::_decode_entities($n, undef);
print "$n\n";
eval { HTML::Entities::_decode_entities($n, []) }; print E();
eval { HTML::Entities::_decode_entities("x", undef) }; print E();
eval { &HTML::Entities::_decode_entities("x") }; print E();

# a long text that grows while decoding
my $long = "&smile;" x 2000 . "&#x263A;" x 2000;
HTML::Entities::_decode_entities($long, \%t);
print length($long), " ", $long eq "\x{263A}" x 4000 ? "all" : "MISSING", "\n";
my $grow = "&#x10000;" x 3 . "&copy;";
HTML::Entities::decode_entities($grow);
print hexs($grow), "\n";

print scalar(keys %HTML::Entities::entity2char), " ", hexs($HTML::Entities::entity2char{hearts}), " ",
    utf8::is_utf8($HTML::Entities::entity2char{eacute}) ? "utf8" : "bytes", " ", $HTML::Entities::char2entity{"\xE9"}, "\n";
print encode_entities(qq{<a href="x">'&'\xE9\x{263A}</a>}), "\n";
print encode_entities("abc<>", "a-c"), " ", HTML::Entities::encode_entities_numeric("<\xE9"), "\n";
my $inplace = "<&>";
encode_entities($inplace);
print "$inplace ", HTML::Entities::UNICODE_SUPPORT(), "\n";
print HTML::Entities::_probably_utf8_chunk("abc") ? 1 : 0, HTML::Entities::_probably_utf8_chunk("\xC3\xA9") ? 1 : 0,
    HTML::Entities::_probably_utf8_chunk("\xC3\xA9\xC3") ? 1 : 0, HTML::Entities::_probably_utf8_chunk("\xE9t\xE9") ? 1 : 0,
    HTML::Entities::_probably_utf8_chunk("x\xE2\x98") ? 1 : 0, "\n";

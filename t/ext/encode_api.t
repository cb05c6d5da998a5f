use Encode;
use strict;
use warnings;

sub cps { join " ", map { sprintf "%X", ord } split //, $_[0] }

# lookup: case, aliases, unknown names
print join(",", map { my $e = Encode::find_encoding($_); $e ? $e->name : "-" }
    qw(ascii ascii-ctrl iso-8859-1 null latin1 LATIN1 US-ASCII ISO-8859-1 iso8859-1 ISO_8859-1
       utf8 UTF8 UTF-8 utf-8 nonesuch)), "\n";
print Encode::find_encoding("nonesuch") ? "found" : "none", " ",
    defined(Encode::find_encoding(undef)) ? "def" : "undef", " ",
    Encode::resolve_alias("Latin1"), " ", Encode::resolve_alias("bogus"), "\n";
my $obj = Encode::find_encoding("ascii");
print Encode::find_encoding($obj) == $obj ? "object passes" : "object lost", "\n";
Encode::define_alias("myascii" => "ascii");
print Encode::find_encoding("MyAscii")->name, "\n";
my @loaded = Encode->encodings;
print join(" ", grep { /^(?:ascii|ascii-ctrl|iso-8859-1|null|utf8|utf-8-strict)$/ } @loaded), "\n";

# encode and decode by name
{
    my $d = Encode::decode("iso-8859-1", "caf\xe9");
    print length($d), " ", ord(substr($d, 3)), " ", Encode::is_utf8($d) ? "chars" : "bytes", "\n";
    print unpack("H*", Encode::encode("iso-8859-1", "caf\x{e9}\x{263a}")), " ",
        unpack("H*", Encode::encode("ascii", "caf\x{e9}", Encode::FB_ZARNQQ())), "\n";
    print defined(Encode::encode("ascii", undef)) ? "def" : "undef", " ",
        defined(Encode::decode("ascii", undef)) ? "def" : "undef", "\n";
    eval { Encode::encode("nonesuch", "x") };
    print "err: $@";
    eval { Encode::decode("ascii", "\xff", Encode::FB_CROAK()) };
    (my $err = $@) =~ s/ at \S+ line \d+\.\n//;
    print "err: $err\n";
}

# the functions hand the rest back as the methods do
{
    my $s = "ab\x{263a}cd";
    my $o = Encode::encode("ascii", $s, Encode::FB_QUIET());
    print "$o|", length($s), "|";
    my $bytes = "ok\xffmore";
    $o = Encode::decode("ascii", $bytes, Encode::FB_QUIET());
    print "$o|", unpack("H*", $bytes), "|";
    $bytes = "ok\xffmore";
    $o = Encode::decode("ascii", $bytes, Encode::FB_QUIET() | Encode::LEAVE_SRC());
    print length($bytes), "|";
    $o = Encode::decode("ascii", "lit\xff", Encode::FB_QUIET());
    print "$o\n";
    # the streaming idiom: decode what is complete, keep the rest
    my $u = "\x{263a}\x{e9}";
    my $in = Encode::encode_utf8($u);
    my ($buf, $out) = ("", "");
    for my $byte (split //, $in) {
        $buf .= $byte;
        $out .= Encode::decode("UTF-8", $buf, Encode::FB_QUIET());
    }
    print $out eq $u ? "streamed" : "broken", "\n";
}

# from_to converts in place and returns the new length
{
    my $d = "caf\xe9";
    my $n = Encode::from_to($d, "iso-8859-1", "utf8");
    print "$n ", unpack("H*", $d), "|";
    $n = Encode::from_to($d, "utf8", "iso-8859-1");
    print "$n ", unpack("H*", $d), "|";
    my $w = "\xe2\x98\xbax";
    $n = Encode::from_to($w, "utf8", "ascii", Encode::FB_QUIET());
    print defined $n ? $n : "undef", " [$w]|";
    $w = "\xe2\x98\xbax";
    $n = Encode::from_to($w, "utf8", "ascii", Encode::FB_ZARNQQ());
    print "$n $w\n";
    eval { Encode::from_to($d, "nonesuch", "ascii") };
    print "err: $@";
}

# encode_utf8 and decode_utf8
{
    my $b = Encode::encode_utf8("\x{263a}\x{e9}");
    print unpack("H*", $b), " ", Encode::is_utf8($b) ? "chars" : "bytes", " ",
        cps(Encode::decode_utf8($b)), " ",
        defined(Encode::encode_utf8(undef)) ? "def" : "undef", "\n";
    my $part = "a\xe2\x98";
    my $o = Encode::decode_utf8($part, Encode::STOP_AT_PARTIAL());
    print "$o ", unpack("H*", $part), "\n";
}

# exports and tags
package Other;
Encode->import(qw(:fallbacks is_utf8 from_to));
print join(",", FB_CROAK(), FB_QUIET(), FB_ZARNQQ()), " ",
    defined(&Other::is_utf8) ? "is_utf8" : "-", " ",
    defined(&Other::encode) ? "encode" : "-", "\n";
package Third;
Encode->import;
print defined(&Third::encode) && defined(&Third::find_encoding) ? "default exports" : "missing",
    " ", defined(&Third::from_to) ? "too many" : "ok", "\n";

# objects of the language level
package main;
{
    my $u = Encode::find_encoding("utf8");
    my $r = $u->renew;
    print ref $r, " ", $r->renewed, " ", $u->renewed, " ", $r->name, " [", $u->needs_lines, "] ",
        $u->mime_name, " ", Encode::find_encoding("UTF-8")->mime_name, "\n";
}

# MIME names
require Encode::MIME::Name;
print join(" ", map { my $m = Encode::MIME::Name::get_mime_name($_); defined $m ? $m : "undef" }
    qw(ascii iso-8859-1 utf8 UTF-8 cp1252 shiftjis euc-jp nonesuch)), "\n";

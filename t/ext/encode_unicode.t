use Encode;
use strict;
use warnings;

sub hx { join " ", map { sprintf "%04X", ord } split //, $_[0] }
my $u = Encode::find_encoding("UTF-16BE");
print join(" ", map { my $e = Encode::find_encoding($_); ref($e) . ":" . $e->name }
    qw(UTF-16 utf-16le UTF16-BE UTF-32 utf32le UTF-32BE UCS-2BE ucs2 UCS-2LE)), "\n";
print join(" ", map { Encode::find_encoding($_)->mime_name } qw(UTF-16 UTF-16LE UTF-32BE)), "\n";

# encoding: marks, byte orders, pairs, and what cannot be written
print join(" ", map { unpack "H*", $_ } Encode::encode("UTF-16", "A"), Encode::encode("UTF-16LE", "A"),
    Encode::encode("UTF-32LE", "\x{1F600}"), Encode::encode("UTF-16BE", "\x{1F600}"),
    Encode::encode("UTF-32", "A"), Encode::encode("UCS-2BE", "\x{1F600}"),
    do { no warnings 'utf8'; Encode::encode("UTF-16LE", "\x{10ffff}") }, Encode::encode("UTF-16BE", "\x{110000}"),
    Encode::encode("UTF-32BE", "\x{110000}"), Encode::encode("UTF-16BE", "\xe9"),
    do { no warnings 'utf8'; Encode::encode("UTF-16BE", "\x{d800}") },
    Encode::encode("UTF-16BE", "")), "\n";
for my $case ([ "UCS-2BE", "\x{1F600}" ], [ "UTF-16BE", "\x{110000}" ], [ "UTF-16LE", "\x{110000}" ]) {
    eval { Encode::find_encoding($case->[0])->encode($case->[1], 1) };
    print "err: $@";
}

# decoding
print hx($u->decode("\xdc\x00\x00\x41")), "|", hx($u->decode("\xd8\x3d\x00\x41")), "|",
    hx(Encode::find_encoding("UCS-2BE")->decode("\xd8\x3d\xde\x00")), "|", hx($u->decode("\xff\xfe")), "|",
    hx(Encode::decode("UTF-16", "\xff\xfe\x41\x00")), "|", hx(Encode::decode("UTF-16", "\xfe\xff\x00\x41")), "|",
    hx(Encode::decode("UTF-32", "\xff\xfe\x00\x00\x00\xf6\x01\x00")), "|",
    hx(Encode::decode("UTF-32BE", "\x00\x00\xff\xff\x00\x11\x00\x00")), "|",
    hx(Encode::decode("UTF-32BE", "\x00\x00\xd8\x3d\x00\x00\x00\x41")), "|",
    hx(Encode::decode("UTF-16LE", "\x3d\xd8\x00\xde\xd0\xfd")), "|",
    hx(Encode::decode("UTF-32BE", "\x7f\xff\xff\xfd\x80\x00\x00\x00")), "\n";
{
    my $s = "\x00\x41\x00";
    my $o = $u->decode($s, 1);
    print "$o ", unpack("H*", $s), "|";
    $s = "\x00\x41\xd8\x3d";
    $o = $u->decode($s, Encode::FB_QUIET());
    print "$o ", unpack("H*", $s), "|";
    $s = "\x00\x41\xd8\x3d";
    $o = $u->decode($s, Encode::FB_QUIET() | Encode::LEAVE_SRC());
    print "$o ", unpack("H*", $s), "|";
    $s = "\x00\x41\xd8\x3d";
    $o = $u->decode($s);
    print "$o ", unpack("H*", $s), "\n";
}

# a renewed object remembers the byte order it read or wrote
{
    my $r = Encode::find_encoding("UTF-16")->renew;
    $r->decode("\xff\xfe\x41\x00");
    print $r->{endian}, " ", $r->renewed, " ", hx($r->decode("\x42\x00")), " [",
        Encode::find_encoding("UTF-16")->{endian}, "]|";
    my $w = Encode::find_encoding("UTF-32")->renew;
    print unpack("H*", $w->encode("A")), " ", unpack("H*", $w->encode("B")), " ", $w->{endian}, "\n";
}

# a stream of UTF-16 cut at every byte, with a pair among the characters
{
    my $text = "a\x{263a}\x{1F600}z";
    my $bytes = Encode::encode("UTF-16LE", $text);
    my ($buf, $out) = ("", "");
    for my $b (split //, $bytes) {
        $buf .= $b;
        $out .= Encode::decode("UTF-16LE", $buf, Encode::FB_QUIET());
    }
    print $out eq $text ? "stream ok" : "stream broken", " [", unpack("H*", $buf), "]\n";
}

# croaks and warnings
for my $code (
    sub { Encode::find_encoding("UTF-16")->decode("\x00\x41") },
    sub { Encode::find_encoding("UTF-32")->decode("\x00\x00\x00\x41") },
    sub { $u->decode("\xff\xfe", 1) },
    sub { Encode::find_encoding("UTF-32BE")->decode("\x00\x01\xff\xff", 1) },
    sub { $u->decode("\xdc\x00", 1) },
    sub { $u->decode("\xd8\x3d\x00\x41", 1) },
    sub { Encode::find_encoding("UCS-2BE")->decode("\xd8\x3d\xde\x00", 1) },
    sub { Encode::find_encoding("UTF-32LE")->decode("\x00\xd8\x00\x00", 1) },
    sub { Encode::find_encoding("UTF-32BE")->decode("\x80\x00\x00\x00", 1) },
    sub { $u->decode("\x{263a}") },
    sub { Encode::Unicode::decode_xs($u) },
    sub { Encode::Unicode::decode_xs({ Name => "odd", size => 2, endian => "x" }, "ab") },
) {
    eval { $code->() };
    print "err: $@";
}
{
    local $SIG{__WARN__} = sub { print "warned: $_[0]" };
    my $p = "\x00\x41\x00";
    print $u->decode($p, 2), " [", unpack("H*", $p), "]\n";
    $p = "\x00\x41\x00";
    print $u->decode($p, 0), " [", unpack("H*", $p), "]\n";
}

# a partial character at the end of the text to encode
{
    my $s = "ab\xe2\x98";
    Encode::_utf8_on($s);
    my $o = eval { $u->encode($s, 1) };
    print "err: ", $@ =~ /^(UTF-16BE:partial character is not allowed when CHECK = 0x)/ ? $1 : $@, "\n";
    $o = $u->encode($s, Encode::FB_QUIET());
    Encode::_utf8_off($s);
    print unpack("H*", $o), " ", unpack("H*", $s), "|";
    $s = "ab\xe2\x98";
    Encode::_utf8_on($s);
    $o = $u->encode($s);
    Encode::_utf8_off($s);
    print unpack("H*", $o), " ", length $s, "\n";
}

# inputs of the layer's read size and longer ones
for my $len (1024, 1022, 5000) {
    my $bytes = "\x00\x41" x ($len / 2);
    my $d = $u->decode($bytes);
    my $back = $u->encode($d);
    print "$len: ", length $d, " ", $back eq $bytes ? "same" : "differs", "\n";
}
my $wide = join "", map { chr(0x10000 + $_ * 37) } 0 .. 3000;
print Encode::decode("UTF-16LE", Encode::encode("UTF-16LE", $wide)) eq $wide ? "pairs ok" : "pairs broken", " ",
    Encode::decode("UTF-32", Encode::encode("UTF-32", $wide)) eq $wide ? "utf-32 ok" : "utf-32 broken", "\n";

# runs of ASCII of every short length between wider characters, both byte
# orders, and a unit cut off after a run
{
    my @pieces = map { ("a" x $_) . ("\x{7f}\x{80}", "\0\x{263a}", "\x{1F600}")[$_ % 3] } 0 .. 9;
    my $text = join "", @pieces, "tail";
    for my $name ("UTF-16LE", "UTF-16BE", "UTF-16") {
        my $bytes = Encode::encode($name, $text);
        my $back = Encode::decode($name, $bytes);
        print "$name ", length($bytes), " ", substr(unpack("H*", $bytes), 0, 48), " ",
            $back eq $text ? "same" : "differs", "\n";
    }
    my $cut = Encode::encode("UTF-16LE", "abcde") . "f";
    my $obj = Encode::find_encoding("UTF-16LE");
    my $got = $obj->decode($cut, Encode::FB_QUIET());
    print "cut: $got ", unpack("H*", $cut), "\n";
}

# characters past the first plane, among them the plane ends and the
# non-characters, as pairs in both orders
{
    no warnings;
    my @cps = (0x10000, 0x1F600, 0x1FFFD, 0x1FFFE, 0x1FFFF, 0xFFFFF, 0x100000, 0x10FFFD, 0x10FFFF);
    my $s = "a" . join("", map { chr } @cps) . "z";
    for my $name ("UTF-16LE", "UTF-16BE") {
        my $b = Encode::encode($name, $s);
        print "$name: ", unpack("H*", $b), "\n  back: ", hx(Encode::decode($name, $b)), "\n";
    }
}

use Encode;
use strict;
use warnings;

sub hx { join " ", map { sprintf "%02X", ord } split //, $_[0] }
my $ascii = Encode::find_encoding("ascii");
my $latin = Encode::find_encoding("iso-8859-1");

# substitution forms, both directions
print $ascii->encode("\x{263a}"), "|", $ascii->encode("\x{263a}", Encode::FB_ZARNQQ()), "|",
    $ascii->encode("\x{263a}", Encode::FB_HTMLCREF()), "|",
    $ascii->encode("\x{263a}", Encode::FB_XMLCREF()), "|",
    $ascii->decode("\x80", Encode::FB_ZARNQQ()), "|",
    $ascii->decode("\x80", Encode::FB_HTMLCREF()), "|",
    $ascii->encode("a\x{263a}", sub { sprintf "<U+%04X>", shift }), "|",
    $ascii->decode("a\xff", sub { sprintf "<%d>", shift }), "\n";
print hx($ascii->decode("a\x80b")), "|", hx($latin->encode("\x{100}z")), "\n";

# CHECK and the write-back of the unconverted rest
for my $case (
    [ "quiet", "ab\x{263a}cd", Encode::FB_QUIET() ],
    [ "warn+return", "ab\x{263a}cd", Encode::FB_WARN() ],
    [ "warn only", "a\x{263a}b", Encode::WARN_ON_ERR() ],
    [ "leave src", "a\x{263a}b", Encode::RETURN_ON_ERR() | Encode::LEAVE_SRC() ],
    [ "zarnqq", "a\x{263a}b", Encode::FB_ZARNQQ() ],
    [ "bare zarnqq", "a\x{263a}b", Encode::ZARNQQ() ],
    [ "code ref", "a\x{263a}b", sub { "#" } ],
    [ "all fine", "abc", Encode::FB_QUIET() ],
    [ "empty", "", 1 ],
) {
    my ($name, $s, $check) = @$case;
    local $SIG{__WARN__} = sub { print "  warned: $_[0]" };
    my $o = $ascii->encode($s, $check);
    printf "%-12s [%s] rest %d\n", $name, $o, length $s;
}
{
    my $s = "ok\x80\x81";
    my $o = $latin->decode($s, 1);
    print hx($o), " / ", length $s, "\n";
    $s = "ok\x80\x81";
    $o = $ascii->decode($s, Encode::FB_QUIET());
    print "$o / ", hx($s), "\n";
}

# croaks name the code point or the byte and the encoding
for my $code (
    sub { $ascii->encode("\x{263a}", 1) },
    sub { $ascii->decode("\x80", 1) },
    sub { Encode::find_encoding("null")->decode("x", 1) },
    sub { $latin->decode("\x{263a}") },
    sub { &Encode::XS::name() },
    sub { &Encode::XS::decode($ascii) },
    sub { Encode::XS::name("ascii") },
    sub { Encode::XS::encode(bless({}, "Other"), "x") },
) {
    eval { $code->() };
    print "err: $@";
}

# a callback sees the code point as a number; decoded results stay characters
print $latin->encode("\x{3b1}\x{3b2}", sub { $_[0] + 1 }), "\n";
print join(",", map { sprintf "%X", ord } split //, $ascii->decode("a\x80", sub { "\xe9" })),
    " ", join(",", map { sprintf "%X", ord } split //, $ascii->decode("\x80", sub { "\x{263a}" })), "\n";

# null maps nothing, not even NUL
print Encode::find_encoding("null")->decode("a\0", Encode::FB_ZARNQQ()), "\n";
print Encode::find_encoding("ascii-ctrl")->decode("\t a", Encode::FB_ZARNQQ()), "\n";

# object methods
my $x = Encode::find_encoding("ascii");
print $x->renew == $x ? "self" : "copy", " ", $x->renewed, " [", $x->needs_lines, "] ",
    $x->name, " ", ref $x, "\n";
print join(" ", map { my $m = Encode::find_encoding($_)->mime_name; defined $m ? $m : "undef" }
    qw(iso-8859-1 ascii null ascii-ctrl)), "\n";

# constants
{ no strict "refs"; print join(",", map { &{"Encode::$_"}() }
    qw(DIE_ON_ERR WARN_ON_ERR RETURN_ON_ERR LEAVE_SRC ZARNQQ HTMLCREF XMLCREF STOP_AT_PARTIAL
       FB_DEFAULT FB_CROAK FB_QUIET FB_WARN FB_ZARNQQ FB_HTMLCREF FB_XMLCREF)), "\n"; }
eval { &Encode::FB_QUIET(1) };
print "err: $@";

# cat_decode: decode up to a terminator, appending and moving the offset
{
    my ($d, $off) = ("", 0);
    for (1 .. 3) {
        my $r = $latin->cat_decode($d, "ab\ncd", $off, "\n");
        print $r ? 1 : 0, " $off ", length($d), "\n";
    }
    ($d, $off) = ("x", 1);
    # the terminator is compared with one character's output
    my $r = $latin->cat_decode($d, "\xe9\xe9\n\xe9", $off, "\xc3\xa9");
    print $r ? 1 : 0, " $off ", hx($d), "\n";
    # past the end: nothing happens
    ($d, $off) = ("", 9);
    $r = $latin->cat_decode($d, "abc", $off, "\n");
    print $r ? 1 : 0, " $off [$d]\n";
    # a write-back CHECK and an offset: the rest starts the source again
    my $src = "skip|ab\ncd\nef";
    ($d, $off) = ("", 5);
    my @seen;
    while (1) {
        my $found = $latin->cat_decode($d, $src, $off, "\n", Encode::FB_QUIET());
        push @seen, "$off:" . length($src);
        last unless $found;
    }
    (my $shown = $d) =~ s/\n/\\n/g;
    print "@seen [$shown] [$src]\n";
}

# long inputs grow the output through several rounds
{
    my $big = ("\xe9" x 5000) . ("a" x 3000) . ("\xff" x 2000);
    my $d = $latin->decode($big);
    my $back = $latin->encode($d);
    print length($d), " ", length(Encode::encode_utf8($d)), " ", $back eq $big ? "round trip" : "differs", "\n";
}

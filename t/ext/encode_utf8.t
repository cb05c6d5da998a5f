use Encode;
use strict;
use warnings;

sub cps { join " ", map { sprintf "%X", ord } split //, $_[0] }
my $lax = Encode::find_encoding("utf8");
my $strict = Encode::find_encoding("UTF-8");
print $lax->name, " ", $strict->name, " ", ref $strict, " ",
    Encode::find_encoding("utf-8") == $strict ? "same" : "other", "\n";

# decoding, each input through both modes under CHECK 0 and FB_ZARNQQ
for my $in ("\xc3\xa9", "\xc3", "\xc0\x80", "\xed\xa0\x80", "\xef\xbf\xbf", "\xef\xbf\xbe",
            "\xf4\x90\x80\x80", "\xfe\xff", "a\x80b", "\xe2\x98", "\xe2\x98\xba",
            "\xf0\x9f\x98\x80", "\xef\xb7\x90", "\xe0\x80\xaf", "\xf7\xbc\xbc\xbc",
            "\xf8\x88\x80\x80\x80") {
    my @out;
    for my $enc ($lax, $strict) {
        my $q = $enc->decode($in, Encode::FB_ZARNQQ());
        push @out, cps($enc->decode($in)), $q =~ /^[ -~]*$/ ? $q : cps($q);
    }
    printf "%-10s %s | %s || %s | %s\n", unpack("H*", $in), @out;
}

# other substitution forms and callbacks get the value or the byte
print $strict->decode("a\xffb", Encode::FB_HTMLCREF()), " ",
    $strict->decode("\xed\xa0\x80", Encode::FB_XMLCREF()), " ",
    $strict->decode("\xc3\x28", sub { "<$_[0]>" }), " ",
    cps($strict->decode("\xff", sub { "\xe9" })), "\n";

# partial characters: held back with STOP_AT_PARTIAL or by a renewed object
{
    my $s = "a\xc3";
    my $o = $strict->decode($s, Encode::STOP_AT_PARTIAL());
    print length($o), " ", unpack("H*", $s), "|";
    $s = "a\xc3";
    $o = $strict->decode($s);
    printf "%X %d|", ord(substr($o, 1)), length $s;
    my $r = $strict->renew;
    $s = "ab\xe2\x98";
    $o = $r->decode($s);
    print "$o ", length $s, " ", $r->renewed, " ", $strict->renewed, "|";
    $s = "ab\xe2\x98";
    $o = $r->decode($s, Encode::FB_QUIET());
    print "$o ", unpack("H*", $s), "\n";
}

# a stream in chunks, carrying the partial character over
{
    my $text = "\x{263a} caf\x{e9} \x{1f600}!";
    my $bytes = Encode::encode_utf8($text);
    my ($got, $buf) = ("", "");
    for my $chunk (map { substr($bytes, $_, 3) } grep { $_ % 3 == 0 } 0 .. length($bytes) - 1) {
        $buf .= $chunk;
        $got .= $strict->decode($buf, Encode::STOP_AT_PARTIAL());
    }
    print $got eq $text ? "stream ok" : "stream broken", " [", unpack("H*", $buf), "]\n";
}

# CHECK: croak, warn, quiet stop
for my $case ([ "\xc3\x28", 1 ], [ "ab\xff", 1 ], [ "\xed\xa0\x80", 1 ]) {
    eval { $strict->decode($case->[0], $case->[1]) };
    print "err: $@";
}
{
    local $SIG{__WARN__} = sub { print "warned: $_[0]" };
    my $s = "a\xffb";
    my $o = $strict->decode($s, Encode::WARN_ON_ERR());
    print cps($o), " [", length($s), "]\n";
    $s = "a\xffb";
    $o = $strict->decode($s, Encode::FB_WARN());
    print cps($o), " [", unpack("H*", $s), "]\n";
}
eval { $lax->decode("\x{263a}") };
print "err: $@";
print cps($lax->decode(do { my $t = "\xe9"; utf8::upgrade($t); $t })), "\n";

# encoding
no warnings 'utf8';
print unpack("H*", Encode::encode("utf8", "\xe9")), " ",
    unpack("H*", $lax->encode("\x{d800}")), " ",
    unpack("H*", $strict->encode("\x{d800}")), " ",
    $strict->encode("a\x{d800}", Encode::FB_ZARNQQ()), " ",
    $strict->encode("\x{110000}", Encode::FB_HTMLCREF()), " ",
    unpack("H*", $strict->encode("\x{10ffff}\x{263a}")), "\n";
eval { $strict->encode("\x{110000}", 1) };
print "err: $@";
{
    my $s = "ok\x{ffff}rest";
    my $o = $strict->encode($s, Encode::FB_QUIET());
    print "$o ", length $s, "\n";
    $s = "\x{263a}";
    $o = $lax->encode($s, 1);
    print unpack("H*", $o), " [$s]\n";
}
no warnings 'uninitialized';
print defined($lax->decode(undef)) ? "defined" : "undef", " ",
    length($lax->encode(undef)), "\n";

# the flag helpers
{
    my $s = "ab";
    print Encode::_utf8_on($s), "|", defined(Encode::_utf8_on(5)) ? "d" : "u", "|";
    print Encode::_utf8_on($s) ? "on" : "off", "|", Encode::_utf8_off($s) ? "on" : "off", "|",
        Encode::is_utf8($s) ? 1 : 0, "|";
    my $t = "\xff";
    Encode::_utf8_on($t);
    print Encode::is_utf8($t) ? 1 : 0, Encode::is_utf8($t, 1) ? 1 : 0, "|";
    my $u = "\x{263a}";
    print Encode::is_utf8($u, 1) ? 1 : 0, Encode::is_utf8("plain") ? 1 : 0, "\n";
    my $b = "\xe9";
    print Encode::_bytes_to_utf8($b), " ", Encode::_utf8_to_bytes($b), " ", length $b, "|";
    my $w = "\x{263a}";
    print Encode::_utf8_to_bytes($w), " ", length $w, "|";
    eval { Encode::_bytes_to_utf8($b, "x") };
    print $@;
    eval { Encode::_utf8_to_bytes($b, "x", 1) };
    print $@;
    print Encode::_bytes_to_utf8($b, 1, 2), " ", length $b, "\n";
}

// XML::Parser::Expat encoding maps: random maps through LoadEncoding, then
// a document in that encoding. Three kinds of input:
//  - a map made sound on purpose (ASCII kept, the other bytes single
//    characters or the lead bytes of two-byte characters through prefix
//    entries), with a document of such characters: the parse must succeed
//    and the text must be exactly the characters the map gives;
//  - a map whose counts, table, prefix entries and byte map are raw input,
//    and a document of raw bytes in it;
//  - raw bytes with a size that may not be theirs.
// Always: LoadEncoding leaves the caller's string as it was, and maps are
// freed and their table entries removed between inputs.
//
// Build with ZARN_FUZZ; run from the build tree, whose library it loads.
#include "fuzz_embed.h"

static const char S_program[] = R"ZZ(
use strict;
use XML::Parser;

my @names = ('fz-one', 'FZ-Two');

# the shipped maps stay loaded; any other (raw data names its own) goes
my %shipped = map { m{([^/]+)\.enc\z} ? (uc $1 => 1) : () }
              map { glob("$_/*.enc") } @XML::Parser::Expat::Encoding_Path;

sub forget {
    my $table = \%XML::Parser::Expat::Encoding_Table;
    for my $n (grep { !$shipped{$_} } keys %$table) {
        my $e = delete $table->{$n};
        XML::Parser::Expat::FreeEncoding($e) if ref $e && !grep { ref $_ && $$_ == $$e } values %$table;
    }
}

sub header {
    my ($name, $p, $b, @map) = @_;
    pack("N", 0xFEEBFACE) . pack("a40", $name) . pack("nn", $p, $b) . pack("N256", @map);
}

sub bits { my $s = "\0" x 32; vec($s, $_, 1) = 1 for @_; $s }

sub load {
    my ($map, $size) = @_;
    my $copy = $map;
    my $r = XML::Parser::Expat::LoadEncoding($map, $size);
    die "LoadEncoding changed its argument\n" unless $map eq $copy;
    $r;
}

sub parse {
    my ($doc, %opts) = @_;
    my $text = "";
    my $p = XML::Parser->new(%opts, Handlers => { Char => sub { $text .= $_[1] } });
    my $ok = eval { $p->parse($doc); 1 };
    ($ok, $@, $text);
}

# code points that every part of the parser takes as plain text
sub plain { my $v = shift; 0xA0 + $v % (0xD800 - 0xA0) }

sub sound {
    my ($name, $two, $in) = @_;
    my @u = unpack "n*", $in . ("\x5a" x 1024);
    my @map = (0 .. 127, map { plain(shift @u) } 128 .. 255);
    my (@lead, %is_lead, @prefixes, @bytemap);
    if ($two) {
        @lead = grep { $u[$_ - 128] & 1 } 0x81 .. 0xFE;
        $map[$_] = -2 & 0xffffffff for @lead;
        %is_lead = map { $_ => 1 } @lead;
        push @prefixes, pack("CCn", 0x80, 0x80, 0) . bits(@lead) . bits();
        push @bytemap, map { $is_lead{$_} ? 1 : 0 } 0x80 .. 0xFF;
        push @prefixes, pack("CCn", 0x40, 0xBF, 128) . bits() . bits(0x40 .. 0xFE);
        push @bytemap, map { plain(shift @u) } 0x40 .. 0xFE;
    }
    my $data = header($name, scalar @prefixes, scalar @bytemap, @map) . join("", @prefixes)
        . pack("n*", @bytemap);
    return "sound map refused" unless defined load($data, length $data);

    # the text: letters, single bytes and two-byte characters
    my ($bytes, $want) = ("", "");
    for my $c (unpack "C*", $in) {
        if (@lead && $c & 1) {
            my $l = $lead[$c % @lead];
            my $t = 0x40 + ($c >> 1) % 0xBF;
            $bytes .= chr($l) . chr($t);
            $want .= chr $bytemap[128 + $t - 0x40];
        } elsif ($c >= 0x80 && !$is_lead{$c}) {
            $bytes .= chr $c;
            $want .= chr $map[$c];
        } else {
            my $a = chr(ord('a') + $c % 26);
            $bytes .= $a;
            $want .= $a;
        }
    }
    my ($ok, $err, $text) = parse("<?xml version='1.0' encoding='$name'?><r>$bytes</r>");
    return "sound map, sound document: $err" unless $ok;
    return "text differs from the map's characters" unless $text eq $want;
    ($ok, $err, $text) = parse("<r>$bytes</r>", ProtocolEncoding => $name);
    return "sound map as the protocol encoding: $err" unless $ok && $text eq $want;
    "";
}

sub raw_map {
    my ($name, $in) = @_;
    my ($p, $b) = unpack "CC", $in;
    $p %= 5;
    $b = $b % 64 * 4;
    $in = substr($in, 2);
    my $table = substr($in, 0, 1024, "");
    $table .= pack("N", $_ < 128 ? $_ : -1 - ($_ % 4)) for length($table) / 4 .. 255;
    my @map = unpack "N256", $table;
    # most ASCII left alone, so that the document gets as far as the text
    @map[0 .. 127] = (0 .. 127) unless $p & 1 && @map;
    my $rest = substr($in, 0, 68 * $p + 2 * $b, "");
    $rest .= "\0" x (68 * $p + 2 * $b - length $rest);
    my $data = header($name, $p, $b, @map) . $rest;
    my $loaded = load($data, length $data);
    my ($ok, $err, $text) = parse("<?xml version='1.0' encoding='$name'?><r a='$in'>$in</r>");
    return "";
}

sub raw_bytes {
    my ($in, $d) = @_;
    my $size = length($in) + ($d % 5) - 2;
    $size = -1 - $d if $d & 0x80;
    load($in, $size);
    "";
}

sub fuzz_one {
    my ($data) = @_;
    return "" if length $data < 2;
    local $SIG{__WARN__} = sub { };
    my ($k) = unpack "C", $data;
    my $in = substr($data, 1);
    my $name = $names[$k >> 7];
    my $r = eval {
        my $kind = $k % 4;
        $kind == 0 ? sound($name, 0, $in) : $kind == 1 ? sound($name, 1, $in)
        : $kind == 2 ? raw_map($name, $in) : raw_bytes(pack("N", 0xFEEBFACE) . $in, $k);
    };
    $r = $@ unless defined $r;
    forget();
    $r;
}
1;
)ZZ";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    fz_embed_run(S_program, "main::fuzz_one", "fuzz_xml_encodings", data, size);
    return 0;
}

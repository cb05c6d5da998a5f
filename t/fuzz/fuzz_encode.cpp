// Random bytes through every family of encodings, each CHECK mode and a
// callback, with and without the hand-back of the rest; random byte strings
// forced into the UTF-8 state (malformed internal text) through the
// encoders; cat_decode with random offsets and terminators; random code
// points through the UTF-16/32 encoders.  A whole interpreter runs the
// checks below, written in the language; any broken property aborts.
//
// Build with ZARN_FUZZ; run from the build tree, whose library it loads.
#include "fuzz_embed.h"

#include <stdint.h>
#include <stdlib.h>

static const char S_program[] = R"ZZ(
use strict;
use warnings;
use Encode;
my @names = qw(ascii ascii-ctrl iso-8859-1 null utf8 UTF-8 cp1252 cp37 koi8-r euc-jp
               shiftjis cp932 big5-eten big5-hkscs johab euc-kr jis0208-raw gb2312-raw
               UTF-16 UTF-16BE UTF-16LE UTF-32 UTF-32LE UCS-2BE);
my @enc = map { Encode::find_encoding($_) or die "no $_" } @names;
my @checks = (0, 1, 2, 4, 6, 8, 0x100, 0x108, 0x200, 0x400, 0x800, 0x804,
              sub { "<$_[0]>" }, sub { "\x{263a}" }, sub { "\xe9" });
sub fuzz_one {
    my ($data) = @_;
    local $SIG{__WARN__} = sub { };
    my $sel = length $data ? ord $data : 0;
    for my $enc (@enc) {
        my $unicode = ref $enc eq 'Encode::Unicode';
        for my $check (@checks) {
            next if $unicode && ref $check;
            my $src = $data;
            my $r = eval { $enc->decode($src, $check) };
            if (defined $r) {
                return "decode of " . $enc->name . " is not well-formed"
                    unless Encode::is_utf8($r, 1) || $r eq "";
                return "rest of " . $enc->name . " is no suffix"
                    unless length $src <= length $data
                        && substr($data, length($data) - length($src)) eq $src;
            }
            my $bad = $data;
            Encode::_utf8_on($bad);
            eval { $enc->encode($bad, $check) };
            my $chars = eval { $enc->decode($data) };
            if (defined $chars) {
                my $copy = $chars;
                my $bytes = eval { $enc->encode($copy, $check) };
            }
        }
        if (ref $enc eq 'Encode::XS') {
            my ($dst, $off) = ("", $sel % (length($data) + 2));
            my $term = substr($data, 1, $sel % 3);
            for (1 .. 4) {
                my $src = $data;
                last unless eval { $enc->cat_decode($dst, $src, $off, $term, $checks[$_ % @checks]) };
            }
        }
    }
    # code points, some above U+10FFFF
    my @cps = map { $_ % 0x110010 } unpack("V*", $data);
    my $text = join "", map { chr } @cps;
    for my $enc (@enc[-6 .. -1]) {
        for my $check (0, 1, 4, 8) {
            my $copy = $text;
            my $b = eval { $enc->encode($copy, $check) };
            next unless defined $b && !$check;
            my $back = eval { $enc->decode($b) };
            return "decode of encoded " . $enc->name . " is not well-formed"
                if defined $back && !(Encode::is_utf8($back, 1) || $back eq "");
        }
    }
    return "";
}
1;
)ZZ";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz_embed_run(S_program, "main::fuzz_one", "fuzz_encode", data, size);
    return 0;
}

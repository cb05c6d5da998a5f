// The layers of the extension modules under random use: random layer
// strings built from ":scalar", ":encoding(NAME)", ":via(Pkg)" and the
// built-in layers, on files and in-memory handles, then random reads,
// line reads, writes, seeks, tells, binmodes and dups; dies are caught.
// Random bytes are also read whole through ":encoding(NAME)" with each
// CHECK: where the bytes end on a character boundary, the characters must
// equal one decode of the whole string with the same CHECK.
//
// Build with ZARN_FUZZ; run from the build tree, whose library it loads.
#include "fuzz_embed.h"

#include <stdint.h>
#include <stdlib.h>

// The first input byte makes several choices at once: 0x81 picks an in-memory handle, mode "+>",
// UTF-16LE and CHECK 1. The second, modulo 4, says how many of the next bytes name layers. The
// file is rewritten before the stream comparison because the random operations may have changed
// it, and it also held extra lines. STOP_AT_PARTIAL leaves an incomplete last character in $copy,
// so a non-empty $copy skips the comparison. The fallback variable is localized to give the layer
// the same CHECK as the whole decode.
static const char S_program[] = R"ZZ(
use strict;
use Encode;
my $tmp = "/tmp/fuzz-layer-modules-$$.tmp";
my @names = qw(UTF-8 utf8 UTF-16 UTF-16LE shiftjis iso-8859-1);
my @checks = (0x100, 1, 0, 0x200, 0x800);
my @pieces = (":raw", ":crlf", ":utf8", ":bytes", ":pop", ":unix", ":zarnio", ":scalar",
              ":via(Up)", ":via(Pass)", ":via(Dies)", ":via", ":encoding",
              map { ":encoding($_)" } @names);
{ package ZarnIO::via::Up;
  sub PUSHED { bless { n => 0 }, $_[0] }
  sub FILL { my $l = readline($_[1]); defined $l ? uc $l : undef }
  sub WRITE { my ($o, $b, $fh) = @_; print $fh lc $b; length $b }
  sub SEEK { seek($_[3], $_[1], $_[2]) ? 0 : -1 }
  sub TELL { tell($_[1]) } sub GETARG { "Up" } }
{ package Pass;
  sub PUSHED { bless {}, $_[0] }
  sub READ { my $n = read($_[3], $_[1], $_[2]); defined $n ? $n : -1 }
  sub WRITE { print {$_[2]} $_[1] ? length $_[1] : -1 } sub BINMODE { 0 } }
{ package Dies; sub PUSHED { bless {}, $_[0] } sub FILL { die "fill\n" } sub WRITE { -1 } }

{ package Cleanup; sub new { bless [$_[1]], $_[0] } sub DESTROY { unlink $_[0][0] } }

sub layers_of {
    my ($sel) = @_;
    my @l;
    for my $b (unpack "C*", $sel) { push @l, $pieces[$b % @pieces] }
    join "", @l;
}

sub ops {
    my ($fh, $ops) = @_;
    my $buf;
    for my $op (unpack "C*", $ops) {
        my $k = $op % 11;
        if    ($k == 0) { read($fh, $buf, ($op * 13) % 3000) }
        elsif ($k == 1) { my $l = <$fh> }
        elsif ($k == 2) { print $fh "x\x{e9}\n", chr(0x100 + $op) x ($op % 5) }
        elsif ($k == 3) { seek($fh, $op * 7, $op & 1) }
        elsif ($k == 4) { my $t = tell($fh); my $e = eof($fh) }
        elsif ($k == 5) { binmode($fh, $pieces[$op % @pieces]) }
        elsif ($k == 6) { binmode($fh) }
        elsif ($k == 7) { my $d; open($d, "<&", $fh) and read($d, $buf, $op) }
        elsif ($k == 8) { my @l = ZarnIO::get_layers($fh) }
        elsif ($k == 9) { local $/; my $all = <$fh> }
        else            { close $fh; last }
    }
}

sub fuzz_one {
    my ($data) = @_;
    local $SIG{__WARN__} = sub { };
    return "" if length $data < 3;
    my ($mode_sel, $nlayers) = unpack "CC", $data;
    $nlayers %= 4;
    my $sel = substr($data, 2, $nlayers);
    my $rest = substr($data, 2 + $nlayers);
    my $mode = ("<", ">", "+<", ">>", "+>")[$mode_sel % 5];
    {
        open(my $o, ">:raw", $tmp) or die "$tmp: $!";
        print $o $rest, "\nline two \xc3\xa9\n" x 40;
        close $o;
    }
    my $layers = layers_of($sel);
    my $cleanup = Cleanup->new($tmp);
    # a close at scope exit (a dup, a handle whose close croaked) may die
    # too: the outer eval takes that
    eval { eval {
        if ($mode_sel & 0x80) {
            my $mem = $rest x 3;
            my $fh;
            open($fh, "$mode$layers", \$mem) and ops($fh, $rest);
            close $fh if $fh;   # dies here, in the eval, not at its end
        } else {
            my $fh;
            open($fh, "$mode$layers", $tmp) and ops($fh, $rest);
            close $fh if $fh;
        }
    }; 1 };

    # stream decoding equals one whole decode where the input ends on a
    # character boundary
    my $name = $names[$mode_sel % @names];
    my $check = $checks[($mode_sel >> 3) % @checks];
    my $enc = Encode::find_encoding($name) or return "no $name";
    my $copy = $rest;
    my $whole = eval { $enc->renew->decode($copy, $check | Encode::STOP_AT_PARTIAL()) };
    return "" unless defined $whole && $copy eq "";
    {
        open(my $o, ">:raw", $tmp) or die "$tmp: $!";
        print $o $rest;
        close $o;
    }
    local $ZarnIO::encoding::fallback = $check;
    my $stream = eval {
        open(my $i, "<:encoding($name)", $tmp) or die "open: $!\n";
        local $/;
        my $t = <$i>;
        $t = "" unless defined $t;
        $t;
    };
    return "" unless defined $stream;   # a CHECK that dies
    return "$name check $check: stream gives " . length($stream) . " characters, whole decode "
        . length($whole) unless $stream eq $whole;
    return "";
}
require ZarnIO::encoding; require ZarnIO::via; require ZarnIO::scalar;
1;
)ZZ";

// The bytes after the layer choices serve twice, as file contents and as the list of operations,
// one byte each. Byte 13 is operation 2 and prints a short line plus three wide characters; byte
// 21 is operation 10, which closes the handle and ends the list early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The cap bounds the work for one input, since the operation count grows with its length and
    // some operations read the whole handle.
    if (size > 4096)
        return 0;
    // No scratch prefix is passed, so the program names its own file. The name holds the process
    // id and is set once, when the program is first run, so later inputs reuse it. The Cleanup
    // object unlinks the file as fuzz_one returns, which happens before a reported failure aborts
    // the process.
    fz_embed_run(S_program, "main::fuzz_one", "fuzz_layer_modules", data, size);
    return 0;
}

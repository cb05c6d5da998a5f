// DB_File over damaged files: valid hash, B-tree and record-number files
// are made once, then each input patches bytes of a copy (and may cut it
// short), which is tied read-only through the matching or a mismatched
// info object and walked forwards, backwards and by key. Nothing may
// crash; a failed tie is an undef result; the read-only walk must leave
// the file's bytes as they were.
//
// Build with ZARN_FUZZ; run from the build tree, whose library it loads.
#include "fuzz_embed.h"

// The first input byte picks one of the six bases by remainder and the second holds option bits.
// For the bytes 07 c8 00 10 ff, 7 % 6 gives base 1, the 300-key hash file, and the triple sets the
// byte at offset 16 (taken modulo the file's size) to 0xff. Bits 0x80 and 0x08 are both set in
// 0xc8, so 13/17 of the bytes are kept; as a cut needs 0x80, the kept share runs from 9/17 to
// 16/17. Bit 0x40 then opens the copy as a B-tree because 7 is odd. That choice can also land on
// the file's own kind.
static const char S_program[] = R"ZZ(
use strict;
use Fcntl;
use DB_File;

my $dir = $ENV{FZ_SCRATCH} or die "no scratch directory";

sub slurp { open(my $f, "<:raw", $_[0]) or return undef; local $/; my $d = <$f>; $d = "" unless defined $d; $d }
sub spew { open(my $f, ">:raw", $_[0]) or die "$_[0]: $!"; print $f $_[1]; close $f or die "$_[0]: $!" }

sub key_of { my $i = shift; ($i % 7 == 0 ? "\0" : "") . "k$i" . ("\xff" x ($i % 3)) }

# the base files: [kind, bytes, keys]
my @bases;
sub make_base {
    my ($kind, $n, %set) = @_;
    my $path = "$dir/base";
    unlink $path;
    my $info = $kind eq 'HASH' ? DB_File::HASHINFO->new : $kind eq 'BTREE' ? DB_File::BTREEINFO->new
             : DB_File::RECNOINFO->new;
    $info->{$_} = $set{$_} for keys %set;
    my @keys;
    if ($kind eq 'RECNO') {
        $info->{bfname} = $path;
        my $db = tie(my @a, 'DB_File', undef, O_RDWR|O_CREAT, 0644, $info) or die "base: $DB_File::Error";
        push @a, map { "v$_" . ("x" x ($_ % 50 == 0 ? 900 : $_ % 9)) } 1 .. $n;
        undef $db; untie @a;
        @keys = (0 .. $n - 1);
    } else {
        my $db = tie(my %h, 'DB_File', $path, O_RDWR|O_CREAT, 0644, $info) or die "base: $DB_File::Error";
        for my $i (1 .. $n) {
            my $k = key_of($i);
            $h{$k} = "v$i" . ("y" x ($i % 40 == 0 ? 1500 : $i % 11));
            push @keys, $k;
        }
        $db->put(key_of(3), "dup", R_DUP) if $set{flags};
        undef $db; untie %h;
    }
    push @bases, [$kind, slurp($path), \@keys];
    unlink $path;
}
make_base('HASH', 12);
make_base('HASH', 300, bsize => 512, ffactor => 8);
make_base('BTREE', 12);
make_base('BTREE', 300, psize => 512);
make_base('BTREE', 120, psize => 512, flags => R_DUP);
make_base('RECNO', 200, psize => 512);

sub walk {
    my ($db, $limit, $first, $next) = @_;
    my ($k, $v) = ("", "");
    my $n = 0;
    for (my $st = $db->seq($k, $v, $first); $st == 0 && $n < $limit; $st = $db->seq($k, $v, $next)) { $n++ }
    $n;
}

sub fuzz_one {
    my ($data) = @_;
    return "" if length $data < 2;
    local $SIG{__WARN__} = sub { };
    my ($sel, $how) = unpack "CC", $data;
    my ($kind, $bytes, $keys) = @{$bases[$sel % @bases]};
    my $size = length $bytes;
    my $rest = substr($data, 2);
    while (length $rest >= 3) {
        my ($off, $b) = unpack "nC", substr($rest, 0, 3, "");
        substr($bytes, $off % $size, 1) = chr $b;
    }
    $bytes = substr($bytes, 0, int($size * (($how >> 4) + 1) / 17)) if $how & 0x80 && $how & 0x08;
    my $path = "$dir/c.db";
    spew($path, $bytes);

    # a mismatched kind must be refused, not read as the other kind
    my $as = $kind;
    $as = ('HASH', 'BTREE')[$sel & 1] if $how & 0x40;
    my $info = $as eq 'HASH' ? DB_File::HASHINFO->new : $as eq 'BTREE' ? DB_File::BTREEINFO->new
             : DB_File::RECNOINFO->new;
    $info->{cachesize} = 4096 if $how & 0x20;
    $DB_File::Error = "";
    my $limit = 4 * @$keys + 50;
    if ($as eq 'RECNO') {
        $info->{bfname} = $path;
        my $db = tie(my @a, 'DB_File', undef, O_RDONLY, 0, $info);
        if ($db) {
            eval {
                walk($db, $limit, R_FIRST, R_NEXT);
                walk($db, $limit, R_LAST, R_PREV);
                my $n = $db->length;
                my $v;
                for my $i (0, 1, $n - 1, $n, -1, int($n / 2), $how) { $db->get($i, $v) if $i >= 0 || $n > 0 }
                my $x = $a[$how % 50];
                $x = $db->FETCH(-1) if $n > 0;
                $db->seq(my $k = $how, $v, R_CURSOR);
                1;
            };
            undef $db;
            untie @a;
        }
    } else {
        my $db = tie(my %h, 'DB_File', $path, O_RDONLY, 0, $info);
        if ($db) {
            eval {
                walk($db, $limit, R_FIRST, R_NEXT);
                walk($db, $limit, R_LAST, R_PREV);
                my $v;
                for my $i (0, 1, $how, $#$keys) { $db->get($keys->[$i % @$keys], $v) }
                $db->get("nope", $v);
                my $x = exists $h{$keys->[0]};
                my ($k, $n) = ("k", 0);
                $db->seq($k, $v, R_CURSOR);
                while (defined(my $key = each %h)) { last if ++$n > $limit }
                $db->del($keys->[0]);
                $db->put("new", "x");
                1;
            };
            undef $db;
            untie %h;
        }
    }
    my $after = slurp($path);
    unlink $path, "$dir/__db.001";
    return "read-only use changed the file" unless defined $after && $after eq $bytes;
    return "";
}
1;
)ZZ";

// libFuzzer's entry point. The input can be empty and has no terminator, so its length travels
// with it; fuzz_one returns at once on fewer than two bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // 4096 bytes hold the two selector bytes and 1364 three-byte patches; a tail of one or two
    // bytes is ignored.
    if (size > 4096)
        return 0;
    // The sub's name here must match the one the script defines. The script dies while loading if
    // FZ_SCRATCH is unset, since the base files and the patched copy are written there.
    fz_embed_run(S_program, "main::fuzz_one", "fuzz_dbfile_corrupt", data, size, "fuzz-dbfile-corrupt");
    return 0;
}

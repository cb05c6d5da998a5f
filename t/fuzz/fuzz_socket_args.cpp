// Socket's unpackers and address converters, the IPC status-record
// unpackers and IO::Poll::_poll under random arguments: byte strings of any
// length, the same bytes flagged UTF-8, strings with wide characters,
// numbers, undef, references, read-only constants and wrong argument
// counts.  A call may only die with one of the modules' own messages (or
// the core's wide-character and read-only ones); what comes back must hold
// together: unpacked ports and addresses fit their fields, text forms
// convert back, a status record unpacked, packed and unpacked again gives
// the same fields, poll reports no more descriptors than it was given.
//
// Name lookups answer from a table of one host here, not the network.
// Build with ZARN_FUZZ; run from the build tree, whose library it loads.
#include "fuzz_embed.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Holds the test itself as a script, which is handed to fz_embed_run with each input. The script's
// fuzz_one unpacks the input into an array of byte values, and its helpers read from that array
// through one shared position. One byte picks one of 14 operations and later bytes build its
// arguments. Up to 32 operations run per input, each in its own eval, so an allowed error just
// leads on to the next one. A failed check, whose text starts with BROKEN, or an error that the
// allowed pattern does not match ends the run and is returned as text; otherwise the result is the
// empty string.
static const char S_program[] = R"ZZ(
use strict;
use Socket;
use IO::Poll ();
use IPC::SysV ();
require IPC::Msg; require IPC::Semaphore; require IPC::SharedMem;
{ package Sub::Msg; our @ISA = ('IPC::Msg::stat'); }

my @data;
my $at;
sub byte { $at < @data ? $data[$at++] : 0 }
sub bytes { my $n = shift; my $s = pack "C*", @data[$at .. $at + $n - 1]; $at += $n;
            $s = substr($s, 0, $n) if length $s > $n; $s }

my @lens = (0, 1, 2, 3, 4, 5, 15, 16, 17, 109, 110, 111, 112, 64, 88, 84);
my @texts = ("127.1", "::1", "1.2.3", "0x7f.1", "255.255.255.255", "::ffff:1.2.3.4", "1::2:3::4",
             "localhost", "", "4294967296", "1.2.3.4.5", "fe80::1%lo", "01.02.03.04");
my %size = ('IPC::Msg::stat' => length(IPC::Msg::stat::pack(bless [], 'IPC::Msg::stat')),
            'IPC::Semaphore::stat' => length(IPC::Semaphore::stat::pack(bless [], 'IPC::Semaphore::stat')),
            'IPC::SharedMem::stat' => length(IPC::SharedMem::stat::pack(bless [], 'IPC::SharedMem::stat')));
my @classes = sort keys %size;

# a value of some kind; bytes come from the input
sub value {
    my $k = byte() % 12;
    my $len = $lens[byte() % @lens];
    if ($k < 4) { return bytes($len) }
    if ($k == 4) { my $s = bytes($len); utf8::upgrade($s); return $s }
    if ($k == 5) { my $s = bytes($len); substr($s, byte() % (length($s) + 1), 0) = chr(0x100 + byte()); return $s }
    if ($k == 6) { return byte() % 2 ? unpack("l", bytes(4) . "\0\0\0\0") : byte() - 128 }
    if ($k == 7) { return undef }
    if ($k == 8) { return [byte()] }
    if ($k == 9) { return $texts[byte() % @texts] . bytes(byte() % 3) }
    if ($k == 10) { return pack_sockaddr_in(byte() * 257, bytes(4) . "") }
    my $s = "\0" x 110; substr($s, 0, 2) = pack("S", byte() % 3); substr($s, 2, 1 + byte() % 3) = bytes(3);
    return substr($s, 0, $len || 110);
}

sub text {
    my $k = byte() % 3;
    return $texts[byte() % @texts] if $k == 0;
    return join "", map { ("0".."9", ".", ":", "x", "a".."f")[byte() % 23] } 1 .. byte() % 40 if $k == 1;
    return value();
}

sub family { my $b = byte(); $b < 100 ? AF_INET : $b < 200 ? AF_INET6 : unpack("l", bytes(4) . "\0\0\0\0") }

my $allowed = qr/^(?:Usage: [\w:]+\(.*\)|Bad arg length for [\w:]+, length is \d+, should be (?:at least )?\d+|Bad address family for [\w:]+, got -?\d+, should be (?:\d+|either AF_INET or AF_INET6)|Wide character(?: in [\w: ]+)?|Method (?:un)?pack not called a IPC::\w+::stat object|Modification of a read-only value attempted|usage: +.*sockaddr_\w+\(.*\)) at /;

pipe(my $r, my $w) or die "pipe: $!";
syswrite($w, "x");
my @fds = (fileno($r), fileno($w), -1, 0x7fffffff, 1_000_000);

sub check { my ($ok, $what) = @_; die "BROKEN: $what\n" unless $ok }

sub one {
    my $op = byte() % 14;
    if ($op == 0) { my $a = inet_aton(text()); check(!defined $a || length $a == 4, "inet_aton length") }
    elsif ($op == 1) { my $t = inet_ntoa(value()); check($t =~ /^\d{1,3}(\.\d{1,3}){3}$/, "inet_ntoa text $t") }
    elsif ($op == 2) { my $f = sockaddr_family(value()); check($f >= 0 && $f < 65536, "family $f") }
    elsif ($op == 3) {
        my $p = value();
        my $sa = pack_sockaddr_un($p);
        my $back = unpack_sockaddr_un($sa);
        my $bytes = do { no warnings; my $c = "$p"; utf8::encode($c) if utf8::is_utf8($c); $c };
        $bytes = substr($bytes, 0, 108);
        my $want = length($bytes) > 1 && substr($bytes, 0, 1) eq "\0" ? $bytes : (split /\0/, $bytes, 2)[0] // "";
        check($back eq $want || (length($bytes) <= 1 && $back eq substr($bytes . ("\0" x 108), 0, length $back)),
              "sockaddr_un round trip");
    }
    elsif ($op == 4) { my $p = unpack_sockaddr_un(value()); check(length $p <= 108, "path length") }
    elsif ($op == 5) { my $sa = pack_sockaddr_in(value(), value()); check(length $sa == 16, "sockaddr_in length") }
    elsif ($op == 6) {
        my @r = unpack_sockaddr_in(value());
        check(@r == 2 && $r[0] >= 0 && $r[0] < 65536 && length $r[1] == 4, "unpack_sockaddr_in result");
    }
    elsif ($op == 7) {
        my $af = family();
        my $t = inet_ntop($af, value());
        my $back = inet_pton($af, $t);
        check(defined $back && inet_ntop($af, $back) eq $t, "inet_ntop text $t does not convert back");
    }
    elsif ($op == 8) {
        my $af = family();
        my $a = inet_pton($af, text());
        if (defined $a) {
            check(length $a == ($af == AF_INET ? 4 : 16), "inet_pton length");
            check(inet_pton($af, inet_ntop($af, $a)) eq $a, "inet_pton round trip");
        }
    }
    elsif ($op == 9) {
        my @args = map { value() } 1 .. byte() % 3;
        if (byte() % 2) { my @r = Socket::sockaddr_in(@args) } else { my $r = Socket::sockaddr_in(@args) }
    }
    elsif ($op == 10) {
        my $class = $classes[byte() % @classes];
        my $k = byte() % 5;
        my $obj = $k < 2 ? bless([], $class) : $k == 2 ? bless([], 'Sub::Msg') : $k == 3 ? value() : bless({}, $class);
        my $ds = byte() % 2 ? bytes($size{$class}) : value();
        no strict 'refs';
        &{"${class}::unpack"}($obj, $ds);
        my @f = @$obj;
        my $again = &{"${class}::unpack"}(bless([], $class), &{"${class}::pack"}($obj));
        check("@$again" eq "@f", "$class fields do not survive a pack");
    }
    elsif ($op == 11) {
        my $class = $classes[byte() % @classes];
        my $obj = bless [map { value() } 1 .. byte() % 14], $class;
        no strict 'refs';
        no warnings;
        my $ds = &{"${class}::pack"}($obj);
        check(length $ds == $size{$class}, "$class record length");
    }
    elsif ($op == 12) {
        # an odd argument list: a timeout of 0 (or 1 ms), then any count of
        # variables, constants and values
        my $n = byte() % 9;
        my @v;
        push @v, (byte() % 4 == 0 ? value() : $fds[byte() % @fds]), byte() * 256 + byte() for 1 .. $n;
        my $extra = byte() % 3;
        no warnings;
        my $ret;
        my $timeout = byte() % 16 ? 0 : 1;
        if ($extra == 2) { $ret = IO::Poll::_poll($timeout, 5, 1) }
        else { $ret = IO::Poll::_poll($timeout, @v, ($extra ? (value()) : ())) }
        check($ret >= -1 && $ret <= $n, "poll result $ret of $n");
        if ($ret >= 0 && $extra != 2) {
            for my $i (0 .. $n - 1) {
                my $ev = $v[2 * $i + 1];
                check($ev >= 0 && $ev < 65536, "returned events $ev");
            }
        }
    }
    else {
        my @names = qw(inet_aton inet_ntoa sockaddr_family pack_sockaddr_un unpack_sockaddr_un
                       pack_sockaddr_in unpack_sockaddr_in inet_ntop inet_pton);
        my $name = $names[byte() % @names];
        my @args = map { value() } 1 .. byte() % 4;
        no strict 'refs';
        my @r = &{"Socket::$name"}(@args);
    }
}

sub fuzz_one {
    @data = unpack "C*", $_[0];
    $at = 0;
    local $SIG{__WARN__} = sub { };
    my $ops = 0;
    while ($at < @data && $ops++ < 32) {
        eval { one(); 1 } and next;
        my $e = $@;
        return $e if $e =~ /^BROKEN/ || $e !~ $allowed;
    }
    return "";
}
1;
)ZZ";

// One host by name, so that inet_aton's look-up path runs without the
// network.
extern "C" struct hostent *gethostbyname(const char *name)
{
    // The caller gets pointers into these objects after the return, so they have to be static.
    // Each successful call fills them again with the same values.
    static struct in_addr lo;
    // Slot 0 takes the one address. Slot 1 is never assigned: static storage starts as null, and
    // that null ends the list.
    static char *addrs[2];
    // A single null entry, which makes an empty alias list that a caller can still walk.
    static char *aliases[1];
    static struct hostent he;
    // The match is exact and case-sensitive. The script has this name among its fixed texts, so
    // the found path is reached without luck; the same name with extra bytes added to it counts as
    // unknown.
    if (strcmp(name, "localhost") != 0) {
        // A null result alone does not say why the look-up failed; resolver callers read the
        // reason from h_errno.
        h_errno = HOST_NOT_FOUND;
        return NULL;
    }
    // The constant is in host byte order while the entry must hold network order, so that the
    // first byte in memory is 0x7f on any machine.
    lo.s_addr = htonl(INADDR_LOOPBACK);
    // The list holds plain char pointers whatever the family; h_addrtype and h_length tell a
    // caller how to read the bytes behind them.
    addrs[0] = (char *)&lo;
    // The cast only satisfies the field's non-const type; the literal must not be written through
    // it.
    he.h_name = (char *)"localhost";
    he.h_aliases = aliases;
    he.h_addrtype = AF_INET;
    // The size of an IPv4 address in bytes. It has to agree with the address family above and with
    // the in_addr behind the list; the script in turn expects a defined inet_aton result to be 4
    // bytes long.
    he.h_length = 4;
    he.h_addr_list = addrs;
    return &he;
}

// Short inputs need no lower limit, since the script's byte() gives 0 past the end and its bytes()
// pads with zeros. The input 2, 7 shows this: 2 % 14 picks sockaddr_family, 7 % 12 makes the value
// undef, and the length byte is already past the end, so it reads as 0. An empty input runs no
// operation at all.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An input of exactly 4096 bytes still runs. Longer ones would add little, as the script stops
    // after 32 operations however many bytes remain.
    if (size > 4096)
        return 0;
    // The sub is named with its package: the script's only package statement sits in a block of
    // its own, so fuzz_one lands in main. Renaming it means changing both the script and this
    // string.
    fz_embed_run(S_program, "main::fuzz_one", "fuzz_socket_args", data, size);
    return 0;
}

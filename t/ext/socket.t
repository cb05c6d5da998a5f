# Socket: address packing and unpacking, address text, constants, and the
# croaks for bad lengths, families and wide characters.
use Socket;
print unpack("H*", pack_sockaddr_in(80, inet_aton("127.1"))), " ", inet_ntoa(inet_aton("127.1")), " ", AF_INET6, " ",
      SOL_SOCKET, " ", SOCK_STREAM, SOCK_DGRAM, " ", unpack("H*", INADDR_NONE), " ",
      INADDR_LOOPBACK eq inet_aton("127.0.0.1") ? "lo" : "x", " ", unpack("H*", INADDR_ANY), "\n";
my ($p, $a) = unpack_sockaddr_in(pack_sockaddr_in(65536 + 80, inet_aton("10.1.2.3")));
print "$p ", inet_ntoa($a), " ", length(pack_sockaddr_un("s.sock")), " ", unpack_sockaddr_un(pack_sockaddr_un("s.sock")), " ",
      length(pack_sockaddr_un("\0name")), " ", inet_ntop(AF_INET6, inet_pton(AF_INET6, "::1")), " ",
      defined(inet_pton(AF_INET, "1.2.3")) ? "d" : "u", " ", sockaddr_family(pack_sockaddr_in(1, inet_aton("1.2.3.4"))), "\n";
print inet_ntop(AF_INET, inet_pton(AF_INET, "192.168.0.1")), " ", length(inet_pton(AF_INET6, "fe80::1:2")), " ",
      defined(inet_aton("")) ? "d" : "u", " ", length(unpack_sockaddr_un(pack_sockaddr_un("x" x 200))), " ",
      length(unpack_sockaddr_un(pack_sockaddr_un("y" x 108))), "\n";
my $packed = sockaddr_in(8080, inet_aton("1.2.3.4")); my ($port2, $addr2) = sockaddr_in($packed);
print "$port2 ", inet_ntoa($addr2), " ", (sockaddr_un(scalar sockaddr_un("/tmp/x")))[0], "\n";
for my $c (sub { inet_ntoa("abc") }, sub { unpack_sockaddr_in(pack_sockaddr_un("s")) },
           sub { unpack_sockaddr_in("\1\0" . "\0" x 14) }, sub { unpack_sockaddr_un("x" x 110) },
           sub { sockaddr_family("x") }, sub { inet_ntop(99, "abcd") }, sub { inet_pton(99, "1.2.3.4") },
           sub { inet_ntoa("\x{100}abc") }, sub { pack_sockaddr_in(1, "\x{100}abc") }, sub { Socket::AF_CHAOS() },
           sub { inet_ntop(AF_INET6, "abcd") }, sub { pack_sockaddr_in(1, "abc") }, sub { &Socket::inet_aton() }) {
    eval { $c->() };
    print $@;
}
print Socket::constant("NOPE"), "\n";
my $missing = $ExtUtils::Constant::ProxySubs::Missing{Socket};
print exists $missing->{AF_CHAOS} ? "missing AF_CHAOS" : "has AF_CHAOS", " ", exists $missing->{AF_INET} ? "x" : "AF_INET defined", "\n";
my $u = "\x{7f}\x{0}\x{0}\x{1}";
utf8::upgrade($u);
print inet_ntoa($u), "\n";

# sockets over loopback TCP and Unix-domain pairs; this machine's constants
use strict;
use warnings;

sub AF_UNIX      () { 1 }
sub AF_INET      () { 2 }
sub SOCK_STREAM  () { 1 }
sub SOCK_DGRAM   () { 2 }
sub SOL_SOCKET   () { 1 }
sub SO_REUSEADDR () { 2 }
sub SO_TYPE      () { 3 }
sub F_GETFD      () { 1 }

sub inet { pack "S n a4 x8", AF_INET, $_[0], pack("C4", 127, 0, 0, 1) }
sub show { my ($what, $v) = @_; print "$what: ", defined $v ? "[$v]" : "undef", "\n" }

# a listener on 127.0.0.1 and a client talking to it
show("socket", socket(my $l, AF_INET, SOCK_STREAM, 0));
show("setsockopt int", setsockopt($l, SOL_SOCKET, SO_REUSEADDR, 1));
show("setsockopt bytes", setsockopt($l, SOL_SOCKET, SO_REUSEADDR, pack("i", 1)));
my $opt = getsockopt($l, SOL_SOCKET, SO_REUSEADDR);
print "reuseaddr ", length($opt), " bytes = ", unpack("i", $opt), "\n";
print "type ", unpack("i", getsockopt($l, SOL_SOCKET, SO_TYPE)), "\n";
show("bind", bind($l, inet(0)));
show("listen", listen($l, 5));
my ($fam, $port) = unpack "S n", getsockname($l);
print "bound family $fam, port ", ($port > 0 ? "chosen" : "zero"), "\n";
print "listener close-on-exec ", fcntl($l, F_GETFD, 0) + 0, "\n";
{
    local $^F = 1000;
    socket(my $k, AF_INET, SOCK_STREAM, 0) or die;
    print "kept across exec under a high \$^F: ", (fcntl($k, F_GETFD, 0) + 0) ? "no" : "yes", "\n";
}

socket(my $c, AF_INET, SOCK_STREAM, 0) or die "socket: $!";
show("getpeername unconnected", getpeername($c));
{
    socket(my $u, AF_INET, SOCK_STREAM, 0) or die;
    show("shutdown unconnected", shutdown($u, 2));
}
show("connect", connect($c, inet($port)));
my $peer = accept(my $s, $l);
print "accepted from ", join(".", unpack "x4 C4", $peer), "\n";
print "peer port matches\n" if (unpack "S n", getpeername($c))[1] == $port;

show("send", send($c, "ping", 0));
my $buf;
recv($s, $buf, 10, 0);
show("recv", $buf);
show("syswrite", syswrite($s, "pong\n"));
my $line = <$c>;
show("readline", $line);
select((select($s), $| = 1)[0]);
print $s "line two\n";
$line = <$c>;
show("print then readline", $line);
show("shutdown", shutdown($c, 1));
show("read after peer shutdown", sysread($s, $buf, 10));

# accept into an open handle closes that handle first
socket(my $c2, AF_INET, SOCK_STREAM, 0) or die;
connect($c2, inet($port)) or die "connect: $!";
show("accept into open", defined accept($s, $l) ? "ok" : undef);
syswrite($c2, "second");
sysread($s, $buf, 6);
show("second connection", $buf);

# socket on an open handle closes it first, freeing its descriptor
open(my $reuse, "<", "socket.t") or die;
my $old_fd = fileno($reuse);
show("socket over open handle", socket($reuse, AF_INET, SOCK_STREAM, 0));
print "descriptor reused: ", (fileno($reuse) == $old_fd ? "yes" : "no"), "\n";
close $reuse;

# a Unix-domain pair, both ends usable
show("socketpair", socketpair(my $p1, my $p2, AF_UNIX, SOCK_STREAM, 0));
syswrite($p1, "to two");
sysread($p2, $buf, 6);
show("pair 1->2", $buf);
syswrite($p2, "to one");
sysread($p1, $buf, 6);
show("pair 2->1", $buf);
show("bad domain", socketpair(my $q1, my $q2, 9999, SOCK_STREAM, 0));

# datagram send to an address
socket(my $d1, AF_INET, SOCK_DGRAM, 0) or die;
bind($d1, inet(0)) or die;
my $dport = (unpack "S n", getsockname($d1))[1];
socket(my $d2, AF_INET, SOCK_DGRAM, 0) or die;
show("sendto", send($d2, "dgram", 0, inet($dport)));
my $from = recv($d1, $buf, 100, 0);
show("datagram", $buf);
print "sender family ", (unpack "S", $from), "\n";

# closed sockets
{
    my @w;
    local $SIG{__WARN__} = sub { push @w, $_[0] };
    close $l;
    show("accept closed", accept(my $n, $l));
    show("listen closed", listen($l, 1));
    show("shutdown closed", shutdown($l, 2));
    show("getsockname closed", getsockname($l));
    show("getsockopt closed", getsockopt($l, SOL_SOCKET, SO_TYPE));
    print "warnings: ", scalar(@w), "\n";
    print "errno: $!\n";
}

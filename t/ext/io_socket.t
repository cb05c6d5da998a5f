# IO::Socket::INET and IO::Socket::UNIX: a line each way over loopback TCP
# and over a local socket, with the address accessors.
use IO::Socket::INET;
use IO::Socket::UNIX;
$| = 1;
my $srv = IO::Socket::INET->new(LocalAddr => '127.0.0.1', LocalPort => 0, Listen => 5, ReuseAddr => 1) or die "listen: $@";
my $port = $srv->sockport;
print $srv->sockhost, " ", $port > 0 ? "port" : "noport", " ", ref($srv), " ", $srv->socktype == SOCK_STREAM ? "stream" : "?", "\n";
my $pid = fork();
if (!$pid) {
    my $c = IO::Socket::INET->new(PeerAddr => '127.0.0.1', PeerPort => $port, Proto => 'tcp') or die "connect: $@";
    print $c "hello from client\n";
    my $l = <$c>;
    print $c "client got: $l";
    close $c;
    exit 0;
}
my $conn = $srv->accept;
print "server got: ", scalar <$conn>;
print $conn "hello from server\n";
print scalar <$conn>;
print $conn->peerhost, " ", $conn->peerport > 0 ? "peerport" : "none", " ", $conn->atmark, "\n";
waitpid($pid, 0);
my $bad = IO::Socket::INET->new(PeerAddr => '127.0.0.1', PeerPort => $port + 0, Proto => 'tcp');
close $srv;
$bad = IO::Socket::INET->new(PeerAddr => '127.0.0.1', PeerPort => $port, Proto => 'tcp');
print defined $bad ? "connected to a closed port\n" : "refused\n";
my $path = "/tmp/zarn_usock_$$";
my $us = IO::Socket::UNIX->new(Local => $path, Listen => 1) or die "unix: $!";
if (!fork()) {
    my $c = IO::Socket::UNIX->new(Peer => $path) or die "peer: $!";
    print $c "unix line\n";
    my $b = <$c>;
    print $c "uclient: $b";
    exit 0;
}
my $uc = $us->accept;
print "userver: ", scalar <$uc>;
print $uc "back\n";
print scalar <$uc>;
print $us->hostpath eq $path ? "hostpath\n" : "no hostpath\n";
wait;
unlink $path;
my ($s1, $s2) = IO::Socket->socketpair(AF_UNIX, SOCK_STREAM, 0);
print $s1 "pair\n";
print scalar <$s2>;

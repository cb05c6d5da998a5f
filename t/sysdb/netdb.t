# hosts, networks, protocols and services, answered from the local files

my @h = gethostbyname("localhost");
print "host list: $h[0] type=$h[2] len=$h[3] first=", join(".", unpack("C4", $h[4])),
    " all 4 bytes=", (grep({ length($_) != 4 } @h[4 .. $#h]) ? "no" : "yes"), "\n";
my $addr = gethostbyname("localhost");
print "host scalar: ", length($addr), " ", join(".", unpack("C4", $addr)), "\n";
my @r = gethostbyaddr(pack("C4", 127, 0, 0, 1), 2);
print "byaddr list: ", scalar(@r) >= 5 ? "ok" : "short", " $r[2] $r[3]\n";
print "byaddr scalar: ", (defined scalar(gethostbyaddr(pack("C4", 127, 0, 0, 1), 2)) ? "a name" : "undef"), "\n";
$? = 0;
my @none = gethostbyname("no-such-host.invalid");
my $none = gethostbyname("no-such-host.invalid");
print "unknown host: ", scalar(@none), " ", defined($none) ? "def" : "undef", " status set: ", ($? != 0 ? "yes" : "no"), "\n";

if (-e "/etc/protocols") {
    my @p = getprotobyname("tcp");
    print "proto list: @p\n";
    print "proto scalar: ", scalar(getprotobyname("udp")), " ", scalar(getprotobynumber(6)), "\n";
    my @n = getprotobynumber(1);
    print "by number: $n[0] [$n[1]] $n[2]\n";
    my @x = getprotobyname("no-such-proto");
    print "unknown proto: ", scalar(@x), " ", defined(scalar getprotobyname("no-such-proto")) ? "def" : "undef", "\n";
    setprotoent(0);
    my @e = getprotoent();
    print "protoent: ", scalar(@e), " fields, number ", ($e[2] =~ /^\d+$/ ? "numeric" : "not"), "\n";
    print "protoent scalar: ", (length(scalar getprotoent()) ? "a name" : "empty"), "\n";
    endprotoent();
} else {
    print "skipped: no /etc/protocols\n" for 1 .. 6;
}

if (-e "/etc/services") {
    my @s = getservbyname("smtp", "tcp");
    print "serv list: [", join("|", @s), "]\n";
    my @w = getservbyname("ssh", "tcp");
    print "no aliases: [", join("|", @w), "]\n";
    print "serv scalar: ", scalar(getservbyname("http", "tcp")), " ", scalar(getservbyport(25, "tcp")), "\n";
    my @p = getservbyport(80, "");
    print "port, any protocol: $p[0] $p[2] $p[3]\n";
    print "port above 16 bits: ", scalar(getservbyport(65536 + 22, "tcp")), "\n";
    my @x = getservbyname("smtp", "no-such-proto");
    print "unknown serv: ", scalar(@x), " ", defined(scalar getservbyname("no-such-serv", "tcp")) ? "def" : "undef", "\n";
    setservent(1);
    my @e = getservent();
    print "servent: ", scalar(@e), " fields, port ", ($e[2] =~ /^\d+$/ ? "numeric" : "not"), "\n";
    endservent();
} else {
    print "skipped: no /etc/services\n" for 1 .. 7;
}

print "set and end: ", join(",", sethostent(1), endhostent(), setnetent(0), endnetent(),
    setprotoent(1), endprotoent(), setservent(0), endservent()), "\n";
my @net = getnetbyname("no-such-net");
print "unknown net: ", scalar(@net), " ", defined(scalar getnetbyname("no-such-net")) ? "def" : "undef", "\n";
if (-e "/etc/networks" && defined getnetbyname("loopback")) {
    my @n = getnetbyname("loopback");
    printf "net list: %s [%s] %d %08x\n", @n;
    printf "net scalar: %08x %s\n", scalar(getnetbyname("loopback")), scalar(getnetbyaddr(0x7f000000, 2));
} else {
    print "skipped: no loopback in /etc/networks\n" for 1 .. 2;
}

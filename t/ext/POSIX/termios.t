# POSIX::Termios on a pseudo-terminal: read, change and write back the
# attributes, speeds and control characters
use strict;
use POSIX qw(:termios_h);
use Fcntl qw(O_RDWR O_NOCTTY);

# a pty pair: unlock the slave and learn its number (Linux ioctls)
sysopen(my $master, "/dev/ptmx", O_RDWR | O_NOCTTY) or die "ptmx: $!";
ioctl($master, 0x40045431, pack("i", 0)) or die "TIOCSPTLCK: $!";
my $n = pack("i", 0);
ioctl($master, 0x80045430, $n) or die "TIOCGPTN: $!";
my $fd = POSIX::open("/dev/pts/" . unpack("i", $n), O_RDWR | O_NOCTTY);
defined $fd or die "slave: $!";

my $t = POSIX::Termios->new;
print "getattr: ", $t->getattr($fd), "\n";
# a fresh pty's settings, as the C library reports them
print "flags: ", join(" ", $t->getiflag, $t->getoflag, $t->getcflag, $t->getlflag), "\n";
print "speeds: ", $t->getispeed, " ", $t->getospeed, " (B38400 ", B38400, ")\n";
print "cc: ", join(" ", map { $t->getcc($_) } 0 .. NCCS - 1), "\n";

# change and write back; read into a second record
$t->setlflag($t->getlflag & ~(ECHO | ICANON));
$t->setcc(VMIN, 1);
$t->setcc(VTIME, 0);
print "setspeed: ", $t->setispeed(B9600), " ", $t->setospeed(B2400), "\n";
print "setattr: ", $t->setattr($fd, TCSANOW), "\n";
my $u = POSIX::Termios->new;
$u->getattr($fd);
print "round trip: lflag echo ", ($u->getlflag & ECHO) ? 1 : 0, " icanon ", ($u->getlflag & ICANON) ? 1 : 0,
      " vmin ", $u->getcc(VMIN), " speeds ", $u->getispeed, "/", $u->getospeed,
      " (B2400 ", B2400, ": a pty keeps one speed for both)\n";
print "drain: ", POSIX::tcdrain($fd), " flush: ", POSIX::tcflush($fd, TCIOFLUSH), " flow: ",
      POSIX::tcflow($fd, TCOON), "\n";

# a flag word with its top bit set reads back negative
$u->setcflag(0x80000000 | CS8);
print "top bit: ", $u->getcflag, " ", $u->getcflag & 0xff, "\n";
$u->setiflag(-1);
print "all bits: ", $u->getiflag, "\n";

# control characters: the last index, a byte wrap, and the subscript checks
$u->setcc(NCCS - 1, 256 + 7);
print "last cc: ", $u->getcc(NCCS - 1), "\n";
for my $code (sub { $u->getcc(NCCS) }, sub { $u->getcc(-1) }, sub { $u->setcc(NCCS, 0) },
              sub { $u->getcc }, sub { POSIX::Termios::getiflag(bless \(my $x = 1234), "POSIX::Termios") },
              sub { POSIX::Termios::getattr("x") }, sub { POSIX::Termios::DESTROY("x") },
              sub { $u->setattr(0, 0, 0, 0) }) {
    eval { $code->() };
    print $@;
}

# descriptor 0 by default, a subclass, a descriptor that is no terminal
{ package My::Termios; our @ISA = ('POSIX::Termios'); }
my $s = My::Termios->new;
print "subclass new: ", ref($s), "\n";
my $b = bless POSIX::Termios->new, 'My::Termios';
print "subclass getattr: ", $b->getattr($fd), "\n";
print "not a tty: ", defined($b->getattr(-1)) ? "defined" : "undef", " ", ($! == POSIX::EBADF() ? "EBADF" : $! + 0), "\n";
open(STDIN, "<", "/dev/null") or die;
print "fd 0 default: ", defined($b->getattr) ? "defined" : "undef", " ", ($! == POSIX::ENOTTY() ? "ENOTTY" : $! + 0), "\n";
print "tcgetpgrp: ", POSIX::tcgetpgrp(-1), " ttyname: ", (POSIX::ttyname($fd) =~ m{^/dev/pts/\d+$} ? "pts" : "?"), "\n";
POSIX::close($fd);

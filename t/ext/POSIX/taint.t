#!zarn -T
# taint checks of POSIX::open and mkfifo, and tainted data from read
use strict;
use POSIX ();
use Fcntl qw(O_RDONLY O_WRONLY O_CREAT);

my $tainted = substr($ENV{PATH} . "x", 0, 0);   # empty, but tainted
my $file = "/tmp/zarn_posix_taint_$$";
eval { POSIX::open($file . $tainted, O_WRONLY | O_CREAT, 0600) }; print $@;
eval { POSIX::mkfifo($file . $tainted, 0600) }; print $@;
my $fd = POSIX::open($file, O_WRONLY | O_CREAT, 0600);
print "clean open: ", defined $fd ? "ok" : "failed: $!", "\n";
POSIX::write($fd, "data", 4);
POSIX::close($fd);
# reading a tainted name is allowed
$fd = POSIX::open($file . $tainted, O_RDONLY);
print "read-only open: ", defined $fd ? "ok" : "failed", "\n";
my $buf;
POSIX::read($fd, $buf, 10);
print "read: $buf tainted ", (eval { kill 0, $buf; 1 } ? 0 : 1), "\n";
POSIX::close($fd);
unlink $file;

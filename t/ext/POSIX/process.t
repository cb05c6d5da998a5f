# POSIX process, descriptor and file wrappers
use strict;
use POSIX ();
use Fcntl qw(O_RDONLY O_WRONLY O_CREAT O_EXCL O_TRUNC SEEK_SET SEEK_END);

my $dir = "/tmp/zarn_posix_proc_$$";
mkdir $dir or die "mkdir: $!";
my $file = "$dir/data";

# the status macros share one function
my @st = (0, 256, 9, 0x137f, 0x8b, 0xffff);
for my $s (@st) {
    print "status $s: ", join(" ", POSIX::WEXITSTATUS($s), POSIX::WIFEXITED($s), POSIX::WIFSIGNALED($s),
                             POSIX::WIFSTOPPED($s), POSIX::WSTOPSIG($s), POSIX::WTERMSIG($s)), "\n";
}
system("sh", "-c", "exit 3");
print "real status: ", POSIX::WIFEXITED($?), " ", POSIX::WEXITSTATUS($?), "\n";

# descriptors
my $fd = POSIX::open($file, O_WRONLY | O_CREAT | O_EXCL, 0600);
print "open: ", ($fd > 2 ? "fd" : $fd), " again: ", defined(POSIX::open($file, O_WRONLY | O_CREAT | O_EXCL)) ? "opened" : "refused",
      " ", ($! == POSIX::EEXIST() ? "EEXIST" : $! + 0), "\n";
print "write: ", POSIX::write($fd, "hello world\n", 5), " ", POSIX::write($fd, "!\n", 100), "\n";
print "lseek: ", POSIX::lseek($fd, 0, SEEK_END), " ", POSIX::lseek($fd, 2**32 + 5, SEEK_SET), " bad: ", POSIX::lseek(-1, 0, 0), "\n";
print "close: ", POSIX::close($fd), " twice: ", defined(POSIX::close($fd)) ? "defined" : "undef", "\n";
printf "size: %.0f mode %o\n", -s $file, (stat $file)[2] & 07777;
truncate($file, 7);
$fd = POSIX::open($file);
my $buf = "old contents";
print "read: ", POSIX::read($fd, $buf, 3), " [$buf] ";
my $ref = \ my $into;
print POSIX::read($fd, $ref, 100), " [$into] ", POSIX::read($fd, $buf, 10), " [$buf]\n";
my $d = POSIX::dup($fd);
print "dup: ", ($d > $fd ? "higher" : $d), " dup2: ", POSIX::dup2($fd, 30), " ", POSIX::close(30), " ", POSIX::close($d), "\n";
POSIX::close($fd);
my ($r, $w) = POSIX::pipe();
POSIX::write($w, "through", 7);
POSIX::read($r, $buf, 7);
print "pipe: $buf\n";
POSIX::close($_) for $r, $w;
{
    # descriptor 0 comes back as "0 but true"
    POSIX::close(0);
    my $z = POSIX::open($file);
    print "fd zero: '$z' ", ($z ? "true" : "false"), " ", $z + 0, "\n";
}

# files
print "mkfifo: ", POSIX::mkfifo("$dir/fifo", 0600), " ", (-p "$dir/fifo" ? "fifo" : "no fifo"), "\n";
print "access: ", POSIX::access($file, POSIX::R_OK()), " ", defined(POSIX::access("$dir/none", POSIX::F_OK())) ? "defined" : "undef", "\n";
symlink("data", "$dir/link");
print "lchown: ", POSIX::lchown($<, (split ' ', $()[0], "$dir/link"), "\n";
print "pathconf: ", POSIX::pathconf($dir, POSIX::_PC_NAME_MAX()), " ", POSIX::fpathconf(1, POSIX::_PC_PIPE_BUF()) > 0 ? "positive" : "none", "\n";
print "sysconf: ", POSIX::sysconf(POSIX::_SC_PAGESIZE()), " ", POSIX::sysconf(POSIX::_SC_CLK_TCK()), " bad: ",
      defined(POSIX::sysconf(-1)) ? "defined" : "undef", "\n";
unlink "$dir/link", "$dir/fifo", $file;
rmdir $dir;

# the process
chdir "/tmp";
print "getcwd: ", POSIX::getcwd(), "\n";
print "ctermid: ", POSIX::ctermid(), " ", POSIX::ctermid("ignored") eq POSIX::ctermid() ? "same" : "differs", "\n";
eval { POSIX::ctermid(1, 2) }; print $@;
my $tmp = POSIX::tmpnam();
print "tmpnam: ", ($tmp =~ m{^/tmp/} ? "in /tmp" : $tmp), "\n";
my $p0 = getpriority(0, 0);
print "nice: ", (POSIX::nice(0) eq ($p0 ? $p0 : "0 but true") ? "current" : "?"), " ", POSIX::nice(1) == getpriority(0, 0) ? "the new priority" : "?", "\n";
print "ttyname: ", defined(POSIX::ttyname(-1)) ? "defined" : "undef", "\n";
print "setpgid: ", POSIX::setpgid(0, 0) ? "ok" : "failed", " setsid: ", POSIX::setsid(), " ", ($! == POSIX::EPERM() ? "EPERM" : $! + 0), "\n";
print "setuid: ", POSIX::setuid($<), " setgid: ", POSIX::setgid((split ' ', $()[0]), "\n";
my @u = POSIX::uname();
chomp(my $sys = `uname -s`);
chomp(my $node = `uname -n`);
chomp(my $mach = `uname -m`);
print "uname: ", scalar(@u), " ", ($u[0] eq $sys ? 1 : 0), ($u[1] eq $node ? 1 : 0), ($u[4] eq $mach ? 1 : 0), "\n";
print "tc on a file: ", join(" ", map { defined($_) ? $_ : "undef" } POSIX::tcdrain(1 + 100), POSIX::tcsendbreak(100, 0), POSIX::tcsetpgrp(100, $$)), "\n";

for my $code (sub { POSIX::lseek(1) }, sub { POSIX::WIFEXITED() }, sub { POSIX::open() },
              sub { POSIX::write(1, 2) }, sub { POSIX::pipe(1) }, sub { POSIX::lchown(1, 2) },
              sub { POSIX::read(0, my $x, 2**31) }, sub { POSIX::read(0, "constant", 1) },
              sub { POSIX::read(0, [], 1) }, sub { POSIX::read(0, \*STDIN, 1) }) {
    eval { $code->() };
    print $@;
}

# a working directory longer than a kilobyte
{
    my $deep = "/tmp/zarn_posix_deep_$$";
    mkdir $deep or die "mkdir: $!";
    chdir $deep or die;
    my @made;
    for my $i (1 .. 12) {
        my $d = ("d$i" . "x" x 120);
        mkdir $d or die "mkdir: $!";
        chdir $d or die "chdir: $!";
        push @made, $d;
    }
    my $cwd = POSIX::getcwd();
    print "long getcwd: ", (defined $cwd ? length($cwd) > 1500 ? "whole" : "short" : "undef: $!"), "\n";
    while (my $d = pop @made) {
        chdir ".." or die;
        rmdir $d or die "rmdir: $!";
    }
    chdir "/tmp";
    rmdir $deep;
}

# the calls that end or stop the process, each in a child
{
    my $pid = fork;
    if (!$pid) { $| = 0; print "lost in the buffer"; POSIX::_exit(5) }
    waitpid($pid, 0);
    print "_exit: ", POSIX::WEXITSTATUS($?), "\n";
    $pid = fork;
    if (!$pid) { POSIX::abort() }
    waitpid($pid, 0);
    print "abort: ", POSIX::WIFSIGNALED($?), " ", POSIX::WTERMSIG($?) == POSIX::SIGABRT() ? "SIGABRT" : POSIX::WTERMSIG($?), "\n";
    $pid = fork;
    if (!$pid) {
        $SIG{ALRM} = sub {};
        alarm 1;
        my $r = POSIX::pause();
        POSIX::_exit(!defined($r) && $! == POSIX::EINTR() ? 0 : 1);
    }
    waitpid($pid, 0);
    print "pause: ", POSIX::WEXITSTATUS($?) == 0 ? "interrupted" : "?", "\n";
}
my $login = (getpwuid($>))[0];
my $cu = POSIX::cuserid();
print "cuserid: ", (!defined $cu || $cu eq $login ? "matches" : "$cu vs $login"), "\n";

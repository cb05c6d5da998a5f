# POSIX functions written over the built-ins, and the C-only ones
use strict;
use POSIX ();

print "case: ", POSIX::tolower("MiXeD"), " ", POSIX::toupper("MiXeD"), "\n";
print "strstr: ", POSIX::strstr("haystack", "st"), " ", POSIX::strstr("haystack", "x"), "\n";
$! = POSIX::ENOENT();
print "errno: ", POSIX::errno(), " strerror: ", POSIX::strerror(POSIX::EACCES()), "\n";
print "ids: ", join(" ", POSIX::getpid() == $$ ? 1 : 0, POSIX::getuid() == $< ? 1 : 0,
                     POSIX::geteuid() == $> ? 1 : 0, POSIX::getgid() == $( + 0 ? 1 : 0,
                     POSIX::getegid() == $) + 0 ? 1 : 0, POSIX::getppid() == getppid() ? 1 : 0,
                     scalar(POSIX::getgroups()) >= 1 ? 1 : 0), "\n";
print "math: ", join(" ", POSIX::abs(-3), POSIX::fabs(-2.5), POSIX::pow(2, 0.5) == sqrt(2) ? "pow" : "?",
                      POSIX::atan2(1, 1) == atan2(1, 1) ? "atan2" : "?", POSIX::sqrt(16), POSIX::exp(0), POSIX::log(1)), "\n";
$ENV{ZARN_POSIX_T} = "set";
print "getenv: ", POSIX::getenv("ZARN_POSIX_T"), " ", defined(POSIX::getenv("ZARN_POSIX_NONE")) ? "defined" : "undef", "\n";
my $f = "/tmp/zarn_posix_wrap_$$";
my $fd = POSIX::creat($f, 0640);
print "creat: ", ($fd > 2 ? "fd" : $fd), " ", sprintf("%o", (stat $f)[2] & 0777), "\n";
POSIX::close($fd);
print "remove file: ", POSIX::remove($f) ? 1 : 0, " ", -e $f ? "left" : "gone", "\n";
mkdir $f;
print "remove dir: ", POSIX::remove($f) ? 1 : 0, " ", -e $f ? "left" : "gone", "\n";
my $got = "";
$SIG{USR1} = sub { $got = "USR1" };
POSIX::raise(POSIX::SIGUSR1());
print "raise: $got\n";
print "sprintf: ", POSIX::sprintf("%03d|%s", 7, "x"), "\n";
POSIX::printf("printf: %s %d\n", "ok", 42);
POSIX::puts("puts");
print "sleep: ", POSIX::sleep(0), " time: ", (abs(POSIX::time() - time) <= 1 ? "now" : "?"), "\n";
print "isatty: ", POSIX::isatty(\*STDIN) ? 1 : 0, POSIX::isatty(0) ? 1 : 0, "\n";
my @st = POSIX::fstat(1);
print "fstat: ", scalar(@st), "\n";
open(my $in, "<", \ "abc");
print "getc: ", POSIX::getc($in), "\n";
print "localtime: ", scalar(@{[POSIX::localtime(0)]}), " gmtime: ", (POSIX::gmtime(0))[5], "\n";
my $dh = POSIX::opendir("/");
print "opendir: ", (grep { $_ eq "tmp" } POSIX::readdir($dh)) ? "tmp" : "?", "\n";
POSIX::closedir($dh);
eval { POSIX::assert(1 == 1); POSIX::assert(0) }; print $@;
eval { POSIX::tolower() }; print $@;
eval { POSIX::strstr("a") }; print $@;
for my $c (qw(atexit malloc free strcpy strtok fopen signal stdin tcgetattr cfgetispeed offsetof)) {
    no strict 'refs';
    eval { &{"POSIX::$c"}() };
    print $@;
}
# importing the tags leaves the built-ins alone
package T;
use POSIX;
open(my $fh, "<", "/dev/null") or die;
close $fh;
print "built-ins intact: ", defined(&T::open) ? "overridden" : "yes", " floor ", floor(2.5), "\n";
# and perror reports $! on standard error
$! = POSIX::ENOENT();
POSIX::perror("perror");

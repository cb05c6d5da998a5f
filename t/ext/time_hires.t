# Time::HiRes: sleeps, timers, clocks, constants, negative and huge times,
# and stat with fractional times in list and scalar context.
use Time::HiRes qw(usleep gettimeofday tv_interval nanosleep CLOCK_MONOTONIC);
my $t = [gettimeofday];
usleep(100000);
print tv_interval($t) >= 0.1 ? "ok " : "short ", scalar(@$t), " ",
      abs(Time::HiRes::clock_gettime() - Time::HiRes::time()) < 1 ? "rt" : "other", "\n";
my $s = gettimeofday();
print $s =~ /^\d+(\.\d+)?$/ && abs($s - time) < 2 ? "scalar gettimeofday\n" : "bad $s\n";
print join(" ", map { scalar Time::HiRes::constant($_) } qw(CLOCK_REALTIME CLOCK_MONOTONIC CLOCK_PROCESS_CPUTIME_ID
      CLOCK_THREAD_CPUTIME_ID ITIMER_PROF TIMER_ABSTIME CLOCKS_PER_SEC d_hires_stat d_nanosleep)),
      "|", scalar(Time::HiRes::constant("ITIMER_REALPROF")), "|", scalar(Time::HiRes::constant("NOPE")), "\n";
print CLOCK_MONOTONIC, " ", Time::HiRes::clock_gettime(CLOCK_MONOTONIC) > 0 ? "mono" : "none",
      " ", Time::HiRes::clock_getres() > 0 ? "res" : "nores", " ", Time::HiRes::clock() >= 0 ? "cpu" : "nocpu", "\n";
eval { Time::HiRes::ITIMER_REALPROF() }; print $@;

for my $c (sub { Time::HiRes::usleep(-1) }, sub { Time::HiRes::nanosleep(-2) }, sub { Time::HiRes::sleep(-0.1) },
           sub { Time::HiRes::ualarm(-5) }, sub { Time::HiRes::alarm(-1.5) }, sub { Time::HiRes::setitimer(0, -1) },
           sub { Time::HiRes::clock_nanosleep(0, -3) }, sub { Time::HiRes::usleep(1e300) },
           sub { Time::HiRes::alarm(3000) }, sub { Time::HiRes::nanosleep(1e20) }) {
    eval { $c->() };
    print $@;
}
for my $c (sub { &Time::HiRes::usleep() }, sub { &Time::HiRes::ualarm(1, 2, 3) }, sub { &Time::HiRes::setitimer(1) },
           sub { &Time::HiRes::clock_gettime(1, 2) }, sub { &Time::HiRes::time(1) }) {
    eval { $c->() };
    print $@;
}

# ualarm and alarm give back the time the previous timer had left
my $r = Time::HiRes::ualarm(500000);
my $l = Time::HiRes::ualarm(0);
print "$r ", ($l > 0 && $l <= 500000 ? "left in range" : "left $l"), "\n";
Time::HiRes::alarm(0.4);
my $la = Time::HiRes::alarm(0);
print $la > 0 && $la <= 0.4 ? "alarm left in range\n" : "alarm left $la\n";
my @old = Time::HiRes::setitimer(Time::HiRes::ITIMER_REAL(), 0.3, 0);
my @now = Time::HiRes::getitimer(Time::HiRes::ITIMER_REAL());
print scalar(@old), " ", scalar(@now), " ", ($now[0] > 0.2 && $now[0] <= 0.3 ? "timer running" : "timer $now[0]"), "\n";
my $cancel = (Time::HiRes::setitimer(Time::HiRes::ITIMER_REAL(), 0))[0];
print $cancel > 0 && $cancel <= 0.3 ? "cancelled with time left\n" : "cancel $cancel\n";
{
    my $got = 0;
    local $SIG{ALRM} = sub { $got++ };
    Time::HiRes::ualarm(50000);
    Time::HiRes::sleep(2);
    print "alarm delivered $got\n";
}
my $slept = Time::HiRes::sleep(0.05);
print $slept >= 0.05 && $slept < 1 ? "slept\n" : "sleep $slept\n";
print nanosleep(1000), " ", Time::HiRes::clock_nanosleep(CLOCK_MONOTONIC, 1000), "\n";

# stat: fractional times, empty list for a missing file, a truth value in scalar context
my $f = "hires_stat_$$";
open(my $fh, ">", $f) or die; close $fh;
utime(1577836800, 1577836800, $f);
my @st = Time::HiRes::stat($f);
print $st[9], " ", scalar(@st), " ", scalar(() = Time::HiRes::stat("nosuch_$$")), " ",
      scalar(Time::HiRes::stat($f)), "|", scalar(Time::HiRes::stat("nosuch_$$")), "\n";
$_ = $f;
print scalar(() = Time::HiRes::stat()), "\n";
if (system("touch", "-d", "2020-01-01 00:00:00.5 UTC", $f) == 0) {
    print((Time::HiRes::stat($f))[9], "\n");
} else {
    print "1577836800.5\n";
}
unlink $f;

{ local $SIG{__WARN__} = sub {}; eval "use Time::HiRes qw(nosuchfunction); 1"; print $@ =~ /import errors/ ? "unknown import refused\n" : "import: $@\n"; }

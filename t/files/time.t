#!zarn -w
use strict;
# gmtime and localtime in both contexts, their range warnings, and the
# time, times, sleep and alarm operators
local $SIG{__WARN__} = sub { print "warn: $_[0]" };
for my $t (0, -1, 2**31, 253402300799, 951782400, -2208988800, 4102444800) {
    my @f = gmtime($t);
    print "$t: ", join(",", @f), " | ", scalar(gmtime($t)), "\n";
}
my @big = gmtime(1e20);
print "1e20 list: ", scalar(@big), " scalar: ", (defined(scalar gmtime(-1e20)) ? "def" : "undef"), "\n";
print "fraction: ", scalar(gmtime(1.9)), " | ", scalar(gmtime(-0.5)), "\n";

$ENV{TZ} = "UTC";
print "local UTC: ", scalar(localtime(0)), "\n";
$ENV{TZ} = "EST5EDT";
print "local EST: ", scalar(localtime(0)), " isdst ", (localtime(0))[8], "\n";
print "local summer: ", scalar(localtime(1215000000)), " isdst ", (localtime(1215000000))[8], "\n";
my @far = localtime(4102444800);
print "local 2100: year $far[5] ", scalar(localtime(4102444800)), "\n";

my $now = time;
print "time: ", ($now > 1000000000 && $now == int($now) ? "ok" : "bad"), "\n";
my @tms = times;
print "times: ", scalar(@tms), " ", (defined(scalar times) ? "ok" : "bad"), "\n";
my $slept = sleep(1);
print "sleep 1: ", ($slept == 1 || $slept == 2 ? "ok" : "bad $slept"), "\n";

my $fired = 0;
$SIG{ALRM} = sub { $fired++ };
alarm 5;
print "alarm left: ", alarm(0), "\n";
alarm 1;
sleep 3;
print "alarm fired: $fired\n";

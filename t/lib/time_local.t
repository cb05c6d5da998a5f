# Time::Local: timegm, timelocal, year interpretation, range checks
use strict;
use warnings;
use Time::Local qw(timegm timelocal timegm_nocheck timelocal_nocheck);

# sec min hour mday mon year => epoch seconds (UTC)
my @gm = (
    [[0, 0, 0, 1, 0, 1970],     0],
    [[59, 59, 23, 31, 11, 69],  -1],          # two digits: within 50 years of now
    [[59, 59, 23, 31, 11, 1969], -1],
    [[59, 59, 23, 31, 11, 1999], 946684799],
    [[59, 59, 23, 31, 11, 99],  946684799],   # two digits: 1999
    [[0, 0, 0, 1, 0, 2000],     946684800],
    [[0, 0, 0, 1, 0, 0],        946684800],   # two digits: 2000
    [[0, 0, 0, 1, 0, 100],      946684800],   # three digits: years since 1900
    [[0, 0, 0, 29, 1, 2000],    951782400],   # 2000 is a leap year
    [[0, 0, 0, 1, 2, 2000],     951868800],
    [[0, 0, 0, 1, 2, 1900],     -2203891200], # 1900 is not
    [[7, 14, 3, 19, 0, 2038],   2147483647],
    [[8, 14, 3, 19, 0, 2038],   2147483648],  # past the 32-bit limit
    [[0, 0, 0, 1, 0, 1000],     -30610224000],
    [[0, 0, 0, 1, 0, 2400],     13569465600],
);
for my $c (@gm) {
    my ($args, $want) = @$c;
    my $got = eval { timegm(@$args) };
    $got = "died: $@" unless defined $got;
    # the year 69 depends on today's century; it must be 1969 or 2069
    my $ok = $args->[5] == 69 ? ($got == -1 || $got == timegm(59, 59, 23, 31, 11, 2069))
                               : $got == $want;
    print(($ok ? "ok" : "NOT ok"), " timegm(@$args) = ", ($args->[5] == 69 ? "1969/2069" : $got), "\n");
}

my @bad = (
    [0, 0, 0, 1, 12, 2000], [0, 0, 0, 1, -1, 2000], [0, 0, 0, 0, 0, 2000],
    [0, 0, 0, 32, 0, 2000], [0, 0, 0, 29, 1, 1999], [0, 0, 0, 30, 1, 2000],
    [0, 0, 0, 29, 1, 1900], [0, 0, 0, 31, 3, 2000], [0, 0, 24, 1, 0, 2000],
    [0, 60, 0, 1, 0, 2000], [60, 0, 0, 1, 0, 2000], [-1, 0, 0, 1, 0, 2000],
);
for my $args (@bad) {
    eval { timegm(@$args) };
    (my $e = $@) =~ s/ at \S+ line \d+\.\n//;
    print "timegm(@$args): ", ($e eq '' ? "accepted" : $e), "\n";
    eval { timelocal(@$args) };
    print "  timelocal too\n" if $@;
}

print "nocheck: ", join(" ",
    timegm_nocheck(0, 0, 0, 32, 0, 2000) == timegm(0, 0, 0, 1, 1, 2000) ? "day" : "NOT day",
    timegm_nocheck(0, 0, 0, 1, -1, 2000) == timegm(0, 0, 0, 1, 11, 1999) ? "month" : "NOT month",
    timegm_nocheck(0, 0, 0, 1, 24, 2000) == timegm(0, 0, 0, 1, 0, 2002) ? "months" : "NOT months",
    timegm_nocheck(3600, 0, 0, 1, 0, 2000) == timegm(0, 0, 1, 1, 0, 2000) ? "seconds" : "NOT seconds",
    timegm_nocheck(0, 0, 0, 0, 0, 2000) == 946684800 - 86400 ? "day 0" : "NOT day 0",
), "\n";

# a zone with daylight saving, named by rule so no zone files are needed
$ENV{TZ} = 'EST5EDT,M3.2.0,M11.1.0';
print "local epoch: ", timelocal(0, 0, 19, 31, 11, 1969), "\n";
print "local summer: ", timelocal(0, 0, 12, 1, 6, 2020), " winter: ", timelocal(0, 0, 12, 1, 0, 2020), "\n";
my $round = 1;
for my $t (0, 1583650000, 1604210000, 1700000000, 951782400, -86400 * 365) {
    my @lt = localtime $t;
    $round = 0 unless timelocal(@lt[0 .. 4], $lt[5] + 1900) == $t;
    # the year as localtime gives it reads right from 2000 on (100 and up)
    $round = 0 if $lt[5] >= 100 && timelocal(@lt[0 .. 5]) != $t;
}
print "round trip: ", ($round ? "ok" : "NOT ok"), "\n";
print "skipped hour: ", scalar(localtime timelocal(30, 30, 2, 8, 2, 2020)), "\n";
print "repeated hour: ", timelocal(30, 30, 1, 1, 10, 2020), " (first of ", 1604208630, " ", 1604212230, ")\n";
print "local nocheck: ", timelocal_nocheck(0, 0, 12, 32, 0, 2020) == timelocal(0, 0, 12, 1, 1, 2020) ? "ok\n" : "NOT ok\n";

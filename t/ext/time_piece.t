# Time::Piece and Time::Seconds: the normaliser, strftime and strptime,
# the object's accessors, arithmetic and comparisons.
BEGIN { $ENV{TZ} = "UTC" }
use Time::Piece;
use Time::Seconds;
print join(",", Time::Piece::_mini_mktime(0,0,0,31,1,100)), " ", join(",", Time::Piece::_mini_mktime(-1,0,0,1,0,70)), " ",
      join(",", Time::Piece::_mini_mktime(60,59,23,31,11,99)), " ", Time::Piece::_strftime("%Y-%m-%d", 0,0,0,1,0,70),
      "[", Time::Piece::_strftime("", 0,0,0,1,0,70), "]\n";
print join(",", Time::Piece::_mini_mktime(0,0,0,0,0,70)), " ", join(",", Time::Piece::_mini_mktime(0,0,0,29,1,96)), " ",
      join(",", Time::Piece::_mini_mktime(61,59,23,31,11,99)), "\n";
{
    local $SIG{__WARN__} = sub { print "warned: $_[0]" };
    my @t = Time::Piece::_strptime("2001-02-03 junk", "%Y-%m-%d");
    print "@t\n";
}
eval { Time::Piece::_strptime("x", "%Y") }; print $@;
print length(Time::Piece::_strftime("%Y" x 200, 0,0,0,1,0,70)), "\n";
eval { &Time::Piece::_mini_mktime(1) }; print $@;
my $t = gmtime(0);
print $t->ymd, " ", $t->strftime("%H:%M"), " ", $t->day_of_week, " ", $t->julian_day, " ",
      Time::Piece->strptime("2001-02-03", "%Y-%m-%d")->epoch, " ", gmtime(86400) - gmtime(0), " ", localtime(0)->datetime, "\n";
my $d = gmtime(951782400);   # 2000-02-29
print join(" ", $d->year, $d->mon, $d->monname, $d->fullmonth, $d->mday, $d->wdayname, $d->fullday, $d->yday,
           $d->is_leap_year, $d->month_last_day, $d->week, $d->hms, $d->mdy("/"), $d->dmy(".")), "\n";
print "$d|", $d->add_months(1)->ymd, " ", $d->add_months(-3)->ymd, " ", $d->add_years(1)->ymd, " ",
      ($d + ONE_DAY)->ymd, " ", ($d - ONE_WEEK)->ymd, "\n";
my $diff = gmtime(951782400 + 90061) - $d;
print ref($diff), " $diff ", $diff->minutes, " ", sprintf("%.4f", $diff->days), " ", $diff->pretty, "\n";
print $d < gmtime(951782401) ? "less" : "not less", " ", (gmtime(5) <=> gmtime(5)), " ", $d->epoch, " ",
      ONE_HOUR + 0, " ", Time::Seconds->new(120)->minutes, "\n";
my @list = gmtime(0);
print scalar(@list), " $list[5]\n";

/* Piece.cpp: the compiled half of Time::Piece: strftime and strptime over
 * the C library, and a normaliser of out-of-range broken-down times that
 * is plain calendar arithmetic (no time zone, no mktime). */
#include "zarn.h"

#include <time.h>

// Formats and parses times for Time::Piece, passing every broken-down time through my_mini_mktime.
// That function turns the date into a day number, carries excess seconds, minutes and hours into
// it, and converts it back, which also yields the weekday and the day of the year. _strftime
// normalises before formatting, while _strptime and _mini_mktime normalise and return the fields
// as a list through S_push_list. Those two start from the epoch's fields, so that nothing is left
// unset.
ZN_START_EXTERN_C

#define DAYS_PER_YEAR   365
#define DAYS_PER_QYEAR  (4 * DAYS_PER_YEAR + 1)
#define DAYS_PER_CENT   (25 * DAYS_PER_QYEAR - 1)
#define DAYS_PER_QCENT  (4 * DAYS_PER_CENT + 1)
#define SECS_PER_HOUR   (60 * 60)
#define SECS_PER_DAY    (24 * SECS_PER_HOUR)
#define MONTH_TO_DAYS   153 / 5
#define DAYS_TO_MONTH   5 / 153
#define YEAR_ADJUST     (4 * MONTH_TO_DAYS + 1)
#define WEEKDAY_BIAS    6

static void my_mini_mktime(struct tm *ptm)
{
    int yearday, secs, month, mday, year, jday, odd_cent, odd_year;

    year = 1900 + ptm->tm_year;
    month = ptm->tm_mon;
    mday = ptm->tm_mday;
    // With no positive month or day, a given day of the year sets the date: tm_yday 59 counts as
    // the 60th of January, which comes out as 1 March, or 29 February in a leap year.
    if (ptm->tm_yday >= 0 && mday <= 0 && month <= 0) {
        month = 0;
        mday = 0;
        jday = 1 + ptm->tm_yday;
    } else {
        jday = 0;
    }
    // Years are counted from March, so a leap day falls at the very end. March becomes month 4,
    // while January and February become months 14 and 15 of the year before.
    if (month >= 2)
        month += 2;
    else
        month += 14, year--;
    yearday = DAYS_PER_YEAR * year + year / 4 - year / 100 + year / 400;
    // MONTH_TO_DAYS must stay without brackets: month * 153 / 5 has to multiply first, giving 122
    // for month 4, whereas a bracketed 153 / 5 would be cut to 30.
    yearday += month * MONTH_TO_DAYS + mday + jday;
    // Seconds from 0 to 60 are kept, so a leap second survives. Others are carried: 61 becomes one
    // minute and 1 second. The cast sends negative values to the carry too.
    if ((unsigned)ptm->tm_sec <= 60) {
        secs = 0;
    } else {
        secs = ptm->tm_sec;
        ptm->tm_sec = 0;
    }
    secs += 60 * ptm->tm_min;
    secs += SECS_PER_HOUR * ptm->tm_hour;
    if (secs < 0) {
        // Division truncates towards zero, so a negative remainder needs one more day borrowed:
        // -3600 takes one day and leaves 82800, which is 23:00 the day before.
        if (secs - (secs / SECS_PER_DAY) * SECS_PER_DAY < 0) {
            yearday += (secs / SECS_PER_DAY) - 1;
            secs -= SECS_PER_DAY * (secs / SECS_PER_DAY - 1);
        } else {
            yearday += (secs / SECS_PER_DAY);
            secs -= SECS_PER_DAY * (secs / SECS_PER_DAY);
        }
    } else if (secs >= SECS_PER_DAY) {
        yearday += (secs / SECS_PER_DAY);
        secs %= SECS_PER_DAY;
    }
    ptm->tm_hour = secs / SECS_PER_HOUR;
    secs %= SECS_PER_HOUR;
    ptm->tm_min = secs / 60;
    secs %= 60;
    ptm->tm_sec += secs;
    jday = yearday;
    yearday -= YEAR_ADJUST;
    year = (yearday / DAYS_PER_QCENT) * 400;
    yearday %= DAYS_PER_QCENT;
    odd_cent = yearday / DAYS_PER_CENT;
    year += odd_cent * 100;
    yearday %= DAYS_PER_CENT;
    year += (yearday / DAYS_PER_QYEAR) * 4;
    yearday %= DAYS_PER_QYEAR;
    odd_year = yearday / DAYS_PER_YEAR;
    year += odd_year;
    yearday %= DAYS_PER_YEAR;
    // A quotient of 4 arises just on the leap day that closes a 400-year or 4-year cycle, hence 29
    // February.
    if (!yearday && (odd_cent == 4 || odd_year == 4)) {
        month = 1;
        yearday = 29;
    } else {
        yearday += YEAR_ADJUST;
        month = yearday * DAYS_TO_MONTH;
        yearday -= month * MONTH_TO_DAYS;
        // Months 14 and 15 are January and February, which belong to the next calendar year.
        if (month > 13) {
            month -= 14;
            year++;
        } else {
            month -= 2;
        }
    }
    ptm->tm_year = year - 1900;
    // Day 0 stands for the 31st of the month before: 31 March gives 153 days, month 5 and
    // remainder 0.
    if (yearday) {
        ptm->tm_mday = yearday;
        ptm->tm_mon = month;
    } else {
        ptm->tm_mday = 31;
        ptm->tm_mon = month - 1;
    }
    year--;
    yearday = year * DAYS_PER_YEAR + year / 4 - year / 100 + year / 400;
    yearday += 14 * MONTH_TO_DAYS + 1;
    // Subtracting the day number of 1 January makes that day 0.
    ptm->tm_yday = jday - yearday;
    ptm->tm_wday = (jday + WEEKDAY_BIAS) % 7;
}

// EXTEND may move the stack, so the caller must take the returned pointer and publish it with
// PUTBACK.
static SV **S_push_list(SV **sp, const struct tm *mytm)
{
    EXTEND(sp, 11);
    const int v[11] = {mytm->tm_sec, mytm->tm_min, mytm->tm_hour, mytm->tm_mday, mytm->tm_mon,
                       mytm->tm_year, mytm->tm_wday, mytm->tm_yday, 0, 0, 0};
    for (int i = 0; i < 11; i++)
        PUSHs(Zarn_sv_2mortal(Zarn_newSViv(v[i])));
    return sp;
}

static void S_epoch_tm(struct tm *tm)
{
    const time_t t = 0;
    // gmtime returns a static buffer, so the fields are copied out.
    struct tm *const g = gmtime(&t);
    *tm = *g;
}

void XS_Time__Piece__strftime(CV *cv)
{
    dXSARGS;
    if (items < 7 || items > 10)
        Zarn_croak_xs_usage(cv, "fmt, sec, min, hour, mday, mon, year, wday = -1, yday = -1, isdst = -1");
    const char *const fmt = SvPV_nolen(ST(0));
    struct tm mytm;
    memset(&mytm, 0, sizeof mytm);
    Zarn_init_tm(&mytm);
    mytm.tm_sec = (int)SvIV(ST(1));
    mytm.tm_min = (int)SvIV(ST(2));
    mytm.tm_hour = (int)SvIV(ST(3));
    mytm.tm_mday = (int)SvIV(ST(4));
    mytm.tm_mon = (int)SvIV(ST(5));
    mytm.tm_year = (int)SvIV(ST(6));
    // The weekday given here is always recomputed below; the day of the year matters only when
    // month and day are not positive.
    mytm.tm_wday = items > 7 ? (int)SvIV(ST(7)) : -1;
    mytm.tm_yday = items > 8 ? (int)SvIV(ST(8)) : -1;
    mytm.tm_isdst = items > 9 ? (int)SvIV(ST(9)) : -1;
    my_mini_mktime(&mytm);

    const size_t fmtlen = strlen(fmt);
    char tmpbuf[128];
    size_t len = strftime(tmpbuf, sizeof tmpbuf, fmt, &mytm);
    // strftime returns 0 both for a full buffer and for an empty result, so just an empty format
    // is accepted as empty here.
    if ((len > 0 && len < sizeof tmpbuf) || (len == 0 && *fmt == '\0')) {
        ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn(tmpbuf, len));
        XSRETURN(1);
    }
    /* a longer result: grow the buffer, up to 100 times the format */
    size_t bufsize = fmtlen + sizeof tmpbuf;
    SV *const bufsv = Zarn_sv_2mortal(Zarn_newSV((STRLEN)bufsize));
    for (;;) {
        char *const buf = SvPVX(bufsv);
        const size_t n = strftime(buf, bufsize, fmt, &mytm);
        if (n > 0 && n < bufsize) {
            ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn(buf, n));
            XSRETURN(1);
        }
        // Ends the retries for a format that yields nothing: with 2 characters, sizes 130 and 260
        // are tried, then the result is an empty string.
        if (bufsize > 100 * fmtlen)
            break;
        bufsize *= 2;
        // Growing may move the string, which is why buf is fetched anew on each pass.
        SvGROW(bufsv, (STRLEN)bufsize + 1);
    }
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    XSRETURN(1);
}

void XS_Time__Piece__tzset(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    tzset();
    XSRETURN_EMPTY;
}

void XS_Time__Piece__strptime(CV *cv)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "string, format");
    const char *const string = SvPV_nolen(ST(0));
    const char *const format = SvPV_nolen(ST(1));
    struct tm mytm;
    S_epoch_tm(&mytm);
    const char *const remainder = strptime(string, format, &mytm);
    if (!remainder)
        Zarn_croak("Error parsing time");
    // Unparsed text only warns; the time read so far is still returned.
    if (*remainder != '\0')
        Zarn_warn("garbage at end of string in strptime: %s", remainder);
    my_mini_mktime(&mytm);
    SP = MARK;
    sp = S_push_list(sp, &mytm);
    PUTBACK;
}

void XS_Time__Piece__mini_mktime(CV *cv)
{
    dXSARGS;
    if (items != 6)
        Zarn_croak_xs_usage(cv, "sec, min, hour, mday, mon, year");
    struct tm mytm;
    S_epoch_tm(&mytm);
    mytm.tm_sec = (int)SvIV(ST(0));
    mytm.tm_min = (int)SvIV(ST(1));
    mytm.tm_hour = (int)SvIV(ST(2));
    mytm.tm_mday = (int)SvIV(ST(3));
    mytm.tm_mon = (int)SvIV(ST(4));
    mytm.tm_year = (int)SvIV(ST(5));
    // Out-of-range input is expected: 32 January comes back as 1 February.
    my_mini_mktime(&mytm);
    SP = MARK;
    sp = S_push_list(sp, &mytm);
    PUTBACK;
}

void boot_Time__Piece(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Piece.cpp";
    // The last argument is the length of the version string.
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "1.15_01", 7);
    Zarn_newXS_flags("Time::Piece::_strftime", XS_Time__Piece__strftime, file, "$$$$$$$;$$$", 0);
    Zarn_newXS_flags("Time::Piece::_tzset", XS_Time__Piece__tzset, file, "", 0);
    Zarn_newXS_flags("Time::Piece::_strptime", XS_Time__Piece__strptime, file, "$$", 0);
    Zarn_newXS_flags("Time::Piece::_mini_mktime", XS_Time__Piece__mini_mktime, file, "$$$$$$", 0);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

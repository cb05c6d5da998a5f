// Random formats and field values (small ones and the integer limits) for
// Time::Piece's _strftime and _mini_mktime, random texts and formats for
// _strptime, through the native subs themselves; croaks are caught.
//
// A normalised time must be a real date: every field in its range, the
// week day and year day those of the date, and a date that was already
// normal comes back unchanged.
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz_native.h"
#include "../../ext/Time-Piece/Piece.cpp"

namespace {

// mostly small, sometimes near a limit, sometimes anything
int32_t field(FzInput &in)
{
    const uint8_t sel = in.byte();
    if (sel < 160)
        return (int32_t)(sel % 120) - 30;
    if (sel < 200)
        return (int32_t)(in.byte() % 200) * 1000 - 50000 + in.byte();
    if (sel < 220)
        return sel & 1 ? INT32_MAX - in.byte() : INT32_MIN + in.byte();
    return in.i32();
}

// calls the native sub with the arguments (freed after); the integer
// results go to out, their number is returned, -1 after a croak
int call(XSUBADDR_t fn, SV **args, int n, IV *out)
{
    return fz_call(fn, 0, args, n, [&](SV **res, int got) {
        for (int i = 0; i < got && i < 11 && out; i++)
            out[i] = SvIV(res[i]);
    });
}

// days since 1970-01-01 of a proleptic Gregorian date, in 64 bits
long long days_from_civil(long long y, int m, int d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool leap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

void fail(const char *what, const int *in, const IV *o)
{
    fprintf(stderr, "fuzz_time_calendar: %s: in %d %d %d %d %d %d -> %ld %ld %ld %ld %ld %ld wday %ld yday %ld\n",
            what, in[0], in[1], in[2], in[3], in[4], in[5], (long)o[0], (long)o[1], (long)o[2],
            (long)o[3], (long)o[4], (long)o[5], (long)o[6], (long)o[7]);
    abort();
}

// o: sec min hour mday mon year wday yday isdst ...
void check_normal(const int *in, const IV *o)
{
    static const int mdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const long long year = 1900LL + o[5];
    if (o[0] < 0 || o[0] > 60 || o[1] < 0 || o[1] > 59 || o[2] < 0 || o[2] > 23 || o[4] < 0
        || o[4] > 11)
        fail("field out of range", in, o);
    const int ml = mdays[o[4]] + (o[4] == 1 && leap(year));
    if (o[3] < 1 || o[3] > ml)
        fail("day out of range", in, o);
    const long long days = days_from_civil(year, (int)o[4] + 1, (int)o[3]);
    const long long wday = ((days % 7) + 7 + 4) % 7;
    if (o[6] != wday)
        fail("wrong week day", in, o);
    if (o[7] != days - days_from_civil(year, 1, 1))
        fail("wrong year day", in, o);
    if (o[8] || o[9] || o[10])
        fail("dst fields set", in, o);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz_native_boot();
    if (size < 2 || size > 4096)
        return 0;
    FzInput in{data, data + size};
    int steps = 0;
    while (in.p < in.end && steps++ < 24) {
        const uint8_t op = in.byte();
        fz_want_from(op);
        SV *a[11];
        IV out[11];
        int f[6];
        switch (op % 4) {
        case 0: {  // _strftime: a format and 6 to 9 fields, or a wrong count
            const int n = 6 + in.byte() % 6;
            a[0] = in.text(64);
            for (int i = 1; i < n; i++)
                a[i] = Zarn_newSViv(field(in));
            call(XS_Time__Piece__strftime, a, n, NULL);
            break;
        }
        case 1: {  // _mini_mktime
            for (int i = 0; i < 6; i++)
                a[i] = Zarn_newSViv(f[i] = field(in));
            const int got = call(XS_Time__Piece__mini_mktime, a, 6, out);
            if (got != 11)
                fail("not 11 values", f, out);
            // the calendar arithmetic holds where every year it passes
            // through is positive (it divides truncating toward zero) and
            // the day count fits
            bool small = f[4] > -1000 && f[4] < 1000 && f[5] > -1000 && f[5] < 1000000;
            for (int i = 0; i < 4; i++)
                small = small && f[i] > -100000 && f[i] < 100000;
            if (small)
                check_normal(f, out);
            break;
        }
        case 2: {  // _mini_mktime of a normal date is that date
            f[0] = in.byte() % 60;
            f[1] = in.byte() % 60;
            f[2] = in.byte() % 24;
            f[4] = in.byte() % 12;
            f[5] = 1 + (int)((uint32_t)in.i32() % 19999) - 1900;
            static const int mdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            f[3] = 1 + in.byte() % (mdays[f[4]] + (f[4] == 1 && leap(1900LL + f[5])));
            for (int i = 0; i < 6; i++)
                a[i] = Zarn_newSViv(f[i]);
            if (call(XS_Time__Piece__mini_mktime, a, 6, out) != 11)
                fail("not 11 values", f, out);
            for (int i = 0; i < 6; i++)
                if (out[i] != f[i])
                    fail("a normal date changed", f, out);
            check_normal(f, out);
            break;
        }
        default: {  // _strptime: random text and format
            a[0] = in.text(64);
            a[1] = in.text(32);
            memset(f, 0, sizeof f);
            const int got = call(XS_Time__Piece__strptime, a, 2, out);
            if (got != -1 && got != 11)
                fail("not 11 values", f, out);
            // whatever was parsed, the normalised result is a date
            if (got == 11 && out[5] > -1000 && out[5] < 1000000)
                check_normal(f, out);
            break;
        }
        }
    }
    return 0;
}

/* HiRes.cpp: Time::HiRes, sleeps, interval timers, the time of day and the
 * clocks in fractions of a second, and stat with fractional file times.
 *
 * Times arrive as doubles; each conversion to the 32-bit C fields is
 * checked, and a time that does not fit croaks like a negative one.
 */
#include "zarn.h"
#include "proxy_constants.h"
#include "const-Time__HiRes.h"

#include <math.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

// Gives the interpreter its Time::HiRes functions over the C library's sleeps, timers and clocks.
// boot_Time__HiRes registers the XS_ functions, which take their arguments from the interpreter's
// stack and hand back either one value through RETURN_NV or RETURN_IV or values they push
// themselves. The sleeps return the time slept, and the calls that set a timer return what was
// left of the one they replaced. Static helpers split fractional times into C structs and join
// them again, relying on callers to have checked sign and range. Two clock readers are also
// published to other C code as addresses in ZN_modglobal.
ZN_START_EXTERN_C

#define NEG "negative time not invented yet"
#define BIG "time too large"

static NV myNVtime(void)
{
    struct timeval tv;
    if (gettimeofday(&tv, NULL) == 0)
        return (NV)tv.tv_sec + (NV)tv.tv_usec / 1e6;
    return -1.0;
}

// Fills ret[0] with seconds and ret[1] with microseconds, so the caller must supply room for two
// UVs.
static void myU2time(UV *ret)
{
    struct timeval tv;
    gettimeofday(&tv, NULL);
    ret[0] = (UV)tv.tv_sec;
    ret[1] = (UV)tv.tv_usec;
}

/* a single NV result, through the call's target */
#define RETURN_NV(v) do { dXSTARG; Zarn_sv_setnv(targ, (NV)(v)); SvSETMAGIC(targ); \
                          ST(0) = targ; XSRETURN(1); } while (0)
// The integer twin of RETURN_NV. Both end in XSRETURN and so leave the calling function; nothing
// placed after them runs.
#define RETURN_IV(v) do { dXSTARG; Zarn_sv_setiv(targ, (IV)(v)); SvSETMAGIC(targ); \
                          ST(0) = targ; XSRETURN(1); } while (0)

// Truncates to whole microseconds: 2.5 becomes 2 s and 500000 us. The caller must have ruled out
// negative and oversized values, since the casts do not check.
static void S_itimer_part(struct timeval *tv, NV secs)
{
    tv->tv_sec = (time_t)secs;
    tv->tv_usec = (suseconds_t)((secs - (NV)tv->tv_sec) * 1e6);
}

static NV S_part_nv(const struct timeval *tv)
{
    return (NV)tv->tv_sec + 0.000001 * (NV)tv->tv_usec;
}

// Splits both counts so that tv_usec stays under 1000000, which setitimer demands: 2500000 becomes
// 2 s and 500000 us. A zero usec disarms the timer, and a zero uinterval makes it fire once. oldit
// may be NULL when the replaced timer is of no interest.
static int hrt_ualarm_itimero(struct itimerval *oldit, IV usec, IV uinterval)
{
    struct itimerval it;
    it.it_value.tv_sec = usec / 1000000;
    it.it_value.tv_usec = usec % 1000000;
    it.it_interval.tv_sec = uinterval / 1000000;
    it.it_interval.tv_usec = uinterval % 1000000;
    return setitimer(ITIMER_REAL, &it, oldit);
}

int hrt_ualarm_itimer(int usec, int interval)
{
    return hrt_ualarm_itimero(NULL, usec, interval);
}

int hrt_ualarm(int usec, int interval)
{
    return hrt_ualarm_itimero(NULL, usec, interval);
}

/* Splits nsec into a request; the caller checked the sign and the range. */
static void S_nsec_split(struct timespec *ts, NV nsec)
{
    // Truncation gives the whole seconds and the rest goes to tv_nsec: 2500000000 becomes 2 s and
    // 500000000 ns.
    ts->tv_sec = (time_t)(nsec / 1e9);
    ts->tv_nsec = (long)(nsec - (NV)ts->tv_sec * 1e9);
}

// A completed sleep reports the time asked for; otherwise the result is the request less what
// remained, in nanoseconds.
static NV S_slept(NV nsec, const struct timespec *req, const struct timespec *rem, int status)
{
    if (status == 0)
        return nsec;
    time_t s = req->tv_sec - rem->tv_sec;
    long ns = req->tv_nsec - rem->tv_nsec;
    // Borrows a second when the nanoseconds go negative: 2.1 s asked with 0.6 s remaining gives 2
    // s and -500000000 ns, which becomes 1 s and 500000000 ns.
    if (ns < 0) {
        s--;
        ns += 1000000000;
    }
    return (NV)s * 1e9 + (NV)ns;
}

void XS_Time__HiRes_usleep(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "useconds");
    NV useconds = SvNV(ST(0));
    struct timeval start, end;
    // Written as a negated >= so that NaN, which fails every comparison, is refused along with
    // negative numbers.
    if (!(useconds >= 0))
        Zarn_croak("Time::HiRes::usleep(%" NVgf "): " NEG, useconds);
    // The limit is the largest 32-bit unsigned number of seconds, which keeps the cast to unsigned
    // below in range.
    if (useconds / 1e6 > 4294967295.0)
        Zarn_croak("Time::HiRes::usleep(%" NVgf "): " BIG, useconds);
    gettimeofday(&start, NULL);
    // usleep may refuse a million microseconds or more, so longer waits go through sleep first:
    // 2500000 becomes sleep(2) and then usleep(500000).
    if (useconds > 1e6) {
        const unsigned secs = (unsigned)(useconds / 1e6);
        if (secs) {
            sleep(secs);
            useconds -= (NV)secs * 1e6;
        }
    }
    usleep((useconds_t)useconds);
    gettimeofday(&end, NULL);
    // The result is measured, so a sleep cut short by a signal reports less than was asked. A
    // negative microsecond difference evens out in the sum: from 10 s 900000 us to 12 s 100000 us
    // is 2000000 - 800000 = 1200000.
    RETURN_NV(1e6 * (NV)(end.tv_sec - start.tv_sec) + (NV)(end.tv_usec - start.tv_usec));
}

void XS_Time__HiRes_nanosleep(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "nsec");
    const NV nsec = SvNV(ST(0));
    if (!(nsec >= 0))
        Zarn_croak("Time::HiRes::nanosleep(%" NVgf "): " NEG, nsec);
    // Seconds are held to the signed 32-bit maximum before S_nsec_split casts them.
    if (nsec / 1e9 > 2147483647.0)
        Zarn_croak("Time::HiRes::nanosleep(%" NVgf "): " BIG, nsec);
    // rem starts at zero because nanosleep fills it in only when a signal interrupts the sleep.
    struct timespec req, rem = {0, 0};
    S_nsec_split(&req, nsec);
    const int status = nanosleep(&req, &rem);
    RETURN_NV(S_slept(nsec, &req, &rem, status));
}

void XS_Time__HiRes_sleep(CV *cv)
{
    dXSARGS;
    struct timeval start, end;
    gettimeofday(&start, NULL);
    if (items == 0) {
        // Without an argument the call waits until a signal arrives, and the result tells how long
        // that took. Arguments after the first are ignored.
        pause();
    } else {
        const NV seconds = SvNV(ST(0));
        if (!(seconds >= 0))
            Zarn_croak("Time::HiRes::sleep(%" NVgf "): " NEG, seconds);
        if (seconds > 4294967295.0)
            Zarn_croak("Time::HiRes::sleep(%" NVgf "): " BIG, seconds);
        // 2.25 becomes 2 whole seconds and 250000 us, which are slept one after the other.
        const unsigned whole = (unsigned)seconds;
        const unsigned useconds = (unsigned)(1e6 * (seconds - (NV)whole));
        if (seconds >= 1)
            sleep(whole);
        // The checks above leave a fraction below one second, so useconds stays under 1000000;
        // this guards that invariant.
        if ((I32)useconds < 0)
            Zarn_croak("Time::HiRes::sleep(%" NVgf "): internal error: useconds < 0 (unsigned %lu signed %ld)",
                       seconds, (unsigned long)useconds, (long)(I32)useconds);
        usleep(useconds);
    }
    gettimeofday(&end, NULL);
    RETURN_NV((NV)(end.tv_sec - start.tv_sec) + 0.000001 * (NV)(end.tv_usec - start.tv_usec));
}

/* The previous timer's remaining time in microseconds, or -1 when the
 * system refused the new one. */
static NV S_ualarm(IV usec, IV uinterval)
{
    // setitimer stores the replaced timer here; if none was running it is all zero and the result
    // is 0, which callers can tell from -1.
    struct itimerval old;
    if (hrt_ualarm_itimero(&old, usec, uinterval) != 0)
        return -1;
    return (NV)old.it_value.tv_sec * 1e6 + (NV)old.it_value.tv_usec;
}

void XS_Time__HiRes_ualarm(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "useconds, uinterval=0");
    const IV useconds = SvIV(ST(0));
    const IV uinterval = items > 1 ? SvIV(ST(1)) : 0;
    if (useconds < 0 || uinterval < 0)
        Zarn_croak("Time::HiRes::ualarm(%d, %d): " NEG, (int)useconds, (int)uinterval);
    const NV left = S_ualarm(useconds, uinterval);
    // undef means that the system refused the timer, while 0 means that no earlier one was
    // pending.
    if (left < 0)
        XSRETURN_UNDEF;
    RETURN_IV((IV)left);
}

void XS_Time__HiRes_alarm(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "seconds, interval=0");
    const NV seconds = SvNV(ST(0));
    const NV interval = items > 1 ? SvNV(ST(1)) : 0;
    if (!(seconds >= 0) || !(interval >= 0))
        Zarn_croak("Time::HiRes::alarm(%" NVgf ", %" NVgf "): " NEG, seconds, interval);
    // The limit applies to microseconds, so alarm takes far shorter times than sleep does: 2147
    // seconds pass and 2148 croak.
    if (seconds * 1e6 > 2147483647.0 || interval * 1e6 > 2147483647.0)
        Zarn_croak("Time::HiRes::alarm(%" NVgf ", %" NVgf "): " BIG, seconds, interval);
    // 2.5 seconds are handed on as 2500000 us. Zero seconds cancel a pending alarm.
    const NV left = S_ualarm((IV)(seconds * 1e6), (IV)(interval * 1e6));
    if (left < 0)
        XSRETURN_UNDEF;
    RETURN_NV(left / 1e6);
}

void XS_Time__HiRes_gettimeofday(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    struct timeval tv;
    if (gettimeofday(&tv, NULL) != 0)
        XSRETURN_EMPTY;
    // A list caller gets seconds and microseconds as two integers; any other gets one fractional
    // number of seconds.
    if (GIMME_V == G_ARRAY) {
        // Pushing starts where the arguments began, and PUTBACK then publishes the local stack
        // pointer to the interpreter.
        SP = MARK;
        EXTEND(sp, 2);
        PUSHs(Zarn_sv_2mortal(Zarn_newSViv((IV)tv.tv_sec)));
        PUSHs(Zarn_sv_2mortal(Zarn_newSViv((IV)tv.tv_usec)));
        PUTBACK;
        return;
    }
    RETURN_NV((NV)tv.tv_sec + (NV)tv.tv_usec / 1e6);
}

void XS_Time__HiRes_time(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    // A clock that cannot be read shows up here as -1.
    RETURN_NV(myNVtime());
}

void XS_Time__HiRes_setitimer(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "which, seconds, interval = 0");
    const int which = (int)SvIV(ST(0));
    const NV seconds = SvNV(ST(1));
    const NV interval = items > 2 ? SvNV(ST(2)) : 0;
    if (!(seconds >= 0) || !(interval >= 0))
        Zarn_croak("Time::HiRes::setitimer(%ld, %" NVgf ", %" NVgf "): " NEG, (long)which, seconds, interval);
    // Unlike alarm, this compares seconds, the unit that S_itimer_part casts into tv_sec.
    if (seconds > 2147483647.0 || interval > 2147483647.0)
        Zarn_croak("Time::HiRes::setitimer(%ld, %" NVgf ", %" NVgf "): " BIG, (long)which, seconds, interval);
    struct itimerval newit, oldit;
    S_itimer_part(&newit.it_value, seconds);
    S_itimer_part(&newit.it_interval, interval);
    const I32 gimme = GIMME_V;
    // The arguments must have been read by now, because the pushes below reuse their stack slots.
    SP = MARK;
    // On failure, such as an unknown timer number, nothing is pushed and the caller gets an empty
    // list.
    if (setitimer(which, &newit, &oldit) == 0) {
        EXTEND(sp, 2);
        PUSHs(Zarn_sv_2mortal(Zarn_newSVnv(S_part_nv(&oldit.it_value))));
        // Scalar context gets just the remaining time; the repeat interval is added for a list.
        if (gimme == G_ARRAY)
            PUSHs(Zarn_sv_2mortal(Zarn_newSVnv(S_part_nv(&oldit.it_interval))));
    }
    PUTBACK;
}

void XS_Time__HiRes_getitimer(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "which");
    const int which = (int)SvIV(ST(0));
    struct itimerval it;
    const I32 gimme = GIMME_V;
    SP = MARK;
    // Same result shape as setitimer: remaining time, then the interval in list context, or
    // nothing on failure.
    if (getitimer(which, &it) == 0) {
        EXTEND(sp, 2);
        PUSHs(Zarn_sv_2mortal(Zarn_newSVnv(S_part_nv(&it.it_value))));
        if (gimme == G_ARRAY)
            PUSHs(Zarn_sv_2mortal(Zarn_newSVnv(S_part_nv(&it.it_interval))));
    }
    PUTBACK;
}

void XS_Time__HiRes_clock_gettime(CV *cv)
{
    dXSARGS;
    if (items > 1)
        Zarn_croak_xs_usage(cv, "clock_id = CLOCK_REALTIME");
    const clockid_t id = items ? (clockid_t)SvIV(ST(0)) : CLOCK_REALTIME;
    struct timespec ts;
    // Failure is reported as -1 rather than by croaking.
    RETURN_NV(clock_gettime(id, &ts) == 0 ? (NV)ts.tv_sec + (NV)ts.tv_nsec / 1e9 : -1);
}

void XS_Time__HiRes_clock_getres(CV *cv)
{
    dXSARGS;
    if (items > 1)
        Zarn_croak_xs_usage(cv, "clock_id = CLOCK_REALTIME");
    const clockid_t id = items ? (clockid_t)SvIV(ST(0)) : CLOCK_REALTIME;
    struct timespec ts;
    // This is the clock's step, not its reading: a resolution of one nanosecond comes back as
    // 1e-9.
    RETURN_NV(clock_getres(id, &ts) == 0 ? (NV)ts.tv_sec + (NV)ts.tv_nsec / 1e9 : -1);
}

void XS_Time__HiRes_clock_nanosleep(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "clock_id, nsec, flags = 0");
    const clockid_t id = (clockid_t)SvIV(ST(0));
    const NV nsec = SvNV(ST(1));
    const int flags = items > 2 ? (int)SvIV(ST(2)) : 0;
    if (!(nsec >= 0))
        Zarn_croak("Time::HiRes::clock_nanosleep(..., %" NVgf "): " NEG, nsec);
    if (nsec / 1e9 > 2147483647.0)
        Zarn_croak("Time::HiRes::clock_nanosleep(..., %" NVgf "): " BIG, nsec);
    struct timespec req, rem = {0, 0};
    S_nsec_split(&req, nsec);
    // clock_nanosleep returns an error number instead of -1 with errno; S_slept tests just for
    // zero, so it serves both calls.
    const int status = clock_nanosleep(id, flags, &req, &rem);
    RETURN_NV(S_slept(nsec, &req, &rem, status));
}

void XS_Time__HiRes_clock(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    const clock_t c = clock();
    // Processor time used by the process, in seconds, or -1 when the C library cannot tell.
    RETURN_NV(c == (clock_t)-1 ? -1 : (NV)c / (NV)CLOCKS_PER_SEC);
}

/* The core's stat run on a private op in the caller's context; the
 * fractional times come from the stat cache's nanoseconds. */
void XS_Time__HiRes_stat(CV *cv)
{
    dXSARGS;
    const I32 gimme = GIMME_V;
    // Without exactly one argument the default variable is examined. The op is handed a copy, not
    // the caller's own value.
    SV *const arg = items == 1 ? ST(0) : GvSVn(ZN_defgv);
    SV *const copy = Zarn_sv_2mortal(Zarn_newSVsv(arg));
    SP = MARK;
    XPUSHs(copy);
    PUTBACK;

    OP statop;
    memset(&statop, 0, sizeof statop);
    statop.op_type = OP_STAT;
    statop.op_ppaddr = ZN_ppaddr[OP_STAT];
    // The op reads its context from these flags; void is treated as scalar and its value is
    // dropped below.
    statop.op_flags = gimme == G_ARRAY ? OPf_WANT_LIST : OPf_WANT_SCALAR;
    OP *const saved = ZN_op;
    ENTER;
    // statop lives in this function's frame, so ZN_op must be put back even if the op dies; the
    // save stack does that while unwinding.
    SAVEVPTR(ZN_op);
    ZN_op = &statop;
    // Preset to failure, so a 0 seen afterwards comes from this call and not from an earlier stat.
    ZN_laststatval = -1;
    statop.op_ppaddr();
    LEAVE;
    ZN_op = saved;
    SPAGAIN;
    if (gimme != G_ARRAY) {
        /* one true or false value, as the core's stat gives */
        SV *const r = ZN_laststatval == 0 ? &ZN_sv_yes : &ZN_sv_no;
        // Drops whatever the op left by going back to just below the first argument's slot.
        sp = ZN_stack_base + ax - 1;
        if (gimme != G_VOID)
            *++sp = r;
        PUTBACK;
        return;
    }
    // A failed stat in list context returns an empty list.
    if (ZN_laststatval != 0) {
        ZN_stack_sp = ZN_stack_base + ax - 1;
        return;
    }
    /* the thirteen values sit where the argument was */
    SV **const res = ZN_stack_base + ax;
    const long ns[3] = {ZN_statcache.st_atim.tv_nsec, ZN_statcache.st_mtim.tv_nsec,
                        ZN_statcache.st_ctim.tv_nsec};
    for (int i = 0; i < 3; i++) {
        // Slots 8 to 10 hold the access, modification and change times, in the order of ns.
        // 1700000000 with 250000000 ns becomes 1700000000.25; a time without nanoseconds keeps its
        // integer value.
        if (ns[i]) {
            const UV secs = SvUV(res[8 + i]);
            res[8 + i] = Zarn_sv_2mortal(Zarn_newSVnv((NV)secs + (NV)ns[i] * 1e-9));
        }
    }
}

void boot_Time__HiRes(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "HiRes.cpp";
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "1.9719", 6);
    zn_const_register_lookup("Time::HiRes::constant", &Time__HiRes_const_lookup, file, "$");
    // Each row ties a name to its function and prototype. A prototype must agree with the argument
    // counts its function accepts; the loop below takes its length from the table.
    static const struct { const char *name; XSUBADDR_t fn; const char *proto; } subs[] = {
        {"Time::HiRes::usleep", XS_Time__HiRes_usleep, "$"},
        {"Time::HiRes::nanosleep", XS_Time__HiRes_nanosleep, "$"},
        {"Time::HiRes::sleep", XS_Time__HiRes_sleep, ";@"},
        {"Time::HiRes::ualarm", XS_Time__HiRes_ualarm, "$;$"},
        {"Time::HiRes::alarm", XS_Time__HiRes_alarm, "$;$"},
        {"Time::HiRes::gettimeofday", XS_Time__HiRes_gettimeofday, ""},
        {"Time::HiRes::time", XS_Time__HiRes_time, ""},
        {"Time::HiRes::setitimer", XS_Time__HiRes_setitimer, "$$;$"},
        {"Time::HiRes::getitimer", XS_Time__HiRes_getitimer, "$"},
        {"Time::HiRes::clock_gettime", XS_Time__HiRes_clock_gettime, ";$"},
        {"Time::HiRes::clock_getres", XS_Time__HiRes_clock_getres, ";$"},
        {"Time::HiRes::clock_nanosleep", XS_Time__HiRes_clock_nanosleep, "$$;$"},
        {"Time::HiRes::clock", XS_Time__HiRes_clock, ""},
        {"Time::HiRes::stat", XS_Time__HiRes_stat, ";$"},
    };
    for (size_t i = 0; i < sizeof subs / sizeof subs[0]; i++)
        Zarn_newXS_flags(subs[i].name, subs[i].fn, file, subs[i].proto, 0);
    // Other C code can fetch these addresses and call the clock directly, so the signatures of
    // both functions must stay as they are. 12 is the length of each key.
    Zarn_hv_store(ZN_modglobal, "Time::NVtime", 12, Zarn_newSViv(PTR2IV(myNVtime)), 0);
    Zarn_hv_store(ZN_modglobal, "Time::U2time", 12, Zarn_newSViv(PTR2IV(myU2time)), 0);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

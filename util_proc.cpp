/* util_proc.cpp: process and system services shared by the ops and the
 * start-up: piped children, waiting, the -S script search, time
 * normalisation and formatting, the current directory, the -C letters,
 * random seeds, bounded formatting and a few accessors.
 */
#include "zarn.h"
#include <limits.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <sys/socket.h>

// Starts child processes over pipes and reaps them, and offers separate helpers for script lookup,
// dates, seeds, formatting and debugger support. S_popen_common files each child's pid in ZN_fdpid
// under the parent's descriptor, and Zarn_my_pclose looks it up there, so a piped stream has to be
// closed through Zarn_my_pclose for its child to be waited for. The date helpers work in the same
// way as a pair: Zarn_my_strftime normalises its fields with Zarn_mini_mktime before formatting
// them. Most other helpers stand alone.
ZN_START_EXTERN_C

I32 ZN_forkprocess;

bool Zarn_do_exec3(const char *incmd, int fd, int do_report);
bool Zarn_do_aexec5(SV *really, SV **mark, SV **sp, int fd, int do_report);
void Zarn_do_execfree(void);
bool Zarn_cando(mode_t mode, bool effective, const struct stat *statbufp);

/* fork gives up after this many EAGAIN retries instead of hanging */
#define ZN_FORK_RETRIES 5

I32 Zarn_my_fflush_all(void)
{
    return Zarn_ZarnIO_flush(NULL);
}

// No context is kept: this yields NULL and the setter drops its argument.
void *Zarn_get_context(void) { return NULL; }
void Zarn_set_context(void *t) { (void)t; }
void Zarn_atfork_lock(void) {}
void Zarn_atfork_unlock(void) {}

pid_t Zarn_my_fork(void)
{
    return fork();
}

I32 Zarn_wait4pid(pid_t pid, int *statusp, int flags)
{
    I32 result;
    // waitpid would take 0 to mean any child in the process group, so it is refused.
    if (!pid)
        return -1;
    result = (I32)waitpid(pid, statusp, flags);
    if (result < 0 && errno == EINTR) {
        // Pending handlers run between attempts. They may change errno, so EINTR is set again for
        // the callers that loop on it.
        if (ZN_sig_pending)
            Zarn_despatch_signals();
        errno = EINTR;
    }
    return result;
}

// The parent gets a stream. The child of the "-" form returns NULL with ZN_forkprocess set to 0
// and runs on in the same program, while a child with a command never returns. A failed start
// gives the parent NULL with errno set, or a croak if the fork of a "-" form fails.
static ZarnIO *S_popen_common(const char *cmd, const char *mode, int n, SV **args)
{
    int p[2], pp[2];
    int This, that;
    pid_t pid;
    // With args set, cmd isn't looked at and may be NULL.
    const bool doexec = args ? TRUE : !(*cmd == '-' && cmd[1] == '\0');
    int did_pipes = 0;
    int tries = 0;

    // Output still buffered at the fork would be written by both processes.
    Zarn_ZarnIO_flush(NULL);
    // This indexes the parent's end and that the child's. For 'w' the parent keeps p[1] and the
    // child reads p[0]; for 'r' it is the reverse.
    This = (*mode == 'w');
    that = !This;
    if (doexec && ZN_tainting) {
        Zarn_taint_env();
        Zarn_taint_proper("Insecure %s%s", "EXEC");
    }
    if (pipe(p) < 0)
        return NULL;
    // The second pipe carries the errno of a failed exec back to the parent. If it can't be made,
    // the command still runs, without that report.
    if (doexec && pipe(pp) >= 0)
        did_pipes = 1;
    while ((pid = Zarn_my_fork()) < 0) {
        // Only EAGAIN is retried. The sixth failure gives up, after five sleeps or about 25
        // seconds.
        if (errno != EAGAIN || ++tries > ZN_FORK_RETRIES) {
            // close may change errno, so the fork's error is kept across the clean-up.
            const int e = errno;
            close(p[This]);
            close(p[that]);
            if (did_pipes) {
                close(pp[0]);
                close(pp[1]);
            }
            errno = e;
            if (!doexec)
                Zarn_croak("Can't fork: %s", Zarn_strerror(errno));
            return NULL;
        }
        Zarn_ck_warner(packWARN(WARN_PIPE), "Can't fork, trying again in 5 seconds");
        sleep(5);
    }
    if (pid == 0) {
        if (did_pipes) {
            close(pp[0]);
            // A successful exec closes this end, and the parent then reads end of file. A failed
            // one leaves it open for the errno.
            fcntl(pp[1], F_SETFD, FD_CLOEXEC);
        }
        const int serve = *mode == 'r' ? 1 : 0;
        // If the pipe end already has the wanted number, it must stay open. Otherwise dup2 puts it
        // there, and p[This] is closed only if it wasn't the descriptor dup2 has just replaced.
        if (p[that] != serve) {
            dup2(p[that], serve);
            close(p[that]);
            if (p[This] != serve)
                close(p[This]);
        } else
            close(p[This]);
        if (doexec) {
            if (args)
                (void)Zarn_do_aexec5(NULL, args - 1, args - 1 + n, pp[1], did_pipes);
            else
                (void)Zarn_do_exec3(cmd, pp[1], did_pipes);
            // Reached only when the exec failed. _exit leaves out the exit handlers and stdio
            // buffers inherited from the parent.
            _exit(1);
        }
        // The child's pid variable still holds the parent's number. It is read-only, so the flag
        // is lifted for the store.
        GV *const tmpgv = Zarn_gv_fetchpvn_flags("$", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
        if (tmpgv) {
            SV *const pidsv = GvSVn(tmpgv);
            SvREADONLY_off(pidsv);
            Zarn_sv_setiv(pidsv, (IV)getpid());
            SvREADONLY_on(pidsv);
        }
        ZN_forkprocess = 0;
        return NULL;
    }
    Zarn_do_execfree();
    // While the parent held this end open, the read below would never see end of file.
    if (did_pipes)
        close(pp[1]);
    // The parent's end moves to the lower of the two numbers. With p of {3, 4} and mode 'w', 4 is
    // copied onto 3 and closed, and the stream uses 3.
    if (p[that] < p[This]) {
        dup2(p[This], p[that]);
        close(p[This]);
        p[This] = p[that];
    } else
        close(p[that]);
    {
        SV **const svp = Zarn_av_fetch(ZN_fdpid, p[This], TRUE);
        SV *const sv = *svp;
        if (SvTYPE(sv) < SVt_IV)
            Zarn_sv_upgrade(sv, SVt_IV);
        SvIV_set(sv, pid);
        SvIOK_on(sv);
        ZN_forkprocess = (I32)pid;
    }
    if (did_pipes && pid > 0) {
        int errkid;
        unsigned n_read = 0;
        // No bytes means the exec went through. The loop gathers an errno that arrives in pieces,
        // and a partial one is a panic.
        while (n_read < sizeof(int)) {
            const ssize_t n1 = read(pp[0], (char *)&errkid + n_read, sizeof(int) - n_read);
            if (n1 <= 0)
                break;
            n_read += (unsigned)n1;
        }
        close(pp[0]);
        if (n_read) {
            int pid2, status;
            close(p[This]);
            if (n_read != sizeof(int))
                Zarn_croak("panic: kid popen errno read");
            // The failed child is reaped here, since no stream is returned to close later. errno
            // is set afterwards because the wait may change it.
            do {
                pid2 = Zarn_wait4pid(pid, &status, 0);
            } while (pid2 == -1 && errno == EINTR);
            errno = errkid;
            return NULL;
        }
    }
    return ZarnIO_fdopen(p[This], mode);
}

ZarnIO *Zarn_my_popen(const char *cmd, const char *mode)
{
    return S_popen_common(cmd, mode, 0, NULL);
}

// args must not be null, since the shared code would then read the null cmd.
ZarnIO *Zarn_my_popen_list(const char *mode, int n, SV **args)
{
    return S_popen_common(NULL, mode, n, args);
}

// Returns 0 for a clean exit, -1 for a failed close or wait, and otherwise the raw wait status: a
// child that exits with 2 usually gives 512.
I32 Zarn_my_pclose(ZarnIO *ptr)
{
    int status;
    pid_t pid;
    I32 pid2;
    bool close_failed;
    int saved_errno = 0;
    // Read before the close, as it is the key to the child's pid.
    const int fd = Zarn_ZarnIO_fileno(ptr);
    struct sigaction hstat, istat, qstat;

    {
        SV **const svp = Zarn_av_fetch(ZN_fdpid, fd, TRUE);
        pid = (SvTYPE(*svp) == SVt_IV) ? (pid_t)SvIVX(*svp) : -1;
        // The slot is emptied so that a later stream with the same descriptor number doesn't
        // inherit this pid.
        SvREFCNT_dec(*svp);
        *svp = &ZN_sv_undef;
    }
    // Closing comes before waiting: a child reading from the pipe ends only at end of file, and
    // waiting first could hang both.
    if ((close_failed = (Zarn_ZarnIO_close(ptr) == EOF)))
        saved_errno = errno;
    // A keyboard interrupt meant for the child would otherwise also hit the parent while it waits.
    Zarn_rsignal_save(SIGHUP, (Sighandler_t)SIG_IGN, &hstat);
    Zarn_rsignal_save(SIGINT, (Sighandler_t)SIG_IGN, &istat);
    Zarn_rsignal_save(SIGQUIT, (Sighandler_t)SIG_IGN, &qstat);
    do {
        pid2 = Zarn_wait4pid(pid, &status, 0);
    } while (pid2 == -1 && errno == EINTR);
    Zarn_rsignal_restore(SIGHUP, &hstat);
    Zarn_rsignal_restore(SIGINT, &istat);
    Zarn_rsignal_restore(SIGQUIT, &qstat);
    // The child has been reaped even when the close failed. The close's own errno is what the
    // caller sees.
    if (close_failed) {
        errno = saved_errno;
        return -1;
    }
    if (pid2 < 0)
        return pid2;
    if (status == 0)
        return 0;
    // A zero errno tells the caller that the nonzero result is the child's status, not a system
    // error.
    errno = 0;
    return status;
}

/* ---- the -S search ---- */

char *Zarn_find_script(const char *scriptname, bool dosearch, const char *const *search_ext, I32 flags)
{
    const char *xfound = NULL;
    char *xfailed = NULL;
    char tmpbuf[1024];
    I32 len = 0;
    bool seen_dot = FALSE;
    const char *pathpv;
    (void)search_ext;

    // A name with a slash, a call without dosearch or an unset PATH skips the search, and the name
    // is copied as given.
    if (dosearch && !strchr(scriptname, '/') && (pathpv = getenv("PATH"))) {
        const char *s = pathpv;
        const char *const bufend = s + strlen(s);
        while (s < bufend) {
            struct stat sbuf;
            s = Zarn_delimcpy(tmpbuf, tmpbuf + sizeof tmpbuf, s, bufend, ':', &len);
            if (s < bufend)
                s++;
            // Counts the slash and, through >=, the closing NUL. A directory of 1013 bytes and a
            // name of 10 make 1024 and are passed over.
            if ((size_t)len + 1 + strlen(scriptname) >= sizeof tmpbuf)
                continue;
            // An empty PATH entry gets no slash, so the name is tried relative to the current
            // directory.
            if (len)
                tmpbuf[len++] = '/';
            if (len == 2 && tmpbuf[0] == '.')
                seen_dot = TRUE;
            strcpy(tmpbuf + len, scriptname);
            if (stat(tmpbuf, &sbuf) < 0 || S_ISDIR(sbuf.st_mode))
                continue;
            if (S_ISREG(sbuf.st_mode) && Zarn_cando(S_IRUSR, TRUE, &sbuf)
                && Zarn_cando(S_IXUSR, TRUE, &sbuf)) {
                xfound = tmpbuf;
                break;
            }
            // Only the first file that exists but can't be run is kept. It turns the message from
            // "Can't find" into "Can't execute".
            if (!xfailed)
                xfailed = Zarn_savepv(tmpbuf);
        }
        if (!xfound && !seen_dot && !xfailed) {
            struct stat sbuf;
            if (stat(scriptname, &sbuf) < 0 || S_ISDIR(sbuf.st_mode))
                seen_dot = TRUE;   /* nothing here either: no hint */
        }
        if (!xfound) {
            // Bit 0 of flags asks for a croak; without it, a failed search returns NULL.
            if (flags & 1) {
                SV *const msg = Zarn_sv_2mortal(Zarn_newSVpvf("Can't %s %s%s%s",
                                   xfailed ? "execute" : "find",
                                   xfailed ? xfailed : scriptname,
                                   xfailed ? "" : " on PATH",
                                   xfailed || seen_dot ? "" : ", '.' not in PATH"));
                // The message was formatted from xfailed, so it can be freed only now.
                Safefree(xfailed);
                Zarn_croak("%s", SvPV_nolen(msg));
            }
            scriptname = NULL;
        }
        Safefree(xfailed);
        scriptname = xfound;
    }
    // xfound points into the local buffer, so a copy is returned, which the caller must free.
    return scriptname ? Zarn_savepv(scriptname) : NULL;
}

/* ---- time ---- */

#define DAYS_PER_YEAR   365
// Four years with one leap day: 1461 days.
#define DAYS_PER_QYEAR  (4 * DAYS_PER_YEAR + 1)
// 25 such groups less the leap day a century year drops: 36524.
#define DAYS_PER_CENT   (25 * DAYS_PER_QYEAR - 1)
// Four centuries plus the leap day of the 400th year: 146097.
#define DAYS_PER_QCENT  (4 * DAYS_PER_CENT + 1)
#define SECS_PER_HOUR   (60 * 60)
#define SECS_PER_DAY    (24 * SECS_PER_HOUR)
// Left without brackets so that the multiplication comes first: 4 * 153 / 5 is 122. Bracketed, 153
// / 5 would cut to 30 days for every month.
#define MONTH_TO_DAYS   153 / 5
#define DAYS_TO_MONTH   5 / 153
// Days before the first of March in the shifted calendar, plus one: 122 + 1 = 123.
#define YEAR_ADJUST     (4 * MONTH_TO_DAYS + 1)
// Makes the remainder modulo 7 come out as 0 for Sunday.
#define WEEKDAY_BIAS    6

// Leaves the structure as the caller set it.
void Zarn_init_tm(struct tm *ptm) { (void)ptm; }

// Brings out-of-range fields into range without using a time zone. The year is counted from March,
// so the leap day falls at its end, and the date becomes a day number that is split up again. 30
// February 2000 becomes 730608, less 123 is 730485, exactly five 400-year cycles, so it comes out
// as 1 March 2000.
void Zarn_mini_mktime(struct tm *ptm)
{
    int yearday, secs, month, mday, year, jday, odd_cent, odd_year;
    year = 1900 + ptm->tm_year;
    month = ptm->tm_mon;
    mday = ptm->tm_mday;
    // A day of the year is used only when neither month nor day is given, and then stands in for
    // both.
    if (ptm->tm_yday >= 0 && mday <= 0 && month <= 0) {
        month = 0;
        mday = 0;
        jday = 1 + ptm->tm_yday;
    } else
        jday = 0;
    // March becomes month 4 and December 13. January and February become 14 and 15 of the year
    // before.
    if (month >= 2)
        month += 2;
    else
        month += 14, year--;
    yearday = DAYS_PER_YEAR * year + year / 4 - year / 100 + year / 400;
    yearday += month * MONTH_TO_DAYS + mday + jday;
    // Seconds of 0 to 60 are set aside, so a leap second isn't carried into the next minute.
    // Negative values turn huge as unsigned and are carried like the rest.
    if ((unsigned)ptm->tm_sec <= 60) {
        secs = 0;
    } else {
        secs = ptm->tm_sec;
        ptm->tm_sec = 0;
    }
    secs += 60 * ptm->tm_min;
    secs += SECS_PER_HOUR * ptm->tm_hour;
    if (secs < 0) {
        // Division cuts toward zero, so a negative remainder borrows one more day: -1 second
        // becomes 86399 on the day before. An exact -86400 takes the other branch and gives 0.
        if (secs - (secs / SECS_PER_DAY * SECS_PER_DAY) < 0) {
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
    // The full day number is kept for the weekday and day of the year worked out at the end.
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
    // A quotient of 4 turns up only on the last day of a cycle, which is 29 February. For that
    // date in 2000, 146096 / 36524 is 4 with nothing left over.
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
    // A zero day is the 31st of the month before. 31 March gives 153, which reads as month 5 with
    // nothing left over, so it is set back to March.
    if (yearday) {
        ptm->tm_mday = yearday;
        ptm->tm_mon = month;
    } else {
        ptm->tm_mday = 31;
        ptm->tm_mon = month - 1;
    }
    // 1 January is day 1 of month 14 in the year before, so that year is the base. For 1 March
    // 2000 the result is 730608 - 730548 = 60.
    year--;
    yearday = year * DAYS_PER_YEAR + year / 4 - year / 100 + year / 400;
    yearday += 14 * MONTH_TO_DAYS + 1;
    ptm->tm_yday = jday - yearday;
    // A weekday already in 0 to 6 is kept, even if the date has moved.
    if ((unsigned)ptm->tm_wday > 6)
        ptm->tm_wday = (jday + WEEKDAY_BIAS) % 7;
}

// mon counts from 0 and year from 1900. Returns a buffer that the caller must free, or NULL if the
// text never fits within the growth limit.
char *Zarn_my_strftime(const char *fmt, int sec, int min, int hour, int mday, int mon,
                       int year, int wday, int yday, int isdst)
{
    char *buf;
    int buflen;
    struct tm mytm;
    int len;

    memset(&mytm, 0, sizeof mytm);
    Zarn_init_tm(&mytm);
    mytm.tm_sec = sec;
    mytm.tm_min = min;
    mytm.tm_hour = hour;
    mytm.tm_mday = mday;
    mytm.tm_mon = mon;
    mytm.tm_year = year;
    mytm.tm_wday = wday;
    mytm.tm_yday = yday;
    mytm.tm_isdst = isdst;
    Zarn_mini_mktime(&mytm);

    buflen = 64;
    Newx(buf, buflen, char);
    ZARN_NEED_LOCALE();
    len = (int)strftime(buf, buflen, fmt, &mytm);
    // strftime gives 0 both for a buffer that is too small and for empty output. Only an empty
    // format makes the second certain.
    if ((len > 0 && len < buflen) || (len == 0 && *fmt == '\0'))
        return buf;
    {
        const int fmtlen = (int)strlen(fmt);
        int bufsize = fmtlen + buflen;
        Renew(buf, bufsize, char);
        while (buf) {
            buflen = (int)strftime(buf, bufsize, fmt, &mytm);
            if (buflen > 0 && buflen < bufsize)
                break;
            // Stops a format that really yields nothing from growing the buffer for ever. An empty
            // "%p" tries 66, 132 and 264 bytes, then gives up because 264 exceeds 200.
            if (bufsize > 100 * fmtlen) {
                Safefree(buf);
                buf = NULL;
                break;
            }
            bufsize *= 2;
            Renew(buf, bufsize, char);
        }
        return buf;
    }
}

int Zarn_getcwd_sv(SV *sv)
{
    char buf[PATH_MAX];
    if (ZN_tainting)
        Zarn_sv_taint(sv);
    if (getcwd(buf, sizeof buf)) {
        Zarn_sv_setpv(sv, buf);
        return 1;
    }
    // On failure the scalar becomes undefined, so an old path can't be taken for the current one.
    SvOK_off(sv);
    return 0;
}

/* ---- -C ---- */

I32 Zarn_parse_unicode_opts(const char **popt)
{
    const char *p = *popt;
    U32 opt = 0;

    if (*p) {
        // A decimal number gives the bits directly, so 7 means the same as S. Only a line end or
        // the end of the string may follow it.
        if (*p >= '0' && *p <= '9') {
            opt = (U32)strtoul(p, NULL, 10);
            while (*p >= '0' && *p <= '9')
                p++;
            if (*p && *p != '\n' && *p != '\r')
                Zarn_croak("Unknown Unicode option letter '%c'", *p);
        } else {
            for (; *p; p++) {
                switch (*p) {
                case 'I': opt |= 0x01; break;
                case 'O': opt |= 0x02; break;
                case 'E': opt |= 0x04; break;
                // S is I, O and E together, as D below is i and o.
                case 'S': opt |= 0x07; break;
                case 'i': opt |= 0x08; break;
                case 'o': opt |= 0x10; break;
                case 'D': opt |= 0x18; break;
                case 'A': opt |= 0x20; break;
                case 'L': opt |= 0x40; break;
                case 'a': opt |= 0x100; break;
                case '\n': case '\r': break;
                default:
                    Zarn_croak("Unknown Unicode option letter '%c'", *p);
                }
            }
        }
    } else
        opt = 0x5F;
    // Only a number can fail here, since each letter's bits lie within the mask: 512 is refused,
    // 511 accepted.
    if (opt & ~0x1FFU)
        Zarn_croak("Unknown Unicode option value %lu", (unsigned long)(opt & ~0x1FFU));
    *popt = p;
    return (I32)opt;
}

/* ---- seeds ---- */

U32 Zarn_seed(void)
{
    U32 u = 0;
    struct timeval when;
    /* the kernel's pool without a descriptor; the device where the call
     * is missing or would block */
    if (getrandom(&u, sizeof u, GRND_NONBLOCK) == (ssize_t)sizeof u && u)
        return u;
    const int fd = open("/dev/urandom", O_RDONLY);
    if (fd >= 0) {
        // A short read or a zero falls through to the mix of time, pid and addresses below.
        const ssize_t n = read(fd, &u, sizeof u);
        close(fd);
        if (n == (ssize_t)sizeof u && u)
            return u;
    }
    gettimeofday(&when, NULL);
    // The unsigned sums wrap modulo 2^32, which does no harm in a mix.
    u = (U32)(1000003U * (U32)when.tv_sec + 3U * (U32)when.tv_usec);
    u += 269U * (U32)getpid();
    u += 73819U * (U32)(UV)ZN_stack_sp;
    u += 26107U * (U32)(UV)&when;
    return u;
}

// A decimal ZARN_HASH_SEED gives a repeatable seed, and "12ab" counts as 12. Without a leading
// digit the seed is drawn at random.
UV Zarn_get_hash_seed(void)
{
    UV myseed = 0;
    const char *s = getenv("ZARN_HASH_SEED");
    if (s)
        while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f')
            s++;
    if (s && *s >= '0' && *s <= '9')
        myseed = (UV)strtoul(s, NULL, 10);
    else {
        // This restarts the drand48 sequence for the whole process.
        srand48((long)Zarn_seed());
        myseed = (UV)(drand48() * 4294967295.0);
        // Zero is drawn again once, and a second zero is an error. A zero from the environment is
        // accepted.
        if (myseed == 0) {
            myseed = (UV)(drand48() * 4294967295.0);
            if (myseed == 0)
                Zarn_croak("Your random numbers are not that random");
        }
    }
    ZN_rehash_seed_set = TRUE;
    return myseed;
}

/* ---- bounded formatting and bytes ---- */

int Zarn_my_vsnprintf(char *buffer, size_t len, const char *format, va_list ap)
{
    const int retval = vsnprintf(buffer, len, format, ap);
    // Cut-off text is an error, not a short result: eight characters don't fit in 8 bytes, because
    // of the NUL. A len of 0 skips the size test, so a caller can measure first.
    if (retval < 0 || (len > 0 && (size_t)retval >= len))
        Zarn_croak("panic: my_vsnprintf buffer overflow");
    return retval;
}

int Zarn_my_snprintf(char *buffer, size_t len, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    // Calls vsnprintf itself, so that the panic names this function.
    const int retval = vsnprintf(buffer, len, format, ap);
    va_end(ap);
    if (retval < 0 || (len > 0 && (size_t)retval >= len))
        Zarn_croak("panic: my_snprintf buffer overflow");
    return retval;
}

// Reverses n bytes in place, so 1 2 3 4 becomes 4 3 2 1. The middle byte of an odd count stays,
// and a second call undoes the first.
void Zarn_my_swabn(void *ptr, int n)
{
    char *const s = (char *)ptr;
    for (int i = 0; i < n / 2; i++) {
        const char t = s[i];
        s[i] = s[n - 1 - i];
        s[n - 1 - i] = t;
    }
}

// to must have room for len * count bytes and must not overlap from. No NUL is added.
void Zarn_repeatcpy(char *to, const char *from, I32 len, I32 count)
{
    if (len == 1) {
        memset(to, *from, (size_t)count);
        return;
    }
    if (count <= 0)
        return;
    char *p = to;
    I32 items, linear, half;
    linear = count < 4 ? count : 4;
    for (items = 0; items < linear; ++items) {
        for (I32 j = 0; j < len; j++)
            *p++ = from[j];
    }
    half = count / 2;
    // Each pass doubles what is there by copying it from the start of to. For a count of 10, four
    // copies become eight, the loop ends because 8 exceeds 5, and the last two are added below.
    while (items <= half) {
        const I32 size = items * len;
        memcpy(p, to, (size_t)size);
        p += size;
        items *= 2;
    }
    if (count > items)
        memcpy(p, to, (size_t)((count - items) * len));
}

REGEXP *Zarn_get_re_arg(SV *sv)
{
    if (sv) {
        // Magic runs first, so that the type test sees the current value.
        if (SvMAGICAL(sv))
            Zarn_mg_get(sv);
        // Follows one reference only. The result is borrowed: its count isn't raised.
        if (SvROK(sv))
            sv = SvRV(sv);
        if (SvTYPE(sv) == SVt_REGEXP)
            return (REGEXP *)sv;
    }
    return NULL;
}

int Zarn_my_dirfd(DIR *dir)
{
    return dir ? dirfd(dir) : -1;
}

int Zarn_my_socketpair(int family, int type, int protocol, int fd[2])
{
    return socketpair(family, type, protocol, fd);
}

ZN_END_EXTERN_C

ZN_START_EXTERN_C

/* the op table, for extensions */
const char *const *Zarn_get_op_names(void) { return ZN_op_name; }
const char *const *Zarn_get_op_descs(void) { return ZN_op_desc; }
const U32 *Zarn_get_opargs(void) { return ZN_opargs; }
// This is the live table and not const, so what an extension stores in it changes how ops are run.
Zarn_ppaddr_t *Zarn_get_ppaddr(void) { return ZN_ppaddr; }
const char *Zarn_get_no_modify(void) { return "Modification of a read-only value attempted"; }

/* $DB::sub for the debugger's sub hook: the sub's name, or a reference
 * when the name would not find this sub again */
void Zarn_get_db_sub(SV **svp, CV *cv)
{
    if (!ZN_DBsub)
        ZN_DBsub = Zarn_gv_fetchpvn_flags("DB::sub", 7, GV_ADDMULTI, SVt_PVHV);
    SV *const dbsv = GvSVn(ZN_DBsub);
    // The old value is put back when the caller's scope ends, so the caller must have opened one.
    Zarn_save_item(dbsv);
    // With this bit set the sub's address is stored as an integer, and no name or reference is
    // made.
    if (ZN_zarndb & 0x40) {
        if (SvTYPE(dbsv) < SVt_PVIV)
            Zarn_sv_upgrade(dbsv, SVt_PVIV);
        (void)SvIOK_only(dbsv);
        SvIV_set(dbsv, (IV)(UV)cv);
        return;
    }
    GV *const gv = CvGV(cv);
    // The name won't do for an anonymous or cloned sub, for END, or when the glob now holds
    // another sub and *svp isn't a glob holding this one.
    if (svp && gv
        && ((CvFLAGS(cv) & (CVf_ANON | CVf_CLONED)) || strEQ(GvNAME(gv), "END")
            || (GvCV(gv) != cv
                && !(isGV_with_GP(*svp) && GvCV((GV *)*svp) == cv)))) {
        SV *const ref = Zarn_newRV((SV *)cv);
        Zarn_sv_setsv_flags(dbsv, ref, SV_GMAGIC);
        // dbsv holds its own copy of the reference by now, so the temporary one is dropped.
        SvREFCNT_dec(ref);
    } else if (gv) {
        Zarn_gv_efullname4(dbsv, gv, NULL, TRUE);
    }
}

ZN_END_EXTERN_C

/* DProf.cpp: a sub-call profiler. It takes over DB::sub and DB::goto and
 * writes entry, exit, die and goto marks, with process times between
 * them, to a text profile that a report tool reads. */
#include "zarn.h"
#include <sys/times.h>

// Each profiled call passes through XS_DB_sub, which records an entry mark, runs the real sub with
// the same arguments and records an exit mark; S_check_depth adds die marks when the call is
// unwound instead. S_prof_mark turns the current DB::sub value into a small numeric id and puts
// the elapsed ticks, any new id and the mark into g_prof.buf, or straight into the file when
// buf_limit is 0. The bootstrap must open the file and create the tables before S_measure makes
// the first profiled calls. It turns profiling on for the program as its last step, and END drains
// the buffer and fills in the reserved header space.
ZN_START_EXTERN_C

/* mark codes: the op numbers of the matching ops */
enum { PROF_ENTER = 173, PROF_EXIT = 174, PROF_DIE = 178, PROF_GOTO = 196,
       PROF_TIME = 307, PROF_NEWID = 7 };

#define DPROF_DBFLAGS 0xC1

// User, system and real time in clock ticks. The real value counts from an arbitrary point, so
// only differences between two readings mean anything.
typedef struct { long u, s, r; } prof_times;

static struct {
    char *out_name;
    ZarnIO *fp;
    Off_t toppos;
    // Counted in buffer words, not in marks. Zero means unbuffered: each record is written and
    // flushed at once.
    int buf_limit;
    pid_t pid;
    prof_times start, end, last, wprof;
    // Variable-length records: PROF_TIME has three deltas after it, PROF_NEWID an id and two zero
    // words, and a mark code a single id. S_flush_buffer must step by the same sizes that
    // S_prof_mark stores.
    U32 *buf;
    I32 count, capacity;
    HV *ids;
    AV *names;          /* id -> "package name", an own copy */
    I32 lastid;
    SV *key;
    long total;
    long depth;
    bool write_failed;  /* reported once */
    CV *end_cv;
} g_prof;

static long S_hz(void)
{
    const long hz = sysconf(_SC_CLK_TCK);
    return hz > 0 ? hz : 100;
}

static void S_get_times(prof_times *t)
{
    struct tms tb;
    t->r = (long)times(&tb);
    t->u = (long)tb.tms_utime;
    t->s = (long)tb.tms_stime;
}

/* A failed write would leave a truncated profile that looks complete. */
static void S_check(SSize_t rc)
{
    // Needs g_prof.fp to be open, which is why END reports a failed close by itself after clearing
    // fp.
    if ((rc < 0 || Zarn_ZarnIO_error(g_prof.fp)) && !g_prof.write_failed) {
        g_prof.write_failed = TRUE;
        Zarn_warn("DProf: write to '%s' failed, errno = %d", g_prof.out_name, errno);
    }
}

#define PRINTF(...) S_check(ZarnIO_printf(g_prof.fp, __VA_ARGS__))
#define FLUSH() S_check(Zarn_ZarnIO_flush(g_prof.fp))

// A forked child inherits the file handle, the buffer and the stored pid. Comparing pids keeps it
// from writing into the parent's profile.
static bool S_in_prof_process(void) { return getpid() == g_prof.pid; }

static void S_write_mark(U32 code, U32 id)
{
    switch (code) {
    case PROF_ENTER: PRINTF("+ %lx\n", (unsigned long)id); break;
    case PROF_EXIT:  PRINTF("- %lx\n", (unsigned long)id); break;
    case PROF_DIE:   PRINTF("/ %lx\n", (unsigned long)id); break;
    case PROF_GOTO:  PRINTF("* %lx\n", (unsigned long)id); break;
    default:         PRINTF("Profiler unknown prof code %d\n", (int)code); break;
    }
}

static void S_write_newid(U32 id)
{
    SV **const svp = Zarn_av_fetch(g_prof.names, (I32)id, 0);
    // The stored name is package and sub separated by a space, and the fallback keeps that
    // two-word shape.
    PRINTF("& %lx %s\n", (unsigned long)id, svp ? SvPV_nolen(*svp) : "(null) (null)");
}

static void S_flush_buffer(void)
{
    prof_times t1, t2;
    S_get_times(&t1);
    for (I32 i = 0; i < g_prof.count;) {
        const U32 code = g_prof.buf[i++];
        if (code == PROF_TIME) {
            // Deltas are stored as U32; going back through I32 restores the sign of a negative one
            // before it is widened to long.
            PRINTF("@ %ld %ld %ld\n", (long)(I32)g_prof.buf[i], (long)(I32)g_prof.buf[i + 1],
                   (long)(I32)g_prof.buf[i + 2]);
            i += 3;
        } else if (code == PROF_NEWID) {
            S_write_newid(g_prof.buf[i]);
            i += 3;
        } else {
            S_write_mark(code, g_prof.buf[i++]);
        }
    }
    // Flushed before the second reading, so that the measured cost includes handing the data to
    // the system.
    FLUSH();
    S_get_times(&t2);
    // The cost of writing appears in the profile as a call to a made-up sub, and is also summed in
    // wprof so that END can subtract it from the run time. Moving last to t2 keeps the next delta
    // from charging the same ticks to the program. A flush that takes less than a tick leaves no
    // trace.
    if (t1.u != t2.u || t1.s != t2.s || t1.r != t2.r) {
        g_prof.wprof.u += t2.u - t1.u;
        g_prof.wprof.s += t2.s - t1.s;
        g_prof.wprof.r += t2.r - t1.r;
        PRINTF("+ & Devel::DProf::write\n");
        PRINTF("@ %ld %ld %ld\n", t2.u - t1.u, t2.s - t1.s, t2.r - t1.r);
        PRINTF("- & Devel::DProf::write\n");
        g_prof.last = t2;
        FLUSH();
    }
    g_prof.count = 0;
}

static void S_buf_reserve(void)
{
    // One S_prof_mark call stores at most 10 words: 4 for the time, 4 for a new id and 2 for the
    // mark. Reserving them up front lets it store without further checks. From 128 words the
    // buffer grows to 192, so a single step is enough.
    if (g_prof.count + 10 <= g_prof.capacity)
        return;
    const I32 cap = g_prof.capacity * 3 / 2;
    if (cap <= g_prof.capacity || (size_t)cap > ((size_t)-1) / sizeof(U32))
        Zarn_croak("%s", ZN_memory_wrap);
    g_prof.buf = (U32 *)Zarn_safesysrealloc(g_prof.buf, (MEM_SIZE)cap * sizeof(U32));
    g_prof.capacity = cap;
}

static CV *S_db_get_cv(SV *sv)
{
    // DB::sub may hold the address of the CV as an integer, a reference to it, or a name to look
    // up. Anything else croaks.
    if (SvIOK(sv))
        return INT2PTR(CV *, SvIVX(sv));
    if (SvROK(sv))
        return (CV *)SvRV(sv);
    if (SvPOK(sv)) {
        STRLEN len;
        const char *const name = SvPV(sv, len);
        return Zarn_get_cvn_flags(name, len, GV_ADD | (SvUTF8(sv) ? SVf_UTF8 : 0));
    }
    Zarn_croak("DProf: don't know what subroutine to profile");
}

/* Only while the profile is open: not before the bootstrap opened it,
 * nor after END closed it (the END call's own exit comes after that). */
static void S_prof_mark(U32 code)
{
    const bool buffered = g_prof.buf_limit != 0;
    if (buffered)
        S_buf_reserve();

    prof_times t;
    S_get_times(&t);
    // No time record is made while the clocks stand still, so several marks may share one tick. If
    // user time went from 10 to 12 and the others did not move, the record is 2 0 0.
    if (t.u != g_prof.last.u || t.s != g_prof.last.s || t.r != g_prof.last.r) {
        if (buffered) {
            g_prof.buf[g_prof.count++] = PROF_TIME;
            g_prof.buf[g_prof.count++] = (U32)(t.u - g_prof.last.u);
            g_prof.buf[g_prof.count++] = (U32)(t.s - g_prof.last.s);
            g_prof.buf[g_prof.count++] = (U32)(t.r - g_prof.last.r);
        } else if (S_in_prof_process()) {
            PRINTF("@ %ld %ld %ld\n", t.u - g_prof.last.u, t.s - g_prof.last.s, t.r - g_prof.last.r);
            FLUSH();
        }
        g_prof.last = t;
    }

    CV *const cv = S_db_get_cv(GvSVn(ZN_DBsub));
    GV *const gv = cv && SvTYPE(cv) == SVt_PVCV ? CvGV(cv) : NULL;
    const char *pname = "(null)", *gname = "(null)";
    if (gv && isGV_with_GP(gv)) {
        HV *const stash = GvSTASH(gv);
        if (stash && HvNAME(stash))
            pname = HvNAME(stash);
        gname = GvNAME(gv);
    }
    SV *const key = g_prof.key;
    // The key is the raw bytes of the CV pointer followed by package::name. The address separates
    // subs that share a name, and the name separates subs that come to reuse an address. The
    // pointer may contain zero bytes, so the lookup goes by SvCUR and not by string length.
    Zarn_sv_setpvn(key, (const char *)&cv, sizeof(cv));
    Zarn_sv_catpv(key, pname);
    Zarn_sv_catpvn(key, "::", 2);
    Zarn_sv_catpv(key, gname);
    SV *const idsv = *Zarn_hv_fetch(g_prof.ids, SvPVX(key), (I32)SvCUR(key), 1);
    U32 id;
    // The fetch creates a missing entry, so a value without an integer means a sub not seen
    // before. Ids start at 1.
    if (!SvIOK(idsv)) {
        id = (U32)++g_prof.lastid;
        Zarn_sv_setiv(idsv, (IV)id);
        // The profiler's own END gets an id, but no name record and no entry mark, and is not
        // counted in total.
        if (cv == g_prof.end_cv)
            return;
        SV *const name = Zarn_newSVpvf("%s %s", pname, gname);
        // The array takes over the reference to name, so it is not released here.
        Zarn_av_store(g_prof.names, (I32)id, name);
        if (buffered) {
            g_prof.buf[g_prof.count++] = PROF_NEWID;
            g_prof.buf[g_prof.count++] = id;
            g_prof.buf[g_prof.count++] = 0;
            g_prof.buf[g_prof.count++] = 0;
        } else if (S_in_prof_process()) {
            S_write_newid(id);
            FLUSH();
        } else {
            ZN_zarndb = 0;
        }
    } else {
        id = (U32)SvIVX(idsv);
    }

    g_prof.total++;
    if (!buffered) {
        if (S_in_prof_process()) {
            S_write_mark(code, id);
            FLUSH();
        } else {
            ZN_zarndb = 0;
        }
    } else {
        g_prof.buf[g_prof.count++] = code;
        g_prof.buf[g_prof.count++] = id;
        if (g_prof.count > g_prof.buf_limit) {
            if (S_in_prof_process()) {
                S_flush_buffer();
            } else {
                // A child drops the records it has gathered and clears ZN_zarndb, which ends
                // profiling in that process only.
                g_prof.count = 0;
                ZN_zarndb = 0;
            }
        }
    }
}

/* Runs when the scope of a DB::sub call ends: a die leaves the depth
 * above what it was before the call. */
static void S_check_depth(void *p)
{
    const long need = (long)(IV)PTR2IV(p);
    if (need == g_prof.depth)
        return;
    if (g_prof.depth < need) {
        Zarn_warn("garbled call depth when profiling");
        return;
    }
    // One die mark for each abandoned level: with need 2 and depth 4, two marks are made. The
    // depth is corrected even after the profile has been closed.
    while (g_prof.depth > need) {
        if (g_prof.fp)
            S_prof_mark(PROF_DIE);
        g_prof.depth--;
    }
}

static void XS_DB_sub(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)items;
    const I32 gimme = GIMME_V;
    HV *const oldstash = ZN_curstash;
    SV *const dbsv = GvSVn(ZN_DBsub);
    CV *const target = S_db_get_cv(dbsv);

    // Registered with the depth before the increment. After a normal return the two values agree
    // and the destructor does nothing.
    SAVEDESTRUCTOR_X(S_check_depth, INT2PTR(void *, (IV)g_prof.depth));
    g_prof.depth++;
    if (g_prof.fp)
        S_prof_mark(PROF_ENTER);

    const I32 ss_ix = ZN_scopestack_ix;
    const I32 cx_ix = cxstack_ix;
    // dXSARGS took the mark off the stack; pushing it again hands the caller's arguments to the
    // target unchanged. G_NODEBUG keeps this one call from being routed back into DB::sub, which
    // would recurse without end.
    PUSHMARK(MARK);
    PUTBACK;
    const I32 count = Zarn_call_sv((SV *)target, gimme | G_NODEBUG);
    ZN_curstash = oldstash;
    if (ZN_scopestack_ix != ss_ix || cxstack_ix != cx_ix)
        Zarn_croak("panic: Devel::DProf inconsistent subroutine return");
    /* the results stand from ST(0) on */
    if (g_prof.fp)
        S_prof_mark(PROF_EXIT);
    g_prof.depth--;
    XSRETURN(count);
}

static void XS_DB_goto(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)items;
    if (ZN_DBsub && g_prof.fp)
        S_prof_mark(PROF_GOTO);
    XSRETURN_EMPTY;
}

static void XS_Devel__DProf_END(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    if (ZN_DBsub && g_prof.fp && S_in_prof_process()) {
        S_get_times(&g_prof.end);
        if (g_prof.buf_limit)
            S_flush_buffer();
        // Goes back to the blank field that the bootstrap reserved and overwrites its start. The
        // text has to stay shorter than 240 characters, or it would run into the PART2 line.
        S_check(Zarn_ZarnIO_seek(g_prof.fp, g_prof.toppos, SEEK_SET) < 0 ? -1 : 0);
        PRINTF("$rrun_utime=%ld; $rrun_stime=%ld; $rrun_rtime=%ld;",
               g_prof.end.u - g_prof.start.u - g_prof.wprof.u,
               g_prof.end.s - g_prof.start.s - g_prof.wprof.s,
               g_prof.end.r - g_prof.start.r - g_prof.wprof.r);
        PRINTF("\n$total_marks=%ld", g_prof.total);
        FLUSH();
        ZarnIO *const fp = g_prof.fp;
        // Cleared before the close, so that later marks and a second END see a closed profile.
        g_prof.fp = NULL;
        if (Zarn_ZarnIO_close(fp) != 0 && !g_prof.write_failed) {
            g_prof.write_failed = TRUE;
            Zarn_warn("DProf: write to '%s' failed, errno = %d", g_prof.out_name, errno);
        }
    }
    XSRETURN_EMPTY;
}

static void XS_Devel__DProf_NONESUCH(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    XSRETURN_EMPTY;
}

/* The cost of profiling a call: 10000 calls through DB::sub less 10000
 * calls that bypass it. */
static void S_measure(prof_times *over)
{
    const int save_limit = g_prof.buf_limit;
    const long save_total = g_prof.total;
    const U32 save_db = ZN_zarndb;
    HV *const save_stash = ZN_curstash;
    prof_times runs[2];
    // High enough that no flush happens while timing, since count returns to 0 after every 100
    // calls. The calibration marks are thereby discarded and never reach the file.
    g_prof.buf_limit = 1000000;
    ZN_zarndb = DPROF_DBFLAGS;
    for (int pass = 0; pass < 2; pass++) {
        // With ZN_debstash as current package the interpreter does not route calls through
        // DB::sub, so the second pass gives the bare cost. If the passes take 12 and 5 ticks, the
        // overhead is 7 ticks per 10000 calls.
        ZN_curstash = pass == 0 ? ZN_defstash : ZN_debstash;
        prof_times a, b;
        S_get_times(&a);
        for (int batch = 0; batch < 100; batch++) {
            g_prof.count = 0;
            for (int k = 0; k < 100; k++) {
                dSP;
                PUSHMARK(SP);
                PUTBACK;
                (void)Zarn_call_pv("Devel::DProf::NONESUCH_noxs", G_SCALAR | G_DISCARD);
            }
        }
        S_get_times(&b);
        runs[pass].u = b.u - a.u;
        runs[pass].s = b.s - a.s;
        runs[pass].r = b.r - a.r;
    }
    over->u = runs[0].u - runs[1].u;
    over->s = runs[0].s - runs[1].s;
    over->r = runs[0].r - runs[1].r;
    g_prof.count = 0;
    g_prof.buf_limit = save_limit;
    // Keeps the calibration calls out of the $total_marks figure.
    g_prof.total = save_total;
    ZN_zarndb = save_db;
    ZN_curstash = save_stash;
}

void boot_Devel__DProf(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "DProf.cpp";
    Zarn_xs_version_bootcheck(items, ax, "20080331.00", 11);
    g_prof.end_cv = Zarn_newXS("Devel::DProf::END", XS_Devel__DProf_END, file);
    Zarn_newXS("Devel::DProf::NONESUCH", XS_Devel__DProf_NONESUCH, file);

    g_prof.buf_limit = 16384;
    g_prof.capacity = 128;
    if (!ZN_DBsub)
        Zarn_croak("DProf: run zarn with -d to use DProf.\n");
    {
        const U8 save_dowarn = ZN_dowarn;
        // Silences the redefinition warning if DB::sub or DB::goto already exists.
        ZN_dowarn = 0;
        Zarn_newXS("DB::sub", XS_DB_sub, file);
        Zarn_newXS("DB::goto", XS_DB_goto, file);
        ZN_dowarn = save_dowarn;
    }
    if (ZN_DBsingle)
        Zarn_sv_setiv(ZN_DBsingle, 0);

    const char *const bufenv = getenv("ZARN_DPROF_BUFFER");
    if (bufenv)
        g_prof.buf_limit = atoi(bufenv);
    const char *const name = getenv("ZARN_DPROF_OUT_FILE_NAME");
    g_prof.out_name = Zarn_savepv(name ? name : "tmon.out");
    g_prof.fp = ZarnIO_open(g_prof.out_name, "w");
    if (!g_prof.fp)
        Zarn_croak("DProf: unable to write '%s', errno = %d\n", g_prof.out_name, errno);

    g_prof.ids = Zarn_newHV();
    g_prof.names = Zarn_newAV();
    g_prof.key = Zarn_newSV(256);
    g_prof.pid = getpid();
    // Needed even when the limit is 0, because S_measure switches buffering on for its calls.
    g_prof.buf = (U32 *)Zarn_safesysmalloc((MEM_SIZE)g_prof.capacity * sizeof(U32));
    g_prof.count = 0;

    PRINTF("#fOrTyTwO\n");
    PRINTF("$hz=%ld;\n", S_hz());
    PRINTF("$XS_VERSION='DProf %s';\n", "20080331.00");
    PRINTF("# All values are given in HZ\n");
    prof_times over;
    // Has to run with the file open: XS_DB_sub skips its marks while fp is null, and the overhead
    // would come out too low.
    S_measure(&over);
    PRINTF("$over_utime=%ld; $over_stime=%ld; $over_rtime=%ld;\n", over.u, over.s, over.r);
    PRINTF("$over_tests=10000;\n");
    // Remembers where the 240-column blank field begins; the run times and the mark total are
    // known only at END.
    g_prof.toppos = Zarn_ZarnIO_tell(g_prof.fp);
    PRINTF("%*s\n", 240, "");
    PRINTF("\n");
    PRINTF("PART2\n");
    FLUSH();

    // Read after the calibration and the header output, so neither counts as run time of the
    // program.
    S_get_times(&g_prof.start);
    g_prof.last = g_prof.start;
    ZN_zarndb = DPROF_DBFLAGS;
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C

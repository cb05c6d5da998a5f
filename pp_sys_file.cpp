/* pp_sys_file.cpp: the stat cache and the file tests, stat and lstat,
 * the time operators with their calendar conversion, the list operators
 * on files and processes (chmod, chown, unlink, utime, kill), and the
 * directory and file-system operators.
 */
#include "zarn.h"
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/times.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>
#include <ctype.h>

// The operators here pop operands from the interpreter stack and push a result; a failed call
// gives undef, 0 or an empty list and leaves the reason in errno. Stat, lstat and the file tests
// also talk to each other through one shared cache, so a later test can reuse what the previous
// call found instead of asking the kernel again. The time operators pass through a private
// calendar conversion that works outside the 32-bit range, and the list operators share one
// routine that counts successes.
ZN_START_EXTERN_C

/* the value macros name their operand twice: never hand them POPs */
static inline IV S_iv(SV *sv) { return SvIV(sv); }
static inline const char *S_pv(SV *sv) { return SvPV_nolen_const(sv); }


/* ---- the stat cache ---- */
struct stat ZN_statcache;
// These describe the last stat made: its return value, whether it was a stat or an lstat, and the
// handle it used (NULL when a name was used, which is then kept in ZN_statname). ZN_statcache
// holds usable data only while ZN_laststatval is not negative, so code that fills the cache must
// update the others with it. The start value of -1 makes a test on `_` fail before any stat has
// been done.
I32 ZN_laststatval = -1;
U16 ZN_laststype = OP_STAT;
GV *ZN_statgv;
struct tms ZN_timesbuf;

#define S_FTEST_AMG 66
#define S_TAINT_PROPER(f, s) (ZN_tainting ? Zarn_taint_proper(f, s) : (void)0)
/* an optional operand was given (the check routine counts them) */
#define S_DEFSV GvSVn(ZN_defgv)
// The low four bits of op_private hold the operand count, but they mean that only when the op has
// children, so both conditions are needed.
#define MAXARG_HAS_ARG() ((ZN_op->op_flags & OPf_KIDS) && (ZN_op->op_private & 15))
// These three macros return from the enclosing function and use its local sp, so a dSP must be in
// scope and the operands must already be popped.
#define RETPUSHYES   do { XPUSHs(&ZN_sv_yes); RETURN; } while (0)
#define RETPUSHNO    do { XPUSHs(&ZN_sv_no); RETURN; } while (0)
#define RETPUSHUNDEF do { XPUSHs(&ZN_sv_undef); RETURN; } while (0)

// Records which name the cache refers to. The SV is created on first use and then reused, and
// handle-based stats store an empty name so that a stale one is not left behind.
static void S_set_statname(const char *s, STRLEN len)
{
    if (!ZN_statname)
        ZN_statname = Zarn_newSV(0);
    Zarn_sv_setpvn(ZN_statname, s, len);
}

// Fills the cache from an open handle. The file stream is preferred over the directory stream when
// an IO has both. With neither, the call warns and stores -1, so later tests on `_` fail too
// rather than reading the previous file's data.
static I32 S_fstat_io(GV *gv, IO *io)
{
    ZN_laststype = OP_STAT;
    ZN_statgv = gv;
    S_set_statname("", 0);
    if (io) {
        if (IoIFP(io))
            return (ZN_laststatval = fstat(Zarn_ZarnIO_fileno(IoIFP(io)), &ZN_statcache));
        if (IoDIRP(io))
            return (ZN_laststatval = fstat(Zarn_my_dirfd(IoDIRP(io)), &ZN_statcache));
    }
    if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
        Zarn_doio_report_evil_fh(gv, io, ZN_op->op_type);
    return (ZN_laststatval = -1);
}

// Gives the file tests their stat result, from one of three sources: a glob stored in the op, the
// cache left by an inner stacked test, or a value popped from the stack. It returns the stat
// status and leaves the data in ZN_statcache. It writes the stack pointer back itself, so callers
// must take their dSP after the call, not before it.
I32 Zarn_my_stat(void)
{
    dSP;
    GV *gv;
    if (ZN_op->op_flags & OPf_REF) {
        // With OPf_REF the operand sits in the op and nothing is popped, so room for the result
        // has to be made here.
        EXTEND(sp, 1);
        PUTBACK;
        gv = cGVOP_gv;
        // ZN_defgv as operand stands for `_`: the cached status is returned and the cache stays
        // untouched.
        if (gv == ZN_defgv)
            return ZN_laststatval;
        return S_fstat_io(gv, GvIO(gv));
    }
    // An inner test has just filled the cache for the same file, and no operand remains on the
    // stack to pop.
    if (ZN_op->op_private & OPpFT_STACKED)
        return ZN_laststatval;
    SV *const sv = POPs;
    PUTBACK;
    if (isGV_with_GP(sv) || (SvROK(sv) && isGV_with_GP(SvRV(sv)))) {
        gv = isGV_with_GP(sv) ? (GV *)sv : (GV *)SvRV(sv);
        if (gv == ZN_defgv)
            return ZN_laststatval;
        return S_fstat_io(gv, GvIO(gv));
    }
    if (SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_PVIO)
        return S_fstat_io(NULL, (IO *)SvRV(sv));
    STRLEN len;
    const char *s = SvPV_const(sv, len);
    ZN_statgv = NULL;
    S_set_statname(s, len);
    // From here on the saved copy of the name is used; a stacked -T or -B later reopens the file
    // through that same ZN_statname.
    s = SvPVX_const(ZN_statname);
    ZN_laststype = OP_STAT;
    ZN_laststatval = stat(s, &ZN_statcache);
    // A failed name with a newline in it often comes from an input line that was not chomped,
    // hence the separate warning.
    if (ZN_laststatval < 0 && ckWARN(WARN_NEWLINE) && strchr(s, '\n'))
        Zarn_warner(packWARN(WARN_NEWLINE), "Unsuccessful %s on filename containing newline", "stat");
    return ZN_laststatval;
}

static const char *S_gv_name(GV *gv)
{
    if (!gv || !isGV_with_GP(gv))
        return "";
    return GvENAME(gv);
}

// Counterpart of Zarn_my_stat for -l. It accepts cached data only when an lstat produced it,
// because a plain stat follows symbolic links and its mode could never show one. An open handle
// has no link to look at, so an explicit handle in the op yields -1.
I32 Zarn_my_lstat(void)
{
    dSP;
    if (ZN_op->op_flags & OPf_REF) {
        EXTEND(sp, 1);
        PUTBACK;
        GV *const gv = cGVOP_gv;
        if (gv == ZN_defgv) {
            if (ZN_laststype != OP_LSTAT)
                Zarn_croak("The stat preceding -l _ wasn't an lstat");
            return ZN_laststatval;
        }
        if (ckWARN(WARN_IO))
            Zarn_warner(packWARN(WARN_IO), "Use of -l on filehandle %s", S_gv_name(gv));
        return (ZN_laststatval = -1);
    }
    if (ZN_op->op_private & OPpFT_STACKED) {
        /* the operand went to the inner test; only the cache is left */
        if (ZN_laststype != OP_LSTAT) {
            if (ckWARN(WARN_IO))
                Zarn_croak("The stat preceding -l _ wasn't an lstat");
            return (ZN_laststatval = -1);
        }
        return ZN_laststatval;
    }
    // The type is recorded before the operand is examined, so a following -l on `_` sees that the
    // last attempt was an lstat even when that attempt failed.
    ZN_laststype = OP_LSTAT;
    ZN_statgv = NULL;
    SV *const sv = POPs;
    PUTBACK;
    if (SvROK(sv) && isGV_with_GP(SvRV(sv)) && ckWARN(WARN_IO)) {
        Zarn_warner(packWARN(WARN_IO), "Use of -l on filehandle %s", S_gv_name((GV *)SvRV(sv)));
        return (ZN_laststatval = -1);
    }
    STRLEN len;
    const char *s = SvPV_const(sv, len);
    S_set_statname(s, len);
    s = SvPVX_const(ZN_statname);
    ZN_laststatval = lstat(s, &ZN_statcache);
    if (ZN_laststatval < 0 && ckWARN(WARN_NEWLINE) && strchr(s, '\n'))
        Zarn_warner(packWARN(WARN_NEWLINE), "Unsuccessful %s on filename containing newline", "lstat");
    return ZN_laststatval;
}

// Tells whether the process belongs to a group, looking first at the real or effective gid and
// then at the supplementary list. The list is fetched in two steps, a call with size 0 for the
// count and a second one for the data. If the second call fails, got is -1, the loop does not run
// and the answer is FALSE.
static bool S_ingroup(gid_t testgid, bool effective)
{
    if (testgid == (gid_t)(effective ? ZN_egid : ZN_gid))
        return TRUE;
    const int n = getgroups(0, NULL);
    if (n <= 0)
        return FALSE;
    gid_t *const gary = (gid_t *)Zarn_safesysmalloc(n * sizeof(gid_t));
    const int got = getgroups(n, gary);
    bool found = FALSE;
    for (int i = got - 1; i >= 0; i--)
        if (gary[i] == testgid) {
            found = TRUE;
            break;
        }
    Zarn_safesysfree(gary);
    return found;
}

// Decides access from mode bits already in a stat buffer. The mode argument is always given as the
// owner bit; shifting it by 3 or 6 yields the group or other bit, so 0400 becomes 040 or 04. Only
// the first matching class counts: for a file with mode 0604, a group member asking to read is
// tested against 040 and refused, although others may read.
bool Zarn_cando(mode_t mode, bool effective, const struct stat *statbufp)
{
    const int id = effective ? ZN_euid : ZN_uid;
    // The super-user may read and write regardless of the bits, but executing needs at least one x
    // bit in any class, or a directory.
    if (id == 0) {
        if (mode == S_IXUSR)
            return (statbufp->st_mode & 0111) || S_ISDIR(statbufp->st_mode);
        return TRUE;
    }
    if (statbufp->st_uid == (uid_t)id)
        return (statbufp->st_mode & mode) != 0;
    if (S_ingroup(statbufp->st_gid, effective))
        return (statbufp->st_mode & (mode >> 3)) != 0;
    return (statbufp->st_mode & (mode >> 6)) != 0;
}

/* access() with the effective ids, asked of the kernel directly rather
 * than by swapping real and effective ids around the call */
static int S_emulate_eaccess(const char *path, int mode)
{
    return faccessat(AT_FDCWD, path, mode, AT_EACCESS);
}

/* ---- the common prologue of the file tests ---- */

/* an overloaded file test answers for the object; returns true when it did */
static bool S_ft_amagic(char letter, OP **next)
{
    if (ZN_op->op_flags & OPf_REF)
        return FALSE;
    dSP;
    SV *const arg = TOPs;
    if (!SvAMAGIC(arg))
        return FALSE;
    // The overload handler receives the test's letter as its argument, so a single method can
    // serve all the file tests.
    SV *const tmp = Zarn_amagic_call(arg, Zarn_sv_2mortal(Zarn_newSVpvn(&letter, 1)), S_FTEST_AMG, AMGf_unary);
    if (!tmp)
        return FALSE;
    OP *const nx = ZN_op->op_next;
    // When another stacked test follows and this one succeeded, the object itself stays on the
    // stack, so the next test can call its overload as well. Otherwise the handler's answer
    // replaces the object; a false answer then ends the chain in S_ft_stacked_failed.
    if (!(nx && ZN_check[nx->op_type] == Zarn_ck_ftst && (nx->op_private & OPpFT_STACKED) && SvTRUE(tmp)))
        SETs(tmp);
    PUTBACK;
    *next = NORMAL;
    return TRUE;
}

/* a stacked test whose inner test failed keeps that result; returns true then */
static bool S_ft_stacked_failed(void)
{
    if (!(ZN_op->op_private & OPpFT_STACKED))
        return FALSE;
    dSP;
    // The inner result is a true value only if that test passed. A false one is left in place as
    // the result of the whole chain, while a true one is popped because the next test works from
    // the cache.
    if (sp == ZN_stack_base || !SvTRUE(TOPs))
        return TRUE;
    (void)POPs;
    PUTBACK;
    return FALSE;
}

// Start of a file test; it may return from the enclosing operator. The overload check has to come
// first: in a chain on an overloaded object the stack top is the object, which the stacked check
// would otherwise pop as if it were a plain true result.
#define FT_PROLOGUE(letter) do {                                        \
        OP *amnext_;                                                    \
        if (S_ft_amagic(letter, &amnext_))                              \
            return amnext_;                                             \
        if (S_ft_stacked_failed())                                      \
            return NORMAL;                                              \
    } while (0)

// One letter per file test, indexed by distance from OP_FTRREAD. The order must match the
// numbering of the opcodes from OP_FTRREAD to OP_FTBINARY, otherwise overloaded objects are asked
// about the wrong test.
static const char S_ft_letters[] = "RWXrwxesMACOozScbfdpugkltTB";

static char S_ft_letter(I32 type)
{
    if (type >= OP_FTRREAD && type <= OP_FTBINARY)
        return S_ft_letters[type - OP_FTRREAD];
    return '?';
}

/* ---- stat and lstat ---- */

OP *Zarn_pp_stat(void)
{
    dSP;
    GV *gv = NULL;
    IO *io = NULL;
    I32 gimme;
    I32 max = 13;
    // One function serves both opcodes. They differ in the system call used for names, in the
    // warnings for handles and in the demand that `_` come from an lstat.
    const bool is_lstat = ZN_op->op_type == OP_LSTAT;

    if (ZN_op->op_flags & OPf_REF) {
        gv = cGVOP_gv;
        if (is_lstat) {
            if (gv == ZN_defgv) {
                if (ZN_laststype != OP_LSTAT)
                    Zarn_croak("The stat preceding lstat() wasn't an lstat");
                goto have_result;
            }
            if (ckWARN(WARN_IO))
                Zarn_warner(packWARN(WARN_IO), "lstat() on filehandle %s", S_gv_name(gv));
        }
    do_fstat:
        // For `_` the cache is kept and only its status is looked at below. Any other handle
        // overwrites the cache, and on a handle that is not open the status becomes -1.
        if (gv != ZN_defgv) {
            ZN_laststype = OP_STAT;
            ZN_statgv = gv;
            S_set_statname("", 0);
            io = gv ? GvIO(gv) : NULL;
        // Entered directly for a reference to a bare IO, which has no glob; gv is NULL then and io
        // is already set.
        do_fstat_io:
            if (io && IoIFP(io))
                ZN_laststatval = fstat(Zarn_ZarnIO_fileno(IoIFP(io)), &ZN_statcache);
            else if (io && IoDIRP(io))
                ZN_laststatval = fstat(Zarn_my_dirfd(IoDIRP(io)), &ZN_statcache);
            else
                ZN_laststatval = -1;
        }
        if (ZN_laststatval < 0) {
            if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
                Zarn_doio_report_evil_fh(gv, io, ZN_op->op_type);
            // A max of 0 carries the failure to the end of the function: false in scalar context,
            // an empty list in list context.
            max = 0;
        }
    } else {
        SV *const sv = POPs;
        if (isGV_with_GP(sv)) {
            gv = (GV *)sv;
            goto do_fstat;
        }
        if (SvROK(sv) && isGV_with_GP(SvRV(sv))) {
            gv = (GV *)SvRV(sv);
            if (is_lstat && ckWARN(WARN_IO))
                Zarn_warner(packWARN(WARN_IO), "lstat() on filehandle %s", S_gv_name(gv));
            goto do_fstat;
        }
        if (SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_PVIO) {
            io = (IO *)SvRV(sv);
            if (is_lstat && ckWARN(WARN_IO))
                Zarn_warner(packWARN(WARN_IO), "lstat() on filehandle %s", "");
            gv = NULL;
            goto do_fstat_io;
        }
        STRLEN len;
        const char *s = SvPV_const(sv, len);
        S_set_statname(s, len);
        s = SvPVX_const(ZN_statname);
        ZN_statgv = NULL;
        // Storing the real opcode lets a later `lstat _` or `-l _` tell whether the cached data
        // describes the link itself or its target.
        ZN_laststype = ZN_op->op_type;
        ZN_laststatval = is_lstat ? lstat(s, &ZN_statcache) : stat(s, &ZN_statcache);
        if (ZN_laststatval < 0) {
            if (ckWARN(WARN_NEWLINE) && strchr(s, '\n'))
                Zarn_warner(packWARN(WARN_NEWLINE), "Unsuccessful %s on filename containing newline", "stat");
            max = 0;
        }
    }
    goto results;
have_result:
    if (ZN_laststatval < 0)
        max = 0;
results:
    gimme = GIMME_V;
    // Scalar context gets only success or failure, and void context pushes nothing.
    if (gimme != G_ARRAY) {
        if (gimme != G_VOID)
            XPUSHs(boolSV(max));
        RETURN;
    }
    if (max) {
        const struct stat *const st = &ZN_statcache;
        // All 13 slots are reserved at once because mPUSHs does not check for room. The order of
        // the pushes is the order of the returned list, so it must not change.
        EXTEND(sp, max);
        mPUSHs(Zarn_newSViv((IV)st->st_dev));
        mPUSHs(Zarn_newSViv((IV)(I32)st->st_ino));
        mPUSHs(Zarn_newSVuv((UV)st->st_mode));
        mPUSHs(Zarn_newSVuv((UV)st->st_nlink));
        mPUSHs(Zarn_newSViv((IV)st->st_uid));
        mPUSHs(Zarn_newSViv((IV)st->st_gid));
        mPUSHs(Zarn_newSViv((IV)st->st_rdev));
        // The size goes out as a floating value, so a size too wide for the integer type still
        // gets through, exact up to 2 to the 53rd with IEEE doubles.
        mPUSHs(Zarn_newSVnv((NV)st->st_size));
        mPUSHs(Zarn_newSViv((IV)st->st_atime));
        mPUSHs(Zarn_newSViv((IV)st->st_mtime));
        mPUSHs(Zarn_newSViv((IV)st->st_ctime));
        mPUSHs(Zarn_newSVuv((UV)st->st_blksize));
        mPUSHs(Zarn_newSVuv((UV)st->st_blocks));
    }
    RETURN;
}

/* ---- the file tests ---- */

OP *Zarn_pp_ftrread(void)
{
    // Serves the six permission tests. The switch picks the mode bit and the real or effective
    // ids, with the defaults covering OP_FTRREAD. The answer then comes either from the kernel or
    // from Zarn_cando over the cached mode.
    int access_mode = R_OK;
    mode_t stat_mode = S_IRUSR;
    bool effective = FALSE;
    switch (ZN_op->op_type) {
    case OP_FTRREAD: break;
    case OP_FTRWRITE: access_mode = W_OK; stat_mode = S_IWUSR; break;
    case OP_FTREXEC: access_mode = X_OK; stat_mode = S_IXUSR; break;
    case OP_FTEREAD: effective = TRUE; break;
    case OP_FTEWRITE: access_mode = W_OK; stat_mode = S_IWUSR; effective = TRUE; break;
    case OP_FTEEXEC: access_mode = X_OK; stat_mode = S_IXUSR; effective = TRUE; break;
    }
    FT_PROLOGUE(S_ft_letter(ZN_op->op_type));
    // Under this flag the kernel decides, which takes account of things mode bits don't show, such
    // as ACLs or a read-only mount. This path does not fill the stat cache, and a refusal gives
    // undef with errno set.
    if (ZN_op->op_private & OPpFT_ACCESS) {
        dSP;
        const char *const name = S_pv(POPs);
        const int r = effective ? S_emulate_eaccess(name, access_mode) : access(name, access_mode);
        if (r == 0)
            RETPUSHYES;
        if (r < 0)
            RETPUSHUNDEF;
        RETPUSHNO;
    }
    const I32 result = Zarn_my_stat();
    // Taken only now, since Zarn_my_stat has popped the operand and moved the global stack
    // pointer.
    dSP;
    if (result < 0)
        RETPUSHUNDEF;
    if (Zarn_cando(stat_mode, effective, &ZN_statcache))
        RETPUSHYES;
    RETPUSHNO;
}

// Tests that yield a value instead of a plain yes or no: size and the three ages, with existence
// handled first. They share the target SV, which is overwritten on each execution of the op.
OP *Zarn_pp_ftis(void)
{
    const I32 type = ZN_op->op_type;
    FT_PROLOGUE(S_ft_letter(type));
    const I32 result = Zarn_my_stat();
    dSP;
    if (result < 0)
        RETPUSHUNDEF;
    if (type == OP_FTIS)
        RETPUSHYES;
    dTARGET;
    if (type == OP_FTSIZE) {
        const Off_t size = ZN_statcache.st_size;
        // The round trip through IV shows whether the size fits an integer; if it doesn't, the
        // value is stored as floating point.
        if (size == (Off_t)(IV)size)
            Zarn_sv_setiv(targ, (IV)size);
        else
            Zarn_sv_setnv(targ, (NV)size);
    } else {
        const time_t when = type == OP_FTMTIME ? ZN_statcache.st_mtime
                          : type == OP_FTATIME ? ZN_statcache.st_atime : ZN_statcache.st_ctime;
        // Age in days relative to ZN_basetime, not to the present moment. A file changed 43200
        // seconds before it gives 0.5, and one changed afterwards gives a negative number.
        Zarn_sv_setnv(targ, ((NV)ZN_basetime - (NV)when) / 86400.0);
    }
    XPUSHTARG;
    RETURN;
}

// Yes-or-no tests that a single stat buffer can answer. Since Zarn_my_stat follows symbolic links
// for names, the type tests describe the target of a link. A failed stat gives undef, which
// differs from the false value for a file that exists but doesn't match.
OP *Zarn_pp_ftrowned(void)
{
    const I32 type = ZN_op->op_type;
    FT_PROLOGUE(S_ft_letter(type));
    const I32 result = Zarn_my_stat();
    dSP;
    if (result < 0)
        RETPUSHUNDEF;
    const mode_t m = ZN_statcache.st_mode;
    bool r = FALSE;
    switch (type) {
    case OP_FTROWNED: r = ZN_statcache.st_uid == (uid_t)ZN_uid; break;
    case OP_FTEOWNED: r = ZN_statcache.st_uid == (uid_t)ZN_euid; break;
    case OP_FTZERO: r = ZN_statcache.st_size == 0; break;
    case OP_FTSOCK: r = S_ISSOCK(m); break;
    case OP_FTCHR: r = S_ISCHR(m); break;
    case OP_FTBLK: r = S_ISBLK(m); break;
    case OP_FTFILE: r = S_ISREG(m); break;
    case OP_FTDIR: r = S_ISDIR(m); break;
    case OP_FTPIPE: r = S_ISFIFO(m); break;
    case OP_FTSUID: r = (m & S_ISUID) != 0; break;
    case OP_FTSGID: r = (m & S_ISGID) != 0; break;
    case OP_FTSVTX: r = (m & S_ISVTX) != 0; break;
    }
    if (r)
        RETPUSHYES;
    RETPUSHNO;
}

// Handles -l apart from the other tests because it needs lstat data. It repeats the prologue by
// hand: a false inner result is kept, a true one is popped, and Zarn_my_lstat then checks whether
// the cache is fit for the question.
OP *Zarn_pp_ftlink(void)
{
    {
        OP *amnext;
        if (S_ft_amagic('l', &amnext))
            return amnext;
    }
    /* a stacked -l still asks the cache through my_lstat */
    if (ZN_op->op_private & OPpFT_STACKED) {
        dSP;
        if (!SvTRUE(TOPs))
            return NORMAL;
        (void)POPs;
        PUTBACK;
    }
    const I32 result = Zarn_my_lstat();
    dSP;
    if (result < 0)
        RETPUSHUNDEF;
    if (S_ISLNK(ZN_statcache.st_mode))
        RETPUSHYES;
    RETPUSHNO;
}

// Asks about a descriptor, not a file, so it neither reads nor changes the stat cache. The operand
// is a handle or a string, and a string is looked up as a handle name first.
OP *Zarn_pp_fttty(void)
{
    FT_PROLOGUE('t');
    dSP;
    GV *gv = NULL;
    SV *name = NULL;
    int fd = -1;
    if (ZN_op->op_flags & OPf_REF)
        gv = cGVOP_gv;
    else {
        SV *const sv = POPs;
        if (isGV_with_GP(sv))
            gv = (GV *)sv;
        else if (SvROK(sv) && isGV_with_GP(SvRV(sv)))
            gv = (GV *)SvRV(sv);
        else {
            name = sv;
            STRLEN len;
            const char *const s = SvPV_const(sv, len);
            gv = Zarn_gv_fetchpvn_flags(s, len, 0, SVt_PVIO);
        }
    }
    IO *const io = gv ? GvIO(gv) : NULL;
    // Only when no open input handle was found is a string starting with a digit taken as a
    // descriptor number, so "0" tests standard input. Anything else gives undef.
    if (io && IoIFP(io))
        fd = Zarn_ZarnIO_fileno(IoIFP(io));
    else if (name && SvOK(name) && isDIGIT(*SvPV_nolen_const(name)))
        fd = atoi(SvPV_nolen_const(name));
    else
        RETPUSHUNDEF;
    if (isatty(fd))
        RETPUSHYES;
    RETPUSHNO;
}

// Guesses whether the content is text or binary from one block of at most 512 bytes. A handle is
// judged by what lies in its buffer, so its read position is kept; a name is opened, read once and
// closed. Both ways end in the same byte count, and -T and -B give opposite answers except for
// empty input, which satisfies both.
OP *Zarn_pp_fttext(void)
{
    const bool is_text = ZN_op->op_type == OP_FTTEXT;
    FT_PROLOGUE(is_text ? 'T' : 'B');
    dSP;
    GV *gv = NULL;
    SV *sv = NULL;
    char tbuf[512];
    const unsigned char *s;
    SSize_t len;

    if (ZN_op->op_flags & OPf_REF)
        gv = cGVOP_gv;
    else if (ZN_op->op_private & OPpFT_STACKED) {
        /* the inner test examined the name or handle now in the cache */
        if (ZN_statgv)
            gv = ZN_statgv;
        else
            sv = ZN_statname;
    } else {
        sv = POPs;
        if (isGV_with_GP(sv))
            gv = (GV *)sv;
        else if (SvROK(sv) && isGV_with_GP(SvRV(sv)))
            gv = (GV *)SvRV(sv);
    }
    PUTBACK;

    IO *io = NULL;
    if (gv) {
        if (gv == ZN_defgv) {
            // For `_` the content has to be read anew, since the cache holds only stat data:
            // through the remembered handle if there was one, otherwise by opening the remembered
            // name.
            if (ZN_statgv)
                io = GvIO(ZN_statgv);
            else {
                gv = NULL;
                sv = ZN_statname;
                goto really_filename;
            }
        } else {
            ZN_statgv = gv;
            // Marks the cache as failed before the handle is checked, so an unopened handle does
            // not leave the previous file's data looking current.
            ZN_laststatval = -1;
            S_set_statname("", 0);
            io = GvIO(gv);
        }
        if (!io || !IoIFP(io)) {
            if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
                Zarn_doio_report_evil_fh(gv, io, ZN_op->op_type);
            errno = EBADF;
            RETPUSHUNDEF;
        }
        ZarnIO *const fp = IoIFP(io);
        // Without access to the stream's buffer the bytes could not be examined without consuming
        // them, so such a build refuses the test.
        if (!ZarnIO_has_base(fp))
            Zarn_die("-T and -B not implemented on filehandles");
        ZN_laststatval = fstat(Zarn_ZarnIO_fileno(fp), &ZN_statcache);
        if (ZN_laststatval < 0)
            RETPUSHUNDEF;
        // A directory counts as binary: -T answers no and -B answers yes.
        if (S_ISDIR(ZN_statcache.st_mode)) {
            if (is_text)
                RETPUSHNO;
            RETPUSHYES;
        }
        // Reading one character makes the stream fill its empty buffer, and pushing it back
        // restores the position.
        if (Zarn_ZarnIO_get_cnt(fp) <= 0) {
            const int ch = ZarnIO_getc(fp);
            if (ch != EOF)
                (void)ZarnIO_ungetc(fp, ch);
        }
        // Still nothing buffered means end of file, and empty input passes both tests.
        if (Zarn_ZarnIO_get_cnt(fp) <= 0)
            RETPUSHYES;
        len = Zarn_ZarnIO_get_bufsiz(fp);
        // Examination starts at the base of the buffer, not at the current read position, so bytes
        // already consumed by the program can count as well.
        s = (const unsigned char *)Zarn_ZarnIO_get_base(fp);
        if (len > 512)
            len = 512;
    } else {
    really_filename: {
            STRLEN nlen;
            const char *name = sv ? SvPV_const(sv, nlen) : "";
            // When the operand already is ZN_statname, copying it onto itself is avoided.
            if (sv != ZN_statname)
                S_set_statname(name, strlen(name));
            name = SvPVX_const(ZN_statname);
            ZN_statgv = NULL;
            ZN_laststype = OP_STAT;
            ZarnIO *const fp = ZarnIO_open(name, "r");
            if (!fp) {
                if (ckWARN(WARN_NEWLINE) && strchr(name, '\n'))
                    Zarn_warner(packWARN(WARN_NEWLINE),
                                "Unsuccessful %s on filename containing newline", "open");
                RETPUSHUNDEF;
            }
            ZN_laststatval = fstat(Zarn_ZarnIO_fileno(fp), &ZN_statcache);
            if (ZN_laststatval < 0) {
                (void)Zarn_ZarnIO_close(fp);
                RETPUSHUNDEF;
            }
            // Binary mode keeps layers from translating the bytes, so the count below sees the
            // file's raw content.
            ZarnIO_binmode(fp, '<', 0, NULL);
            len = Zarn_ZarnIO_read(fp, tbuf, sizeof(tbuf));
            (void)Zarn_ZarnIO_close(fp);
            // Nothing read means an empty file, which passes both tests, or a directory, which
            // fails -T.
            if (len <= 0) {
                if (S_ISDIR(ZN_statcache.st_mode) && is_text)
                    RETPUSHNO;
                RETPUSHYES;
            }
            s = (const unsigned char *)tbuf;
        }
    }

    {
        const bool in_locale = (CopHINTS_get(ZN_curcop) & HINT_LOCALE) != 0;
        // Counts bytes unusual in text. Line breaks, tabs, backspace, form feed and escape (27)
        // are accepted, other control characters are not.
        SSize_t odd = 0;
        for (SSize_t i = 0; i < len; i++) {
            const unsigned char c = s[i];
            // One NUL settles the matter: adding the full length makes odd * 3 exceed len whatever
            // else was seen.
            if (!c) {
                odd += len;
                break;
            }
            if (c >= 128) {
                if (in_locale && isalpha(c))
                    continue;
                // A possible UTF-8 lead byte. If all its continuation bytes are in 0x80 to 0xBF
                // the whole character is skipped as text: 0xC3 0xA9 advances i by one here and by
                // one more in the loop header. A broken sequence counts its lead byte as odd.
                if (c >= 0xC0 && c <= 0xFD) {
                    const int ulen = ZN_utf8skip[c];
                    if (ulen < len - i) {
                        int j;
                        for (j = 1; j < ulen; j++)
                            if (s[i + j] < 0x80 || s[i + j] > 0xBF)
                                break;
                        if (j == ulen) {
                            i += ulen - 1;
                            continue;
                        }
                    }
                }
                odd++;
            } else if (c < 32 && c != '\n' && c != '\r' && c != '\b' && c != '\t' && c != '\f'
                       && c != 27)
                odd++;
        }
        // The local stack pointer is reloaded, in case the I/O calls above moved the stack.
        SPAGAIN;
        // More than a third odd bytes means binary. With 512 bytes, 170 odd ones give 510 and the
        // block is text, while 171 give 513 and it is binary. Comparing with is_text turns the one
        // condition into the answer for either operator.
        if ((odd * 3 > len) == is_text)
            RETPUSHNO;
        RETPUSHYES;
    }
}

/* ---- calendar time ---- */

struct S_TM {
    // Same conventions as the C library's struct tm: tm_year counts from 1900, and tm_mon, tm_wday
    // and tm_yday start at 0.
    int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
};

// In this table and the next two, the first index is the result of S_is_leap, so that function
// must return exactly 0 or 1.
static const int S_days_in_month[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};
static const int S_julian_days_by_month[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};
static const int S_length_of_year[2] = {365, 366};
static const int S_safe_years[28] = {
    2016, 2017, 2018, 2019, 2020, 2021, 2022, 2023, 2024, 2025, 2026, 2027, 2028, 2029,
    2030, 2031, 2032, 2033, 2034, 2035, 2036, 2037, 2010, 2011, 2012, 2013, 2014, 2015,
};
#define S_DAYS_IN_GREGORIAN_CYCLE 146097
#define S_YEARS_IN_GREGORIAN_CYCLE 400

// Takes the year as an offset from 1900, so 100 means 2000 and is a leap year, while 200 means
// 2100 and is not.
static int S_is_leap(double y)
{
    const double full = y + 1900;
    return (fmod(full, 400) == 0 || (fmod(full, 4) == 0 && fmod(full, 100) != 0)) ? 1 : 0;
}

// Converts seconds since 1970 to UTC calendar fields, using doubles so that the range is not tied
// to time_t. The time of day is split off first, then whole days are turned into year, month and
// day. The value must be whole and within the bounds that Zarn_pp_gmtime checks, so that the year
// fits an int.
static struct S_TM *S_gmtime64_r(double t, struct S_TM *p)
{
    p->tm_isdst = 0;
    int v_tm_sec = (int)fmod(t, 60.0);
    t = t >= 0 ? floor(t / 60.0) : ceil(t / 60.0);
    int v_tm_min = (int)fmod(t, 60.0);
    t = t >= 0 ? floor(t / 60.0) : ceil(t / 60.0);
    int v_tm_hour = (int)fmod(t, 24.0);
    double days = t >= 0 ? floor(t / 24.0) : ceil(t / 24.0);
    // fmod and ceil round towards zero, so times before 1970 leave negative parts that borrow from
    // the next unit. For t = -1 the seconds become 59, the minutes 59 and the hours 23, and days
    // drops to -1, the last second of 1969. The borrowing must run from seconds to hours.
    if (v_tm_sec < 0) {
        v_tm_sec += 60;
        v_tm_min--;
    }
    if (v_tm_min < 0) {
        v_tm_min += 60;
        v_tm_hour--;
    }
    if (v_tm_hour < 0) {
        v_tm_hour += 24;
        days--;
    }
    // Day 0, 1 January 1970, was a Thursday, which is 4 when Sunday is 0.
    int v_tm_wday = (int)fmod(days + 4, 7.0);
    if (v_tm_wday < 0)
        v_tm_wday += 7;
    double year = 70;
    double m = days;
    // A shortcut for recent dates: 13879 days after the start of 1970 is 1 January 2008 (38 * 365
    // plus 9 leap days), so the year loop can start there.
    if (m >= 13879) {
        year = 108;
        m -= 13879;
    }
    int leap, month;
    if (m >= 0) {
        // Whole 400-year cycles are taken off in one step, because the calendar repeats after
        // them; without this, distant dates would loop over every single year.
        const double cycles = floor(m / S_DAYS_IN_GREGORIAN_CYCLE);
        if (cycles) {
            m -= cycles * S_DAYS_IN_GREGORIAN_CYCLE;
            year += cycles * S_YEARS_IN_GREGORIAN_CYCLE;
        }
        leap = S_is_leap(year);
        while (m >= S_length_of_year[leap]) {
            m -= S_length_of_year[leap];
            year++;
            leap = S_is_leap(year);
        }
        month = 0;
        while (m >= S_days_in_month[leap][month]) {
            m -= S_days_in_month[leap][month];
            month++;
        }
    } else {
        // Before 1970 the count runs backwards from the end of 1969. For m = -1 the search ends in
        // December with m = -1 + 31 = 30, which gives mday 31 and yday 334 + 30 = 364.
        year--;
        // The cycles are chosen so that m stays negative, as the loops below expect. For m = -1
        // this steps one cycle forward, and the year loop then walks back to 1969.
        const double cycles = ceil(m / S_DAYS_IN_GREGORIAN_CYCLE + 1);
        if (cycles) {
            m -= cycles * S_DAYS_IN_GREGORIAN_CYCLE;
            year += cycles * S_YEARS_IN_GREGORIAN_CYCLE;
        }
        leap = S_is_leap(year);
        while (m < -S_length_of_year[leap]) {
            m += S_length_of_year[leap];
            year--;
            leap = S_is_leap(year);
        }
        month = 11;
        while (m < -S_days_in_month[leap][month]) {
            m += S_days_in_month[leap][month];
            month--;
        }
        m += S_days_in_month[leap][month];
    }
    p->tm_year = (int)year;
    p->tm_mon = month;
    p->tm_mday = (int)m + 1;
    p->tm_yday = S_julian_days_by_month[leap][month] + (int)m;
    p->tm_sec = v_tm_sec;
    p->tm_min = v_tm_min;
    p->tm_hour = v_tm_hour;
    p->tm_wday = v_tm_wday;
    return p;
}

static double S_timegm64(const struct S_TM *date)
{
    double days = 0;
    int year;
    if (date->tm_year > 70) {
        for (year = 70; year < date->tm_year; year++)
            days += S_length_of_year[S_is_leap(year)];
    } else if (date->tm_year < 70) {
        for (year = 69; year >= date->tm_year; year--)
            days -= S_length_of_year[S_is_leap(year)];
    }
    days += S_julian_days_by_month[S_is_leap(date->tm_year)][date->tm_mon];
    days += date->tm_mday - 1;
    return days * 86400.0 + date->tm_hour * 3600 + date->tm_min * 60 + date->tm_sec;
}

// Century years that are not leap years, such as 1900 and 2100; these break the 28-year
// repetition. Here the year is the full number, not an offset from 1900.
static int S_is_exception_century(int year)
{
    return (year % 100 == 0) && !(year % 400 == 0);
}

// Corrects for the leap days dropped between 2000 and the given year. Each one sets weekdays back
// by one, as a step of 16 years does: 16 + 4 leap days = 20 days, or 6 modulo 7, with the
// leap-year phase unchanged. For 2101 the difference is 100, one exception, so the offset is 16.
static int S_cycle_offset(int year)
{
    const int start_year = 2000;
    int year_diff = year - start_year;
    // Lowering the difference by one makes a century's missing leap day count only from the
    // following year on, so 2100 still gets offset 0.
    if (year > start_year)
        year_diff--;
    const int exceptions = year_diff / 100 - year_diff / 400;
    return exceptions * 16;
}

// Finds a year from 2010 to 2037 with the same weekdays and length as the given full year. 2040
// gives index 24, which is 2012: both are leap years that begin on a Sunday. S_localtime64_r uses
// it where localtime() itself may not reach.
static int S_safe_year(int year)
{
    int year_cycle = year + S_cycle_offset(year);
    // A non-leap century year sits where the cycle expects a leap year, so it needs a shift of its
    // own. For 2100, 2100 + 11 modulo 28 is 11, giving 2027; both are common years starting on a
    // Friday.
    if (S_is_exception_century(year))
        year_cycle += 11;
    if (S_is_exception_century(year - 1))
        year_cycle += 17;
    year_cycle %= 28;
    // The remainder is negative for a negative year, which would index before the table.
    if (year_cycle < 0)
        year_cycle += 28;
    return S_safe_years[year_cycle];
}

// Copies field by field because struct tm may have extra members or another order on some
// platforms. A null source gives all zeros.
static void S_copy_little_tm_to_big_TM(const struct tm *src, struct S_TM *dest)
{
    if (!src) {
        memset(dest, 0, sizeof(*dest));
        return;
    }
    dest->tm_sec = src->tm_sec;
    dest->tm_min = src->tm_min;
    dest->tm_hour = src->tm_hour;
    dest->tm_mday = src->tm_mday;
    dest->tm_mon = src->tm_mon;
    dest->tm_year = src->tm_year;
    dest->tm_wday = src->tm_wday;
    dest->tm_yday = src->tm_yday;
    dest->tm_isdst = src->tm_isdst;
}

// Copies the result out at once, since localtime() returns static storage that the next call
// overwrites. On failure the result is zeroed, so a caller that ignores the NULL still reads
// defined values.
static struct tm *S_localtime_r(time_t clock, struct tm *result)
{
    const struct tm *const static_result = localtime(&clock);
    if (!static_result) {
        memset(result, 0, sizeof(*result));
        return NULL;
    }
    *result = *static_result;
    return result;
}

// Local time for any second in the accepted range. Times that fit 32 bits go straight to the C
// library. For others the UTC year is swapped for an equivalent safe one, the library applies the
// zone and daylight rules to that date, and the real year is put back.
static struct S_TM *S_localtime64_r(double t, struct S_TM *local_tm)
{
    struct tm safe_date;
    if (t >= -2147483648.0 && t <= 2147483647.0) {
        (void)S_localtime_r((time_t)t, &safe_date);
        S_copy_little_tm_to_big_TM(&safe_date, local_tm);
        return local_tm;
    }
    struct S_TM gm_tm;
    S_gmtime64_r(t, &gm_tm);
    // Saved before the year is replaced, because it has to be restored after the conversion.
    const int orig_year = gm_tm.tm_year;
    if (gm_tm.tm_year > 137 || gm_tm.tm_year < 70)
        gm_tm.tm_year = S_safe_year(gm_tm.tm_year + 1900) - 1900;
    const double safe_time = S_timegm64(&gm_tm);
    if (!S_localtime_r((time_t)safe_time, &safe_date))
        return NULL;
    S_copy_little_tm_to_big_TM(&safe_date, local_tm);
    local_tm->tm_year = orig_year;
    // The zone shift can carry the date over New Year. For 03:00 UTC on 1 January 2050 in a zone
    // five hours behind, the local month is 11 and the UTC month 0, so the difference is 11 and
    // the year becomes 2049. A difference of -11 is the same step forward.
    const int month_diff = local_tm->tm_mon - gm_tm.tm_mon;
    if (month_diff == 11)
        local_tm->tm_year--;
    if (month_diff == -11)
        local_tm->tm_year++;
    if (!S_is_leap(local_tm->tm_year) && local_tm->tm_yday == 365)
        local_tm->tm_yday--;
    return local_tm;
}

static const char *const S_dayname[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static const char *const S_monname[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Inputs outside these limits are refused before conversion. They lie roughly 2.147 billion years
// either side of 1970, which keeps tm_year within a 32-bit int.
#define S_TIME_LOWER_BOUND -67768100567755200.0
#define S_TIME_UPPER_BOUND 67767976233316800.0

OP *Zarn_pp_gmtime(void)
{
    dSP;
    const char *const opname = ZN_op->op_type == OP_LOCALTIME ? "localtime" : "gmtime";
    double when;
    struct S_TM tmbuf;
    struct S_TM *err = NULL;
    const I32 gimme = GIMME_V;

    if (MAXARG_HAS_ARG()) {
        SV *const arg = POPs;
        const NV input = SvNV(arg);
        // Fractions round down, not towards zero, so -0.5 means second -1, the last one of 1969.
        when = floor(input);
        if (when != when && ckWARN(WARN_OVERFLOW))
            Zarn_warner(packWARN(WARN_OVERFLOW), "%s(%.0f) too large", opname, when);
    } else
        when = (double)time(NULL);

    // Only a NaN differs from itself. It must be caught first, since both range comparisons below
    // are false for it and it would reach the conversion.
    if (when != when)
        err = NULL;
    else if (when < S_TIME_LOWER_BOUND) {
        if (ckWARN(WARN_OVERFLOW))
            Zarn_warner(packWARN(WARN_OVERFLOW), "%s(%.0f) too small", opname, when);
    } else if (when > S_TIME_UPPER_BOUND) {
        if (ckWARN(WARN_OVERFLOW))
            Zarn_warner(packWARN(WARN_OVERFLOW), "%s(%.0f) too large", opname, when);
    } else if (ZN_op->op_type == OP_LOCALTIME)
        err = S_localtime64_r(when, &tmbuf);
    else
        err = S_gmtime64_r(when, &tmbuf);

    if (!err && ckWARN(WARN_OVERFLOW))
        Zarn_warner(packWARN(WARN_OVERFLOW), "%s(%.0f) failed", opname, when);

    if (gimme != G_ARRAY) {
        if (!err)
            RETPUSHUNDEF;
        char buf[128];
        // The name tables are indexed by the converted fields, so this runs only after a
        // successful conversion. Time 0 in UTC gives "Thu Jan  1 00:00:00 1970"; the year is added
        // as a double so that adding 1900 cannot overflow an int.
        snprintf(buf, sizeof(buf), "%s %s %2d %02d:%02d:%02d %.0f", S_dayname[tmbuf.tm_wday],
                 S_monname[tmbuf.tm_mon], tmbuf.tm_mday, tmbuf.tm_hour, tmbuf.tm_min,
                 tmbuf.tm_sec, (double)tmbuf.tm_year + 1900);
        mXPUSHs(Zarn_newSVpv(buf, 0));
        RETURN;
    }
    // On failure the list is empty. Unlike the string form, the list returns the year as an offset
    // from 1900 and the month from 0.
    if (err) {
        EXTEND(sp, 9);
        mPUSHs(Zarn_newSViv(tmbuf.tm_sec));
        mPUSHs(Zarn_newSViv(tmbuf.tm_min));
        mPUSHs(Zarn_newSViv(tmbuf.tm_hour));
        mPUSHs(Zarn_newSViv(tmbuf.tm_mday));
        mPUSHs(Zarn_newSViv(tmbuf.tm_mon));
        mPUSHs(Zarn_newSVnv((NV)tmbuf.tm_year));
        mPUSHs(Zarn_newSViv(tmbuf.tm_wday));
        mPUSHs(Zarn_newSViv(tmbuf.tm_yday));
        mPUSHs(Zarn_newSViv(tmbuf.tm_isdst));
    }
    RETURN;
}

OP *Zarn_pp_time(void)
{
    dSP;
    dTARGET;
    XPUSHi((IV)time(NULL));
    RETURN;
}

// Reports CPU times in seconds by dividing the clock ticks by the tick rate, which comes from
// sysconf when ZN_clocktick is not set. Scalar context gets only the process's own user time.
OP *Zarn_pp_tms(void)
{
    dSP;
    (void)times(&ZN_timesbuf);
    const NV tick = ZN_clocktick > 0 ? (NV)ZN_clocktick : (NV)sysconf(_SC_CLK_TCK);
    EXTEND(sp, 4);
    mPUSHs(Zarn_newSVnv((NV)ZN_timesbuf.tms_utime / tick));
    if (GIMME_V == G_ARRAY) {
        mPUSHs(Zarn_newSVnv((NV)ZN_timesbuf.tms_stime / tick));
        mPUSHs(Zarn_newSVnv((NV)ZN_timesbuf.tms_cutime / tick));
        mPUSHs(Zarn_newSVnv((NV)ZN_timesbuf.tms_cstime / tick));
    }
    RETURN;
}

// Sets the alarm and returns the seconds that were left on the previous one. Without an operand
// the value is 0, which cancels a pending alarm.
OP *Zarn_pp_alarm(void)
{
    dSP;
    dTARGET;
    const int secs = MAXARG_HAS_ARG() ? (int)S_iv(POPs) : 0;
    const int left = (int)alarm((unsigned int)secs);
    if (left < 0)
        RETPUSHUNDEF;
    XPUSHi(left);
    RETURN;
}

// Returns the whole seconds that really passed, measured by the clock, because a signal can end
// the sleep early. Without an operand it waits until a signal arrives.
OP *Zarn_pp_sleep(void)
{
    dSP;
    dTARGET;
    const time_t lasttime = time(NULL);
    if (MAXARG_HAS_ARG()) {
        const I32 duration = (I32)S_iv(POPs);
        sleep((unsigned int)duration);
    } else
        pause();
    const time_t when = time(NULL);
    XPUSHi((IV)(when - lasttime));
    RETURN;
}

/* ---- list operators on files and processes ---- */

/* the glob of a handle item, or NULL for a name */
static GV *S_item_gv(SV *sv)
{
    if (isGV_with_GP(sv))
        return (GV *)sv;
    if (SvROK(sv) && isGV_with_GP(SvRV(sv)))
        return (GV *)SvRV(sv);
    if (SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_PVIO)
        return Zarn_gv_of_io((IO *)SvRV(sv));
    return NULL;
}

// Checked again after each value is read and right before each system call, so that a ZN_tainted
// set in the meantime still counts. It relies on a local named what.
#define APPLY_TAINT_PROPER() do {                                       \
        if (ZN_tainted && ZN_tainting)                                  \
            Zarn_taint_proper(NULL, what);                              \
    } while (0)

// Runs one operator over the items between mark and sp, where mark points just below the first. It
// returns how many items succeeded: tot starts as the number of targets and drops by one per
// failure, so one bad item does not stop the rest. errno is left from the last call that failed.
I32 Zarn_apply(I32 type, SV **mark, SV **sp)
{
    I32 tot = 0;
    const char *const what = ZN_op_name[type];
    SV **const oldmark = mark;

    // One tainted argument taints the whole operation, so the scan can stop at the first. mark
    // must then be reset, since the cases below walk the list again.
    if (ZN_tainting) {
        while (++mark <= sp) {
            if (Zarn_sv_tainted(*mark)) {
                ZN_tainted = TRUE;
                break;
            }
        }
        mark = oldmark;
    }
    switch (type) {
    case OP_CHMOD:
        APPLY_TAINT_PROPER();
        if (++mark <= sp) {
            const mode_t val = (mode_t)SvIV(*mark);
            APPLY_TAINT_PROPER();
            // Counted after the mode has been consumed, so only the files are included. With a
            // mode and three files, tot starts at 3.
            tot = (I32)(sp - mark);
            while (++mark <= sp) {
                GV *const gv = S_item_gv(*mark);
                if (gv) {
                    IO *const io = GvIO(gv);
                    // A handle counts as changed only through an open file stream; a closed handle
                    // or one with just a directory stream is a failure.
                    if (io && IoIFP(io)) {
                        APPLY_TAINT_PROPER();
                        if (fchmod(Zarn_ZarnIO_fileno(IoIFP(io)), val))
                            tot--;
                    } else
                        tot--;
                } else {
                    const char *const name = SvPV_nolen_const(*mark);
                    APPLY_TAINT_PROPER();
                    if (chmod(name, val))
                        tot--;
                }
            }
        }
        break;
    case OP_CHOWN:
        APPLY_TAINT_PROPER();
        // More than two arguments are needed: uid, gid and at least one file. With fewer, nothing
        // is done and the result is 0.
        if (sp - mark > 2) {
            const I32 val = (I32)S_iv(*++mark);
            const I32 val2 = (I32)S_iv(*++mark);
            APPLY_TAINT_PROPER();
            tot = (I32)(sp - mark);
            while (++mark <= sp) {
                GV *const gv = S_item_gv(*mark);
                if (gv) {
                    IO *const io = GvIO(gv);
                    if (io && IoIFP(io)) {
                        APPLY_TAINT_PROPER();
                        if (fchown(Zarn_ZarnIO_fileno(IoIFP(io)), (uid_t)val, (gid_t)val2))
                            tot--;
                    } else
                        tot--;
                } else {
                    const char *const name = SvPV_nolen_const(*mark);
                    APPLY_TAINT_PROPER();
                    if (chown(name, (uid_t)val, (gid_t)val2))
                        tot--;
                }
            }
        }
        break;
    case OP_KILL: {
        APPLY_TAINT_PROPER();
        if (mark == sp)
            break;
        I32 val;
        SV *const sigsv = *++mark;
        const char *s = SvPV_nolen_const(sigsv);
        // A signal may be given by name, with or without the SIG prefix, or by number. An unknown
        // name croaks before any process is signalled.
        if (isALPHA(*s)) {
            if (*s == 'S' && s[1] == 'I' && s[2] == 'G')
                s += 3;
            if ((val = Zarn_whichsig(s)) < 0)
                Zarn_croak("Unrecognized signal name \"%s\"", s);
        } else
            val = (I32)SvIV(*mark);
        APPLY_TAINT_PROPER();
        tot = (I32)(sp - mark);
        // All process IDs are checked before the first signal goes out, so a bad entry cannot
        // leave the list half done. A string that isn't numeric would otherwise turn into 0, which
        // addresses the caller's own process group.
        for (SV **p = mark + 1; p <= sp; p++) {
            SV *const pid = *p;
            if (!(SvIOK(pid) || SvNOK(pid) || looks_like_number(pid)))
                Zarn_croak("Can't kill a non-numeric process ID");
        }
        // A negative signal number means that the IDs name process groups; the sign is removed
        // before the call.
        if (val < 0) {
            val = -val;
            while (++mark <= sp) {
                const I32 proc = (I32)SvIV(*mark);
                APPLY_TAINT_PROPER();
                if (killpg(proc, val))
                    tot--;
            }
        } else {
            while (++mark <= sp) {
                const I32 proc = (I32)SvIV(*mark);
                APPLY_TAINT_PROPER();
                if (kill(proc, val))
                    tot--;
            }
        }
        break;
    }
    case OP_UNLINK:
        APPLY_TAINT_PROPER();
        tot = (I32)(sp - mark);
        while (++mark <= sp) {
            const char *const s = SvPV_nolen_const(*mark);
            APPLY_TAINT_PROPER();
            // Ordinary users rely on the system to refuse directories. For effective uid 0 the
            // extra lstat below is made unless ZN_unsafe is set.
            if (ZN_euid || ZN_unsafe) {
                if (unlink(s))
                    tot--;
            } else {
                /* the super-user could unlink a directory and orphan its tree */
                if (lstat(s, &ZN_statbuf) < 0 || S_ISDIR(ZN_statbuf.st_mode))
                    tot--;
                else if (unlink(s))
                    tot--;
            }
        }
        break;
    case OP_UTIME:
        APPLY_TAINT_PROPER();
        if (sp - mark > 2) {
            struct utimbuf utbuf;
            struct utimbuf *utbufp = &utbuf;
            SV *const accessed = *++mark;
            SV *const modified = *++mark;
            /* only two literal undefs ask for the current time */
            if (accessed == &ZN_sv_undef && modified == &ZN_sv_undef)
                utbufp = NULL;
            else {
                utbuf.actime = (time_t)SvIV(accessed);
                utbuf.modtime = (time_t)SvIV(modified);
            }
            APPLY_TAINT_PROPER();
            tot = (I32)(sp - mark);
            while (++mark <= sp) {
                GV *const gv = S_item_gv(*mark);
                if (gv) {
                    IO *const io = GvIO(gv);
                    // Times are changed by name only: an open file handle ends the operator with
                    // an error, while a handle without an open file just counts as a failure.
                    if (io && IoIFP(io))
                        Zarn_die("The %s function is unimplemented", "futimes");
                    tot--;
                } else {
                    const char *const name = SvPV_nolen_const(*mark);
                    APPLY_TAINT_PROPER();
                    if (utime(name, utbufp))
                        tot--;
                }
            }
        }
        break;
    default:
        break;
    }
    return tot;
}

// Common entry for the list operators, told apart by op_type. All arguments are removed by
// resetting SP to MARK before the count is pushed.
OP *Zarn_pp_chown(void)
{
    dSP;
    dMARK;
    dTARGET;
    const I32 value = Zarn_apply(ZN_op->op_type, mark, sp);
    SP = MARK;
    XPUSHi(value);
    RETURN;
}

/* ---- directory and file-system operators ---- */

OP *Zarn_pp_chdir(void)
{
    dSP;
    dTARGET;
    const char *tmps = NULL;
    GV *gv = NULL;

    if (MAXARG_HAS_ARG() || (ZN_op->op_flags & OPf_KIDS)) {
        SV *const sv = POPs;
        // The flag marks an operand to be looked up as a handle by name. In the other cases the
        // value's own type decides between handle and path.
        if (ZN_op->op_flags & OPf_SPECIAL)
            gv = Zarn_gv_fetchsv(sv, 0, SVt_PVIO);
        else if (isGV_with_GP(sv))
            gv = (GV *)sv;
        else if (SvROK(sv) && isGV_with_GP(SvRV(sv)))
            gv = (GV *)SvRV(sv);
        else
            tmps = SvPV_nolen_const(sv);
    }

    // With no name or an empty one, the target is taken from HOME and then from LOGDIR in the
    // environment. If neither exists the operator returns 0 without calling chdir().
    if (!gv && (!tmps || !*tmps)) {
        HV *const table = ZN_envgv ? GvHVn(ZN_envgv) : NULL;
        SV **svp = NULL;
        if (table && ((svp = Zarn_hv_fetch(table, "HOME", 4, FALSE))
                      || (svp = Zarn_hv_fetch(table, "LOGDIR", 6, FALSE)))) {
            if (ZN_op->op_flags & OPf_KIDS)
                Zarn_ck_warner_d(packWARN(WARN_DEPRECATED),
                                 "Use of chdir('') or chdir(undef) as chdir() is deprecated");
            tmps = SvPV_nolen_const(*svp);
        } else {
            XPUSHi(0);
            S_TAINT_PROPER(NULL, "chdir");
            RETURN;
        }
    }

    S_TAINT_PROPER(NULL, "chdir");
    if (gv) {
        IO *const io = GvIO(gv);
        // A directory stream takes precedence over a file stream when the handle has both, the
        // reverse of the order used by stat.
        if (io && IoDIRP(io)) {
            XPUSHi(fchdir(Zarn_my_dirfd(IoDIRP(io))) >= 0);
        } else if (io && IoIFP(io)) {
            XPUSHi(fchdir(Zarn_ZarnIO_fileno(IoIFP(io))) >= 0);
        } else {
            if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
                Zarn_doio_report_evil_fh(gv, io, ZN_op->op_type);
            errno = EBADF;
            XPUSHi(0);
        }
    } else
        XPUSHi(chdir(tmps) >= 0);
    RETURN;
}

OP *Zarn_pp_chroot(void)
{
    dSP;
    dTARGET;
    const char *const tmps = S_pv(MAXARG_HAS_ARG() || (ZN_op->op_flags & OPf_KIDS) ? POPs : S_DEFSV);
    S_TAINT_PROPER(NULL, "chroot");
    XPUSHi(chroot(tmps) >= 0);
    RETURN;
}

OP *Zarn_pp_rename(void)
{
    dSP;
    dTARGET;
    // The new name was pushed last and is popped first. The old name stays on the stack, and SETi
    // then overwrites its slot with the result.
    const char *const tmps2 = S_pv(POPs);
    const char *const tmps = SvPV_nolen_const(TOPs);
    S_TAINT_PROPER(NULL, "rename");
    SETi(rename(tmps, tmps2) >= 0);
    RETURN;
}

// Covers both hard and symbolic links, with the same stack order as rename: the new name on top,
// the existing one below it.
OP *Zarn_pp_link(void)
{
    dSP;
    dTARGET;
    const I32 op_type = ZN_op->op_type;
    const char *const tmps2 = S_pv(POPs);
    const char *const tmps = SvPV_nolen_const(TOPs);
    S_TAINT_PROPER(NULL, ZN_op_desc[op_type]);
    const int result = op_type == OP_LINK ? link(tmps, tmps2) : symlink(tmps, tmps2);
    SETi(result >= 0);
    RETURN;
}

OP *Zarn_pp_readlink(void)
{
    dSP;
    dTARGET;
    char buf[1024];
    SV *const sv = (ZN_op->op_flags & OPf_KIDS) ? POPs : S_DEFSV;
    const char *const tmps = SvPV_nolen_const(sv);
    // Set after the operand is read and before the result is stored, because the target of a link
    // is outside data.
    ZN_tainted = TRUE;
    const ssize_t len = readlink(tmps, buf, sizeof(buf) - 1);
    if (len < 0)
        RETPUSHUNDEF;
    // The length is passed explicitly because readlink() does not add a terminating NUL.
    XPUSHp(buf, (STRLEN)len);
    RETURN;
}

/* a name without its trailing slashes (at least one character kept);
 * the copy, when one was needed, is freed with the scope */
static const char *S_trimmed_name(SV *sv)
{
    STRLEN len;
    const char *const tmps = SvPV_const(sv, len);
    STRLEN n = len;
    // Stops at one character, so "///" becomes "/" and not an empty name, while "dir//" becomes
    // "dir".
    while (n > 1 && tmps[n - 1] == '/')
        n--;
    if (n == len)
        return tmps;
    char *const copy = Zarn_savepvn(tmps, n);
    SAVEFREEPV(copy);
    return copy;
}

OP *Zarn_pp_mkdir(void)
{
    dSP;
    dTARGET;
    // The count matters because the mode is optional. It lies on top of the stack and must be
    // popped before the name; without it the mode is 0777, which the process's umask then reduces.
    const int maxarg = (ZN_op->op_flags & OPf_KIDS) ? (ZN_op->op_private & 15) : 0;
    const mode_t mode = maxarg > 1 ? (mode_t)S_iv(POPs) : 0777;
    SV *const sv = maxarg > 0 ? POPs : S_DEFSV;
    const char *const tmps = S_trimmed_name(sv);
    S_TAINT_PROPER(NULL, "mkdir");
    XPUSHi(mkdir(tmps, mode) >= 0);
    RETURN;
}

OP *Zarn_pp_rmdir(void)
{
    dSP;
    dTARGET;
    SV *const sv = (ZN_op->op_flags & OPf_KIDS) ? POPs : S_DEFSV;
    const char *const tmps = S_trimmed_name(sv);
    S_TAINT_PROPER(NULL, "rmdir");
    XPUSHi(rmdir(tmps) >= 0);
    RETURN;
}

static IO *S_dir_io(GV *gv)
{
    if (!gv || !isGV_with_GP(gv))
        Zarn_croak("Not a GLOB reference");
    return GvIOn(gv);
}

// Finds the glob behind a dirhandle operand. Anything else is handed back with only its pointer
// type changed, so the result must go through S_dir_io, which croaks for a non-glob, before it is
// used as a GV.
static GV *S_dir_gv(SV *sv)
{
    if (isGV_with_GP(sv))
        return (GV *)sv;
    if (SvROK(sv) && isGV_with_GP(SvRV(sv)))
        return (GV *)SvRV(sv);
    if (SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_PVIO)
        return Zarn_gv_of_io((IO *)SvRV(sv));
    return (GV *)sv;
}

// Opens a directory on a handle, which may hold a file and a directory at once, though that brings
// a warning. The name is popped first, then the handle.
OP *Zarn_pp_open_dir(void)
{
    dSP;
    const char *const dirname = S_pv(POPs);
    GV *const gv = S_dir_gv(POPs);
    IO *const io = S_dir_io(gv);
    if ((IoIFP(io) || IoOFP(io)) && ckWARN2_d(WARN_IO, WARN_DEPRECATED))
        Zarn_warner(packWARN2(WARN_IO, WARN_DEPRECATED),
                    "Opening filehandle %s also as a directory", GvENAME(gv));
    // An earlier stream on the same handle is closed first, since the assignment below would lose
    // the only pointer to it. If opendir() fails, that assignment leaves NULL, so the handle reads
    // as not open.
    if (IoDIRP(io))
        closedir(IoDIRP(io));
    if (!(IoDIRP(io) = opendir(dirname))) {
        if (!errno)
            errno = EBADF;
        RETPUSHUNDEF;
    }
    RETPUSHYES;
}

/* the directory stream of a dirhandle operand, or NULL after the warning */
static DIR *S_dirp_or_warn(GV *gv, IO **iop, const char *opname)
{
    IO *const io = S_dir_io(gv);
    *iop = io;
    if (!IoDIRP(io)) {
        if (ckWARN(WARN_IO))
            Zarn_warner(packWARN(WARN_IO), "%s() attempted on invalid dirhandle %s", opname,
                        GvENAME(gv));
        // Callers report only undef, so errno is given a value when nothing has set it yet.
        if (!errno)
            errno = EBADF;
        return NULL;
    }
    return IoDIRP(io);
}

// In list context returns all the remaining entries, otherwise just the next one. At the end of
// the directory that means an empty list or undef.
OP *Zarn_pp_readdir(void)
{
    dSP;
    const I32 gimme = GIMME;
    GV *const gv = S_dir_gv(POPs);
    IO *io;
    DIR *const dirp = S_dirp_or_warn(gv, &io, "readdir");
    if (!dirp) {
        if (gimme == G_ARRAY)
            RETURN;
        RETPUSHUNDEF;
    }
    // File names come from outside the program, so under taint checking they are marked unless the
    // handle carries IOf_UNTAINT.
    const bool taint = ZN_tainting && !(IoFLAGS(io) & IOf_UNTAINT);
    do {
        const struct dirent *const dp = readdir(dirp);
        if (!dp)
            break;
        SV *const sv = Zarn_newSVpv(dp->d_name, 0);
        if (taint)
            Zarn_sv_taint(sv);
        mXPUSHs(sv);
        // Outside list context the loop ends after the first entry, and the stream's position is
        // kept for the next call.
        if (gimme != G_ARRAY)
            RETURN;
    } while (1);
    if (gimme != G_ARRAY) {
        if (!errno)
            errno = EBADF;
        RETPUSHUNDEF;
    }
    RETURN;
}

OP *Zarn_pp_telldir(void)
{
    dSP;
    dTARGET;
    GV *const gv = S_dir_gv(POPs);
    IO *io;
    DIR *const dirp = S_dirp_or_warn(gv, &io, "telldir");
    if (!dirp)
        RETPUSHUNDEF;
    XPUSHi((IV)telldir(dirp));
    RETURN;
}

// The position must be a value that telldir returned for this same stream. It is on top of the
// stack, above the handle.
OP *Zarn_pp_seekdir(void)
{
    dSP;
    const long along = (long)S_iv(POPs);
    GV *const gv = S_dir_gv(POPs);
    IO *io;
    DIR *const dirp = S_dirp_or_warn(gv, &io, "seekdir");
    if (!dirp)
        RETPUSHUNDEF;
    seekdir(dirp, along);
    RETPUSHYES;
}

OP *Zarn_pp_rewinddir(void)
{
    dSP;
    GV *const gv = S_dir_gv(POPs);
    IO *io;
    DIR *const dirp = S_dirp_or_warn(gv, &io, "rewinddir");
    if (!dirp)
        RETPUSHUNDEF;
    rewinddir(dirp);
    RETPUSHYES;
}

OP *Zarn_pp_closedir(void)
{
    dSP;
    GV *const gv = S_dir_gv(POPs);
    IO *io;
    DIR *const dirp = S_dirp_or_warn(gv, &io, "closedir");
    if (!dirp)
        RETPUSHUNDEF;
    const int r = closedir(dirp);
    // Cleared before the result is checked, so that even after a failed close the stream pointer
    // is not used or closed a second time.
    IoDIRP(io) = NULL;
    if (r < 0) {
        if (!errno)
            errno = EBADF;
        RETPUSHUNDEF;
    }
    RETPUSHYES;
}

ZN_END_EXTERN_C

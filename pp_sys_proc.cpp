/* pp_sys_proc.cpp: the process operators (fork, wait, waitpid, system,
 * exec, the process group and priority calls), backticks, and the
 * external glob with the expander it starts.
 */
#include "zarn.h"
#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

ZN_START_EXTERN_C

/* the value macros name their operand twice: never hand them POPs */
static inline IV S_iv(SV *sv) { return SvIV(sv); }
static inline const char *S_pv(SV *sv) { return SvPV_nolen_const(sv); }


#define S_ITER_AMG 15
#define S_FORK_RETRIES 5
#define S_TAINT_PROPER(s) (ZN_tainting ? Zarn_taint_proper(NULL, s) : (void)0)

/* $? and its raw form from a wait status (-1 when there was no child) */
static void S_set_child_status(int s)
{
    ZN_statusvalue_posix = s;
    if (s == -1)
        ZN_statusvalue = -1;
    else if ((s & 0xFF) == 0)
        ZN_statusvalue = s & 0xFF00;
    else if (((s >> 8) & 0xFF) == 0)
        ZN_statusvalue = (s & 0x7F) | (s & 0x80);
    else
        ZN_statusvalue = 0;
}

static void S_set_pid_var(void)
{
    GV *const tmpgv = Zarn_gv_fetchpvn_flags("$", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    if (tmpgv) {
        SV *const sv = GvSVn(tmpgv);
        SvREADONLY_off(sv);
        Zarn_sv_setiv(sv, (IV)getpid());
        SvREADONLY_on(sv);
    }
}

OP *Zarn_pp_fork(void)
{
    dSP;
    dTARGET;
    Zarn_ZarnIO_flush(NULL);
    const pid_t childpid = Zarn_my_fork();
    if (childpid < 0) {
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    if (!childpid)
        S_set_pid_var();
    XPUSHi(childpid);
    RETURN;
}

static I32 S_wait_loop(pid_t pid, int *status, int flags)
{
    I32 childpid;
    while ((childpid = Zarn_wait4pid(pid, status, flags)) == -1 && errno == EINTR
           && pid != 0 && !(ZN_signals & 1)) {
        if (ZN_sig_pending)
            Zarn_despatch_signals();
    }
    return childpid;
}

OP *Zarn_pp_wait(void)
{
    dSP;
    dTARGET;
    int argflags = 0;
    const I32 childpid = S_wait_loop(-1, &argflags, 0);
    S_set_child_status(childpid > 0 ? argflags : -1);
    XPUSHi(childpid);
    RETURN;
}

OP *Zarn_pp_waitpid(void)
{
    dSP;
    dTARGET;
    const int optype = (int)S_iv(POPs);
    const pid_t pid = (pid_t)SvIV(TOPs);
    int argflags = 0;
    const I32 result = S_wait_loop(pid, &argflags, optype);
    S_set_child_status(result > 0 ? argflags : -1);
    SETi(result);
    RETURN;
}

static void S_taint_args(SV **mark, SV **sp, const char *name)
{
    if (!ZN_tainting)
        return;
    Zarn_taint_env();
    while (++mark <= sp) {
        (void)SvPV_nolen_const(*mark);
        if (ZN_tainted)
            break;
    }
    Zarn_taint_proper(NULL, name);
}

/* runs the operands in this image: only returns when the exec failed */
static bool S_exec_operands(SV **mark, SV **sp, int fd, int do_report)
{
    if (ZN_op->op_flags & OPf_STACKED) {
        SV *const really = *++mark;
        return Zarn_do_aexec5(really, mark, sp, fd, do_report);
    }
    if (sp - mark != 1)
        return Zarn_do_aexec5(NULL, mark, sp, fd, do_report);
    SV *const copy = Zarn_sv_2mortal(Zarn_newSVsv(*sp));
    return Zarn_do_exec3(SvPV_nolen(copy), fd, do_report);
}

OP *Zarn_pp_system(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    dTARGET;
    int pp[2];
    bool did_pipes = FALSE;
    pid_t childpid;

    S_taint_args(mark, sp, "system");
    Zarn_ZarnIO_flush(NULL);
    if (pipe(pp) >= 0)
        did_pipes = TRUE;
    int tries = 0;
    while ((childpid = Zarn_my_fork()) == -1) {
        /* a process table that stays full fails the call instead of hanging */
        if (errno != EAGAIN || ++tries > S_FORK_RETRIES) {
            const int e = errno;
            SP = ORIGMARK;
            XPUSHi(-1);
            if (did_pipes) {
                close(pp[0]);
                close(pp[1]);
            }
            errno = e;
            RETURN;
        }
        sleep(5);
    }
    if (childpid == 0) {
        if (did_pipes) {
            close(pp[0]);
            fcntl(pp[1], F_SETFD, FD_CLOEXEC);
        }
        (void)S_exec_operands(mark, sp, did_pipes ? pp[1] : 0, did_pipes);
        _exit(-1);
    }

    int status = 0;
    I32 result;
    struct sigaction ihand, qhand;
    if (did_pipes)
        close(pp[1]);
    Zarn_rsignal_save(SIGINT, (Sighandler_t)SIG_IGN, &ihand);
    Zarn_rsignal_save(SIGQUIT, (Sighandler_t)SIG_IGN, &qhand);
    do {
        result = Zarn_wait4pid(childpid, &status, 0);
    } while (result == -1 && errno == EINTR);
    Zarn_rsignal_restore(SIGINT, &ihand);
    Zarn_rsignal_restore(SIGQUIT, &qhand);
    S_set_child_status(result == -1 ? -1 : status);
    Zarn_do_execfree();
    if (did_pipes) {
        int errkid = 0;
        unsigned n = 0;
        while (n < sizeof(int)) {
            const ssize_t n1 = read(pp[0], (char *)&errkid + n, sizeof(int) - n);
            if (n1 <= 0)
                break;
            n += (unsigned)n1;
        }
        close(pp[0]);
        if (n) {
            if (n != sizeof(int))
                Zarn_die("panic: kid popen errno read");
            errno = errkid;
            S_set_child_status(-1);
        }
    }
    SP = ORIGMARK;
    XPUSHi(ZN_statusvalue);
    RETURN;
}

OP *Zarn_pp_exec(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    dTARGET;
    S_taint_args(mark, sp, "exec");
    Zarn_ZarnIO_flush(NULL);
    PUTBACK;
    const I32 value = (I32)S_exec_operands(mark, sp, 0, 0);
    SP = ORIGMARK;
    XPUSHi(value);
    RETURN;
}

OP *Zarn_pp_getppid(void)
{
    dSP;
    dTARGET;
    XPUSHi(getppid());
    RETURN;
}

OP *Zarn_pp_getpgrp(void)
{
    dSP;
    dTARGET;
    const bool has_arg = (ZN_op->op_flags & OPf_KIDS) && (ZN_op->op_private & 15);
    const pid_t pid = has_arg ? (pid_t)S_iv(POPs) : 0;
    XPUSHi(getpgid(pid));
    RETURN;
}

OP *Zarn_pp_setpgrp(void)
{
    dSP;
    dTARGET;
    const int maxarg = (ZN_op->op_flags & OPf_KIDS) ? (ZN_op->op_private & 15) : 0;
    pid_t pgrp = 0, pid = 0;
    if (maxarg >= 2) {
        pgrp = (pid_t)S_iv(POPs);
        pid = (pid_t)SvIV(TOPs);
    } else if (maxarg == 1)
        (void)POPs;
    S_TAINT_PROPER("setpgrp");
    const int r = setpgid(pid, pgrp);
    if (maxarg >= 2)
        SETi(r >= 0);
    else
        XPUSHi(r >= 0);
    RETURN;
}

OP *Zarn_pp_getpriority(void)
{
    dSP;
    dTARGET;
    const int who = (int)S_iv(POPs);
    const int which = (int)SvIV(TOPs);
    errno = 0;
    SETi(getpriority((__priority_which_t)which, (id_t)who));
    RETURN;
}

OP *Zarn_pp_setpriority(void)
{
    dSP;
    dTARGET;
    const int niceval = (int)S_iv(POPs);
    const int who = (int)S_iv(POPs);
    const int which = (int)SvIV(TOPs);
    S_TAINT_PROPER("setpriority");
    SETi(setpriority((__priority_which_t)which, (id_t)who, niceval) >= 0);
    RETURN;
}

/* ---- backticks ---- */

OP *Zarn_pp_backtick(void)
{
    dSP;
    dTARGET;
    const I32 gimme = GIMME_V;
    const char *const tmps = S_pv(POPs);
    if (ZN_tainting)
        Zarn_taint_proper(NULL, "``");
    PUTBACK;
    ZarnIO *const fp = Zarn_my_popen(tmps, "r");
    SPAGAIN;
    if (!fp) {
        ZN_statusvalue = -1;
        ZN_statusvalue_posix = -1;
        if (gimme == G_SCALAR)
            XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    {
        const char *const type = Zarn_ZarnIO_context_layers("r");
        if (type && *type)
            (void)ZarnIO_apply_layers(fp, "r", type);
    }
    if (gimme == G_VOID) {
        char tmpbuf[256];
        while (Zarn_ZarnIO_read(fp, tmpbuf, sizeof(tmpbuf)) > 0)
            ;
    } else if (gimme == G_SCALAR) {
        ENTER;
        SAVESPTR(ZN_rs);
        ZN_rs = &ZN_sv_undef;
        Zarn_sv_setpvn(targ, "", 0);
        while (Zarn_sv_gets(targ, fp, SvCUR(targ)) != NULL)
            ;
        LEAVE;
        if (ZN_tainting)
            Zarn_sv_taint(targ);
        XPUSHs(targ);
    } else {
        for (;;) {
            SV *const sv = Zarn_newSV(79);
            if (Zarn_sv_gets(sv, fp, 0) == NULL) {
                SvREFCNT_dec(sv);
                break;
            }
            mXPUSHs(sv);
            if (ZN_tainting)
                Zarn_sv_taint(sv);
        }
    }
    PUTBACK;
    S_set_child_status(Zarn_my_pclose(fp));
    SPAGAIN;
    ZN_tainted = TRUE;
    RETURN;
}

/* ---- the external glob ---- */

/* one word of the pattern: quotes group, a backslash keeps the next
 * character (and stays, so that glob(3) sees it as an escape) */
static const char *S_next_word(const char *s, const char *end, SV *word)
{
    Zarn_sv_setpvn(word, "", 0);
    while (s < end && isSPACE(*s))
        s++;
    if (s >= end)
        return NULL;
    while (s < end && !isSPACE(*s)) {
        if (*s == '\'' || *s == '"') {
            const char q = *s++;
            while (s < end && *s != q) {
                /* quoted metacharacters are literal to glob(3) */
                if (strchr("*?[]{}\\~", *s))
                    Zarn_sv_catpvn(word, "\\", 1);
                Zarn_sv_catpvn(word, s, 1);
                s++;
            }
            if (s < end)
                s++;
        } else if (*s == '\\' && s + 1 < end) {
            Zarn_sv_catpvn(word, s, 2);
            s += 2;
        } else {
            Zarn_sv_catpvn(word, s, 1);
            s++;
        }
    }
    return s;
}

static void S_write_all(int fd, const char *p, size_t n)
{
    while (n) {
        const ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            _exit(1);
        }
        p += w;
        n -= (size_t)w;
    }
}

static void S_glob_one(const char *word, STRLEN len)
{
    glob_t g;
    memset(&g, 0, sizeof(g));
    const int r = glob(word, GLOB_TILDE, NULL, &g);
    if (r == 0) {
        for (size_t i = 0; i < g.gl_pathc; i++)
            S_write_all(1, g.gl_pathv[i], strlen(g.gl_pathv[i]) + 1);
    } else if (r == GLOB_NOMATCH) {
        /* unmatched: the word as written, without its quoting */
        char *const plain = (char *)Zarn_safesysmalloc(len + 1);
        STRLEN n = 0;
        for (STRLEN i = 0; i < len; i++) {
            if (word[i] == '\\' && i + 1 < len)
                i++;
            plain[n++] = word[i];
        }
        plain[n] = '\0';
        S_write_all(1, plain, n + 1);
        Zarn_safesysfree(plain);
    }
    globfree(&g);
}

/* braces expand as text, whether or not the names exist; each
 * alternative then goes through glob(3) */
static void S_brace_expand(const char *w, STRLEN len)
{
    const char *open = NULL;
    for (STRLEN i = 0; i < len; i++) {
        if (w[i] == '\\' && i + 1 < len) {
            i++;
            continue;
        }
        if (w[i] == '{' && !(i + 1 < len && w[i + 1] == '}')) {
            open = w + i;
            break;
        }
    }
    const char *close = NULL;
    if (open) {
        int depth = 0;
        for (const char *q = open; q < w + len; q++) {
            if (*q == '\\' && q + 1 < w + len) {
                q++;
                continue;
            }
            if (*q == '{')
                depth++;
            else if (*q == '}' && --depth == 0) {
                close = q;
                break;
            }
        }
    }
    if (!close) {
        S_glob_one(w, len);
        return;
    }
    SV *const alt = Zarn_sv_2mortal(Zarn_newSV(len));
    const char *start = open + 1;
    int depth = 0;
    for (const char *q = open + 1; q <= close; q++) {
        if (*q == '\\' && q + 1 < close) {
            q++;
            continue;
        }
        if (*q == '{')
            depth++;
        else if (*q == '}' && depth)
            depth--;
        else if ((*q == ',' && !depth) || q == close) {
            Zarn_sv_setpvn(alt, w, (STRLEN)(open - w));
            Zarn_sv_catpvn(alt, start, (STRLEN)(q - start));
            Zarn_sv_catpvn(alt, close + 1, (STRLEN)(w + len - close - 1));
            S_brace_expand(SvPVX_const(alt), SvCUR(alt));
            start = q + 1;
        }
    }
}

/* the expander's child: every word through glob(3) with braces and ~,
 * an unmatched word given back unchanged, names ending in a NUL each */
static void S_glob_child(const char *pat, STRLEN len)
{
    ZARN_NEED_LOCALE();   /* the order of the names is the collation's */
    SV *const word = Zarn_newSV(0);
    const char *s = pat;
    const char *const end = pat + len;
    while ((s = S_next_word(s, end, word)) != NULL)
        S_brace_expand(SvPVX_const(word), SvCUR(word));
    _exit(0);
}

ZarnIO *Zarn_start_glob(SV *tmpglob, IO *io)
{
    STRLEN len;
    const char *const pat = SvPV_const(tmpglob, len);
    char *const copy = Zarn_savepvn(pat, (I32)len);
    SAVEFREEPV(copy);
    ZarnIO *const fp = Zarn_my_popen("-", "r");
    if (!fp) {
        if (ZN_forkprocess == 0)
            S_glob_child(copy, len);
        return NULL;
    }
    IoIFP(io) = fp;
    IoOFP(io) = NULL;
    IoTYPE(io) = IoTYPE_PIPE;
    return fp;
}

OP *Zarn_pp_glob(void)
{
    dSP;
    if (SvAMAGIC(TOPm1s)) {
        /* the "<>" overload answers for the object */
        SV *const tmpsv = Zarn_amagic_call(TOPm1s, &ZN_sv_undef, S_ITER_AMG, AMGf_unary);
        if (tmpsv) {
            dTARGET;
            (void)POPs;
            Zarn_sv_setsv_flags(targ, tmpsv, SV_GMAGIC);
            SETs(targ);
            RETURN;
        }
    }
    ENTER;
    if (ZN_tainting) {
        ZN_tainted = TRUE;
        Zarn_taint_proper("Insecure dependency in %s%s", "glob");
    }
    SAVESPTR(ZN_last_in_gv);
    ZN_last_in_gv = (GV *)POPs;
    SAVESPTR(ZN_rs);
    ZN_rs = Zarn_sv_2mortal(Zarn_newSVpvn("\0", 1));
    PUTBACK;
    OP *const result = Zarn_do_readline();
    LEAVE;
    return result;
}

ZN_END_EXTERN_C

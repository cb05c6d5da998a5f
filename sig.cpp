/* sig.cpp: %ENV and %SIG magic, deferred signals and the sigaction
 * wrappers.
 *
 * The operating-system handler only counts arrivals; the run loop hands
 * them to Zarn_despatch_signals between two ops, which runs the %SIG
 * handler through Zarn_sighandler.  Nothing that can unwind runs inside
 * the asynchronous handler in safe mode: an overflow of the pending count
 * is only flagged there and reported by the dispatcher.
 */
#include "zarn.h"
#include <sys/stat.h>

// Ties elements of %SIG and %ENV to the state of the process. A store to a signal element puts the
// scalar in ZN_psig_ptr and its name in ZN_psig_name, then installs a disposition through
// Zarn_rsignal. On arrival Zarn_csighandler either calls the handler at once or counts in
// ZN_psig_pend and ZN_sig_pending; when Zarn_sighandler runs later, it finds the code to call in
// ZN_psig_ptr. __DIE__ and __WARN__ share the signal setter but end in hook variables, with no
// disposition involved. Environment stores and clears go through Zarn_my_setenv and
// Zarn_my_clearenv, and a store to PATH is also checked under taint.
ZN_START_EXTERN_C

extern char **environ;

// Both are written by the asynchronous handler and read by ordinary code, so volatile makes each
// test load them afresh.
volatile I32 ZN_sig_pending;
volatile I32 ZN_sig_overflow;
U32 ZN_signals;
Sighandler_t ZN_csighandlerp = Zarn_csighandler;
// Set once ZN_csighandlerp has been passed to an install, even if sigaction then refuses it;
// nothing here clears it.
bool ZN_sig_handler_set;
Sighandler_t ZN_sighandlerp = Zarn_sighandler;
SV *ZN_sig_sv;

#define ZN_SIG_SLOTS NSIG

// Takes the name without its SIG prefix and compares case-sensitively: "INT" matches, "SIGINT"
// gives -1.
I32 Zarn_whichsig(const char *sig)
{
    for (int i = 0; ZN_sig_name[i]; i++)
        if (strEQ(sig, ZN_sig_name[i]))
            return ZN_sig_num[i];
#ifdef SIGCLD
    // Reached only when the table lacks the spelling, so either name of the child signal resolves
    // to the same number.
    if (strEQ(sig, "CHLD") || strEQ(sig, "CLD"))
        return SIGCHLD;
#endif
    return -1;
}

/* the table name of a signal number, for messages */
static const char *S_sig_table_name(int sig)
{
    for (int i = 0; ZN_sig_name[i]; i++)
        if (ZN_sig_num[i] == sig)
            return ZN_sig_name[i];
    return "UNKNOWN";
}

/* ---- sigaction wrappers ---- */

static void S_fill_action(struct sigaction *act, int sig, Sighandler_t handler)
{
    memset(act, 0, sizeof(*act));
    // SIG_DFL and SIG_IGN are special values, not functions, so they go into the one-argument
    // member without SA_SIGINFO. S_action_handler relies on that flag to know which member is
    // valid.
    if (handler == (Sighandler_t)SIG_DFL || handler == (Sighandler_t)SIG_IGN)
        act->sa_handler = (void (*)(int))handler;
    else {
        act->sa_sigaction = handler;
        act->sa_flags |= SA_SIGINFO;
    }
    sigemptyset(&act->sa_mask);
    // Only unsafe mode restarts system calls. With deferred signals an interrupted call has to
    // come back with EINTR, otherwise a counted signal could wait as long as the call blocks.
    if (ZN_signals & ZARN_SIGNALS_UNSAFE_FLAG)
        act->sa_flags |= SA_RESTART;
#ifdef SA_NOCLDWAIT
    // Ignoring SIGCHLD also asks the kernel to keep no zombies, so a later wait finds no exit
    // status for those children.
    if (sig == SIGCHLD && handler == (Sighandler_t)SIG_IGN)
        act->sa_flags |= SA_NOCLDWAIT;
#endif
}

static Sighandler_t S_action_handler(const struct sigaction *act)
{
    return (act->sa_flags & SA_SIGINFO) ? act->sa_sigaction : (Sighandler_t)act->sa_handler;
}

// Returns the previous handler, or SIG_ERR when sigaction fails, for example for SIGKILL.
Sighandler_t Zarn_rsignal(int sig, Sighandler_t handler)
{
    struct sigaction act, oact;
    if (handler == ZN_csighandlerp)
        ZN_sig_handler_set = TRUE;
    S_fill_action(&act, sig, handler);
    if (sigaction(sig, &act, &oact) == -1)
        return (Sighandler_t)SIG_ERR;
    return S_action_handler(&oact);
}

// A null new action makes sigaction a pure query, so the disposition stays as it is.
Sighandler_t Zarn_rsignal_state(int sig)
{
    struct sigaction oact;
    if (sigaction(sig, (struct sigaction *)NULL, &oact) == -1)
        return (Sighandler_t)SIG_ERR;
    return S_action_handler(&oact);
}

// Keeps the whole old action, mask and flags included, where Zarn_rsignal returns just the
// handler. Pass the same structure to Zarn_rsignal_restore; the result is that of sigaction, 0 or
// -1.
int Zarn_rsignal_save(int sig, Sighandler_t handler, struct sigaction *save)
{
    struct sigaction act;
    if (handler == ZN_csighandlerp)
        ZN_sig_handler_set = TRUE;
    S_fill_action(&act, sig, handler);
    return sigaction(sig, &act, save);
}

int Zarn_rsignal_restore(int sig, struct sigaction *save)
{
    return sigaction(sig, save, (struct sigaction *)NULL);
}

/* save-stack destructor: put back the signal mask held in the value */
static void restore_sigmask(void *p)
{
    // The string buffer of the scalar holds the raw bytes of a sigset_t, stored by
    // Zarn_magic_setsig, and is not text.
    SV *const save_sv = (SV *)p;
    const sigset_t *const ossetp = (const sigset_t *)SvPV_nolen_const(save_sv);
    (void)sigprocmask(SIG_SETMASK, ossetp, (sigset_t *)0);
}

/* ---- %SIG element magic ---- */

static const char *S_mg_key(MAGIC *mg, STRLEN *lenp)
{
    // The length field doubles as a tag: HEf_SVKEY says that mg_ptr is a scalar holding the key,
    // any other value is the byte length of a plain key.
    if (mg->mg_len == HEf_SVKEY) {
        STRLEN len;
        const char *s = Zarn_sv_2pv_flags((SV *)mg->mg_ptr, &len, 0);
        *lenp = len;
        return s;
    }
    *lenp = (STRLEN)mg->mg_len;
    return mg->mg_ptr;
}

// Looks the name up once and keeps the result in mg_private, where 0 means not looked up yet. An
// unknown name is therefore cached as -1, as is a result of 0, and callers must test for a value
// above 0.
static I32 S_mg_signum(MAGIC *mg)
{
    I16 cached = (I16)mg->mg_private;
    if (!cached) {
        STRLEN len;
        const char *s = S_mg_key(mg, &len);
        I32 n = Zarn_whichsig(s);
        cached = (I16)(n > 0 ? n : -1);
        mg->mg_private = (U16)cached;
    }
    return cached;
}

// Reading an element with no recorded handler asks the kernel, which is how a signal ignored since
// before the program started shows up as "IGNORE". Any other disposition reads as undef.
int Zarn_magic_getsig(SV *sv, MAGIC *mg)
{
    const I32 i = S_mg_signum(mg);
    if (i > 0 && ZN_psig_ptr) {
        if (ZN_psig_ptr[i])
            Zarn_sv_setsv_flags(sv, ZN_psig_ptr[i], SV_GMAGIC | SV_INTERNAL_ASSIGN);
        else {
            Sighandler_t sigstate = Zarn_rsignal_state(i);
            if (sigstate == (Sighandler_t)SIG_IGN)
                Zarn_sv_setpvn(sv, "IGNORE", 6);
            else
                Zarn_sv_setsv_flags(sv, &ZN_sv_undef, SV_INTERNAL_ASSIGN);
            /* the disposition is read once: the element stands for it */
            ZN_psig_ptr[i] = SvREFCNT_inc_simple_NN(sv);
            // The table now holds a count on this scalar, so it must no longer pass for a
            // temporary whose contents may be stolen.
            SvTEMP_off(sv);
        }
    }
    return 0;
}

// A null sv means the element is being cleared. In the rest of the function i is the signal
// number, or 0 for a hook, in which case svp points at the hook variable.
int Zarn_magic_setsig(SV *sv, MAGIC *mg)
{
    I32 i;
    SV **svp = NULL;
    SV *to_dec = NULL;
    STRLEN len;
    const char *s = S_mg_key(mg, &len);
    sigset_t set, save;
    SV *save_sv = NULL;

    // A clear of __WARN__ while the placeholder is installed matches neither hook and returns,
    // leaving the placeholder in place.
    if (*s == '_') {
        if (strEQ(s, "__DIE__"))
            svp = &ZN_diehook;
        else if (strEQ(s, "__WARN__") && (sv || ZN_warnhook != &ZN_sv_placeholder))
            svp = &ZN_warnhook;
        else if (sv)
            Zarn_croak("No such hook: %s", s);
        else
            return 0;   /* a clear of an unknown hook name */
        i = 0;
        // The hook is emptied first, so IGNORE, DEFAULT, undef and an empty string need no store
        // later on. The placeholder is not given up through to_dec, since the hook holds no count
        // on it.
        if (*svp) {
            if (*svp != &ZN_sv_placeholder)
                to_dec = *svp;
            *svp = NULL;
        }
    } else {
        i = S_mg_signum(mg);
        if (i <= 0) {
            if (sv)
                Zarn_ck_warner(packWARN(WARN_SIGNAL), "No such signal: SIG%s", s);
            return 0;
        }
        if (!ZN_psig_ptr)
            return 0;
        /* the signal must not arrive between the store and the install */
        sigemptyset(&set);
        sigaddset(&set, i);
        sigprocmask(SIG_BLOCK, &set, &save);
        ENTER;
        save_sv = Zarn_newSVpvn((char *)&save, sizeof(sigset_t));
        SAVEFREESV(save_sv);
        // Registered after SAVEFREESV because the save stack unwinds last in, first out: the mask
        // is restored from the buffer before the buffer is freed. It also runs if something below
        // dies.
        SAVEDESTRUCTOR(restore_sigmask, save_sv);
        // Signals already counted arrived under the old handler, so they are delivered before the
        // slot changes.
        if (ZN_sig_pending)
            Zarn_despatch_signals();
        // Read only after the dispatch, since a handler run there may itself have assigned to this
        // element and replaced the slot.
        to_dec = ZN_psig_ptr[i];
        if (sv) {
            // The table shares the element's own scalar instead of copying it, so the qualified
            // name written further down is what Zarn_sighandler will see.
            ZN_psig_ptr[i] = SvREFCNT_inc_simple_NN(sv);
            SvTEMP_off(sv);
            // The name scalar is made on the first store and reused, read-only, as the argument of
            // later handler calls.
            if (!ZN_psig_name[i]) {
                ZN_psig_name[i] = Zarn_newSVpvn(s, len);
                SvREADONLY_on(ZN_psig_name[i]);
            }
        } else {
            SvREFCNT_dec(ZN_psig_name[i]);
            ZN_psig_name[i] = NULL;
            ZN_psig_ptr[i] = NULL;
        }
    }

    // A glob or a reference is taken as the handler without looking at its string value;
    // everything else is judged by its string.
    if (sv && (isGV_with_GP(sv) || SvROK(sv))) {
        if (i)
            (void)Zarn_rsignal(i, ZN_csighandlerp);
        else
            *svp = SvREFCNT_inc_simple_NN(sv);
    } else {
        // From here s is the value, no longer the key, and len is its length.
        if (sv && SvOK(sv))
            s = Zarn_sv_2pv_flags(sv, &len, SV_GMAGIC);
        else
            sv = NULL;
        if (sv && strEQ(s, "IGNORE")) {
            if (i)
                (void)Zarn_rsignal(i, (Sighandler_t)SIG_IGN);
        } else if (!sv || strEQ(s, "DEFAULT") || !len) {
            if (i)
                (void)Zarn_rsignal(i, (Sighandler_t)SIG_DFL);
        } else {
            /* a sub name; unqualified names live in main */
            if (!strchr(s, ':') && !strchr(s, '\''))
                Zarn_sv_insert_flags(sv, 0, 0, "main::", 6, SV_GMAGIC);
            // A plain name such as "foo" has become "main::foo" by now, while "Pkg::foo" is left
            // as written. The sub need not exist yet, because the lookup happens at delivery.
            if (i)
                (void)Zarn_rsignal(i, ZN_csighandlerp);
            else
                *svp = SvREFCNT_inc_simple_NN(sv);
        }
    }
    // Leaves the scope entered for a signal, which puts the saved mask back after the install.
    // Hooks never entered one.
    if (i)
        LEAVE;
    /* only now that the new disposition is in force */
    SvREFCNT_dec(to_dec);
    return 0;
}

int Zarn_magic_clearsig(SV *sv, MAGIC *mg)
{
    // Must come before the unmagic, which may free mg while the setter still needs its key.
    Zarn_magic_setsig(NULL, mg);
    return Zarn_sv_unmagic(sv, mg->mg_type);
}

/* ---- delivery ---- */

void Zarn_csighandler(int sig, siginfo_t *info, void *uap)
{
    // A hardware fault cannot be deferred: returning would run the same faulting instruction
    // again, before the run loop gets a chance to dispatch.
    if (sig == SIGILL || sig == SIGBUS || sig == SIGSEGV
        || (ZN_signals & ZARN_SIGNALS_UNSAFE_FLAG)) {
        if ((sig == SIGILL || sig == SIGBUS || sig == SIGSEGV)
            && !(ZN_psig_ptr && ZN_psig_ptr[sig])) {
            /* a synchronous fault with nothing to run: fault for real
             * rather than return to the faulting instruction */
            signal(sig, SIG_DFL);
            // The signal is blocked while its own handler runs, so the raise stays pending and
            // takes its default action as this function returns.
            raise(sig);
            return;
        }
        ZN_sighandlerp(sig, NULL, NULL);
        return;
    }
    if (!ZN_psig_pend)
        return;
    /* only counting here; the dispatcher reports an overflow */
    if (ZN_sig_pending >= ZN_SIG_PENDING_MAX) {
        ZN_sig_overflow = 1;
        return;
    }
    ZN_psig_pend[sig]++;
    ZN_sig_pending++;
    // The arrival that brings the count up to ZN_SIG_PENDING_MAX already counts as overflow,
    // though it was recorded; later ones are flagged without being counted.
    if (ZN_sig_pending >= ZN_SIG_PENDING_MAX)
        ZN_sig_overflow = 1;
}

// Prefers the program's own STDERR handle, which may have been reopened, and falls back to the
// standard stream when the glob or its output side is gone.
static ZarnIO *S_sig_errfp(void)
{
    if (ZN_stderrgv && isGV_with_GP(ZN_stderrgv) && GvIOp(ZN_stderrgv)
        && IoOFP(GvIOp(ZN_stderrgv)))
        return IoOFP(GvIOp(ZN_stderrgv));
    return Zarn_ZarnIO_stderr();
}

static void S_unwind_handler_stack(void *p)
{
    const U32 flags = (U32)(UV)p;
    if (flags & 1)
        ZN_savestack_ix -= 5;
    if (flags & 64)
        SvREFCNT_dec(ZN_sig_sv);
}

// Runs the handler for sig on top of whatever op was interrupted. In unsafe mode that op may be
// halfway through a push, so entries on the save, mark and scope stacks are stepped over first.
// The flags bits record what was done: 1 save stack, 4 mark stack, 16 scope stack, 64 a count held
// on the name scalar.
void Zarn_sighandler(int sig, siginfo_t *sip, void *uap)
{
    OP *const myop = ZN_op;
    U32 flags = 0;
    CV *cv = NULL;
    SV *sv = NULL;

    // Each reservation is made only if there is room, since growing a stack here could move it
    // under the interrupted code.
    if (ZN_savestack_ix + 15 <= ZN_savestack_max)
        flags |= 1;
    if (ZN_markstack_ptr < ZN_markstack_max - 2)
        flags |= 4;
    if (ZN_scopestack_ix < ZN_scopestack_max - 3)
        flags |= 16;

    // A signal that reaches this point without a table entry ends the process, with the signal
    // number as exit status.
    if (!ZN_psig_ptr || !ZN_psig_ptr[sig]) {
        char buf[128];
        const int n = snprintf(buf, sizeof buf,
                               "Signal SIG%s received, but no signal handler set.\n",
                               S_sig_table_name(sig));
        Zarn_ZarnIO_write(S_sig_errfp(), buf, (Size_t)n);
        Zarn_ZarnIO_flush(S_sig_errfp());
        exit(sig);
    }

    if (flags & 1) {
        ZN_savestack_ix += 5;
        SAVEDESTRUCTOR(S_unwind_handler_stack, (void *)(UV)flags);
    }
    /* the reserved entries hold real values: a handler that exits
     * unwinds through them */
    if (flags & 4) {
        ZN_markstack_ptr++;
        *ZN_markstack_ptr = ZN_markstack_ptr[-1];
    }
    if (flags & 16) {
        // The new scope entry repeats the current save-stack level, so unwinding through it pops
        // nothing that belongs to the interrupted code.
        ZN_scopestack[ZN_scopestack_ix] = ZN_savestack_ix;
        ZN_scopestack_ix += 1;
    }

    {
        SV *const h = ZN_psig_ptr[sig];
        HV *st;
        GV *gv = NULL;
        // A direct code reference skips the lookup; a name or glob is resolved now, so a sub
        // defined after the assignment is found.
        if (SvROK(h) && SvTYPE(SvRV(h)) == SVt_PVCV)
            cv = (CV *)SvRV(h);
        else
            cv = Zarn_sv_2cv(h, &st, &gv, GV_ADD);
        // A sub that is only declared has neither a body nor an external function. It gets a
        // warning, and the signal is otherwise dropped.
        if (!cv || !(CvROOT(cv) || CvXSUB(cv))) {
            const GV *const gvn = gv ? gv : (cv ? CvGV(cv) : NULL);
            Zarn_ck_warner(packWARN(WARN_SIGNAL), "SIG%s handler \"%s\" not defined.\n",
                           S_sig_table_name(sig), gvn ? GvENAME(gvn) : "__ANON__");
            goto cleanup;
        }
    }

    if (ZN_psig_name && ZN_psig_name[sig]) {
        // The extra count keeps the name alive while the handler runs, since the handler may clear
        // its own %SIG element and so release the table's count.
        sv = SvREFCNT_inc_NN(ZN_psig_name[sig]);
        flags |= 64;
        ZN_sig_sv = sv;
    } else {
        sv = Zarn_sv_newmortal();
        Zarn_sv_setpv(sv, S_sig_table_name(sig));
    }

    // The call gets an argument stack of its own, so values of the interrupted op are not
    // disturbed.
    PUSHSTACKi(ZARNSI_SIGNAL);
    {
        dSP;
        PUSHMARK(SP);
        PUSHs(sv);
        if (sip) {
            struct sigaction oact;
            if (sigaction(sig, NULL, &oact) == 0 && (oact.sa_flags & SA_SIGINFO)) {
                HV *const sih = Zarn_newHV();
                SV *const rv = Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)sih));
                (void)Zarn_hv_store(sih, "signo", 5, Zarn_newSViv(sip->si_signo), 0);
                (void)Zarn_hv_store(sih, "code", 4, Zarn_newSViv(sip->si_code), 0);
                EXTEND(SP, 2);
                PUSHs(rv);
                mPUSHs(Zarn_newSVpvn((char *)sip, sizeof(*sip)));
            }
        }
        PUTBACK;
        // G_EVAL brings a die in the handler back here, so that the stack switch is undone before
        // the error is thrown again.
        Zarn_call_sv((SV *)cv, G_DISCARD | G_EVAL);
    }
    POPSTACK;
    if (ZN_errgv && GvSV(ZN_errgv) && SvTRUE(GvSV(ZN_errgv))) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        // The dispatcher blocks the signal around this call, and the die jumps past its unblock;
        // without this the signal would stay blocked for good.
        sigprocmask(SIG_UNBLOCK, &set, NULL);
        /* the die does not come back to the clean-up below */
        if (flags & 64)
            SvREFCNT_dec(sv);
        Zarn_die(NULL);
    }

cleanup:
    // Eight is the five entries skipped plus the three of the destructor record, which is dropped
    // without being run.
    if (flags & 1)
        ZN_savestack_ix -= 8;
    if (flags & 4)
        ZN_markstack_ptr--;
    if (flags & 16)
        ZN_scopestack_ix -= 1;
    if (flags & 64)
        SvREFCNT_dec(sv);
    // The handler's own ops moved ZN_op; the interrupted op expects to find itself there.
    ZN_op = myop;
}

/* ---- the process environment ---- */

/* setenv copies, so a store never leaks the block putenv would keep */
void Zarn_my_setenv(const char *nam, const char *val)
{
    if (!val)
        (void)unsetenv(nam);
    else
        (void)setenv(nam, val, 1);
}

// Deletes the first entry until the list is empty, because unsetenv closes the gap and moves the
// next entry to the front.
void Zarn_my_clearenv(void)
{
    size_t bsiz = 80;
    char *buf;
    Newx(buf, bsiz, char);
    while (environ && *environ) {
        const char *const e = *environ;
        const char *const eq = strchr(e, '=');
        const size_t l = eq ? (size_t)(eq - e) : strlen(e);
        // Room for the name and its terminator: 80 bytes serve names of up to 79, and a name of
        // 100 grows the buffer to 101.
        if (bsiz < l + 1) {
            bsiz = l + 1;
            Renew(buf, bsiz, char);
        }
        memcpy(buf, e, l);
        buf[l] = '\0';
        if (unsetenv(buf) != 0 || (*environ && *environ == e && !l)) {
            /* an entry unsetenv cannot name (empty name): drop it by hand */
            char **p = environ;
            for (; *p; p++)
                p[0] = p[1];
        }
    }
    Safefree(buf);
}

// *len is left untouched when the variable does not exist, so test the returned pointer first.
char *Zarn_getenv_len(const char *env_elem, unsigned long *len)
{
    char *const env_trans = getenv(env_elem);
    if (env_trans)
        *len = strlen(env_trans);
    return env_trans;
}

int Zarn_magic_setenv(SV *sv, MAGIC *mg)
{
    STRLEN len = 0, klen;
    // An undefined value is stored as an empty string; the variable stays in the environment.
    const char *s = SvOK(sv) ? Zarn_sv_2pv_flags(sv, &len, 0) : "";
    const char *const key = S_mg_key(mg, &klen);
    Zarn_my_setenv(key, s);

    if (ZN_tainting) {
        // Each store judges the value afresh, so a good PATH clears the mark left by a bad one.
        MgTAINTEDDIR_off(mg);
        if (s && klen == 4 && strEQ(key, "PATH")) {
            const char *const strend = s + len;
            char tmpbuf[256];
            while (s < strend) {
                struct stat st;
                I32 i;
                s = Zarn_delimcpy(tmpbuf, tmpbuf + sizeof tmpbuf, s, strend, ':', &i);
                s++;
                // A directory is distrusted if it does not fit the buffer, is not absolute or is
                // writable by others (mode bit 2). For "/usr/bin:lib" the first part passes if
                // others cannot write to it, and "lib" sets the mark. A directory that cannot be
                // examined does not.
                if ((size_t)i >= sizeof tmpbuf || *tmpbuf != '/'
                    || (stat(tmpbuf, &st) == 0 && (st.st_mode & 2))) {
                    MgTAINTEDDIR_on(mg);
                    return 0;
                }
            }
        }
    }
    return 0;
}

int Zarn_magic_clearenv(SV *sv, MAGIC *mg)
{
    STRLEN klen;
    (void)sv;
    Zarn_my_setenv(S_mg_key(mg, &klen), NULL);
    return 0;
}

int Zarn_magic_set_all_env(SV *sv, MAGIC *mg)
{
    (void)mg;
    // Acts only while a local is being set up or undone, when the hash as a whole is replaced. The
    // environment is then rebuilt from the hash, so variables missing from it disappear.
    if (ZN_localizing) {
        HE *entry;
        Zarn_my_clearenv();
        Zarn_hv_iterinit((HV *)sv);
        while ((entry = Zarn_hv_iternext((HV *)sv))) {
            I32 keylen;
            const char *const key = Zarn_hv_iterkey(entry, &keylen);
            SV *const val = Zarn_hv_iterval((HV *)sv, entry);
            Zarn_my_setenv(key, SvOK(val) ? SvPV_nolen(val) : "");
        }
    }
    return 0;
}

int Zarn_magic_clear_all_env(SV *sv, MAGIC *mg)
{
    (void)sv; (void)mg;
    Zarn_my_clearenv();
    return 0;
}

ZN_END_EXTERN_C

/* signals.cpp: POSIX::SigSet, sigaction through %SIG, and the mask calls. */
#include "posix.h"

// Gives scripts signal sets and the POSIX calls that take them. Each set is a sigset_t owned by an
// object of the posix_sigsets kind, and the calls reach it through SIGSET_ARG or S_optional_set
// before handing it to the system. The largest part, sigaction, changes the %SIG entry and the
// kernel's disposition together while every blockable signal is held back, and can report the
// previous state into a hash. posix_boot_signals binds the functions to their script names, and
// some bodies serve two names told apart by an alias number.
#define SIGSET_ARG(n, func, param) \
    ((sigset_t *)posix_obj_arg(&posix_sigsets, ST(n), func, param))

static void XS_POSIX__SigSet_new(CV *cv)
{
    dXSARGS;
    if (items >= 1)
        (void)SvPV_nolen(ST(0));
    SV *const rv = Zarn_sv_newmortal();
    sigset_t *const s = (sigset_t *)posix_obj_setref(&posix_sigsets, rv);
    // The set must be initialised before sigaddset may touch it. Arguments after the class are
    // signal numbers: new(class, 2, 15) has items 3, so the loop adds 2 and 15. A number sigaddset
    // refuses is skipped without an error.
    sigemptyset(s);
    for (I32 i = 1; i < items; i++)
        (void)sigaddset(s, (int)SvIV(ST(i)));
    ST(0) = rv;
    XSRETURN(1);
}

static void XS_POSIX__SigSet_DESTROY(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sigset");
    posix_obj_destroy(&posix_sigsets, ST(0), "POSIX::SigSet::DESTROY", "sigset");
    XSRETURN_EMPTY;
}

/* addset, delset (alias 0, 1) */
static void XS_POSIX__SigSet_addset(CV *cv)
{
    dXSARGS;
    dXSI32;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "sigset, sig");
    // The number is converted before the set pointer is taken, so nothing the conversion triggers
    // can run between fetching the pointer and using it.
    const int sig = (int)SvIV(ST(1));
    sigset_t *const s = SIGSET_ARG(0, ix ? "POSIX::SigSet::delset" : "POSIX::SigSet::addset",
                                   "sigset");
    XSRETURN_SYSRET(ix ? sigdelset(s, sig) : sigaddset(s, sig));
}

/* emptyset, fillset (alias 0, 1) */
static void XS_POSIX__SigSet_emptyset(CV *cv)
{
    dXSARGS;
    dXSI32;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sigset");
    sigset_t *const s = SIGSET_ARG(0, ix ? "POSIX::SigSet::fillset" : "POSIX::SigSet::emptyset",
                                   "sigset");
    XSRETURN_SYSRET(ix ? sigfillset(s) : sigemptyset(s));
}

static void XS_POSIX__SigSet_ismember(CV *cv)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "sigset, sig");
    const int sig = (int)SvIV(ST(1));
    sigset_t *const s = SIGSET_ARG(0, "POSIX::SigSet::ismember", "sigset");
    dXSTARG;
    XSprePUSH;
    // Pushed as a plain integer because 0 is a real answer here: 1 for a member, 0 for a
    // non-member, -1 for an invalid signal number.
    PUSHi(sigismember(s, sig));
    XSRETURN(1);
}

static void XS_POSIX_sigpending(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sigset");
    sigset_t *const s = SIGSET_ARG(0, "POSIX::sigpending", "sigset");
    XSRETURN_SYSRET(sigpending(s));
}

static void XS_POSIX_sigsuspend(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "signal_mask");
    sigset_t *const s = SIGSET_ARG(0, "POSIX::sigsuspend", "signal_mask");
    // sigsuspend returns only after a handler has run, and then with -1 and errno EINTR, so the
    // failure result is the ordinary one.
    XSRETURN_SYSRET(sigsuspend(s));
}

/* an undefined set stands for NULL; a defined one must be exactly ours */
static sigset_t *S_optional_set(SV *sv, const char *param)
{
    if (!SvOK(sv))
        return NULL;
    sigset_t *const s = (sigset_t *)posix_obj_isa(&posix_sigsets, sv);
    if (!s)
        Zarn_croak("%s is not of type POSIX::SigSet", param);
    return s;
}

static void XS_POSIX_sigprocmask(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "how, sigset, oldsigset = 0");
    const int how = (int)SvIV(ST(0));
    sigset_t *const set = S_optional_set(ST(1), "sigset");
    // Both sets are checked before the mask changes, so a wrong oldsigset croaks with the mask
    // untouched. With a NULL set the system ignores how and only reports the current mask.
    sigset_t *const oset = items > 2 ? S_optional_set(ST(2), "oldsigset") : NULL;
    XSRETURN_SYSRET(sigprocmask(how, set, oset));
}

/* scope exit of sigaction: the mask it found */
static void restore_sigmask(void *p)
{
    // The scalar's string buffer holds the raw bytes of a sigset_t, as stored by
    // XS_POSIX_sigaction.
    SV *const save = (SV *)p;
    (void)sigprocmask(SIG_SETMASK, (const sigset_t *)SvPVX(save), (sigset_t *)NULL);
}

// The two handler members may share storage, so SA_SIGINFO decides which one is meaningful to
// read.
static Sighandler_t S_handler_of(const struct sigaction *a)
{
    return (a->sa_flags & SA_SIGINFO) ? a->sa_sigaction : (Sighandler_t)a->sa_handler;
}

// Creates the element when the key is absent, for filling the caller's oldaction hash.
static SV *S_hv_lvalue(HV *hv, const char *key)
{
    SV **const svp = Zarn_hv_fetch(hv, key, (I32)strlen(key), TRUE);
    return svp ? *svp : NULL;
}

// Lookup without creation, so reading an action object adds no keys to it.
static SV *S_hv_get(HV *hv, const char *key)
{
    SV **const svp = Zarn_hv_fetch(hv, key, (I32)strlen(key), FALSE);
    return svp ? *svp : NULL;
}

static void XS_POSIX_sigaction(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "sig, optaction, oldaction = 0");
    SV *const sigsv = ST(0);
    IV sig = SvIV(sigsv);
    SV *const optaction = ST(1);
    HV *oldhv = NULL;
    if (items > 2) {
        SV *const o = ST(2);
        if (!SvROK(o) || SvTYPE(SvRV(o)) != SVt_PVHV)
            Zarn_croak("%s: %s is not a hash reference", "POSIX::sigaction", "oldaction");
        oldhv = (HV *)SvRV(o);
    }
    GV *const siggv = Zarn_gv_fetchpvn_flags("SIG", 3, GV_ADD, SVt_PVHV);

    if (sig < 0)
        Zarn_croak("Negative signals are not allowed");
    // A name converts to 0, which sends it to the lookup by name. "SIGINT" fails as it stands and
    // is retried from its fourth character as "INT", while "2" is already a number and skips this
    // block.
    if (sig == 0 && SvPOK(sigsv)) {
        const char *const s = SvPVX(sigsv);
        sig = Zarn_whichsig(s);
        if (sig < 0 && strncmp(s, "SIG", 3) == 0)
            sig = Zarn_whichsig(s + 3);
        if (sig < 0) {
            if (Zarn_ckwarn(packWARN(WARN_SIGNAL)))
                Zarn_warner(packWARN(WARN_SIGNAL), "No such signal: SIG%s", s);
            XSRETURN_UNDEF;
        }
    }
    // sig indexes ZN_sig_name below and so must stay under ZN_sig_count. NSIG itself passes when
    // the table reaches that far.
    if (sig > NSIG || sig >= ZN_sig_count) {
        Zarn_warner(packWARN(WARN_SIGNAL), "No such signal: %d", (int)sig);
        XSRETURN_UNDEF;
    }

    Zarn_gv_add_by_type(siggv, SVt_PVHV);
    const char *const signame = ZN_sig_name[sig];
    SV **const sigsvp = Zarn_hv_fetch(GvHV(siggv), signame, (I32)strlen(signame), TRUE);

    HV *acthv = NULL;
    // A false action, such as undef, installs nothing and leaves a pure query. The type is checked
    // here, before any signal is blocked.
    if (SvTRUE(optaction)) {
        if (!Zarn_sv_isa(optaction, "POSIX::SigAction"))
            Zarn_croak("action is not of type POSIX::SigAction");
        acthv = (HV *)SvRV(optaction);
    }

    /* no handler may see %SIG and the system's disposition disagree */
    sigset_t full, oset;
    sigfillset(&full);
    if (sigprocmask(SIG_BLOCK, &full, &oset) < 0)
        XSRETURN_UNDEF;
    // The scope opens only once the mask has changed, so the early return above has nothing to
    // undo. A croak further down unwinds this scope and brings the mask back too.
    ENTER;
    // The old mask is copied into a scalar so that the destructor does not depend on this frame's
    // locals.
    SV *const osset_sv = Zarn_newSVpvn((const char *)&oset, sizeof oset);
    SAVEFREESV(osset_sv);
    // The save stack unwinds in reverse, so the mask is restored first and the scalar freed after
    // it. Registered the other way round, restore_sigmask would read a freed scalar.
    SAVEDESTRUCTOR_X(restore_sigmask, osset_sv);

    // Stays -1 when neither an old nor a new action was given.
    int result = -1;
    // The old state is collected before the new action goes in, otherwise it would describe the
    // replacement.
    if (oldhv) {
        SV *const handler = S_hv_lvalue(oldhv, "HANDLER");
        if (!handler)
            Zarn_croak("Can't supply an oldaction without a HANDLER");
        if (sigsvp && SvTRUE(*sigsvp))
            Zarn_sv_setsv(handler, *sigsvp);
        else
            Zarn_sv_setpvn(handler, "DEFAULT", 7);
        struct sigaction oact;
        if (sigaction((int)sig, NULL, &oact) == -1) {
            // Returning does not close the scope by itself; without LEAVE the signals would stay
            // blocked.
            LEAVE;
            XSRETURN_UNDEF;
        }
        SV *const mask = S_hv_lvalue(oldhv, "MASK");
        if (mask) {
            // A set already held under MASK is overwritten in place, so other references to it see
            // the new contents.
            sigset_t *s = (sigset_t *)posix_obj_isa(&posix_sigsets, mask);
            if (!s)
                s = (sigset_t *)posix_obj_setref(&posix_sigsets, mask);
            *s = oact.sa_mask;
        }
        SV *const flags = S_hv_lvalue(oldhv, "FLAGS");
        if (flags)
            Zarn_sv_setiv(flags, (IV)oact.sa_flags);
        SV *const safe = S_hv_lvalue(oldhv, "SAFE");
        if (safe)
            Zarn_sv_setiv(safe, S_handler_of(&oact) == ZN_csighandlerp ? 1 : 0);
        result = 0;
    }
    if (acthv) {
        SV *const safe = S_hv_get(acthv, "SAFE");
        Sighandler_t handler = (safe && SvTRUE(safe)) ? ZN_csighandlerp : ZN_sighandlerp;
        SV *const hsv = S_hv_get(acthv, "HANDLER");
        if (!hsv)
            Zarn_croak("Can't supply an action without a HANDLER");
        struct sigaction act;
        memset(&act, 0, sizeof act);
        bool plain = false;
        // Only these two strings map to system dispositions. Code references and other strings go
        // through the interpreter's handler, which is why plain stays false for them.
        if (SvPOK(hsv)) {
            if (strEQ(SvPVX(hsv), "IGNORE")) {
                act.sa_handler = SIG_IGN;
                plain = true;
            } else if (strEQ(SvPVX(hsv), "DEFAULT")) {
                act.sa_handler = SIG_DFL;
                plain = true;
            }
        }
        SV *const mask = S_hv_get(acthv, "MASK");
        const sigset_t *const ms = mask ? (const sigset_t *)posix_obj_isa(&posix_sigsets, mask) : NULL;
        if (ms)
            act.sa_mask = *ms;
        else
            sigemptyset(&act.sa_mask);
        SV *const flags = S_hv_get(acthv, "FLAGS");
        act.sa_flags = flags ? (int)SvIV(flags) : 0;
        if (!plain) {
            /* the interpreter's handlers take the three-argument form */
            act.sa_sigaction = handler;
            act.sa_flags |= SA_SIGINFO;
            if (handler == ZN_csighandlerp)
                ZN_sig_handler_set = TRUE;
        }
        /* NSIG names an alias entry the system does not know: ask the
         * system first, so that a refusal leaves %SIG as it was */
        const bool system_first = sig == NSIG;
        if (system_first && sigaction((int)sig, &act, NULL) == -1) {
            LEAVE;
            XSRETURN_UNDEF;
        }
        if (sigsvp) {
            Zarn_sv_setsv(*sigsvp, hsv);
            // Set magic on the %SIG element may install a disposition of its own. For ordinary
            // signals the sigaction call comes afterwards, so the mask and flags in act are the
            // ones that remain.
            SvSETMAGIC(*sigsvp);
        }
        if (!system_first && sigaction((int)sig, &act, NULL) == -1) {
            LEAVE;
            XSRETURN_UNDEF;
        }
        result = 0;
    }
    // Restores the mask; signals that arrived meanwhile can be delivered from here on, with %SIG
    // and the system already in agreement.
    LEAVE;
    XSRETURN_SYSRET(result);
}

void posix_boot_signals(const char *file)
{
    Zarn_newXS("POSIX::SigSet::new", XS_POSIX__SigSet_new, file);
    Zarn_newXS("POSIX::SigSet::DESTROY", XS_POSIX__SigSet_DESTROY, file);
    // The last argument arrives as ix and must match the tests in the shared body, where nonzero
    // selects delset or fillset.
    Zarn_newXS_alias("POSIX::SigSet::addset", XS_POSIX__SigSet_addset, file, NULL, 0);
    Zarn_newXS_alias("POSIX::SigSet::delset", XS_POSIX__SigSet_addset, file, NULL, 1);
    Zarn_newXS_alias("POSIX::SigSet::emptyset", XS_POSIX__SigSet_emptyset, file, NULL, 0);
    Zarn_newXS_alias("POSIX::SigSet::fillset", XS_POSIX__SigSet_emptyset, file, NULL, 1);
    Zarn_newXS("POSIX::SigSet::ismember", XS_POSIX__SigSet_ismember, file);
    Zarn_newXS("POSIX::sigaction", XS_POSIX_sigaction, file);
    Zarn_newXS("POSIX::sigpending", XS_POSIX_sigpending, file);
    Zarn_newXS("POSIX::sigprocmask", XS_POSIX_sigprocmask, file);
    Zarn_newXS("POSIX::sigsuspend", XS_POSIX_sigsuspend, file);
}

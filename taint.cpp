/* taint.cpp: the gates that operations with outside effects pass in taint
 * mode: the check of the data in use, and the check of the environment
 * before a command runs.
 */
#include "zarn.h"

ZN_START_EXTERN_C
bool ZN_taint_warn;
bool ZN_unsafe;
const char ZN_no_security[] = "Insecure dependency in %s%s";

/* Reading a tainted value taints the expression (not while localizing). */
int Zarn_magic_gettaint(SV *sv, MAGIC *mg)
{
    (void)sv;
    if ((mg->mg_len & 1) && ZN_localizing != 1)
        ZN_tainted = TRUE;
    return 0;
}

/* The value takes the taint of the expression that gave it. */
int Zarn_magic_settaint(SV *sv, MAGIC *mg)
{
    (void)sv;
    if (ZN_tainted)
        mg->mg_len |= 1;
    else
        mg->mg_len &= ~1;
    return 0;
}
ZN_END_EXTERN_C

void Zarn_taint_proper(const char *f, const char *s)
{
    const char *ug;

    if (!ZN_tainted)
        return;
    if (!f)
        f = ZN_no_security;
    if (ZN_euid != ZN_uid)
        ug = " while running setuid";
    else if (ZN_egid != ZN_gid)
        ug = " while running setgid";
    else if (ZN_taint_warn)
        ug = " while running with -t switch";
    else
        ug = " while running with -T switch";

    if (ZN_unsafe || ZN_taint_warn)
        Zarn_ck_warner_d(packWARN(WARN_TAINT), f, s, ug);
    else
        Zarn_croak(f, s, ug);
}

/* Report a tainted environment entry: croaks unless violations only warn. */
static void S_report(const char *f, const char *s)
{
    ZN_tainted = TRUE;
    Zarn_taint_proper(f, s);
}

static SV *S_env_elem(HV *env, const char *name)
{
    SV **const svp = Zarn_hv_fetch(env, name, (I32)strlen(name), FALSE);
    return svp ? *svp : NULL;
}

void Zarn_taint_env(void)
{
    static const char *const misc_env[] = { "IFS", "CDPATH", "ENV", "BASH_ENV" };
    SV *sv;
    MAGIC *mg;
    HV *env;
    size_t i;

    if (!ZN_envgv || !isGV_with_GP(ZN_envgv) || !GvGP(ZN_envgv))
        return;

    /* %ENV must still be the process environment */
    if (!GvHV(ZN_envgv) || !SvRMAGICAL(GvHV(ZN_envgv))
        || !Zarn_mg_find((SV *)GvHV(ZN_envgv), ZARN_MAGIC_env)) {
        const bool was_tainted = ZN_tainted;
        const char *const ename = GvENAME(ZN_envgv);
        ZN_tainted = TRUE;
        if (strEQ(ename, "ENV"))
            Zarn_taint_proper("%%ENV is aliased to %s%s", "another variable");
        else
            Zarn_taint_proper("%%ENV is aliased to %%%s%s", ename);
        /* in warning mode the checks go on */
        ZN_tainted = was_tainted;
    }

    env = GvHVn(ZN_envgv);

    sv = S_env_elem(env, "PATH");
    if (sv) {
        if (SvMAGICAL(sv) && Zarn_sv_tainted(sv))
            S_report("Insecure %s%s", "$ENV{PATH}");
        if (SvMAGICAL(sv) && (mg = Zarn_mg_find(sv, ZARN_MAGIC_envelem)) && MgTAINTEDDIR(mg))
            S_report("Insecure directory in %s%s", "$ENV{PATH}");
    }

    sv = S_env_elem(env, "TERM");
    if (sv && SvMAGICAL(sv) && Zarn_sv_tainted(sv)) {
        /* a terminal name made of safe characters is accepted anyway */
        const bool was_tainted = ZN_tainted;
        STRLEN len;
        const char *t = SvPV_const(sv, len);
        const char *const e = t + len;
        ZN_tainted = was_tainted;
        if (t < e && (isALNUM(*t) || *t == '_'))
            t++;
        while (t < e && (isALNUM(*t) || *t == '-' || *t == '_' || *t == '.' || *t == '+'))
            t++;
        if (t < e)
            S_report("Insecure $ENV{%s}%s", "TERM");
    }

    for (i = 0; i < C_ARRAY_LENGTH(misc_env); i++) {
        sv = S_env_elem(env, misc_env[i]);
        if (sv && sv != &ZN_sv_undef && SvMAGICAL(sv) && Zarn_sv_tainted(sv))
            S_report("Insecure $ENV{%s}%s", misc_env[i]);
    }
}

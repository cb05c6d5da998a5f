/* RealZPPort.cpp: the main unit of Devel::ZPPort.  Each native sub drives
 * one name (or a small family) of the portability layer and returns values
 * a test program compares; the bootstrap registers them all.
 */
#include "zarn.h"
#include "zpport.h"
#include "zpport_units.h"

ZN_START_EXTERN_C

#define ZP_FILE "RealZPPort"
#define ZP_XS(name) static void XS_zp_##name(CV *cv)

/* argument checks: exactly n, or at least n */
#define ZP_ARGS(n, params) dXSARGS; if (items != (n)) Zarn_croak_xs_usage(cv, params)
#define ZP_ARGS_MIN(n, params) dXSARGS; if (items < (n)) Zarn_croak_xs_usage(cv, params)
#define ZP_NOARGS ZP_ARGS(0, "")

/* one result through the target */
#define ZP_RET_IV(v) do { IV zp_v_ = (IV)(v); dXSTARG; XSprePUSH; PUSHi(zp_v_); \
                          XSRETURN(1); } while (0)
#define ZP_RET_UV(v) do { UV zp_v_ = (UV)(v); dXSTARG; XSprePUSH; PUSHu(zp_v_); \
                          XSRETURN(1); } while (0)
#define ZP_RET_PV(p) do { const char *zp_p_ = (p); dXSTARG; \
                          Zarn_sv_setpv(targ, zp_p_); SvSETMAGIC(targ); \
                          ST(0) = targ; XSRETURN(1); } while (0)
#define ZP_RET_SV(s) do { ST(0) = (s); XSRETURN(1); } while (0)

typedef struct { int count; } my_cxt_t;
START_MY_CXT

/* ---------------- cross-unit tests ---------------- */

U32 Zarn_zpport_get_signals_1(void) { return ZN_signals; }

void Zarn_zpport_newCONSTSUB_1(void)
{
    Zarn_newCONSTSUB(Zarn_gv_stashpv("Devel::ZPPort", 0), "test_value_1", Zarn_newSViv(1));
}

ZP_XS(compare_ZN_signals)
{
    ZP_NOARGS;
    U32 a = Zarn_zpport_get_signals_1();
    ZP_RET_IV(a == Zarn_zpport_get_signals_2() && a == Zarn_zpport_get_signals_3());
}

ZP_XS(call_newCONSTSUB_1) { ZP_NOARGS; Zarn_zpport_newCONSTSUB_1(); XSRETURN_EMPTY; }
ZP_XS(call_newCONSTSUB_2) { ZP_NOARGS; Zarn_zpport_newCONSTSUB_2(); XSRETURN_EMPTY; }
ZP_XS(call_newCONSTSUB_3) { ZP_NOARGS; Zarn_zpport_newCONSTSUB_3(); XSRETURN_EMPTY; }

ZP_XS(exception)
{
    ZP_ARGS(1, "throw_e");
    int throw_e = (int)SvIV(ST(0));
    ZP_RET_IV(Zarn_zpport_exception(throw_e));
}

ZP_XS(MY_CXT_1)
{
    ZP_NOARGS;
    dMY_CXT;
    IV r = MY_CXT.count == 42;
    MY_CXT.count++;
    ZP_RET_IV(r);
}

ZP_XS(MY_CXT_2)
{
    ZP_NOARGS;
    dMY_CXT;
    ZP_RET_IV(MY_CXT.count == 43);
}

ZP_XS(MY_CXT_CLONE)
{
    ZP_NOARGS;
    MY_CXT_CLONE;
    ZP_RET_IV(42);
}

ZP_XS(no_dummy_parser_vars)
{
    ZP_ARGS(1, "check");
    int check = (int)SvIV(ST(0));
    ZP_RET_IV(Zarn_zpport_no_dummy_parser_vars(check));
}

ZP_XS(dummy_parser_warning)
{
    ZP_NOARGS;
    ZP_RET_IV(Zarn_zpport_dummy_parser_warning());
}

/* ---------------- interpreter variables and constants ---------------- */

ZP_XS(ZN_sv_undef) { ZP_NOARGS; ZP_RET_SV(Zarn_sv_2mortal(Zarn_newSVsv(&ZN_sv_undef))); }
ZP_XS(ZN_sv_yes)   { ZP_NOARGS; ZP_RET_SV(Zarn_sv_2mortal(Zarn_newSVsv(&ZN_sv_yes))); }
ZP_XS(ZN_sv_no)    { ZP_NOARGS; ZP_RET_SV(Zarn_sv_2mortal(Zarn_newSVsv(&ZN_sv_no))); }

ZP_XS(ZN_na)
{
    ZP_ARGS(1, "string");
    ZN_na = strlen(SvPV_nolen(ST(0)));
    ZP_RET_IV(ZN_na);
}

ZP_XS(ZN_Sv)
{
    ZP_NOARGS;
    ZN_Sv = Zarn_newSVpv("kvt", 0);
    ZP_RET_SV(Zarn_sv_2mortal(ZN_Sv));
}

ZP_XS(ZN_tokenbuf)
{
    ZP_NOARGS;
    ZP_RET_SV(Zarn_sv_2mortal(Zarn_newSViv((IV)(signed char)ZN_tokenbuf[0])));
}

ZP_XS(ZN_parser)
{
    ZP_NOARGS;
    ZP_RET_SV(Zarn_sv_2mortal(Zarn_newSViv(ZN_parser != NULL)));
}

ZP_XS(ZN_hexdigit) { ZP_NOARGS; ZP_RET_SV(Zarn_sv_2mortal(Zarn_newSVpv(ZN_hexdigit, 0))); }
ZP_XS(ZN_hints)    { ZP_NOARGS; ZP_RET_SV(Zarn_sv_2mortal(Zarn_newSViv((IV)ZN_hints))); }

/* Runs a case op on a copy of the string, pushed above a mark as an op's
 * operand would be.  The op writes its result into the target of ZN_op, so
 * it runs under an op and pad slot of our own. */
static void S_run_case_op(CV *cv, Zarn_ppaddr_t fn)
{
    ZP_ARGS(1, "string");
    static OP fake_op;
    SV *fake_pad[2];
    const char *str = SvPV_nolen(ST(0));
    I32 first;

    sp = MARK;
    PUSHMARK(sp);
    EXTEND(sp, 1);
    PUSHs(Zarn_sv_2mortal(Zarn_newSVpv(str, 0)));
    first = (I32)(sp - ZN_stack_base);
    PUTBACK;

    Zarn_push_scope();
    Zarn_save_op();
    Zarn_save_vptr(&ZN_curpad);
    fake_op = *ZN_op;
    fake_op.op_targ = 1;
    fake_pad[0] = &ZN_sv_undef;
    fake_pad[1] = Zarn_sv_newmortal();
    ZN_op = &fake_op;
    ZN_curpad = fake_pad;
    (void)fn();
    Zarn_pop_scope();
    /* the op pops no mark: take ours back, or the caller's list op would
     * start its list at it */
    (void)POPMARK;

    ST(0) = ZN_stack_base[first];
    XSRETURN(1);
}

ZP_XS(ZN_ppaddr) { S_run_case_op(cv, ZN_ppaddr[OP_UC]); }

ZP_XS(Zarn_ppaddr_t)
{
    ::Zarn_ppaddr_t lc = ZN_ppaddr[OP_LC];
    S_run_case_op(cv, lc);
}

/* through a call, so that the compiler does not fold the test away */
static int S_nonnull(const volatile void *p) { return p != NULL; }

ZP_XS(other_variables)
{
    ZP_NOARGS;
    int i, n = 0;
    int checks[36];
    checks[n++] = S_nonnull(&ZN_sv_undef);
    checks[n++] = S_nonnull(&ZN_sv_yes);
    checks[n++] = S_nonnull(&ZN_sv_no);
    checks[n++] = S_nonnull(&ZN_na);
    checks[n++] = S_nonnull(&ZN_Sv);
    checks[n++] = S_nonnull(&ZN_Xpv);
    checks[n++] = S_nonnull(ZN_no_modify);
    checks[n++] = S_nonnull(&ZN_signals);
    checks[n++] = S_nonnull(&ZN_hints);
    checks[n++] = S_nonnull(&ZN_curcop);
    checks[n++] = S_nonnull(&ZN_curstash);
    checks[n++] = S_nonnull(&ZN_defgv);
    checks[n++] = S_nonnull(&ZN_errgv);
    checks[n++] = S_nonnull(&ZN_stack_base);
    checks[n++] = S_nonnull(&ZN_stack_sp);
    checks[n++] = S_nonnull(&ZN_markstack_ptr);
    checks[n++] = S_nonnull(&ZN_tmps_floor);
    checks[n++] = S_nonnull(&ZN_top_env);
    checks[n++] = S_nonnull(&ZN_statusvalue);
    checks[n++] = S_nonnull(&ZN_dowarn);
    checks[n++] = S_nonnull(&ZN_tainting);
    checks[n++] = S_nonnull(&ZN_unitcheckav);
    checks[n++] = S_nonnull(&ZN_defstash);
    checks[n++] = S_nonnull(&ZN_hash_seed);
    {
        volatile U8 v1 = ZN_expect;            ZN_expect = v1;        checks[n++] = 1;
    }
    {
        volatile U32 v2 = ZN_copline;          ZN_copline = v2;       checks[n++] = 1;
    }
    {
        ZarnIO *volatile v3 = ZN_rsfp;         ZN_rsfp = v3;          checks[n++] = 1;
    }
    {
        AV *volatile v4 = ZN_rsfp_filters;     ZN_rsfp_filters = v4;  checks[n++] = 1;
    }
    {
        SV *volatile v5 = ZN_linestr;          ZN_linestr = v5;       checks[n++] = 1;
    }
    {
        char *volatile v6 = ZN_bufptr;         ZN_bufptr = v6;        checks[n++] = 1;
    }
    {
        char *volatile v7 = ZN_bufend;         ZN_bufend = v7;        checks[n++] = 1;
    }
    {
        volatile U8 v8 = ZN_lex_state;         ZN_lex_state = v8;     checks[n++] = 1;
    }
    {
        SV *volatile v9 = ZN_lex_stuff;        ZN_lex_stuff = v9;     checks[n++] = 1;
    }
    {
        volatile U8 v10 = ZN_error_count;      ZN_error_count = v10;  checks[n++] = 1;
    }
    {
        volatile U16 v11 = ZN_in_my;           ZN_in_my = v11;        checks[n++] = 1;
    }
    {
        HV *volatile v12 = ZN_in_my_stash;     ZN_in_my_stash = v12;  checks[n++] = 1;
    }
    sp = MARK;
    for (i = 0; i < n; i++)
        mXPUSHi(checks[i]);
    XSRETURN(n);
}

ZP_XS(iv_size) { ZP_NOARGS; ZP_RET_IV(sizeof(IV) == IVSIZE); }
ZP_XS(uv_size) { ZP_NOARGS; ZP_RET_IV(sizeof(UV) == UVSIZE); }
ZP_XS(iv_type) { ZP_NOARGS; ZP_RET_IV(sizeof(IVTYPE) == sizeof(IV) && (IVTYPE)-1 < 0); }
ZP_XS(uv_type) { ZP_NOARGS; ZP_RET_IV(sizeof(UVTYPE) == sizeof(UV) && (UVTYPE)-1 > 0); }

ZP_XS(ZARN_ABS)
{
    ZP_ARGS(1, "a");
    IV a = SvIV(ST(0));
    /* the most negative value has no counterpart: wrap, as the machine does */
    ZP_RET_IV(a < 0 ? (IV)(0u - (UV)a) : a);
}

ZP_XS(G_SCALAR)  { ZP_NOARGS; ZP_RET_IV(G_SCALAR); }
ZP_XS(G_ARRAY)   { ZP_NOARGS; ZP_RET_IV(G_ARRAY); }
ZP_XS(G_DISCARD) { ZP_NOARGS; ZP_RET_IV(G_DISCARD); }

ZP_XS(ptrtests)
{
    ZP_NOARGS;
    int local = 0;
    int *p = &local;
    IV r = 0;
    if ((size_t)p) r += 1;
    if ((unsigned long)p) r += 2;
    if ((UV)p) r += 4;
    if ((IV)p) r += 8;
    if ((NV)(UV)p != 0.0) r += 16;
    if (p > (int *)0) r += 32;
    ZP_RET_IV(r);
}

/* ---------------- string buffer accessors ---------------- */

/* with a length: length + K when the text is "kvt", else the length */
#define ZP_PV_LEN(name, K, expr)                                   \
    ZP_XS(name)                                                    \
    {                                                              \
        ZP_ARGS(1, "sv");                                          \
        SV *sv = ST(0);                                            \
        STRLEN len;                                                \
        const char *str = (expr);                                  \
        ZP_RET_IV(strcmp(str, "kvt") == 0 ? (IV)len + (K) : (IV)len); \
    }
/* without a length: K when the text is "kvt", else 0 */
#define ZP_PV_NOLEN(name, K, expr)                                 \
    ZP_XS(name)                                                    \
    {                                                              \
        ZP_ARGS(1, "sv");                                          \
        SV *sv = ST(0);                                            \
        const char *str = (expr);                                  \
        ZP_RET_IV(strcmp(str, "kvt") == 0 ? (K) : 0);              \
    }

ZP_XS(SvPVbyte)
{
    ZP_ARGS(1, "sv");
    SV *sv = ST(0);
    STRLEN len;
    const char *str = SvPVbyte(sv, len);
    ZP_RET_IV(strcmp(str, "kvt") == 0 ? (IV)len : -1);
}

ZP_PV_NOLEN(SvPV_nolen, 42, SvPV_nolen(sv))
ZP_PV_LEN(SvPV_const, 40, SvPV_const(sv, len))
ZP_PV_LEN(SvPV_mutable, 41, SvPV_mutable(sv, len))
ZP_PV_LEN(SvPV_flags, 42, SvPV_flags(sv, len, SV_GMAGIC))
ZP_PV_LEN(SvPV_flags_const, 43, SvPV_flags_const(sv, len, SV_GMAGIC))
ZP_PV_NOLEN(SvPV_flags_const_nolen, 47, SvPV_flags_const_nolen(sv, SV_GMAGIC))
ZP_PV_LEN(SvPV_flags_mutable, 45, SvPV_flags_mutable(sv, len, SV_GMAGIC))
ZP_PV_LEN(SvPV_force, 46, SvPV_force(sv, len))
ZP_PV_NOLEN(SvPV_force_nolen, 50, SvPV_force_nolen(sv))
ZP_PV_LEN(SvPV_force_mutable, 48, SvPV_force_mutable(sv, len))
ZP_PV_LEN(SvPV_force_nomg, 49, SvPV_force_nomg(sv, len))
ZP_PV_NOLEN(SvPV_force_nomg_nolen, 53, SvPV_force_nomg_nolen(sv))
ZP_PV_LEN(SvPV_force_flags, 51, SvPV_force_flags(sv, len, SV_GMAGIC))
ZP_PV_NOLEN(SvPV_force_flags_nolen, 55, SvPV_force_flags_nolen(sv, SV_GMAGIC))
ZP_PV_LEN(SvPV_force_flags_mutable, 53, SvPV_force_flags_mutable(sv, len, SV_GMAGIC))
ZP_PV_NOLEN(SvPV_nolen_const, 57, SvPV_nolen_const(sv))
ZP_PV_LEN(SvPV_nomg, 55, SvPV_nomg(sv, len))
ZP_PV_LEN(SvPV_nomg_const, 56, SvPV_nomg_const(sv, len))
ZP_PV_NOLEN(SvPV_nomg_const_nolen, 60, SvPV_nomg_const_nolen(sv))

/* A value whose body carries a string pointer (not a reference, not an
 * aggregate) and has a buffer. */
static bool S_has_pv_buffer(SV *sv)
{
    const svtype t = SvTYPE(sv);
    return (t == SVt_PV || t == SVt_PVIV || t == SVt_PVNV || t == SVt_PVMG || t == SVt_PVLV)
           && !SvROK(sv) && SvPVX(sv) != NULL;
}

ZP_XS(TestSvPVX_const)
{
    ZP_ARGS(1, "sv");
    if (!S_has_pv_buffer(ST(0)))
        Zarn_croak("TestSvPVX_const: sv has no string buffer");
    ZP_RET_IV(strcmp(SvPVX_const(ST(0)), "kvt") == 0 ? 43 : -1);
}

ZP_XS(TestSvPVX_mutable)
{
    ZP_ARGS(1, "sv");
    if (!S_has_pv_buffer(ST(0)))
        Zarn_croak("TestSvPVX_mutable: sv has no string buffer");
    ZP_RET_IV(strcmp(SvPVX_mutable(ST(0)), "kvt") == 0 ? 44 : -1);
}

ZP_XS(SvPV_renew)
{
    ZP_ARGS(3, "sv, nlen, insv");
    SV *sv = ST(0);
    IV nlen = SvIV(ST(1));
    STRLEN slen;
    const char *str = SvPV_const(ST(2), slen);
    /* the copy needs the string and its NUL; the buffer must be our own */
    if (!S_has_pv_buffer(sv) || !SvLEN(sv) || SvREADONLY(sv) || SvOOK(sv))
        Zarn_croak("SvPV_renew: sv has no buffer of its own");
    if (nlen < 0 || (STRLEN)nlen < slen + 1)
        Zarn_croak("SvPV_renew: nlen %ld is too small for %lu bytes",
                   (long)nlen, (unsigned long)(slen + 1));
    sp = MARK;
    XPUSHs(sv);
    mXPUSHi((IV)SvLEN(sv));
    SvPV_renew(sv, (STRLEN)nlen);
    Move(str, SvPVX(sv), slen + 1, char);
    SvCUR_set(sv, slen);
    mXPUSHi((IV)SvLEN(sv));
    XSRETURN(3);
}

/* ---------------- value creation, counts and memory ---------------- */

ZP_XS(SvREFCNT)
{
    ZP_NOARGS;
    SV *sv = Zarn_newSV(0);
    SV *r;
    sp = MARK;
    mXPUSHi(SvREFCNT(sv) == 1);
    r = SvREFCNT_inc(sv);             mXPUSHi(r == sv);
    mXPUSHi(SvREFCNT(sv) == 2);
    r = SvREFCNT_inc_simple(sv);      mXPUSHi(r == sv);
    mXPUSHi(SvREFCNT(sv) == 3);
    r = SvREFCNT_inc_NN(sv);          mXPUSHi(r == sv);
    mXPUSHi(SvREFCNT(sv) == 4);
    r = SvREFCNT_inc_simple_NN(sv);   mXPUSHi(r == sv);
    mXPUSHi(SvREFCNT(sv) == 5);
    SvREFCNT_inc_void(sv);            mXPUSHi(SvREFCNT(sv) == 6);
    SvREFCNT_inc_simple_void(sv);     mXPUSHi(SvREFCNT(sv) == 7);
    SvREFCNT_inc_void_NN(sv);         mXPUSHi(SvREFCNT(sv) == 8);
    SvREFCNT_inc_simple_void_NN(sv);  mXPUSHi(SvREFCNT(sv) == 9);
    while (SvREFCNT(sv) > 1)
        Zarn_sv_free(sv);
    mXPUSHi(SvREFCNT(sv) == 1);
    Zarn_sv_free(sv);
    XSRETURN(14);
}

ZP_XS(newRV_inc_REFCNT)
{
    ZP_NOARGS;
    SV *sv = Zarn_newSViv(42);
    SV *rv = Zarn_sv_2mortal(Zarn_newRV(sv));
    Zarn_sv_free(sv);
    (void)rv;
    ZP_RET_UV(SvREFCNT(sv));
}

ZP_XS(newRV_noinc_REFCNT)
{
    ZP_NOARGS;
    SV *sv = Zarn_newSViv(42);
    SV *rv = Zarn_sv_2mortal(Zarn_newRV_noinc(sv));
    (void)rv;
    ZP_RET_UV(SvREFCNT(sv));
}

ZP_XS(newSVpvn)
{
    ZP_NOARGS;
    sp = MARK;
    EXTEND(sp, 5);
    mPUSHs(Zarn_newSVpvn("test", 4));
    mPUSHs(Zarn_newSVpvn("test", 2));
    mPUSHs(Zarn_newSVpvn("test", 0));
    mPUSHs(Zarn_newSVpvn(NULL, 2));
    mPUSHs(Zarn_newSVpvn(NULL, 0));
    XSRETURN(5);
}

ZP_XS(newSVpvn_flags)
{
    ZP_NOARGS;
    sp = MARK;
    EXTEND(sp, 5);
    PUSHs(newSVpvn_flags("test", 4, SVs_TEMP));
    PUSHs(newSVpvn_flags("test", 2, SVs_TEMP));
    PUSHs(newSVpvn_flags("test", 0, SVs_TEMP));
    PUSHs(newSVpvn_flags(NULL, 2, SVs_TEMP));
    PUSHs(newSVpvn_flags(NULL, 0, SVs_TEMP));
    XSRETURN(5);
}

ZP_XS(newSVpvn_utf8)
{
    ZP_NOARGS;
    ZP_RET_SV(newSVpvn_flags("test", 4, SVf_UTF8 | SVs_TEMP));
}

ZP_XS(newSVpvs)       { ZP_NOARGS; ZP_RET_SV(Zarn_sv_2mortal(newSVpvs("newSVpvs"))); }
ZP_XS(newSVpvs_flags) { ZP_NOARGS; ZP_RET_SV(newSVpvs_flags("newSVpvs_flags", SVs_TEMP)); }

ZP_XS(sv_catpvs) { ZP_ARGS(1, "sv"); sv_catpvs(ST(0), "sv_catpvs"); XSRETURN_EMPTY; }
ZP_XS(sv_setpvs) { ZP_ARGS(1, "sv"); sv_setpvs(ST(0), "sv_setpvs"); XSRETURN_EMPTY; }

ZP_XS(newSVpvn_share)
{
    ZP_NOARGS;
    IV n = 0;
    U32 hash;
    SV *sv;
    const char *s;

    hash = Zarn_hash_oaat((U32)ZN_hash_seed, "kvt", 3);
    sv = Zarn_newSVpvn_share("kvt", 3, 0);
    s = SvPV_nolen_const(sv);
    if (strcmp(s, "kvt") == 0) n++;
    if (SvCUR(sv) == 3) n++;
    if (SvSHARED_HASH(sv) == hash) n++;
    Zarn_sv_free(sv);

    hash = Zarn_hash_oaat((U32)ZN_hash_seed, "foobar", 6);
    sv = Zarn_newSVpvn_share("foobar", -6, hash);
    s = SvPV_nolen_const(sv);
    if (strcmp(s, "foobar") == 0) n++;
    if (SvCUR(sv) == 6) n++;
    if (SvSHARED_HASH(sv) == hash) n++;
    Zarn_sv_free(sv);
    ZP_RET_IV(n);
}

ZP_XS(newSV_type)
{
    ZP_NOARGS;
    static const svtype types[] = { SVt_NULL, SVt_PVIV, SVt_PVHV, SVt_PVAV };
    IV n = 0;
    for (unsigned i = 0; i < sizeof(types) / sizeof(types[0]); i++) {
        SV *sv = Zarn_newSV_type(types[i]);
        if (SvTYPE(sv) == types[i]) n++;
        Zarn_sv_free(sv);
    }
    ZP_RET_IV(n);
}

ZP_XS(boolSV)
{
    ZP_ARGS(1, "value");
    IV v = SvIV(ST(0));
    ZP_RET_SV(Zarn_sv_2mortal(Zarn_newSVsv(boolSV(v))));
}

ZP_XS(checkmem)
{
    ZP_NOARGS;
    IV n = 0;
    char *p = (char *)Zarn_safesysmalloc(6);
    Copy("Hello", p, 6, char);
    if (memcmp(p, "Hello", 6) == 0) n++;
    Zero(p, 6, char);
    if (memcmp(p, "\0\0\0\0\0", 6) == 0) n++;
    memset(p, 0xEF, 6);
    if (memcmp(p, "\0\0\0\0\0", 6) != 0) n++;
    Zarn_safesysfree(p);
    p = (char *)Zarn_safesyscalloc(6, 1);
    if (memcmp(p, "\0\0\0\0\0", 6) == 0) n++;
    Zarn_safesysfree(p);
    p = (char *)Zarn_safesysmalloc(6);
    Zarn_safesysfree(p);
    ZP_RET_IV(n);
}

ZP_XS(my_strlfunc)
{
    ZP_NOARGS;
    char buf[8];
    size_t l;
    sp = MARK;
#define ZP_STRL(call) l = (call); mXPUSHi((IV)l); mXPUSHs(Zarn_newSVpv(buf, 0))
    ZP_STRL(my_strlcpy(buf, "foo", sizeof(buf)));
    ZP_STRL(my_strlcat(buf, "bar", sizeof(buf)));
    ZP_STRL(my_strlcat(buf, "baz", sizeof(buf)));
    ZP_STRL(my_strlcpy(buf, "1234567890", sizeof(buf)));
    ZP_STRL(my_strlcpy(buf, "1234", sizeof(buf)));
    ZP_STRL(my_strlcat(buf, "567890123456", sizeof(buf)));
#undef ZP_STRL
    XSRETURN(12);
}

/* ---------------- unsigned values and number parsers ---------------- */

ZP_XS(sv_setuv)
{
    ZP_ARGS(1, "uv");
    UV uv = SvUV(ST(0));
    SV *sv = Zarn_newSViv(1);
    Zarn_sv_setuv(sv, uv);
    ZP_RET_SV(Zarn_sv_2mortal(sv));
}

ZP_XS(newSVuv) { ZP_ARGS(1, "uv"); ZP_RET_SV(Zarn_sv_2mortal(Zarn_newSVuv(SvUV(ST(0))))); }
ZP_XS(sv_2uv)  { ZP_ARGS(1, "sv"); ZP_RET_UV(Zarn_sv_2uv_flags(ST(0), SV_GMAGIC)); }

ZP_XS(SvUVx)
{
    ZP_ARGS(1, "sv");
    ZN_Sv = ST(0);
    ZP_RET_UV(SvUV(ZN_Sv));
}

ZP_XS(TestSvUV_set)
{
    ZP_ARGS(2, "sv, val");
    SV *sv = ST(0);
    UV val = SvUV(ST(1));
    const svtype t = SvTYPE(sv);
    /* only bodies with an integer slot; a reference keeps its pointer there */
    if (SvROK(sv) || !(t == SVt_IV || t == SVt_PVIV || t == SVt_PVNV || t == SVt_PVMG
                       || t == SVt_PVLV))
        Zarn_croak("TestSvUV_set: sv has no integer slot");
    SvUV_set(sv, val);
    ZP_RET_IV(SvUVX(sv) == val ? 42 : -1);
}

static void S_grok_number(CV *cv)
{
    ZP_ARGS(1, "string");
    STRLEN len;
    const char *pv = SvPV(ST(0), len);
    UV value = 0;
    if (!Zarn_grok_number(pv, len, &value))
        XSRETURN_UNDEF;
    ZP_RET_UV(value);
}

typedef UV (*zp_grok_fn)(const char *, STRLEN *, I32 *, NV *);

static void S_grok_radix(CV *cv, zp_grok_fn fn)
{
    ZP_ARGS(1, "string");
    STRLEN len;
    const char *pv = SvPV(ST(0), len);
    I32 flags = 0;
    ZP_RET_UV(fn(pv, &len, &flags, NULL));
}

ZP_XS(grok_number)      { S_grok_number(cv); }
ZP_XS(Zarn_grok_number) { S_grok_number(cv); }
ZP_XS(grok_bin)         { S_grok_radix(cv, grok_bin); }
ZP_XS(grok_hex)         { S_grok_radix(cv, grok_hex); }
ZP_XS(grok_oct)         { S_grok_radix(cv, grok_oct); }
ZP_XS(Zarn_grok_bin)    { S_grok_radix(cv, ::Zarn_grok_bin); }
ZP_XS(Zarn_grok_hex)    { S_grok_radix(cv, ::Zarn_grok_hex); }
ZP_XS(Zarn_grok_oct)    { S_grok_radix(cv, ::Zarn_grok_oct); }

/* ---------------- formatting, escaping and warnings ---------------- */

SV *Zarn_zpport_test_vnewSVpvf(const char *pat, ...)
{
    va_list args;
    SV *sv;
    va_start(args, pat);
    sv = vnewSVpvf(pat, &args);
    va_end(args);
    return sv;
}

SV *Zarn_zpport_test_sv_vcatpvf(SV *sv, const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    sv_vcatpvf(sv, pat, &args);
    va_end(args);
    return sv;
}

SV *Zarn_zpport_test_sv_vsetpvf(SV *sv, const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    sv_vsetpvf(sv, pat, &args);
    va_end(args);
    return sv;
}

ZP_XS(croak_NVgf)
{
    ZP_ARGS(1, "num");
    NV num = SvNV(ST(0));
    Zarn_croak("%.20g\n", num);
}

ZP_XS(vnewSVpvf)
{
    ZP_NOARGS;
    ZP_RET_SV(Zarn_sv_2mortal(Zarn_zpport_test_vnewSVpvf("%s-%d", "Zarn", 42)));
}

ZP_XS(sv_vcatpvf)
{
    ZP_ARGS(1, "sv");
    SV *copy = Zarn_sv_2mortal(Zarn_newSVsv(ST(0)));
    ZP_RET_SV(Zarn_zpport_test_sv_vcatpvf(copy, "%s-%d", "Zarn", 42));
}

ZP_XS(sv_vsetpvf)
{
    ZP_ARGS(1, "sv");
    SV *copy = Zarn_sv_2mortal(Zarn_newSVsv(ST(0)));
    ZP_RET_SV(Zarn_zpport_test_sv_vsetpvf(copy, "%s-%d", "Zarn", 42));
}

ZP_XS(sv_catpvf_mg)
{ ZP_ARGS(1, "sv"); sv_catpvf_mg(ST(0), "%s-%d", "Zarn", 42); XSRETURN_EMPTY; }
ZP_XS(Zarn_sv_catpvf_mg)
{ ZP_ARGS(1, "sv"); ::Zarn_sv_catpvf_mg(ST(0), "%s-%d", "-Zarn", 43); XSRETURN_EMPTY; }
ZP_XS(sv_catpvf_mg_nocontext)
{ ZP_ARGS(1, "sv"); sv_catpvf_mg_nocontext(ST(0), "%s-%d", "-Zarn", 44); XSRETURN_EMPTY; }
ZP_XS(sv_setpvf_mg)
{ ZP_ARGS(1, "sv"); sv_setpvf_mg(ST(0), "%s-%d", "kvt", 42); XSRETURN_EMPTY; }
ZP_XS(Zarn_sv_setpvf_mg)
{ ZP_ARGS(1, "sv"); ::Zarn_sv_setpvf_mg(ST(0), "%s-%d", "foo", 43); XSRETURN_EMPTY; }
ZP_XS(sv_setpvf_mg_nocontext)
{ ZP_ARGS(1, "sv"); sv_setpvf_mg_nocontext(ST(0), "%s-%d", "bar", 44); XSRETURN_EMPTY; }

ZP_XS(my_sprintf)
{
    ZP_NOARGS;
    char buf[128];
    int len = my_sprintf(buf, "foo%s%d", "bar", 42);
    sp = MARK;
    EXTEND(sp, 2);
    mPUSHi(len);
    mPUSHs(Zarn_newSVpv(buf, 0));
    XSRETURN(2);
}

ZP_XS(my_snprintf)
{
    ZP_NOARGS;
    char buf[128];
    int len = my_snprintf(buf, sizeof(buf), "foo%s%d", "bar", 42);
    sp = MARK;
    EXTEND(sp, 2);
    mPUSHi(len);
    mPUSHs(Zarn_newSVpv(buf, 0));
    XSRETURN(2);
}

ZP_XS(SVf)
{
    ZP_ARGS(1, "x");
    ZP_RET_SV(Zarn_sv_2mortal(Zarn_newSVpvf("[%-p]", ST(0))));
}

ZP_XS(pv_escape_can_unicode) { ZP_NOARGS; ZP_RET_SV(&ZN_sv_yes); }

ZP_XS(pv_pretty)
{
    ZP_NOARGS;
    static const struct {
        const char *s; STRLEN len, max; const char *start, *end; U32 flags;
    } rows[4] = {
        { "foobarbaz", 9, 40, NULL, NULL, 0 },
        { "pv_p\retty\n", 10, 40, "left", "right", PV_PRETTY_LTGT },
        { "N\303\275 Batter\303\255", 12, 20, NULL, NULL, PV_ESCAPE_UNI_DETECT },
        { "\303\201g\303\246tis Byrjun", 15, 18, NULL, NULL,
          PV_ESCAPE_UNI_DETECT | PV_PRETTY_ELLIPSES },
    };
    EXTEND(sp, 8);
    for (int k = 0; k < 4; k++) {
        SV *out = Zarn_sv_newmortal();
        const char *r = pv_pretty(out, rows[k].s, rows[k].len, rows[k].max,
                                  rows[k].start, rows[k].end, rows[k].flags);
        ST(2 * k) = out;
        ST(2 * k + 1) = Zarn_sv_2mortal(Zarn_newSVpv(r, 0));
    }
    XSRETURN(8);
}

ZP_XS(pv_display)
{
    ZP_NOARGS;
    EXTEND(sp, 4);
    SV *out = Zarn_sv_newmortal();
    const char *r = pv_display(out, "foob\0rbaz", 9, 10, 20);
    ST(0) = out;
    ST(1) = Zarn_sv_2mortal(Zarn_newSVpv(r, 0));
    out = Zarn_sv_newmortal();
    r = pv_display(out, "pv_display", 10, 11, 5);
    ST(2) = out;
    ST(3) = Zarn_sv_2mortal(Zarn_newSVpv(r, 0));
    XSRETURN(4);
}

ZP_XS(warner)
{ ZP_NOARGS; warner(packWARN(WARN_MISC), "warner %s:%d", "bar", 42); XSRETURN_EMPTY; }
ZP_XS(Zarn_warner)
{ ZP_NOARGS; ::Zarn_warner(packWARN(WARN_MISC), "Zarn_warner %s:%d", "bar", 42); XSRETURN_EMPTY; }
ZP_XS(Zarn_warner_nocontext)
{
    ZP_NOARGS;
    Zarn_warner_nocontext(packWARN(WARN_MISC), "Zarn_warner_nocontext %s:%d", "bar", 42);
    XSRETURN_EMPTY;
}

ZP_XS(ckWARN)
{
    ZP_NOARGS;
    if (ckWARN(WARN_MISC))
        ::Zarn_warner(packWARN(WARN_MISC), "ckWARN %s:%d", "bar", 42);
    XSRETURN_EMPTY;
}

ZP_XS(with_THX_arg)
{
    ZP_ARGS(1, "error");
    Zarn_croak("%s", SvPV_nolen(ST(0)));
}

/* ---------------- setters with set-magic ---------------- */

ZP_XS(sv_catpv_mg)  { ZP_ARGS(2, "sv, string"); sv_catpv_mg(ST(0), SvPV_nolen(ST(1))); XSRETURN_EMPTY; }

ZP_XS(sv_catpvn_mg)
{
    ZP_ARGS(2, "sv, sv2");
    STRLEN len;
    const char *s = SvPV(ST(1), len);
    sv_catpvn_mg(ST(0), s, len);
    XSRETURN_EMPTY;
}

ZP_XS(sv_catsv_mg) { ZP_ARGS(2, "sv, sv2"); sv_catsv_mg(ST(0), ST(1)); XSRETURN_EMPTY; }
ZP_XS(sv_setiv_mg) { ZP_ARGS(2, "sv, iv"); sv_setiv_mg(ST(0), SvIV(ST(1))); XSRETURN_EMPTY; }
ZP_XS(sv_setnv_mg) { ZP_ARGS(2, "sv, nv"); sv_setnv_mg(ST(0), SvNV(ST(1))); XSRETURN_EMPTY; }
ZP_XS(sv_setpv_mg) { ZP_ARGS(2, "sv, pv"); sv_setpv_mg(ST(0), SvPV_nolen(ST(1))); XSRETURN_EMPTY; }

ZP_XS(sv_setpvn_mg)
{
    ZP_ARGS(2, "sv, sv2");
    STRLEN len;
    const char *s = SvPV(ST(1), len);
    sv_setpvn_mg(ST(0), s, len);
    XSRETURN_EMPTY;
}

ZP_XS(sv_setsv_mg) { ZP_ARGS(2, "sv, sv2"); sv_setsv_mg(ST(0), ST(1)); XSRETURN_EMPTY; }
ZP_XS(sv_setuv_mg) { ZP_ARGS(2, "sv, uv"); sv_setuv_mg(ST(0), SvUV(ST(1))); XSRETURN_EMPTY; }

ZP_XS(sv_usepvn_mg)
{
    ZP_ARGS(2, "sv, sv2");
    STRLEN len;
    const char *s = SvPV(ST(1), len);
    char *p = (char *)Zarn_safesysmalloc(len + 1);
    Copy(s, p, len + 1, char);
    sv_usepvn_mg(ST(0), p, len);
    XSRETURN_EMPTY;
}

ZP_XS(SvVSTRING_mg)
{
    ZP_ARGS(1, "sv");
    ZP_RET_IV(SvVSTRING_mg(ST(0)) != NULL);
}

ZP_XS(sv_magic_portable)
{
    ZP_ARGS(1, "sv");
    static const char foo[] = "foo";
    SV *sv = ST(0);
    MAGIC *mg;
    IV same;
    sv_magic_portable(sv, NULL, '~', foo, 0);
    mg = Zarn_mg_find(sv, '~');
    same = mg && mg->mg_ptr == foo;
    Zarn_sv_unmagic(sv, '~');
    ZP_RET_IV(same);
}

/* ---------------- hashes, globs, stashes, special variables ---------------- */

static HV *S_hash_arg(SV *sv, const char *func)
{
    if (!SvROK(sv) || SvTYPE(SvRV(sv)) != SVt_PVHV)
        Zarn_croak("%s: hv is not a hash reference", func);
    return (HV *)SvRV(sv);
}

ZP_XS(hv_fetchs)
{
    ZP_ARGS(1, "hv");
    HV *hv = S_hash_arg(ST(0), "hv_fetchs");
    SV **svp = hv_fetchs(hv, "hv_fetchs", 0);
    if (!svp || !*svp)
        Zarn_croak("hv_fetchs: no value under the key hv_fetchs");
    ZP_RET_SV(Zarn_sv_mortalcopy(*svp));
}

ZP_XS(hv_stores)
{
    ZP_ARGS(2, "hv, sv");
    HV *hv = S_hash_arg(ST(0), "hv_stores");
    SV *sv = ST(1);
    (void)hv_stores(hv, "hv_stores", SvREFCNT_inc(sv));
    XSRETURN_EMPTY;
}

static void S_ret_glob_ref(CV *cv, GV *gv, const char *func)
{
    ZP_NOARGS;
    if (!gv)
        Zarn_croak("%s: no glob Devel::ZPPort::VERSION", func);
    ZP_RET_SV(Zarn_sv_2mortal(Zarn_newRV((SV *)gv)));
}

ZP_XS(gv_fetchpvn_flags)
{
    S_ret_glob_ref(cv, Zarn_gv_fetchpvn_flags("Devel::ZPPort::VERSION", 22, 0, SVt_PV),
                   "gv_fetchpvn_flags");
}

ZP_XS(gv_fetchpvs)
{
    S_ret_glob_ref(cv, gv_fetchpvs("Devel::ZPPort::VERSION", 0, SVt_PV), "gv_fetchpvs");
}

ZP_XS(gv_stashpvs)
{
    ZP_NOARGS;
    HV *stash = gv_stashpvs("Devel::ZPPort", 0);
    if (!stash)
        XSRETURN_UNDEF;
    ZP_RET_SV(Zarn_sv_2mortal(Zarn_newRV((SV *)stash)));
}

ZP_XS(gv_stashpvn)
{
    ZP_ARGS(2, "name, create");
    const char *name = SvPV_nolen(ST(0));
    I32 create = (I32)SvIV(ST(1));
    ZP_RET_IV(Zarn_gv_stashpvn(name, (U32)strlen(name), create) != NULL);
}

static HV *S_hv_name_arg(SV *sv)
{
    if (!SvROK(sv) || SvTYPE(SvRV(sv)) != SVt_PVHV)
        Zarn_croak("hv is not a hash reference");
    return (HV *)SvRV(sv);
}

ZP_XS(HvNAME_get)
{
    ZP_ARGS(1, "hv");
    HV *hv = S_hv_name_arg(ST(0));
    const char *name = HvNAME_get(hv);
    if (!name)
        XSRETURN_UNDEF;
    ZP_RET_PV(name);
}

ZP_XS(HvNAMELEN_get)
{
    ZP_ARGS(1, "hv");
    HV *hv = S_hv_name_arg(ST(0));
    ZP_RET_IV(HvNAME_get(hv) ? (IV)HvNAMELEN_get(hv) : 0);
}

ZP_XS(GvSVn)
{
    ZP_NOARGS;
    GV *gv = Zarn_gv_fetchpvn_flags("Devel::ZPPort::GvTest", 21, GV_ADDMULTI, SVt_PVGV);
    ZP_RET_IV(gv && GvSVn(gv) != NULL);
}

ZP_XS(isGV_with_GP)
{
    ZP_NOARGS;
    GV *gv = Zarn_gv_fetchpvn_flags("Devel::ZPPort::GvTest", 21, GV_ADDMULTI, SVt_PVGV);
    ZP_RET_IV((gv && isGV_with_GP(gv)) + (SvTYPE(&ZN_sv_undef) != SVt_PVGV));
}

ZP_XS(get_sv)
{ ZP_ARGS(2, "name, create"); ZP_RET_IV(Zarn_get_sv(SvPV_nolen(ST(0)), (I32)SvIV(ST(1))) != NULL); }
ZP_XS(get_av)
{ ZP_ARGS(2, "name, create"); ZP_RET_IV(Zarn_get_av(SvPV_nolen(ST(0)), (I32)SvIV(ST(1))) != NULL); }
ZP_XS(get_hv)
{ ZP_ARGS(2, "name, create"); ZP_RET_IV(Zarn_get_hv(SvPV_nolen(ST(0)), (I32)SvIV(ST(1))) != NULL); }
ZP_XS(get_cv)
{ ZP_ARGS(2, "name, create"); ZP_RET_IV(Zarn_get_cv(SvPV_nolen(ST(0)), (I32)SvIV(ST(1))) != NULL); }

ZP_XS(DEFSV) { ZP_NOARGS; ZP_RET_SV(Zarn_sv_2mortal(Zarn_newSVsv(DEFSV))); }

ZP_XS(DEFSV_modify)
{
    ZP_NOARGS;
    sp = MARK;
    XPUSHs(Zarn_sv_mortalcopy(DEFSV));
    Zarn_push_scope();
    {
        /* freed when the scope ends, after the slot has its old value back */
        SV *nsv = Zarn_newSVpvn("DEFSV", 5);
        Zarn_save_freesv(nsv);
        SAVE_DEFSV;
        DEFSV_set(nsv);
    }
    XPUSHs(Zarn_sv_mortalcopy(DEFSV));
    Zarn_pop_scope();
    XPUSHs(Zarn_sv_mortalcopy(DEFSV));
    XSRETURN(3);
}

ZP_XS(ERRSV)
{
    ZP_NOARGS;
    SV *err = ERRSV;
    IV t;
    if (SvPOK(err))
        t = SvCUR(err) > 1 || (SvCUR(err) == 1 && *SvPVX(err) != '0');
    else if (SvIOK(err))
        t = SvIVX(err) != 0;
    else if (SvNOK(err))
        t = SvNVX(err) != 0.0;
    else
        t = Zarn_sv_2bool(err);
    ZP_RET_IV(t);
}

ZP_XS(UNDERBAR)
{
    ZP_NOARGS;
    dUNDERBAR;
    ZP_RET_SV(Zarn_sv_2mortal(Zarn_newSVsv(UNDERBAR)));
}

ZP_XS(CopSTASHPV)
{
    ZP_NOARGS;
    const char *name = CopSTASHPV(ZN_curcop);
    if (!name)
        XSRETURN_UNDEF;
    ZP_RET_PV(name);
}

ZP_XS(CopFILE)
{
    ZP_NOARGS;
    SV *file = CopFILESV(ZN_curcop);
    if (!file)
        XSRETURN_UNDEF;
    ZP_RET_PV(SvPV_nolen(file));
}

ZP_XS(TestSvSTASH_set)
{
    ZP_ARGS(2, "sv, name");
    SV *obj;
    HV *stash;
    if (!SvROK(ST(0)) || !SvOBJECT(SvRV(ST(0))))
        Zarn_croak("TestSvSTASH_set: sv is not a reference to an object");
    obj = SvRV(ST(0));
    stash = Zarn_gv_stashpv(SvPV_nolen(ST(1)), 0);
    if (!stash)
        Zarn_croak("TestSvSTASH_set: no package %s", SvPV_nolen(ST(1)));
    Zarn_sv_free((SV *)SvSTASH(obj));
    SvSTASH_set(obj, (HV *)SvREFCNT_inc(stash));
    XSRETURN_EMPTY;
}

/* ---------------- call-in, eval and module loading ---------------- */

ZP_XS(eval_sv)
{
    ZP_ARGS(2, "sv, flags");
    SV *text = ST(0);
    I32 flags = (I32)SvIV(ST(1));
    I32 n;
    sp = MARK;
    PUTBACK;
    n = eval_sv(text, flags);
    SPAGAIN;
    XPUSHs(Zarn_sv_2mortal(Zarn_newSViv(n)));
    PUTBACK;
}

ZP_XS(eval_pv)
{
    ZP_ARGS(2, "p, croak_on_error");
    const char *p = SvPV_nolen(ST(0));
    I32 croak_on_error = (I32)SvIV(ST(1));
    SV *r;
    sp = MARK;
    PUTBACK;
    r = eval_pv(p, croak_on_error);
    SPAGAIN;
    XPUSHs(r);
    PUTBACK;
}

/* Moves the callee's arguments down over the two of ours, pushes a mark
 * at our own, calls, then pushes the count after the results. */
enum { ZP_CALL_SV, ZP_CALL_PV, ZP_CALL_METHOD, ZP_CALL_SV_METHOD };

static void S_call(CV *cv, int kind, const char *params)
{
    ZP_ARGS_MIN(2, params);
    SV *what = ST(0);
    const char *name = kind == ZP_CALL_PV || kind == ZP_CALL_METHOD ? SvPV_nolen(what) : NULL;
    I32 flags = (I32)SvIV(ST(1));
    I32 i, n;
    for (i = 2; i < items; i++)
        ST(i - 2) = ST(i);
    sp = MARK;
    PUSHMARK(sp);
    sp += items - 2;
    PUTBACK;
    switch (kind) {
    case ZP_CALL_SV:        n = call_sv(what, flags); break;
    case ZP_CALL_PV:        n = call_pv(name, flags); break;
    case ZP_CALL_METHOD:    n = call_method(name, flags); break;
    default:                n = call_sv(what, flags | G_METHOD); break;
    }
    SPAGAIN;
    XPUSHs(Zarn_sv_2mortal(Zarn_newSViv(n)));
    PUTBACK;
}

ZP_XS(call_sv)          { S_call(cv, ZP_CALL_SV, "sv, flags, ..."); }
ZP_XS(call_pv)          { S_call(cv, ZP_CALL_PV, "subname, flags, ..."); }
ZP_XS(call_method)      { S_call(cv, ZP_CALL_METHOD, "methname, flags, ..."); }
ZP_XS(call_sv_G_METHOD) { S_call(cv, ZP_CALL_SV_METHOD, "sv, flags, ..."); }

ZP_XS(call_argv)
{
    ZP_ARGS_MIN(2, "subname, flags, ...");
    char *args[8];
    const char *subname;
    I32 flags, i, n;
    if (items > 8)
        XSRETURN_UNDEF;
    subname = SvPV_nolen(ST(0));
    flags = (I32)SvIV(ST(1));
    for (i = 2; i < items; i++)
        args[i - 2] = SvPV_nolen(ST(i));
    args[items - 2] = NULL;
    sp = MARK;
    PUTBACK;
    n = call_argv(subname, flags, args);
    SPAGAIN;
    XPUSHs(Zarn_sv_2mortal(Zarn_newSViv(n)));
    PUTBACK;
}

ZP_XS(load_module)
{
    ZP_ARGS_MIN(3, "flags, name, version, ...");
    U32 flags = (U32)SvUV(ST(0));
    SV *name = ST(1), *version = ST(2);
    SvREFCNT_inc(name);
    SvREFCNT_inc(version);
    load_module(flags, name, version, NULL);
    XSRETURN_EMPTY;
}

/* ---------------- stack and return macros ---------------- */

/* Without an argument these read undef rather than the slot above the mark. */
static void XS_zp_dXSTARG(CV *cv)
{
    dXSARGS;
    dXSTARG;
    (void)cv;
    IV iv = items > 0 ? SvIV(ST(0)) : SvIV(&ZN_sv_undef);
    Zarn_sv_setiv(targ, iv + 1);
    SvSETMAGIC(targ);
    ST(0) = targ;
    XSRETURN(1);
}

static void XS_zp_dAXMARK(CV *cv)
{
    dSP;
    dAXMARK;
    dITEMS_XS;
    SV *r;
    (void)cv;
    IV iv = items > 0 ? SvIV(ST(0)) : SvIV(&ZN_sv_undef);
    (void)sp;
    r = Zarn_sv_newmortal();
    Zarn_sv_setiv(r, iv - 1);
    ST(0) = r;
    XSRETURN(1);
}

ZP_XS(xsreturn)
{
    ZP_ARGS(1, "two");
    IV two = SvIV(ST(0));
    ST(0) = newSVpvn_flags("test1", 5, SVs_TEMP);
    if (two) {
        EXTEND(sp, 2);
        ST(1) = newSVpvn_flags("test2", 5, SVs_TEMP);
        XSRETURN(2);
    }
    XSRETURN(1);
}

ZP_XS(XSRETURN_UV) { ZP_NOARGS; EXTEND(sp, 1); XSRETURN_UV(42); }

ZP_XS(PUSHu)
{
    ZP_NOARGS;
    SV *targ = Zarn_sv_newmortal();
    sp = MARK;
    EXTEND(sp, 1);
    PUSHu(42);
    XSRETURN(1);
}

ZP_XS(XPUSHu)
{
    ZP_NOARGS;
    SV *targ = Zarn_sv_newmortal();
    sp = MARK;
    XPUSHu(43);
    XSRETURN(1);
}

ZP_XS(mPUSHs)
{
    ZP_NOARGS;
    sp = MARK;
    EXTEND(sp, 3);
    mPUSHs(Zarn_newSVpv("foo", 0));
    mPUSHs(Zarn_newSVpv("bar13", 3));
    mPUSHs(Zarn_newSViv(42));
    XSRETURN(3);
}

ZP_XS(mPUSHp)
{
    ZP_NOARGS;
    sp = MARK;
    EXTEND(sp, 3);
    mPUSHp("one", 3);
    mPUSHp("two", 3);
    mPUSHp("three", 5);
    XSRETURN(3);
}

ZP_XS(mPUSHn)
{
    ZP_NOARGS;
    sp = MARK;
    EXTEND(sp, 3);
    mPUSHn(0.5);
    mPUSHn(-0.25);
    mPUSHn(0.125);
    XSRETURN(3);
}

ZP_XS(mPUSHi)
{
    ZP_NOARGS;
    sp = MARK;
    EXTEND(sp, 3);
    mPUSHi(-1);
    mPUSHi(2);
    mPUSHi(-3);
    XSRETURN(3);
}

ZP_XS(mPUSHu)
{
    ZP_NOARGS;
    sp = MARK;
    EXTEND(sp, 3);
    mPUSHu(1);
    mPUSHu(2);
    mPUSHu(3);
    XSRETURN(3);
}

ZP_XS(mXPUSHs)
{
    ZP_NOARGS;
    sp = MARK;
    mXPUSHs(Zarn_newSVpv("foo", 0));
    mXPUSHs(Zarn_newSVpv("bar13", 3));
    mXPUSHs(Zarn_newSViv(42));
    XSRETURN(3);
}

ZP_XS(mXPUSHp) { ZP_NOARGS; sp = MARK; mXPUSHp("one", 3); mXPUSHp("two", 3); mXPUSHp("three", 5); XSRETURN(3); }
ZP_XS(mXPUSHn) { ZP_NOARGS; sp = MARK; mXPUSHn(0.5); mXPUSHn(-0.25); mXPUSHn(0.125); XSRETURN(3); }
ZP_XS(mXPUSHi) { ZP_NOARGS; sp = MARK; mXPUSHi(-1); mXPUSHi(2); mXPUSHi(-3); XSRETURN(3); }
ZP_XS(mXPUSHu) { ZP_NOARGS; sp = MARK; mXPUSHu(1); mXPUSHu(2); mXPUSHu(3); XSRETURN(3); }

ZP_XS(prepush)
{
    ZP_NOARGS;
    dXSTARG;
    XSprePUSH;
    EXTEND(sp, 1);
    PUSHi(42);
    XSRETURN(1);
}

/* takes no interpreter context */
static IV S_no_thx_plus_one(SV *sv) { return Zarn_sv_2iv_flags(sv, SV_GMAGIC) + 1; }

ZP_XS(no_THX_arg) { ZP_ARGS(1, "sv"); ZP_RET_IV(S_no_thx_plus_one(ST(0))); }

/* ---------------- bootstrap ---------------- */

static const struct { const char *name; XSUBADDR_t fn; } zp_subs[] = {
    { "Devel::ZPPort::compare_ZN_signals", XS_zp_compare_ZN_signals },
    { "Devel::ZPPort::call_newCONSTSUB_1", XS_zp_call_newCONSTSUB_1 },
    { "Devel::ZPPort::call_newCONSTSUB_2", XS_zp_call_newCONSTSUB_2 },
    { "Devel::ZPPort::call_newCONSTSUB_3", XS_zp_call_newCONSTSUB_3 },
    { "Devel::ZPPort::exception", XS_zp_exception },
    { "Devel::ZPPort::MY_CXT_1", XS_zp_MY_CXT_1 },
    { "Devel::ZPPort::MY_CXT_2", XS_zp_MY_CXT_2 },
    { "Devel::ZPPort::MY_CXT_CLONE", XS_zp_MY_CXT_CLONE },
    { "Devel::ZPPort::no_dummy_parser_vars", XS_zp_no_dummy_parser_vars },
    { "Devel::ZPPort::dummy_parser_warning", XS_zp_dummy_parser_warning },
    { "Devel::ZPPort::ZN_sv_undef", XS_zp_ZN_sv_undef },
    { "Devel::ZPPort::ZN_sv_yes", XS_zp_ZN_sv_yes },
    { "Devel::ZPPort::ZN_sv_no", XS_zp_ZN_sv_no },
    { "Devel::ZPPort::ZN_na", XS_zp_ZN_na },
    { "Devel::ZPPort::ZN_Sv", XS_zp_ZN_Sv },
    { "Devel::ZPPort::ZN_tokenbuf", XS_zp_ZN_tokenbuf },
    { "Devel::ZPPort::ZN_parser", XS_zp_ZN_parser },
    { "Devel::ZPPort::ZN_hexdigit", XS_zp_ZN_hexdigit },
    { "Devel::ZPPort::ZN_hints", XS_zp_ZN_hints },
    { "Devel::ZPPort::ZN_ppaddr", XS_zp_ZN_ppaddr },
    { "Devel::ZPPort::Zarn_ppaddr_t", XS_zp_Zarn_ppaddr_t },
    { "Devel::ZPPort::other_variables", XS_zp_other_variables },
    { "Devel::ZPPort::iv_size", XS_zp_iv_size },
    { "Devel::ZPPort::uv_size", XS_zp_uv_size },
    { "Devel::ZPPort::iv_type", XS_zp_iv_type },
    { "Devel::ZPPort::uv_type", XS_zp_uv_type },
    { "Devel::ZPPort::ZARN_ABS", XS_zp_ZARN_ABS },
    { "Devel::ZPPort::G_SCALAR", XS_zp_G_SCALAR },
    { "Devel::ZPPort::G_ARRAY", XS_zp_G_ARRAY },
    { "Devel::ZPPort::G_DISCARD", XS_zp_G_DISCARD },
    { "Devel::ZPPort::ptrtests", XS_zp_ptrtests },
    { "Devel::ZPPort::SvPVbyte", XS_zp_SvPVbyte },
    { "Devel::ZPPort::SvPV_nolen", XS_zp_SvPV_nolen },
    { "Devel::ZPPort::SvPV_const", XS_zp_SvPV_const },
    { "Devel::ZPPort::SvPV_mutable", XS_zp_SvPV_mutable },
    { "Devel::ZPPort::SvPV_flags", XS_zp_SvPV_flags },
    { "Devel::ZPPort::SvPV_flags_const", XS_zp_SvPV_flags_const },
    { "Devel::ZPPort::SvPV_flags_const_nolen", XS_zp_SvPV_flags_const_nolen },
    { "Devel::ZPPort::SvPV_flags_mutable", XS_zp_SvPV_flags_mutable },
    { "Devel::ZPPort::SvPV_force", XS_zp_SvPV_force },
    { "Devel::ZPPort::SvPV_force_nolen", XS_zp_SvPV_force_nolen },
    { "Devel::ZPPort::SvPV_force_mutable", XS_zp_SvPV_force_mutable },
    { "Devel::ZPPort::SvPV_force_nomg", XS_zp_SvPV_force_nomg },
    { "Devel::ZPPort::SvPV_force_nomg_nolen", XS_zp_SvPV_force_nomg_nolen },
    { "Devel::ZPPort::SvPV_force_flags", XS_zp_SvPV_force_flags },
    { "Devel::ZPPort::SvPV_force_flags_nolen", XS_zp_SvPV_force_flags_nolen },
    { "Devel::ZPPort::SvPV_force_flags_mutable", XS_zp_SvPV_force_flags_mutable },
    { "Devel::ZPPort::SvPV_nolen_const", XS_zp_SvPV_nolen_const },
    { "Devel::ZPPort::SvPV_nomg", XS_zp_SvPV_nomg },
    { "Devel::ZPPort::SvPV_nomg_const", XS_zp_SvPV_nomg_const },
    { "Devel::ZPPort::SvPV_nomg_const_nolen", XS_zp_SvPV_nomg_const_nolen },
    { "Devel::ZPPort::TestSvPVX_const", XS_zp_TestSvPVX_const },
    { "Devel::ZPPort::TestSvPVX_mutable", XS_zp_TestSvPVX_mutable },
    { "Devel::ZPPort::SvPV_renew", XS_zp_SvPV_renew },
    { "Devel::ZPPort::SvREFCNT", XS_zp_SvREFCNT },
    { "Devel::ZPPort::newRV_inc_REFCNT", XS_zp_newRV_inc_REFCNT },
    { "Devel::ZPPort::newRV_noinc_REFCNT", XS_zp_newRV_noinc_REFCNT },
    { "Devel::ZPPort::newSVpvn", XS_zp_newSVpvn },
    { "Devel::ZPPort::newSVpvn_flags", XS_zp_newSVpvn_flags },
    { "Devel::ZPPort::newSVpvn_utf8", XS_zp_newSVpvn_utf8 },
    { "Devel::ZPPort::newSVpvs", XS_zp_newSVpvs },
    { "Devel::ZPPort::newSVpvs_flags", XS_zp_newSVpvs_flags },
    { "Devel::ZPPort::sv_catpvs", XS_zp_sv_catpvs },
    { "Devel::ZPPort::sv_setpvs", XS_zp_sv_setpvs },
    { "Devel::ZPPort::newSVpvn_share", XS_zp_newSVpvn_share },
    { "Devel::ZPPort::newSV_type", XS_zp_newSV_type },
    { "Devel::ZPPort::boolSV", XS_zp_boolSV },
    { "Devel::ZPPort::checkmem", XS_zp_checkmem },
    { "Devel::ZPPort::my_strlfunc", XS_zp_my_strlfunc },
    { "Devel::ZPPort::sv_setuv", XS_zp_sv_setuv },
    { "Devel::ZPPort::newSVuv", XS_zp_newSVuv },
    { "Devel::ZPPort::sv_2uv", XS_zp_sv_2uv },
    { "Devel::ZPPort::SvUVx", XS_zp_SvUVx },
    { "Devel::ZPPort::TestSvUV_set", XS_zp_TestSvUV_set },
    { "Devel::ZPPort::grok_number", XS_zp_grok_number },
    { "Devel::ZPPort::Zarn_grok_number", XS_zp_Zarn_grok_number },
    { "Devel::ZPPort::grok_bin", XS_zp_grok_bin },
    { "Devel::ZPPort::grok_hex", XS_zp_grok_hex },
    { "Devel::ZPPort::grok_oct", XS_zp_grok_oct },
    { "Devel::ZPPort::Zarn_grok_bin", XS_zp_Zarn_grok_bin },
    { "Devel::ZPPort::Zarn_grok_hex", XS_zp_Zarn_grok_hex },
    { "Devel::ZPPort::Zarn_grok_oct", XS_zp_Zarn_grok_oct },
    { "Devel::ZPPort::croak_NVgf", XS_zp_croak_NVgf },
    { "Devel::ZPPort::vnewSVpvf", XS_zp_vnewSVpvf },
    { "Devel::ZPPort::sv_vcatpvf", XS_zp_sv_vcatpvf },
    { "Devel::ZPPort::sv_vsetpvf", XS_zp_sv_vsetpvf },
    { "Devel::ZPPort::sv_catpvf_mg", XS_zp_sv_catpvf_mg },
    { "Devel::ZPPort::Zarn_sv_catpvf_mg", XS_zp_Zarn_sv_catpvf_mg },
    { "Devel::ZPPort::sv_catpvf_mg_nocontext", XS_zp_sv_catpvf_mg_nocontext },
    { "Devel::ZPPort::sv_setpvf_mg", XS_zp_sv_setpvf_mg },
    { "Devel::ZPPort::Zarn_sv_setpvf_mg", XS_zp_Zarn_sv_setpvf_mg },
    { "Devel::ZPPort::sv_setpvf_mg_nocontext", XS_zp_sv_setpvf_mg_nocontext },
    { "Devel::ZPPort::my_sprintf", XS_zp_my_sprintf },
    { "Devel::ZPPort::my_snprintf", XS_zp_my_snprintf },
    { "Devel::ZPPort::SVf", XS_zp_SVf },
    { "Devel::ZPPort::pv_escape_can_unicode", XS_zp_pv_escape_can_unicode },
    { "Devel::ZPPort::pv_pretty", XS_zp_pv_pretty },
    { "Devel::ZPPort::pv_display", XS_zp_pv_display },
    { "Devel::ZPPort::warner", XS_zp_warner },
    { "Devel::ZPPort::Zarn_warner", XS_zp_Zarn_warner },
    { "Devel::ZPPort::Zarn_warner_nocontext", XS_zp_Zarn_warner_nocontext },
    { "Devel::ZPPort::ckWARN", XS_zp_ckWARN },
    { "Devel::ZPPort::with_THX_arg", XS_zp_with_THX_arg },
    { "Devel::ZPPort::sv_catpv_mg", XS_zp_sv_catpv_mg },
    { "Devel::ZPPort::sv_catpvn_mg", XS_zp_sv_catpvn_mg },
    { "Devel::ZPPort::sv_catsv_mg", XS_zp_sv_catsv_mg },
    { "Devel::ZPPort::sv_setiv_mg", XS_zp_sv_setiv_mg },
    { "Devel::ZPPort::sv_setnv_mg", XS_zp_sv_setnv_mg },
    { "Devel::ZPPort::sv_setpv_mg", XS_zp_sv_setpv_mg },
    { "Devel::ZPPort::sv_setpvn_mg", XS_zp_sv_setpvn_mg },
    { "Devel::ZPPort::sv_setsv_mg", XS_zp_sv_setsv_mg },
    { "Devel::ZPPort::sv_setuv_mg", XS_zp_sv_setuv_mg },
    { "Devel::ZPPort::sv_usepvn_mg", XS_zp_sv_usepvn_mg },
    { "Devel::ZPPort::SvVSTRING_mg", XS_zp_SvVSTRING_mg },
    { "Devel::ZPPort::sv_magic_portable", XS_zp_sv_magic_portable },
    { "Devel::ZPPort::hv_fetchs", XS_zp_hv_fetchs },
    { "Devel::ZPPort::hv_stores", XS_zp_hv_stores },
    { "Devel::ZPPort::gv_fetchpvn_flags", XS_zp_gv_fetchpvn_flags },
    { "Devel::ZPPort::gv_fetchpvs", XS_zp_gv_fetchpvs },
    { "Devel::ZPPort::gv_stashpvs", XS_zp_gv_stashpvs },
    { "Devel::ZPPort::gv_stashpvn", XS_zp_gv_stashpvn },
    { "Devel::ZPPort::HvNAME_get", XS_zp_HvNAME_get },
    { "Devel::ZPPort::HvNAMELEN_get", XS_zp_HvNAMELEN_get },
    { "Devel::ZPPort::GvSVn", XS_zp_GvSVn },
    { "Devel::ZPPort::isGV_with_GP", XS_zp_isGV_with_GP },
    { "Devel::ZPPort::get_sv", XS_zp_get_sv },
    { "Devel::ZPPort::get_av", XS_zp_get_av },
    { "Devel::ZPPort::get_hv", XS_zp_get_hv },
    { "Devel::ZPPort::get_cv", XS_zp_get_cv },
    { "Devel::ZPPort::DEFSV", XS_zp_DEFSV },
    { "Devel::ZPPort::DEFSV_modify", XS_zp_DEFSV_modify },
    { "Devel::ZPPort::ERRSV", XS_zp_ERRSV },
    { "Devel::ZPPort::UNDERBAR", XS_zp_UNDERBAR },
    { "Devel::ZPPort::CopSTASHPV", XS_zp_CopSTASHPV },
    { "Devel::ZPPort::CopFILE", XS_zp_CopFILE },
    { "Devel::ZPPort::TestSvSTASH_set", XS_zp_TestSvSTASH_set },
    { "Devel::ZPPort::eval_sv", XS_zp_eval_sv },
    { "Devel::ZPPort::eval_pv", XS_zp_eval_pv },
    { "Devel::ZPPort::call_sv", XS_zp_call_sv },
    { "Devel::ZPPort::call_pv", XS_zp_call_pv },
    { "Devel::ZPPort::call_method", XS_zp_call_method },
    { "Devel::ZPPort::call_sv_G_METHOD", XS_zp_call_sv_G_METHOD },
    { "Devel::ZPPort::call_argv", XS_zp_call_argv },
    { "Devel::ZPPort::load_module", XS_zp_load_module },
    { "Devel::ZPPort::xsreturn", XS_zp_xsreturn },
    { "Devel::ZPPort::XSRETURN_UV", XS_zp_XSRETURN_UV },
    { "Devel::ZPPort::PUSHu", XS_zp_PUSHu },
    { "Devel::ZPPort::XPUSHu", XS_zp_XPUSHu },
    { "Devel::ZPPort::mPUSHs", XS_zp_mPUSHs },
    { "Devel::ZPPort::mPUSHp", XS_zp_mPUSHp },
    { "Devel::ZPPort::mPUSHn", XS_zp_mPUSHn },
    { "Devel::ZPPort::mPUSHi", XS_zp_mPUSHi },
    { "Devel::ZPPort::mPUSHu", XS_zp_mPUSHu },
    { "Devel::ZPPort::mXPUSHs", XS_zp_mXPUSHs },
    { "Devel::ZPPort::mXPUSHp", XS_zp_mXPUSHp },
    { "Devel::ZPPort::mXPUSHn", XS_zp_mXPUSHn },
    { "Devel::ZPPort::mXPUSHi", XS_zp_mXPUSHi },
    { "Devel::ZPPort::mXPUSHu", XS_zp_mXPUSHu },
    { "Devel::ZPPort::prepush", XS_zp_prepush },
    { "Devel::ZPPort::no_THX_arg", XS_zp_no_THX_arg },
};

void boot_Devel__ZPPort(CV *cv)
{
    dXSARGS;
    (void)cv;
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "3.19", 4);
    for (unsigned i = 0; i < sizeof(zp_subs) / sizeof(zp_subs[0]); i++)
        Zarn_newXS(zp_subs[i].name, zp_subs[i].fn, ZP_FILE);
    {
        MY_CXT_INIT;
        MY_CXT.count = 42;
    }
    Zarn_newXS("Devel::ZPPort::dXSTARG", XS_zp_dXSTARG, ZP_FILE);
    Zarn_newXS("Devel::ZPPort::dAXMARK", XS_zp_dAXMARK, ZP_FILE);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

/* pp_tie.cpp: the tie, untie, tied and dbmopen ops, which bind a variable
 * to an object, undo the binding and query it.
 */
#include "zarn.h"
#include <fcntl.h>

/* the magic letter and, for a handle, the IO value the binding sits on */
static SV *S_tie_target(SV *sv, char *how, bool create_io)
{
    switch (SvTYPE(sv)) {
    case SVt_PVHV:
    case SVt_PVAV:
        *how = ZARN_MAGIC_tied;
        return sv;
    case SVt_PVGV:
        *how = ZARN_MAGIC_tiedscalar;
        if (isGV_with_GP(sv) && GvGP(sv)) {
            GV *const gv = (GV *)sv;
            if (!GvIOp(gv)) {
                if (!create_io)
                    return NULL;
                GvIOp(gv) = (IO *)Zarn_newSV_type(SVt_PVIO);
            }
            return (SV *)GvIOp(gv);
        }
        return sv;
    default:
        *how = ZARN_MAGIC_tiedscalar;
        return sv;
    }
}

static const char *S_ctor_name(SV *varsv, char how)
{
    if (how == ZARN_MAGIC_tied)
        return SvTYPE(varsv) == SVt_PVHV ? "TIEHASH" : "TIEARRAY";
    return SvTYPE(varsv) == SVt_PVIO ? "TIEHANDLE" : "TIESCALAR";
}

OP *Zarn_pp_tie(void)
{
    dSP;
    SV **mark = ZN_stack_base + POPMARK;
    const I32 markoff = (I32)(mark - ZN_stack_base);
    SV *varsv = *++mark;
    I32 items = (I32)(sp - mark);
    char how;
    const char *methname;
    SV *sv;

    if (SvTYPE(varsv) == SVt_PVHV)
        (void)Zarn_hv_iterinit((HV *)varsv);
    varsv = S_tie_target(varsv, &how, true);
    methname = S_ctor_name(varsv, how);

    if (items > 0 && Zarn_sv_isobject(mark[1])) {
        ENTER;
        PUTBACK;
        PUSHSTACKi(ZARNSI_MAGIC);
        SPAGAIN;
        PUSHMARK(sp);
        EXTEND(sp, items);
        while (items--)
            PUSHs(*++mark);
        PUTBACK;
        (void)Zarn_call_method(methname, G_SCALAR);
    } else {
        SV *const cls = items > 0 ? mark[1] : &ZN_sv_undef;
        HV *stash = NULL;
        GV *gv = NULL;
        if (SvOK(cls) || SvPOKp(cls)) {
            STRLEN len;
            const char *const name = SvPV_nomg_const(cls, len);
            stash = Zarn_gv_stashpvn(name, (U32)len, 0);
        }
        if (stash)
            gv = Zarn_gv_fetchmethod_autoload(stash, methname, TRUE);
        if (!gv || !GvCV(gv))
            Zarn_die("Can't locate object method \"%s\" via package \"%-p\"", methname,
                     SvOK(cls) ? cls : Zarn_sv_2mortal(Zarn_newSVpvn("", 0)));
        ENTER;
        PUTBACK;
        PUSHSTACKi(ZARNSI_MAGIC);
        SPAGAIN;
        PUSHMARK(sp);
        EXTEND(sp, items);
        while (items--)
            PUSHs(*++mark);
        PUTBACK;
        (void)Zarn_call_sv((SV *)GvCV(gv), G_SCALAR);
    }
    sv = *ZN_stack_sp;
    POPSTACK;

    if (Zarn_sv_isobject(sv)) {
        const bool self = SvRV(sv) == varsv;
        Zarn_sv_unmagic(varsv, how);
        if (self && (SvTYPE(varsv) == SVt_PVAV || SvTYPE(varsv) == SVt_PVHV))
            Zarn_croak("Self-ties of arrays and hashes are not supported");
        Zarn_sv_magic(varsv, self ? NULL : sv, how, NULL, 0);
    }
    LEAVE;
    sp = ZN_stack_base + markoff;
    PUSHs(sv);
    RETURN;
}

OP *Zarn_pp_untie(void)
{
    dSP;
    SV *sv = POPs;
    char how;
    MAGIC *mg;

    sv = S_tie_target(sv, &how, false);
    if (sv && (mg = Zarn_mg_find(sv, how))) {
        SV *const obj = mg->mg_obj ? mg->mg_obj : Zarn_sv_2mortal(Zarn_newRV(sv));
        if (SvROK(obj) && SvOBJECT(SvRV(obj))) {
            SV *const inner = SvRV(obj);
            GV *const gv = Zarn_gv_fetchmethod_autoload(SvSTASH(inner), "UNTIE", FALSE);
            if (gv && isGV(gv) && GvCV(gv)) {
                PUSHMARK(sp);
                EXTEND(sp, 2);
                PUSHs(obj);
                PUSHs(Zarn_sv_2mortal(Zarn_newSViv((IV)SvREFCNT(inner) - 1)));
                PUTBACK;
                ENTER;
                (void)Zarn_call_sv((SV *)GvCV(gv), G_VOID);
                LEAVE;
                SPAGAIN;
            } else if (SvREFCNT(inner) > 1) {
                Zarn_ck_warner(packWARN(WARN_UNTIE),
                               "untie attempted while %lu inner references still exist",
                               (unsigned long)SvREFCNT(inner) - 1);
            }
        }
    }
    if (sv)
        Zarn_sv_unmagic(sv, how);
    PUSHs(&ZN_sv_yes);
    RETURN;
}

OP *Zarn_pp_tied(void)
{
    dSP;
    SV *sv = POPs;
    char how;
    MAGIC *mg;

    sv = S_tie_target(sv, &how, false);
    if (sv && (mg = Zarn_mg_find(sv, how))) {
        PUSHs(mg->mg_obj ? Zarn_sv_mortalcopy(mg->mg_obj) : Zarn_sv_2mortal(Zarn_newRV(sv)));
        RETURN;
    }
    PUSHs(&ZN_sv_undef);
    RETURN;
}

static GV *S_dbm_ctor(SV *cls)
{
    HV *const stash = Zarn_gv_stashsv(cls, 0);
    return stash ? Zarn_gv_fetchmethod_autoload(stash, "TIEHASH", TRUE) : NULL;
}

static void S_dbm_call(SV **sp, GV *gv, SV *cls, SV *name, UV flags, SV *mode)
{
    PUSHMARK(sp);
    EXTEND(sp, 4);
    PUSHs(cls);
    PUSHs(name);
    PUSHs(Zarn_sv_2mortal(Zarn_newSVuv(flags)));
    PUSHs(mode);
    PUTBACK;
    (void)Zarn_call_sv((SV *)GvCV(gv), G_SCALAR);
}

OP *Zarn_pp_dbmopen(void)
{
    dSP;
    SV *const mode = POPs;
    SV *const name = POPs;
    HV *const hv = (HV *)POPs;
    SV *const cls = Zarn_sv_2mortal(Zarn_newSVpvn("AnyDBM_File", 11));
    GV *gv = S_dbm_ctor(cls);

    if (!gv || !GvCV(gv)) {
        PUTBACK;
        Zarn_require_pv("AnyDBM_File.zm");
        SPAGAIN;
        gv = S_dbm_ctor(cls);
        if (!gv || !GvCV(gv))
            Zarn_die("No dbm on this machine");
    }

    ENTER;
    S_dbm_call(sp, gv, cls, name, SvIV(mode) ? (UV)(O_RDWR | O_CREAT) : (UV)O_RDWR, mode);
    SPAGAIN;
    if (!Zarn_sv_isobject(TOPs)) {
        sp--;
        S_dbm_call(sp, gv, cls, name, (UV)O_RDONLY, mode);
        SPAGAIN;
    }
    if (Zarn_sv_isobject(TOPs)) {
        Zarn_sv_unmagic((SV *)hv, ZARN_MAGIC_tied);
        Zarn_sv_magic((SV *)hv, TOPs, ZARN_MAGIC_tied, NULL, 0);
    }
    LEAVE;
    RETURN;
}

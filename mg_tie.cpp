/* mg_tie.cpp: tie callbacks (reads and writes of tied values become
 * method calls on the tie object) and the callbacks of the lvalue proxies
 * and caches kept in magic.
 */
#include "zarn.h"
#include "doop.h"

/* the tie object: the stored one, or a new reference to the container */
static SV *S_tie_obj(SV *sv, const MAGIC *mg)
{
    return mg->mg_obj ? mg->mg_obj : Zarn_sv_2mortal(Zarn_newRV(sv));
}

/* Push the tie object, the key and the argument, and call the method.
 * Runs on a magic stack of its own; returns the count of results, which
 * the caller reads before popping the stack. */
static I32 S_methcall(SV *sv, const MAGIC *mg, const char *meth, I32 flags, int n, SV *val)
{
    dSP;
    PUSHMARK(SP);
    EXTEND(SP, n);
    PUSHs(S_tie_obj(sv, mg));
    if (n > 1) {
        if (mg->mg_ptr) {
            if (mg->mg_len >= 0)
                PUSHs(Zarn_sv_2mortal(Zarn_newSVpvn(mg->mg_ptr, (STRLEN)mg->mg_len)));
            else if (mg->mg_len == HEf_SVKEY)
                PUSHs((SV *)mg->mg_ptr);
        } else if (mg->mg_type == ZARN_MAGIC_tiedelem) {
            PUSHs(Zarn_sv_2mortal(Zarn_newSViv((IV)mg->mg_len)));
        }
    }
    if (n > 2)
        PUSHs(val);
    PUTBACK;
    return Zarn_call_method(meth, flags);
}

/* one call with a scalar result copied into sv; the temporaries it makes
 * are freed before returning */
static void S_magic_methpack(SV *sv, const MAGIC *mg, const char *meth)
{
    ENTER;
    SAVETMPS;
    PUSHSTACKi(ZARNSI_MAGIC);
    if (S_methcall(sv, mg, meth, G_SCALAR, 2, NULL)) {
        SV *const res = *ZN_stack_sp;
        Zarn_sv_setsv_flags(sv, res, SV_GMAGIC);
    }
    POPSTACK;
    FREETMPS;
    LEAVE;
}

int Zarn_magic_getpack(SV *sv, MAGIC *mg)
{
    if (mg->mg_ptr)
        mg->mg_flags |= MGf_GSKIP;
    S_magic_methpack(sv, mg, "FETCH");
    return 0;
}

int Zarn_magic_setpack(SV *sv, MAGIC *mg)
{
    ENTER;
    PUSHSTACKi(ZARNSI_MAGIC);
    (void)S_methcall(sv, mg, "STORE", G_SCALAR | G_DISCARD, 3, sv);
    POPSTACK;
    LEAVE;
    return 0;
}

int Zarn_magic_clearpack(SV *sv, MAGIC *mg)
{
    S_magic_methpack(sv, mg, "DELETE");
    return 0;
}

int Zarn_magic_existspack(SV *sv, const MAGIC *mg)
{
    S_magic_methpack(sv, mg, "EXISTS");
    return 0;
}

U32 Zarn_magic_sizepack(SV *sv, MAGIC *mg)
{
    U32 retval = 0;
    ENTER;
    SAVETMPS;
    PUSHSTACKi(ZARNSI_MAGIC);
    if (S_methcall(sv, mg, "FETCHSIZE", G_SCALAR, 1, NULL)) {
        SV *const res = *ZN_stack_sp;
        const IV n = SvIV(res);
        if (n < 0)
            Zarn_croak("FETCHSIZE returned a negative value");
        retval = (U32)(n - 1);
    }
    POPSTACK;
    FREETMPS;
    LEAVE;
    return retval;
}

int Zarn_magic_wipepack(SV *sv, MAGIC *mg)
{
    ENTER;
    PUSHSTACKi(ZARNSI_MAGIC);
    (void)S_methcall(sv, mg, "CLEAR", G_SCALAR | G_DISCARD, 1, NULL);
    POPSTACK;
    LEAVE;
    return 0;
}

int Zarn_magic_nextpack(SV *sv, MAGIC *mg, SV *key)
{
    const bool have_key = SvOK(key) != 0;
    ENTER;
    SAVETMPS;
    PUSHSTACKi(ZARNSI_MAGIC);
    {
        dSP;
        PUSHMARK(SP);
        EXTEND(SP, 2);
        PUSHs(S_tie_obj(sv, mg));
        if (have_key)
            PUSHs(key);
        PUTBACK;
    }
    if (Zarn_call_method(have_key ? "NEXTKEY" : "FIRSTKEY", G_SCALAR)) {
        SV *const res = *ZN_stack_sp;
        Zarn_sv_setsv_flags(key, res, SV_GMAGIC);
    }
    POPSTACK;
    FREETMPS;
    LEAVE;
    return 0;
}

SV *Zarn_magic_scalarpack(HV *hv, MAGIC *mg)
{
    SV *retval = &ZN_sv_undef;
    SV *const tobj = S_tie_obj((SV *)hv, mg);
    HV *const pkg = SvROK(tobj) && SvOBJECT(SvRV(tobj)) ? SvSTASH(SvRV(tobj)) : NULL;

    if (!pkg || !Zarn_gv_fetchmethod_autoload(pkg, "SCALAR", FALSE)) {
        SV *key;
        if (*Zarn_hv_eiter_p(hv))
            return &ZN_sv_yes;   /* an each-loop is on an entry */
        key = Zarn_sv_newmortal();
        Zarn_magic_nextpack((SV *)hv, mg, key);
        Zarn_hv_iterinit(hv);
        return SvOK(key) ? &ZN_sv_yes : &ZN_sv_no;
    }

    ENTER;
    PUSHSTACKi(ZARNSI_MAGIC);
    {
        dSP;
        PUSHMARK(SP);
        XPUSHs(tobj);
        PUTBACK;
    }
    if (Zarn_call_method("SCALAR", G_SCALAR))
        retval = *ZN_stack_sp;
    POPSTACK;
    LEAVE;
    return retval;
}

/* ---- @ISA and %OVERLOAD ---- */

int Zarn_magic_setisa(SV *sv, MAGIC *mg)
{
    if (ZN_delaymagic & DM_ARRAY && mg->mg_type == ZARN_MAGIC_isaelem)
        return 0;
    return Zarn_magic_clearisa(NULL, mg);
}

int Zarn_magic_clearisa(SV *sv, MAGIC *mg)
{
    GV *gv;
    if (ZN_dirty)
        return 0;
    if (sv)
        Zarn_av_clear((AV *)sv);
    gv = (GV *)mg->mg_obj;
    if (gv && SvTYPE(gv) != SVt_PVGV) {
        MAGIC *const amg = Zarn_mg_find((SV *)gv, ZARN_MAGIC_isa);
        gv = amg ? (GV *)amg->mg_obj : NULL;
    }
    if (gv && SvTYPE(gv) == SVt_PVGV && GvSTASH(gv))
        Zarn_mro_isa_changed_in(GvSTASH(gv));
    return 0;
}

int Zarn_magic_setamagic(SV *sv, MAGIC *mg)
{
    (void)sv; (void)mg;
    ZN_amagic_generation++;
    return 0;
}

/* ---- keys as an lvalue ---- */

int Zarn_magic_getnkeys(SV *sv, MAGIC *mg)
{
    HV *const hv = (HV *)LvTARG(sv);
    I32 n = 0;
    (void)mg;
    if (hv) {
        (void)Zarn_hv_iterinit(hv);
        if (SvRMAGICAL(hv) && Zarn_mg_find((SV *)hv, ZARN_MAGIC_tied)) {
            while (Zarn_hv_iternext(hv))
                n++;
        } else {
            n = (I32)HvUSEDKEYS(hv);
        }
    }
    Zarn_sv_setiv(sv, (IV)n);
    return 0;
}

int Zarn_magic_setnkeys(SV *sv, MAGIC *mg)
{
    (void)mg;
    if (LvTARG(sv))
        Zarn_hv_ksplit((HV *)LvTARG(sv), SvIV(sv));
    return 0;
}

/* ---- breakpoints ---- */

int Zarn_magic_setdbline(SV *sv, MAGIC *mg)
{
    const I32 line = (I32)atoi(mg->mg_ptr);
    SV **svp;
    if (!ZN_DBline || !GvGP(ZN_DBline) || !GvAV(ZN_DBline))
        return 0;
    svp = Zarn_av_fetch(GvAV(ZN_DBline), line, FALSE);
    if (svp && SvIOKp(*svp)) {
        OP *const o = INT2PTR(OP *, SvIVX(*svp));
        if (o) {
            if (SvTRUE(sv))
                o->op_flags |= OPf_SPECIAL;
            else
                o->op_flags &= ~OPf_SPECIAL;
        }
    }
    return 0;
}

/* ---- $#array ---- */

static I32 S_arybase(void)
{
    if (ZN_curcop && (CopHINTS_get(ZN_curcop) & HINT_ARYBASE_USED)) {
        SV *const b = Zarn_refcounted_he_fetch(ZN_curcop->cop_hints_hash, NULL, "$[", 2, 0, 0);
        if (b && SvOK(b))
            return (I32)SvIV_nomg(b);
    }
    return 0;
}

int Zarn_magic_getarylen(SV *sv, MAGIC *mg)
{
    AV *const av = (AV *)mg->mg_obj;
    if (av) {
        const I32 fill = SvRMAGICAL(av) ? Zarn_mg_size((SV *)av) : (I32)AvFILLp(av);
        Zarn_sv_setiv(sv, (IV)fill + S_arybase());
    } else {
        SvOK_off(sv);
    }
    return 0;
}

int Zarn_magic_setarylen(SV *sv, MAGIC *mg)
{
    AV *const av = (AV *)mg->mg_obj;
    if (av)
        Zarn_av_fill(av, (I32)(SvIV(sv) - S_arybase()));
    else
        Zarn_ck_warner(packWARN(WARN_MISC), "Attempt to set length of freed array");
    return 0;
}

int Zarn_magic_freearylen_p(SV *sv, MAGIC *mg)
{
    (void)sv;
    if (!ZN_in_clean_all && mg->mg_obj) {
        MAGIC *const amg = Zarn_mg_find(mg->mg_obj, ZARN_MAGIC_arylen);
        if (amg)
            amg->mg_obj = NULL;
    }
    return 0;
}

/* ---- pos ---- */

static bool S_bytes_hint(void)
{
    return ZN_curcop && (CopHINTS_get(ZN_curcop) & HINT_BYTES);
}

int Zarn_magic_getpos(SV *sv, MAGIC *mg)
{
    SV *const lsv = LvTARG(sv);
    (void)mg;
    if (lsv && SvTYPE(lsv) >= SVt_PVMG && SvMAGIC(lsv)) {
        MAGIC *const found = Zarn_mg_find(lsv, ZARN_MAGIC_regex_global);
        if (found && found->mg_len >= 0) {
            I32 i = found->mg_len;
            if (SvUTF8(lsv) && !S_bytes_hint())
                Zarn_sv_pos_b2u(lsv, &i);
            Zarn_sv_setiv(sv, (IV)i + S_arybase());
            return 0;
        }
    }
    SvOK_off(sv);
    return 0;
}

int Zarn_magic_setpos(SV *sv, MAGIC *mg)
{
    SV *const lsv = LvTARG(sv);
    MAGIC *found;
    STRLEN len;
    SSize_t pos;
    bool chars = false;
    (void)mg;

    if (!lsv)
        return 0;
    found = Zarn_mg_find(lsv, ZARN_MAGIC_regex_global);
    if (!found) {
        if (!SvOK(sv))
            return 0;
        found = Zarn_sv_magicext(lsv, NULL, ZARN_MAGIC_regex_global, &ZN_vtbl_mglob, NULL, 0);
    } else if (!SvOK(sv)) {
        found->mg_len = -1;
        return 0;
    }
    (void)SvPV_const(lsv, len);
    pos = (SSize_t)SvIV(sv) - S_arybase();
    if (SvUTF8(lsv) && !S_bytes_hint()) {
        const STRLEN ulen = Zarn_sv_len_utf8(lsv);
        if (ulen) {
            len = ulen;
            chars = true;
        }
    }
    if (pos < 0) {
        pos += (SSize_t)len;
        if (pos < 0)
            pos = 0;
    } else if ((STRLEN)pos > len) {
        pos = (SSize_t)len;
    }
    if (chars) {
        I32 p = (I32)pos;
        Zarn_sv_pos_u2b(lsv, &p, NULL);
        pos = p;
    }
    found->mg_len = (I32)pos;
    found->mg_flags &= ~1;   /* MINMATCH */
    return 0;
}

/* ---- substr ---- */

int Zarn_magic_getsubstr(SV *sv, MAGIC *mg)
{
    SV *const lsv = LvTARG(sv);
    STRLEN len;
    const char *tmps;
    STRLEN offs = LvTARGOFF(sv), rem = LvTARGLEN(sv);
    (void)mg;
    if (!lsv) {
        SvOK_off(sv);
        return 0;
    }
    tmps = SvPV_const(lsv, len);
    if (SvUTF8(lsv)) {
        offs = Zarn_sv_pos_u2b_flags(lsv, offs, &rem, 0);
    }
    if (offs > len)
        offs = len;
    if (rem > len - offs)
        rem = len - offs;
    Zarn_sv_setpvn(sv, tmps + offs, rem);
    if (SvUTF8(lsv))
        SvUTF8_on(sv);
    return 0;
}

int Zarn_magic_setsubstr(SV *sv, MAGIC *mg)
{
    SV *const lsv = LvTARG(sv);
    STRLEN len, lsv_len;
    const char *const tmps = SvPV_const(sv, len);
    STRLEN lvoff = LvTARGOFF(sv), lvlen = LvTARGLEN(sv);
    (void)mg;
    if (!lsv)
        return 0;
    (void)SvPV_const(lsv, lsv_len);

    if (SvUTF8(sv) && !S_bytes_hint()) {
        Zarn_sv_utf8_upgrade(lsv);
        lvoff = Zarn_sv_pos_u2b_flags(lsv, lvoff, &lvlen, 0);
        Zarn_sv_insert_flags(lsv, lvoff, lvlen, tmps, len, 0);
        LvTARGLEN(sv) = Zarn_sv_len_utf8(sv);
        SvUTF8_on(lsv);
    } else if (SvUTF8(lsv)) {
        U8 *utf8;
        STRLEN ulen = len;
        lvoff = Zarn_sv_pos_u2b_flags(lsv, lvoff, &lvlen, 0);
        LvTARGLEN(sv) = len;
        utf8 = Zarn_bytes_to_utf8((const U8 *)tmps, &ulen);
        Zarn_sv_insert_flags(lsv, lvoff, lvlen, (const char *)utf8, ulen, 0);
        Safefree(utf8);
    } else {
        Zarn_sv_insert_flags(lsv, lvoff, lvlen, tmps, len, 0);
        LvTARGLEN(sv) = len;
    }
    return 0;
}

/* ---- vec ---- */

int Zarn_magic_getvec(SV *sv, MAGIC *mg)
{
    SV *const lsv = LvTARG(sv);
    (void)mg;
    if (!lsv) {
        SvOK_off(sv);
        return 0;
    }
    Zarn_sv_setuv(sv, Zarn_do_vecget(lsv, (I32)LvTARGOFF(sv), (I32)LvTARGLEN(sv)));
    return 0;
}

int Zarn_magic_setvec(SV *sv, MAGIC *mg)
{
    (void)mg;
    Zarn_do_vecset(sv);
    return 0;
}

/* ---- deferred elements ---- */

int Zarn_magic_getdefelem(SV *sv, MAGIC *mg)
{
    SV *targ = NULL;
    if (LvTARGLEN(sv) && LvTARG(sv)) {
        if (mg->mg_obj) {
            SV *const ahv = LvTARG(sv);
            HE *const he = Zarn_hv_fetch_ent((HV *)ahv, mg->mg_obj, FALSE, 0);
            if (he)
                targ = HeVAL(he);
        } else {
            AV *const av = (AV *)LvTARG(sv);
            if ((I32)LvTARGOFF(sv) <= AvFILL(av)) {
                SV **const svp = Zarn_av_fetch(av, (I32)LvTARGOFF(sv), FALSE);
                targ = svp ? *svp : NULL;
            }
        }
        if (targ && targ != &ZN_sv_undef) {
            SvREFCNT_inc_simple_void_NN(targ);
            SvREFCNT_dec(LvTARG(sv));
            LvTARG(sv) = targ;
            LvTARGLEN(sv) = 0;
            SvREFCNT_dec(mg->mg_obj);
            mg->mg_obj = NULL;
            mg->mg_flags &= ~MGf_REFCOUNTED;
        }
    } else {
        targ = LvTARG(sv);
    }
    Zarn_sv_setsv_flags(sv, (targ && !LvTARGLEN(sv)) ? targ : &ZN_sv_undef, SV_GMAGIC);
    return 0;
}

int Zarn_magic_setdefelem(SV *sv, MAGIC *mg)
{
    (void)mg;
    if (LvTARGLEN(sv))
        Zarn_vivify_defelem(sv);
    if (LvTARG(sv)) {
        Zarn_sv_setsv_flags(LvTARG(sv), sv, SV_GMAGIC);
        SvSETMAGIC(LvTARG(sv));
    }
    return 0;
}

void Zarn_vivify_defelem(SV *sv)
{
    MAGIC *mg;
    SV *value = NULL;

    if (!LvTARGLEN(sv) || !(mg = Zarn_mg_find(sv, ZARN_MAGIC_defelem)))
        return;
    if (mg->mg_obj) {
        SV *const ahv = LvTARG(sv);
        HE *const he = Zarn_hv_fetch_ent((HV *)ahv, mg->mg_obj, TRUE, 0);
        if (he)
            value = HeVAL(he);
        if (!value || value == &ZN_sv_undef)
            Zarn_croak("Modification of non-creatable hash value attempted, subscript \"%-p\"",
                       mg->mg_obj);
    } else {
        AV *const av = (AV *)LvTARG(sv);
        if ((I32)LvTARGLEN(sv) < 0 && (I32)LvTARGOFF(sv) > AvFILL(av)) {
            /* the array must not be extended: drop the link quietly */
            SvREFCNT_dec(LvTARG(sv));
            LvTARG(sv) = NULL;
            LvTARGLEN(sv) = 0;
            return;
        } else {
            SV **const svp = Zarn_av_fetch(av, (I32)LvTARGOFF(sv), TRUE);
            if (!svp || (value = *svp) == &ZN_sv_undef)
                Zarn_croak("Modification of non-creatable array value attempted, subscript %d",
                           (int)LvTARGOFF(sv));
        }
    }
    SvREFCNT_inc_simple_void_NN(value);
    SvREFCNT_dec(LvTARG(sv));
    LvTARG(sv) = value;
    LvTARGLEN(sv) = 0;
    SvREFCNT_dec(mg->mg_obj);
    mg->mg_obj = NULL;
    mg->mg_flags &= ~MGf_REFCOUNTED;
}

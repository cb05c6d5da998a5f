/* magic_neighbours.cpp: weak stand-ins for what the magic, glob and
 * reference code needs of areas that are not built yet, and for the magic
 * callbacks that later areas fill.  Each real definition overrides its
 * stand-in; this file is registered last so that an archive member with
 * the real function is found first.
 */
#include "zarn.h"
#include "magic_neighbours.h"

ZN_START_EXTERN_C

/* ---- globals of other areas ---- */
ZN_WEAK HV *ZN_curstash;
ZN_WEAK CV *ZN_compcv;
ZN_WEAK SV *ZN_patchlevel;
ZN_WEAK const char *ZN_chopset = " \n-";
ZN_WEAK U32 ZN_zarndb;
ZN_WEAK I32 *ZN_screamfirst;
ZN_WEAK I32 *ZN_screamnext;
ZN_WEAK GV *ZN_envgv;
ZN_WEAK I32 ZN_amagic_generation;
ZN_WEAK int ZN_uid;
ZN_WEAK int ZN_euid;
ZN_WEAK int ZN_gid;
ZN_WEAK int ZN_egid;

/* signal names by number on this platform */
extern ZN_WEAK const char *const ZN_sig_name[] = {
    "ZERO", "HUP", "INT", "QUIT", "ILL", "TRAP", "ABRT", "BUS", "FPE", "KILL",
    "USR1", "SEGV", "USR2", "PIPE", "ALRM", "TERM", "STKFLT", "CHLD", "CONT",
    "STOP", "TSTP", "TTIN", "TTOU", "URG", "XCPU", "XFSZ", "VTALRM", "PROF",
    "WINCH", "IO", "PWR", "SYS", "NUM32", "NUM33", "RTMIN", "NUM35", "NUM36",
    "NUM37", "NUM38", "NUM39", "NUM40", "NUM41", "NUM42", "NUM43", "NUM44",
    "NUM45", "NUM46", "NUM47", "NUM48", "NUM49", "NUM50", "NUM51", "NUM52",
    "NUM53", "NUM54", "NUM55", "NUM56", "NUM57", "NUM58", "NUM59", "NUM60",
    "NUM61", "NUM62", "NUM63", "RTMAX", NULL
};

/* ---- compiler, modules, methods, versions ---- */
ZN_WEAK void Zarn_qerror(SV *err)
{
    Zarn_warn("%s", SvPV_nolen(err));
}

ZN_WEAK CV *Zarn_newCONSTSUB(HV *stash, const char *name, SV *sv)
{
    (void)stash; (void)name;
    SvREFCNT_dec(sv);
    return NULL;
}

ZN_WEAK I32 Zarn_start_subparse(I32 is_format, U32 flags)
{
    (void)flags;
    ZN_compcv = (CV *)Zarn_newSV_type(is_format ? SVt_PVFM : SVt_PVCV);
    return ZN_savestack_ix;
}

ZN_WEAK GV *Zarn_gv_fetchmethod_autoload(HV *stash, const char *name, I32 autoload)
{
    SV **svp;
    (void)autoload;
    if (!stash)
        return NULL;
    svp = Zarn_hv_fetch(stash, name, (I32)strlen(name), 0);
    if (svp && SvTYPE(*svp) == SVt_PVGV && GvGP((GV *)*svp) && GvCVu((GV *)*svp))
        return (GV *)*svp;
    return NULL;
}

ZN_WEAK void Zarn_load_module(U32 flags, SV *name, SV *ver, ...)
{
    (void)flags; (void)ver;
    SvREFCNT_dec(name);
}

ZN_WEAK SV *Zarn_upg_version(SV *ver, bool qv)
{
    (void)qv;
    return ver;
}

ZN_WEAK SV *Zarn_vnumify(SV *vs)
{
    return Zarn_newSVsv(vs);
}

ZN_WEAK SV *Zarn_new_version(SV *ver)
{
    return Zarn_newSVsv(ver);
}

ZN_WEAK SV *Zarn_cv_const_sv(const CV *cv)
{
    (void)cv;
    return NULL;
}

ZN_WEAK void Zarn_cv_ckproto_len(const CV *cv, const GV *gv, const char *p, STRLEN len)
{
    (void)cv; (void)gv; (void)p; (void)len;
}

ZN_WEAK I32 Zarn_parse_unicode_opts(const char **popt)
{
    (void)popt;
    return 0;
}

ZN_WEAK int Zarn_Gv_AMupdate(HV *stash, bool destructing)
{
    (void)stash; (void)destructing;
    return 0;
}

ZN_WEAK bool Zarn_sv_derived_from(SV *sv, const char *name)
{
    (void)sv; (void)name;
    return FALSE;
}

ZN_WEAK void Zarn_mro_isa_changed_in(HV *stash)
{
    (void)stash;
}

ZN_WEAK STRLEN Zarn_utf8_length(const U8 *s, const U8 *e)
{
    STRLEN len = 0;
    while (s < e) {
        const U8 c = *s;
        s += c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4
           : c < 0xFC ? 5 : c < 0xFE ? 6 : c == 0xFE ? 7 : 13;
        len++;
    }
    return len;
}

/* ---- magic callbacks that later areas fill ---- */
#define ZN_MG_STANDIN(name) \
    ZN_WEAK int name(SV *sv, MAGIC *mg) { (void)sv; (void)mg; return 0; }
#define ZN_MG_LEN_STANDIN(name) \
    ZN_WEAK U32 name(SV *sv, MAGIC *mg) { (void)sv; (void)mg; return 0; }

ZN_MG_STANDIN(Zarn_magic_get)
ZN_MG_STANDIN(Zarn_magic_set)
ZN_MG_STANDIN(Zarn_magic_getarylen)
ZN_MG_STANDIN(Zarn_magic_setarylen)
ZN_MG_STANDIN(Zarn_magic_getpos)
ZN_MG_STANDIN(Zarn_magic_setpos)
ZN_MG_STANDIN(Zarn_magic_freearylen_p)
ZN_MG_STANDIN(Zarn_magic_setamagic)
ZN_MG_STANDIN(Zarn_magic_set_all_env)
ZN_MG_STANDIN(Zarn_magic_clear_all_env)
ZN_MG_STANDIN(Zarn_magic_clearhints)
ZN_MG_STANDIN(Zarn_magic_setisa)
ZN_MG_STANDIN(Zarn_magic_clearisa)
ZN_MG_STANDIN(Zarn_magic_wipepack)
ZN_MG_STANDIN(Zarn_magic_getuvar)
ZN_MG_STANDIN(Zarn_magic_setuvar)
ZN_MG_STANDIN(Zarn_magic_freeovrld)
ZN_MG_STANDIN(Zarn_magic_regdatum_get)
ZN_MG_STANDIN(Zarn_magic_regdatum_set)
ZN_MG_STANDIN(Zarn_magic_setenv)
ZN_MG_STANDIN(Zarn_magic_clearenv)
ZN_MG_STANDIN(Zarn_magic_sethint)
ZN_MG_STANDIN(Zarn_magic_clearhint)
ZN_MG_STANDIN(Zarn_magic_getnkeys)
ZN_MG_STANDIN(Zarn_magic_setnkeys)
ZN_MG_STANDIN(Zarn_magic_setdbline)
ZN_MG_STANDIN(Zarn_magic_getpack)
ZN_MG_STANDIN(Zarn_magic_setpack)
ZN_MG_STANDIN(Zarn_magic_clearpack)
ZN_MG_STANDIN(Zarn_magic_getsig)
ZN_MG_STANDIN(Zarn_magic_setsig)
ZN_MG_STANDIN(Zarn_magic_clearsig)
ZN_MG_STANDIN(Zarn_magic_getvec)
ZN_MG_STANDIN(Zarn_magic_setvec)
ZN_MG_STANDIN(Zarn_magic_getsubstr)
ZN_MG_STANDIN(Zarn_magic_setsubstr)
ZN_MG_STANDIN(Zarn_magic_getdefelem)
ZN_MG_STANDIN(Zarn_magic_setdefelem)
ZN_MG_LEN_STANDIN(Zarn_magic_len)
ZN_MG_LEN_STANDIN(Zarn_magic_regdata_cnt)
ZN_MG_LEN_STANDIN(Zarn_magic_sizepack)

/* These few are complete: the value layer relies on them from the start. */
ZN_WEAK int Zarn_magic_killbackrefs(SV *sv, MAGIC *mg)
{
    return Zarn_sv_kill_backrefs(sv, (AV *)mg->mg_obj);
}

ZN_WEAK int Zarn_magic_setutf8(SV *sv, MAGIC *mg)
{
    (void)sv;
    Safefree(mg->mg_ptr);   /* the string changed: forget its offsets */
    mg->mg_ptr = NULL;
    mg->mg_len = -1;
    return 0;
}

ZN_WEAK int Zarn_magic_setregexp(SV *sv, MAGIC *mg)
{
    const char type = mg->mg_type;
    if (type == ZARN_MAGIC_bm)
        SvFLAGS(sv) &= ~(SVpbm_VALID | SVpbm_TAIL);
    else if (type == ZARN_MAGIC_fm)
        SvFLAGS(sv) &= ~SVpfm_COMPILED;
    return Zarn_sv_unmagic(sv, type);
}

ZN_WEAK int Zarn_magic_setcollxfrm(SV *sv, MAGIC *mg)
{
    (void)sv;
    if (mg->mg_ptr) {
        Safefree(mg->mg_ptr);
        mg->mg_ptr = NULL;
        mg->mg_len = -1;
    }
    return 0;
}

ZN_WEAK int Zarn_magic_gettaint(SV *sv, MAGIC *mg)
{
    (void)sv;
    if ((mg->mg_len & 1) && ZN_localizing != 1)
        ZN_tainted = TRUE;
    return 0;
}

ZN_WEAK int Zarn_magic_settaint(SV *sv, MAGIC *mg)
{
    (void)sv;
    if (ZN_tainted)
        mg->mg_len |= 1;
    else
        mg->mg_len &= ~1;
    return 0;
}

ZN_WEAK int Zarn_magic_setmglob(SV *sv, MAGIC *mg)
{
    mg->mg_len = -1;
    if (!isGV_with_GP(sv))
        SvFLAGS(sv) &= ~SVp_SCREAM;
    return 0;
}

ZN_END_EXTERN_C

/* ---- messages (until the message area is linked) ---- */
ZN_START_EXTERN_C

ZN_WEAK SV *Zarn_mess(const char *pat, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, pat);
    vsnprintf(buf, sizeof(buf), pat, args);
    va_end(args);
    return Zarn_sv_2mortal(Zarn_newSVpvn(buf, (STRLEN)strlen(buf)));
}

ZN_WEAK void Zarn_ck_warner(U32 err, const char *pat, ...)
{
    char buf[1024];
    va_list args;
    if (!Zarn_ckwarn(err))
        return;
    va_start(args, pat);
    vsnprintf(buf, sizeof(buf), pat, args);
    va_end(args);
    Zarn_warn("%s", buf);
}

ZN_WEAK void Zarn_ck_warner_d(U32 err, const char *pat, ...)
{
    char buf[1024];
    va_list args;
    if (!Zarn_ckwarn_d(err))
        return;
    va_start(args, pat);
    vsnprintf(buf, sizeof(buf), pat, args);
    va_end(args);
    Zarn_warn("%s", buf);
}

ZN_END_EXTERN_C

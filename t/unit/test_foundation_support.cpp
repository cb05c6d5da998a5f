/*
 * Builds by hand the small interpreter state that the foundation tests need, and puts strings and
 * globs into particular shapes for them. zn_boot does its work once and later calls return at
 * once; it makes the immortal values before the string table, stacks and bottom jump environment.
 * The other two helpers work on values made in that state, so zn_boot has to run first.
 */
#include "test_foundation_support.h"

static bool booted;

void zn_boot()
{
    if (booted)
        return;
    booted = true;

    SvREFCNT(&ZN_sv_undef) = ZN_IMMORTAL_REFCNT;
    SvFLAGS(&ZN_sv_undef) = SVf_READONLY;

    Zarn_sv_setpvn(&ZN_sv_no, "", 0);
    Zarn_sv_upgrade(&ZN_sv_no, SVt_PVNV);
    SvIV_set(&ZN_sv_no, 0);
    SvNV_set(&ZN_sv_no, 0.0);
    SvFLAGS(&ZN_sv_no) |= SVf_IOK | SVf_NOK | SVp_IOK | SVp_NOK | SVf_READONLY;
    SvREFCNT(&ZN_sv_no) = ZN_IMMORTAL_REFCNT;

    Zarn_sv_setpvn(&ZN_sv_yes, "1", 1);
    Zarn_sv_upgrade(&ZN_sv_yes, SVt_PVNV);
    SvIV_set(&ZN_sv_yes, 1);
    SvNV_set(&ZN_sv_yes, 1.0);
    SvFLAGS(&ZN_sv_yes) |= SVf_IOK | SVf_NOK | SVp_IOK | SVp_NOK | SVf_READONLY;
    SvREFCNT(&ZN_sv_yes) = ZN_IMMORTAL_REFCNT;

    SvREFCNT(&ZN_sv_placeholder) = ZN_IMMORTAL_REFCNT;
    SvFLAGS(&ZN_sv_placeholder) = SVf_READONLY;

    if (!ZN_strtab) {
        ZN_strtab = (HV *)Zarn_newSV_type(SVt_PVHV);
        HvSHAREKEYS_off(ZN_strtab);
        Zarn_hv_ksplit(ZN_strtab, 512);
    }

    ZN_curcop = &ZN_compiling;
    if (!ZN_defstash)
        ZN_defstash = (HV *)Zarn_newSV_type(SVt_PVHV);
    Zarn_init_stacks();
    memset(&ZN_start_env, 0, sizeof ZN_start_env);
    ZN_start_env.je_ret = -1;
    ZN_start_env.je_mustcatch = TRUE;
    ZN_top_env = &ZN_start_env;
}

void zn_chop_front(SV *sv, STRLEN n)
{
    // The recorded offset is cumulative: chopping 3 bytes and then 2 stores 5 just before the new
    // start, so the real buffer start can still be found.
    STRLEN old = 0;
    if (SvOOK(sv))
        SvOOK_offset(sv, old);
    SvPV_set(sv, SvPVX(sv) + n);
    SvLEN_set(sv, SvLEN(sv) - n);
    SvCUR_set(sv, SvCUR(sv) - n);
    SvOOK_on(sv);
    SvOOK_offset_store(SvPVX(sv), old + n);
}

GV *zn_new_glob()
{
    GV *gv = (GV *)Zarn_newSV_type(SVt_PVGV);
    GP *gp = (GP *)Zarn_safesyscalloc(1, sizeof(GP));
    gp->gp_refcnt = 1;
    gp->gp_egv = gv;
    GvGP_set(gv, gp);
    isGV_with_GP_on(gv);
    GvNAME_HEK(gv) = Zarn_share_hek("zn_glob", 7, 0);
    return gv;
}

/* containers_test_support.cpp: state and helpers of the container tests. */
#include "containers_test_support.h"


static void S_immortal(SV *sv, U32 flags)
{
    SvREFCNT(sv) = ZN_IMMORTAL_REFCNT;
    SvFLAGS(sv) = flags;
    SvANY(sv) = NULL;
}

static void S_bool_immortal(SV *sv, const char *pv, IV iv)
{
    /* a PVNV body carved from its arena; the string is a constant */
    void *body = Zarn_new_body(SVt_PVNV);
    memset(body, 0, sizeof(XPVNV));
    SvANY(sv) = body;
    SvREFCNT(sv) = ZN_IMMORTAL_REFCNT;
    SvFLAGS(sv) = SVt_PVNV | SVf_READONLY | SVf_POK | SVp_POK | SVf_IOK | SVp_IOK |
                  SVf_NOK | SVp_NOK;
    SvPV_set(sv, (char *)pv);
    SvCUR_set(sv, strlen(pv));
    SvLEN_set(sv, 0);
    SvIV_set(sv, iv);
    SvNV_set(sv, (NV)iv);
}

void ct_init(void)
{
    static bool done;
    if (done)
        return;
    done = true;
    Zarn_init_stacks();
    S_immortal(&ZN_sv_undef, SVt_NULL | SVf_READONLY);
    S_immortal(&ZN_sv_placeholder, SVt_NULL | SVf_READONLY);
    S_bool_immortal(&ZN_sv_yes, "1", 1);
    S_bool_immortal(&ZN_sv_no, "", 0);
    ZN_rehash_seed = 0x2545F491;
    ZN_strtab = Zarn_newHV();
    HvSHAREKEYS_off(ZN_strtab);
    Zarn_hv_ksplit(ZN_strtab, 512);
    ZN_curcop = NULL;
    /* croaks jump to the catcher pushed above the start record */
    ZN_start_env.je_prev = NULL;
    ZN_top_env = &ZN_start_env;
}

bool ct_croaks(const std::function<void()> &fn, std::string *msg)
{
    dJMPENV;
    int ret;
    const I32 ss = ZN_savestack_ix;
    JMPENV_PUSH(ret);
    if (ret == 0) {
        fn();
        JMPENV_POP;
        return false;
    }
    JMPENV_POP;
    if (ZN_savestack_ix > ss)
        Zarn_leave_scope(ss);
    if (msg) {
        msg->clear();
        if (ZN_errgv && GvGP(ZN_errgv) && GvSV(ZN_errgv) && SvPOK(GvSV(ZN_errgv)))
            *msg = std::string(SvPVX(GvSV(ZN_errgv)), SvCUR(GvSV(ZN_errgv)));
    }
    return true;
}

bool ct_full_messages(void)
{
    std::string msg;
    SV *const sv = ct_pv("probe");
    ct_croaks([&] { Zarn_croak("[%-p]", sv); }, &msg);
    return msg.rfind("[probe]", 0) == 0;
}

std::string ct_string(SV *sv)
{
    STRLEN len;
    const char *p = SvPV(sv, len);
    return std::string(p, len);
}

SV *ct_pv(const char *s)
{
    return Zarn_sv_2mortal(Zarn_newSVpvn(s, strlen(s)));
}

SV *ct_pvn(const char *s, STRLEN len, bool utf8)
{
    return Zarn_newSVpvn_flags(s, len, SVs_TEMP | (utf8 ? SVf_UTF8 : 0));
}

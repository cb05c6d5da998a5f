#include "numbers_test_support.h"

#include <stdio.h>
#include <unistd.h>

COP nt_cop;
static bool booted;
static int saved_fd = -1;
static FILE *capture_file;

void nt_boot()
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

    Zarn_init_stacks();
    memset(&ZN_start_env, 0, sizeof ZN_start_env);
    ZN_start_env.je_ret = -1;
    ZN_start_env.je_mustcatch = TRUE;
    ZN_top_env = &ZN_start_env;

    memset(&nt_cop, 0, sizeof nt_cop);
    ZN_curcop = &nt_cop;
}

void nt_set_mask(STRLEN *mask)
{
    nt_cop.cop_warnings = mask;
}

STRLEN *nt_mask(std::vector<int> on, std::vector<int> fatal)
{
    char bits[WARNsize] = { 0 };
    for (int c : on)
        bits[c / 4] |= (char)(1 << (2 * (c % 4)));
    for (int c : fatal)
        bits[c / 4] |= (char)(2 << (2 * (c % 4)));
    return Zarn_new_warnings_bitfield(pWARN_STD, bits, WARNsize);
}

void nt_set_location(const char *file, U32 line)
{
    if (!file) {
        nt_cop.cop_filegv = NULL;
    } else {
        GV *gv = (GV *)Zarn_newSV_type(SVt_PVGV);
        GP *gp = (GP *)Zarn_safesyscalloc(1, sizeof(GP));
        gp->gp_refcnt = 1;
        gp->gp_egv = gv;
        GvGP_set(gv, gp);
        isGV_with_GP_on(gv);
        GvSV(gv) = Zarn_newSVpvn(file, (STRLEN)strlen(file));
        nt_cop.cop_filegv = gv;
    }
    nt_cop.cop_line = line;
}

void nt_capture_begin()
{
    fflush(stderr);
    capture_file = tmpfile();
    saved_fd = dup(2);
    dup2(fileno(capture_file), 2);
}

std::string nt_capture_end()
{
    fflush(stderr);
    dup2(saved_fd, 2);
    close(saved_fd);
    std::string out;
    rewind(capture_file);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, capture_file)) > 0)
        out.append(buf, n);
    fclose(capture_file);
    return out;
}

SV *nt_svn(const char *s, STRLEN len)
{
    return Zarn_sv_2mortal(Zarn_newSVpvn(s, len));
}

SV *nt_sv(const char *s)
{
    return nt_svn(s, (STRLEN)strlen(s));
}

std::string nt_str(SV *sv)
{
    STRLEN len;
    const char *p = Zarn_sv_2pv_flags(sv, &len, 0);
    return std::string(p, len);
}

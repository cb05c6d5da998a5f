// Set-up and helpers for the magic-and-globs tests.
#include "magic_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static std::string mgt_die_text;
static COP mgt_cop;

extern "C" {

// In place of the die engine: record the message and jump to the innermost
// jump environment, as an eval would.
OP *Zarn_die_where(SV *msv)
{
    mgt_die_text = msv ? SvPV_nolen(msv) : "";
    JMPENV_JUMP(3);
    return NULL;
}

}

COP *mgt_runtime_cop()
{
    return &mgt_cop;
}

void mgt_init()
{
    static bool done;
    if (!done) {
        done = true;
        Zarn_init_stacks();
        ZN_top_env = &ZN_start_env;
        ZN_start_env.je_prev = NULL;

        SvREFCNT(&ZN_sv_undef) = ZN_IMMORTAL_REFCNT;
        SvFLAGS(&ZN_sv_undef) = SVf_READONLY | SVt_NULL;
        SvANY(&ZN_sv_undef) = NULL;

        ZN_strtab = Zarn_newHV();
        HvSHAREKEYS_off(ZN_strtab);
        ZN_defstash = Zarn_newHV();
        Zarn_hv_name_set(ZN_defstash, "main", 4, 0);
        GV *gv = Zarn_gv_fetchpvn_flags("main::", 6, GV_ADD | GV_NOTQUAL, SVt_PVHV);
        SvREFCNT_dec(GvHV(gv));
        GvHV(gv) = (HV *)SvREFCNT_inc(ZN_defstash);
        ZN_errgv = Zarn_gv_fetchpvn_flags("@", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
        (void)GvSVn(ZN_errgv);
        ZN_defgv = Zarn_gv_fetchpvn_flags("_", 1, GV_ADD | GV_NOTQUAL, SVt_PVAV);
        ZN_incgv = Zarn_gv_fetchpvn_flags("INC", 3, GV_ADD | GV_NOTQUAL, SVt_PVAV);
        (void)GvHVn(ZN_incgv);
        mgt_cop.cop_stash = ZN_defstash;
        mgt_cop.cop_warnings = pWARN_ALL;
        ZN_compiling.cop_warnings = pWARN_ALL;
    }
    ZN_curcop = &mgt_cop;
    mgt_cop.cop_stash = ZN_defstash;
    ZN_hints = 0;
}

bool mgt_croaks(const std::function<void()> &fn, std::string *msg)
{
    dJMPENV;
    int ret;
    const I32 oldscope = ZN_scopestack_ix;
    const I32 oldsave = ZN_savestack_ix;
    mgt_die_text.clear();
    JMPENV_PUSH(ret);
    if (ret == 0) {
        fn();
        JMPENV_POP;
        return false;
    }
    JMPENV_POP;
    // unwind as the catching eval would
    if (ZN_savestack_ix > oldsave)
        Zarn_leave_scope(oldsave);
    ZN_scopestack_ix = oldscope;
    std::string text = mgt_die_text;
    // drop the location the message engine adds
    size_t at = text.rfind(" at ");
    if (at != std::string::npos && text.find(" line ", at) != std::string::npos)
        text.resize(at);
    while (!text.empty() && (text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    if (msg)
        *msg = text;
    return true;
}

std::string mgt_stderr(const std::function<void()> &fn)
{
    fflush(stderr);
    FILE *tmp = tmpfile();
    int saved = dup(2);
    dup2(fileno(tmp), 2);
    fn();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    rewind(tmp);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, tmp)) > 0)
        out.append(buf, n);
    fclose(tmp);
    return out;
}

SV *mgt_str(const char *s)
{
    return Zarn_newSVpvn(s, (STRLEN)strlen(s));
}

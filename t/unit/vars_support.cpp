// Set-up and helpers for the special-variables tests.
#include "vars_support.h"

#include <stdio.h>
#include <unistd.h>

// Builds a small interpreter for tests and turns what a callback does to the outside, croaking or
// writing to standard error, into strings. spt_init must run first: it makes the stacks, immortals
// and main stash once, then points the current statement and op at the static dummies. A croak
// under spt_croaks lands in Zarn_die_where, which leaves its text in spt_die_text and jumps back
// to the frame that spt_croaks pushed.
static std::string spt_die_text;
static COP spt_runcop;
static OP spt_runop;

extern "C" {

// In place of the die engine: record the message and jump to the innermost
// jump environment, as an eval would.
OP *Zarn_die_where(SV *msv)
{
    spt_die_text = msv ? SvPV_nolen(msv) : "";
    JMPENV_JUMP(3);
    return NULL;
}

}

COP *spt_cop()
{
    return &spt_runcop;
}

void spt_init()
{
    static bool done;
    // The globals are built once per process; later calls only reset the statement, op, hints and
    // localizing flag at the end.
    if (!done) {
        done = true;
        Zarn_init_stacks();
        ZN_top_env = &ZN_start_env;
        ZN_start_env.je_prev = NULL;

        SvREFCNT(&ZN_sv_undef) = ZN_IMMORTAL_REFCNT;
        SvFLAGS(&ZN_sv_undef) = SVf_READONLY | SVt_NULL;
        SvANY(&ZN_sv_undef) = NULL;
        Zarn_sv_setpvn(&ZN_sv_no, "", 0);
        Zarn_sv_setiv(&ZN_sv_no, 0);
        // Setting the integer drops the string, so the empty string is stored again and the
        // integer flags are put back by hand: false reads as "" and as 0.
        Zarn_sv_setpvn(&ZN_sv_no, "", 0);
        SvFLAGS(&ZN_sv_no) |= SVf_IOK | SVp_IOK | SVf_READONLY;
        SvREFCNT(&ZN_sv_no) = ZN_IMMORTAL_REFCNT;
        Zarn_sv_setpvn(&ZN_sv_yes, "1", 1);
        (void)Zarn_sv_2iv(&ZN_sv_yes);
        SvFLAGS(&ZN_sv_yes) |= SVf_READONLY;
        SvREFCNT(&ZN_sv_yes) = ZN_IMMORTAL_REFCNT;
        SvFLAGS(&ZN_sv_placeholder) |= SVf_READONLY;
        SvREFCNT(&ZN_sv_placeholder) = ZN_IMMORTAL_REFCNT;

        ZN_strtab = Zarn_newHV();
        HvSHAREKEYS_off(ZN_strtab);
        ZN_defstash = Zarn_newHV();
        Zarn_hv_name_set(ZN_defstash, "main", 4, 0);
        GV *gv = Zarn_gv_fetchpvn_flags("main::", 6, GV_ADD | GV_NOTQUAL, SVt_PVHV);
        // main:: has to lead back to the main stash itself, so the hash made by the fetch is
        // exchanged for a counted reference to ZN_defstash.
        SvREFCNT_dec(GvHV(gv));
        GvHV(gv) = (HV *)SvREFCNT_inc(ZN_defstash);
        ZN_hintgv = Zarn_gv_fetchpvn_flags("\010", 1, GV_ADD | GV_NOTQUAL, SVt_PVHV);
        ZN_defgv = Zarn_gv_fetchpvn_flags("_", 1, GV_ADD | GV_NOTQUAL, SVt_PVAV);
        ZN_errgv = Zarn_gv_fetchpvn_flags("@", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
        spt_runcop.cop_stash = ZN_defstash;
        spt_runcop.cop_warnings = pWARN_ALL;
        spt_runcop.op_type = OP_NEXTSTATE;
        ZN_compiling.cop_warnings = pWARN_ALL;
        spt_runop.op_type = OP_NULL;
        ZN_rs = Zarn_newSVpvn("\n", 1);
    }
    ZN_curcop = &spt_runcop;
    ZN_op = &spt_runop;
    ZN_hints = 0;
    ZN_localizing = 0;
}

bool spt_croaks(const std::function<void()> &fn, std::string *msg)
{
    dJMPENV;
    int ret;
    // Noted before the push because the jump skips the ordinary scope exits of fn.
    const I32 oldscope = ZN_scopestack_ix;
    const I32 oldsave = ZN_savestack_ix;
    STACKINFO *const oldsi = ZN_curstackinfo;
    const I32 oldsp = (I32)(ZN_stack_sp - ZN_stack_base);
    I32 *const oldmark = ZN_markstack_ptr;
    OP *const oldop = ZN_op;
    spt_die_text.clear();
    JMPENV_PUSH(ret);
    if (ret == 0) {
        fn();
        JMPENV_POP;
        return false;
    }
    JMPENV_POP;
    // unwind as the catching eval would: scopes, then the magic stacks
    if (ZN_savestack_ix > oldsave)
        Zarn_leave_scope(oldsave);
    ZN_scopestack_ix = oldscope;
    if (ZN_curstackinfo != oldsi) {
        Zarn_switch_stack(ZN_curstack, oldsi->si_stack);
        ZN_curstackinfo = oldsi;
    }
    // Rebuilt from an offset, since fn may have made the stack grow and move.
    ZN_stack_sp = ZN_stack_base + oldsp;
    ZN_markstack_ptr = oldmark;
    ZN_op = oldop;
    std::string text = spt_die_text;
    size_t at = text.rfind(" at ");
    if (at != std::string::npos && text.find(" line ", at) != std::string::npos)
        text.resize(at);
    while (!text.empty() && (text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    if (msg)
        *msg = text;
    return true;
}

std::string spt_stderr(const std::function<void()> &fn)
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

SV *spt_special(const char *name)
{
    GV *const gv = Zarn_gv_fetchpvn_flags(name, (STRLEN)strlen(name), GV_ADD | GV_NOTQUAL, SVt_PV);
    return GvSVn(gv);
}

CV *spt_xs(const char *name, XSUBADDR_t fn)
{
    return Zarn_newXS(name, fn, __FILE__);
}

std::string spt_pv(SV *sv)
{
    // Flag and buffer are read directly, so a scalar holding just a number gives an empty string.
    if (!SvPOKp(sv))
        return std::string();
    return std::string(SvPVX(sv), SvCUR(sv));
}

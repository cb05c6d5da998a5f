#include "toke_interp_support.h"

std::vector<std::string> ti_errors;
std::string ti_last_die;

extern "C" {

// The error queue counts every message for the unit, as the real one does.
void Zarn_qerror(SV *err)
{
    ti_errors.push_back(SvPV_nolen(err));
    if (ZN_parser)
        ZN_parser->syntax_error_count++;
}

// A die outside any eval is caught by the innermost jump environment.
OP *Zarn_die_where(SV *msv)
{
    ti_last_die = msv ? SvPV_nolen(msv) : "";
    JMPENV_JUMP(3);
}

}

void ti_fresh()
{
    zn_boot();
    ti_errors.clear();
    ti_last_die.clear();
    ZN_hints = 0;
    ZN_in_eval = 0;
    ZN_compiling.cop_warnings = pWARN_ALL;
    ZN_compiling.cop_line = 1;
    CopHINTS_set(&ZN_compiling, 0);
    CopSTASH_set(&ZN_compiling, ZN_defstash);
    ZN_curstash = ZN_defstash;
    if (!CopFILEGV(&ZN_compiling))
        CopFILEGV_set(&ZN_compiling, (GV *)SvREFCNT_inc((SV *)Zarn_gv_fetchfile("prog.z")));
    ZN_curcop = &ZN_compiling;
    if (!ZN_subname)
        ZN_subname = newSVpvs("main::__ANON__");
    ZN_compcv = (CV *)Zarn_newSV_type(SVt_PVCV);
    CvPADLIST(ZN_compcv) = Zarn_pad_new(0);
    ZN_comppad_name_floor = 0;
    ZN_cop_seqmax = 1;
}

#include "opbuilder_support.h"
#include "test_foundation_support.h"
#include <gtest/gtest.h>

std::string ob_last_die;
static parser_state ob_parser;

extern "C" {

// A die is caught by the innermost jump environment, as by an eval.
OP *Zarn_die_where(SV *msv)
{
    ob_last_die = msv ? SvPV_nolen(msv) : "";
    JMPENV_JUMP(3);
}

}

void ob_fresh()
{
    zn_boot();
    ob_last_die.clear();
    memset(&ob_parser, 0, sizeof ob_parser);
    ob_parser.statement_line = (U32)-1;
    ZN_parser = &ob_parser;
    ZN_hints = 0;
    ZN_op_mask = NULL;
    ZN_compiling.cop_warnings = pWARN_ALL;
    ZN_compiling.cop_line = 1;
    ZN_curcop = &ZN_compiling;
    ZN_compcv = (CV *)Zarn_newSV_type(SVt_PVCV);
    CvPADLIST(ZN_compcv) = Zarn_pad_new(0);
    ZN_comppad_name_floor = 0;
    ZN_cop_seqmax = 1;
    if (!ZN_errgv)
        ZN_errgv = Zarn_gv_fetchpvn_flags("@", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    (void)GvSVn(ZN_errgv);
}

void ob_run(OP *start)
{
    ZN_op = start;
    ZN_runops();
}

static int saved_fd = -1;
static FILE *capture_file;

std::string ob_capture_begin()
{
    fflush(stderr);
    capture_file = tmpfile();
    saved_fd = dup(2);
    dup2(fileno(capture_file), 2);
    return "";
}

std::string ob_capture_end()
{
    fflush(stderr);
    dup2(saved_fd, 2);
    close(saved_fd);
    std::string out;
    rewind(capture_file);
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, capture_file)) > 0)
        out.append(buf, n);
    fclose(capture_file);
    return out;
}

GV *ob_glob(const char *name)
{
    GV *gv = zn_new_glob();
    (void)name;
    return gv;
}

std::vector<I32> ob_chain(OP *start, OP *stop)
{
    std::vector<I32> types;
    for (OP *o = start; o && o != stop && types.size() < 64; o = o->op_next)
        types.push_back(o->op_type);
    return types;
}

OP *ob_my(const char *name, PADOFFSET *slot)
{
    const PADOFFSET po = Zarn_pad_add_name(name, strlen(name), 0, NULL, NULL);
    Zarn_intro_my();
    if (slot)
        *slot = po;
    OP *o = Zarn_newOP(name[0] == '@' ? OP_PADAV : name[0] == '%' ? OP_PADHV : OP_PADSV, 0);
    o->op_targ = po;
    return o;
}

void ob_parser_declarator(int keyword)
{
    ZN_parser->declarator = (U16)keyword;
}

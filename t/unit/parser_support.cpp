#include "parser_support.h"

std::vector<std::string> ps_errors;
std::string ps_last_die;
I32 ps_string_save_ix, ps_string_check_ix;

static std::vector<Tok> feed;
static size_t feed_pos;

extern "C" {

// The error queue raises the unit's error count for every message; like the
// real one it copies the message and leaves it to the caller.
void Zarn_qerror(SV *err)
{
    ps_errors.push_back(SvPV_nolen(err));
    if (ZN_parser)
        ZN_parser->syntax_error_count++;
}

// A die is caught by the innermost jump environment, as by an eval.
OP *Zarn_die_where(SV *msv)
{
    ps_last_die = msv ? SvPV_nolen(msv) : "";
    JMPENV_JUMP(3);
}

}

static int feed_source(void)
{
    if (feed_pos >= feed.size())
        return 0;
    const Tok &t = feed[feed_pos++];
    if (t.code == PS_STRING_SAVE) {
        if (t.val)
            ZN_parser->quote_op_type = OP_STRINGIFY;
        SAVEFREESV(newSVpvs("the string's text"));
        ps_string_save_ix = ZN_savestack_ix;
        return feed_source();
    }
    if (t.code == PS_STRING_CHECK) {
        ps_string_check_ix = ZN_savestack_ix;
        return feed_source();
    }
    if (t.code == PS_STRING_END) {
        ZN_parser->quote_op_type = 0;
        return feed_source();
    }
    if (t.code == PS_DIE)
        Zarn_croak("boom");
    if (t.code == TK_PATTERN_OP) {
        ZN_parser->lookahead_value.opval = Zarn_newPMOP(OP_MATCH, 0);
        return t.code;
    }
    if (t.code == TK_TERM && t.val == PS_BAD_PATTERN) {
        ZN_parser->lookahead_value.opval = Zarn_newSVOP(OP_CONST, 0, newSVpvs("("));
        return t.code;
    }
    if (t.code == TK_BAREWORD) {
        // a name: "v" and the number
        OP *o = Zarn_newSVOP(OP_CONST, 0, Zarn_newSVpvf("v%d", (int)t.val));
        o->op_private |= OPpCONST_BARE;
        ZN_parser->lookahead_value.opval = o;
    } else if (t.code > TK_BAREWORD && t.code <= TK_PLUGIN_STMT)
        ZN_parser->lookahead_value.opval = Zarn_newSVOP(OP_CONST, 0, Zarn_newSViv(t.val));
    else if (t.code == TK_STATEMENT_LABEL)
        ZN_parser->lookahead_value.pval = Zarn_savepv("L");
    else
        ZN_parser->lookahead_value.ival = (I32)t.val;
    return t.code;
}

// The last unit's program goes; its pad is dropped with it.
static void drop_program()
{
    if (!ZN_main_root)
        return;
    SV **const cur = ZN_curpad;
    ZN_curpad = NULL;
    Zarn_op_free(ZN_main_root);
    ZN_curpad = cur;
    ZN_main_root = ZN_main_start = NULL;
}

void ps_fresh()
{
    zn_boot();
    ps_errors.clear();
    ps_last_die.clear();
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
    // constant folding runs in an eval scope, which clears $@
    if (!ZN_errgv)
        ZN_errgv = gv_fetchpvs("@", GV_ADD | GV_NOTQUAL, SVt_PV);
    if (!ZN_subname)
        ZN_subname = newSVpvs("main::__ANON__");
    drop_program();
    ZN_compcv = (CV *)Zarn_newSV_type(SVt_PVCV);
    CvPADLIST(ZN_compcv) = Zarn_pad_new(0);
    ZN_comppad_name_floor = 0;
    ZN_cop_seqmax = 1;
    ZN_token_source = feed_source;
}

void ps_feed(const std::vector<Tok> &toks)
{
    feed = toks;
    feed_pos = 0;
}

int ps_parse(const std::vector<Tok> &toks)
{
    drop_program();
    ps_feed(toks);
    static int result;
    result = -1;
    const I32 oldscope = ZN_scopestack_ix;
    int rc = zn_catch([] {
        ENTER;
        Zarn_lex_start(NULL, NULL, true);
        result = Zarn_yyparse();
        LEAVE;
    });
    if (rc) {
        // unwind the scopes the die left open, as an eval's catcher does
        while (ZN_scopestack_ix > oldscope)
            LEAVE;
        if (ZN_tmps_ix > ZN_tmps_floor)
            Zarn_free_tmps();
        return -1;
    }
    return result;
}

std::string ps_tree(const OP *o)
{
    if (!o)
        return "-";
    std::string out = ZN_op_name[o->op_type];
    if (o->op_flags & OPf_KIDS) {
        out += "(";
        for (const OP *k = cUNOPx(o)->op_first; k; k = k->op_sibling) {
            out += ps_tree(k);
            if (k->op_sibling)
                out += ",";
        }
        out += ")";
    }
    return out;
}

// Stand-ins for the word tests: the start of interpolation, reduced to
// what a single-quoted text needs, so that q{} and '' give their constant
// before the interpolation stage is linked.  Weak: the real one wins.
#include "zarn.h"
#include "op_int.h"
#include "toke_int.h"

extern "C" {

__attribute__((weak)) int Zarn_sublex_start(void)
{
    parser_state *const p = ZN_parser;
    const I32 type = p->lookahead_value.ival;
    SV *sv = p->quote_text;
    p->quote_text = NULL;
    if (p->replacement_text) {
        SvREFCNT_dec(p->replacement_text);
        p->replacement_text = NULL;
    }
    if (p->token_op) {
        Zarn_op_free(p->token_op);
        p->token_op = NULL;
    }
    if (!sv)
        sv = Zarn_newSVpvn("", 0);
    if (type == OP_CONST)
        sv = Zarn_tokeq(sv);
    p->lookahead_value.opval = Zarn_newSVOP(OP_CONST, 0, sv);
    return TK_TERM;
}

// a constant sub holds its value in the any slot
__attribute__((weak)) SV *Zarn_cv_const_sv(const CV *cv)
{
    if (!cv || SvTYPE(cv) != SVt_PVCV || !CvCONST(cv))
        return NULL;
    return (SV *)CvXSUBANY((CV *)cv).any_ptr;
}

}

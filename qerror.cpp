/* qerror.cpp: the compile-error queue.  Kept in a file of its own so
 * that a program that links only the compiler does not pull the run-time
 * ops with it. */
#include "zarn.h"

ZN_START_EXTERN_C

/* Records one compile-time error so that a compilation can report several:
 * inside an eval it goes to $@, else to the collected text when there is
 * one, else it is warned at once.  The parser counts it either way. */
void Zarn_qerror(SV *err)
{
    if (ZN_in_eval) {
        SV *errsv = GvSVn(ZN_errgv);
        if (SvGMAGICAL(err))
            Zarn_mg_get(err);
        Zarn_sv_catsv(errsv, err);
    } else if (ZN_errors) {
        Zarn_sv_catsv(ZN_errors, err);
    } else {
        Zarn_warn("%-p", err);
    }
    if (ZN_parser)
        ++ZN_parser->syntax_error_count;
}

ZN_END_EXTERN_C

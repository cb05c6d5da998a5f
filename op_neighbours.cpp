/* op_neighbours.cpp: weak stand-ins for what the op-tree builder needs
 * of areas that are not built yet (the parser state, the eval frames of
 * the core operations, lexical declarations, constant subs).  Each real
 * definition overrides its stand-in; registered late, after the real
 * definitions in the core library.
 */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

SV *Zarn_op_const_sv(const OP *o, CV *cv);
void Zarn_dump_indent(I32 level, ZarnIO *file, const char *pat, ...);

/* without a parser there are no queued errors */
ZN_WEAK U32 Zarn_parser_error_count(void)
{
    return 0;
}

static I32 S_statement_line = -1;

ZN_WEAK I32 Zarn_parser_statement_line(void)
{
    return S_statement_line;
}

ZN_WEAK void Zarn_parser_set_statement_line(I32 line)
{
    S_statement_line = line;
}

ZN_WEAK int Zarn_yyerror(const char *msg)
{
    Zarn_qerror(Zarn_mess("%s", msg));
    return 0;
}

ZN_WEAK void Zarn_create_eval_scope(U32 flags)
{
    (void)flags;
    ENTER;
}

ZN_WEAK void Zarn_delete_eval_scope(void)
{
    LEAVE;
}

ZN_WEAK CV *Zarn_find_runcv(U32 *db_seqp)
{
    if (db_seqp)
        *db_seqp = ZN_curcop ? CopSEQ(ZN_curcop) : 0;
    return ZN_main_cv ? ZN_main_cv : ZN_compcv;
}

ZN_WEAK OP *Zarn_my_attrs(OP *o, OP *attrs)
{
    (void)attrs;
    return o;
}

ZN_WEAK SV *Zarn_op_const_sv(const OP *o, CV *cv)
{
    (void)o; (void)cv;
    return NULL;
}

ZN_WEAK void Zarn_gv_try_downgrade(GV *gv)
{
    (void)gv;
}

ZN_WEAK void Zarn_dump_indent(I32 level, ZarnIO *file, const char *pat, ...)
{
    ZarnIO_printf(file, "%*s", (int)(level * 4), "");
    va_list args;
    va_start(args, pat);
    ZarnIO_vprintf(file, pat, args);
    va_end(args);
}

ZN_END_EXTERN_C

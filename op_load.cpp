/* op_load.cpp: loading a module from native code exactly as use/no would,
 * through a parser of its own.  Apart from op_use.cpp so that a unit test
 * of a caller can put a loader of its own in its place.
 */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

void Zarn_vload_module(U32 flags, SV *name, SV *ver, va_list *args)
{
    OP *const modname = Zarn_newSVOP(OP_CONST, 0, name);
    modname->op_private |= OPpCONST_BARE;
    OP *const veop = ver ? Zarn_newSVOP(OP_CONST, 0, ver) : NULL;
    OP *imop = NULL;
    if (flags & ZARN_LOADMOD_NOIMPORT) {
        imop = Zarn_sawparens(Zarn_newNULLLIST());
    } else if (flags & ZARN_LOADMOD_IMPORT_OPS) {
        imop = va_arg(*args, OP *);
    } else {
        for (SV *sv = va_arg(*args, SV *); sv; sv = va_arg(*args, SV *))
            imop = Zarn_append_elem(OP_LIST, imop, Zarn_newSVOP(OP_CONST, 0, sv));
    }
    /* a parser of its own for the BEGIN block, leaving any current one
     * alone; the ops it is given are its own to free */
    Zarn_op_log_hand_over(modname);
    Zarn_op_log_hand_over(veop);
    Zarn_op_log_hand_over(imop);
    ENTER;
    SAVEVPTR(ZN_curcop);
    Zarn_lex_start(NULL, NULL, FALSE);
    Zarn_utilize(!(flags & ZARN_LOADMOD_DENY), Zarn_start_subparse(FALSE, 0), veop, modname, imop);
    LEAVE;
}

void Zarn_load_module(U32 flags, SV *name, SV *ver, ...)
{
    va_list args;
    va_start(args, ver);
    Zarn_vload_module(flags, name, ver, &args);
    va_end(args);
}

ZN_END_EXTERN_C

/* op_fold.cpp: constant folding.
 *
 * An operator whose operands are all constants is run once, by the real
 * op functions in the real run loop, inside a fake eval: an error or any
 * warning (made fatal for the duration) abandons the fold, so the
 * diagnostic happens at run time with the run-time location.
 */
#include "zarn.h"
#include "op_int.h"
#include "cx.h"

ZN_START_EXTERN_C

extern SV *ZN_warnhook;
extern SV *ZN_diehook;

#define PARSE_FAILED (Zarn_parser_error_count() != 0)

/* the running ops see the hints of the statement being compiled */
static COP S_fold_cop;

OP *Zarn_fold_constants(OP *o_arg)
{
    /* read again after a die jumps back into this frame */
    OP *volatile const o = o_arg;
    I32 type = o->op_type;

    if (ZN_opargs[type] & OA_RETSCALAR)
        Zarn_scalar(o);
    if ((ZN_opargs[type] & OA_TARGET) && !o->op_targ)
        o->op_targ = Zarn_pad_alloc(type, SVs_PADTMP);

    /* use integer: the integer variant, except string negation of a word */
    if ((ZN_opargs[type] & OA_OTHERINT) && (ZN_hints & HINT_INTEGER)
        && (type != OP_NEGATE || cUNOPx(o)->op_first->op_type != OP_CONST
            || !(cUNOPx(o)->op_first->op_private & OPpCONST_BARE))) {
        type++;
        o->op_type = (U16)type;
        o->op_ppaddr = ZN_ppaddr[type];
    }

    if (!(ZN_opargs[type] & OA_FOLDCONST))
        return o;

    switch (type) {
    case OP_NEGATE:
        cUNOPx(o)->op_first->op_private &= ~OPpCONST_STRICT;
        break;
    case OP_UCFIRST: case OP_LCFIRST: case OP_UC: case OP_LC:
    case OP_SLT: case OP_SGT: case OP_SLE: case OP_SGE: case OP_SCMP:
        /* the answer depends on the run-time locale */
        if (ZN_hints & HINT_LOCALE)
            return o;
        break;
    default:
        break;
    }

    if (PARSE_FAILED)
        return o;

    for (OP *curop = LINKLIST(o); curop != o; curop = LINKLIST(curop)) {
        const I32 t = curop->op_type;
        if ((t != OP_CONST || (curop->op_private & OPpCONST_BARE)) && t != OP_LIST
            && t != OP_SCALAR && t != OP_NULL && t != OP_PUSHMARK)
            return o;
    }

    OP *const curop = LINKLIST(o);
    OP *const old_next = o->op_next;
    OP *const ZN_op_before_fold = ZN_op;
    o->op_next = NULL;
    ZN_op = curop;

    const I32 oldscope = ZN_scopestack_ix;
    const I32 oldsp = (I32)(ZN_stack_sp - ZN_stack_base);
    /* a fold that dies leaves neither the frame nor ZN_op behind: the
     * tree ZN_op points into may be freed by error recovery */
    const I32 oldcxix = cxstack_ix;
    OP *const oldop = ZN_op_before_fold;
    Zarn_create_eval_scope(G_FAKINGEVAL);

    S_fold_cop = ZN_compiling;
    ZN_curcop = &S_fold_cop;
    SV *const oldwarnhook = ZN_warnhook;
    SV *const olddiehook = ZN_diehook;
    ZN_warnhook = &ZN_sv_placeholder;   /* every warning is an error */
    ZN_diehook = NULL;

    SV *volatile sv = NULL;
    int ret;
    dJMPENV;
    JMPENV_PUSH(ret);
    switch (ret) {
    case 0:
        ZN_runops();
        sv = *(ZN_stack_sp--);
        if (o->op_targ && sv == ZN_curpad[o->op_targ]) {
            /* the value leaves the pad with the fold; the slot is free */
            Zarn_pad_swipe(o->op_targ, FALSE);
        } else if (SvTEMP(sv)) {
            SvREFCNT_inc_simple_void_NN(sv);
            SvTEMP_off(sv);
        }
        break;
    case 3:
        /* the fold died: pretend it never ran */
        Zarn_errsv_clear();
        ZN_stack_sp = ZN_stack_base + oldsp;
        o->op_next = old_next;
        break;
    default:
        JMPENV_POP;
        ZN_warnhook = oldwarnhook;
        ZN_diehook = olddiehook;
        ZN_curcop = &ZN_compiling;
        Zarn_croak("panic: fold_constants JMPENV_PUSH returned %d", ret);
    }
    JMPENV_POP;
    ZN_warnhook = oldwarnhook;
    ZN_diehook = olddiehook;
    ZN_curcop = &ZN_compiling;
    if (cxstack_ix > oldcxix)
        Zarn_delete_eval_scope();
    while (ZN_scopestack_ix > oldscope)
        LEAVE;
    ZN_op = oldop;

    if (ret)
        return o;

    Zarn_op_free(o);
    return Zarn_newSVOP(OP_CONST, 0, (SV *)sv);
}

ZN_END_EXTERN_C

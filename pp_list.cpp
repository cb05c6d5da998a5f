/* pp_list.cpp: grep and map, which run their block once per item with $_
 * aliased to it and collect the results in the item slots already used.
 */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

#ifndef OPpGREP_LEX
#  define OPpGREP_LEX 0x02
#endif

/* the $_ slot the block sees */
static SV **S_topic_slot(void)
{
    if (ZN_op->op_private & OPpGREP_LEX)
        return &ZN_curpad[ZN_op->op_targ];
    return &GvSV(ZN_defgv);
}

static bool S_true(SV *sv)
{
    if (!sv)
        return FALSE;
    if (SvPOK(sv)) {
        const char *const pv = SvPVX(sv);
        const STRLEN len = SvCUR(sv);
        return pv && len && !(len == 1 && pv[0] == '0');
    }
    if (SvIOK(sv))
        return SvIVX(sv) != 0;
    if (SvNOK(sv))
        return SvNVX(sv) != 0.0;
    return Zarn_sv_2bool(sv);
}

/* the item scope of one pass: a match inside stays inside.  The entry is
 * the one SAVEVPTR makes, written in place */
static inline void S_next_item(SV *item)
{
    ENTER;
    SSCHECK(3);
    ANY *const ss = ZN_savestack + ZN_savestack_ix;
    ss[0].any_ptr = (void *)ZN_curpm;
    ss[1].any_ptr = (void *)&ZN_curpm;
    ss[2].any_i32 = SAVEt_VPTR;
    ZN_savestack_ix += 3;
    SvTEMP_off(item);
    *S_topic_slot() = item;
}

/* the item scope's end: a block that saved nothing else only has the
 * match to restore */
static inline void S_leave_item(void)
{
    const I32 old = ZN_scopestack[--ZN_scopestack_ix];
    ANY *const ss = ZN_savestack + old;
    if (ZN_savestack_ix == old + 3 && ss[2].any_i32 == SAVEt_VPTR
        && ss[1].any_ptr == (void *)&ZN_curpm) {
        ZN_savestack_ix = old;
        ZN_curpm = (PMOP *)ss[0].any_ptr;
        return;
    }
    LEAVE_SCOPE(old);
}

/* grepstart and mapstart: the while op that follows holds the block */
OP *Zarn_pp_grepstart(void)
{
    dSP;
    OP *const while_op = ZN_op->op_next;
    if (ZN_stack_base + *ZN_markstack_ptr == sp) {
        (void)POPMARK;
        /* the context is the while op's: it delivers the results */
        const I32 want = (while_op->op_flags & OPf_WANT) ? (I32)(while_op->op_flags & OPf_WANT)
                                                          : Zarn_block_gimme();
        if (want == G_SCALAR)
            mXPUSHi(0);
        PUTBACK;
        return while_op->op_next;
    }
    ZN_stack_sp = ZN_stack_base + *ZN_markstack_ptr + 1;
    PUSHMARK(ZN_stack_sp);      /* dst */
    PUSHMARK(ZN_stack_sp);      /* src */
    ENTER;                      /* the whole run */
    SAVETMPS;
    {
        SV **const slot = (ZN_op->op_private & OPpGREP_LEX)
            ? &ZN_curpad[ZN_op->op_targ] : &GvSV(ZN_defgv);
        Zarn_save_sptr(slot);
    }
    /* the while op carries the same topic flag and target */
    OP *const saved = ZN_op;
    ZN_op = while_op;
    S_next_item(*ZN_stack_sp);
    ZN_op = saved;
    PUTBACK;
    if (ZN_op->op_type == OP_MAPSTART)
        PUSHMARK(sp);           /* top */
    return cLOGOPx(while_op)->op_other;
}

/* the collected results: the count in scalar context, else the values
 * just above the outer mark */
static OP *S_finish(SV **sp)
{
    const I32 gimme = GIMME_V;
    LEAVE;                      /* the whole run */
    (void)POPMARK;              /* src */
    /* dst minus the first item, which sits just above the outer mark */
    const I32 items = *ZN_markstack_ptr - *(ZN_markstack_ptr - 1) - 1;
    (void)POPMARK;              /* dst */
    sp = ZN_stack_base + POPMARK;   /* outer */
    if (gimme == G_SCALAR) {
        if (ZN_op->op_private & OPpGREP_LEX) {
            SV *const sv = Zarn_sv_newmortal();
            Zarn_sv_setiv(sv, items);
            PUSHs(sv);
        } else {
            dTARGET;
            XPUSHi(items);
        }
    } else if (gimme == G_ARRAY) {
        sp += items;
    }
    PUTBACK;
    return NORMAL;
}

OP *Zarn_pp_grepwhile(void)
{
    dSP;
    if (S_true(POPs))
        ZN_stack_base[(*(ZN_markstack_ptr - 1))++] = ZN_stack_base[*ZN_markstack_ptr];
    ++*ZN_markstack_ptr;
    FREETMPS;
    S_leave_item();
    if (ZN_stack_base + *ZN_markstack_ptr > sp)
        return S_finish(sp);
    PUTBACK;
    S_next_item(ZN_stack_base[*ZN_markstack_ptr]);
    return cLOGOP->op_other;
}

OP *Zarn_pp_mapwhile(void)
{
    dSP;
    const I32 gimme = GIMME_V;
    I32 items = (I32)((sp - ZN_stack_base) - *ZN_markstack_ptr);   /* above top */
    I32 *const src = ZN_markstack_ptr - 1;
    I32 *const dst = ZN_markstack_ptr - 2;
    ++*src;
    if (items && gimme != G_VOID) {
        if (items > *src - *dst) {
            /* make room: move everything from the slot before src up */
            const I32 count = (I32)(sp - (ZN_stack_base + *src - 1)) + 1;
            I32 shift = items - (*src - *dst);
            if (shift < count)
                shift = count;
            EXTEND(sp, shift);
            SV **from = sp;
            SV **to = sp + shift;
            SV **const stop = ZN_stack_base + *src - 1;
            while (from >= stop)
                *to-- = *from--;
            *src += shift;
            *ZN_markstack_ptr += shift;
            sp += shift;
        }
        *dst += items;
        SV **dstp = ZN_stack_base + *dst;
        if (gimme == G_ARRAY) {
            /* the values in order, copied unless they are temporaries */
            SV **vals = sp - items + 1;
            for (I32 i = items; i > 0; i--) {
                SV *v = vals[i - 1];
                if (!SvTEMP(v))
                    v = Zarn_sv_mortalcopy(v);
                *--dstp = v;
            }
        } else {
            for (I32 i = items; i > 0; i--)
                *--dstp = &ZN_sv_undef;
        }
        sp -= items;
    } else if (items) {
        sp -= items;
    }
    S_leave_item();
    if (*src > *ZN_markstack_ptr) {
        (void)POPMARK;          /* top */
        return S_finish(sp);
    }
    PUTBACK;
    S_next_item(ZN_stack_base[*src]);
    return cLOGOP->op_other;
}

ZN_END_EXTERN_C

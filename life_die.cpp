/* life_die.cpp: the die engine: where a croak goes, and how an uncaught
 * one ends the program.
 */
#include "zarn.h"
#include "op_int.h"
#include "cx.h"

ZN_START_EXTERN_C

/* STDERR's output stream when it has one, else the process's */
static ZarnIO *S_error_handle(void)
{
    if (ZN_stderrgv && SvTYPE(ZN_stderrgv) == SVt_PVGV && GvGP(ZN_stderrgv)
        && GvIOp(ZN_stderrgv) && IoOFP(GvIOp(ZN_stderrgv)))
        return IoOFP(GvIOp(ZN_stderrgv));
    return Zarn_ZarnIO_stderr();
}

static ZN_NORETURN void S_panic_die(SV *msv)
{
    STRLEN len;
    SV *const text = msv ? msv : GvSVn(ZN_errgv);
    const char *const m = SvPV(text, len);
    ZarnIO *const fp = S_error_handle();
    Zarn_ZarnIO_write(fp, "panic: die ", 11);
    Zarn_ZarnIO_write(fp, m, len);
    Zarn_my_exit(1);
}

/* Stores the message in $@; under keep-error it is appended once as a
 * cleanup note instead. */
static void S_set_errsv(SV *msv)
{
    SV *const errsv = GvSVn(ZN_errgv);
    STRLEN mlen;
    const char *const m = SvPV(msv, mlen);
    if (!(ZN_in_eval & EVAL_KEEPERR)) {
        Zarn_sv_setpvn(errsv, m, mlen);
        if (SvUTF8(msv))
            SvUTF8_on(errsv);
        else
            SvUTF8_off(errsv);
        return;
    }
    bool add = TRUE;
    if (!SvPOK(errsv)) {
        Zarn_sv_setpvn(errsv, "", 0);
    } else {
        const STRLEN elen = SvCUR(errsv);
        const char *const e = SvPVX(errsv);
        if (elen >= mlen + 14 && mlen && e[elen - mlen] == m[0]
            && strcmp(e + elen - mlen, m) == 0)
            add = FALSE;
    }
    if (add) {
        SV *const note = Zarn_sv_2mortal(Zarn_newSVpvn("\t(in cleanup) ", 14));
        Zarn_sv_catpvn(note, m, mlen);
        Zarn_sv_catpvn(errsv, SvPVX(note), SvCUR(note));
        Zarn_ck_warner(packWARN(WARN_MISC), "%s", SvPVX(note));
    }
}

OP *Zarn_die_where(SV *msv)
{
    if (ZN_in_eval) {
        if (msv)
            S_set_errsv(msv);

        I32 cxix;
        while ((cxix = S_dopoptoeval(cxstack_ix)) < 0 && ZN_curstackinfo->si_prev) {
            /* a callback's stack-info holds no eval: leave it */
            Zarn_dounwind(-1);
            S_stackinfo_pop();
        }
        if (cxix >= 0) {
            if (cxix < cxstack_ix)
                Zarn_dounwind(cxix);
            /* the eval's saves run while its frame still catches: a die
             * among them (an implicit close that fails) comes back here
             * and is noted after this message rather than escaping */
            if (CxTYPE(CX_CUR()) == CXt_EVAL) {
                ZN_in_eval |= EVAL_KEEPERR;
                Zarn_leave_eval_saves();
            }
            CONTEXT *const cx = S_frame_pop();
            if (CxTYPE(cx) != CXt_EVAL)
                S_panic_die(msv);
            S_eval_frame_pop(cx);
            ZN_curpm = cx->blk_oldpm;
            ZN_stack_sp = ZN_stack_base + cx->blk_oldsp;
            if (cx->blk_gimme == G_SCALAR)
                *++ZN_stack_sp = &ZN_sv_undef;
            /* the frame may move once the scope's destructors run */
            COP *const oldcop = cx->blk_oldcop;
            OP *const retop = cx->blk_eval.retop;
            const U32 optype = CxOLD_OP_TYPE(cx);
            SV *const namesv = cx->blk_eval.old_namesv;
            const U8 in_eval = ZN_in_eval;
            LEAVE;
            /* the frame is authoritative: a caller may have saved the
             * flags inside the eval's scope */
            ZN_in_eval = in_eval;
            ZN_curcop = oldcop;
            if (optype == OP_REQUIRE) {
                STRLEN len;
                const char *const e = SvPV(GvSVn(ZN_errgv), len);
                SV *const text = Zarn_sv_2mortal(Zarn_newSVpvn(e, len));
                if (namesv)
                    Zarn_hv_store(GvHVn(ZN_incgv), SvPVX(namesv), (I32)SvCUR(namesv),
                                  &ZN_sv_undef, 0);
                Zarn_die("%sCompilation failed in require",
                         len ? SvPVX(text) : "Unknown error\n");
            }
            ZN_restartop = retop;
            JMPENV_JUMP(3);
        }
    }
    Zarn_write_to_stderr(msv ? msv : GvSVn(ZN_errgv));
    Zarn_my_failure_exit();
}

ZN_END_EXTERN_C

/* zarn_call.cpp: the call-in interface.  Native code reaches package
 * variables and subs by name, calls subs and methods, evaluates program
 * text and requires modules; each call runs a one-op fake tree in the run
 * loop and returns the number of results above the caller's mark.
 */
#include "zarn.h"
#include "op_int.h"
#include "cx.h"

ZN_START_EXTERN_C


SV *Zarn_get_sv(const char *name, I32 flags)
{
    GV *const gv = Zarn_gv_fetchpvn_flags(name, strlen(name), flags, SVt_PV);
    return gv ? GvSVn(gv) : NULL;
}

AV *Zarn_get_av(const char *name, I32 flags)
{
    GV *const gv = Zarn_gv_fetchpvn_flags(name, strlen(name), flags, SVt_PVAV);
    if (flags)
        return GvAVn(gv);
    return gv ? GvAV(gv) : NULL;
}

HV *Zarn_get_hv(const char *name, I32 flags)
{
    GV *const gv = Zarn_gv_fetchpvn_flags(name, strlen(name), flags, SVt_PVHV);
    if (flags)
        return GvHVn(gv);
    return gv ? GvHV(gv) : NULL;
}

/* the body of a call: a native sub runs at once, anything else in the
 * loop until its return hands back the fake op's next (null) */
static void S_call_body(const OP *myop, bool is_eval)
{
    if (ZN_op == myop)
        ZN_op = is_eval ? Zarn_pp_entereval() : Zarn_pp_entersub();
    if (ZN_op)
        ZN_runops();
}

I32 Zarn_call_sv(SV *sv, I32 flags)
{
    LOGOP myop;
    UNOP method_op;
    I32 oldmark;
    I32 retval = 0;
    I32 oldscope;
    const bool oldcatch = CATCH_GET;
    int ret;
    OP *const oldop = ZN_op;
    dJMPENV;

    if (flags & G_DISCARD) {
        ENTER;
        SAVETMPS;
    }
    if (!(flags & G_WANT))
        flags |= G_SCALAR;

    Zero(&myop, 1, LOGOP);
    myop.op_next = NULL;
    if (!(flags & G_NOARGS))
        myop.op_flags |= OPf_STACKED;
    myop.op_flags |= (U8)(flags & G_WANT);
    myop.op_type = OP_ENTERSUB;
    myop.op_ppaddr = Zarn_pp_entersub;
    SAVEOP();
    ZN_op = (OP *)&myop;

    {
        dSP;
        EXTEND(SP, 1);
        PUSHs(sv);
        PUTBACK;
    }
    oldmark = TOPMARK;
    oldscope = ZN_scopestack_ix;

    if ((ZN_zarndb & 0x1) && ZN_curstash != ZN_debstash && !(flags & G_NODEBUG)) {
        if (!ZN_DBcv && ZN_DBsub && isGV_with_GP(ZN_DBsub))
            ZN_DBcv = GvCV(ZN_DBsub);
        const bool in_db = SvTYPE(sv) == SVt_PVCV && CvSTASH((CV *)sv) == ZN_debstash;
        if (ZN_DBcv && !in_db)
            myop.op_private |= OPpENTERSUB_DB;
    }

    if (flags & G_METHOD) {
        Zero(&method_op, 1, UNOP);
        method_op.op_next = (OP *)&myop;
        method_op.op_ppaddr = Zarn_pp_method;
        method_op.op_type = OP_METHOD;
        myop.op_ppaddr = Zarn_pp_entersub;
        myop.op_type = OP_ENTERSUB;
        ZN_op = (OP *)&method_op;
    }

    if (!(flags & G_EVAL)) {
        CATCH_SET(TRUE);
        S_call_body((OP *)&myop, FALSE);
        retval = (I32)(ZN_stack_sp - (ZN_stack_base + oldmark));
        CATCH_SET(oldcatch);
    } else {
        myop.op_other = (OP *)&myop;
        ZN_markstack_ptr--;
        /* sets ZN_in_eval for the die path (popping the frame puts the
         * old value back) and clears $@ unless told to keep it */
        Zarn_create_eval_scope((U32)(flags | G_FAKINGEVAL));
        ZN_markstack_ptr++;

        JMPENV_PUSH(ret);
        switch (ret) {
        case 0:
        redo_body:
            S_call_body((const OP *)&myop, FALSE);
            retval = (I32)(ZN_stack_sp - (ZN_stack_base + oldmark));
            if (!(flags & G_KEEPERR))
                Zarn_errsv_clear();
            break;
        case 1:
            ZN_statusvalue = ZN_statusvalue_posix = 1;
            /* FALLTHROUGH */
        case 2:
            ZN_curstash = ZN_defstash;
            FREETMPS;
            JMPENV_POP;
            Zarn_my_exit_jump();
        case 3:
            if (ZN_restartop) {
                ZN_op = ZN_restartop;
                ZN_restartop = NULL;
                goto redo_body;
            }
            ZN_stack_sp = ZN_stack_base + oldmark;
            if ((flags & G_WANT) == G_ARRAY)
                retval = 0;
            else {
                retval = 1;
                *++ZN_stack_sp = &ZN_sv_undef;
            }
            break;
        }
        if (ZN_scopestack_ix > oldscope)
            Zarn_delete_eval_scope();
        JMPENV_POP;
    }

    if (flags & G_DISCARD) {
        ZN_stack_sp = ZN_stack_base + oldmark;
        retval = 0;
        FREETMPS;
        LEAVE;
    }
    ZN_op = oldop;
    return retval;
}

/* The first few names methods are called by from C (a tie's FETCH and
 * STORE, an overloaded operator's handler), kept as shared keys: the
 * lookup then finds the class's own entry at once, and no name is made
 * for each call. */
#define ZN_METHOD_NAMES 16
static SV *S_method_names[ZN_METHOD_NAMES];

void Zarn_call_method_names_reset(bool release)
{
    for (int i = 0; i < ZN_METHOD_NAMES; i++) {
        if (release)
            SvREFCNT_dec(S_method_names[i]);
        S_method_names[i] = NULL;
    }
}

I32 Zarn_call_method(const char *methname, I32 flags)
{
    const STRLEN len = strlen(methname);
    for (int i = 0; i < ZN_METHOD_NAMES; i++) {
        SV *name = S_method_names[i];
        if (!name) {
            if (len > 64)
                break;
            /* held here for good: never replaced, so never freed under a call */
            name = S_method_names[i] = Zarn_newSVpvn_share(methname, (I32)len, 0);
            return Zarn_call_sv(name, flags | G_METHOD);
        }
        if (SvCUR(name) == len && memcmp(SvPVX(name), methname, len) == 0)
            return Zarn_call_sv(name, flags | G_METHOD);
    }
    return Zarn_call_sv(Zarn_sv_2mortal(Zarn_newSVpv(methname, 0)), flags | G_METHOD);
}

I32 Zarn_eval_sv(SV *sv, I32 flags)
{
    UNOP myop;
    const I32 oldmark = (I32)(ZN_stack_sp - ZN_stack_base);
    I32 retval = 0;
    int ret;
    OP *const oldop = ZN_op;
    dJMPENV;

    if (flags & G_DISCARD) {
        ENTER;
        SAVETMPS;
    }
    SAVEOP();
    ZN_op = (OP *)&myop;
    Zero(&myop, 1, UNOP);
    {
        dSP;
        EXTEND(SP, 1);
        PUSHs(sv);
        PUTBACK;
    }
    if (!(flags & G_NOARGS))
        myop.op_flags = OPf_STACKED;
    myop.op_next = NULL;
    myop.op_type = OP_ENTEREVAL;
    myop.op_flags |= (U8)(flags & G_WANT);
    if (flags & G_KEEPERR)
        myop.op_flags |= OPf_SPECIAL;
    myop.op_ppaddr = Zarn_pp_entereval;

    if (ZN_tainting)
        Zarn_taint_proper(NULL, "eval_sv()");

    JMPENV_PUSH(ret);
    switch (ret) {
    case 0:
    redo_body:
        /* the eval empties $@ itself when it runs to its end; code that
         * does not compile returns here too, with the message in $@ */
        S_call_body((const OP *)&myop, TRUE);
        retval = (I32)(ZN_stack_sp - (ZN_stack_base + oldmark));
        break;
    case 1:
        ZN_statusvalue = ZN_statusvalue_posix = 1;
        /* FALLTHROUGH */
    case 2:
        ZN_curstash = ZN_defstash;
        FREETMPS;
        JMPENV_POP;
        Zarn_my_exit_jump();
    case 3:
        if (ZN_restartop) {
            ZN_op = ZN_restartop;
            ZN_restartop = NULL;
            goto redo_body;
        }
        ZN_stack_sp = ZN_stack_base + oldmark;
        if ((flags & G_WANT) == G_ARRAY)
            retval = 0;
        else {
            retval = 1;
            *++ZN_stack_sp = &ZN_sv_undef;
        }
        break;
    }
    JMPENV_POP;
    if (flags & G_DISCARD) {
        ZN_stack_sp = ZN_stack_base + oldmark;
        retval = 0;
        FREETMPS;
        LEAVE;
    }
    ZN_op = oldop;
    return retval;
}

SV *Zarn_eval_pv(const char *p, I32 croak_on_error)
{
    SV *sv = Zarn_newSVpv(p, 0);
    (void)Zarn_eval_sv(sv, G_SCALAR);
    SvREFCNT_dec(sv);
    sv = *ZN_stack_sp--;
    /* $@ itself is raised again, so an exception object stays one */
    if (croak_on_error && ZN_errgv && SvTRUE(GvSVn(ZN_errgv)))
        Zarn_croak(NULL);
    return sv;
}

void Zarn_require_pv(const char *pv)
{
    SV *sv;
    PUSHSTACKi(ZARNSI_REQUIRE);
    sv = Zarn_newSVpvf("require q%c%s%c", 0, pv, 0);
    (void)Zarn_eval_sv(Zarn_sv_2mortal(sv), G_DISCARD);
    POPSTACK;
}

ZN_END_EXTERN_C

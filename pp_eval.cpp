/* pp_eval.cpp: compiling program text at run time: eval STRING, the
 * compile step it shares with require and do FILE, the code blocks of
 * patterns, and require itself with its search along @INC.
 */
#include "zarn.h"
#include "op_int.h"
#include "cx.h"
#include "vutil.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

// Turns source text into an op tree while the program runs and hands its first op to the run loop.
// The eval and require ops each start a lexer, set the file, line, hints and warnings of
// ZN_compiling through the save stack, push an EVAL frame and call S_doeval, which parses into
// ZN_eval_root and ZN_eval_start. After a good compile the frame stays until Zarn_pp_leaveeval
// copies the results out and pops it; after a failed one it is gone when S_doeval returns. Pattern
// code takes the same path, but Zarn_sv_compile_2op pops the frame itself and gives the tree and
// pad to its caller. The order matters: the lexer must be started and the frame pushed before
// S_doeval, which works on the current parser and the topmost frame.
ZN_START_EXTERN_C

U32 ZN_evalseq = 0;
extern U32 ZN_breakable_sub_gen;
extern SV *ZN_encoding;


#ifndef EVAL_INREQUIRE
#  define EVAL_INREQUIRE 0x08
#endif

/* A nested run loop under a catcher of its own, for code entered where
 * the outer loop cannot be resumed by a jump. */
static OP *S_docatch(OP *o)
{
    int ret;
    OP *const oldop = ZN_op;
    dJMPENV;

    ZN_op = o;
    JMPENV_PUSH(ret);
    switch (ret) {
    case 0:
        // The frame records this catcher as its own, which is how a die caught below is told apart
        // from one meant for an outer frame.
        cxstack[cxstack_ix].blk_eval.cur_top_env = ZN_top_env;
    redo_body:
        ZN_runops();
        break;
    case 3:
        // The die has already popped the eval's frame, so its record is read one place above the
        // current top. The jump is handled here when that record names this function's cur_env;
        // any other goes on out.
        if (cxstack[cxstack_ix + 1].blk_eval.cur_top_env == &cur_env) {
            /* an eval that was the last op of its run (a sort block's)
             * has nothing to go on at: the run ends with its undef */
            if (!ZN_restartop)
                break;
            // The op to resume at is cleared once taken, so a later jump does not find a stale
            // one. The run goes on under the same catcher, without a second push.
            ZN_op = ZN_restartop;
            ZN_restartop = NULL;
            goto redo_body;
        }
        /* FALLTHROUGH */
    default:
        // The catcher comes off before the jump is repeated; otherwise the jump would land here
        // again instead of at the next one out.
        JMPENV_POP;
        ZN_op = oldop;
        JMPENV_JUMP(ret);
    }
    JMPENV_POP;
    ZN_op = oldop;
    return NULL;
}

// Finds the code whose lexicals new program text may see, walking the frames from the innermost
// outward and on through the older stacks. With db_seqp given, the debugger's own subs are stepped
// over and the sequence becomes that of the statement that called them: an eval in a DB sub called
// from f gets f's CV and the place in f. With NULL no frame is skipped.
CV *Zarn_find_runcv(U32 *db_seqp)
{
    if (db_seqp)
        *db_seqp = ZN_curcop ? CopSEQ(ZN_curcop) : 0;
    for (STACKINFO *si = ZN_curstackinfo; si; si = si->si_prev) {
        for (I32 ix = si->si_cxix; ix >= 0; ix--) {
            const CONTEXT *const cx = &si->si_cxstack[ix];
            const U8 type = CxTYPE(cx);
            if (type == CXt_SUB || type == CXt_FORMAT) {
                CV *const cv = cx->blk_sub.cv;
                if (db_seqp && ZN_debstash && CvSTASH(cv) == ZN_debstash) {
                    *db_seqp = CopSEQ(cx->blk_oldcop);
                    continue;
                }
                return cv;
            }
            // A string eval or a required file has a CV of its own, the current ZN_compcv. A try
            // block has none, so the walk goes on to the code around it.
            if (type == CXt_EVAL && !CxTRYBLOCK(cx))
                return ZN_compcv;
        }
    }
    return ZN_main_cv;
}

/* the statement warnings of ZN_compiling become a copy of the current
 * statement's */
static void S_copy_warnings(void)
{
    // The old setting goes on the save stack before it is replaced, so leaving the scope puts it
    // back.
    SAVECOMPILEWARNINGS();
    STRLEN *const w = ZN_curcop->cop_warnings;
    if (specialWARN(w)) {
        ZN_compiling.cop_warnings = w;
    } else {
        // The first word holds the number of bytes that follow it: with *w at 12 and an eight-byte
        // STRLEN, 20 bytes are copied. The special values are bare markers without a buffer, which
        // is why they are assigned as they are above.
        const STRLEN size = sizeof(STRLEN) + *w;
        STRLEN *const copy = (STRLEN *)Zarn_safesysmalloc(size);
        memcpy(copy, w, size);
        ZN_compiling.cop_warnings = copy;
    }
}

/* the debugger's copy of an eval's source lines */
static void S_save_lines(AV *array, SV *sv)
{
    if (!array || !sv)
        return;
    STRLEN len;
    const char *s = SvPV_const(sv, len);
    const char *const send = s + len;
    // Elements are numbered from 1 so that the index is the line number, and each keeps its
    // newline. The text "a;\nb" gives element 1 "a;\n" and element 2 "b"; a last line without a
    // newline is stored too.
    I32 line = 1;
    while (s < send) {
        const char *t = (const char *)memchr(s, '\n', (size_t)(send - s));
        t = t ? t + 1 : send;
        SV *const tmpstr = Zarn_newSV_type(SVt_PVMG);
        Zarn_sv_setpvn(tmpstr, s, (STRLEN)(t - s));
        (void)Zarn_av_store(array, line++, tmpstr);
        s = t;
    }
}

/* Compiles the current parser's source in the innermost EVAL frame. */
/* The compile under a catcher of its own: a die while compiling (in a
 * BEGIN block, say) unwinds to the eval frame being compiled and jumps
 * with that frame's op to go on at, but the run loop that would take the
 * jump may lie below native frames still running (a pattern's code
 * block, an outer BEGIN block).  Returns 0 when the parse went well, 1
 * for syntax errors, 3 when the compile died: the frame and its scope
 * are gone then, $@ holds the message.  Jumps meant for other frames go
 * on out. */
static int S_try_yyparse(void)
{
    int ret;
    dJMPENV;
    JMPENV_PUSH(ret);
    switch (ret) {
    case 0:
        // S_doeval's frame is topmost here, and marking it with this catcher makes a die in a
        // BEGIN block land in case 3 below.
        cxstack[cxstack_ix].blk_eval.cur_top_env = ZN_top_env;
        ret = Zarn_yyparse() ? 1 : 0;
        break;
    case 3:
        if (cxstack[cxstack_ix + 1].blk_eval.cur_top_env == &cur_env) {
            // The op to go on at is dropped because nothing is resumed here: the status 3 makes
            // S_doeval return FALSE, and its caller picks the next op.
            ZN_restartop = NULL;
            break;
        }
        /* FALLTHROUGH */
    default:
        JMPENV_POP;
        JMPENV_JUMP(ret);
    }
    JMPENV_POP;
    return ret;
}

// The caller has entered a scope, started the lexer and pushed the frame. TRUE means ZN_eval_start
// is ready and the frame still stands; FALSE means the frame and scope are gone and the failure's
// value is on the stack. A syntax error under require or in a pattern croaks instead of returning.
// A non-NULL startop selects the pattern case and receives the root. Lexical names are resolved
// through outside as of seq.
static bool S_doeval(I32 gimme, OP **startop, CV *outside, U32 seq)
{
    dSP;
    OP *const saveop = ZN_op;

    // A require adds its bit to the eval bit already in force, so a require outside of any eval
    // does not claim to be in one. Any other caller starts over with just the eval bit.
    ZN_in_eval = (saveop && saveop->op_type == OP_REQUIRE)
                     ? (U8)(EVAL_INREQUIRE | (ZN_in_eval & EVAL_INEVAL))
                     : (U8)EVAL_INEVAL;
    PUSHMARK(SP);

    // The save stack unwinds in reverse: the new CV is made mortal first, then the old ZN_compcv
    // comes back. That is why the pointer is saved before the new CV is made.
    Zarn_save_sptr((SV **)&ZN_compcv);
    ZN_compcv = (CV *)Zarn_newSV_type(SVt_PVCV);
    CvFLAGS(ZN_compcv) |= CVf_UNIQUE;
    SvFAKE_off(ZN_compcv);
    cxstack[cxstack_ix].blk_eval.cv = ZN_compcv;
    CvOUTSIDE_SEQ(ZN_compcv) = seq;
    // The new CV holds a counted reference to the code around it. Zarn_pp_require passes NULL, so
    // a required file sees none of its caller's lexicals.
    CvOUTSIDE(ZN_compcv) = outside ? (CV *)SvREFCNT_inc_simple((SV *)outside) : NULL;
    CvPADLIST(ZN_compcv) = Zarn_pad_new(PADNEW_SAVE);
    SAVEMORTALIZESV(ZN_compcv);
    ZN_op = NULL;

    // The text compiles in the package of the statement that asked for it. This has to be read
    // before ZN_curcop is pointed at ZN_compiling further down.
    if (CopSTASH(ZN_curcop) != ZN_curstash) {
        Zarn_save_sptr((SV **)&ZN_curstash);
        ZN_curstash = CopSTASH(ZN_curcop);
    }
    // Fresh lists keep the BEGIN and UNITCHECK blocks of this text apart from those of a compile
    // that may be under way around it. On leaving, each new list is freed before the old pointer
    // is restored.
    Zarn_save_sptr((SV **)&ZN_beginav);
    ZN_beginav = Zarn_newAV();
    SAVEFREESV(ZN_beginav);
    Zarn_save_sptr((SV **)&ZN_unitcheckav);
    ZN_unitcheckav = Zarn_newAV();
    SAVEFREESV(ZN_unitcheckav);

    ZN_eval_root = NULL;
    /* the start of an earlier eval's program is freed with it: a compile
     * must not see it */
    ZN_eval_start = NULL;
    ZN_curcop = &ZN_compiling;
    if (CopHINTS_get(&ZN_compiling) & 0x10) {
        /* the new code starts with the array base 0 */
        SV **const svp = Zarn_hv_fetch(GvHVn(ZN_hintgv), "$[", 2, TRUE);
        if (svp) {
            Zarn_sv_setiv(*svp, 0);
            SvSETMAGIC(*svp);
        }
    }
    // With the special flag on the op, $@ keeps its old text through the compile;
    // Zarn_pp_leaveeval tests the same flag before it clears $@ at the end.
    if (saveop && saveop->op_type != OP_REQUIRE && (saveop->op_flags & OPf_SPECIAL))
        ZN_in_eval |= EVAL_KEEPERR;
    else
        Zarn_errsv_clear();

    /* a pattern's code is compiled under a catcher of its caller's */
    const int yystatus = startop ? Zarn_yyparse() : S_try_yyparse();
    if (yystatus == 3) {
        /* the die left the stack as the eval's failure does */
        ZN_op = saveop;
        Zarn_lex_end();
        return FALSE;
    }
    // Three separate signs of failure: the parser gave up, it recovered but counted errors, or it
    // finished without leaving a tree. A tree left behind by a failed parse has no owner yet and
    // is freed here.
    if (yystatus || (ZN_parser && ZN_parser->syntax_error_count) || !ZN_eval_root) {
        ZN_op = saveop;
        if (ZN_eval_root) {
            Zarn_op_free(ZN_eval_root);
            ZN_eval_root = NULL;
        }
        // This takes off the mark pushed at the start and drops whatever the compile left above
        // it.
        SP = ZN_stack_base + POPMARK;
        U16 optype = 0;
        SV *namesv = NULL;
        // In the pattern case the frame is left alone here and popped just before the croak below.
        // The op type then stays 0, so that case cannot be taken for a require.
        if (!startop) {
            CONTEXT *const cx = S_frame_pop();
            optype = CxOLD_OP_TYPE(cx);
            namesv = cx->blk_eval.old_namesv;
            S_eval_frame_pop(cx);
        }
        Zarn_lex_end();
        LEAVE;
        STRLEN msglen;
        const char *msg = SvPV_const(GvSVn(ZN_errgv), msglen);
        if (optype == OP_REQUIRE) {
            // The name stays in %INC with ZN_sv_undef as its value. Zarn_pp_require looks for
            // exactly that value and refuses a second attempt with "Attempt to reload".
            if (namesv)
                (void)Zarn_hv_store_ent(GvHVn(ZN_incgv), namesv, &ZN_sv_undef, 0);
            Zarn_croak("%sCompilation failed in require", *msg ? msg : "Unknown error\n");
        } else if (startop) {
            CONTEXT *const cx = S_frame_pop();
            S_eval_frame_pop(cx);
            Zarn_croak("%sCompilation failed in regexp", *msg ? msg : "Unknown error\n");
        } else if (!msglen) {
            // A failure without a message still has to leave $@ true, so that the program can tell
            // it from success.
            Zarn_sv_setpvn(GvSVn(ZN_errgv), "Compilation error", 17);
        }
        // A failed eval yields one undef whatever context it was called in.
        XPUSHs(&ZN_sv_undef);
        PUTBACK;
        return FALSE;
    }

    CopLINE_set(&ZN_compiling, 0);
    // Ownership of the tree splits here: a pattern's caller takes it over, while any other tree is
    // freed by the save stack when the eval's scope is left.
    if (startop)
        *startop = ZN_eval_root;
    else
        SAVEFREEOP(ZN_eval_root);
    if (gimme == G_VOID)
        (void)Zarn_scalarvoid(ZN_eval_root);
    else if (gimme == G_ARRAY)
        (void)Zarn_list(ZN_eval_root);
    else
        (void)Zarn_scalar(ZN_eval_root);

    if ((ZN_zarndb & 0x8) && saveop && saveop->op_type == OP_REQUIRE) {
        CV *const cv = Zarn_get_cv("DB::postponed", 0);
        if (cv) {
            dSP;
            PUSHMARK(SP);
            XPUSHs((SV *)CopFILEGV(&ZN_compiling));
            PUTBACK;
            (void)Zarn_call_sv((SV *)cv, G_DISCARD);
        }
    }
    // UNITCHECK blocks run once the whole text has compiled and before its first op is run.
    if (ZN_unitcheckav && AvFILLp(ZN_unitcheckav) >= 0)
        Zarn_call_list(ZN_scopestack_ix, ZN_unitcheckav);

    CvDEPTH(ZN_compcv) = 1;
    // The stack pointer is worked out again from the base and the mark, because BEGIN blocks and
    // the calls above may have grown the stack and moved it, leaving the local SP out of date.
    SP = ZN_stack_base + POPMARK;
    ZN_op = saveop;
    if (ZN_parser)
        ZN_parser->lex_state = LEXSTATE_NOT_PARSING;
    PUTBACK;
    return TRUE;
}

/* the file of the statements being compiled, with its line */
static void S_set_compiling_file(const char *name)
{
    // The previous file glob comes back when the surrounding scope is left. The new one gets a
    // reference of its own for the time it sits in ZN_compiling.
    SAVEGENERICSV(CopFILEGV(&ZN_compiling));
    CopFILEGV_set(&ZN_compiling, (GV *)SvREFCNT_inc_simple((SV *)Zarn_gv_fetchfile(name)));
}

// Takes the source from the stack, and above it the hints hash when the op has one. Returns the
// first op of the compiled text, or the op after the eval when the compile failed, in which case
// $@ tells why.
OP *Zarn_pp_entereval(void)
{
    dSP;
    const I32 gimme = OP_WANT(ZN_op) ? OP_WANT(ZN_op) : Zarn_block_gimme();
    // Compared again after the compile: a changed count selects a different debugger flag when
    // deciding whether the source's glob is kept.
    const U32 was = ZN_breakable_sub_gen;
    HV *saved_hh = NULL;
    char tbuf[64];
    char *tmpbuf = tbuf;
    STRLEN len;

    if (ZN_op->op_private & OPpEVAL_HAS_HH)
        {
            SV *const hh = POPs;
            saved_hh = (HV *)SvREFCNT_inc_simple(hh);
        }
    SV *const sv = POPs;
    if (SvMAGICAL(sv) && Zarn_sv_tainted(sv))
        ZN_tainted = TRUE;
    if (ZN_tainting)
        Zarn_taint_proper(NULL, "eval");

    ENTER;
    Zarn_lex_start(sv, NULL, FALSE);
    SAVETMPS;

    const unsigned long seqno = ++ZN_evalseq;
    SV *namesv = NULL;
    if ((ZN_zarndb & 0x100) && CopLINE(ZN_curcop)) {
        namesv = Zarn_sv_2mortal(Zarn_newSVpvf("_<(eval %lu)[%s:%ld]", seqno,
                                               CopFILE(ZN_curcop) ? CopFILE(ZN_curcop) : "",
                                               (long)CopLINE(ZN_curcop)));
        tmpbuf = SvPVX(namesv);
        len = SvCUR(namesv);
    } else {
        // The buffer is ample: 8 characters of prefix, at most 20 digits for a 64-bit number, the
        // parenthesis and the final NUL make 30 of 64 bytes.
        len = (STRLEN)snprintf(tbuf, sizeof tbuf, "_<(eval %lu)", seqno);
    }
    // Skipping two characters gives the file name seen in messages, "(eval 7)" for the seventh
    // eval. The full "_<(eval 7)" is the key under which the glob is deleted from ZN_defstash
    // below.
    S_set_compiling_file(tmpbuf + 2);
    Zarn_save_int((int *)&ZN_compiling.cop_line);
    CopLINE_set(&ZN_compiling, 1);

    Zarn_save_hints();
    // The hints come from the eval op itself, not from whatever ZN_hints holds at the moment, and
    // are set after Zarn_save_hints so that the old ones return with the scope.
    ZN_hints = (U32)ZN_op->op_targ;
    if (saved_hh) {
        SvREFCNT_dec((SV *)GvHV(ZN_hintgv));
        GvHV(ZN_hintgv) = saved_hh;
    }
    S_copy_warnings();
    if (ZN_compiling.cop_hints_hash)
        Zarn_refcounted_he_free(ZN_compiling.cop_hints_hash);
    ZN_compiling.cop_hints_hash = ZN_curcop->cop_hints_hash;
    /* the calling statement's label heads its chain: the code compiled
     * here must not see it as the label of its own statements */
    if (Zarn_fetch_cop_label(ZN_compiling.cop_hints_hash, NULL, NULL))
        ZN_compiling.cop_hints_hash = ZN_compiling.cop_hints_hash->refcounted_he_next;
    // The count is raised after the label has been skipped, so it is taken on the link that
    // ZN_compiling really holds.
    if (ZN_compiling.cop_hints_hash)
        ZN_compiling.cop_hints_hash->refcounted_he_refcnt++;

    U32 seq;
    // This must come before the frame is pushed: with the new EVAL frame on top the walk would
    // stop there at once and return ZN_compcv instead of the code around the eval.
    CV *const runcv = Zarn_find_runcv(&seq);

    CONTEXT *const cx = S_frame_push(CXt_EVAL | CXp_REAL, (U8)gimme, SP);
    S_eval_frame_push(cx, NULL);
    cx->blk_eval.retop = ZN_op->op_next;
    PUTBACK;

    if ((ZN_zarndb & 0x402) && ZN_curstash != ZN_debstash && ZN_parser)
        S_save_lines(GvAV(CopFILEGV(&ZN_compiling)), ZN_parser->line_buffer);

    OP *const next_on_fail = ZN_op->op_next;
    /* without the debugger the source's glob never stays; dropping it
     * through the save stack also covers a compile that dies */
    const bool never_kept = !(ZN_zarndb & (0x402 | 0x800 | 0x1000));
    if (never_kept)
        SAVEDELETE(ZN_defstash, Zarn_savepvn(tmpbuf, (I32)len), len);
    if (S_doeval(gimme, NULL, runcv, seq)) {
        // With flag 0x800 alone, text that leaves the count unchanged keeps its glob, while text
        // that changes it needs a bit of 0x402 and loses it. Deletion goes through the save stack
        // here because the code has yet to run; after a failure the scope is already gone, so the
        // glob is deleted directly.
        const bool keep = (ZN_breakable_sub_gen != was) ? (ZN_zarndb & 0x402) != 0
                                                        : (ZN_zarndb & 0x800) != 0;
        if (!keep && !never_kept)
            SAVEDELETE(ZN_defstash, Zarn_savepvn(tmpbuf, (I32)len), len);
        // When the caller's run loop cannot take a jump back into this code, the text is run to
        // its end in a nested loop with a catcher; otherwise the current loop just continues at
        // its first op.
        return CATCH_GET ? S_docatch(ZN_eval_start) : ZN_eval_start;
    }
    const bool keep = (ZN_breakable_sub_gen != was) ? (ZN_zarndb & 0x402) != 0
                                                    : (ZN_zarndb & 0x1000) != 0;
    if (!keep && !never_kept)
        (void)Zarn_hv_delete(ZN_defstash, tmpbuf, (I32)len, G_DISCARD);
    return next_on_fail;
}

/* the values a frame leaves: copied unless they are temporaries */
static SV **S_leave_results(SV **newsp, SV **sp, I32 gimme)
{
    // Only the topmost value survives in scalar context, moved down to the slot above newsp, and
    // undef stands in when there is none. Copies are needed because a lexical may change or be
    // released as the scope unwinds, while a temporary can be passed on as it is.
    if (gimme == G_SCALAR) {
        if (sp > newsp) {
            SV *const top = *sp;
            *++newsp = SvTEMP(top) ? top : Zarn_sv_mortalcopy(top);
        } else {
            EXTEND(sp, 1);
            *++newsp = &ZN_sv_undef;
        }
        return newsp;
    }
    if (gimme == G_ARRAY) {
        for (SV **p = newsp + 1; p <= sp; p++) {
            if (!SvTEMP(*p))
                *p = Zarn_sv_mortalcopy(*p);
            // Reset after each value, so that a tainted one does not mark the copies made after
            // it.
            ZN_tainted = FALSE;
        }
        return sp;
    }
    return sp;
}

// What is needed from the frame is read first, then the results are copied, and after that the
// saves are undone and the frame popped. Unwinding before the copy could release the values being
// returned.
OP *Zarn_pp_leaveeval(void)
{
    dSP;
    const U8 keeperr = ZN_op->op_flags & OPf_SPECIAL;
    const CONTEXT *top = CX_CUR();
    const U16 optype = CxOLD_OP_TYPE(top);
    SV *const namesv = top->blk_eval.old_namesv;
    OP *const retop = top->blk_eval.retop;
    const I32 gimme = top->blk_gimme;
    SV **const newsp = ZN_stack_base + top->blk_oldsp;

    bool failed;
    // This verdict counts for require alone. In scalar context the last value must be true, so a
    // file ending in 0 fails; in other contexts it is enough that some value was left.
    if (gimme == G_SCALAR)
        failed = !(sp > newsp) || !SvTRUE(*sp);
    else
        failed = !(sp > newsp);
    sp = S_leave_results(newsp, sp, gimme);
    CvDEPTH(ZN_compcv) = 0;
    Zarn_lex_end();

    /* a require that failed dies in the frame around it */
    if (!(optype == OP_REQUIRE && failed)) {
        // The height is kept as an offset, not a pointer, since undoing the saves can run code
        // that moves the stack.
        const I32 results = (I32)(sp - ZN_stack_base);
        ZN_stack_sp = sp;
        Zarn_leave_eval_saves();
        sp = ZN_stack_base + results;
    }
    CONTEXT *const cx = S_frame_pop();
    S_eval_frame_pop(cx);
    ZN_tainted = FALSE;
    ZN_curpm = cx->blk_oldpm;

    if (optype == OP_REQUIRE && failed) {
        // The entry is removed altogether, so a later require loads the file again. A compile
        // error differs: S_doeval leaves an undef entry that blocks the retry.
        if (namesv)
            (void)Zarn_hv_delete_ent(GvHVn(ZN_incgv), namesv, G_DISCARD, 0);
        Zarn_die("%-p did not return a true value", namesv);
    }
    LEAVE;
    // Cleared after LEAVE, so that a message set by code run during the unwinding does not outlive
    // a successful eval.
    if (!keeperr)
        Zarn_errsv_clear();
    ZN_stack_sp = sp;
    return retop;
}

OP *Zarn_pp_hintseval(void)
{
    dSP;
    // Pushes a copy, since Zarn_pp_entereval installs the hash as the live hints and the text may
    // change them; the op's own hash has to stay as it was for the next run.
    mXPUSHs((SV *)Zarn_hv_copy_hints_hv((HV *)cSVOP_sv));
    RETURN;
}

// Compiles the code block of a pattern without running it. Returns the first op, with the root in
// *startop and a counted reference to the pad in *padp, both of which the caller then owns. The
// argument code is a label for the file name. Failure croaks with "Compilation failed in regexp".
OP *Zarn_sv_compile_2op(SV *sv, OP **startop, const char *code, PAD **padp)
{
    dSP;
    char tbuf[64];
    char *tmpbuf = tbuf;
    STRLEN len;
    CV *runcv = NULL;
    const bool at_compile = ZN_curcop == &ZN_compiling;
    OP dummy;

    ENTER;
    Zarn_lex_start(sv, NULL, FALSE);
    SAVETMPS;
    if (at_compile) {
        // S_doeval takes the package from ZN_curcop, which is ZN_compiling itself in this case, so
        // the package has to be set there first.
        Zarn_save_sptr((SV **)&CopSTASH(&ZN_compiling));
        CopSTASH_set(&ZN_compiling, ZN_curstash);
    }
    if ((ZN_zarndb & 0x100) && CopLINE(ZN_curcop)) {
        SV *const n = Zarn_sv_2mortal(Zarn_newSVpvf("_<(%.10seval %lu)[%s:%ld]", code,
                                                    (unsigned long)++ZN_evalseq,
                                                    CopFILE(ZN_curcop) ? CopFILE(ZN_curcop) : "",
                                                    (long)CopLINE(ZN_curcop)));
        tmpbuf = SvPVX(n);
        len = SvCUR(n);
    } else {
        len = (STRLEN)snprintf(tbuf, 32, "_<(%.10s_eval %lu)", code,
                               (unsigned long)++ZN_evalseq);
        // snprintf returns the length the full name would have had, so a cut name must be brought
        // back to the 31 characters really stored. With a ten-character label, 20 are used besides
        // the number, which leaves room for 11 digits.
        if (len > 31)
            len = 31;
    }
    S_set_compiling_file(tmpbuf + 2);
    SAVEDELETE(ZN_defstash, Zarn_savepvn(tmpbuf, (I32)len), len);
    Zarn_save_int((int *)&ZN_compiling.cop_line);
    CopLINE_set(&ZN_compiling, 1);
    Zarn_save_hints();
    SAVEOP();
    if (!at_compile)
        runcv = Zarn_find_runcv(NULL);

    // S_doeval reads the type and flags of ZN_op. A zeroed op of type OP_ENTEREVAL is neither a
    // require nor one that keeps $@, and its lifetime is covered by SAVEOP, which makes ZN_op
    // point elsewhere again at LEAVE.
    memset(&dummy, 0, sizeof dummy);
    dummy.op_type = OP_ENTEREVAL;
    ZN_op = &dummy;
    CONTEXT *const cx = S_frame_push(at_compile ? CXt_EVAL : (CXt_EVAL | CXp_REAL), G_VOID, SP);
    S_eval_frame_push(cx, NULL);

    /* A die while the code compiles (a string not terminated in it) is
     * caught by the frame above, which has no op to go on at: it comes
     * back here and fails the pattern as a compile error would. */
    int ret;
    dJMPENV;
    JMPENV_PUSH(ret);
    if (ret == 0) {
        // A pattern met while its program is compiling sees the lexicals declared so far in the
        // unfinished ZN_compcv. One built at run time sees those of the running code at the
        // current statement.
        if (at_compile)
            (void)S_doeval(G_SCALAR, startop, ZN_compcv, ZN_cop_seqmax);
        else
            (void)S_doeval(G_SCALAR, startop, runcv, CopSEQ(ZN_curcop));
    }
    JMPENV_POP;
    if (ret == 3 && !ZN_restartop) {
        STRLEN msglen;
        const char *const msg = SvPV_const(GvSVn(ZN_errgv), msglen);
        // The message is copied out of $@ first, because the croak that quotes it sets $@ anew.
        SV *const text = Zarn_sv_2mortal(Zarn_newSVpvn(msg, msglen));
        Zarn_croak("%sCompilation failed in regexp", msglen ? SvPVX(text) : "Unknown error\n");
    }
    if (ret)
        JMPENV_JUMP(ret);

    // The frame ends here and not when the code runs, so the root is made a null op below and has
    // no frame to leave later.
    CONTEXT *const popped = S_frame_pop();
    S_eval_frame_pop(popped);
    (*startop)->op_type = OP_NULL;
    (*startop)->op_ppaddr = ZN_ppaddr[OP_NULL];
    Zarn_lex_end();
    *padp = (PAD *)SvREFCNT_inc_simple((SV *)ZN_comppad);
    LEAVE;
    // LEAVE has brought the old ZN_hints back, and the copy kept in ZN_compiling is brought in
    // line with it.
    if (at_compile)
        CopHINTS_set(&ZN_compiling, ZN_hints);
    return ZN_eval_start;
}

/* ---- require ---- */

static bool S_path_is_absolute(const char *name)
{
    // True for "/a", "./a" and "../a", false for "a/b" and ".a/b". Zarn_pp_require tries such a
    // name directly and does not join it to the directories of @INC.
    return *name == '/'
        || (*name == '.' && (name[1] == '/' || (name[1] == '.' && name[2] == '/')));
}

// Returns NULL both when nothing is there and when the name is a directory or block device, so the
// search moves on to its next candidate.
static ZarnIO *S_check_type_and_open(const char *name)
{
    struct stat st;
    if (stat(name, &st) < 0)
        return NULL;
    if (S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode))
        return NULL;
    return ZarnIO_open(name, "r");
}

// For "Foo.zm" a "Foo.zmc" beside it takes precedence. Once that file exists the choice is made:
// if it cannot be opened the result is NULL, without falling back to "Foo.zm".
static ZarnIO *S_doopen_zm(const char *name, STRLEN namelen)
{
    if (namelen > 3 && memcmp(name + namelen - 3, ".zm", 3) == 0) {
        SV *const zmc = Zarn_sv_2mortal(Zarn_newSVpvn(name, namelen));
        Zarn_sv_catpvn(zmc, "c", 1);
        struct stat st;
        if (stat(SvPVX(zmc), &st) >= 0)
            return S_check_type_and_open(SvPVX(zmc));
    }
    return S_check_type_and_open(name);
}

/* filter entry fields used by the @INC-hook filter */
#define S_FILTER_HAS_FILE(io) IoLINES(io)
// These slots are typed as globs but hold the hook's state value and code reference, hence the
// casts at each use. The filter entry owns one reference to each and gives them up when the filter
// ends.
#define S_FILTER_STATE(io)    IoTOP_GV(io)
#define S_FILTER_SUB(io)      IoBOTTOM_GV(io)

// Appends source text to buf_sv: up to maxlen bytes, or one line when maxlen is 0. Text comes from
// what an earlier call left in datasv, then from the next filter, then through the hook's sub.
// Returns a positive number while there is text, 0 at the end and a negative number on error.
static I32 S_run_user_filter(int idx, SV *buf_sv, int maxlen)
{
    SV *const datasv = AvARRAY(ZN_parser->source_filters)[idx];
    SV *const filter_state = (SV *)S_FILTER_STATE(datasv);
    SV *const filter_sub = (SV *)S_FILTER_SUB(datasv);
    int status = 0;
    SV *upstream;
    STRLEN got_len;
    char *got_p = NULL;
    char *prune_from = NULL;
    bool read_from_cache = FALSE;
    STRLEN umaxlen = (STRLEN)maxlen;

    /* text kept from an earlier call */
    if (SvOK(datasv)) {
        const char *cache_p = SvPV_const(datasv, got_len);
        if (got_len) {
            if (umaxlen) {
                // With 10 bytes kept and maxlen 4, four are handed out, six stay, and the hook's
                // sub is not called this time.
                if (got_len >= umaxlen) {
                    Zarn_sv_catpvn(buf_sv, cache_p, umaxlen);
                    Zarn_sv_chop(datasv, cache_p + umaxlen);
                    return 1;
                }
            } else {
                const char *const nl = (const char *)memchr(cache_p, '\n', got_len);
                if (nl) {
                    const STRLEN cached_len = (STRLEN)(nl - cache_p) + 1;
                    Zarn_sv_catpvn(buf_sv, cache_p, cached_len);
                    Zarn_sv_chop(datasv, cache_p + cached_len);
                    return 1;
                }
            }
            // The kept text is too short and is used up whole. It is shorter than umaxlen here, so
            // at least 1 remains after the subtraction and a byte request does not turn into a
            // line request, which 0 would mean.
            Zarn_sv_catsv(buf_sv, datasv);
            if (umaxlen)
                umaxlen -= got_len;
        }
        SvOK_off(datasv);
        read_from_cache = TRUE;
    }

    // The hook's sub sees the new text in $_. If buf_sv already holds something, a scratch scalar
    // keeps that from being filtered again, and the result is appended to buf_sv further down.
    upstream = ((SvOK(buf_sv) && SvCUR(buf_sv)) || SvGMAGICAL(buf_sv))
                   ? Zarn_sv_newmortal() : buf_sv;
    if (SvTYPE(upstream) < SVt_PV)
        Zarn_sv_upgrade(upstream, SVt_PV);

    if (S_FILTER_HAS_FILE(datasv))
        status = Zarn_filter_read(idx + 1, upstream, 0);

    // $_ is pointed at upstream for the call and restored by LEAVE. The sub gets 0 and then the
    // state, if there is one; its defined return value replaces the status, while an undefined one
    // leaves the status of the read.
    if (filter_sub && status >= 0) {
        dSP;
        ENTER;
        Zarn_save_sptr(&GvSV(ZN_defgv));
        SAVETMPS;
        GvSV(ZN_defgv) = upstream;
        PUSHMARK(SP);
        mXPUSHs(Zarn_newSViv(0));
        if (filter_state)
            XPUSHs(filter_state);
        PUTBACK;
        const I32 count = Zarn_call_sv(filter_sub, G_SCALAR);
        SPAGAIN;
        if (count > 0) {
            SV *const out = POPs;
            if (SvOK(out))
                status = (int)SvIV(out);
        }
        PUTBACK;
        FREETMPS;
        LEAVE;
    }

    if (SvOK(upstream)) {
        got_p = SvPV(upstream, got_len);
        if (umaxlen) {
            if (got_len > umaxlen)
                prune_from = got_p + umaxlen;
        } else {
            // For a line request "a\nb\n" is cut after the first newline: "a\n" goes out now and
            // "b\n" is kept. A newline as the last byte needs no cut.
            char *const first_nl = (char *)memchr(got_p, '\n', got_len);
            if (first_nl && first_nl + 1 < got_p + got_len)
                prune_from = first_nl + 1;
        }
    }
    if (prune_from) {
        const STRLEN cached_len = (STRLEN)(got_p + got_len - prune_from);
        Zarn_sv_setpvn(datasv, prune_from, cached_len);
        if (SvUTF8(upstream))
            SvUTF8_on(datasv);
        SvCUR_set(upstream, (STRLEN)(prune_from - got_p));
        *SvEND(upstream) = '\0';
        // With text still kept in datasv the end has not been reached, so the filter must not be
        // taken down below.
        if (status == 0)
            status = 1;
    }
    if (upstream != buf_sv && (SvOK(upstream) || SvGMAGICAL(upstream)))
        Zarn_sv_catsv(buf_sv, upstream);

    if (status <= 0) {
        IoLINES(datasv) = 0;
        if (filter_state) {
            SvREFCNT_dec(filter_state);
            S_FILTER_STATE(datasv) = NULL;
        }
        if (filter_sub) {
            SvREFCNT_dec(filter_sub);
            S_FILTER_SUB(datasv) = NULL;
        }
        Zarn_filter_del(S_run_user_filter);
    }
    // The end came in a call that had already handed out kept text. Returning 1 lets the reader
    // use that text before it is told of the end.
    if (status == 0 && read_from_cache)
        return 1;
    return status;
}

/* use VERSION, require VERSION and no VERSION */
static OP *S_require_version(SV *sv)
{
    dSP;
    SV *const req = Zarn_sv_2mortal(Zarn_new_version(sv));
    if (!Zarn_sv_derived_from(ZN_patchlevel, "version"))
        Zarn_upg_version(ZN_patchlevel, TRUE);
    // The constant's flag marks "no VERSION", which reverses the test: it dies when the running
    // version is equal to or newer than the one named.
    const OP *const kid = cUNOP->op_first;
    const bool nover = kid && kid->op_type == OP_CONST && (kid->op_private & OPpCONST_NOVER);
    if (nover) {
        if (Zarn_vcmp(req, ZN_patchlevel) <= 0)
            Zarn_die("Zarns since %-p too modern--this is %-p, stopped",
                     Zarn_sv_2mortal(Zarn_vnormal(req)),
                     Zarn_sv_2mortal(Zarn_vnormal(ZN_patchlevel)));
    } else if (Zarn_vcmp(req, ZN_patchlevel) > 0) {
        HV *const hv = (HV *)SvRV(req);
        SV **const origp = Zarn_hv_fetch(hv, "original", 8, FALSE);
        SV **const verp = Zarn_hv_fetch(hv, "version", 7, FALSE);
        AV *const parts = verp && SvROK(*verp) ? (AV *)SvRV(*verp) : NULL;
        const char *const orig = origp ? SvPV_nolen_const(*origp) : "";
        if (parts && AvFILLp(parts) >= 0 && SvIV(AvARRAY(parts)[0]) <= 5
            && !Zarn_hv_exists(hv, "qv", 2) && AvFILLp(parts) <= 1 && !strstr(orig, ".0")) {
            const IV first = SvIV(AvARRAY(parts)[0]);
            IV second = AvFILLp(parts) >= 1 ? SvIV(AvARRAY(parts)[1]) : 0;
            // Guesses what a short decimal version was meant to be. Decimals are read in groups of
            // three digits, so 5.10 has 100 as its second part, and 100 / 10 suggests v5.10.0; 5.6
            // has 600, and 600 / 100 suggests v5.6.0.
            second = second >= 600 ? second / 100 : second / 10;
            SV *const hintsv = Zarn_sv_2mortal(Zarn_newSVpvf("v%d.%d.0", (int)first, (int)second));
            SV *const hint = Zarn_sv_2mortal(Zarn_new_version(hintsv));
            Zarn_die("Zarn %-p required (did you mean %-p?)--this is only %-p, stopped",
                     Zarn_sv_2mortal(Zarn_vnormal(req)), Zarn_sv_2mortal(Zarn_vnormal(hint)),
                     Zarn_sv_2mortal(Zarn_vnormal(ZN_patchlevel)));
        }
        Zarn_die("Zarn %-p required--this is only %-p, stopped",
                 Zarn_sv_2mortal(Zarn_vnormal(req)),
                 Zarn_sv_2mortal(Zarn_vnormal(ZN_patchlevel)));
    }
    if (ZN_compcv && !nover) {
        SV *const v5_9_5 = Zarn_sv_2mortal(Zarn_new_version(Zarn_sv_2mortal(Zarn_newSVnv(5.009005))));
        if (Zarn_vcmp(req, v5_9_5) >= 0) {
            // Overwriting the leading v turns "v5.10.0" into ":5.10.0", the bundle name passed to
            // the feature module.
            SV *const importsv = Zarn_vnormal(req);
            *SvPVX(importsv) = ':';
            ENTER;
            Zarn_load_module(0, Zarn_newSVpvn("feature", 7), NULL, importsv, NULL);
            LEAVE;
        }
        SV *const v5_11 = Zarn_sv_2mortal(Zarn_new_version(Zarn_sv_2mortal(Zarn_newSVnv(5.011))));
        if (Zarn_vcmp(req, v5_11) >= 0)
            ZN_hints |= 0x602;
    }
    XPUSHs(&ZN_sv_yes);
    RETURN;
}

// Serves both require and do FILE. It checks %INC, searches @INC with its hooks, records the file
// in %INC, and then compiles it like an eval, but with fresh hints and no outer lexicals.
OP *Zarn_pp_require(void)
{
    dSP;
    const I32 gimme = OP_WANT(ZN_op) ? OP_WANT(ZN_op) : Zarn_block_gimme();
    SV *sv = POPs;
    PUTBACK;

    // A number or a v-string asks for a version, except under do FILE, where it is a file name
    // like any other. The argument is already off the stack when S_require_version reads the stack
    // pointer.
    if ((SvNIOKp(sv) || (SvMAGICAL(sv) && Zarn_mg_find(sv, 'V'))) && ZN_op->op_type != OP_DOFILE)
        return S_require_version(sv);

    STRLEN len;
    const char *const name = SvPV_const(sv, len);
    if (!(name && len > 0 && *name))
        Zarn_die("Null filename used");
    if (ZN_tainting)
        Zarn_taint_proper(NULL, "require");

    if (!ZN_incgv)      /* an interpreter that never ran its parse phase */
        ZN_incgv = Zarn_gv_fetchpvn_flags("INC", 3, GV_ADD | GV_ADDMULTI, SVt_PVAV);
    HV *const inc = GvHVn(ZN_incgv);
    if (ZN_op->op_type == OP_REQUIRE) {
        // Any entry but the ZN_sv_undef marker counts as loaded and gives true without running the
        // file. do FILE skips this check and runs the file each time.
        SV **const svp = Zarn_hv_fetch(inc, name, (I32)len, FALSE);
        if (svp) {
            if (*svp != &ZN_sv_undef) {
                SPAGAIN;
                XPUSHs(&ZN_sv_yes);
                RETURN;
            }
            Zarn_die("Attempt to reload %s aborted.\nCompilation failed in require", name);
        }
    }

    ZarnIO *tryrsfp = NULL;
    const char *tryname = NULL;
    SV *namesv = NULL;
    SV *filter_cache = NULL, *filter_state = NULL, *filter_sub = NULL;
    SV *filter_has_file_hook = NULL;
    bool filter_has_file = FALSE;
    SV *hook_sv = NULL;

    if (S_path_is_absolute(name)) {
        tryname = name;
        tryrsfp = S_doopen_zm(name, len);
    }
    if (!tryrsfp) {
        // An absolute name that could not be opened gets here as well, but then only the hooks in
        // @INC are asked; the plain directories are passed over.
        AV *const ar = GvAVn(ZN_incgv);
        namesv = Zarn_newSV_type(SVt_PV);
        for (I32 i = 0; i <= AvFILL(ar); i++) {
            SV **const dirp = Zarn_av_fetch(ar, i, TRUE);
            if (!dirp)
                continue;
            SV *const dirsv = *dirp;
            if (SvGMAGICAL(dirsv))
                Zarn_mg_get(dirsv);
            if (SvROK(dirsv)) {
                SV *loader = dirsv;
                // A hook is a code reference, an object with an INC method, or an array whose
                // first element is one of these. For an array the whole of it is still passed as
                // the first argument, so its other elements can carry data.
                if (SvTYPE(SvRV(loader)) == SVt_PVAV && !SvOBJECT(SvRV(loader))) {
                    SV **const firstp = Zarn_av_fetch((AV *)SvRV(loader), 0, FALSE);
                    loader = firstp ? *firstp : &ZN_sv_undef;
                    if (SvGMAGICAL(loader))
                        Zarn_mg_get(loader);
                }
                Zarn_sv_setpvf(namesv, "/loader/0x%lx/%s", (unsigned long)(UV)SvRV(dirsv), name);
                tryname = SvPVX_const(namesv);
                tryrsfp = NULL;

                ENTER;
                SAVETMPS;
                EXTEND(SP, 2);
                PUSHMARK(SP);
                PUSHs(dirsv);
                PUSHs(sv);
                PUTBACK;
                I32 count;
                if (SvOBJECT(SvRV(loader)))
                    count = Zarn_call_method("INC", G_ARRAY);
                else
                    count = Zarn_call_sv(loader, G_ARRAY);
                SPAGAIN;
                if (count > 0) {
                    int n = 0;
                    // The results are read in order, with n rising to 0 at the last: for three
                    // values it runs -2, -1, 0. Each part is optional but the order is fixed: a
                    // reference to source text, a file handle, a code reference, and a state value
                    // for it.
                    SV *arg = SP[n = 1 - count];
                    if (SvROK(arg) && SvTYPE(SvRV(arg)) <= SVt_PVLV && !isGV_with_GP(SvRV(arg))) {
                        filter_cache = SvRV(arg);
                        // The reference is taken now because FREETMPS below may release what the
                        // hook returned.
                        SvREFCNT_inc_simple_void_NN(filter_cache);
                        if (n < 0)
                            arg = SP[++n];
                    }
                    if (SvROK(arg) && isGV_with_GP(SvRV(arg)))
                        arg = SvRV(arg);
                    if (isGV_with_GP(arg)) {
                        IO *const io = GvIO((GV *)arg);
                        filter_has_file = TRUE;
                        if (io) {
                            tryrsfp = IoIFP(io);
                            if (IoOFP(io) && IoOFP(io) != IoIFP(io))
                                (void)Zarn_ZarnIO_close(IoOFP(io));
                            // The handle is moved out of the glob, so that freeing the glob does
                            // not close the file the lexer is about to read.
                            IoIFP(io) = NULL;
                            IoOFP(io) = NULL;
                        }
                        if (n < 0)
                            arg = SP[++n];
                    }
                    if (SvROK(arg) && SvTYPE(SvRV(arg)) == SVt_PVCV) {
                        filter_sub = arg;
                        SvREFCNT_inc_simple_void_NN(filter_sub);
                        if (n < 0) {
                            filter_state = SP[++n];
                            SvREFCNT_inc_simple_void(filter_state);
                        }
                    }
                    // Text or a generator without a file still needs a handle for the lexer. An
                    // empty one does, and the filter then supplies all of the source.
                    if (!tryrsfp && (filter_cache || filter_sub))
                        tryrsfp = ZarnIO_open("/dev/null", "r");
                    SP -= count;
                }
                PUTBACK;
                FREETMPS;
                LEAVE;
                // A hook may have set the %INC entry itself; its value then replaces the
                // "/loader/" name as the file name in messages.
                SV **const incp = Zarn_hv_fetch(inc, name, (I32)len, FALSE);
                if (incp && SvOK(*incp))
                    tryname = SvPV_nolen_const(*incp);
                if (tryrsfp) {
                    hook_sv = dirsv;
                    break;
                }
                // The hook offered nothing to read, so what it returned is released and the next
                // entry starts with a clean slate.
                filter_has_file = FALSE;
                if (filter_cache) { SvREFCNT_dec(filter_cache); filter_cache = NULL; }
                if (filter_state) { SvREFCNT_dec(filter_state); filter_state = NULL; }
                if (filter_sub) { SvREFCNT_dec(filter_sub); filter_sub = NULL; }
            } else if (!S_path_is_absolute(name)) {
                const char *const dir = SvOK(dirsv) ? SvPV_nolen_const(dirsv) : "";
                Zarn_sv_setpvf(namesv, "%s/%s", dir, name);
                if (ZN_tainting)
                    Zarn_taint_proper(NULL, "require");
                tryname = SvPVX_const(namesv);
                tryrsfp = S_doopen_zm(tryname, SvCUR(namesv));
                if (tryrsfp) {
                    // A leading "./" and any slashes after it are dropped from the recorded name:
                    // ".//Foo.zm" becomes "Foo.zm".
                    if (tryname[0] == '.' && tryname[1] == '/') {
                        tryname += 2;
                        while (*tryname == '/')
                            tryname++;
                    }
                    break;
                }
                // When the process is out of file descriptors the remaining directories would fail
                // too. Stopping keeps errno intact for the message below.
                if (errno == EMFILE)
                    break;
            }
        }
    }
    (void)filter_has_file_hook;

    if (!tryrsfp) {
        S_set_compiling_file(name);
        if (namesv)
            SvREFCNT_dec(namesv);
        if (ZN_op->op_type == OP_REQUIRE) {
            if (errno == EMFILE) {
                Zarn_die("Can't locate %s:   %s", name, Zarn_strerror(errno));
            }
            SV *const msg = Zarn_sv_2mortal(Zarn_newSVpvf("%s in @INC", name));
            if (len >= 2 && memcmp(name + len - 2, ".h", 2) == 0)
                Zarn_sv_catpvn(msg, " (change .h to .zh maybe?)", 26);
            if (len >= 3 && memcmp(name + len - 3, ".zh", 3) == 0)
                Zarn_sv_catpvn(msg, " (did you run h2zh?)", 20);
            Zarn_sv_catpvn(msg, " (@INC contains:", 16);
            AV *const ar = GvAVn(ZN_incgv);
            for (I32 i = 0; i <= AvFILL(ar); i++) {
                SV **const p = Zarn_av_fetch(ar, i, FALSE);
                Zarn_sv_catpvn(msg, " ", 1);
                if (p)
                    Zarn_sv_catsv(msg, *p);
            }
            Zarn_sv_catpvn(msg, ")", 1);
            Zarn_die("Can't locate %-p", msg);
        }
        // do FILE does not die over a missing file: it gives undef and the program decides.
        SPAGAIN;
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }

    // tryname may point into namesv, so the name has to be recorded before namesv is released.
    S_set_compiling_file(tryname);
    if (namesv)
        SvREFCNT_dec(namesv);
    errno = 0;

    if (hook_sv) {
        // A hook's own %INC entry is respected; otherwise the hook itself becomes the value, where
        // a plain file gets its path. Since the entry exists before the compile, a file that
        // requires itself in a circle finds itself loaded and does not recurse.
        if (!Zarn_hv_exists(inc, name, (I32)len))
            (void)Zarn_hv_store(inc, name, (I32)len, SvREFCNT_inc_simple(hook_sv), 0);
    } else {
        (void)Zarn_hv_store(inc, name, (I32)len, Zarn_newSVpv(CopFILE(&ZN_compiling), 0), 0);
    }

    ENTER;
    SAVETMPS;
    Zarn_lex_start(NULL, tryrsfp, TRUE);
    Zarn_save_hints();
    ZN_hints = 0;
    Zarn_hv_clear(GvHVn(ZN_hintgv));
    SAVECOMPILEWARNINGS();
    if (ZN_dowarn & 2)
        ZN_compiling.cop_warnings = pWARN_ALL;
    else if (ZN_dowarn & 4)
        ZN_compiling.cop_warnings = pWARN_NONE;
    else
        ZN_compiling.cop_warnings = pWARN_STD;

    if (filter_sub || filter_cache) {
        // Filters hang on the current parser, so this has to follow Zarn_lex_start. The references
        // to the state and the sub pass to the entry and are released by S_run_user_filter when it
        // ends.
        SV *const datasv = Zarn_filter_add(S_run_user_filter, filter_cache);
        IoLINES(datasv) = filter_has_file;
        S_FILTER_STATE(datasv) = (GV *)filter_state;
        S_FILTER_SUB(datasv) = (GV *)filter_sub;
        if (filter_cache)
            SvREFCNT_dec(filter_cache);     /* the entry copied what it needs */
    }

    SPAGAIN;
    CONTEXT *const cx = S_frame_push(CXt_EVAL, (U8)gimme, SP);
    // The frame carries its own copy of the requested name, which S_doeval and Zarn_pp_leaveeval
    // use to correct %INC when the file fails.
    S_eval_frame_push(cx, Zarn_newSVpvn(name, len));
    cx->blk_eval.retop = ZN_op->op_next;
    PUTBACK;
    Zarn_save_int((int *)&ZN_compiling.cop_line);
    CopLINE_set(&ZN_compiling, 0);
    /* the encoding pragma of the requiring code does not reach the file */
    SV *const encoding = ZN_encoding;
    ZN_encoding = NULL;

    OP *const next = ZN_op->op_next;
    const bool ok = S_doeval(gimme, NULL, NULL, ZN_curcop ? CopSEQ(ZN_curcop) : 0);
    ZN_encoding = encoding;
    if (ok)
        return CATCH_GET ? S_docatch(ZN_eval_start) : ZN_eval_start;
    return next;
}

ZN_END_EXTERN_C

/* op_int.h: the op-tree builder: constructors, context walks, statements
 * and loops, constant folding, the peephole optimiser and the run loop.
 *
 * Included by the builder's sources and by whoever builds op trees (the
 * parser's actions, the check routines, tests).
 */
#ifndef ZARN_OP_INT_H
#define ZARN_OP_INT_H

#include "zarn.h"

ZN_START_EXTERN_C

typedef int (*runops_proc_t)(void);
typedef void (*peep_t)(OP *o);
typedef void (*opfree_hook_t)(OP *o);

#define MODCOUNT_UNLIMITED  0x3fffffff

/* compile-time hint bits the builder reads */
#define HINT_INTEGER        0x00000001
#define HINT_BLOCK_SCOPE    0x00000100
#ifndef HINT_LOCALE
#  define HINT_LOCALE       0x00000004
#endif

/* ---- owned here ---- */
extern runops_proc_t ZN_runops;
extern peep_t ZN_peepp;
extern I32 ZN_modcount;
extern U32 ZN_generation;
extern HV *ZN_custom_op_names;
extern HV *ZN_custom_op_descs;

int Zarn_runops_standard(void);
void Zarn_fuse_operands(OP *o);
void Zarn_fuse_call_ops(OP *o);
void Zarn_mark_leaf_body(CV *cv);
void Zarn_fuse_elements(OP *o);
/* The one op of type `type` (with kids, run as compiled) that a plain
 * list assignment o takes its values from, the assignment in one of the
 * contexts `wants` (OPf_WANT_* bits) and not common, unless any_common
 * (a source whose values are all new); *rmark and *llist get the right
 * side's pushmark and the left side's list.  Null for anything else. */
OP *Zarn_aassign_sole_source(OP *o, U32 wants, I32 type, OP **rmark, OP **llist,
                             bool any_common = false);
/* A value for a new element of a list assignment.  With own_copies each
 * value slot holds a temporary made for this slot alone (the op's own
 * copies under OPpASSIGN_COMMON, a split's fields), so the element can take
 * it over instead of being copied a second time; a shared key is still
 * copied, as a plain copy does not keep the key's buffer.  With plain_temps
 * any temporary only the temporaries stack holds (a line read, a sub's
 * result) is taken over when a copy would be the same: no magic, not
 * read-only, blessed or weak.  A temporary on the stack twice is taken
 * once: its count then says it is held. */
static inline SV *Zarn_element_copy(SV *sv, bool own_copies, bool plain_temps = false)
{
    const U32 f = SvFLAGS(sv);
    if ((f & SVs_TEMP) && SvREFCNT(sv) == 1 && !SvIsCOW_shared_hash(sv)
        && (own_copies
            || (plain_temps && (f & SVTYPEMASK) <= SVt_PVMG
                && !(f & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_READONLY | SVs_OBJECT | SVs_PADTMP))
                && (f & (SVf_ROK | SVprv_WEAKREF)) != (SVf_ROK | SVprv_WEAKREF)))) {
        SvTEMP_off(sv);
        SvREFCNT(sv) = 2;   /* the temporaries stack keeps its count */
        return sv;
    }
    return Zarn_newSVsv(sv);
}
/* `my ($k, $v) = each %h` in one step (pp_data.cpp) */
void Zarn_fuse_each(OP *o);
/* `my @f = split ...` into the array itself (pp_pat.cpp) */
void Zarn_fuse_split(OP *o);
void Zarn_fuse_lexical_test(OP *o);
void Zarn_fuse_anon_list(OP *o);
OP *Zarn_pp_iter_and(void);
OP *Zarn_pp_iter_range_and(void);

/* The stack floor of the current statement: that of the innermost
 * context, or the bottom outside any. */
static inline __attribute__((always_inline)) SV **Zarn_statement_floor(void)
{
    const STACKINFO *const si = ZN_curstackinfo;
    const I32 ix = si->si_cxix;
    return ZN_stack_base + (ix >= 0 ? si->si_cxstack[ix].blk_oldsp : 0);
}

/* Whether an op passing control to o may start o's statement in place:
 * a statement start with no temporaries to free and no signal waiting
 * (which the run loop delivers before the statement as ever). */
static inline __attribute__((always_inline)) bool Zarn_statement_enterable(const OP *o)
{
    return o->op_ppaddr == Zarn_pp_nextstate && !ZN_sig_pending && ZN_tmps_ix <= ZN_tmps_floor;
}

/* The statement start o done as its op would do it, the floor given;
 * the op after it runs next. */
static inline __attribute__((always_inline)) OP *Zarn_statement_entered(OP *o, SV **floor)
{
    ZN_stack_sp = floor;
    ZN_tainted = FALSE;
    ZN_curcop = (COP *)o;
    return o->op_next;
}

/* The statement start an op passes control to, done in place when it
 * may be; anything else is returned as it is. */
static inline __attribute__((always_inline)) OP *Zarn_enter_statement(OP *o)
{
    return Zarn_statement_enterable(o) ? Zarn_statement_entered(o, Zarn_statement_floor()) : o;
}

/* A counting loop's next value stored in its plain variable nothing else
 * holds, as its iteration op stores it; false (nothing done) past the end
 * or for any other variable. */
static inline __attribute__((always_inline)) bool Zarn_lazyiv_step(CONTEXT *cx)
{
    const IV cur = cx->blk_loop.state_u.lazyiv.cur;
    if (cur > cx->blk_loop.state_u.lazyiv.end || cur == IV_MAX || ZN_tainting)
        return false;
    SV **const svp = cx->blk_loop.itervar_u.svp;
    SV *const var = svp ? *svp : NULL;
    if (!var || SvREFCNT(var) != 1)
        return false;
    const U32 f = SvFLAGS(var);
    const svtype t = SvTYPE(var);
    if ((f & (SVf_THINKFIRST | SVf_OOK | SVs_GMG | SVs_SMG | SVs_RMG))
        || !(t == SVt_IV || t == SVt_PVIV || t == SVt_PVNV || t == SVt_PVMG))
        return false;
    ZN_IV_SET_F(var, f, cur);
    SvFLAGS(var) = (f & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVf_IOK | SVp_IOK;
    cx->blk_loop.state_u.lazyiv.cur = cur + 1;
    return true;
}

/* The ops a grammar action builds and frees while it runs.  A die in the
 * action (a pattern that does not compile, a fatal warning, one error too
 * many) leaves them owned by nobody: the parser's unwinding frees them
 * with what is left of the action's right side.  Freed ops keep their
 * memory until the action ends, so a link left to one is never mistaken
 * for a newer op at the same address. */
struct op_action_log {
    bool on;                    /* an action is running and nothing owns its ops yet */
    bool paused;                /* off while a nested parse runs */
    OP **born;
    I32 nborn, maxborn;
    OP **gone;                  /* freed while on: memory released at the end */
    I32 ngone, maxgone;
    OP **handed;                /* given to a nested parse, which frees them:
                                 * never walked into, never freed here */
    I32 nhanded, maxhanded;
    CV *cv;                     /* compiling when the action began (counted) */
};
void *Zarn_op_alloc_bytes(size_t size);
void Zarn_op_release(OP *o);
void Zarn_op_log_begin(void);
void Zarn_op_log_end(struct yy_parser *p);
void Zarn_op_log_commit(void);
void Zarn_op_log_hand_over(OP *o);
bool Zarn_op_log_pause(struct yy_parser *p);
void Zarn_op_log_resume(struct yy_parser *p);

/* constructors */
OP *Zarn_newOP(I32 type, I32 flags);
OP *Zarn_newUNOP(I32 type, I32 flags, OP *first);
OP *Zarn_newBINOP(I32 type, I32 flags, OP *first, OP *last);
OP *Zarn_newLISTOP(I32 type, I32 flags, OP *first, OP *last);
OP *Zarn_newSVOP(I32 type, I32 flags, SV *sv);
OP *Zarn_newGVOP(I32 type, I32 flags, GV *gv);
OP *Zarn_newPVOP(I32 type, I32 flags, char *pv);
OP *Zarn_convert(I32 type, I32 flags, OP *o);
OP *Zarn_append_elem(I32 type, OP *first, OP *last);
OP *Zarn_prepend_elem(I32 type, OP *first, OP *last);
OP *Zarn_append_list(I32 type, OP *first, OP *last);
OP *Zarn_newNULLLIST(void);
OP *Zarn_newSLICEOP(I32 flags, OP *subscript, OP *listop);
OP *Zarn_newANONLIST(OP *o);
OP *Zarn_newANONHASH(OP *o);
OP *Zarn_newAVREF(OP *o);
OP *Zarn_newHVREF(OP *o);
OP *Zarn_newSVREF(OP *o);
OP *Zarn_newCVREF(I32 flags, OP *o);
OP *Zarn_newGVREF(I32 type, OP *o);
OP *Zarn_oopsAV(OP *o);
OP *Zarn_oopsHV(OP *o);

/* freeing */
void Zarn_op_clear(OP *o);
void Zarn_op_null(OP *o);
void Zarn_op_refcnt_lock(void);
void Zarn_op_refcnt_unlock(void);

/* execution order of a finished subtree: its first op to run */
OP *Zarn_linklist(OP *o);
#define LINKLIST(o) ((o)->op_next ? (o)->op_next : Zarn_linklist(o))

/* context */
OP *Zarn_scalar(OP *o);
OP *Zarn_scalarvoid(OP *o);
OP *Zarn_list(OP *o);
OP *Zarn_mod(OP *o, I32 type);
OP *Zarn_doref(OP *o, I32 type, bool set_op_ref);
OP *Zarn_sawparens(OP *o);
OP *Zarn_invert(OP *o);
OP *Zarn_scope(OP *o);
int Zarn_block_start(int full);
OP *Zarn_block_end(I32 floor, OP *seq);
void Zarn_newPROG(OP *o);
OP *Zarn_localize(OP *o, I32 lex);
OP *Zarn_jmaybe(OP *o);
OP *Zarn_newDEFSVOP(void);
OP *Zarn_scalarboolean(OP *o);
bool Zarn_is_handle_constructor(const OP *o, I32 numargs);
void Zarn_no_bareword_allowed(const OP *o);
/* message helpers of the check routines: queue the compile error */
OP *Zarn_no_fh_allowed(OP *o);
OP *Zarn_too_few_arguments(OP *o, const char *name);
OP *Zarn_too_many_arguments(OP *o, const char *name);
void Zarn_bad_type(I32 n, const char *t, const char *name, const OP *kid);
const char *Zarn_gv_ename(GV *gv);
OP *Zarn_fold_constants(OP *o);

/* statements, conditions, loops */
OP *Zarn_newSTATEOP(I32 flags, char *label, OP *o);
OP *Zarn_newLOGOP(I32 type, I32 flags, OP *first, OP *other);
OP *Zarn_newCONDOP(I32 flags, OP *first, OP *trueop, OP *falseop);
OP *Zarn_newRANGE(I32 flags, OP *left, OP *right);
OP *Zarn_newLOOPOP(I32 flags, I32 debuggable, OP *expr, OP *block);
OP *Zarn_newWHILEOP(I32 flags, I32 debuggable, LOOP *loop, I32 whileline,
                    OP *expr, OP *block, OP *cont, I32 has_my);
OP *Zarn_newFOROP(I32 flags, char *label, U32 forline, OP *sv, OP *expr,
                  OP *block, OP *cont);
OP *Zarn_newLOOPEX(I32 type, OP *label);
OP *Zarn_newGIVENOP(OP *cond, OP *block, PADOFFSET defsv_off);
OP *Zarn_newWHENOP(OP *cond, OP *block);
OP *Zarn_newASSIGNOP(I32 flags, OP *left, I32 optype, OP *right);

/* peephole optimiser and custom ops */
void Zarn_peep(OP *o);
void const_sv_xsub(CV *cv);

/* the check routines the main road needs */
OP *Zarn_ck_null(OP *o);
OP *Zarn_ck_svconst(OP *o);
OP *Zarn_ck_concat(OP *o);
OP *Zarn_ck_listiob(OP *o);
OP *Zarn_ck_sassign(OP *o);
OP *Zarn_ck_rvconst(OP *o);
OP *Zarn_ck_spair(OP *o);
OP *Zarn_ck_lfun(OP *o);
OP *Zarn_ck_bitop(OP *o);
OP *Zarn_ck_defined(OP *o);
OP *Zarn_ck_join(OP *o);
OP *Zarn_ck_fun(OP *o);
OP *Zarn_ck_subr(OP *o);
OP *Zarn_ck_rfun(OP *o);
OP *Zarn_ck_sort(OP *o);
OP *Zarn_ck_ftst(OP *o);
OP *Zarn_scalarseq(OP *o);

/* patterns and transliteration */
OP *Zarn_newPMOP(I32 type, I32 flags);
OP *Zarn_pmruntime(OP *o, OP *expr, bool isreg);
OP *Zarn_bind_match(I32 type, OP *left, OP *right);

/* subs, formats, packages, use */
#ifndef ZARN_LOADMOD_DENY
#  define ZARN_LOADMOD_DENY       0x1
#endif
#ifndef ZARN_LOADMOD_NOIMPORT
#  define ZARN_LOADMOD_NOIMPORT   0x2
#endif
#ifndef ZARN_LOADMOD_IMPORT_OPS
#  define ZARN_LOADMOD_IMPORT_OPS 0x4
#endif
void Zarn_load_module(U32 flags, SV *name, SV *ver, ...);
void Zarn_vload_module(U32 flags, SV *name, SV *ver, va_list *args);
void Zarn_package(OP *o);
void Zarn_package_version(OP *v);
void Zarn_utilize(int aver, I32 floor, OP *version, OP *idop, OP *arg);
OP *Zarn_dofile(OP *term, I32 force_builtin);
CV *Zarn_newATTRSUB(I32 floor, OP *o, OP *proto, OP *attrs, OP *block);
CV *Zarn_newSUB(I32 floor, OP *o, OP *proto, OP *block);
OP *Zarn_newANONATTRSUB(I32 floor, OP *proto, OP *attrs, OP *block);
OP *Zarn_newANONSUB(I32 floor, OP *proto, OP *block);
void Zarn_newMYSUB(I32 floor, OP *o, OP *proto, OP *attrs, OP *block);
void Zarn_newFORM(I32 floor, OP *o, OP *block);
SV *Zarn_cv_const_sv(const CV *cv);
SV *Zarn_op_const_sv(const OP *o, CV *cv);
/* lexical declarations */
PADOFFSET Zarn_allocmy(const char *name, STRLEN len, U32 flags);
void Zarn_apply_attrs(HV *stash, SV *target, OP *attrs, bool for_my);
void Zarn_apply_attrs_string(const char *stashpv, CV *cv, const char *attrstr, STRLEN len);

/* ---- provided by another area ---- */
/* the parser: its state's error count and statement line */
U32 Zarn_parser_error_count(void);
I32 Zarn_parser_statement_line(void);
void Zarn_parser_set_statement_line(I32 line);
int Zarn_yyerror(const char *msg);
void Zarn_qerror(SV *err);
OP *Zarn_my_attrs(OP *o, OP *attrs);
/* core operations */
void Zarn_create_eval_scope(U32 flags);
void Zarn_delete_eval_scope(void);
CV *Zarn_find_runcv(U32 *db_seqp);
OP *Zarn_pp_anonlist(void);
OP *Zarn_pp_pushmark(void);
/* the life cycle and the symbol tables */
extern GV *ZN_defgv;
extern HV *ZN_debstash;
extern CV *ZN_main_cv;
extern OP *ZN_main_root;
extern OP *ZN_main_start;
extern OP *ZN_eval_root;
extern OP *ZN_eval_start;
extern char *ZN_op_mask;
extern PMOP *ZN_curpm;
extern opfree_hook_t ZN_opfreehook;
extern HV *ZN_curstash;
extern U32 ZN_zarndb;
#ifndef G_FAKINGEVAL
#  define G_FAKINGEVAL 0x100
#endif
#ifndef EVAL_KEEPERR
#  define EVAL_KEEPERR 4
#endif

ZN_END_EXTERN_C

#endif /* ZARN_OP_INT_H */

/* scope.h: the five stacks (argument, mark, temporaries, scope, save), the
 * stack-info records with their context frames, and the jump environments.
 */
#ifndef ZARN_SCOPE_H
#define ZARN_SCOPE_H

#include <setjmp.h>

ZN_START_EXTERN_C

struct pmop;

/* ---- save stack kinds ---- */
#define SAVEt_ITEM                0
#define SAVEt_SV                  1
#define SAVEt_SCALAR              SAVEt_SV
#define SAVEt_AV                  2
#define SAVEt_ARY                 SAVEt_AV
#define SAVEt_HV                  3
#define SAVEt_HASH                SAVEt_HV
#define SAVEt_INT                 4
#define SAVEt_LONG                5
#define SAVEt_I32                 6
#define SAVEt_IV                  7
#define SAVEt_SPTR                8
#define SAVEt_APTR                9
#define SAVEt_HPTR                10
#define SAVEt_PPTR                11
#define SAVEt_NSTAB               12
#define SAVEt_NOGV                SAVEt_NSTAB
#define SAVEt_SVREF               13
#define SAVEt_GP                  14
#define SAVEt_FREESV              15
#define SAVEt_FREEOP              16
#define SAVEt_FREEPV              17
#define SAVEt_CLEARSV             18
#define SAVEt_DELETE              19
#define SAVEt_DESTRUCTOR          20
#define SAVEt_REGCONTEXT          21
#define SAVEt_STACK_POS           22
#define SAVEt_I16                 23
#define SAVEt_AELEM               24
#define SAVEt_HELEM               25
#define SAVEt_OP                  26
#define SAVEt_HINTS               27
#define SAVEt_ALLOC               28
#define SAVEt_GENERIC_SVREF       29
#define SAVEt_DESTRUCTOR_X        30
#define SAVEt_VPTR                31
#define SAVEt_I8                  32
#define SAVEt_COMPPAD             33
#define SAVEt_GENERIC_PVREF       34
#define SAVEt_PADSV_AND_MORTALIZE 35
#define SAVEt_MORTALIZESV         36
#define SAVEt_SHARED_PVREF        37
#define SAVEt_BOOL                38
#define SAVEt_SET_SVFLAGS         39
#define SAVEt_SWITCHSTACK         40
#define SAVEt_COP_ARYBASE         41
#define SAVEt_RE_STATE            42
#define SAVEt_COMPILE_WARNINGS    43
#define SAVEt_STACK_CXPOS         44
#define SAVEt_PARSER              45
#define SAVEt_ADELETE             46
#define SAVEt_LAST                46

/* localization flags */
#define SAVEf_SETMAGIC     1
#define SAVEf_KEEPOLDELEM  2

/* %^H localized */
#define HINT_LOCALIZE_HH   0x00020000
#define HINT_ARYBASE_USED  0x00000010
#define HINT_STRICT_VARS    0x00000400
#define HINT_UTF8           0x00800000
#define HINT_LEXICAL_IO_IN  0x00040000
#define HINT_LEXICAL_IO_OUT 0x00080000

/* ---- context frames (the context stack of a stack-info) ---- */
#define CXt_NULL       0
#define CXt_WHEN       1
#define CXt_BLOCK      2
#define CXt_GIVEN      3
#define CXt_LOOP_FOR   4
#define CXt_LOOP_PLAIN 5
#define CXt_LOOP_LAZYSV 6
#define CXt_LOOP_LAZYIV 7
#define CXt_SUB        8
#define CXt_FORMAT     9
#define CXt_EVAL       10
#define CXt_SUBST      11
#define CXTYPEMASK     0xf

/* frame flags, read together with the type */
#define CXp_MULTICALL   0x10    /* SUB or NULL frame of a callback driver */
#define CXp_HASARGS     0x20    /* SUB frame that set up @_ */
#define CXp_REAL        0x20    /* EVAL frame of a string eval */
#define CXp_TRYBLOCK    0x40    /* EVAL frame of an eval block */
#define CXp_FOR_DEF     0x10    /* foreach that topicalises $_ */
#define CXp_ONCE        0x10    /* SUBST frame without /g */

struct block_sub {
    OP *retop;
    CV *cv;
    AV *savearray;
    AV *argarray;
    I32 olddepth;
    PAD *oldcomppad;
    SV *rettarg;             /* the calling op's target in the caller's pad, or null */
    U8 hasargs;
    U8 lval;
};

struct block_format {
    OP *retop;
    CV *cv;
    GV *gv;
    GV *dfoutgv;
    U8 hasargs;
};

struct block_eval {
    OP *retop;
    SV *old_namesv;
    OP *old_eval_root;
    SV *cur_text;
    CV *cv;
    struct jmpenv *cur_top_env;
    U8 old_in_eval;
    U16 old_op_type;
};

struct block_loop {
    I32 resetsp;
    struct loop_op *my_op;
    union { SV **svp; GV *gv; void *any; } itervar_u;
    union {
        struct { AV *ary; IV ix; } ary;
        struct { IV cur; IV end; } lazyiv;
        struct { SV *cur; SV *end; } lazysv;
    } state_u;
    PAD *oldcomppad;
    U32 aheadhv;             /* the pad slot of a lexical hash the body looks the items up in, or 0 */
};

struct block_givwhen {
    OP *leave_op;
};

struct block {
    U8 blku_type;
    U8 blku_gimme;
    U16 blku_u16;
    I32 blku_oldsp;          /* argument-stack position at entry */
    COP *blku_oldcop;
    I32 blku_oldmarksp;
    I32 blku_oldscopesp;
    struct pmop *blku_oldpm;
    union {
        struct block_sub blku_sub;
        struct block_format blku_format;
        struct block_eval blku_eval;
        struct block_loop blku_loop;
        struct block_givwhen blku_givwhen;
    } blk_u;
};

struct subst {
    U8 sbu_type;
    U8 sbu_rflags;
    U16 sbu_rxtainted;
    I32 sbu_iters;
    I32 sbu_maxiters;
    I32 sbu_oldsave;
    char *sbu_orig;
    SV *sbu_dstr;
    SV *sbu_targ;
    char *sbu_s;
    char *sbu_m;
    char *sbu_strend;
    void *sbu_rxres;
    REGEXP *sbu_rx;
};

typedef struct context {
    union {
        struct block cx_blk;
        struct subst cx_subst;
    } cx_u;
} CONTEXT;

#define cx_type   cx_u.cx_subst.sbu_type
#define blk_oldsp cx_u.cx_blk.blku_oldsp
#define blk_oldcop cx_u.cx_blk.blku_oldcop
#define blk_oldmarksp cx_u.cx_blk.blku_oldmarksp
#define blk_oldscopesp cx_u.cx_blk.blku_oldscopesp
#define blk_oldpm cx_u.cx_blk.blku_oldpm
#define blk_gimme cx_u.cx_blk.blku_gimme
#define blk_u16   cx_u.cx_blk.blku_u16
#define blk_sub   cx_u.cx_blk.blk_u.blku_sub
#define blk_format cx_u.cx_blk.blk_u.blku_format
#define blk_eval  cx_u.cx_blk.blk_u.blku_eval
#define blk_loop  cx_u.cx_blk.blk_u.blku_loop
#define blk_givwhen cx_u.cx_blk.blk_u.blku_givwhen
#define CxTYPE(c) ((c)->cx_type & CXTYPEMASK)

/* ---- stack-info records ---- */
#define ZARNSI_UNDEF     0
#define ZARNSI_MAIN      1
#define ZARNSI_MAGIC     2
#define ZARNSI_SORT      3
#define ZARNSI_SIGNAL    4
#define ZARNSI_OVERLOAD  5
#define ZARNSI_DESTROY   6
#define ZARNSI_WARNHOOK  7
#define ZARNSI_DIEHOOK   8
#define ZARNSI_REQUIRE   9

struct stackinfo {
    AV *si_stack;            /* argument stack; FILL = saved depth while not current */
    CONTEXT *si_cxstack;
    struct stackinfo *si_prev;
    struct stackinfo *si_next;
    I32 si_cxix;             /* current frame, -1 = none */
    I32 si_cxmax;            /* highest allocated frame */
    I32 si_type;
};
typedef struct stackinfo STACKINFO;

#define cxstack     (ZN_curstackinfo->si_cxstack)
#define cxstack_ix  (ZN_curstackinfo->si_cxix)
#define cxstack_max (ZN_curstackinfo->si_cxmax)

/* Switch to a fresh (or cached) stack-info for a callback. */
#define PUSHSTACKi(type) Zarn_push_stackinfo(type)
#define PUSHSTACK PUSHSTACKi(ZARNSI_UNDEF)
#define POPSTACK Zarn_pop_stackinfo()
#define SWITCHSTACK(f, t) Zarn_switch_stack(f, t)

/* ---- jump environments ---- */
typedef struct jmpenv {
    struct jmpenv *je_prev;
    sigjmp_buf je_buf;
    int je_ret;
    bool je_mustcatch;
} JMPENV;

#define dJMPENV JMPENV cur_env

/* sigsetjmp without the signal mask: the interpreter does not change the
 * mask across a jump, and saving it costs a system call per push. */
#define JMPENV_PUSH(v) do {                                 \
        cur_env.je_prev = ZN_top_env;                       \
        cur_env.je_ret = sigsetjmp(cur_env.je_buf, 0);      \
        ZN_top_env = &cur_env;                              \
        cur_env.je_mustcatch = FALSE;                       \
        (v) = cur_env.je_ret;                               \
    } while (0)

#define JMPENV_POP do { ZN_top_env = cur_env.je_prev; } while (0)

#define JMPENV_JUMP(v) Zarn_jmpenv_jump(v)

#define CATCH_GET          (ZN_top_env->je_mustcatch)
#define CATCH_SET(v)       (ZN_top_env->je_mustcatch = (v))

/* ---- argument stack ---- */
#define dSP     SV **sp = ZN_stack_sp
#define dMARK   SV **mark = ZN_stack_base + POPMARK
#define dORIGMARK const I32 origmark = (I32)(mark - ZN_stack_base)
#define ORIGMARK (ZN_stack_base + origmark)
#define dITEMS  I32 items = (I32)(SP - MARK)
#define SP      sp
#define MARK    mark
#define TARG    targ
#define SPAGAIN sp = ZN_stack_sp
#define MSPAGAIN do { sp = ZN_stack_sp; mark = ORIGMARK; } while (0)
#define PUTBACK ZN_stack_sp = sp
#define RETURN  return (PUTBACK, NORMAL)
#define NORMAL  ZN_op->op_next

#define TOPs    (*sp)
#define TOPm1s  (*(sp - 1))
#define TOPp1s  (*(sp + 1))
#define POPs    (*sp--)
#define PUSHs(s) (*++sp = (s))
#define SETs(s)  (*sp = (s))

/* make room for n more slots above p */
#define EXTEND(p, n) do {                                               \
        if (unlikely(ZN_stack_max - (p) < (int)(n))) {                  \
            (p) = Zarn_stack_grow(p, p, (int)(n));                      \
        }                                                               \
    } while (0)
#define MEXTEND(p, n) do {                                              \
        if (unlikely(ZN_stack_max - (p) < (int)(n))) {                  \
            const int markoff = (int)(mark - ZN_stack_base);            \
            (p) = Zarn_stack_grow(p, p, (int)(n));                      \
            mark = ZN_stack_base + markoff;                             \
        }                                                               \
    } while (0)
#define XPUSHs(s) do { EXTEND(sp, 1); *++sp = (s); } while (0)
#define mPUSHs(s) PUSHs(Zarn_sv_2mortal(s))
#define mXPUSHs(s) XPUSHs(Zarn_sv_2mortal(s))

/* ---- mark stack ---- */
#define PUSHMARK(p) do {                                                \
        if (unlikely(++ZN_markstack_ptr == ZN_markstack_max))           \
            Zarn_markstack_grow();                                      \
        *ZN_markstack_ptr = (I32)((p) - ZN_stack_base);                 \
    } while (0)
#define TOPMARK  (*ZN_markstack_ptr)
#define POPMARK  (*ZN_markstack_ptr--)
#define INCMARK  (++ZN_markstack_ptr)

/* ---- scopes and temporaries ---- */
/* Every sub call and block opens a scope and saves the temporaries'
 * floor: these are written out in place, growing the stacks through the
 * functions only when full.  The entries are those of Zarn_save_int and
 * Zarn_save_pushptr. */
#define ENTER do {                                                      \
        if (ZN_scopestack_ix == ZN_scopestack_max)                      \
            Zarn_push_scope();                                          \
        else                                                            \
            ZN_scopestack[ZN_scopestack_ix++] = ZN_savestack_ix;        \
    } while (0)
#define LEAVE do {                                                      \
        const I32 zn_oldsave = ZN_scopestack[--ZN_scopestack_ix];       \
        LEAVE_SCOPE(zn_oldsave);                                        \
    } while (0)
#define LEAVE_SCOPE(old) do {                                           \
        if (ZN_savestack_ix > (old))                                    \
            Zarn_leave_scope(old);                                      \
    } while (0)
/* The entries are written through a local pointer: a store through
 * ZN_savestack may alias ZN_savestack_ix, which would otherwise be
 * reloaded for each word. */
#define SAVETMPS do {                                                   \
        SSCHECK(3);                                                     \
        ANY *const zn_ss = ZN_savestack + ZN_savestack_ix;              \
        zn_ss[0].any_i32 = ZN_tmps_floor;                               \
        zn_ss[1].any_ptr = &ZN_tmps_floor;                              \
        zn_ss[2].any_i32 = SAVEt_INT;                                   \
        ZN_savestack_ix += 3;                                           \
        ZN_tmps_floor = ZN_tmps_ix;                                     \
    } while (0)
#define FREETMPS do { if (ZN_tmps_ix > ZN_tmps_floor) Zarn_free_tmps(); } while (0)

#define SSNEW(size)       Zarn_save_alloc((I32)(size), 0)
#define SSNEWa(size, a)   Zarn_save_alloc((I32)(size), (I32)(((a) - ((ZN_savestack_ix * sizeof(ANY)) % (a))) % (a)))
#define SSPTR(off, type)  ((type)((char *)ZN_savestack + (off)))

#define SSCHECK(need) do {                                              \
        if (ZN_savestack_ix + (I32)(need) > ZN_savestack_max)           \
            Zarn_savestack_grow();                                      \
    } while (0)
#define SSPUSHINT(i)  (ZN_savestack[ZN_savestack_ix++].any_i32 = (I32)(i))
#define SSPUSHLONG(i) (ZN_savestack[ZN_savestack_ix++].any_long = (long)(i))
#define SSPUSHBOOL(p) (ZN_savestack[ZN_savestack_ix++].any_bool = (p))
#define SSPUSHIV(i)   (ZN_savestack[ZN_savestack_ix++].any_iv = (IV)(i))
#define SSPUSHPTR(p)  (ZN_savestack[ZN_savestack_ix++].any_ptr = (void *)(p))
#define SSPUSHDPTR(p) (ZN_savestack[ZN_savestack_ix++].any_dptr = (p))
#define SSPUSHDXPTR(p) (ZN_savestack[ZN_savestack_ix++].any_dxptr = (p))
#define SSPOPINT      (ZN_savestack[--ZN_savestack_ix].any_i32)
#define SSPOPLONG     (ZN_savestack[--ZN_savestack_ix].any_long)
#define SSPOPBOOL     (ZN_savestack[--ZN_savestack_ix].any_bool)
#define SSPOPIV       (ZN_savestack[--ZN_savestack_ix].any_iv)
#define SSPOPPTR      (ZN_savestack[--ZN_savestack_ix].any_ptr)
#define SSPOPDPTR     (ZN_savestack[--ZN_savestack_ix].any_dptr)
#define SSPOPDXPTR    (ZN_savestack[--ZN_savestack_ix].any_dxptr)

#define SAVEI8(i)     Zarn_save_I8((I8 *)&(i))
#define SAVEI16(i)    Zarn_save_I16((I16 *)&(i))
#define SAVEI32(i)    Zarn_save_I32((I32 *)&(i))
#define SAVEINT(i)    Zarn_save_int((int *)&(i))
#define SAVEIV(i)     Zarn_save_iv((IV *)&(i))
#define SAVELONG(l)   Zarn_save_long((long *)&(l))
#define SAVEBOOL(b)   Zarn_save_bool((bool *)&(b))
#define SAVESPTR(s)   Zarn_save_sptr((SV **)&(s))
#define SAVEVPTR(s)   Zarn_save_vptr((void *)&(s))
#define SAVEPPTR(s)   Zarn_save_pptr((char **)&(s))
#define SAVEHPTR(s)   Zarn_save_hptr((HV **)&(s))
#define SAVEAPTR(s)   Zarn_save_aptr((AV **)&(s))
#define SAVEGENERICSV(s) Zarn_save_generic_svref((SV **)&(s))
#define SAVEGENERICPV(s) Zarn_save_generic_pvref((char **)&(s))
#define SAVESHAREDPV(s)  Zarn_save_shared_pvref((char **)&(s))
#define SAVESETSVFLAGS(sv, mask, val) Zarn_save_set_svflags(sv, mask, val)
#define SAVEFREESV(s)     Zarn_save_pushptr((void *)(s), SAVEt_FREESV)
#define SAVEMORTALIZESV(s) Zarn_save_pushptr((void *)(s), SAVEt_MORTALIZESV)
#define SAVEFREEOP(o)     Zarn_save_pushptr((void *)(o), SAVEt_FREEOP)
#define SAVEFREEPV(p)     Zarn_save_pushptr((void *)(p), SAVEt_FREEPV)
#define SAVECLEARSV(sv) do {                                            \
        SV **const zn_svp = (SV **)&(sv);                               \
        SSCHECK(2);                                                     \
        ANY *const zn_ss = ZN_savestack + ZN_savestack_ix;              \
        zn_ss[0].any_long = (long)(zn_svp - ZN_curpad);                 \
        zn_ss[1].any_i32 = SAVEt_CLEARSV;                               \
        ZN_savestack_ix += 2;                                           \
        SvPADSTALE_off(*zn_svp);                                        \
    } while (0)
#define SAVEDELETE(h, k, l) Zarn_save_delete((HV *)(h), (char *)(k), (I32)(l))
#define SAVEHDELETE(h, s) Zarn_save_hdelete((HV *)(h), (s))
#define SAVEADELETE(a, k) Zarn_save_adelete((AV *)(a), (I32)(k))
#define SAVEDESTRUCTOR(f, p) Zarn_save_destructor((DESTRUCTORFUNC_NOCONTEXT_t)(f), (void *)(p))
#define SAVEDESTRUCTOR_X(f, p) Zarn_save_destructor_x((DESTRUCTORFUNC_t)(f), (void *)(p))
#define SAVESTACK_POS() do {                                            \
        SSCHECK(2);                                                     \
        SSPUSHINT(ZN_stack_sp - ZN_stack_base);                         \
        SSPUSHINT(SAVEt_STACK_POS);                                     \
    } while (0)
#define SAVEOP()        Zarn_save_pushptr((void *)ZN_op, SAVEt_OP)
#define SAVEHINTS()     Zarn_save_hints()
#define SAVECOMPPAD() do {                                              \
        SSCHECK(2);                                                     \
        ANY *const zn_ss = ZN_savestack + ZN_savestack_ix;              \
        zn_ss[0].any_ptr = ZN_comppad;                                  \
        zn_ss[1].any_i32 = SAVEt_COMPPAD;                               \
        ZN_savestack_ix += 2;                                           \
    } while (0)
#define SAVESWITCHSTACK(f, t) do {                                      \
        Zarn_save_pushptrptr((void *)(f), (void *)(t), SAVEt_SWITCHSTACK); \
        SWITCHSTACK(f, t);                                              \
        ZN_curstackinfo->si_stack = (t);                                \
    } while (0)
#define SAVECOPARYBASE(c) Zarn_save_pushi32ptr((c)->cop_arybase, (void *)(c), SAVEt_COP_ARYBASE)
#define SAVEPARSER(p)     Zarn_save_pushptr((void *)(p), SAVEt_PARSER)
#define SAVECOMPILEWARNINGS() Zarn_save_pushptr((void *)ZN_compiling.cop_warnings, SAVEt_COMPILE_WARNINGS)
#define SAVESTACK_CXPOS() do {                                          \
        SSCHECK(3);                                                     \
        SSPUSHINT(cxstack[cxstack_ix].blk_oldsp);                       \
        SSPUSHINT(cxstack_ix);                                          \
        SSPUSHINT(SAVEt_STACK_CXPOS);                                   \
    } while (0)

#define save_freesv(sv)     Zarn_save_pushptr((void *)(sv), SAVEt_FREESV)
#define save_mortalizesv(sv) Zarn_save_pushptr((void *)(sv), SAVEt_MORTALIZESV)
#define save_freeop(op)     Zarn_save_pushptr((void *)(op), SAVEt_FREEOP)
#define save_freepv(pv)     Zarn_save_pushptr((void *)(pv), SAVEt_FREEPV)
#define save_op()           Zarn_save_pushptr((void *)ZN_op, SAVEt_OP)

/* ---- functions ---- */
SV **Zarn_stack_grow(SV **sp, SV **p, int n);
void Zarn_markstack_grow(void);
void Zarn_savestack_grow(void);
void Zarn_savestack_grow_cnt(I32 need);
void Zarn_tmps_grow(I32 n);
STACKINFO *Zarn_new_stackinfo(I32 stitems, I32 cxitems);
I32 Zarn_cxinc(void);
void Zarn_push_stackinfo(I32 type);
void Zarn_pop_stackinfo(void);
void Zarn_switch_stack(AV *from, AV *to);
void Zarn_init_stacks(void);
void Zarn_nuke_stacks(void);
ZN_NORETURN void Zarn_jmpenv_jump(int code);
/* pops a kind-42 entry (a copy of the match state) and restores it;
 * supplied by the matcher, which pushes such entries */
void Zarn_restore_re_state(void);

void Zarn_push_scope(void);
void Zarn_pop_scope(void);
void Zarn_leave_scope(I32 base);
void Zarn_free_tmps(void);
void Zarn_cx_dump(CONTEXT *cx);

void Zarn_save_pushptr(void *ptr, int type);
void Zarn_save_pushptrptr(void *ptr1, void *ptr2, int type);
void Zarn_save_pushi32ptr(I32 i, void *ptr, int type);

void Zarn_save_item(SV *item);
SV *Zarn_save_scalar(GV *gv);
AV *Zarn_save_ary(GV *gv);
HV *Zarn_save_hash(GV *gv);
void Zarn_save_gp(GV *gv, I32 empty);
SV *Zarn_save_svref(SV **sptr);
void Zarn_save_generic_svref(SV **sptr);
void Zarn_save_generic_pvref(char **str);
void Zarn_save_shared_pvref(char **str);
void Zarn_save_set_svflags(SV *sv, U32 mask, U32 val);
void Zarn_save_int(int *intp);
void Zarn_save_long(long *longp);
void Zarn_save_I8(I8 *bytep);
void Zarn_save_I16(I16 *intp);
void Zarn_save_I32(I32 *intp);
void Zarn_save_iv(IV *ivp);
void Zarn_save_bool(bool *boolp);
void Zarn_save_pptr(char **pptr);
void Zarn_save_vptr(void *ptr);
void Zarn_save_sptr(SV **sptr);
void Zarn_save_hptr(HV **hptr);
void Zarn_save_aptr(AV **aptr);
void Zarn_save_nogv(GV *gv);
void Zarn_save_freesv(SV *sv);
void Zarn_save_mortalizesv(SV *sv);
void Zarn_save_op(void);
void Zarn_save_padsv_and_mortalize(I32 off);
void Zarn_save_clearsv(SV **svp);
void Zarn_save_delete(HV *hv, char *key, I32 klen);
void Zarn_save_hdelete(HV *hv, SV *keysv);
void Zarn_save_adelete(AV *av, I32 key);
void Zarn_save_destructor(DESTRUCTORFUNC_NOCONTEXT_t f, void *p);
void Zarn_save_destructor_x(DESTRUCTORFUNC_t f, void *p);
void Zarn_save_hints(void);
SV *Zarn_save_aelem_flags(AV *av, I32 idx, SV **sptr, U32 flags);
SV *Zarn_save_helem_flags(HV *hv, SV *key, SV **sptr, U32 flags);
I32 Zarn_save_alloc(I32 size, I32 pad);
#define save_aelem(av, idx, sptr) Zarn_save_aelem_flags(av, idx, sptr, SAVEf_SETMAGIC)
#define save_helem(hv, key, sptr) Zarn_save_helem_flags(hv, key, sptr, SAVEf_SETMAGIC)

ZN_END_EXTERN_C

#endif /* ZARN_SCOPE_H */

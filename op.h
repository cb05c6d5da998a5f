/* op.h: op records of every class, the flag and private bits, the layout
 * of the op table's argument word, and accessor macros.
 *
 * Every op starts with the same 20-byte header; the class records extend
 * it.  Field order and sizes are fixed: the introspection module reads
 * them and reports the record sizes (OP 20, UNOP/SVOP/PADOP/PVOP 24,
 * BINOP/LOGOP/LISTOP 28, LOOP 40, PMOP 44, COP 48 in cop.h).
 *
 * Needs the types of config.h and sv.h (OP, GV, HV, SV, REGEXP,
 * Zarn_ppaddr_t), as zarn.h includes them first.
 */
#ifndef ZARN_OP_H
#define ZARN_OP_H

ZN_START_EXTERN_C

/* A pad slot index.  The same typedef may appear in pad.h. */
typedef U32 PADOFFSET;
#ifndef NOT_IN_PAD
#  define NOT_IN_PAD ((PADOFFSET) - 1)
#endif

typedef OP *(*op_check_function)(OP *);

/* The common header.  type, opt and the late-free bits share one 16-bit
 * word with the spare bits, which start at 0. */
#define BASEOP                          \
    OP *op_next;                        \
    OP *op_sibling;                     \
    Zarn_ppaddr_t op_ppaddr;            \
    PADOFFSET op_targ;                  \
    U16 op_type : 9;                    \
    U16 op_opt : 1;                     \
    U16 op_latefree : 1;                \
    U16 op_latefreed : 1;               \
    U16 op_attached : 1;                \
    U16 op_spare : 3;                   \
    U8 op_flags;                        \
    U8 op_private;

struct op {
    BASEOP
};

typedef struct unop {
    BASEOP
    OP *op_first;
} UNOP;

typedef struct binop {
    BASEOP
    OP *op_first;
    OP *op_last;
} BINOP;

typedef struct logop {
    BASEOP
    OP *op_first;
    OP *op_other;       /* run when the branch is taken */
} LOGOP;

typedef struct listop {
    BASEOP
    OP *op_first;
    OP *op_last;
} LISTOP;

typedef struct pmop {
    BASEOP
    OP *op_first;
    OP *op_last;
    REGEXP *op_pmpattern;
    U32 op_pmflags;
    union {
        OP *op_pmreplroot;      /* replacement tree of a substitution */
        GV *op_pmtargetgv;      /* pushre: the array split fills directly */
    };
    union {
        OP *op_pmreplstart;     /* first op of the replacement */
        HV *op_pmstash;         /* PMf_ONCE: the package whose reset re-arms it */
    };
} PMOP;

typedef struct svop {
    BASEOP
    SV *op_sv;
} SVOP;

typedef struct padop {
    BASEOP
    PADOFFSET op_padix;
} PADOP;

typedef struct pvop {
    BASEOP
    char *op_pv;
} PVOP;

typedef struct loop {
    BASEOP
    OP *op_first;
    OP *op_last;
    OP *op_redoop;
    OP *op_nextop;
    OP *op_lastop;
} LOOP;

#if UINTPTR_MAX == 0xffffffffu
static_assert(sizeof(OP) == 20, "op header is 20 bytes");
static_assert(sizeof(UNOP) == 24 && sizeof(SVOP) == 24 && sizeof(PADOP) == 24
              && sizeof(PVOP) == 24, "one-field op records");
static_assert(sizeof(BINOP) == 28 && sizeof(LOGOP) == 28 && sizeof(LISTOP) == 28,
              "two-field op records");
static_assert(sizeof(LOOP) == 40, "loop record");
static_assert(sizeof(PMOP) == 44, "pattern op record");
#endif

/* ---- flags: common to every op ---- */
#define OPf_WANT        0x03    /* context mask; 0: taken from the caller */
#define OPf_WANT_VOID   0x01
#define OPf_WANT_SCALAR 0x02
#define OPf_WANT_LIST   0x03
#define OPf_KIDS        0x04    /* first/last are valid */
#define OPf_PARENS      0x08
#define OPf_REF         0x10    /* the container is wanted, not its value */
#define OPf_MOD         0x20    /* an lvalue that will be modified */
#define OPf_STACKED     0x40
#define OPf_SPECIAL     0x80

#define OP_WANT(o)      ((o)->op_flags & OPf_WANT)

/* ---- private: meaning depends on the op type ---- */
#define OPpLVAL_INTRO           0x80
#define OPpREFCOUNTED           0x40    /* shared root: targ is the count */
#define OPpASSIGN_COMMON        0x40
#define OPpASSIGN_BACKWARDS     0x40
#define OPpASSIGN_CV_TO_GV      0x80
#define OPpRUNTIME              0x40

#define OPpTRANS_FROM_UTF       0x01
#define OPpTRANS_TO_UTF         0x02
#define OPpTRANS_IDENTICAL      0x04
#define OPpTRANS_SQUASH         0x08
#define OPpTRANS_COMPLEMENT     0x20
#define OPpTRANS_GROWS          0x40
#define OPpTRANS_DELETE         0x80

#define OPpREPEAT_DOLIST        0x40

#define OPpDEREF                0x60
#define OPpDEREF_AV             0x20
#define OPpDEREF_HV             0x40
#define OPpDEREF_SV             0x60

#define OPpENTERSUB_INARGS      0x04
#define OPpENTERSUB_AMPER       0x08
#define OPpENTERSUB_DB          0x10
#define OPpENTERSUB_HASTARG     0x20
#define OPpENTERSUB_NOMOD       0x40
#define OPpENTERSUB_NOPAREN     0x80

#define OPpEARLY_CV             0x20
#define OPpLVAL_DEFER           0x10
#define OPpOUR_INTRO            0x10
#define OPpMAYBE_LVSUB          0x08
#define OPpPAD_STATE            0x10
#define OPpDONT_INIT_GV         0x04
#define OPpMAY_RETURN_CONSTANT  0x01
#define OPpTARGET_MY            0x10

#define OPpITER_REVERSED        0x04
#define OPpITER_DEF             0x08

#define OPpCONST_NOVER          0x02
#define OPpCONST_SHORTCIRCUIT   0x04
#define OPpCONST_STRICT         0x08
#define OPpCONST_ENTERED        0x10
#define OPpCONST_ARYBASE        0x20
#define OPpCONST_BARE           0x40
#define OPpCONST_WARNING        0x80

#define OPpFLIP_LINENUM         0x40
#define OPpLIST_GUESSED         0x40
#define OPpSLICE                0x40
#define OPpEXISTS_SUB           0x40

#define OPpSORT_NUMERIC         0x01
#define OPpSORT_INTEGER         0x02
#define OPpSORT_REVERSE         0x04
#define OPpSORT_INPLACE         0x08
#define OPpSORT_DESCEND         0x10
#define OPpSORT_QSORT           0x20
#define OPpSORT_STABLE          0x40

#define OPpREVERSE_INPLACE      0x08

#define OPpOPEN_IN_RAW          0x10
#define OPpOPEN_IN_CRLF         0x20
#define OPpOPEN_OUT_RAW         0x40
#define OPpOPEN_OUT_CRLF        0x80

#define OPpHUSH_VMSISH          0x40
#define OPpEXIT_VMSISH          0x80

#define OPpFT_ACCESS            0x02
#define OPpFT_STACKED           0x04
#define OPpGREP_LEX             0x02
#define OPpEVAL_HAS_HH          0x02

/* ---- pattern op flags (op_pmflags) ---- */
#define PMf_MULTILINE   0x0001  /* /m */
#define PMf_SINGLELINE  0x0002  /* /s */
#define PMf_FOLD        0x0004  /* /i */
#define PMf_EXTENDED    0x0008  /* /x */
#define PMf_KEEPCOPY    0x0010  /* /p */
#define PMf_LOCALE      0x0020
#define PMf_RETAINT     0x0040
#define PMf_ONCE        0x0080  /* op_pmstash is in use */
#define PMf_UNUSED      0x0100
#define PMf_MAYBE_CONST 0x0200
#define PMf_USED        0x0400
#define PMf_CONST       0x0800
#define PMf_KEEP        0x1000  /* /o */
#define PMf_GLOBAL      0x2000  /* /g */
#define PMf_CONTINUE    0x4000  /* /c */
#define PMf_EVAL        0x8000  /* /e */
#define PMf_COMPILETIME 0x003f  /* the flags the pattern compiler is given */

/* ---- the op table's argument word (ZN_opargs) ---- */
#define OA_MARK         0x001
#define OA_FOLDCONST    0x002
#define OA_RETSCALAR    0x004
#define OA_TARGET       0x008
#define OA_RETINTEGER   0x010
#define OA_OTHERINT     0x020
#define OA_DANGEROUS    0x040
#define OA_DEFGV        0x080
#define OA_TARGLEX      0x100

#define OCSHIFT         9
#define OASHIFT         13

/* class codes, bits 9-12 */
#define OA_CLASS_MASK       (15 << OCSHIFT)
#define OA_BASEOP           (0 << OCSHIFT)
#define OA_UNOP             (1 << OCSHIFT)
#define OA_BINOP            (2 << OCSHIFT)
#define OA_LOGOP            (3 << OCSHIFT)
#define OA_LISTOP           (4 << OCSHIFT)
#define OA_PMOP             (5 << OCSHIFT)
#define OA_SVOP             (6 << OCSHIFT)
#define OA_PADOP            (7 << OCSHIFT)
#define OA_PVOP_OR_SVOP     (8 << OCSHIFT)
#define OA_LOOP             (9 << OCSHIFT)
#define OA_COP              (10 << OCSHIFT)
#define OA_BASEOP_OR_UNOP   (11 << OCSHIFT)
#define OA_FILESTATOP       (12 << OCSHIFT)
#define OA_LOOPEXOP         (13 << OCSHIFT)

/* operand types, one 4-bit field per operand from OASHIFT up */
#define OA_SCALAR       1
#define OA_LIST         2
#define OA_AVREF        3
#define OA_HVREF        4
#define OA_CVREF        5
#define OA_FILEREF      6
#define OA_SCALARREF    7
#define OA_OPTIONAL     8

#define OA_FLAGS(t)         (ZN_opargs[t] & 0x1ff)
#define OA_CLASS(t)         (ZN_opargs[t] & OA_CLASS_MASK)
/* field n (0-based) of the operand list; 0 ends the list */
#define OA_OPERAND(t, n)    ((ZN_opargs[t] >> (OASHIFT + 4 * (n))) & 15)

/* ---- accessors ---- */
#define cUNOPx(o)       ((UNOP *)(o))
#define cBINOPx(o)      ((BINOP *)(o))
#define cLOGOPx(o)      ((LOGOP *)(o))
#define cLISTOPx(o)     ((LISTOP *)(o))
#define cPMOPx(o)       ((PMOP *)(o))
#define cSVOPx(o)       ((SVOP *)(o))
#define cPADOPx(o)      ((PADOP *)(o))
#define cPVOPx(o)       ((PVOP *)(o))
#define cLOOPx(o)       ((LOOP *)(o))
#define cCOPx(o)        ((COP *)(o))

/* the same on the op being run */
#define cUNOP           cUNOPx(ZN_op)
#define cBINOP          cBINOPx(ZN_op)
#define cLOGOP          cLOGOPx(ZN_op)
#define cLISTOP         cLISTOPx(ZN_op)
#define cPMOP           cPMOPx(ZN_op)
#define cSVOP           cSVOPx(ZN_op)
#define cPADOP          cPADOPx(ZN_op)
#define cPVOP           cPVOPx(ZN_op)
#define cLOOP           cLOOPx(ZN_op)
#define cCOP            cCOPx(ZN_op)

#define cSVOPx_sv(o)    (cSVOPx(o)->op_sv)
#define cSVOP_sv        cSVOPx_sv(ZN_op)
#define cGVOPx_gv(o)    ((GV *)cSVOPx(o)->op_sv)
#define cGVOP_gv        cGVOPx_gv(ZN_op)

#define OpKIDS(o)       ((o)->op_flags & OPf_KIDS)
#define OpFIRST(o)      (cUNOPx(o)->op_first)

/* Shared trees keep their reference count in the root's targ. */
#define OpREFCNT_set(o, n)  ((o)->op_targ = (n))
#define OpREFCNT_inc(o)     ((o) ? (++(o)->op_targ, (o)) : (OP *)0)
#define OpREFCNT_dec(o)     (--(o)->op_targ)

void Zarn_op_free(OP *o);
void Zarn_cv_undef(CV *cv);
void Zarn_cv_ckproto_len(const CV *cv, const GV *gv, const char *p, STRLEN len);

/* Type 365 takes its name and description from the custom-op registry. */
const char *Zarn_custom_op_name(const OP *o);
const char *Zarn_custom_op_desc(const OP *o);
#define OP_NAME(o)  ((o)->op_type == OP_CUSTOM ? Zarn_custom_op_name(o) \
                                               : ZN_op_name[(o)->op_type])
#define OP_DESC(o)  ((o)->op_type == OP_CUSTOM ? Zarn_custom_op_desc(o) \
                                               : ZN_op_desc[(o)->op_type])
#define OP_CLASS(o) OA_CLASS((o)->op_type)

/* the op mask: a byte per op type, non-zero where compiling it is refused */
extern char *ZN_op_mask;
/* load a module as "use" or "require" would */
#ifndef ZARN_LOADMOD_DENY
#  define ZARN_LOADMOD_DENY       0x1
#  define ZARN_LOADMOD_NOIMPORT   0x2
#  define ZARN_LOADMOD_IMPORT_OPS 0x4
#endif
void Zarn_load_module(U32 flags, SV *name, SV *ver, ...);
/* the constant value of a constant sub, or NULL */
SV *Zarn_cv_const_sv(const CV *cv);

ZN_END_EXTERN_C

#endif /* ZARN_OP_H */

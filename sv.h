/* sv.h: value records of every type (heads, bodies, flag bits, the body
 * table), their accessor macros and the prototypes of the scalar functions.
 *
 * Layout rules the rest of the interpreter relies on:
 * - A head is four 32-bit words {body, REFCNT, FLAGS, value slot}.
 * - Every body is laid out from one common prefix {NV, CUR, LEN, IV, MAGIC,
 *   STASH} so a field sits at the same distance from the body pointer in
 *   every type that has it.  Types without an NV are allocated from their
 *   first real field and their body pointer is set before the allocation
 *   (the missing part is never touched).  Type IV has no body: its body
 *   pointer is set so that its IV field is the head's value slot.
 *
 * Types completed by other headers (only their tags are used here):
 *   struct magic (MAGIC), struct mgvtbl (MGVTBL), struct gp (GP),
 *   struct op (OP), struct cop (COP), struct ZarnIOLayer (a ZarnIO handle
 *   is a ZarnIO *, the address of a cell holding the top layer),
 *   struct reg_engine, struct reg_substrs, struct reg_program,
 *   struct paren_pair, struct mro_meta.
 */
#ifndef ZARN_SV_H
#define ZARN_SV_H

#include <stdarg.h>
#include <dirent.h>

ZN_START_EXTERN_C

typedef struct sv SV;
typedef struct av AV;
typedef struct hv HV;
typedef struct cv CV;
typedef struct gv GV;
typedef struct io IO;
typedef struct zregexp REGEXP;
typedef struct he HE;
typedef struct hek HEK;
typedef struct magic MAGIC;
typedef struct mgvtbl MGVTBL;
typedef struct gp GP;
typedef struct op OP;
typedef struct cop COP;
typedef struct ZarnIOLayer ZarnIOLayer;
typedef ZarnIOLayer *ZarnIO;
/* Pads and their name lists are plain arrays and a pad name is a plain scalar, so the Av macros
   and SvFLAGS apply to them directly. These aliases tell a reader the role but give no type
   checking between, say, a PAD and an AV. */
typedef AV PADLIST;
typedef AV PAD;
typedef AV PADNAMELIST;
typedef SV PADNAME;

/* A native sub receives its own CV. The address is kept in the xcv_root_u union of that CV and is
   read back with CvXSUB. */
typedef void (*XSUBADDR_t)(CV *);
typedef OP *(*Zarn_ppaddr_t)(void);
typedef void (*DESTRUCTORFUNC_NOCONTEXT_t)(void *);
typedef void (*DESTRUCTORFUNC_t)(void *);

/* A word of general use: save stack entries, native sub data. */
typedef union any {
    void *any_ptr;
    I32 any_i32;
    IV any_iv;
    UV any_uv;
    long any_long;
    bool any_bool;
    void (*any_dptr)(void *);
    void (*any_dxptr)(void *);
} ANY;

/* ---- types ---- */
typedef enum {
    /* The numeric order matters as well as the values: SvIsCOW_shared_hash tests SvTYPE(sv) <
       SVt_PVAV to mean "a scalar of some kind". A new type has to go on the right side of that
       boundary. */
    SVt_NULL = 0,
    SVt_BIND = 1,
    /* This type also holds references: Zarn_sv_store_bodyless writes a reference as SVt_IV with
       SVf_ROK. The integer and the referent pointer share the head's value slot, so one such
       scalar has either the one or the other. */
    SVt_IV = 2,
    SVt_NV = 3,
    SVt_PV = 4,
    SVt_PVIV = 5,
    SVt_PVNV = 6,
    SVt_PVMG = 7,
    SVt_REGEXP = 8,
    SVt_PVGV = 9,
    SVt_PVLV = 10,
    SVt_PVAV = 11,
    SVt_PVHV = 12,
    SVt_PVCV = 13,
    SVt_PVFM = 14,
    SVt_PVIO = 15,
    /* One past the highest real type. The type field of body_details is 4 bits wide, so it can
       hold 0 to 15 and not this value. */
    SVt_LAST = 16
} svtype;

#define SVTYPEMASK 0xff
/* This value equals the whole mask and matches no svtype, so a type comparison on a freed head
   gives a number outside the enum. SvIS_FREED is the test for it. */
#define SVTYPE_FREE 0xff      /* type byte of a head on the free list */

/* ---- flag bits ---- */
#define SVf_IOK        0x00000100
#define SVf_NOK        0x00000200
#define SVf_POK        0x00000400
#define SVf_ROK        0x00000800
/* Each private bit is its public partner moved up by PRIVSHIFT: 0x100 << 4 = 0x1000, 0x200 << 4 =
   0x2000, 0x400 << 4 = 0x4000. ROK has no private partner, since 0x800 << 4 is the SCREAM bit. */
#define SVp_IOK        0x00001000
#define SVp_NOK        0x00002000
#define SVp_POK        0x00004000
/* This bit lies inside SVf_OK. A glob with a GP therefore counts as defined for SvOK, and a macro
   that clears SVf_OK also clears the GP mark. */
#define SVp_SCREAM     0x00008000
#define SVpgv_GP       SVp_SCREAM     /* glob or lvalue: has a GP */
#define SVprv_PCS_IMPORTED SVp_SCREAM /* with ROK */
#define SVphv_CLONEABLE SVp_SCREAM    /* hashes */
#define SVs_PADSTALE   0x00010000
/* From here on, several names share one bit, and the type of the value or another flag decides the
   meaning. For pad entries the companion flag is SVpad_NAME, as in SvPAD_OUR_NAME and
   SvPAD_TYPED_NAME. */
#define SVpad_STATE    0x00010000
#define SVs_PADTMP     0x00020000
#define SVpad_TYPED    0x00020000
#define SVs_PADMY      0x00040000
#define SVpad_OUR      0x00040000
#define SVs_TEMP       0x00080000
#define SVs_OBJECT     0x00100000
#define SVs_GMG        0x00200000
#define SVs_SMG        0x00400000
#define SVs_RMG        0x00800000
/* On a type below SVt_PVAV, FAKE together with READONLY marks a string borrowed from a shared key
   record. On a hash the same bit is SVphv_REHASH. */
#define SVf_FAKE       0x01000000
#define SVphv_REHASH   SVf_FAKE
#define SVf_OOK        0x02000000
#define SVf_BREAK      0x04000000
#define SVf_READONLY   0x08000000
#define SVf_AMAGIC     0x10000000     /* OVERLOAD */
#define SVf_UTF8       0x20000000
/* Same bit as SVf_UTF8: running SvUTF8_off or SvOK_off on a hash would silently drop its
   shared-keys mark. */
#define SVphv_SHAREKEYS 0x20000000
/* Bit 0x40000000 means a different thing for an array, a hash, a compiled search string and a pad
   name. Check the type, or know it, before reading this bit. */
#define SVpav_REAL     0x40000000
#define SVphv_LAZYDEL  0x40000000
#define SVpbm_VALID    0x40000000
#define SVpad_NAME     0x40000000
/* The top bit says "unsigned" only next to SVf_IOK. Next to SVf_ROK it marks a weak reference, and
   arrays, hashes, formats and compiled search strings each give it a meaning of their own. */
#define SVf_IVisUV     0x80000000
#define SVprv_WEAKREF  0x80000000
#define SVpav_REIFY    0x80000000
#define SVphv_HASKFLAGS 0x80000000
#define SVpfm_COMPILED 0x80000000
#define SVpbm_TAIL     0x80000000

/* Covers bits 8 to 15, so ROK and the private bits count too: a scalar with nothing but SVp_IOK
   set is still defined. */
#define SVf_OK         0x0000ff00     /* IOK .. SCREAM: the value is defined */
/* Flags that rule out simply overwriting a value: it may be read-only, own a reference, or borrow
   its string. ZN_SvPV_FORCE_OK and Zarn_sv_setsv_bodyless both refuse their fast path when one of
   these is set. */
#define SVf_THINKFIRST (SVf_READONLY | SVf_ROK | SVf_FAKE)
#define SVs_MAGICAL    (SVs_GMG | SVs_SMG | SVs_RMG)
#define PRIVSHIFT      4
#define SVf_IOKp       (SVf_IOK | SVp_IOK)
#define SVf_NOKp       (SVf_NOK | SVp_NOK)
#define SVf_POKp       (SVf_POK | SVp_POK)

/* ---- flags of the scalar operations ---- */
#define SV_UNREF_NOW       1
/* The SvIV, SvUV and SvPV families pass this bit to the slow conversion, and their _nomg forms
   pass 0. The inline fast paths never look at it. */
#define SV_DO_GET_MAGIC    2
#define SV_GMAGIC          SV_DO_GET_MAGIC
#define SV_DROP_SHARED_PV  4
#define SV_COW_DROP_PV     SV_DROP_SHARED_PV
#define SV_NO_ENCODING     8
#define SV_NO_STEALING     16
#define SV_NOSTEAL         SV_NO_STEALING
#define SV_CONST_RESULT    32
#define SV_CONST_RETURN    SV_CONST_RESULT
#define SV_MUTABLE_RESULT  64
#define SV_MUTABLE_RETURN  SV_MUTABLE_RESULT
#define SV_DO_SET_MAGIC    128
#define SV_SMAGIC          SV_DO_SET_MAGIC
#define SV_HAS_NUL         256
#define SV_HAS_TRAILING_NUL SV_HAS_NUL
#define SV_SHARE_KEYS      512
#define SV_SHARE_OTHER     1024
#define SV_UNDEF_IS_NULL   2048
#define SV_UNDEF_RETURNS_NULL SV_UNDEF_IS_NULL
#define SV_FORCE_UTF8      4096
#define SV_FORCE_UTF8_UPGRADE SV_FORCE_UTF8
/* assignment inside the interpreter */
#define SV_INTERNAL_ASSIGN (SV_DO_GET_MAGIC | SV_SHARE_KEYS | SV_SHARE_OTHER)

/* ---- heads ---- */
union _svu {
    char *svu_pv;
    IV svu_iv;
    UV svu_uv;
    SV *svu_rv;
    SV **svu_array;
    HE **svu_hash;
    GP *svu_gp;
    void *svu_p;
};

/* Every head type is built from this one macro and differs in nothing but the type of sv_any. That
   is what lets the MUTABLE_ casts turn an SV * into an AV * or HV * and lets SvFLAGS and SvREFCNT
   work on all of them. */
#define _SV_HEAD(ptrtype) \
    ptrtype sv_any;       \
    U32 sv_refcnt;        \
    U32 sv_flags;         \
    union _svu sv_u

struct sv { _SV_HEAD(void *); };
struct av { _SV_HEAD(struct xpvav *); };
struct hv { _SV_HEAD(struct xpvhv *); };
struct cv { _SV_HEAD(struct xpvcv *); };
struct gv { _SV_HEAD(struct xpvgv *); };
struct io { _SV_HEAD(struct xpvio *); };
struct zregexp { _SV_HEAD(struct regexp *); };

/* ---- bodies ---- */
union _xnvu {
    NV xnv_nv;
    /* The members below reuse the NV's space, so a glob, pad name or compiled search string that
       uses them cannot hold a floating value at the same time. */
    HV *xgv_stash;                              /* glob: its package */
    struct { U32 xlow; U32 xhigh; } xpad_cop_seq; /* pad name: COP_LOW, COP_HIGH */
    struct { U32 xbm_previous; U8 xbm_flags; U8 xbm_rare; } xbm_s; /* compiled search string */
};

union _xivu {
    IV xivu_iv;
    UV xivu_uv;
    I32 xivu_i32;
    void *xivu_p1;
    /* As with the NV slot, the members of this union exclude each other. Reading SvIVX on a glob
       would give the address of its name record, not a number. */
    HEK *xivu_namehek;       /* glob: NAME */
    SV **xivu_alloc;         /* array: ALLOC */
    HV *xivu_hv;             /* compiled pattern: name table */
};

union _xmgu {
    MAGIC *xmg_magic;
    HV *xmg_ourstash;        /* pad name of an `our' variable */
};

/* The order and widths here fix the offsets used by SvCUR, SvLEN and SvIVX for every type. Moving
   a field means changing XPVAV and XPVHV as well, since they spell out the same prefix by hand. */
#define _XPV_PREFIX      \
    union _xnvu xnv_u;   \
    STRLEN xpv_cur;      \
    STRLEN xpv_len

/* SvMAGIC and SvSTASH cast to XPVMG, so they may be used only on types whose body reaches this
   far. On an XPV or XPVIV they would read past the end of the body. */
#define _XPVMG_PREFIX    \
    _XPV_PREFIX;         \
    union _xivu xiv_u;   \
    union _xmgu xmg_u;   \
    HV *xmg_stash

typedef struct xpv   { _XPV_PREFIX; } XPV;
typedef struct xpviv { _XPV_PREFIX; union _xivu xiv_u; } XPVIV;
/* Same layout as XPVIV under another member name, so SvUVX can go through XPVIV and still find the
   unsigned value. */
typedef struct xpvuv { _XPV_PREFIX; union _xivu xuv_u; } XPVUV;
typedef struct xpvnv { _XPV_PREFIX; union _xivu xiv_u; } XPVNV;
typedef struct xpvmg { _XPVMG_PREFIX; } XPVMG;

typedef struct xpvlv {
    _XPVMG_PREFIX;
    STRLEN xlv_targoff;
    STRLEN xlv_targlen;
    SV *xlv_targ;
    char xlv_type;
} XPVLV;

typedef struct xpvgv { _XPVMG_PREFIX; } XPVGV;

/* FILL and MAX stand where other types have CUR and LEN, which puts ALLOC at the common IV offset.
   Because of this, SvCUR on an array would read its fill. */
typedef struct xpvav {
    union _xnvu xnv_u;       /* not allocated */
    SSize_t xav_fill;
    SSize_t xav_max;
    union _xivu xiv_u;       /* ALLOC */
    union _xmgu xmg_u;
    HV *xmg_stash;
} XPVAV;

/* xhv_max is the highest bucket index, not the number of buckets: HvAUX looks for the auxiliary
   record at element max + 1. The key count lives in the IV slot. */
typedef struct xpvhv {
    union _xnvu xnv_u;       /* not allocated */
    STRLEN xhv_fill;
    STRLEN xhv_max;
    union _xivu xiv_u;       /* KEYS */
    union _xmgu xmg_u;
    HV *xmg_stash;
} XPVHV;

/* Auxiliary record of a hash: follows the bucket array when OOK is set. */
struct xpvhv_aux {
    /* May be null even when the auxiliary record exists, so the HvNAME macros test both SvOOK and
       this pointer before following it. */
    HEK *xhv_name;
    AV *xhv_backreferences;
    HE *xhv_eiter;
    I32 xhv_riter;
    struct mro_meta *xhv_mro_meta;
};

/* Sixteen bits hold the CVf_ flags, the highest of which is 0x0800. A flag above 0x8000 would be
   cut off on storing. */
typedef U16 cv_flags_t;

/* The two unions let a sub with an op tree and a native sub share one layout: START overlaps
   XSUBANY and ROOT overlaps XSUB. Consult CvISXSUB before choosing a member, because a function
   address read as an OP * is garbage. */
#define _XPVCV_COMMON                        \
    HV *xcv_stash;          /* COMP_STASH */ \
    union { OP *xcv_start; ANY xcv_xsubany; } xcv_start_u; \
    union { OP *xcv_root; XSUBADDR_t xcv_xsub; } xcv_root_u; \
    GV *xcv_gv;                              \
    char *xcv_file;                          \
    PADLIST *xcv_padlist;                    \
    CV *xcv_outside;                         \
    U32 xcv_outside_seq;                     \
    cv_flags_t xcv_flags

typedef struct xpvcv {
    _XPVMG_PREFIX;           /* IV: DEPTH */
    _XPVCV_COMMON;
} XPVCV;

/* Has the same fields in the same order as XPVCV, so the Cv macros, which cast to XPVCV, also
   reach a format's fields. The IV slot differs in use: CvDEPTH for a sub, FmLINES for a format. */
typedef struct xpvfm {
    _XPVMG_PREFIX;           /* IV: LINES */
    _XPVCV_COMMON;
} XPVFM;

typedef struct xpvio {
    _XPVMG_PREFIX;           /* IV: LINES */
    ZarnIO *xio_ifp;
    ZarnIO *xio_ofp;
    /* IoDIRP and IoANY read this same word. IOf_FAKE_DIRP in the flags tells whether it is a
       directory stream this handle has to close. */
    union { DIR *xiou_dirp; void *xiou_any; } xio_dirpu;
    IV xio_page;
    IV xio_page_len;
    IV xio_lines_left;
    char *xio_top_name;
    GV *xio_top_gv;
    char *xio_fmt_name;
    GV *xio_fmt_gv;
    char *xio_bottom_name;
    GV *xio_bottom_gv;
    char xio_type;
    U8 xio_flags;
} XPVIO;

/* Compiled pattern body.  The engine's own records are completed by the
 * engine's header. */
struct regexp {
    _XPVMG_PREFIX;           /* IV: name table */
    struct reg_engine *engine;
    REGEXP *mother_re;
    U32 extflags;
    I32 minlen;
    I32 minlenret;
    U32 gofs;
    struct reg_substrs *substrs;
    U32 nparens;
    U32 intflags;
    struct reg_program *pprivate;
    U32 lastparen;
    U32 lastcloseparen;
    struct paren_pair *swap;
    struct paren_pair *offs;
    char *subbeg;
    I32 sublen;
    U32 pre_prefix_seen_evals; /* pre_prefix: top 4 bits; seen_evals: low 28 */
};
typedef struct regexp regexp;

/* The two halves are unpacked by shift and mask: 0x30000005 gives a pre_prefix of 3 here and a
   seen_evals of 5 below. The first can reach 15 and the second 268435455; a larger count would
   spill into the prefix bits. */
#define RX_PRE_PREFIX(body)  ((body)->pre_prefix_seen_evals >> 28)
#define RX_SEEN_EVALS(body)  ((body)->pre_prefix_seen_evals & 0x0fffffff)
#define ReANY(rx)            ((struct regexp *)SvANY(rx))

/* ---- hash entries and key records ---- */
struct hek {
    U32 hek_hash;
    /* Signed, because HEf_SVKEY (-2) in this field means the key bytes hold an SV pointer rather
       than text. */
    I32 hek_len;
    /* Declared with one byte but allocated longer. A record needs HEK_BASESIZE + length + 2 bytes,
       the two being the NUL and the flag byte. */
    char hek_key[1];         /* bytes, NUL, flag byte */
};

struct he {
    HE *hent_next;
    HEK *hent_hek;
    union {
        /* Ordinary hash entries use this member; entries of the shared string table keep a use
           count in the same word. HeVAL on a table entry would therefore treat a count as a
           pointer. */
        SV *hent_val;
        Size_t hent_refcount; /* entries of the shared string table */
    } he_valu;
};

/* A shared key block of the shared string table: entry then key record. */
struct shared_he {
    /* The entry and its key record sit in one block, so a bare HEK * is enough to find the use
       count by stepping back a fixed distance, as HEK_SHARED_HE does. */
    struct he shared_he_he;
    struct hek shared_he_hek;
};

#define HVhek_UTF8     0x01
#define HVhek_WASUTF8  0x02
#define HVhek_REHASH   0x04
#define HVhek_UNSHARED 0x08
/* This flag and HVhek_SHARED_KEYSV lie above HVhek_MASK, so they can travel in a flags argument
   but cannot be stored in the one-byte flag field of a key record. */
#define HVhek_FREEKEY  0x100
#define HVhek_SHARED_KEYSV 0x400
#define HVhek_MASK     0xff
/* Works out to 0xff & ~0x0c = 0xf3: every storable key flag except UNSHARED and REHASH. */
#define HVhek_ENABLEHVKFLAGS (HVhek_MASK & ~(HVhek_UNSHARED | HVhek_REHASH))
#define HEf_SVKEY      -2

#define HEK_HASH(hek)    ((hek)->hek_hash)
#define HEK_LEN(hek)     ((hek)->hek_len)
#define HEK_KEY(hek)     ((hek)->hek_key)
/* The flag byte follows the text and its NUL. For the key "foo", length 3, the text is bytes 0 to
   2, the NUL is byte 3 and the flags are byte 4. Do not use this on an HEf_SVKEY record: with
   length -2 it would index byte -1, inside hek_len. */
#define HEK_FLAGS(hek)   (*((unsigned char *)(HEK_KEY(hek)) + HEK_LEN(hek) + 1))
#define HEK_UTF8(hek)    (HEK_FLAGS(hek) & HVhek_UTF8)
#define HEK_WASUTF8(hek) (HEK_FLAGS(hek) & HVhek_WASUTF8)
#define HEK_REHASH(hek)  (HEK_FLAGS(hek) & HVhek_REHASH)
#define HEK_BASESIZE     ((STRLEN)offsetof(struct hek, hek_key))

#define HeNEXT(he)       (he)->hent_next
#define HeKEY_hek(he)    (he)->hent_hek
#define HeKEY(he)        HEK_KEY(HeKEY_hek(he))
/* Reads the first key bytes as an SV pointer, which is right only when the length is HEf_SVKEY.
   HeSVKEY makes that check and gives NULL for a text key. */
#define HeKEY_sv(he)     (*(SV **)HeKEY(he))
#define HeKLEN(he)       HEK_LEN(HeKEY_hek(he))
#define HeKFLAGS(he)     HEK_FLAGS(HeKEY_hek(he))
#define HeKUTF8(he)      HEK_UTF8(HeKEY_hek(he))
#define HeKWASUTF8(he)   HEK_WASUTF8(HeKEY_hek(he))
#define HeHASH(he)       HEK_HASH(HeKEY_hek(he))
#define HeVAL(he)        (he)->he_valu.hent_val
#define HeSVKEY(he)      ((HeKEY(he) && HeKLEN(he) == HEf_SVKEY) ? HeKEY_sv(he) : NULL)

/* Reference count of a shared key: the word just before its key record. */
#define HEK_SHARED_HE(hek) \
    ((struct shared_he *)(((char *)(hek)) - offsetof(struct shared_he, shared_he_hek)))
/* Valid only for a key record embedded in a struct shared_he. For a record allocated by itself,
   the step back would land in unrelated memory. */
#define HEK_REFCOUNT(hek) (HEK_SHARED_HE(hek)->shared_he_he.he_valu.hent_refcount)

/* ---- the body table ---- */
struct body_details {
    /* One byte, so a body described by this table can be at most 255 bytes long. */
    U8 body_size;       /* bytes allocated */
    U8 copy;            /* bytes copied on upgrade */
    /* The body pointer is the allocation address minus this width. Zarn_del_body wants the
       allocation address, so the width has to be added back before a body is returned. */
    U8 offset;          /* width of the leading part not allocated */
    unsigned int type : 4;
    unsigned int cant_upgrade : 1;
    unsigned int zero_nv : 1;
    unsigned int arena : 1;
    U16 arena_size;
};
/* One row per type, with the svtype value as index. The rows must stay in the order of the enum. */
extern const struct body_details ZN_bodies_by_type[];
extern const struct body_details ZN_fake_rv_body;

/* ---- head access ---- */
#define SvANY(sv)      ((sv)->sv_any)
#define SvFLAGS(sv)    ((sv)->sv_flags)
#define SvREFCNT(sv)   ((sv)->sv_refcnt)
/* Just the low byte is looked at. A freed head yields 0xff here, which is no member of the enum. */
#define SvTYPE(sv)     ((svtype)(SvFLAGS(sv) & SVTYPEMASK))
#define SvIS_FREED(sv) ((SvFLAGS(sv) & SVTYPEMASK) == SVTYPE_FREE)

/* body pointer of a bodyless IV: its IV field falls on the value slot */
#define ZN_BODYLESS_IV(sv) \
    ((void *)((char *)&((sv)->sv_u.svu_iv) - offsetof(XPVIV, xiv_u)))

/* The integer slot of a scalar whose flags are in hand: a bodyless one
 * holds it in the head, one dependent load fewer than through the body
 * pointer on the paths that run per op. */
#define ZN_IVX_F(sv, f) \
    (((f) & SVTYPEMASK) == SVt_IV ? (sv)->sv_u.svu_iv : SvIVX(sv))
/* The caller's flags word f is used for its type byte alone. It must describe sv as it is now:
   after an upgrade from SVt_IV to a type with a body, an old f would send the store to the head
   slot, where the larger type keeps its string pointer. */
#define ZN_IV_SET_F(sv, f, v) \
    do { if (((f) & SVTYPEMASK) == SVt_IV) (sv)->sv_u.svu_iv = (v); \
         else SvIV_set(sv, v); } while (0)

/* ---- flag tests and changes ---- */
#define SvOK(sv)        (SvFLAGS(sv) & SVf_OK)
/* Clears ROK and POK as bits and nothing more: the referent's count is not lowered and no string
   is freed. A moved string start is put back through SvOOK_off. A caller holding a reference must
   release it first. */
#define SvOK_off(sv)    (SvFLAGS(sv) &= ~(SVf_OK | SVf_IVisUV | SVf_UTF8), \
                         SvOOK_off(sv))
/* Leaves SVf_IVisUV alone, so that SvIOK_only_UV can mark an unsigned integer without losing its
   sign mark. */
#define SvOK_off_exc_UV(sv) (SvFLAGS(sv) &= ~(SVf_OK | SVf_UTF8), SvOOK_off(sv))

/* Tests the three private bits. A plain reference carries SVf_ROK and none of these, so this is
   false for it although SvOK is true. */
#define SvOKp(sv)       (SvFLAGS(sv) & (SVp_IOK | SVp_NOK | SVp_POK))
#define SvIOKp(sv)      (SvFLAGS(sv) & SVp_IOK)
#define SvIOKp_on(sv)   (SvFLAGS(sv) |= SVp_IOK)
#define SvNOKp(sv)      (SvFLAGS(sv) & SVp_NOK)
#define SvNOKp_on(sv)   (SvFLAGS(sv) |= SVp_NOK)
#define SvPOKp(sv)      (SvFLAGS(sv) & SVp_POK)
#define SvPOKp_on(sv)   (SvFLAGS(sv) |= SVp_POK)

#define SvIOK(sv)       (SvFLAGS(sv) & SVf_IOK)
#define SvIOK_on(sv)    (SvFLAGS(sv) |= (SVf_IOK | SVp_IOK))
/* The unsigned mark goes too, because it qualifies the integer that is no longer valid. SvNOK_off
   leaves it, since it says nothing about the NV. */
#define SvIOK_off(sv)   (SvFLAGS(sv) &= ~(SVf_IOK | SVp_IOK | SVf_IVisUV))
#define SvIOK_only(sv)  (SvOK_off(sv), SvFLAGS(sv) |= (SVf_IOK | SVp_IOK))
#define SvIOK_only_UV(sv) (SvOK_off_exc_UV(sv), SvFLAGS(sv) |= (SVf_IOK | SVp_IOK))
/* Both bits are needed: the top bit alone could be the weak mark of a reference. */
#define SvIOK_UV(sv)    ((SvFLAGS(sv) & (SVf_IOK | SVf_IVisUV)) == (SVf_IOK | SVf_IVisUV))
#define SvUOK(sv)       SvIOK_UV(sv)
#define SvIOK_notUV(sv) ((SvFLAGS(sv) & (SVf_IOK | SVf_IVisUV)) == SVf_IOK)
/* Looks at the top bit alone, so it gives a meaningful answer only once the scalar is known to
   hold an integer. SvIOK_UV makes both tests. */
#define SvIsUV(sv)      (SvFLAGS(sv) & SVf_IVisUV)
#define SvIsUV_on(sv)   (SvFLAGS(sv) |= SVf_IVisUV)
#define SvIsUV_off(sv)  (SvFLAGS(sv) &= ~SVf_IVisUV)

#define SvNOK(sv)       (SvFLAGS(sv) & SVf_NOK)
#define SvNOK_on(sv)    (SvFLAGS(sv) |= (SVf_NOK | SVp_NOK))
#define SvNOK_off(sv)   (SvFLAGS(sv) &= ~(SVf_NOK | SVp_NOK))
#define SvNOK_only(sv)  (SvOK_off(sv), SvFLAGS(sv) |= (SVf_NOK | SVp_NOK))

#define SvNIOK(sv)      (SvFLAGS(sv) & (SVf_IOK | SVf_NOK))
#define SvNIOKp(sv)     (SvFLAGS(sv) & (SVp_IOK | SVp_NOK))
#define SvNIOK_off(sv)  (SvFLAGS(sv) &= ~(SVf_IOK | SVf_NOK | SVp_IOK | SVp_NOK | SVf_IVisUV))

#define SvPOK(sv)       (SvFLAGS(sv) & SVf_POK)
#define SvPOK_on(sv)    (SvFLAGS(sv) |= (SVf_POK | SVp_POK))
#define SvPOK_off(sv)   (SvFLAGS(sv) &= ~(SVf_POK | SVp_POK))
/* Unlike SvIOK_only, this does not call SvOOK_off: the string stays in use, so a moved start and
   its recorded offset must remain. The UTF8 mark is cleared here and kept by SvPOK_only_UTF8. */
#define SvPOK_only(sv)  (SvFLAGS(sv) &= ~(SVf_OK | SVf_IVisUV | SVf_UTF8), \
                         SvFLAGS(sv) |= (SVf_POK | SVp_POK))
#define SvPOK_only_UTF8(sv) (SvFLAGS(sv) &= ~(SVf_OK | SVf_IVisUV), \
                             SvFLAGS(sv) |= (SVf_POK | SVp_POK))

#define SvROK(sv)       (SvFLAGS(sv) & SVf_ROK)
#define SvROK_on(sv)    (SvFLAGS(sv) |= SVf_ROK)
/* Clears the flag and no more. The referent's count and the weak mark stay as they were, and a
   weak mark left behind would later read as "unsigned". */
#define SvROK_off(sv)   (SvFLAGS(sv) &= ~(SVf_ROK))
#define SvWEAKREF(sv)   ((SvFLAGS(sv) & (SVf_ROK | SVprv_WEAKREF)) == (SVf_ROK | SVprv_WEAKREF))
#define SvWEAKREF_on(sv)  (SvFLAGS(sv) |= (SVf_ROK | SVprv_WEAKREF))
/* Removes ROK together with the weak mark, so afterwards the scalar no longer counts as a
   reference at all. */
#define SvWEAKREF_off(sv) (SvFLAGS(sv) &= ~(SVf_ROK | SVprv_WEAKREF))

#define SvUTF8(sv)      (SvFLAGS(sv) & SVf_UTF8)
#define SvUTF8_on(sv)   (SvFLAGS(sv) |= (SVf_UTF8))
#define SvUTF8_off(sv)  (SvFLAGS(sv) &= ~(SVf_UTF8))

#define SvREADONLY(sv)     (SvFLAGS(sv) & SVf_READONLY)
#define SvREADONLY_on(sv)  (SvFLAGS(sv) |= SVf_READONLY)
#define SvREADONLY_off(sv) (SvFLAGS(sv) &= ~SVf_READONLY)
#define SvTEMP(sv)      (SvFLAGS(sv) & SVs_TEMP)
#define SvTEMP_on(sv)   (SvFLAGS(sv) |= SVs_TEMP)
#define SvTEMP_off(sv)  (SvFLAGS(sv) &= ~SVs_TEMP)
#define SvFAKE(sv)      (SvFLAGS(sv) & SVf_FAKE)
#define SvFAKE_on(sv)   (SvFLAGS(sv) |= SVf_FAKE)
#define SvFAKE_off(sv)  (SvFLAGS(sv) &= ~SVf_FAKE)
#define SvOOK(sv)       (SvFLAGS(sv) & SVf_OOK)
#define SvOOK_on(sv)    (SvFLAGS(sv) |= SVf_OOK)
/* Calls Zarn_sv_backoff only if the string start was moved. On a hash OOK means that an auxiliary
   record follows the buckets, so this macro is for scalars. */
#define SvOOK_off(sv)   ((void)(SvOOK(sv) && Zarn_sv_backoff(sv)))
#define SvBREAK(sv)     (SvFLAGS(sv) & SVf_BREAK)
#define SvOBJECT(sv)    (SvFLAGS(sv) & SVs_OBJECT)
#define SvOBJECT_on(sv) (SvFLAGS(sv) |= SVs_OBJECT)
#define SvOBJECT_off(sv) (SvFLAGS(sv) &= ~SVs_OBJECT)
/* The order of the tests matters: SvRV may be followed only once ROK is known to be set. The
   overload mark sits on the referent, so all references to one object share it. */
#define SvAMAGIC(sv)    (SvROK(sv) && SvOBJECT(SvRV(sv)) && (SvFLAGS(SvRV(sv)) & SVf_AMAGIC))
/* Writes through SvRV without testing ROK, so the caller must already know that sv is a reference. */
#define SvAMAGIC_on(sv) (SvFLAGS(SvRV(sv)) |= SVf_AMAGIC)
#define SvAMAGIC_off(sv) (SvFLAGS(SvRV(sv)) &= ~SVf_AMAGIC)
#define SvTHINKFIRST(sv) (SvFLAGS(sv) & SVf_THINKFIRST)
/* The type test is needed because FAKE on a hash is the rehash mark; without it, a read-only
   rehashed hash would pass for a borrowed key string. */
#define SvIsCOW_shared_hash(sv) \
    ((SvFLAGS(sv) & (SVf_READONLY | SVf_FAKE)) == (SVf_READONLY | SVf_FAKE) && SvTYPE(sv) < SVt_PVAV)
/* Takes the hash stored ahead of the string instead of computing it. Use it only where
   SvIsCOW_shared_hash holds, as for any other string the bytes before it are not a key record. */
#define SvSHARED_HASH(sv) (HEK_HASH(SvSHARED_HEK_FROM_PV(SvPVX(sv))))
#define SvSHARED_HEK_FROM_PV(pv) ((struct hek *)((pv) - offsetof(struct hek, hek_key)))

#define SvGMAGICAL(sv)  (SvFLAGS(sv) & SVs_GMG)
#define SvSMAGICAL(sv)  (SvFLAGS(sv) & SVs_SMG)
#define SvRMAGICAL(sv)  (SvFLAGS(sv) & SVs_RMG)
#define SvMAGICAL(sv)   (SvFLAGS(sv) & SVs_MAGICAL)
#define SvGMAGICAL_on(sv) (SvFLAGS(sv) |= SVs_GMG)
#define SvSMAGICAL_on(sv) (SvFLAGS(sv) |= SVs_SMG)
#define SvRMAGICAL_on(sv) (SvFLAGS(sv) |= SVs_RMG)
#define SvGMAGICAL_off(sv) (SvFLAGS(sv) &= ~SVs_GMG)
#define SvSMAGICAL_off(sv) (SvFLAGS(sv) &= ~SVs_SMG)
#define SvRMAGICAL_off(sv) (SvFLAGS(sv) &= ~SVs_RMG)
#define SvMAGICAL_on(sv)  (SvFLAGS(sv) |= SVs_MAGICAL)
#define SvMAGICAL_off(sv) (SvFLAGS(sv) &= ~SVs_MAGICAL)

#define SvPADSTALE(sv)     (SvFLAGS(sv) & SVs_PADSTALE)
#define SvPADSTALE_on(sv)  (SvFLAGS(sv) |= SVs_PADSTALE)
#define SvPADSTALE_off(sv) (SvFLAGS(sv) &= ~SVs_PADSTALE)
#define SvPADTMP(sv)       (SvFLAGS(sv) & SVs_PADTMP)
#define SvPADTMP_on(sv)    (SvFLAGS(sv) |= SVs_PADTMP)
#define SvPADTMP_off(sv)   (SvFLAGS(sv) &= ~SVs_PADTMP)
#define SvPADMY(sv)        (SvFLAGS(sv) & SVs_PADMY)
#define SvPADMY_on(sv)     (SvFLAGS(sv) |= SVs_PADMY)

/* pad names: entries of a pad list's name array */
#define SvPAD_OUR_NAME(sv)   ((SvFLAGS(sv) & (SVpad_NAME | SVpad_OUR)) == (SVpad_NAME | SVpad_OUR))
#define SvPAD_TYPED_NAME(sv) ((SvFLAGS(sv) & (SVpad_NAME | SVpad_TYPED)) == (SVpad_NAME | SVpad_TYPED))

/* The private string bit is required because the same SCREAM bit without it marks a glob with a
   GP. isGV_with_GP makes the opposite test. */
#define SvSCREAM(sv)       ((SvFLAGS(sv) & (SVp_SCREAM | SVp_POK)) == (SVp_SCREAM | SVp_POK))
#define SvVALID(sv)        (SvFLAGS(sv) & SVpbm_VALID)
#define SvTAIL(sv)         ((SvFLAGS(sv) & (SVpbm_TAIL | SVpbm_VALID)) == (SVpbm_TAIL | SVpbm_VALID))

/* ---- field access ---- */
#define SvIVX(sv)    (((XPVIV *)SvANY(sv))->xiv_u.xivu_iv)
#define SvUVX(sv)    (((XPVIV *)SvANY(sv))->xiv_u.xivu_uv)
#define SvIVXx(sv)   SvIVX(sv)
/* Needs a type whose body has its NV allocated. The types that skip that part still have a body
   pointer, but this field would lie before their allocation. */
#define SvNVX(sv)    (((XPVNV *)SvANY(sv))->xnv_u.xnv_nv)
#define SvPVX(sv)    ((sv)->sv_u.svu_pv)
#define SvPVX_const(sv) ((const char *)((sv)->sv_u.svu_pv))
#define SvPVX_mutable(sv) ((sv)->sv_u.svu_pv)
#define SvCUR(sv)    (((XPV *)SvANY(sv))->xpv_cur)
#define SvLEN(sv)    (((XPV *)SvANY(sv))->xpv_len)
/* The address just past the last byte in use, where the terminating NUL goes. It is stale once the
   string is moved or its length changes. */
#define SvEND(sv)    ((sv)->sv_u.svu_pv + ((XPV *)SvANY(sv))->xpv_cur)
#define SvRV(sv)     ((sv)->sv_u.svu_rv)
#define SvRV_const(sv) ((const SV *)(sv)->sv_u.svu_rv)
/* Shares its word with SvOURSTASH. On the pad name of an `our' variable the word is a stash
   pointer and must not be walked as a magic chain. */
#define SvMAGIC(sv)  (((XPVMG *)SvANY(sv))->xmg_u.xmg_magic)
#define SvSTASH(sv)  (((XPVMG *)SvANY(sv))->xmg_stash)
#define SvOURSTASH(sv) (((XPVMG *)SvANY(sv))->xmg_u.xmg_ourstash)

#define SvIV_set(sv, val)    (SvIVX(sv) = (val))
#define SvUV_set(sv, val)    (SvUVX(sv) = (val))
#define SvNV_set(sv, val)    (SvNVX(sv) = (val))
#define SvPV_set(sv, val)    ((sv)->sv_u.svu_pv = (val))
#define SvCUR_set(sv, val)   (SvCUR(sv) = (val))
#define SvLEN_set(sv, val)   (SvLEN(sv) = (val))
#define SvRV_set(sv, val)    ((sv)->sv_u.svu_rv = (val))
#define SvMAGIC_set(sv, val) (SvMAGIC(sv) = (val))
#define SvSTASH_set(sv, val) (SvSTASH(sv) = (val))
/* Sets CUR from a pointer into the string: with the string at p, an end of p + 5 makes the length
   5. Set a new PV before calling this, since the distance is taken from the current one. */
#define SvEND_set(sv, val)   (SvCUR(sv) = (STRLEN)((val) - SvPVX(sv)))
#define SvREFCNT_set(sv, n)  (SvREFCNT(sv) = (n))
/* Expects PVX to be the start of the allocation, because that pointer goes straight to realloc;
   call SvOOK_off first if the start may have moved. n is evaluated twice, so it must have no side
   effects. */
#define SvPV_renew(sv, n) \
    (SvLEN_set(sv, n), SvPV_set(sv, (char *)Zarn_safesysrealloc(SvPVX(sv), (MEM_SIZE)(n))))
/* A LEN of 0 means the scalar does not own its buffer, as with a borrowed key string, and nothing
   is freed. Otherwise a moved start is put back first, since free needs the address that was
   allocated. PV and LEN are not reset, so the caller must replace them. */
#define SvPV_free(sv) \
    ((void)((SvLEN(sv) && SvPVX(sv)) \
        ? (SvOOK_off(sv), Zarn_safesysfree(SvPVX(sv)), (void)0) : (void)0))
#define SvGROW(sv, len) Zarn_SvGROW_inline(sv, len)

/* ---- conversions ----
 * Each evaluates its value once (SvIV(POPs) pops one value): the fast
 * cases are inline functions, or a statement expression where the length
 * goes to a variable of the caller's type. */
#define SvIV(sv)      Zarn_SvIV_inline(sv, SV_GMAGIC)
#define SvUV(sv)      Zarn_SvUV_inline(sv, SV_GMAGIC)
#define SvNV(sv)      Zarn_SvNV_inline(sv)
#define SvIV_nomg(sv) Zarn_SvIV_inline(sv, 0)
#define SvUV_nomg(sv) Zarn_SvUV_inline(sv, 0)
#define SvIVx(sv)    Zarn_sv_iv(sv)
#define SvUVx(sv)    Zarn_sv_uv(sv)
#define SvNVx(sv)    Zarn_sv_nv(sv)

/* The slow argument is written in terms of zn_pv_sv and zn_pv_len, which exist only inside this
   block, and it runs only if the fast test fails. The length goes through a real STRLEN, so the
   caller's variable may have another integer type. If the slow call does not return, that variable
   is left unchanged. */
#define ZN_SvPV_LEN(sv, lp, fast, slow) ({                      \
        SV *const zn_pv_sv = (sv);                              \
        __typeof__(lp) *const zn_pv_lp = &(lp);                 \
        STRLEN zn_pv_len;                                       \
        char *const zn_pv = fast(zn_pv_sv)                      \
            ? (zn_pv_len = SvCUR(zn_pv_sv), SvPVX(zn_pv_sv))    \
            : slow;                                             \
        *zn_pv_lp = zn_pv_len;                                  \
        zn_pv; })
#define ZN_SvPV_POK(sv)       ((SvFLAGS(sv) & SVf_POK) == SVf_POK)
/* Asks for a string that can be edited in place, so a read-only, borrowed or reference value takes
   the slow path even when POK is set. */
#define ZN_SvPV_FORCE_OK(sv)  ((SvFLAGS(sv) & (SVf_POK | SVf_THINKFIRST)) == SVf_POK)
#define ZN_SvPV_UTF8_OK(sv)   ((SvFLAGS(sv) & (SVf_POK | SVf_UTF8)) == (SVf_POK | SVf_UTF8))
/* Accepts only strings without the UTF8 mark. A marked string goes to Zarn_sv_2pvbyte, even one
   whose characters are all ASCII. */
#define ZN_SvPV_BYTE_OK(sv)   ((SvFLAGS(sv) & (SVf_POK | SVf_UTF8)) == SVf_POK)

/* The flags matter on the slow path alone: a value with public POK is returned directly, without a
   get-magic call, whatever they say. */
#define SvPV_flags(sv, lp, flags) \
    ZN_SvPV_LEN(sv, lp, ZN_SvPV_POK, Zarn_sv_2pv_flags(zn_pv_sv, &zn_pv_len, flags))
#define SvPV_flags_const(sv, lp, flags) ((const char *)SvPV_flags(sv, lp, flags))
#define SvPV_nolen_flags(sv, flags) Zarn_SvPV_nolen_inline(sv, flags)
#define SvPV(sv, lp)         SvPV_flags(sv, lp, SV_GMAGIC)
#define SvPV_const(sv, lp)   SvPV_flags_const(sv, lp, SV_GMAGIC)
#define SvPV_mutable(sv, lp) SvPV_flags(sv, lp, SV_GMAGIC)
#define SvPV_nomg(sv, lp)    SvPV_flags(sv, lp, 0)
#define SvPV_nomg_const(sv, lp) SvPV_flags_const(sv, lp, 0)
#define SvPV_nolen(sv)       SvPV_nolen_flags(sv, SV_GMAGIC)
#define SvPV_nolen_const(sv) ((const char *)SvPV_nolen_flags(sv, SV_GMAGIC))
#define SvPV_nomg_nolen(sv)  SvPV_nolen_flags(sv, 0)
/* Passes &lp straight to the function, so here lp must be a STRLEN variable; SvPV accepts other
   integer types. */
#define SvPVx(sv, lp)        Zarn_sv_pvn(sv, &lp)
#define SvPVx_nolen(sv)      Zarn_sv_pv(sv)
#define SvPVx_const(sv, lp)  ((const char *)Zarn_sv_pvn(sv, &lp))
#define SvPVx_nolen_const(sv) ((const char *)Zarn_sv_pv(sv))

#define SvPV_force_flags(sv, lp, flags) \
    ZN_SvPV_LEN(sv, lp, ZN_SvPV_FORCE_OK, Zarn_sv_pvn_force_flags(zn_pv_sv, &zn_pv_len, flags))
#define SvPV_force(sv, lp)      SvPV_force_flags(sv, lp, SV_GMAGIC)
#define SvPV_force_nomg(sv, lp) SvPV_force_flags(sv, lp, 0)
#define SvPV_force_nolen(sv)    Zarn_SvPV_force_nolen_inline(sv, SV_GMAGIC)

#define SvPVutf8(sv, lp) \
    ZN_SvPV_LEN(sv, lp, ZN_SvPV_UTF8_OK, Zarn_sv_2pvutf8(zn_pv_sv, &zn_pv_len))
#define SvPVutf8_nolen(sv)   Zarn_SvPVutf8_nolen_inline(sv)
#define SvPVbyte(sv, lp) \
    ZN_SvPV_LEN(sv, lp, ZN_SvPV_BYTE_OK, Zarn_sv_2pvbyte(zn_pv_sv, &zn_pv_len))
#define SvPVbyte_nolen(sv)   Zarn_SvPVbyte_nolen_inline(sv)

#define SvTRUE(sv)       Zarn_SvTRUE_inline(sv)
#define SvTRUE_nomg(sv)  Zarn_SvTRUE_inline(sv)
#define SvTRUEx(sv)      Zarn_SvTRUE_inline(sv)

/* ---- reference counts ---- */
#define SvREFCNT_inc(sv)                Zarn_SvREFCNT_inc(MUTABLE_SV(sv))
#define SvREFCNT_inc_simple(sv)         Zarn_SvREFCNT_inc(MUTABLE_SV(sv))
/* The NN forms skip the null test and write through the pointer at once. Use them only where the
   value is known to exist. */
#define SvREFCNT_inc_NN(sv)             Zarn_SvREFCNT_inc_NN(MUTABLE_SV(sv))
#define SvREFCNT_inc_simple_NN(sv)      Zarn_SvREFCNT_inc_NN(MUTABLE_SV(sv))
#define SvREFCNT_inc_void(sv)           ((void)Zarn_SvREFCNT_inc(MUTABLE_SV(sv)))
#define SvREFCNT_inc_simple_void(sv)    ((void)Zarn_SvREFCNT_inc(MUTABLE_SV(sv)))
#define SvREFCNT_inc_void_NN(sv)        ((void)(++SvREFCNT(MUTABLE_SV(sv))))
#define SvREFCNT_inc_simple_void_NN(sv) ((void)(++SvREFCNT(MUTABLE_SV(sv))))
#define SvREFCNT_dec(sv)                Zarn_SvREFCNT_dec(MUTABLE_SV(sv))

#define MUTABLE_PTR(p) ((void *)(p))
#define MUTABLE_SV(p)  ((SV *)MUTABLE_PTR(p))
#define MUTABLE_AV(p)  ((AV *)MUTABLE_PTR(p))
#define MUTABLE_HV(p)  ((HV *)MUTABLE_PTR(p))
#define MUTABLE_CV(p)  ((CV *)MUTABLE_PTR(p))
#define MUTABLE_GV(p)  ((GV *)MUTABLE_PTR(p))
#define MUTABLE_IO(p)  ((IO *)MUTABLE_PTR(p))

/* ---- immortals ---- */
#define ZN_IMMORTAL_REFCNT 0x7fffffff
/* Immortals are recognised by address rather than by their count, so a count that has drifted does
   not hide one. The argument can be evaluated four times and should be a plain variable. */
#define SvIMMORTAL(sv) ((sv) == &ZN_sv_undef || (sv) == &ZN_sv_yes || \
                        (sv) == &ZN_sv_no || (sv) == &ZN_sv_placeholder)

/* ---- arrays ---- */
#define AvARRAY(av)   ((av)->sv_u.svu_array)
#define AvALLOC(av)   ((av)->sv_any->xiv_u.xivu_alloc)
#define AvMAX(av)     ((av)->sv_any->xav_max)
#define AvFILLp(av)   ((av)->sv_any->xav_fill)
#define AvARRAY_set(av, a) (AvARRAY(av) = (a))
#define AvREAL(av)    (SvFLAGS(av) & SVpav_REAL)
#define AvREAL_on(av) (SvFLAGS(av) |= SVpav_REAL)
#define AvREAL_off(av) (SvFLAGS(av) &= ~SVpav_REAL)
/* REAL and REIFY are two states of an array, and the _only forms clear one before setting the
   other so that both never stay on together. AvREALISH accepts either. */
#define AvREAL_only(av) (AvREIFY_off(av), SvFLAGS(av) |= SVpav_REAL)
#define AvREIFY(av)   (SvFLAGS(av) & SVpav_REIFY)
#define AvREIFY_on(av) (SvFLAGS(av) |= SVpav_REIFY)
#define AvREIFY_off(av) (SvFLAGS(av) &= ~SVpav_REIFY)
#define AvREIFY_only(av) (AvREAL_off(av), SvFLAGS(av) |= SVpav_REIFY)
#define AvREALISH(av) (SvFLAGS(av) & (SVpav_REAL | SVpav_REIFY))

/* ---- hashes ---- */
#define HvARRAY(hv)   ((hv)->sv_u.svu_hash)
#define HvFILL(hv)    ((hv)->sv_any->xhv_fill)
#define HvMAX(hv)     ((hv)->sv_any->xhv_max)
#define HvKEYS_RAW(hv) ((hv)->sv_any->xiv_u.xivu_iv)
/* The same field as HvKEYS_RAW, taken from the IV slot with no adjustment for placeholders. */
#define HvTOTALKEYS(hv) ((hv)->sv_any->xiv_u.xivu_iv)
#define HvSHAREKEYS(hv) (SvFLAGS(hv) & SVphv_SHAREKEYS)
#define HvSHAREKEYS_on(hv) (SvFLAGS(hv) |= SVphv_SHAREKEYS)
#define HvSHAREKEYS_off(hv) (SvFLAGS(hv) &= ~SVphv_SHAREKEYS)
#define HvREHASH(hv)  (SvFLAGS(hv) & SVphv_REHASH)
#define HvREHASH_on(hv) (SvFLAGS(hv) |= SVphv_REHASH)
#define HvREHASH_off(hv) (SvFLAGS(hv) &= ~SVphv_REHASH)
#define HvLAZYDEL(hv) (SvFLAGS(hv) & SVphv_LAZYDEL)
#define HvLAZYDEL_on(hv) (SvFLAGS(hv) |= SVphv_LAZYDEL)
#define HvLAZYDEL_off(hv) (SvFLAGS(hv) &= ~SVphv_LAZYDEL)
#define HvHASKFLAGS(hv) (SvFLAGS(hv) & SVphv_HASKFLAGS)
#define HvHASKFLAGS_on(hv) (SvFLAGS(hv) |= SVphv_HASKFLAGS)
#define HvHASKFLAGS_off(hv) (SvFLAGS(hv) &= ~SVphv_HASKFLAGS)
/* The record starts right after the last bucket: with HvMAX 7 there are buckets 0 to 7 and it
   begins at element 8. It exists only while OOK is set. Since its place depends on both HvARRAY
   and HvMAX, changing the bucket array means moving it too. */
#define HvAUX(hv)     ((struct xpvhv_aux *)&(HvARRAY(hv)[HvMAX(hv) + 1]))
#define HvNAME_HEK(hv) (SvOOK(hv) ? HvAUX(hv)->xhv_name : NULL)
#define HvNAME_get(hv) \
    ((SvOOK(hv) && HvAUX(hv)->xhv_name) ? HEK_KEY(HvAUX(hv)->xhv_name) : NULL)
/* Gives 0 for a hash without a name, so test HvNAME_get when an empty name and no name must be
   told apart. */
#define HvNAMELEN_get(hv) \
    ((SvOOK(hv) && HvAUX(hv)->xhv_name) ? HEK_LEN(HvAUX(hv)->xhv_name) : 0)
#define HvNAME(hv)    HvNAME_get(hv)
#define HvNAMEUTF8(hv) \
    ((SvOOK(hv) && HvAUX(hv)->xhv_name) ? HEK_UTF8(HvAUX(hv)->xhv_name) : 0)
#define HvAMAGIC(hv)  (SvFLAGS(hv) & SVf_AMAGIC)

/* ---- globs ---- */
#define GvGP(gv)       ((gv)->sv_u.svu_gp)
#define GvGP_set(gv, gp) ((gv)->sv_u.svu_gp = (gp))
/* A glob keeps its flags in the CUR field, so SvCUR on a glob reads flags and SvCUR_set would
   overwrite them. */
#define GvFLAGS(gv)    (((XPVGV *)SvANY(gv))->xpv_cur)
#define GvSTASH(gv)    (((XPVGV *)SvANY(gv))->xnv_u.xgv_stash)
/* The name record is followed by GvNAME_get and GvNAMELEN_get without a null test, so it must be
   in place before either is used. */
#define GvNAME_HEK(gv) (((XPVGV *)SvANY(gv))->xiv_u.xivu_namehek)
#define GvNAME_get(gv) HEK_KEY(GvNAME_HEK(gv))
#define GvNAMELEN_get(gv) HEK_LEN(GvNAME_HEK(gv))
#define GvNAME(gv)     GvNAME_get(gv)
#define GvNAMELEN(gv)  GvNAMELEN_get(gv)
#define isGV(gv)       (SvTYPE(gv) == SVt_PVGV)
/* The type alone is not enough: a PVLV may or may not hold a glob, and SVpgv_GP shares its bit
   with SCREAM. Requiring the private string bit to be off separates a glob from a studied string.
   Follow GvGP only when this holds. */
#define isGV_with_GP(pwadak) \
    (((SvFLAGS(pwadak) & (SVp_POK | SVpgv_GP)) == SVpgv_GP) && \
     (SvTYPE(pwadak) == SVt_PVGV || SvTYPE(pwadak) == SVt_PVLV))
#define isGV_with_GP_on(gv)  (SvFLAGS(gv) |= SVpgv_GP)
#define isGV_with_GP_off(gv) (SvFLAGS(gv) &= ~SVpgv_GP)

/* ---- code values ---- */
#define CvSTASH(cv)    (((XPVCV *)SvANY(cv))->xcv_stash)   /* COMP_STASH */
#define CvSTART(cv)    (((XPVCV *)SvANY(cv))->xcv_start_u.xcv_start)
#define CvROOT(cv)     (((XPVCV *)SvANY(cv))->xcv_root_u.xcv_root)
/* Reads the same word as CvROOT, so a non-null CvROOT does not by itself show that the sub has an
   op tree. */
#define CvXSUB(cv)     (((XPVCV *)SvANY(cv))->xcv_root_u.xcv_xsub)
#define CvXSUBANY(cv)  (((XPVCV *)SvANY(cv))->xcv_start_u.xcv_xsubany)
#define CvGV(cv)       (((XPVCV *)SvANY(cv))->xcv_gv)
#define CvFILE(cv)     (((XPVCV *)SvANY(cv))->xcv_file)
/* Uses the 32-bit member of the IV slot, so SvIV_set on a sub would overwrite its call depth. */
#define CvDEPTH(cv)    (((XPVCV *)SvANY(cv))->xiv_u.xivu_i32)
#define CvPADLIST(cv)  (((XPVCV *)SvANY(cv))->xcv_padlist)
#define CvOUTSIDE(cv)  (((XPVCV *)SvANY(cv))->xcv_outside)
#define CvOUTSIDE_SEQ(cv) (((XPVCV *)SvANY(cv))->xcv_outside_seq)
#define CvFLAGS(cv)    (((XPVCV *)SvANY(cv))->xcv_flags)

#define CVf_METHOD      0x0001
#define CVf_LOCKED      0x0002
#define CVf_LVALUE      0x0004
#define CVf_WEAKOUTSIDE 0x0010
#define CVf_CLONE       0x0020
#define CVf_CLONED      0x0040
#define CVf_ANON        0x0080
#define CVf_UNIQUE      0x0100
#define CVf_NODEBUG     0x0200
#define CVf_CONST       0x0400
#define CVf_ISXSUB      0x0800

#define CvISXSUB(cv)   (CvFLAGS(cv) & CVf_ISXSUB)
#define CvANON(cv)     (CvFLAGS(cv) & CVf_ANON)
#define CvCLONE(cv)    (CvFLAGS(cv) & CVf_CLONE)
#define CvCLONED(cv)   (CvFLAGS(cv) & CVf_CLONED)
#define CvCONST(cv)    (CvFLAGS(cv) & CVf_CONST)
#define CvUNIQUE(cv)   (CvFLAGS(cv) & CVf_UNIQUE)
#define CvWEAKOUTSIDE(cv) (CvFLAGS(cv) & CVf_WEAKOUTSIDE)
#define CvMETHOD(cv)   (CvFLAGS(cv) & CVf_METHOD)
#define CvLVALUE(cv)   (CvFLAGS(cv) & CVf_LVALUE)
#define CvNODEBUG(cv)  (CvFLAGS(cv) & CVf_NODEBUG)

#define FmLINES(fm)    (((XPVFM *)SvANY(fm))->xiv_u.xivu_iv)

/* ---- I/O handles ---- */
#define IoIFP(io)       (((XPVIO *)SvANY(io))->xio_ifp)
#define IoOFP(io)       (((XPVIO *)SvANY(io))->xio_ofp)
#define IoDIRP(io)      (((XPVIO *)SvANY(io))->xio_dirpu.xiou_dirp)
#define IoANY(io)       (((XPVIO *)SvANY(io))->xio_dirpu.xiou_any)
#define IoLINES(io)     (((XPVIO *)SvANY(io))->xiv_u.xivu_iv)
#define IoPAGE(io)      (((XPVIO *)SvANY(io))->xio_page)
#define IoPAGE_LEN(io)  (((XPVIO *)SvANY(io))->xio_page_len)
#define IoLINES_LEFT(io) (((XPVIO *)SvANY(io))->xio_lines_left)
#define IoTOP_NAME(io)  (((XPVIO *)SvANY(io))->xio_top_name)
#define IoTOP_GV(io)    (((XPVIO *)SvANY(io))->xio_top_gv)
#define IoFMT_NAME(io)  (((XPVIO *)SvANY(io))->xio_fmt_name)
#define IoFMT_GV(io)    (((XPVIO *)SvANY(io))->xio_fmt_gv)
#define IoBOTTOM_NAME(io) (((XPVIO *)SvANY(io))->xio_bottom_name)
#define IoBOTTOM_GV(io) (((XPVIO *)SvANY(io))->xio_bottom_gv)
#define IoTYPE(io)      (((XPVIO *)SvANY(io))->xio_type)
#define IoFLAGS(io)     (((XPVIO *)SvANY(io))->xio_flags)

#define IOf_ARGV      0x01  /* the ARGV handle of the diamond operator */
#define IOf_START     0x02
#define IOf_FLUSH     0x04  /* autoflush */
#define IOf_DIDTOP    0x08
#define IOf_UNTAINT   0x10
#define IOf_NOLINE    0x20
/* Check this before closing IoDIRP: closing a stream that belongs to someone else would leave its
   owner with a dead pointer. */
#define IOf_FAKE_DIRP 0x40  /* the directory stream is not ours to close */

#define IoTYPE_RDONLY   '<'
#define IoTYPE_WRONLY   '>'
#define IoTYPE_RDWR     '+'
#define IoTYPE_APPEND   'a'
#define IoTYPE_PIPE     '|'
#define IoTYPE_STD      '-'
#define IoTYPE_SOCKET   's'
#define IoTYPE_CLOSED   ' '
#define IoTYPE_IMPLICIT 'I'
#define IoTYPE_NUMERIC  '#'

/* ---- lvalue proxies ---- */
#define LvTYPE(lv)    (((XPVLV *)SvANY(lv))->xlv_type)
#define LvTARG(lv)    (((XPVLV *)SvANY(lv))->xlv_targ)
#define LvTARGOFF(lv) (((XPVLV *)SvANY(lv))->xlv_targoff)
#define LvTARGLEN(lv) (((XPVLV *)SvANY(lv))->xlv_targlen)

/* ---- compiled search strings ---- */
#define BmPREVIOUS(sv) (((XPVMG *)SvANY(sv))->xnv_u.xbm_s.xbm_previous)
/* The Bm fields before BmUSEFUL are stored in the NV slot and BmUSEFUL in the IV slot. A compiled
   search string therefore cannot cache a number: SvNV_set or SvIV_set would corrupt its search
   data. */
#define BmFLAGS(sv)    (((XPVMG *)SvANY(sv))->xnv_u.xbm_s.xbm_flags)
#define BmRARE(sv)     (((XPVMG *)SvANY(sv))->xnv_u.xbm_s.xbm_rare)
#define BmUSEFUL(sv)   (((XPVMG *)SvANY(sv))->xiv_u.xivu_i32)

/* ---- the OOK offset, kept just before the string ---- */
#define SvOOK_offset(sv, offset) do {                               \
        (offset) = ((U8 *)SvPVX(sv))[-1];                           \
        if (!(offset))                                              \
            memcpy(&(offset), SvPVX(sv) - 1 - sizeof(STRLEN), sizeof(STRLEN)); \
    } while (0)

/* record the offset of a moved string start in the bytes before it */
#define SvOOK_offset_store(pvx, offset) do {                        \
        const STRLEN ook_off_ = (offset);                           \
        if (ook_off_ < 256) {                                       \
            ((U8 *)(pvx))[-1] = (U8)ook_off_;                       \
        } else {                                                    \
            ((U8 *)(pvx))[-1] = 0;                                  \
            memcpy((pvx) - 1 - sizeof(STRLEN), &ook_off_, sizeof(STRLEN)); \
        }                                                           \
    } while (0)

/* ---- the scalar functions ---- */

/* heads, bodies, arenas */
SV *Zarn_newSV(STRLEN len);
SV *Zarn_newSV_type(svtype type);
void Zarn_sv_upgrade(SV *sv, svtype new_type);
char *Zarn_sv_grow(SV *sv, STRLEN newlen);
/* The return value is there so that the call can stand after && in SvOOK_off, which discards it. */
int Zarn_sv_backoff(SV *sv);
void Zarn_offer_nice_chunk(void *chunk, U32 chunk_size);
void *Zarn_get_arena(size_t arena_size, U32 misc);
I32 Zarn_sv_clean_objs(void);
I32 Zarn_sv_clean_all(void);
void Zarn_sv_free_arenas(void);
void Zarn_sv_report_used(void);
void *Zarn_new_body(svtype type);        /* pop a body of the type's arena */
void Zarn_del_body(svtype type, void *body); /* push it back (at its allocation address) */
/* pointer-table entries: carved from the arenas of row 2 */
void *Zarn_new_ptr_tbl_ent(size_t size);
void Zarn_del_ptr_tbl_ent(void *ent);

/* reference counts and destruction */
SV *Zarn_sv_newref(SV *sv);
void Zarn_sv_free(SV *sv);
/* Called by Zarn_SvREFCNT_dec with the count already stored as 0. Zarn_sv_free is what that helper
   calls when the count was 0 before. */
void Zarn_sv_free2(SV *sv);
void Zarn_sv_clear(SV *sv);
void Zarn_sv_replace(SV *sv, SV *nsv);
bool Zarn_sv_destroyable(SV *sv);

/* constructors and temporaries */
SV *Zarn_newSVpv(const char *s, STRLEN len);
SV *Zarn_newSVpvn(const char *s, STRLEN len);
SV *Zarn_newSVpvn_flags(const char *s, STRLEN len, U32 flags);
SV *Zarn_newSVhek(const HEK *hek);
SV *Zarn_newSVhek_copy(const HEK *hek);
/* The value Zarn_newSVhek makes of a shared key, as a temporary, laid
 * out in the caller's head and body instead of new ones, for a copy that
 * only reads it (the key record outlives the copy); false, with nothing
 * done, for a key it would make something else of.  In line: it stands
 * for a value made at each step of a walk. */
static inline bool
Zarn_hek_key_view(const HEK *hek, SV *head, XPV *body)
{
    /* The length test has to come first: a key with length HEf_SVKEY has no flag byte where
       HEK_FLAGS would look. Keys marked WASUTF8, REHASH or UNSHARED are turned down, and the
       caller must then build a real value. */
    if (HEK_LEN(hek) == HEf_SVKEY || (HEK_FLAGS(hek) & (HVhek_WASUTF8 | HVhek_REHASH | HVhek_UNSHARED)))
        return false;
    /* The caller's body may hold leftovers, so every XPV field is written here, including the NV
       that a string does not use. */
    body->xnv_u.xnv_nv = 0;
    body->xpv_cur = (STRLEN)HEK_LEN(hek);
    /* Zero length says the buffer is not owned, so SvPV_free on this view would leave the key
       record's bytes alone. */
    body->xpv_len = 0;
    head->sv_any = body;
    /* The head is the caller's storage, not an arena head. The count must not be taken to 0, as
       Zarn_SvREFCNT_dec would then hand this memory to Zarn_sv_free2. */
    head->sv_refcnt = 1;
    /* READONLY with FAKE makes SvIsCOW_shared_hash true, so code reading the view can use
       SvSHARED_HASH. TEMP marks it as a temporary. */
    head->sv_flags = SVt_PV | SVf_READONLY | SVf_FAKE | SVf_POK | SVp_POK | SVs_TEMP
                     | (HEK_UTF8(hek) ? SVf_UTF8 : 0);
    /* Points into the key record itself and copies nothing. The view is valid only as long as the
       record is, and SvSHARED_HEK_FROM_PV can step back from this address to the record. */
    head->sv_u.svu_pv = (char *)HEK_KEY(hek);
    return true;
}

SV *Zarn_newSVpvn_share(const char *s, I32 len, U32 hash);
SV *Zarn_newSVpvf(const char *pat, ...);
SV *Zarn_vnewSVpvf(const char *pat, va_list *args);
SV *Zarn_newSViv(IV i);
SV *Zarn_newSVuv(UV u);
SV *Zarn_newSVnv(NV n);
SV *Zarn_newRV_noinc(SV *sv);
SV *Zarn_newRV(SV *sv);
SV *Zarn_newSVsv(SV *old);
SV *Zarn_newSVrv(SV *rv, const char *classname);
SV *Zarn_sv_newmortal(void);
SV *Zarn_sv_mortalcopy(SV *oldsv);
SV *Zarn_sv_2mortal(SV *sv);
/* Joining s with empty literals makes the compiler reject anything but a string literal, for which
   sizeof gives the true size: "abc" has size 4, less 1 for the NUL, so 3. A NUL inside the literal
   is counted as text. */
#define newSVpvs(s)  Zarn_newSVpvn("" s "", sizeof(s) - 1)
#define newSVpvs_flags(s, f) Zarn_newSVpvn_flags("" s "", sizeof(s) - 1, f)
#define newSVpvn_utf8(s, len, u) Zarn_newSVpvn_flags(s, len, (u) ? SVf_UTF8 : 0)
#define newSVpvs_share(s) Zarn_newSVpvn_share("" s "", sizeof(s) - 1, 0)
#define sv_2mortal(sv) Zarn_sv_2mortal(sv)
#define sv_newmortal() Zarn_sv_newmortal()

/* numeric conversions */
void Zarn_sv_setiv(SV *sv, IV num);
void Zarn_sv_setuv(SV *sv, UV num);
void Zarn_sv_setnv(SV *sv, NV num);
void Zarn_sv_setiv_mg(SV *sv, IV i);
void Zarn_sv_setuv_mg(SV *sv, UV u);
void Zarn_sv_setnv_mg(SV *sv, NV num);
IV Zarn_sv_2iv_flags(SV *sv, I32 flags);
UV Zarn_sv_2uv_flags(SV *sv, I32 flags);
IV Zarn_sv_2iv(SV *sv);
UV Zarn_sv_2uv(SV *sv);
NV Zarn_sv_2nv(SV *sv);
SV *Zarn_sv_2num(SV *sv);
bool Zarn_sv_2bool(SV *sv);
IV Zarn_sv_iv(SV *sv);
UV Zarn_sv_uv(SV *sv);
NV Zarn_sv_nv(SV *sv);

/* string conversions and UTF-8 state */
char *Zarn_sv_2pv_flags(SV *sv, STRLEN *lp, I32 flags);
char *Zarn_sv_2pv(SV *sv, STRLEN *lp);
char *Zarn_sv_2pv_nolen(SV *sv);
char *Zarn_sv_2pvbyte(SV *sv, STRLEN *lp);
char *Zarn_sv_2pvbyte_nolen(SV *sv);
char *Zarn_sv_2pvutf8(SV *sv, STRLEN *lp);
char *Zarn_sv_2pvutf8_nolen(SV *sv);
void Zarn_sv_copypv(SV *dsv, SV *ssv);
/* Zarn_SvPV_force_nolen_inline passes a null lp, so an implementation has to allow for a caller
   that does not want the length. */
char *Zarn_sv_pvn_force_flags(SV *sv, STRLEN *lp, I32 flags);
char *Zarn_sv_pvn_force(SV *sv, STRLEN *lp);
char *Zarn_sv_pvbyten_force(SV *sv, STRLEN *lp);
char *Zarn_sv_pvutf8n_force(SV *sv, STRLEN *lp);
STRLEN Zarn_sv_utf8_upgrade_flags_grow(SV *sv, I32 flags, STRLEN extra);
STRLEN Zarn_sv_utf8_upgrade(SV *sv);
bool Zarn_sv_utf8_downgrade(SV *sv, bool fail_ok);
void Zarn_sv_utf8_encode(SV *sv);
bool Zarn_sv_utf8_decode(SV *sv);
char *Zarn_sv_recode_to_utf8(SV *sv, SV *encoding);
void Zarn_report_uninit(const SV *uninit_sv);
/* the encoding pragma's object, or null */
extern SV *ZN_encoding;
bool Zarn_sv_cat_decode(SV *dsv, SV *encoding, SV *ssv, int *offset, char *tstr, int tlen);
char *Zarn_sv_pv(SV *sv);
char *Zarn_sv_pvn(SV *sv, STRLEN *lp);
char *Zarn_sv_pvn_nomg(SV *sv, STRLEN *lp);
char *Zarn_sv_pvbyte(SV *sv);
char *Zarn_sv_pvbyten(SV *sv, STRLEN *lp);
char *Zarn_sv_pvutf8(SV *sv);
char *Zarn_sv_pvutf8n(SV *sv, STRLEN *lp);

/* assignment and string editing */
void Zarn_sv_setsv_flags(SV *dsv, SV *ssv, I32 flags);
/* A plain string of its own (no magic, not a shared key or a temporary)
 * copied onto a new head that holds nothing yet, as the general copy
 * would; false, nothing done, for anything else. */
bool Zarn_sv_setsv_fresh_string(SV *dstr, SV *sstr);
void Zarn_sv_setsv(SV *dsv, SV *ssv);
void Zarn_sv_setsv_mg(SV *dsv, SV *ssv);
void Zarn_sv_setpvn(SV *sv, const char *ptr, STRLEN len);
void Zarn_sv_setpvn_mg(SV *sv, const char *ptr, STRLEN len);
void Zarn_sv_setpv(SV *sv, const char *ptr);
void Zarn_sv_setpv_mg(SV *sv, const char *ptr);
void Zarn_sv_usepvn_flags(SV *sv, char *ptr, STRLEN len, U32 flags);
void Zarn_sv_usepvn(SV *sv, char *ptr, STRLEN len);
void Zarn_sv_usepvn_mg(SV *sv, char *ptr, STRLEN len);
void Zarn_sv_catpvn_flags(SV *dsv, const char *sstr, STRLEN len, I32 flags);
void Zarn_sv_catpvn(SV *dsv, const char *sstr, STRLEN len);
void Zarn_sv_catpvn_mg(SV *sv, const char *ptr, STRLEN len);
void Zarn_sv_catsv_flags(SV *dsv, SV *ssv, I32 flags);
void Zarn_sv_catsv(SV *dsv, SV *ssv);
void Zarn_sv_catsv_mg(SV *dsv, SV *ssv);
void Zarn_sv_catpv(SV *sv, const char *ptr);
void Zarn_sv_catpv_mg(SV *sv, const char *ptr);
void Zarn_sv_insert_flags(SV *bigstr, STRLEN offset, STRLEN len, const char *little, STRLEN littlelen, U32 flags);
void Zarn_sv_insert(SV *bigstr, STRLEN offset, STRLEN len, const char *little, STRLEN littlelen);
void Zarn_sv_chop(SV *sv, const char *ptr);
void Zarn_sv_force_normal_flags(SV *sv, U32 flags);
void Zarn_sv_force_normal(SV *sv);
void Zarn_sv_reset(const char *s, HV *stash);
IO *Zarn_sv_2io(SV *sv);
CV *Zarn_sv_2cv(SV *sv, HV **st, GV **gvp, I32 lref);
I32 Zarn_sv_true(SV *sv);
#define sv_setpvs(sv, s) Zarn_sv_setpvn(sv, "" s "", sizeof(s) - 1)
#define sv_catpvs(sv, s) Zarn_sv_catpvn_flags(sv, "" s "", sizeof(s) - 1, SV_GMAGIC)

/* references, blessing, weak references */
SV *Zarn_sv_setref_pv(SV *rv, const char *classname, void *pv);
SV *Zarn_sv_setref_iv(SV *rv, const char *classname, IV iv);
SV *Zarn_sv_setref_uv(SV *rv, const char *classname, UV uv);
SV *Zarn_sv_setref_nv(SV *rv, const char *classname, NV nv);
SV *Zarn_sv_setref_pvn(SV *rv, const char *classname, const char *pv, STRLEN n);
SV *Zarn_sv_bless(SV *sv, HV *stash);
const char *Zarn_sv_reftype(const SV *sv, int ob);
SV *Zarn_sv_ref(SV *dst, const SV *sv, int ob);
int Zarn_sv_isobject(SV *sv);
int Zarn_sv_isa(SV *sv, const char *name);
void Zarn_sv_unref_flags(SV *ref, U32 flags);
void Zarn_sv_unref(SV *sv);
SV *Zarn_sv_rvweaken(SV *sv);
void Zarn_sv_add_backref(SV *tsv, SV *sv);
/* remove sv from the back-references of its referent tsv (a weak
 * reference or a glob in a stash going away); used by the destructor */
void Zarn_sv_del_backref(SV *tsv, SV *sv);
int Zarn_sv_kill_backrefs(SV *sv, AV *av);
void Zarn_sv_untaint(SV *sv);
bool Zarn_sv_tainted(SV *sv);
void Zarn_sv_taint(SV *sv);

/* magic records on values */
MAGIC *Zarn_sv_magicext(SV *sv, SV *obj, int how, const MGVTBL *vtbl, const char *name, I32 namlen);
void Zarn_sv_magic(SV *sv, SV *obj, int how, const char *name, I32 namlen);
int Zarn_sv_unmagic(SV *sv, int type);

/* formatted output */
void Zarn_sv_vcatpvfn(SV *sv, const char *pat, STRLEN patlen, va_list *args, SV **svargs, I32 svmax, bool *maybe_tainted);
void Zarn_sv_vsetpvfn(SV *sv, const char *pat, STRLEN patlen, va_list *args, SV **svargs, I32 svmax, bool *maybe_tainted);
void Zarn_sv_setpvf(SV *sv, const char *pat, ...);
void Zarn_sv_vsetpvf(SV *sv, const char *pat, va_list *args);
void Zarn_sv_setpvf_mg(SV *sv, const char *pat, ...);
void Zarn_sv_vsetpvf_mg(SV *sv, const char *pat, va_list *args);
void Zarn_sv_catpvf(SV *sv, const char *pat, ...);
void Zarn_sv_vcatpvf(SV *sv, const char *pat, va_list *args);
void Zarn_sv_catpvf_mg(SV *sv, const char *pat, ...);
void Zarn_sv_vcatpvf_mg(SV *sv, const char *pat, va_list *args);
void Zarn_sv_setpviv(SV *sv, IV num);
void Zarn_sv_setpviv_mg(SV *sv, IV iv);

/* comparison, collation, increment */
I32 Zarn_sv_eq(SV *sv1, SV *sv2);
I32 Zarn_sv_cmp(SV *sv1, SV *sv2);
I32 Zarn_sv_cmp_locale(SV *sv1, SV *sv2);
char *Zarn_sv_collxfrm(SV *sv, STRLEN *nxp);
void Zarn_sv_inc(SV *sv);
void Zarn_sv_dec(SV *sv);

/* lengths and the UTF-8 position cache */
STRLEN Zarn_sv_len(SV *sv);
STRLEN Zarn_sv_len_utf8(SV *sv);
STRLEN Zarn_sv_pos_u2b_flags(SV *sv, STRLEN uoffset, STRLEN *lenp, U32 flags);
void Zarn_sv_pos_u2b(SV *sv, I32 *offsetp, I32 *lenp);
void Zarn_sv_pos_b2u(SV *sv, I32 *offsetp);

/* reading records */
char *Zarn_sv_gets(SV *sv, ZarnIO *fp, I32 append);

/* class membership, dumps, display */
bool Zarn_sv_derived_from(SV *sv, const char *name);
bool Zarn_sv_does(SV *sv, const char *name);
void Zarn_sv_dump(SV *sv);
char *Zarn_sv_peek(SV *sv);
char *Zarn_sv_uni_display(SV *dsv, SV *ssv, STRLEN pvlim, UV flags);

/* hooks that do nothing in a build without threads */
void Zarn_sv_nosharing(SV *sv);
void Zarn_sv_nolocking(SV *sv);
void Zarn_sv_nounlocking(SV *sv);

/* ---- inline helpers behind the macros above ---- */
static inline SV *Zarn_SvREFCNT_inc(SV *sv)
{
    /* A null pointer passes through unchanged, so the result of a lookup that may find nothing can
       be wrapped directly. */
    if (sv)
        SvREFCNT(sv)++;
    return sv;
}

static inline SV *Zarn_SvREFCNT_inc_NN(SV *sv)
{
    SvREFCNT(sv)++;
    return sv;
}

static inline void Zarn_SvREFCNT_dec(SV *sv)
{
    if (sv) {
        /* The count is read once and decides between three cases: 2 becomes 1 and the value lives
           on, 1 becomes 0 and the value is destroyed, and 0 goes to the special case below instead
           of wrapping round to 0xffffffff. */
        const U32 rc = SvREFCNT(sv);
        if (rc > 1) {
            SvREFCNT(sv) = rc - 1;
        } else if (rc == 1) {
            /* Stored before the call, so destruction starts with the count at 0 and not at 1. */
            SvREFCNT(sv) = 0;
            Zarn_sv_free2(sv);
        } else {
            Zarn_sv_free(sv);   /* already 0: warns or resets an immortal */
        }
    }
}

/* The stores of the copy below once its checks hold; `drop` names target
 * flags cleared besides (a lexical's stale mark, when it is introduced). */
static inline __attribute__((always_inline)) void Zarn_sv_store_bodyless(SV *dstr, SV *sstr, U32 drop)
{
    /* Both flag words are read before anything is stored, and each branch writes the target's
       flags once, in full. */
    const U32 sf = SvFLAGS(sstr);
    const U32 df = SvFLAGS(dstr);
    /* What survives is the target's own state, such as pad and temporary marks. For a lexical
       integer with flags 0x00041102 (PADMY, IOK, its private bit, type 2) this leaves 0x00040000.
       THINKFIRST bits are not masked out, which is why the caller must have ruled them out. */
    const U32 kept = df & ~(U32)(SVTYPEMASK | SVf_OK | SVf_IVisUV | SVf_UTF8 | drop);
    if (sf & SVf_IOK) {
        /* Needed when the target was SVt_NULL and had no body pointer yet. For a target that is
           already SVt_IV it stores the same address again. */
        SvANY(dstr) = ZN_BODYLESS_IV(dstr);
        dstr->sv_u.svu_iv = sstr->sv_u.svu_iv;
        /* The unsigned mark is copied with the integer: without it, 0xffffffff would turn from
           4294967295 into -1 in the copy. */
        SvFLAGS(dstr) = kept | SVt_IV | SVf_IOK | SVp_IOK | (sf & SVf_IVisUV);
    } else if (sf & SVf_ROK) {
        SvANY(dstr) = ZN_BODYLESS_IV(dstr);
        SV *const referent = sstr->sv_u.svu_rv;
        /* The copy owns a count of its own on the referent. The source's weak mark is not carried
           over, so copying a weak reference gives a strong one. */
        SvREFCNT(referent)++;
        dstr->sv_u.svu_rv = referent;
        SvFLAGS(dstr) = kept | SVt_IV | SVf_ROK;
    } else {
        /* The source is undef. The target keeps its type and body pointer, and an SVt_IV target
           may still have the old number in its slot, which no longer counts because the OK bits
           are gone. */
        SvFLAGS(dstr) = kept | (df & SVTYPEMASK);
    }
}

/* The commonest copy, inline: an integer, a reference or undef held in a
 * bodyless scalar, into a different scalar with no body or only the integer
 * slot.  Nothing is released, neither side has magic and the general copy
 * would not taint; false leaves everything to Zarn_sv_setsv_flags. */
static inline bool Zarn_sv_setsv_bodyless(SV *dstr, SV *sstr, U32 drop = 0)
{
    const U32 df = SvFLAGS(dstr);
    const U32 dt = df & SVTYPEMASK;
    /* A source of any other type may have a body or magic, and so is refused. A target that holds
       a reference has ROK, part of THINKFIRST, so no old referent is overwritten without being
       released. Copying onto itself is left to the general function. */
    if ((SvFLAGS(sstr) & SVTYPEMASK) != SVt_IV || (dt != SVt_NULL && dt != SVt_IV)
        || (df & (SVf_THINKFIRST | SVf_OOK)) || sstr == dstr)
        return false;
    Zarn_sv_store_bodyless(dstr, sstr, drop);
    return true;
}

static inline char *Zarn_SvGROW_inline(SV *sv, STRLEN len)
{
    /* Compares against the allocated size, not CUR, so len must include room for the NUL: 11 for
       ten bytes of text. Growing may move the string, so use the returned pointer and reload any
       others into it. */
    return SvLEN(sv) < len ? Zarn_sv_grow(sv, len) : SvPVX(sv);
}

static inline IV Zarn_SvIV_inline(SV *sv, I32 flags)
{
    /* Requires public IOK, so a value with just the private bit takes the slow path. The slot is
       returned as it stands: an unsigned value above the IV range comes back negative, and SvIsUV
       is how a caller finds out. */
    return SvIOK(sv) ? SvIVX(sv) : Zarn_sv_2iv_flags(sv, flags);
}

static inline UV Zarn_SvUV_inline(SV *sv, I32 flags)
{
    /* The sign is not looked at here either: a stored -1 is returned as the highest UV. */
    return SvIOK(sv) ? SvUVX(sv) : Zarn_sv_2uv_flags(sv, flags);
}

static inline NV Zarn_SvNV_inline(SV *sv)
{
    return SvNOK(sv) ? SvNVX(sv) : Zarn_sv_2nv(sv);
}

static inline char *Zarn_SvPV_nolen_inline(SV *sv, I32 flags)
{
    /* The null length pointer tells the conversion that the caller does not want the length. The
       other nolen helpers below do the same. */
    return ZN_SvPV_POK(sv) ? SvPVX(sv) : Zarn_sv_2pv_flags(sv, 0, flags);
}

static inline char *Zarn_SvPV_force_nolen_inline(SV *sv, I32 flags)
{
    return ZN_SvPV_FORCE_OK(sv) ? SvPVX(sv) : Zarn_sv_pvn_force_flags(sv, 0, flags);
}

static inline char *Zarn_SvPVutf8_nolen_inline(SV *sv)
{
    return ZN_SvPV_UTF8_OK(sv) ? SvPVX(sv) : Zarn_sv_2pvutf8(sv, 0);
}

static inline char *Zarn_SvPVbyte_nolen_inline(SV *sv)
{
    return ZN_SvPV_BYTE_OK(sv) ? SvPVX(sv) : Zarn_sv_2pvbyte(sv, 0);
}

static inline bool Zarn_SvTRUE_inline(SV *sv)
{
    /* A null pointer counts as false, so callers need not test for it first. */
    if (!sv)
        return false;
    /* The string decides before any number does, so "0.0" and "00" are true although their numeric
       value is 0. */
    if (SvPOK(sv)) {
        const STRLEN cur = SvCUR(sv);
        /* Only "" and "0" are false. The first byte is read only when the length is exactly 1, so
           an empty string is never looked into. */
        return cur > 1 || (cur == 1 && *SvPVX(sv) != '0');
    }
    /* Works for unsigned values as well, since it matters only whether any bit is set. */
    if (SvIOK(sv))
        return SvIVX(sv) != 0;
    /* A NaN compares unequal to 0.0 and so is true; negative zero compares equal and is false. */
    if (SvNOK(sv))
        return SvNVX(sv) != 0.0;
    /* Reached by undef, by references and by values that have only private flags. Overloaded
       objects also come this way, being references. */
    return Zarn_sv_2bool(sv);
}

ZN_END_EXTERN_C

#endif /* ZARN_SV_H */

/* cop.h: the statement op.
 *
 * A COP starts with the common op header and carries what a statement
 * needs at run time: its line, package, file glob, hints, compile sequence
 * number, warnings mask and hints chain (which also holds the label).
 * 48 bytes on this build.
 */
#ifndef ZARN_COP_H
#define ZARN_COP_H

ZN_START_EXTERN_C

struct refcounted_he;

struct cop {
    BASEOP
    U32 cop_line;
    HV *cop_stash;                      /* package */
    GV *cop_filegv;                     /* counted: the glob "_<" FILE */
    U32 cop_hints;                      /* copy of ZN_hints */
    U32 cop_seq;                        /* compile sequence number */
    STRLEN *cop_warnings;               /* pWARN_* or an owned mask */
    struct refcounted_he *cop_hints_hash; /* counted */
};

#if UINTPTR_MAX == 0xffffffffu
static_assert(sizeof(COP) == 48, "statement op record");
#endif

/* The three special warnings masks; anything else is an owned block of
 * a 32-bit length and that many bytes. */
#ifndef pWARN_STD
#  define pWARN_STD     ((STRLEN *)0)
#  define pWARN_ALL     ((STRLEN *)4)
#  define pWARN_NONE    ((STRLEN *)8)
#endif
#define specialWARN(x)  ((x) == pWARN_STD || (x) == pWARN_ALL || (x) == pWARN_NONE)

#define CopLINE(c)              ((c)->cop_line)
#define CopLINE_set(c, l)       ((c)->cop_line = (U32)(l))
#define CopLINE_inc(c)          (++(c)->cop_line)
#define CopLINE_dec(c)          (--(c)->cop_line)
#define CopSTASH(c)             ((c)->cop_stash)
#define CopSTASH_set(c, hv)     ((c)->cop_stash = (hv))
#define CopSTASH_eq(c, hv)      ((c)->cop_stash == (hv))
#define CopFILEGV(c)            ((c)->cop_filegv)
/* no count change: the caller manages the glob's reference */
#define CopFILEGV_set(c, gv)    ((c)->cop_filegv = (gv))
#define CopFILESV(c)            (CopFILEGV(c) ? GvSV(CopFILEGV(c)) : (SV *)0)
#define CopFILE(c)              (CopFILEGV(c) && GvSV(CopFILEGV(c)) \
                                 ? SvPVX(GvSV(CopFILEGV(c))) : (char *)0)
#define CopHINTS_get(c)         ((c)->cop_hints)
#define CopHINTS_set(c, h)      ((c)->cop_hints = (U32)(h))
#define CopSEQ(c)               ((c)->cop_seq)
#define CopWARNINGS(c)          ((c)->cop_warnings)
#define CopHINTHASH(c)          ((c)->cop_hints_hash)

ZN_END_EXTERN_C

#endif /* ZARN_COP_H */

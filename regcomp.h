/* regcomp.h: node layouts of the compiled program, the node tables, the
 * class-node layout and the compile state.  Node numbers come from the
 * generated regnodes.h (tools/regnodes.txt). */
#ifndef ZARN_REGCOMP_H
#define ZARN_REGCOMP_H

#include "regnodes.h"

ZN_START_EXTERN_C

/* A node head is one 4-byte unit; extra units follow it. */
struct regnode {
    U8 flags;
    U8 type;
    U16 next_off;
};

typedef struct regnode_1 {          /* one 32-bit argument */
    U8 flags;
    U8 type;
    U16 next_off;
    U32 arg1;
} regnode_1;

typedef struct regnode_2 {          /* the CURLY family: counts */
    U8 flags;
    U8 type;
    U16 next_off;
    U16 arg1;                       /* min_count */
    U16 arg2;                       /* max_count */
} regnode_2;

typedef struct regnode_2L {         /* GOSUB */
    U8 flags;
    U8 type;
    U16 next_off;
    U32 arg1;
    I32 arg2;
} regnode_2L;

typedef struct regnode_string {     /* EXACT family */
    U8 str_len;
    U8 type;
    U16 next_off;
    char string[1];
} regnode_string;

#define ANYOF_BITMAP_SIZE 32
#define ANYOF_CLASSBITMAP_SIZE 4

typedef struct regnode_charclass {
    U8 flags;
    U8 type;
    U16 next_off;
    U32 arg1;
    char bitmap[ANYOF_BITMAP_SIZE];
} regnode_charclass;

typedef struct regnode_charclass_class {
    U8 flags;
    U8 type;
    U16 next_off;
    U32 arg1;
    char bitmap[ANYOF_BITMAP_SIZE];
    char classflags[ANYOF_CLASSBITMAP_SIZE];
} regnode_charclass_class;

#define REG_INFTY 32767

/* Short accessors, for the engine's own sources only: the names are too
 * common to put in every file that includes the umbrella header. */
#ifdef ZARN_REGCOMP_INTERNAL
#define OP(p)          ((p)->type)
#define FLAGS(p)       ((p)->flags)
#define NEXT_OFF(p)    ((p)->next_off)
#define NODE_ALIGN_FILL(node) ((node)->flags = 0xde)
#define ARG(p)         (((regnode_1 *)(p))->arg1)
#define ARG1(p)        (((regnode_2 *)(p))->arg1)
#define ARG2(p)        (((regnode_2 *)(p))->arg2)
#define ARG2L(p)       (((regnode_2L *)(p))->arg2)
#define ARG_SET(p, v)  (ARG(p) = (U32)(v))
#define ARG1_SET(p, v) (ARG1(p) = (U16)(v))
#define ARG2_SET(p, v) (ARG2(p) = (U16)(v))
#define ARG2L_SET(p, v) (ARG2L(p) = (I32)(v))
#define STR_LEN(p)     (((regnode_string *)(p))->str_len)
#define STRING(p)      (((regnode_string *)(p))->string)
#define OPERAND(p)     (((regnode *)(p)) + 1)
#define NODE_STEP_REGNODE 1
#define NEXTOPER(p)    ((p) + NODE_STEP_REGNODE)
#define PREVOPER(p)    ((p) - NODE_STEP_REGNODE)
#endif /* ZARN_REGCOMP_INTERNAL */

/* units of a string of len bytes (head not counted) */
#define STR_UNITS(len) (((len) + sizeof(regnode) - 1) / sizeof(regnode))

/* the program of a pattern: unit 0 is the magic unit */
#define RXi_PROGRAM(ri) ((regnode *)(ri)->program_units)

/* ANYOF node flags */
#define ANYOF_FL_LOCALE       0x01
#define ANYOF_FL_FOLD         0x02
#define ANYOF_FL_INVERT       0x04
#define ANYOF_FL_CLASS        0x08
#define ANYOF_FL_EOS          0x10
#define ANYOF_FL_UNICODE      0x20
#define ANYOF_FL_UNICODE_ALL  0x40
#define ANYOF_FL_LARGE        0x80
#define ANYOF_FL_RUNTIME      0x0f

#define ANYOF_SKIP_UNITS      10    /* the emitter's 11 units less the head */
#define ANYOF_CLASS_SKIP_UNITS 11

/* class numbers */
#define ANYOF_ALNUM     0
#define ANYOF_NALNUM    1
#define ANYOF_SPACE     2
#define ANYOF_NSPACE    3
#define ANYOF_DIGIT     4
#define ANYOF_NDIGIT    5
#define ANYOF_ALNUMC    6
#define ANYOF_NALNUMC   7
#define ANYOF_ALPHA     8
#define ANYOF_NALPHA    9
#define ANYOF_ASCII     10
#define ANYOF_NASCII    11
#define ANYOF_CNTRL     12
#define ANYOF_NCNTRL    13
#define ANYOF_GRAPH     14
#define ANYOF_NGRAPH    15
#define ANYOF_LOWER     16
#define ANYOF_NLOWER    17
#define ANYOF_PRINT     18
#define ANYOF_NPRINT    19
#define ANYOF_PUNCT     20
#define ANYOF_NPUNCT    21
#define ANYOF_UPPER     22
#define ANYOF_NUPPER    23
#define ANYOF_XDIGIT    24
#define ANYOF_NXDIGIT   25
#define ANYOF_PSXSPC    26
#define ANYOF_NPSXSPC   27
#define ANYOF_BLANK     28
#define ANYOF_NBLANK    29
#define ANYOF_MAX       32
#define ANYOF_VERTWS    33
#define ANYOF_NVERTWS   34
#define ANYOF_HORIZWS   35
#define ANYOF_NHORIZWS  36

#define ANYOF_BITMAP(p)          (((regnode_charclass *)(p))->bitmap)
#define ANYOF_BITMAP_BYTE(p, c)  (ANYOF_BITMAP(p)[((c) >> 3) & 31])
#define ANYOF_BIT(c)             (1 << ((c) & 7))
#define ANYOF_BITMAP_SET(p, c)   (ANYOF_BITMAP_BYTE(p, c) |= ANYOF_BIT(c))
#define ANYOF_BITMAP_CLEAR(p, c) (ANYOF_BITMAP_BYTE(p, c) &= ~ANYOF_BIT(c))
#define ANYOF_BITMAP_TEST(p, c)  (ANYOF_BITMAP_BYTE(p, c) & ANYOF_BIT(c))
#define ANYOF_CLASS(p)           (((regnode_charclass_class *)(p))->classflags)
#define ANYOF_CLASS_SET(p, n)    (ANYOF_CLASS(p)[(n) >> 3] |= (char)(1 << ((n) & 7)))
#define ANYOF_CLASS_TEST(p, n)   (ANYOF_CLASS(p)[(n) >> 3] & (1 << ((n) & 7)))

/* parser result bits */
#define NF_HASWIDTH   0x01
#define NF_SIMPLE     0x02
#define NF_SPSTART    0x04
#define NF_TRYAGAIN   0x08
#define NF_POSTPONED  0x10

/* seen bits of the compile state */
#define SEEN_ZERO_LEN           0x0001
#define SEEN_LOOKBEHIND         0x0002
#define SEEN_GPOS               0x0004
#define SEEN_EVAL               0x0008
#define SEEN_CANY               0x0010
#define SEEN_RECURSE            0x0020
#define SEEN_TOP_LEVEL_BRANCHES 0x0040
#define SEEN_VERBARG            0x0080
#define SEEN_CUTGROUP           0x0100
#define SEEN_RUN_ON_COMMENT     0x0200

/* One compilation. */
typedef struct reg_compile_state {
    U32 flags;
    char *precomp;
    REGEXP *rx_sv;
    regexp *rx;
    reg_program *rxi;
    char *start;
    char *end;
    char *parse;
    I32 whilem_seen;
    regnode *emit_start;
    regnode *emit_bound;
    regnode *emit;
    I32 naughty;
    I32 sawback;
    U32 seen;
    I32 size;
    I32 npar;
    I32 nestroot;
    I32 extralen;
    I32 seen_zerolen;
    I32 seen_evals;
    regnode **open_parens;
    regnode **close_parens;
    regnode *opend;
    I32 utf8;
    I32 orig_utf8;
    HV *paren_names;
    regnode **recurse;
    I32 recurse_count;
} reg_compile_state;

/* constant tables, indexed by node type */
extern const char *const ZN_reg_name[];
extern const U8 ZN_regkind[];
extern const U8 ZN_regarglen[];
extern const U8 ZN_reg_off_by_arg[];
extern const U8 ZN_simple[];
extern const U8 ZN_varies[];
extern const char *const ZN_reg_extflags_name[];
extern regnode ZN_regdummy;

ZN_END_EXTERN_C

#endif /* ZARN_REGCOMP_H */

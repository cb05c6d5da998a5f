/* regexp.h: the engine record of compiled patterns, the compile and
 * analysis flag words, and the records the compiler shares with the
 * matcher (substrings, capture offsets, the private program).
 * The pattern body itself (struct regexp) lives with the value records
 * in sv.h. */
#ifndef ZARN_REGEXP_H
#define ZARN_REGEXP_H

ZN_START_EXTERN_C

struct regnode;
typedef struct regnode regnode;

/* one capture: byte offsets from subbeg, -1 when unset */
typedef struct paren_pair {
    I32 start;
    I32 end;
} paren_pair;
typedef paren_pair regexp_paren_pair;

struct reg_substr_datum {
    I32 min_offset;
    I32 max_offset;
    SV *substr;          /* byte form */
    SV *utf8_substr;     /* UTF-8 form */
    I32 end_shift;
};

/* anchored, floating, check (check copies one of the others, uncounted) */
typedef struct reg_substrs {
    struct reg_substr_datum data[3];
} reg_substrs;

typedef struct reg_data_slots {
    U32 count;
    U8 *what;            /* one kind letter per slot */
    void *data[1];
} reg_data_slots;

/* One lexical a code block captured at compile time: the block's pad
 * slot, the enclosing code's pad slot and that slot's name record (the
 * fourth data slot of a code block is a string of these). */
typedef struct reg_capture {
    I32 block_ix;
    I32 outer_ix;
    SV *name;
} reg_capture;

/* The engine-private program: one allocation, units follow the header. */
typedef struct reg_program {
    I32 name_list_idx;
    U32 proglen;
    regnode *regstclass;
    reg_data_slots *data;
    /* proglen+1 units; unit 0 holds the magic byte */
    U32 program_units[1];
} reg_program;

#define REG_MAGIC 156

typedef struct reg_engine {
    REGEXP *(*comp)(SV *pattern, U32 flags);
    I32 (*exec)(REGEXP *rx, char *stringarg, char *strend, char *strbeg,
                I32 minend, SV *screamer, void *data, U32 flags);
    char *(*intuit)(REGEXP *rx, SV *sv, char *strpos, char *strend, U32 flags,
                    struct re_scream_pos_data_s *data);
    SV *(*checkstr)(REGEXP *rx);
    void (*free)(REGEXP *rx);
    void (*numbered_buff_FETCH)(REGEXP *rx, const I32 paren, SV *const sv);
    void (*numbered_buff_STORE)(REGEXP *rx, const I32 paren, SV const *const value);
    I32 (*numbered_buff_LENGTH)(REGEXP *rx, const SV *const sv, const I32 paren);
    SV *(*named_buff)(REGEXP *rx, SV *const key, SV *const value, const U32 flags);
    SV *(*named_buff_iter)(REGEXP *rx, const SV *const lastkey, const U32 flags);
    SV *(*qr_package)(REGEXP *rx);
} reg_engine;

/* modifier bits: the same values as the pattern-op flags */
#define RXf_PMf_MULTILINE   0x00000001
#define RXf_PMf_SINGLELINE  0x00000002
#define RXf_PMf_FOLD        0x00000004
#define RXf_PMf_EXTENDED    0x00000008
#define RXf_PMf_KEEPCOPY    0x00000010
#define RXf_PMf_LOCALE      0x00000020
#define RXf_PMf_COMPILETIME (RXf_PMf_MULTILINE | RXf_PMf_SINGLELINE | RXf_PMf_LOCALE | \
                             RXf_PMf_FOLD | RXf_PMf_EXTENDED | RXf_PMf_KEEPCOPY)
/* the standard modifier bits start at bit 0 of the flags */
#define RXf_PMf_STD_PMMOD_SHIFT 0
#define RXf_PMf_STD_PMMOD   (RXf_PMf_MULTILINE | RXf_PMf_SINGLELINE | RXf_PMf_FOLD | \
                             RXf_PMf_EXTENDED)

#define RXf_ANCH_BOL        0x00000100
#define RXf_ANCH_MBOL       0x00000200
#define RXf_ANCH_SBOL       0x00000400
#define RXf_ANCH_GPOS       0x00000800
#define RXf_ANCH_SINGLE     (RXf_ANCH_SBOL | RXf_ANCH_GPOS)
#define RXf_ANCH            (RXf_ANCH_BOL | RXf_ANCH_MBOL | RXf_ANCH_GPOS | RXf_ANCH_SBOL)
#define RXf_GPOS_SEEN       0x00001000
#define RXf_GPOS_FLOAT      0x00002000
#define RXf_LOOKBEHIND_SEEN 0x00004000
#define RXf_EVAL_SEEN       0x00008000
#define RXf_CANY_SEEN       0x00010000
#define RXf_NOSCAN          0x00020000
#define RXf_CHECK_ALL       0x00040000
#define RXf_MATCH_UTF8      0x00100000
#define RXf_USE_INTUIT_NOML 0x00200000
#define RXf_USE_INTUIT_ML   0x00400000
#define RXf_INTUIT_TAIL     0x00800000
#define RXf_SPLIT           0x01000000
#define RXf_COPY_DONE       0x02000000
#define RXf_TAINTED_SEEN    0x04000000
#define RXf_TAINTED         0x08000000
#define RXf_START_ONLY      0x10000000
#define RXf_SKIPWHITE       0x20000000
#define RXf_WHITE           0x40000000
#define RXf_NULL            0x80000000U

/* intflags */
#define INTF_SKIP           0x00000001
#define INTF_IMPLICIT       0x00000002
#define INTF_NAUGHTY        0x00000004
#define INTF_VERBARG_SEEN   0x00000008
#define INTF_CUTGROUP_SEEN  0x00000010

/* accessors over a REGEXP value */
#define RX_BODY(rx)          ReANY(rx)
#define RX_EXTFLAGS(rx)      (ReANY(rx)->extflags)
#define RX_ENGINE(rx)        (ReANY(rx)->engine)
#define RX_NPARENS(rx)       (ReANY(rx)->nparens)
#define RX_INTFLAGS(rx)      (ReANY(rx)->intflags)
#define RX_MINLEN(rx)        (ReANY(rx)->minlen)
#define RX_MINLENRET(rx)     (ReANY(rx)->minlenret)
#define RX_OFFS(rx)          (ReANY(rx)->offs)
#define RX_SUBSTRS(rx)       (ReANY(rx)->substrs)
#define RX_PROGRAM(rx)       (ReANY(rx)->pprivate)
#define RX_NAME_TABLE(rx)    (ReANY(rx)->xiv_u.xivu_hv)
#define RX_WRAPPED(rx)       SvPVX((SV *)(rx))
#define RX_WRAPLEN(rx)       SvCUR((SV *)(rx))
#define RX_PRECOMP(rx)       (RX_WRAPPED(rx) + RX_PRE_PREFIX(ReANY(rx)))
#define RX_PRELEN(rx)        (RX_WRAPLEN(rx) - RX_PRE_PREFIX(ReANY(rx)) - 1)

#define RX_anchored_substr(body)   ((body)->substrs->data[0].substr)
#define RX_anchored_utf8(body)     ((body)->substrs->data[0].utf8_substr)
#define RX_anchored_offset(body)   ((body)->substrs->data[0].min_offset)
#define RX_float_substr(body)      ((body)->substrs->data[1].substr)
#define RX_float_utf8(body)        ((body)->substrs->data[1].utf8_substr)
#define RX_float_min_offset(body)  ((body)->substrs->data[1].min_offset)
#define RX_float_max_offset(body)  ((body)->substrs->data[1].max_offset)
#define RX_check_substr(body)      ((body)->substrs->data[2].substr)
#define RX_check_utf8(body)        ((body)->substrs->data[2].utf8_substr)
#define RX_check_offset_min(body)  ((body)->substrs->data[2].min_offset)
#define RX_check_offset_max(body)  ((body)->substrs->data[2].max_offset)
#define RX_check_end_shift(body)   ((body)->substrs->data[2].end_shift)

struct re_scream_pos_data_s;

extern const reg_engine ZN_core_reg_engine;

/* compiler and life cycle */
REGEXP *Zarn_pregcomp(SV *pattern, U32 flags);
REGEXP *Zarn_re_compile(SV *pattern, U32 flags);
void Zarn_pregfree(REGEXP *rx);
void Zarn_pregfree2(REGEXP *rx);
void Zarn_regfree_internal(REGEXP *rx);
REGEXP *Zarn_reg_temp_copy(REGEXP *ret_x, REGEXP *rx);
SV *Zarn_re_intuit_string(REGEXP *rx);
regnode *Zarn_regnext(regnode *p);
void Zarn_regdump(const REGEXP *rx);
void Zarn_regprop(const REGEXP *rx, SV *sv, const regnode *o);
I32 Zarn_regcurly(const char *s);
void Zarn_reginitcolors(void);
SV *Zarn_regclass_swash(const REGEXP *prog, const regnode *node, bool doinit,
                        SV **listsvp, SV **altsvp);

/* Engine records registered by extension modules; a compile-time hint
 * selects one only when it names a registered record. */
void Zarn_reg_engine_register(const reg_engine *eng);
void Zarn_reg_engine_unregister(const reg_engine *eng);

extern char *ZN_colors[6];
extern int ZN_colorset;

/* the matcher and capture accessors (regexec.cpp) */
I32 Zarn_regexec_flags(REGEXP *rx, char *stringarg, char *strend, char *strbeg,
                       I32 minend, SV *screamer, void *data, U32 flags);
char *Zarn_re_intuit_start(REGEXP *rx, SV *sv, char *strpos, char *strend,
                           U32 flags, struct re_scream_pos_data_s *data);
void Zarn_reg_numbered_buff_fetch(REGEXP *rx, const I32 paren, SV *const sv);
void Zarn_reg_numbered_buff_store(REGEXP *rx, const I32 paren, SV const *const value);
I32 Zarn_reg_numbered_buff_length(REGEXP *rx, const SV *const sv, const I32 paren);
SV *Zarn_reg_named_buff(REGEXP *rx, SV *const key, SV *const value, const U32 flags);
SV *Zarn_reg_named_buff_iter(REGEXP *rx, const SV *const lastkey, const U32 flags);
SV *Zarn_reg_qr_package(REGEXP *rx);
/* provided by the utf8 area */
SV *Zarn_swash_init(const char *pkg, const char *name, SV *listsv, I32 minbits, I32 none);

ZN_END_EXTERN_C

#endif /* ZARN_REGEXP_H */

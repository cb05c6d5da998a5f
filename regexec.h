/* regexec.h: the matcher's match-time records and entry points.  The
 * compiled-pattern records (node, program, substrings, engine) are the
 * compiler's, in regexp.h and regcomp.h. */
#ifndef ZARN_REGEXEC_H
#define ZARN_REGEXEC_H

#include "regnodes.h"

ZN_START_EXTERN_C

/* exec flags and named-buffer flags */
#ifndef EXEC_COPY_SUBJECT
#define EXEC_COPY_SUBJECT   0x01
#define EXEC_INTUIT_DONE    0x02
#define EXEC_STUDIED        0x04
#define EXEC_IGNOREPOS      0x08
#define EXEC_NOT_FIRST      0x10
#endif

#ifndef NBUFF_FETCH
#define NBUFF_FETCH          0x0001
#define NBUFF_STORE          0x0002
#define NBUFF_DELETE         0x0004
#define NBUFF_CLEAR          0x0008
#define NBUFF_EXISTS         0x0010
#define NBUFF_SCALAR         0x0020
#define NBUFF_FIRSTKEY       0x0040
#define NBUFF_NEXTKEY        0x0080
#define NBUFF_ONE            0x0100
#define NBUFF_ALL            0x0200
#define NBUFF_REGNAME        0x0400
#define NBUFF_REGNAMES       0x0800
#define NBUFF_REGNAMES_COUNT 0x1000
#endif

/* node access, in the compiler's terms where it gives them */
#define RXN_FLAGS(p)      ((p)->flags)
#define RXN_OP(p)         ((p)->type)
#define RXN_NEXT_OFF(p)   ((p)->next_off)
#define RXN_ARG(p)        (((regnode_1 *)(p))->arg1)
#define RXN_MIN(p)        (((regnode_2 *)(p))->arg1)
#define RXN_MAX(p)        (((regnode_2 *)(p))->arg2)
#define RXN_STRING(p)     ((char *)((p) + 1))
#define RXN_STR_LEN(p)    ((p)->flags)
#define RXN_ANYOF_BITMAP(p) ((U8 *)((p) + 2))
#define RXN_ANYOF_CLASSBITS(p) ((U8 *)((p) + 10))
#define RXN_REG_INFTY     32767

/* matcher-private intflags bits, kept clear of the compiler's: the fold
 * scan below has run; the program holds case-folding literals, so a
 * subject may be shorter or longer than the study counted */
#define INTF_MX_FOLD_KNOWN  0x40000000U
#define INTF_MX_FOLD_VARIES 0x80000000U
#define INTF_MX_FOLD_SHARP_S 0x20000000U   /* ... and one of them holds 0xDF */

/* Makes minlen a true lower bound for a program with folding literals
 * (once per program); true when its substring offsets cannot be relied
 * on for this subject. */
bool Zarn_reg_fold_fixup(REGEXP *rx, bool subject_utf8);

/* ---- match-time state ---- */
#define REGF_TAINTED  0x1
#define REGF_WARNED   0x2
#define REGF_UTF8     0x8

struct reg_state {
    U32 reg_flags;
    U32 reg_start_tmpl;
    I32 reg_eval_set;
    bool reg_match_utf8;
    char *bostr;
    char *reginput;
    char *regeol;
    struct paren_pair *regoffs;
    U32 *reglastparen;
    U32 *reglastcloseparen;
    char **reg_start_tmp;
    MAGIC *reg_magic;
    PMOP *reg_oldcurpm;
    PMOP *reg_curpm;
    char *reg_oldsaved;
    I32 reg_oldsavedlen;
    U32 reg_poscache_size;
    I32 reg_oldpos;
    U32 reg_maxiter;
    I32 reg_leftiter;
    U32 regsize;
    char *reg_poscache;
    char *reg_starttry;
};
extern struct reg_state ZN_reg_state;

typedef struct re_scream_pos_data_s {
    char **scream_olds;
    I32 *scream_pos;
} re_scream_pos_data;

typedef struct reginfo {
    REGEXP *rx;
    char *line_start;
    char *till;
    SV *subject;
    char *ganch;
    char *cutpoint;
#ifdef ZARN_RE_DEBUG
    I32 eval_ss;    /* the save stack where the code blocks' scope began */
#endif
} regmatch_info;

typedef struct regmatch_state regmatch_state;
struct regmatch_state {
    int resume_state;
    char *saved_locinput;
    regmatch_state *prev_yes;  /* kept in the head: every kind has one */
    union {
        struct {
            U32 saved_lastparen;
            I32 savepoint;
            regnode *next_branch;
        } branch;
        struct {
            regmatch_state *prev_curlyx;
            regnode *body;
            regnode *after;
            I32 savepoint;
            bool minmod;
            int paren_floor;
            int min, max, count;
            char *last_pos;
        } curlyx;
        struct {
            regmatch_state *save_curlyx;
            I32 savepoint;
            I32 restore_point;
            char *save_last_pos;
            I32 cache_offset;
            I32 cache_mask;
        } whilem;
        struct {
            I32 c1, c2;
            I32 savepoint;
            I32 alen;
            I32 count;
            bool minmod;
            regnode *body;
            regnode *after;
            regnode *curlym_node;
            char *prev_start;   /* start of the last turn, when turns vary */
            bool varying;       /* folding turns may differ in length */
            bool stop;          /* a turn matched nothing: no further ones */
            bool waiting;       /* pushed for the next turn's record */
        } curlym;
        struct {
            I32 wanted;
            I32 logical;
            regnode *look_node;
        } ifmatch;
        struct {
            U32 paren;
            U32 lastparen;      /* groups above it are undone on backing off */
            I32 savepoint;
            I32 c1, c2;
            char *maxpos;
            char *oldloc;
            int count, min, max;
            regnode *body;
            regnode *after;
        } curly;
        struct {
            I32 saved_start;
        } keeper;
        struct {
            regmatch_state *prev_eval;
            regmatch_state *prev_curlyx;
            REGEXP *prev_rx;
            U32 toggle_flags;
            I32 savepoint;
            I32 restore_point;
            U32 close_paren;
            regnode *after;
        } eval;
        struct {
            regmatch_state *prev_mark;
            SV *mark_name;
            char *mark_loc;
        } mark;
    } u;
};

#define ZN_REGMATCH_SLAB_STATES 78
typedef struct regmatch_slab {
    regmatch_state states[ZN_REGMATCH_SLAB_STATES];
    struct regmatch_slab *prev;
    struct regmatch_slab *next;
} regmatch_slab;

extern regmatch_slab *ZN_regmatch_slab;
extern regmatch_state *ZN_regmatch_state;

I32 Zarn_regexec_flags(REGEXP *rx, char *stringarg, char *strend, char *strbeg,
                       I32 minend, SV *sv, void *data, U32 flags);
I32 Zarn_pregexec(REGEXP *rx, char *stringarg, char *strend, char *strbeg,
                  I32 minend, SV *screamer, U32 nosave);
regnode *Zarn_regnext(regnode *p);
void Zarn_reg_numbered_buff_fetch(REGEXP *rx, I32 paren, SV *sv);
void Zarn_reg_numbered_buff_store(REGEXP *rx, I32 paren, SV const *value);
I32 Zarn_reg_numbered_buff_length(REGEXP *rx, const SV *sv, I32 paren);
SV *Zarn_reg_named_buff(REGEXP *rx, SV *const key, SV *const value, const U32 flags);
SV *Zarn_reg_named_buff_iter(REGEXP *rx, const SV *const lastkey, const U32 flags);
SV *Zarn_reg_named_buff_fetch(REGEXP *rx, SV *namesv, U32 flags);
bool Zarn_reg_named_buff_exists(REGEXP *rx, SV *key, U32 flags);
SV *Zarn_reg_named_buff_firstkey(REGEXP *rx, U32 flags);
SV *Zarn_reg_named_buff_nextkey(REGEXP *rx, U32 flags);
SV *Zarn_reg_named_buff_scalar(REGEXP *rx, U32 flags);
SV *Zarn_reg_named_buff_all(REGEXP *rx, U32 flags);
SV *Zarn_reg_qr_package(REGEXP *rx);
void Zarn_save_re_context(void);
void Zarn_restore_re_state(void);
/* frees the state-stack blocks and the match arrays at interpreter exit */
void Zarn_regexec_destruct(void);

ZN_END_EXTERN_C

#endif

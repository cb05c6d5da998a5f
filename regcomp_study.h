/* regcomp_study.h: the optimiser's records shared by the compiler and the
 * matcher: the trie of an alternation of literals, and the entry points of
 * the study that runs after the emission pass. */
#ifndef ZARN_REGCOMP_STUDY_H
#define ZARN_REGCOMP_STUDY_H

ZN_START_EXTERN_C

typedef struct reg_trie_state {
    U16 wordnum;        /* word accepted here (lowest of its text), 0 for none */
    U32 base;           /* origin of the state's transitions, 0 for none */
} reg_trie_state;

typedef struct reg_trie_trans {
    U32 next;           /* target state, 0 for failure */
    U32 check;          /* state owning the entry */
} reg_trie_trans;

/* Characters of one word at most: a literal holds 255 bytes, and under a
 * fold a character of two bytes may stand for three. */
#define ZN_TRIE_WORD_MAX 768

/* A character above 255 and its id; kept sorted by code point. */
typedef struct reg_trie_wide {
    U32 cp;
    U32 id;
} reg_trie_wide;

/* One block: the arrays follow the record, so freeing the slot frees all. */
typedef struct reg_trie_data {
    U32 refcount;
    U32 lasttrans;
    U16 charmap[256];   /* 1-based character id per code point below 256 */
    reg_trie_state *states;
    reg_trie_trans *trans;
    U8 *bitmap;         /* first code points (below 256) of the words */
    U32 *wordlen;       /* characters per word, 1-based */
    U16 *jump;          /* per word: units from the node to where its
                         * alternative goes on, 0 for after the trie */
    U16 *nextword;      /* next word of the same text, or none */
    U16 uniquecharcount;
    U32 startstate;
    U32 minlen;
    U32 maxlen;
    U32 statecount;
    U32 wordcount;
    U32 widecount;
    reg_trie_wide *wide;  /* ids of the characters above 255 */
} reg_trie_data;

/* The start-position scan of a trie that begins the program: fail links
 * and the words each state accepts along them.  The start-class node
 * (an AHOCORASICK(C) copy of the trie node) lives in the same block. */
typedef struct reg_ac_data {
    U32 refcount;
    U32 trie;               /* data slot of the trie */
    U32 *fail;              /* 0 at the root */
    U32 *depth;             /* characters from the root */
    reg_trie_state *states; /* wordnum: the longest word ending here */
    /* the node copy's 32-bit arguments are read in place: it must sit at
     * a 4-byte boundary, ahead of the smaller fields */
    alignas(4) regnode node[10];
    bool utf8_pat;          /* the words' folds are the full ones */
} reg_ac_data;

/* Character id of code point c in trie t, 0 when no word holds it. */
static inline U32 Zarn_reg_trie_charid(const reg_trie_data *t, UV c)
{
    if (c < 256)
        return t->charmap[c];
    U32 lo = 0, hi = t->widecount;
    while (lo < hi) {
        const U32 mid = (lo + hi) / 2;
        if (t->wide[mid].cp == c)
            return t->wide[mid].id;
        if (t->wide[mid].cp < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

/* Character id of code point c (0: not in the trie), and the transition
 * of state s on it (0: none). */
#define ZN_TRIE_NEXT(t, s, c)                                              \
    ((c) && (t)->states[s].base                                            \
     && (t)->states[s].base + (c) - 1 >= (t)->uniquecharcount              \
     && (t)->states[s].base + (c) - 1 - (t)->uniquecharcount < (t)->lasttrans \
     && (t)->trans[(t)->states[s].base + (c) - 1 - (t)->uniquecharcount].check == (s) \
     ? (t)->trans[(t)->states[s].base + (c) - 1 - (t)->uniquecharcount].next : 0)

/* Tests switch the optimiser's rewrites and findings off with this, to
 * compare its matches with the plain program's; 2 also keeps the loops
 * as the parser made them (which changes how groups in nested loops
 * read), to see the parser's own program. */
extern int ZN_reg_study_off;

/* Rewrites alternations of literals into tries; runs before the rest of
 * the study so that it sees the final program. */
void Zarn_reg_make_tries(reg_compile_state *st);
/* minlen, the anchored and floating substrings, the check substring and
 * the start class, from the finished program. */
void Zarn_reg_study_opt(reg_compile_state *st, regexp *r);
/* Units of one program node, head included. */
I32 Zarn_reg_node_units(const regnode *p);
/* Appends n data slots of the kinds in s; returns the first one's index. */
U32 Zarn_reg_add_data(reg_compile_state *st, U32 n, const char *s);
/* The trie record of a TRIE or TRIEC node. */
const reg_trie_data *Zarn_reg_trie_of(const reg_program *ri, const regnode *node);

/* Leftmost start at or after s of a word of the trie behind the
 * AHOCORASICK(C) start class ac whose text lies before strend; null when
 * there is none. */
char *Zarn_reg_ac_next(const reg_program *ri, const regnode *ac, char *s, char *strend, bool utf8);
/* The Aho-Corasick start class for a trie node that begins the program,
 * or null when the pattern is not one for it. */
regnode *Zarn_reg_trie_stclass(reg_compile_state *st, regexp *r);

/* Whether a start-class copy that names node p holds p's byte form
 * exactly (a byte subject then needs no test of the node). */
static inline bool Zarn_reg_stnode_byte_exact(const regnode *p)
{
    switch (p->type) {
    case RN_ALNUM: case RN_NALNUM: case RN_DIGIT: case RN_NDIGIT: case RN_SPACE: case RN_NSPACE:
    case RN_VERTWS: case RN_NVERTWS: case RN_HORIZWS: case RN_NHORIZWS: case RN_LNBREAK:
        return true;
    case RN_ANYOF:
        return !(p->flags & ~ANYOF_FL_UNICODE_ALL);
    default:
        return false;
    }
}
/* Next position from s (below strend) whose character may start a match
 * by the start class, or null. */
char *Zarn_re_find_byclass(const regnode *cls, char *s, char *strend, bool utf8);

ZN_END_EXTERN_C

#endif

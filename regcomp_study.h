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

/* One block: the arrays follow the record, so freeing the slot frees all. */
typedef struct reg_trie_data {
    U32 refcount;
    U32 lasttrans;
    U16 charmap[256];   /* 1-based character id per code point below 256 */
    reg_trie_state *states;
    reg_trie_trans *trans;
    U8 *bitmap;         /* first code points (below 256) of the words */
    U32 *wordlen;       /* characters per word, 1-based */
    U16 *jump;          /* never built: words always continue after the trie */
    U16 *nextword;      /* next word of the same text, or none */
    U16 uniquecharcount;
    U32 startstate;
    U32 minlen;
    U32 maxlen;
    U32 statecount;
    U32 wordcount;
} reg_trie_data;

/* Character id of code point c (0: not in the trie), and the transition
 * of state s on it (0: none). */
#define ZN_TRIE_NEXT(t, s, c)                                              \
    ((c) && (t)->states[s].base                                            \
     && (t)->states[s].base + (c) - 1 >= (t)->uniquecharcount              \
     && (t)->states[s].base + (c) - 1 - (t)->uniquecharcount < (t)->lasttrans \
     && (t)->trans[(t)->states[s].base + (c) - 1 - (t)->uniquecharcount].check == (s) \
     ? (t)->trans[(t)->states[s].base + (c) - 1 - (t)->uniquecharcount].next : 0)

/* Tests switch the optimiser's rewrites and findings off with this, to
 * compare its matches with the plain program's. */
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

/* Next position from s (below strend) whose character may start a match
 * by the start class, or null. */
char *Zarn_re_find_byclass(const regnode *cls, char *s, char *strend, bool utf8);

ZN_END_EXTERN_C

#endif

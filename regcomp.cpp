/* regcomp.cpp: the pattern compiler.  A pattern is parsed twice: the
 * sizing pass only counts node units (the emit pointer is ZN_regdummy),
 * the emission pass writes into a program allocated once at that size.
 * Every routine must make the same decisions in both passes.
 *
 * Compiled a second time with ZARN_RE_DEBUG defined, the RE_TRACE hooks
 * are kept for the debugging module; the core build drops them. */
#define ZARN_REGCOMP_INTERNAL
#include "re_debug.h"
#include "zarn.h"
#include "regcomp_study.h"
#include "regexec.h"
#include "re_trace.h"

#include <string.h>
#include <stdio.h>
#include <stdlib.h>

/* ---- constant tables (defined once, by the core build) ---- */

#ifndef ZARN_RE_DEBUG
extern "C" {

// Indexed by node type. The traces test op <= RN_PSEUDO before they look a name up here, because a
// type byte can hold a value beyond the last entry.
const char *const ZN_reg_name[] = ZN_REG_NAME_INIT;
const U8 ZN_regkind[] = ZN_REGKIND_INIT;
const U8 ZN_regarglen[] = ZN_REGARGLEN_INIT;
const U8 ZN_reg_off_by_arg[] = ZN_REG_OFF_BY_ARG_INIT;

// Node types that match exactly one character. The list is searched with strchr, so RN_END has to
// act as its zero terminator. The callers test op for non-zero first, since strchr would otherwise
// find the terminator itself and call RN_END simple.
const U8 ZN_simple[] = {
    RN_REG_ANY, RN_SANY, RN_CANY, RN_ANYOF, RN_ALNUM, RN_ALNUML, RN_NALNUM, RN_NALNUML,
    RN_SPACE, RN_SPACEL, RN_NSPACE, RN_NSPACEL, RN_DIGIT, RN_NDIGIT, RN_VERTWS,
    RN_NVERTWS, RN_HORIZWS, RN_NHORIZWS, RN_END
};

const U8 ZN_varies[] = {
    RN_BRANCH, RN_BACK, RN_STAR, RN_PLUS, RN_CURLY, RN_CURLYX, RN_REF, RN_REFF, RN_REFFL,
    RN_WHILEM, RN_CURLYM, RN_CURLYN, RN_BRANCHJ, RN_IFTHEN, RN_SUSPEND, RN_CLUMP,
    RN_NREF, RN_NREFF, RN_NREFFL, RN_END
};


// Entry n names bit n of extflags. The placeholders show the numbering: UNUSED_BIT_6 is entry 6
// and UNUSED_BIT_19 is entry 19. Inserting or dropping a name would shift the names of the higher
// bits.
const char *const ZN_reg_extflags_name[] = {
    "MULTILINE", "SINGLELINE", "FOLD", "EXTENDED", "KEEPCOPY", "LOCALE",
    "UNUSED_BIT_6", "UNUSED_BIT_7", "ANCH_BOL", "ANCH_MBOL", "ANCH_SBOL",
    "ANCH_GPOS", "GPOS_SEEN", "GPOS_FLOAT", "LOOKBEHIND_SEEN", "EVAL_SEEN",
    "CANY_SEEN", "NOSCAN", "CHECK_ALL", "UNUSED_BIT_19", "MATCH_UTF8",
    "USE_INTUIT_NOML", "USE_INTUIT_ML", "INTUIT_TAIL", "SPLIT", "COPY_DONE",
    "TAINTED_SEEN", "TAINTED", "START_ONLY", "SKIPWHITE", "WHITE", "NULL"
};

// The address matters, not the content. While st->emit points here the sizing pass is running, and
// S_reg_namedseq also returns this address as a non-null result that stands for no real node.
regnode ZN_regdummy;
// Six pointers into one buffer owned by Zarn_reginitcolors, or to its empty string. They go stale
// when that function runs again, so they must be read afresh rather than kept.
char *ZN_colors[6];
int ZN_colorset;

} /* extern "C" */
#endif /* !ZARN_RE_DEBUG */

/* ---- engine record ---- */

extern "C" const reg_engine ZARN_RE_ENGINE = {
    Zarn_re_compile,
    Zarn_regexec_flags,
    Zarn_re_intuit_start,
    Zarn_re_intuit_string,
    Zarn_regfree_internal,
    Zarn_reg_numbered_buff_fetch,
    Zarn_reg_numbered_buff_store,
    Zarn_reg_numbered_buff_length,
    Zarn_reg_named_buff,
    Zarn_reg_named_buff_iter,
    Zarn_reg_qr_package,
};

#ifndef ZARN_RE_DEBUG
/* A hint may only select an engine some module registered: its integer
 * is never trusted as an address on its own. */
#define MAX_ENGINES 8
// A null entry is a free slot. Unregistering can leave holes anywhere, so readers scan the full
// array instead of stopping at the first null.
static const reg_engine *S_engines[MAX_ENGINES];

// Registering an engine twice is harmless: the second call finds the entry and returns. The ninth
// distinct engine registered at one time ends in the panic.
extern "C" void Zarn_reg_engine_register(const reg_engine *eng)
{
    // The search for a duplicate has to cover the whole table before a hole is taken. With slots
    // {null, A}, a single combined loop would store A a second time in slot 0.
    for (int i = 0; i < MAX_ENGINES; i++)
        if (S_engines[i] == eng)
            return;
    for (int i = 0; i < MAX_ENGINES; i++)
        if (!S_engines[i]) {
            S_engines[i] = eng;
            return;
        }
    Zarn_croak("panic: too many regex engines");
}

// Clears the slots that hold this pointer and ignores an engine that was not registered. A hint
// that still carries the address then matches no slot, and S_hint_engine returns null for it.
extern "C" void Zarn_reg_engine_unregister(const reg_engine *eng)
{
    for (int i = 0; i < MAX_ENGINES; i++)
        if (S_engines[i] == eng)
            S_engines[i] = NULL;
}
#endif /* !ZARN_RE_DEBUG */

/* ---- small helpers ---- */

#define RS reg_compile_state *st

extern "C" SV *ZN_encoding;
#define SRC_ENCODING ZN_encoding
// In the sizing pass emit stays at ZN_regdummy, so S_reg_node and S_reganode hand that address
// back for each node and advance size instead. Code that writes through a returned node must
// therefore be guarded by PASS2.
#define SIZE_ONLY (st->emit == &ZN_regdummy)
#define PASS2 (!SIZE_ONLY)
// Can change from 0 to 1 in the middle of the sizing pass, for instance at \x{100} in a byte
// pattern. The rest of that pass then counts in UTF-8, but its total is thrown away, as
// Zarn_re_compile converts the text and sizes again.
#define UTF (st->utf8)
// Read from the flags in force at the parse position, which "(?i)" changes and the end of the
// enclosing group restores. The value belongs to the atom being parsed and not to the pattern as a
// whole.
#define FOLD (st->flags & RXf_PMf_FOLD)
#define LOC (st->flags & RXf_PMf_LOCALE)
#define XMOD (st->flags & RXf_PMf_EXTENDED)

/* Private to the compiler: the true end of the text (the parse end is
 * narrowed while a \p escape is compiled) and the text length. */
struct reg_cstate {
    // Must stay the first member: the helpers receive a pointer to s and REAL_END casts it back to
    // the enclosing reg_cstate.
    reg_compile_state s;
    char *real_end;
    bool redo;          /* sizing again as UTF-8: its warnings were given */
#ifdef ZARN_RE_DEBUG
    /* per node unit: where its source starts in the pattern (1-based,
     * 0 for none) and how long it is; kept only for the traces */
    U32 *offs;
    // Number of entries, which is the counted size plus one for the unit at the head of the
    // program. Each entry takes two U32 in offs, the offset at 2n and the length at 2n + 1.
    U32 noffs;
#endif
};
// Valid for a state embedded in a reg_cstate, as Zarn_re_compile sets it up. A bare
// reg_compile_state passed here would be read beyond its end.
#define REAL_END(st) (((struct reg_cstate *)(st))->real_end)

// Adapter with the void pointer signature that the save stack's destructor entry calls.
static void S_clear_re(void *rx)
{
    Zarn_pregfree((REGEXP *)rx);
}

#ifndef ZARN_RE_DEBUG
extern "C" void clear_re(REGEXP *rx)
{
    Zarn_pregfree(rx);
}
#endif /* !ZARN_RE_DEBUG */

// Called just before a croak, which does not return to the compiler. It hands the half-built
// pattern to the save stack, so unwinding frees it. In the sizing pass no pattern has been
// allocated and nothing is queued.
static void S_arrange_free(RS)
{
    if (PASS2 && st->rx_sv) {
        SAVEDESTRUCTOR_X(S_clear_re, st->rx_sv);
        st->rx_sv = NULL;   /* once is enough */
    }
}

#define LOC_FMT " in regex; marked by <-- HERE in m/%.*s <-- HERE %.*s/"

/* Positioned error: message, then the text up to pos and after it. */
ZN_NORETURN static void S_fail_at(RS, const char *pos, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
static void S_fail_at(RS, const char *pos, const char *fmt, ...)
{
    char msg[512];
    char buf[1024];
    va_list ap;
    const char *start = st->start, *end = REAL_END(st);
    // Callers move parse before they fail, so pos may lie outside the text. Clamping keeps both
    // "%.*s" precisions from going negative.
    if (pos < start)
        pos = start;
    if (pos > end)
        pos = end;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    // For the pattern "ab)" with pos behind the ")", this gives "Unmatched ) in regex; marked by
    // <-- HERE in m/ab) <-- HERE /". Both buffers have a fixed size and snprintf cuts what does
    // not fit, so a long pattern shortens the message.
    snprintf(buf, sizeof buf, "%s" LOC_FMT, msg, (int)(pos - start), start,
             (int)(end - pos), pos);
    // Has to come before the croak, which leaves this function for good.
    S_arrange_free(st);
    // The finished text goes through "%s" because it contains pattern text, and a percent sign in
    // it would otherwise be read as a format directive.
    Zarn_croak("%s", buf);
}

/* Whole-pattern error. */
ZN_NORETURN static void S_fail_whole(RS, const char *msg)
{
    char buf[512];
    STRLEN len = REAL_END(st) - st->start;
    const char *ellipsis = "";
    // A pattern of up to 127 bytes is shown whole. A longer one is cut to 117 bytes and marked
    // with "...", so a 200-byte pattern loses its last 83 bytes in the message.
    if (len > 127) {
        len = 117;
        ellipsis = "...";
    }
    snprintf(buf, sizeof buf, "%s in regex m/%.*s%s/", msg, (int)len, st->start, ellipsis);
    S_arrange_free(st);
    Zarn_croak("%s", buf);
}

static void S_warn_at(RS, U32 cat, const char *pos, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
static void S_warn_at(RS, U32 cat, const char *pos, const char *fmt, ...)
{
    char msg[512];
    char buf[1024];
    va_list ap;
    const char *start = st->start, *end = REAL_END(st);
    // Silences just the repeated sizing pass. Warnings of the emission pass still come through,
    // because the abandoned byte-wise sizing pass never reached emission and so did not give them.
    if (SIZE_ONLY && ((struct reg_cstate *)st)->redo)
        return;
    if (!Zarn_ckwarn(cat))
        return;
    if (pos < start)
        pos = start;
    if (pos > end)
        pos = end;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    snprintf(buf, sizeof buf, "%s" LOC_FMT, msg, (int)(pos - start), start,
             (int)(end - pos), pos);
    Zarn_warner(cat, "%s", buf);
}

// These macros take the marker position from st->parse. That is why many callers step or reset
// parse right before failing: the new position decides where "<-- HERE" appears in the message.
#define vFAIL(m) S_fail_at(st, st->parse, "%s", m)
#define vFAIL2(m, a) S_fail_at(st, st->parse, m, a)
#define vFAIL3(m, a, b) S_fail_at(st, st->parse, m, a, b)

/* ---- node offsets (traces only) ---- */

#ifdef ZARN_RE_DEBUG
/* where a table entry was written, for the bookkeeping lines */
enum {
    // The numbers are printed in parentheses in the offset traces, so a changed order changes the
    // trace output.
    OFF_SITE_NODE = 1, OFF_SITE_ANODE, OFF_SITE_INSERT, OFF_SITE_ATOM, OFF_SITE_PIECE,
    OFF_SITE_OPEN, OFF_SITE_CLOSE, OFF_SITE_BRANCH, OFF_SITE_TRIE
};
#define OFFS(st) (((struct reg_cstate *)(st))->offs)
#define NOFFS(st) (((struct reg_cstate *)(st))->noffs)

// The single place that writes the table. A node beyond its end is dropped without a message, so a
// wrong node number costs a trace entry and does not write past the array.
static void S_off_store(RS, U32 n, U32 off, U32 len, int site)
{
    if (!OFFS(st) || n >= NOFFS(st))
        return;
    OFFS(st)[2 * n] = off;
    OFFS(st)[2 * n + 1] = len;
    if (my_re_debug_cur & RE_DEBUG_EXTRA_OFFDEBUG) {
        Zarn_warn("** (%d) offset of node %d is %d.\n", site, (int)n, (int)off);
        Zarn_warn("** (%d) size of node %d is %d.\n", site, (int)n, (int)len);
    }
}

/* the source of node from..to in the pattern */
static void S_off_span(RS, const regnode *node, const char *from, const char *to, int site)
{
    // Spans that begin before the pattern or run backwards are ignored. In the sizing pass node is
    // the address of ZN_regdummy, whose distance from emit_start means nothing.
    if (!OFFS(st) || SIZE_ONLY || from < st->start || to < from)
        return;
    // The offset is stored from 1 because 0 marks an entry without a source. For the atom "b" in
    // "ab", from is start + 1 and to is start + 2, which gives offset 2 and length 1.
    S_off_store(st, (U32)(node - st->emit_start), (U32)(from - st->start) + 1,
                (U32)(to - from), site);
}

/* a new node: checked against the table, then placed at the parse
 * position until its parser knows its extent */
static void S_off_emit(RS, const regnode *node, U8 op, U32 units, const char *who, int site,
                       bool place)
{
    if (!OFFS(st))
        return;
    const U32 n = (U32)(node - st->emit_start);
    // Tests the end of the new node rather than its first unit: a two-unit node at the last entry
    // is reported as overwriting even though its head still fits.
    const bool fits = n + units <= NOFFS(st);
    if (my_re_debug_cur & RE_DEBUG_EXTRA_OFFDEBUG)
        Zarn_warn("%s:%d: (op %s) %s %lu (len %lu) (max %lu).\n", who, site,
                  op <= RN_PSEUDO ? ZN_reg_name[op] : "???", fits ? "OK" : "Overwriting end of array!\n",
                  (unsigned long)n, (unsigned long)units, (unsigned long)(NOFFS(st) - 1));
    // Records an empty span at the parse position. The parser that requested the node widens it
    // later with OFF_SPAN once the source text has been consumed. S_reginsert passes place as
    // false, since its node goes elsewhere.
    if (fits && place)
        S_off_span(st, node, st->parse, st->parse, site);
}

/* units at opnd move up by units: their entries go with them */
static void S_off_insert(RS, regnode *opnd, regnode *src, U32 units)
{
    if (!OFFS(st))
        return;
    // o is the first moved node number and e the one after the last. Both are taken from the
    // addresses before the move, and the same distances apply to the table.
    const U32 o = (U32)(opnd - st->emit_start), e = (U32)(src - st->emit_start);
    if (e + units > NOFFS(st) || o > e)
        return;
    // With one unit inserted at node 3 and the program ending before node 5, entries 3 and 4 move
    // to 4 and 5, then entry 3 is cleared. The factor 2 accounts for the two words of an entry.
    // The ranges may overlap, hence memmove.
    memmove(OFFS(st) + 2 * (o + units), OFFS(st) + 2 * o, 2 * sizeof(U32) * (e - o));
    memset(OFFS(st) + 2 * o, 0, 2 * sizeof(U32) * units);
    if (my_re_debug_cur & RE_DEBUG_EXTRA_OFFDEBUG)
        for (U32 n = o + units; n < e + units; n++)
            if (OFFS(st)[2 * n])
                S_off_store(st, n, OFFS(st)[2 * n], OFFS(st)[2 * n + 1], OFF_SITE_INSERT);
}

extern "C" void my_re_offset_set(reg_compile_state *st, const regnode *node, U32 off, U32 len)
{
    // Does nothing when no table is kept or the node lies before the program. Nodes beyond the
    // table are filtered by S_off_store.
    if (OFFS(st) && node >= st->emit_start)
        S_off_store(st, (U32)(node - st->emit_start), off, len, OFF_SITE_TRIE);
}

extern "C" bool my_re_offset_get(reg_compile_state *st, const regnode *node, U32 *off, U32 *len)
{
    // On false, off and len are left as the caller had them, so the result must be tested before
    // they are read.
    if (!OFFS(st) || node < st->emit_start)
        return false;
    const U32 n = (U32)(node - st->emit_start);
    if (n >= NOFFS(st))
        return false;
    *off = OFFS(st)[2 * n];
    *len = OFFS(st)[2 * n + 1];
    return true;
}

/* "node:offset[length]" for every node with a recorded source */
static void S_off_dump(RS)
{
    // The bracketed count leaves out entry 0, which belongs to the unit holding REG_MAGIC and
    // describes no node. The loop starts at 1 for the same reason.
    RE_PR("Offsets: [%lu]\n\t", (unsigned long)(NOFFS(st) - 1));
    for (U32 n = 1; n < NOFFS(st); n++)
        if (OFFS(st)[2 * n])
            RE_PR("%lu:%lu[%lu] ", (unsigned long)n, (unsigned long)OFFS(st)[2 * n],
                  (unsigned long)OFFS(st)[2 * n + 1]);
    RE_PR("\n");
}
#define OFF_SPAN(node, from, to, site) S_off_span(st, node, from, to, site)

/* one node as an optimiser step sees it: number, description, next */
extern "C" void my_re_peep(reg_compile_state *st, const char *tag, const regnode *node, U32 depth)
{
    const regnode *const prog = RXi_PROGRAM(st->rxi);
    const regnode *const next = Zarn_regnext((regnode *)node);
    // The traces here share this scratch value, so its text has to be printed before another node
    // is described.
    SV *const d = ZN_debug_pad[2];
    my_regprop(st->rx_sv, d, node);
    RE_PR("%*s%s>%3d: %s (%d)\n", (int)(2 * depth), "", tag, (int)(node - prog), SvPVX(d),
          next ? (int)(next - prog) : 0);
}
#else
#define OFF_SPAN(node, from, to, site)
#endif

/* ---- emitters ---- */

static regnode *S_reg_node(RS, U8 op)
{
    // Returns the place of the new node in both passes. In the sizing pass that is ZN_regdummy,
    // which callers may pass on to S_regtail or S_reginsert but may not write to.
    regnode *const ret = st->emit;
    if (SIZE_ONLY) {
        st->size += 1;
        return ret;
    }
    RE_DEBUG_ONLY(S_off_emit(st, ret, op, 1, "reg_node", OFF_SITE_NODE, true));
    // emit_bound is derived from the counted size, so reaching it means that the two passes took
    // different decisions somewhere. The panic comes before the write.
    if (ret + 1 > st->emit_bound)
        Zarn_croak("panic: reg_node overrun trying to emit %d", (int)op);
    // A placeholder. Parsers whose node carries a meaning in flags set it themselves afterwards,
    // as S_regpiece does for STAR and CURLY and S_reg for the look-around nodes.
    ret->flags = 0xde;
    ret->type = op;
    // Zero means "no next node" to Zarn_regnext. S_regtail finds the end of a chain by it, so a
    // fresh node always starts as the end of its own chain.
    ret->next_off = 0;
    st->emit = ret + 1;
    return ret;
}

// Like S_reg_node for a node with a 32-bit argument in a second unit. Both passes account for two
// units, whatever the argument is, so a value not yet known while sizing can be given as 0.
static regnode *S_reganode(RS, U8 op, U32 arg)
{
    regnode *const ret = st->emit;
    if (SIZE_ONLY) {
        st->size += 2;
        return ret;
    }
    RE_DEBUG_ONLY(S_off_emit(st, ret, op, 2, "reganode", OFF_SITE_ANODE, true));
    if (ret + 2 > st->emit_bound)
        Zarn_croak("panic: reg_node overrun trying to emit %d", (int)op);
    ret->flags = 0xde;
    ret->type = op;
    ret->next_off = 0;
    ARG_SET(ret, arg);
    st->emit = ret + 2;
    return ret;
}

// Length of the encoded character without encoding it, used while sizing. It has to agree with
// Zarn_uvuni_to_utf8_flags, which S_reguni checks. U+20AC is below 0x10000 and counts as 3 bytes.
static STRLEN S_uni_len(UV uv)
{
    return uv < 0x80 ? 1 : uv < 0x800 ? 2 : uv < 0x10000 ? 3 : uv < 0x200000 ? 4
         : uv < 0x4000000 ? 5 : uv < 0x80000000U ? 6 : 7;
}

/* Writes never pass the string room the sizing pass counted. */
static void S_check_room(RS, const char *s, STRLEN n)
{
    if (s + n > (const char *)st->emit_bound)
        Zarn_croak("panic: reg_node overrun trying to emit %d", (int)RN_EXACT);
}

// Writes one character as UTF-8 at s and returns its length. In the sizing pass s may be null,
// because the length is returned before anything is touched.
static STRLEN S_reguni(RS, UV uv, char *s)
{
    const STRLEN want = S_uni_len(uv);
    if (SIZE_ONLY)
        return want;
    // Encoded into a local buffer first, so that both the length and the room in the program are
    // checked before the program is written.
    U8 tmp[16];
    const STRLEN got = Zarn_uvuni_to_utf8_flags(tmp, uv, 0) - tmp;
    if (got != want)
        Zarn_croak("panic: reguni length %u for U+%lX", (unsigned)got, (unsigned long)uv);
    S_check_room(st, s, got);
    memcpy(s, tmp, got);
    return got;
}

/* Under /i a UTF-8 pattern stores each character as its full case fold,
 * which may be several characters: writes it at s (when given), returns
 * its byte length, and adds its characters to *ncp (last one in *lastp). */
static STRLEN S_reguni_fold(RS, UV uv, char *s, I32 *ncp, UV *lastp)
{
    // Above the Unicode range no fold is looked up: the character is stored as itself and counts
    // as one.
    if (uv > 0x10FFFF) {
        *ncp += 1;
        *lastp = uv;
        return S_reguni(st, uv, s);
    }
    U8 fb[UTF8_MAXBYTES * 3 + 1];
    STRLEN fl = 0;
    (void)Zarn_to_uni_fold(uv, fb, &fl);
    // s is null in the sizing pass, which needs the length alone. The fold is computed in both
    // passes so that they count the same number of bytes.
    if (s) {
        S_check_room(st, s, fl);
        memcpy(s, fb, fl);
    }
    // Counts characters, not bytes. U+0149 folds to U+02BC followed by "n": the result is 3 bytes,
    // ncp grows by 2 and lastp ends as "n". S_literal_run uses both to decide whether the node is
    // a single character.
    for (const U8 *q = fb; q < fb + fl; q += UTF8SKIP(q)) {
        *ncp += 1;
        *lastp = Zarn_utf8_to_uvchr(q, NULL);
    }
    return fl;
}

/* ---- parse trace ---- */

#ifdef ZARN_RE_DEBUG
/* what the last trace line showed, so that unchanged columns stay blank */
static const char *S_dbg_parse;
// -1 equals no node number, so the first trace line after a reset prints its number column.
static I32 S_dbg_num = -1;
// Nesting of the latest trace line. S_regtail has no depth parameter and indents its own lines by
// this value.
static U32 S_dbg_depth;

// Called before each pass. Without it the first line of the emission pass could leave columns
// blank that happen to equal the last ones of the sizing pass.
static void S_dbg_reset(void)
{
    S_dbg_parse = NULL;
    S_dbg_num = -1;
    S_dbg_depth = 0;
}

/* the pattern at the parse position, the next node and the nesting */
static void S_parse_cols(RS, const char *tag, U32 depth)
{
    S_dbg_depth = depth;
    if (st->parse != S_dbg_parse) {
        const ptrdiff_t left = st->parse < st->end ? st->end - st->parse : 0;
        const int shown = left > 10 ? 10 : (int)left;
        // The column is 16 wide in each case: two for " >", up to ten pattern bytes, and a mark
        // padded to 14 minus the bytes shown. The blank variant below prints 16 spaces to match.
        RE_PR(" >%.*s%-*s", shown, st->parse, 14 - shown, left > 10 ? "..." : "<");
        S_dbg_parse = st->parse;
    } else
        RE_PR("%16s", "");
    // Unit 0 of the program holds the magic value, so the first node gets number 1. Adding 1 to
    // the size while sizing makes the numbers of both passes comparable.
    const I32 n = SIZE_ONLY ? st->size + 1 : (I32)(st->emit - st->emit_start);
    if (n != S_dbg_num) {
        RE_PR("|%4d", (int)n);
        S_dbg_num = n;
    } else
        RE_PR("|%4s", "");
    RE_PR("|%*s%-4s", (int)(2 * depth), "", tag);
}
// Uses a variable named depth from the calling function, which is why the parse routines take that
// parameter even where they do nothing else with it.
#define DEBUG_PARSE(tag)                                              \
    do {                                                              \
        if (my_re_debug_cur & RE_DEBUG_COMPILE_PARSE) {               \
            S_parse_cols(st, tag, depth);                             \
            RE_PR("%4s", "\n");                                       \
        }                                                             \
    } while (0)
#else
#define DEBUG_PARSE(tag)
#endif

// Puts a node in front of code already emitted by moving everything from opnd to emit upwards. For
// "a*" the EXACT node sits in units 1 and 2; inserting STAR at 1 moves it to 2 and 3, and emit
// goes from 3 to 4.
static void S_reginsert(RS, U8 op, regnode *opnd, U32 depth)
{
    const int units = 1 + ZN_regarglen[op];
    (void)depth;
    if (SIZE_ONLY) {
        st->size += units;
        return;
    }
    regnode *const src = st->emit;
    RE_DEBUG_ONLY(S_off_emit(st, src, op, units, "reginsert", OFF_SITE_INSERT, false));
    if (src + units > st->emit_bound)
        Zarn_croak("panic: reg_node overrun trying to emit %d", (int)op);
    st->emit = src + units;
    // The recorded OPEN and CLOSE addresses are absolute and have to move along with the nodes.
    // open_parens exists when the sizing pass saw a group call, and entries below opnd stay put.
    if (st->open_parens) {
        for (I32 i = 0; i < st->npar; i++) {
            if (st->open_parens[i] && st->open_parens[i] >= opnd)
                st->open_parens[i] += units;
            if (st->close_parens[i] && st->close_parens[i] >= opnd)
                st->close_parens[i] += units;
        }
    }
    RE_DEBUG_ONLY({
        if (my_re_debug_cur & RE_DEBUG_COMPILE_PARSE) {
            SV *const d = ZN_debug_pad[2];
            // Lists the nodes before the move, while their addresses still form a walkable
            // sequence from opnd to the old end.
            for (regnode *m = opnd; m < src; m += Zarn_reg_node_units(m)) {
                my_regprop(st->rx_sv, d, m);
                S_parse_cols(st, "", depth);
                RE_PR(" - %s\n", SvPVX(d));
            }
        }
    });
    // Next distances are relative, so links within the moved block survive. A link from before
    // opnd into the block would end up short, so callers insert first and tie the preceding node
    // to the result afterwards.
    memmove(opnd + units, opnd, (src - opnd) * sizeof(regnode));
    RE_DEBUG_ONLY(S_off_insert(st, opnd, src, (U32)units);
                  OFF_SPAN(opnd, st->parse, st->parse, OFF_SITE_INSERT));
    // flags is left as the old first unit had it, since only type, next distance and arguments are
    // set here. Callers assign flags after the insertion where it matters.
    opnd->type = op;
    opnd->next_off = 0;
    // Clears the argument units, which still hold bytes of the moved node. A zero argument also
    // reads as "no next node" for the types that keep their distance there.
    if (units > 1)
        memset(opnd + 1, 0, (units - 1) * sizeof(regnode));
}

static void S_set_next(RS, regnode *scan, regnode *val)
{
    const ptrdiff_t d = val - scan;
    // Nodes listed in ZN_reg_off_by_arg keep the distance in their 32-bit argument and the others
    // in the 16-bit next_off. Zarn_regnext makes the same choice, so both have to follow the
    // table.
    if (scan->type < RN_REGNODE_MAX && ZN_reg_off_by_arg[scan->type]) {
        ARG_SET(scan, d);
    } else {
        /* a jump beyond a 16-bit distance would corrupt the chain */
        if (d < 0 || d > 65535)
            S_fail_whole(st, "Regexp too big");
        scan->next_off = (U16)d;
    }
}

// Appends val to the chain that starts at p: it follows the next links to the last node and sets
// that node's link. It does not set the link of p itself unless p is the last node.
static void S_regtail(RS, regnode *p, regnode *val)
{
    // While sizing, the nodes are all ZN_regdummy and have no links to follow.
    if (SIZE_ONLY)
        return;
    regnode *scan = p;
    RE_DEBUG_ONLY(const bool traced = (my_re_debug_cur & RE_DEBUG_COMPILE_PARSE) != 0;
                  int guard = 0);
    for (;;) {
        regnode *const temp = Zarn_regnext(scan);
        RE_DEBUG_ONLY({
            if (traced && guard++ < 100000) {
                SV *const d = ZN_debug_pad[2];
                my_regprop(st->rx_sv, d, scan);
                S_parse_cols(st, scan == p ? "tail" : "", S_dbg_depth);
                RE_PR("~ %s (%d) %s %s\n", SvPVX(d), (int)(scan - st->emit_start),
                      temp ? "" : "->", temp ? "" : (val->type <= RN_PSEUDO ? ZN_reg_name[val->type] : "???"));
            }
        });
        // A zero distance ends the chain. Since S_set_next gives each link a forward target, the
        // walk comes to an end.
        if (!temp)
            break;
        scan = temp;
    }
    S_set_next(st, scan, val);
}

#ifdef ZARN_RE_DEBUG
/* An alternative's chain linked to the group's closing node, traced as
 * the study linker: each node with the literal kind the chain has in
 * common so far (PSEUDO before any literal, END once the kinds differ or
 * another kind of node is met), then where it is attached.  The result
 * is that kind when every literal shares it and the rest is NOTHING. */
static U8 S_regtail_study(RS, regnode *p, regnode *val, U32 depth)
{
    // Returning before any node is read matters, as p is not a program address in the sizing pass.
    if (SIZE_ONLY)
        return 0;
    const bool traced = (my_re_debug_cur & RE_DEBUG_COMPILE_PARSE) != 0;
    SV *const d = ZN_debug_pad[2];
    U8 exact = RN_PSEUDO;
    regnode *scan = p;
    int guard = 0;
    for (;;) {
        regnode *const temp = Zarn_regnext(scan);
        const U8 op = OP(scan);
        if (exact != RN_END) {
            if (op == RN_EXACT || op == RN_EXACTF || op == RN_EXACTFL)
                exact = exact == RN_PSEUDO || exact == op ? op : RN_END;
            else if (op != RN_NOTHING)
                exact = RN_END;
        }
        if (traced && guard++ < 100000) {
            my_regprop(st->rx_sv, d, scan);
            S_parse_cols(st, scan == p ? "tsdy" : "", depth);
            RE_PR("~ %s (%d) -> %s\n", SvPVX(d), (int)(scan - st->emit_start), ZN_reg_name[exact]);
        }
        if (!temp)
            break;
        scan = temp;
    }
    if (traced) {
        my_regprop(st->rx_sv, d, val);
        S_parse_cols(st, "", depth);
        RE_PR("~ attach to %s (%ld) offset to %ld\n", SvPVX(d), (long)(val - st->emit_start),
              (long)(val - scan));
    }
    // Linking happens whether or not tracing is on; the trace above only reports it.
    S_set_next(st, scan, val);
    return exact == RN_PSEUDO || exact == RN_END ? 0 : exact;
}
// The literal kind is dropped here, so both forms of the macro leave the same links and differ in
// the traces alone.
#define REGTAIL_STUDY(st, p, val, depth) ((void)S_regtail_study(st, p, val, depth))
#else
#define REGTAIL_STUDY(st, p, val, depth) S_regtail(st, p, val)
#endif

/* ---- data slots ---- */

extern "C" U32 Zarn_reg_add_data(RS, U32 n, const char *s)
{
    // Appends n data slots whose type letters are in s and returns the index of the first. Nodes
    // store that index and not a pointer, since the array may move with the next call.
    reg_program *const ri = st->rxi;
    const U32 count = ri->data ? ri->data->count : 0;
    reg_data_slots *d = ri->data;
    const size_t sz = offsetof(reg_data_slots, data) + sizeof(void *) * (count + n);
    d = (reg_data_slots *)Zarn_safesysrealloc(d, sz);
    // On the first call the block from the reallocation is uninitialised and d->what is garbage,
    // so a null pointer is passed instead of reading it.
    d->what = (U8 *)Zarn_safesysrealloc(count ? d->what : NULL, count + n);
    d->count = count + n;
    memcpy(d->what + count, s, n);
    // If the parse fails before the caller has filled the slots, Zarn_regfree_internal finds null
    // pointers there and not stray values.
    for (U32 i = 0; i < n; i++)
        d->data[count + i] = NULL;
    ri->data = d;
    return count;
}

/* ---- scanner ---- */

static bool S_isxwhite(char c)
{
    // Five characters. Vertical tab is not among them, so under x it remains a literal.
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

/* Past a "#" comment; 1 when it ended at a newline. */
static int S_reg_skipcomment(RS)
{
    while (st->parse < st->end) {
        if (*st->parse++ == '\n')
            return 1;
    }
    // The comment ran to the end of the text. Zarn_re_compile then adds a newline to the wrapped
    // pattern, as the closing ")" would otherwise become part of the comment.
    st->seen |= SEEN_RUN_ON_COMMENT;
    return 0;
}

// Skips white space and "#" comments from p and returns the new place without touching st->parse.
// S_literal_run needs that, because it may still step back to where it was.
static char *S_regwhite(RS, char *p)
{
    const char *const e = st->end;
    while (p < e) {
        if (S_isxwhite(*p))
            p++;
        else if (*p == '#') {
            bool ended = false;
            while (p < e)
                if (*p++ == '\n') {
                    ended = true;
                    break;
                }
            // The same mark as in S_reg_skipcomment. It is set again in the emission pass, which
            // does no harm, since the wrapped text has been built by then.
            if (!ended)
                st->seen |= SEEN_RUN_ON_COMMENT;
        } else
            break;
    }
    return p;
}

/* Skip "(?#...)" comments and, under x, white space at the position. */
static void S_skip_filler(RS)
{
    // Loops because the two kinds of filler can alternate. Under x, " (?#a) # b" with a newline
    // and then "c" takes three rounds: white space, the bracketed comment, then the line comment
    // up to "c".
    for (;;) {
        if (st->end - st->parse >= 3 && st->parse[0] == '(' && st->parse[1] == '?'
            && st->parse[2] == '#') {
            // The first ")" ends the comment, so parentheses do not nest inside it.
            char *p = st->parse + 3;
            while (p < st->end && *p != ')')
                p++;
            if (p >= st->end) {
                st->parse = st->end;
                S_fail_whole(st, "Sequence (?#... not terminated");
            }
            st->parse = p + 1;
            continue;
        }
        // x is read from the current flags on each round. Callers that change the flags at a ")"
        // do so before they skip, so that the text behind it is read under the right setting.
        if (XMOD) {
            char *const p = S_regwhite(st, st->parse);
            if (p != st->parse) {
                st->parse = p;
                continue;
            }
        }
        return;
    }
}

// Steps over one byte and the filler behind it, and returns the position before the step. At the
// end of the text it stays where it is.
static char *S_nextchar(RS)
{
    char *const ret = st->parse;
    if (st->parse < st->end)
        st->parse++;
    S_skip_filler(st);
    return ret;
}

// Accepts {n}, {n,} and {n,m}. "{,3}" fails at the digit test and stays literal text. It reads
// until a character does not fit, so the string has to end in a NUL byte.
extern "C" I32 Zarn_regcurly(const char *s)
{
    if (*s++ != '{')
        return 0;
    if (!isDIGIT(*s))
        return 0;
    while (isDIGIT(*s))
        s++;
    if (*s == ',')
        s++;
    while (isDIGIT(*s))
        s++;
    return *s == '}';
}

/* Counted quantifier inside [p, end). */
static bool S_curly_here(RS, const char *p)
{
    // Same grammar as Zarn_regcurly but bounded by st->end, which may lie in the middle of a
    // buffer while a \p escape is compiled.
    const char *const e = st->end;
    if (p >= e || *p != '{')
        return false;
    p++;
    if (p >= e || !isDIGIT(*p))
        return false;
    while (p < e && isDIGIT(*p))
        p++;
    if (p < e && *p == ',')
        p++;
    while (p < e && isDIGIT(*p))
        p++;
    return p < e && *p == '}';
}

// A "{" counts when it opens a well-formed count. Otherwise it is an ordinary character, so "a{x"
// is three literals.
static bool S_is_quant(RS, const char *p)
{
    return p < st->end && (*p == '*' || *p == '+' || *p == '?' || S_curly_here(st, p));
}

/* Name characters beyond ASCII: an identifier start first, then word
 * characters, by the Unicode tables. */
static bool S_uni_name_char(UV c, bool first)
{
    return first ? Zarn_is_uni_idfirst(c) : Zarn_is_uni_alnum(c);
}

// What the name scan gives back: NULL just moves the position past the name, NAME returns the name
// as a temporary string, and DATA returns the list of group numbers recorded for it, failing if
// there is none.
#define RSN_NULL 0
#define RSN_NAME 1
#define RSN_DATA 2

// Leaves parse behind the last name character and does not look at the delimiter. An empty name is
// not an error here, so callers compare positions or check the closing character themselves.
static SV *S_reg_scan_name(RS, U32 mode)
{
    char *const name_start = st->parse;
    const char *const e = st->end;
    bool first = true;
    while (st->parse < e) {
        const U8 c = (U8)*st->parse;
        if (c < 0x80) {
            if (first ? isIDFIRST(c) : isALNUM(c)) {
                st->parse++;
                first = false;
                continue;
            }
            break;
        }
        if (!UTF || (first && (ZN_curcop && (ZN_curcop->cop_hints & 0x8))))
            break;
        // A name cannot begin with a UTF-8 continuation byte, so anything but a lead byte ends the
        // scan before decoding.
        if (first && !(c >= 0xC0 && c <= 0xFD))
            break;
        STRLEN len = 0;
        const UV uv = Zarn_utf8n_to_uvuni((U8 *)st->parse, e - st->parse, &len, 0xFF);
        // Malformed text, or a character that may not stand in a name, ends the name in front of
        // it. The caller then reports it as a missing delimiter.
        if (!len || uv == (UV)-1 || !S_uni_name_char(uv, first))
            break;
        st->parse += len;
        first = false;
    }
    if (mode == RSN_NULL)
        return NULL;
    SV *const sv_name = Zarn_newSVpvn_flags(name_start, st->parse - name_start,
                                            SVs_TEMP | (UTF ? SVf_UTF8 : 0));
    if (!sv_name)
        Zarn_croak("panic: no svname in reg_scan_name");
    if (mode == RSN_NAME)
        return sv_name;
    // Asked for in the emission pass alone. A name may be used before its group appears, and the
    // sizing pass has by then recorded the names of the whole pattern in paren_names.
    if (mode == RSN_DATA) {
        HE *he = st->paren_names ? Zarn_hv_fetch_ent(st->paren_names, sv_name, 0, 0) : NULL;
        if (!he || !HeVAL(he) || !SvPOK(HeVAL(he)))
            vFAIL("Reference to nonexistent named group");
        return HeVAL(he);
    }
    Zarn_croak("panic: bad flag in reg_scan_name");
}

/* ---- forward ---- */
static regnode *S_reg(RS, I32 paren, I32 *flagp, U32 depth);
static regnode *S_regbranch(RS, I32 *flagp, I32 first, U32 depth);
static regnode *S_regpiece(RS, I32 *flagp, U32 depth);
static regnode *S_regatom(RS, I32 *flagp, U32 depth);
static regnode *S_regclass(RS, U32 depth);

/* Value of the digits at p (capped), for the octal-or-reference test. */
static I32 S_digits_value(const char *p, const char *e)
{
    I32 n = 0;
    while (p < e && isDIGIT(*p)) {
        // Digits beyond the cap are passed over without being added. n is below 100000000 when it
        // is multiplied, so the result is at most 999999999 and cannot overflow an I32.
        if (n < 100000000)
            n = n * 10 + (*p - '0');
        p++;
    }
    return n;
}

/* Parse a decimal number at the position; false when none. */
static bool S_read_num(RS, I32 *out)
{
    char *p = st->parse;
    I32 n = 0;
    // Without a digit neither the position nor *out changes. Callers that ignore the result set
    // their variable to 0 first or know that a digit is there.
    if (p >= st->end || !isDIGIT(*p))
        return false;
    while (p < st->end && isDIGIT(*p)) {
        // The same cap as in S_digits_value: excess digits are consumed, so the position still
        // ends up behind the number.
        if (n < 100000000)
            n = n * 10 + (*p - '0');
        p++;
    }
    st->parse = p;
    *out = n;
    return true;
}

/* ---- verbs ---- */

static regnode *S_regverb(RS, I32 *flagp, char *after_open)
{
    // parse stands at the "*". The name runs from here to the first ":" or ")", whichever comes
    // first.
    char *const start_verb = st->parse + 1;   /* after "*" */
    char *p = start_verb;
    char *start_arg = NULL;
    const char *const e = st->end;
    regnode *ret = NULL;
    U8 op = 0;
    bool argok = true, mandatory = false;
    (void)after_open;
    (void)flagp;
    while (p < e && *p != ':' && *p != ')')
        p++;
    const int verb_len = (int)(p - start_verb);
    if (p < e && *p == ':') {
        start_arg = ++p;
        while (p < e && *p != ')')
            p++;
        if (p >= e) {
            st->parse = p;
            vFAIL("Unterminated verb pattern argument");
        }
        // "(*PRUNE:)" is treated as if it had no argument at all. For a verb that requires one,
        // such as MARK, the check below then fails.
        if (p == start_arg)
            start_arg = NULL;
    } else if (p >= e) {
        st->parse = p;
        vFAIL("Unterminated verb pattern");
    }
    const int arg_len = start_arg ? (int)(p - start_arg) : 0;
    // The error messages below use this position, and the S_nextchar at the end relies on it to
    // step over the ")".
    st->parse = p;   /* at ")" */
// Compares the length before the bytes, so "(*FA)" is neither F nor FAIL.
#define VERB_IS(s) (verb_len == (int)sizeof(s) - 1 && memcmp(start_verb, s, verb_len) == 0)
    if (VERB_IS("ACCEPT"))
        op = RN_ACCEPT;
    else if (VERB_IS("COMMIT"))
        op = RN_COMMIT;
    else if (VERB_IS("F") || VERB_IS("FAIL")) {
        op = RN_OPFAIL;
        argok = false;
    } else if (VERB_IS("MARK") || verb_len == 0) {
        // An empty name with an argument is the short form of MARK: "(*:here)" has verb_len 0 and
        // takes this branch.
        op = RN_MARKPOINT;
        mandatory = true;
    } else if (VERB_IS("PRUNE"))
        op = RN_PRUNE;
    else if (VERB_IS("SKIP"))
        op = RN_SKIP;
    else if (VERB_IS("THEN")) {
        op = RN_CUTGROUP;
        st->seen |= SEEN_CUTGROUP;
    }
#undef VERB_IS
    // op still 0 means that no name fitted. Parse moves past the ")" so that the marker shows the
    // complete verb.
    if (!op) {
        st->parse = p + 1;
        vFAIL3("Unknown verb pattern '%.*s'", verb_len, start_verb);
    }
    if (start_arg && !argok)
        vFAIL3("Verb pattern '%.*s' may not have an argument", verb_len, start_verb);
    if (!start_arg && mandatory)
        vFAIL3("Verb pattern '%.*s' has a mandatory argument", verb_len, start_verb);
    if (op == RN_OPFAIL) {
        ret = S_reg_node(st, op);
    } else if (op == RN_ACCEPT && st->nestroot) {
        // nestroot is set in the emission pass alone, so sizing an ACCEPT goes through the other
        // branch. Both reserve two units, which keeps the passes in step. The argument names the
        // outermost capture group that is open here.
        if (start_arg)
            vFAIL3("Verb pattern '%.*s' may not have an argument", verb_len, start_verb);
        ret = S_reganode(st, op, st->nestroot);
        st->seen |= SEEN_VERBARG;
    } else {
        ret = S_reganode(st, op, 0);
        if (PASS2) {
            if (start_arg) {
                SV *const sv = Zarn_newSVpvn(start_arg, arg_len);
                if (UTF)
                    SvUTF8_on(sv);
                // The slot is requested first, then looked up through st->rxi again, since adding
                // it may have moved the data array.
                ARG_SET(ret, Zarn_reg_add_data(st, 1, "S"));
                st->rxi->data->data[ARG(ret)] = sv;
                // flags tells the two uses of the argument field apart: 0 when it is a data slot
                // holding the verb's text, 1 when the verb has no text and the field is a plain 0.
                ret->flags = 0;
            } else
                ret->flags = 1;
        }
        st->seen |= SEEN_VERBARG;
    }
    (void)arg_len;
    S_nextchar(st);
    return ret;
}

/* ---- groups ---- */

static regnode *S_gosub(RS, I32 num, I32 *flagp)
{
    // A call takes three units: the head, the group number and a second 32-bit argument.
    // S_reganode accounts for two, and the third is added by hand in both passes.
    regnode *const ret = S_reganode(st, RN_GOSUB, (U32)num);
    if (SIZE_ONLY)
        st->size += 1;
    else {
        // The group may be defined further on, so the check waits for the emission pass, when
        // nparens holds the total from sizing.
        if (num > (I32)st->rx->nparens)
            vFAIL("Reference to nonexistent group");
        // For now the second argument is a running number of the call. S_study_least collects the
        // calls by it, and the end of Zarn_re_compile replaces it with the distance to the group's
        // OPEN node.
        ARG2L_SET(ret, st->recurse_count++);
        if (st->emit + 1 > st->emit_bound)
            Zarn_croak("panic: reg_node overrun trying to emit %d", (int)RN_GOSUB);
        st->emit++;
    }
    // Seen while sizing, this makes Zarn_re_compile allocate open_parens and close_parens before
    // the emission pass fills them.
    st->seen |= SEEN_RECURSE;
    *flagp |= NF_POSTPONED;
    return ret;
}

/* First group number recorded for a name (0 in the sizing pass). */
static I32 S_name_first(SV *sv_dat)
{
    // The string value is a packed array of I32 group numbers in order of appearance, so its start
    // is the first group of that name.
    return sv_dat ? *(I32 *)SvPVX(sv_dat) : 0;
}

static U32 S_name_slot(RS, SV *sv_dat)
{
    // While sizing there is no program to hold a slot, and the value is not used.
    if (SIZE_ONLY)
        return 0;
    const U32 n = Zarn_reg_add_data(st, 1, "S");
    // The slot shares the list of group numbers with paren_names, so it takes a reference of its
    // own, which Zarn_regfree_internal gives back.
    st->rxi->data->data[n] = SvREFCNT_inc(sv_dat);
    return n;
}

/* provided by the op-tree compiler */
extern "C" OP *Zarn_sv_compile_2op(SV *sv, OP **startop, const char *code, PAD **padp);
extern "C" void Zarn_save_re_context(void);
extern "C" CV *Zarn_find_runcv(U32 *db_seqp);

/* The block's own pad holds the outer lexicals as they were when it was
 * compiled.  Which of its slots are such captures, of which slot of the
 * enclosing code's pad and under which name record, is noted here, so a
 * run can take them from the pad the enclosing code runs with (each call,
 * recursion level, closure or loop alias of it).  The map is a string of
 * reg_capture records; NULL when nothing is captured. */
static SV *S_capture_map(PAD *pad, CV *outer, bool at_compile)
{
    if (!pad || !outer || !CvPADLIST(outer))
        return NULL;
    AV *const padlist = (AV *)CvPADLIST(outer);
    // Entry 0 of a pad list holds the names and entries from 1 on hold one pad for each call
    // depth. Without entry 1 there is no pad to compare with.
    if (AvFILLp(padlist) < 1)
        return NULL;
    // Code that is still being compiled has the pad of depth 1. Running code uses the pad of its
    // current depth, and a depth beyond the list falls back to 1.
    I32 depth = at_compile ? 1 : (CvDEPTH(outer) ? (I32)CvDEPTH(outer) : 1);
    if (depth > AvFILLp(padlist))
        depth = 1;
    AV *const names = (AV *)AvARRAY(padlist)[0];
    AV *const opad = (AV *)AvARRAY(padlist)[depth];
    if (!names || !opad)
        return NULL;
    SV *map = NULL;
    for (I32 i = 1; i <= AvFILLp(pad); i++) {
        SV *const sv = AvARRAY(pad)[i];
        // undef, yes and no are shared values that can turn up in unrelated pads, so finding the
        // same address for them proves no capture.
        if (!sv || sv == &ZN_sv_undef || sv == &ZN_sv_yes || sv == &ZN_sv_no)
            continue;
        for (I32 j = 1; j <= AvFILLp(opad) && j <= AvFILLp(names); j++) {
            // A capture is recognised by identity: both pads hold the very same value. The name
            // must exist as well, since S_bound_pad checks it later.
            if (AvARRAY(opad)[j] != sv || !AvARRAY(names)[j])
                continue;
            reg_capture c;
            c.block_ix = i;
            c.outer_ix = j;
            // Kept as an address, not as text. S_bound_pad compares it with the name record at the
            // same slot to see whether it is looking at the same code's pad.
            c.name = AvARRAY(names)[j];
            if (!map)
                map = Zarn_newSVpvn("", 0);
            // Records are appended as raw bytes, so the number of captures is the string length
            // divided by the record size. Readers copy each record out before using it.
            Zarn_sv_catpvn(map, (const char *)&c, sizeof c);
            break;
        }
    }
    return map;
}

/* An anonymous sub's prototype does not lend its variables at compile
 * time, so the pad warns that they are "not available"; the block gets
 * them from each clone when it runs (S_capture_map_named), so that
 * warning is false here.  Until the enclosing scope ends. */
static void S_mute_closure_warnings(void)
{
    STRLEN *const cur = ZN_compiling.cop_warnings;
    char bits[WARNsize];
    STRLEN size = WARNsize;
    // "Everything on" is stored as a special pointer and has no bits that could be cleared, so it
    // is first written out as a full bit string.
    if (cur == pWARN_ALL || (cur == pWARN_STD && (ZN_dowarn & G_WARN_ON)))
        memcpy(bits, WARN_ALLstring, WARNsize);
    else if (isWARN_SPECIAL(cur))
        return;
    else {
        // cur[0] is the length in bytes of the caller's own warning bits, which follow it. Lengths
        // between the two sizes are brought into the local buffer's range before copying.
        size = cur[0] > WARNsize ? cur[0] : WARNsize;
        if (size > sizeof bits)
            size = sizeof bits;
        memset(bits, 0, sizeof bits);
        memcpy(bits, cur + 1, cur[0] < size ? cur[0] : size);
    }
    const U32 bit = 2 * WARN_CLOSURE;
    // Two bits belong to each category and both are cleared. A category number of 5 would give bit
    // 10, which is byte 1 with the mask 3 << 2. The pair begins at an even bit, so it stays within
    // one byte.
    bits[bit / 8] &= (char)~(3 << (bit % 8));
    // Must come before the assignment: it saves the present setting, which the LEAVE in S_regeval
    // brings back.
    SAVECOMPILEWARNINGS();
    ZN_compiling.cop_warnings = Zarn_new_warnings_bitfield(NULL, bits, size);
}

/* The compiling CV of a block whose pad is pad: it is still alive as a
 * temporary right after the compile. */
static CV *S_block_cv(PAD *pad)
{
    if (!pad || !ZN_tmps_stack)
        return NULL;
    // Searches from the newest temporary downwards, as the block was compiled a moment ago, and
    // gives up after 4096 entries. Null means not found, and S_regeval then maps captures by
    // identity.
    for (I32 i = ZN_tmps_ix, n = 0; i >= 0 && n < 4096; i--, n++) {
        SV *const sv = ZN_tmps_stack[i];
        if (!sv || SvTYPE(sv) != SVt_PVCV || !SvREFCNT(sv))
            continue;
        AV *const pl = (AV *)CvPADLIST((CV *)sv);
        // The block's code value is the one whose pad for depth 1 is the given pad.
        if (pl && AvFILLp(pl) >= 1 && AvARRAY(pl)[1] == (SV *)pad)
            return (CV *)sv;
    }
    return NULL;
}

/* The same map by name: each name the block took from outside is the
 * enclosing code's variable of that name visible where the block stands.
 * It also covers an anonymous sub's own variables, which its prototype
 * does not lend at compile time (the block then holds a placeholder). */
static SV *S_capture_map_named(PAD *pad, CV *outer, CV *blockcv)
{
    AV *const bpl = (AV *)CvPADLIST(blockcv);
    AV *const bnames = (AV *)AvARRAY(bpl)[0];
    AV *const opl = (AV *)CvPADLIST(outer);
    AV *const onames = (AV *)AvARRAY(opl)[0];
    if (!bnames || !onames)
        return NULL;
    // Position in the enclosing code where the block stands. Together with the ranges of the outer
    // names it tells which of several variables of one name is meant.
    const U32 seq = CvOUTSIDE_SEQ(blockcv);
    SV *map = NULL;
    for (I32 i = 1; i <= AvFILLp(bnames) && i <= AvFILLp(pad); i++) {
        SV *const bn = AvARRAY(bnames)[i];
        // An entry marked FAKE was taken from outside; the block's own variables are not. A name
        // needs a sigil and at least one more character, and package variables are left out
        // because they do not live in a pad.
        if (!bn || bn == &ZN_sv_undef || !SvFAKE(bn) || !SvPOK(bn) || SvCUR(bn) < 2
            || SvPAD_OUR(bn))
            continue;
        I32 found = 0, fake = 0;
        // Goes from the last entry to the first, so that of two matching declarations the later
        // one is found first.
        for (I32 j = AvFILLp(onames); j > 0; j--) {
            SV *const on = AvARRAY(onames)[j];
            if (!on || on == &ZN_sv_undef || !SvPOK(on) || strNE(SvPVX(on), SvPVX(bn)))
                continue;
            // The outer code may itself have captured the variable from further out. Such an entry
            // has no range of its own and is kept as a fallback in case no real declaration covers
            // the position.
            if (SvFAKE(on)) {
                if (!fake)
                    fake = j;
            } else if (seq > COP_SEQ_RANGE_LOW(on) && seq <= COP_SEQ_RANGE_HIGH(on)) {
                found = j;
                break;
            }
        }
        if (!found)
            found = fake;
        if (!found || SvPAD_OUR(AvARRAY(onames)[found]))
            continue;
        reg_capture c;
        c.block_ix = i;
        c.outer_ix = found;
        c.name = AvARRAY(onames)[found];
        if (!map)
            map = Zarn_newSVpvn("", 0);
        Zarn_sv_catpvn(map, (const char *)&c, sizeof c);
    }
    return map;
}

/* The code text of "(?{...})": the parse position is at the "{". */
static regnode *S_regeval(RS, I32 *flagp, bool logical)
{
    // Finds the closing brace by counting, hands the text between the braces to the op-tree
    // compiler in the emission pass, and emits an EVAL node that refers to four data slots.
    char *const code_start = st->parse;   /* at "{" */
    char *p = code_start + 1;
    int depth = 1;
    st->seen_zerolen++;
    st->seen |= SEEN_EVAL;
    while (p < st->end) {
        // A backslash hides the next byte, so "\}" does not count. p may land one past the end
        // after this step, which is why the test below uses >=.
        if (*p == '\\') {
            p += 2;
            continue;
        }
        if (*p == '{')
            depth++;
        else if (*p == '}' && --depth == 0)
            break;
        p++;
    }
    // The ")" has to follow the "}" directly. parse goes back to the opening brace, so the marker
    // points at the start of the code.
    if (p >= st->end || p + 1 >= st->end || p[1] != ')') {
        st->parse = code_start;
        vFAIL("Sequence (?{...}) not terminated or not {}-balanced");
    }
    st->parse = p + 2;   /* past "})" */
    U32 n = 0;
    if (SIZE_ONLY) {
        // Counted while sizing and stored afterwards in the low 28 bits of pre_prefix_seen_evals.
        st->seen_evals++;
        // Applies when the pattern is compiled at run time: more code groups than ZN_reginterp_cnt
        // are refused. These tests stand in the sizing pass, so a refusal comes before any program
        // exists or any code is compiled.
        if (ZN_curcop != &ZN_compiling && st->seen_evals > ZN_reginterp_cnt)
            S_fail_whole(st, "Eval-group not allowed at runtime, use re 'eval'");
        if (ZN_tainting && ZN_tainted)
            S_fail_whole(st, "Eval-group in insecure regular expression");
        if (ZN_curcop == &ZN_compiling)
            ZN_cv_has_eval = 1;
    } else {
        /* the fourth slot maps the block's captured lexicals back to the
         * enclosing code's pad */
        n = Zarn_reg_add_data(st, 4, "nopu");
        /* without a main stash and an error glob there is no op-tree
         * compiler to hand the code to (a bare engine); the block then
         * never matches */
        if (!ZN_defstash || !ZN_errgv)
            goto emit;
        const bool at_compile = ZN_curcop == &ZN_compiling;
        // The code whose variables the block can see: the sub being compiled, or for a pattern
        // built at run time the one that is running.
        CV *const outer = at_compile ? ZN_compcv : Zarn_find_runcv(NULL);
        SV *const code = Zarn_newSVpvn_flags(code_start + 1, (STRLEN)(p - code_start - 1),
                                             SVs_TEMP | (UTF ? SVf_UTF8 : 0));
        OP *root = NULL;
        PAD *pad = NULL;
        // The scope holds the saved flags and the muted warnings, and its LEAVE below undoes both.
        // The maps are built before that, while the block's code value is still on the temporaries
        // stack.
        ENTER;
        Zarn_save_re_context();
        if (at_compile && outer && !CvANON(outer)) {
            /* the block takes its captures from the pad the enclosing
             * sub runs with (see S_capture_map), so they do not go stale
             * between calls: no "will not stay shared" for them */
            Zarn_save_I16((I16 *)&CvFLAGS(outer));
            CvFLAGS(outer) = (cv_flags_t)(CvFLAGS(outer) | CVf_UNIQUE);
        }
        if (at_compile && outer && CvANON(outer))
            S_mute_closure_warnings();
        OP *const start = Zarn_sv_compile_2op(code, &root, "re", &pad);
        CV *const blockcv = S_block_cv(pad);
        // The map by name is preferred, because it also covers variables the pad holds
        // placeholders for. Without the block's code value the comparison by identity has to do.
        SV *const map = blockcv && outer && CvPADLIST(outer)
            ? S_capture_map_named(pad, outer, blockcv) : S_capture_map(pad, outer, at_compile);
        LEAVE;
        // The tree is counted from here on, as qr// copies made by S_bind_code share it and the
        // last owner frees it.
        root->op_private |= OPpREFCOUNTED;
        OpREFCNT_set(root, 1);
        st->rxi->data->data[n] = start;
        st->rxi->data->data[n + 1] = root;
        st->rxi->data->data[n + 2] = pad;
        st->rxi->data->data[n + 3] = map;
    }
emit:
    regnode *ret;
    if (logical) {
        ret = S_reg_node(st, RN_LOGICAL);
        if (PASS2)
            ret->flags = 2;
        S_regtail(st, ret, S_reganode(st, RN_EVAL, n));
        *flagp |= NF_POSTPONED;
    } else
        ret = S_reganode(st, RN_EVAL, n);
    // parse is already behind the "})", so just the filler is skipped. S_nextchar would swallow
    // one character of the pattern.
    S_skip_filler(st);
    return ret;
}

/* "(?(" ... : the parse position is after "(?(". */
static regnode *S_regcond(RS, I32 *flagp, U32 depth, char *seqstart)
{
    regnode *ret = NULL, *br, *lastbr, *ender;
    I32 flags = 0;
    bool is_define = false;
    const char *const e = st->end;
    char *p = st->parse;
    (void)seqstart;
    // A look-around or a code block as the condition. The character after "?" is checked here, so
    // that other groups end in the "Unknown switch condition" error.
    if (p + 1 < e && p[0] == '?' && (p[1] == '=' || p[1] == '!' || p[1] == '{'
                                     || (p[1] == '<' && p + 2 < e && (p[2] == '=' || p[2] == '!')))) {
        ret = S_reg_node(st, RN_LOGICAL);
        if (PASS2)
            ret->flags = 1;
        /* the condition is a group whose "(" is behind us */
        st->parse = p;
        // S_reg expects to be called with the "(" consumed, and that is so here: it was read as
        // part of "(?(". It also consumes the condition's own ")", so the check at
        // insert_if_check_paren is skipped.
        regnode *const cond = S_reg(st, 1, &flags, depth + 1);
        if (!cond)
            vFAIL("Switch condition not recognized");
        S_regtail(st, ret, cond);
        goto insert_if;
    }
    if (p < e && (*p == '<' || *p == '\'')) {
        const char ch = *p;
        const char close = ch == '<' ? '>' : '\'';
        st->parse = p + 1;
        SV *const sv_dat = S_reg_scan_name(st, SIZE_ONLY ? RSN_NULL : RSN_DATA);
        if (st->parse >= e || *st->parse != close)
            vFAIL2("Sequence (?(%c... not terminated", ch);
        st->parse++;
        // In the sizing pass the slot is 0 and sv_dat is null. The node has the same two units
        // either way.
        ret = S_reganode(st, RN_NGROUPP, S_name_slot(st, sv_dat));
        goto insert_if_check_paren;
    }
    if (e - p >= 6 && memcmp(p, "DEFINE", 6) == 0) {
        ret = S_reganode(st, RN_DEFINEP, 0);
        is_define = true;
        st->parse = p + 6;
        goto insert_if_check_paren;
    }
    if (p < e && *p == 'R') {
        // Stays 0 when neither a name nor digits follow the R, as in "(?(R)...)".
        I32 num = 0;
        st->parse = p + 1;
        if (st->parse < e && *st->parse == '&') {
            st->parse++;
            SV *const sv_dat = S_reg_scan_name(st, SIZE_ONLY ? RSN_NULL : RSN_DATA);
            num = S_name_first(sv_dat);
        } else
            S_read_num(st, &num);
        ret = S_reganode(st, RN_INSUBP, (U32)num);
        goto insert_if_check_paren;
    }
    if (p < e && *p >= '1' && *p <= '9') {
        I32 num = 0;
        st->parse = p;
        S_read_num(st, &num);
        ret = S_reganode(st, RN_GROUPP, (U32)num);
        goto insert_if_check_paren;
    }
    // Steps over up to two characters, but not past the end, so that the marker stands behind the
    // text quoted in the message.
    st->parse = p + (p < e) + (p + 1 < e);
    vFAIL2("Unknown switch condition (?(%.2s", p);

insert_if_check_paren:
    if (st->parse >= e || *st->parse != ')') {
        if (st->parse < e)
            st->parse++;
        vFAIL("Switch condition not recognized");
    }
    S_nextchar(st);
insert_if:
    {
        // The result is a chain from the condition to an IFTHEN node whose body is the first
        // branch. The link of IFTHEN leads to the second branch or, without one, to the closing
        // TAIL.
        S_regtail(st, ret, S_reganode(st, RN_IFTHEN, 0));
        br = S_regbranch(st, &flags, 1, depth + 1);
        if (!br)
            br = S_reganode(st, RN_LONGJMP, 0);
        else
            S_regtail(st, br, S_reganode(st, RN_LONGJMP, 0));
        if (flags & NF_HASWIDTH)
            *flagp |= NF_HASWIDTH;
        if (st->parse < e && *st->parse == '|') {
            if (is_define) {
                st->parse++;
                vFAIL("(?(DEFINE)....) does not allow branches");
            }
            // A second IFTHEN heads the other branch. It is created before the S_nextchar, so it
            // lies directly in front of the nodes it leads.
            lastbr = S_reganode(st, RN_IFTHEN, 0);
            S_nextchar(st);
            S_regbranch(st, &flags, 1, depth + 1);
            // The first IFTHEN is still the last node of the chain from ret, so this makes it
            // point at the second branch.
            S_regtail(st, ret, lastbr);
            if (flags & NF_HASWIDTH)
                *flagp |= NF_HASWIDTH;
        } else
            lastbr = NULL;
        // Anything but ")" here is a second "|", since S_regbranch stops at "|", ")" or the end.
        // The end of the text comes here as well.
        if (st->parse >= e || *st->parse != ')') {
            if (st->parse < e)
                st->parse++;
            vFAIL("Switch (?(condition)... contains too many branches");
        }
        ender = S_reg_node(st, RN_TAIL);
        S_regtail(st, br, ender);
        if (lastbr) {
            S_regtail(st, lastbr, ender);
            // Two NEXTOPER steps skip the head and the argument of IFTHEN and reach the first node
            // of the second branch, whose chain is tied to the TAIL too.
            S_regtail(st, NEXTOPER(NEXTOPER(lastbr)), ender);
        } else
            S_regtail(st, ret, ender);
        if (SIZE_ONLY)
            st->size++;   /* the spare unit of the conditional */
        S_nextchar(st);
        return ret;
    }
}

#define MAX_DEPTH 5000

// Parses one group or the whole pattern. With paren 0 it reads to the end of the text. With 1 the
// "(" has been consumed, and the matching ")" is consumed too. Null with NF_TRYAGAIN means that
// the construct emitted nothing, as "(?i)" does.
static regnode *S_reg(RS, I32 paren, I32 *flagp, U32 depth)
{
    DEBUG_PARSE("reg ");
    regnode *ret = NULL, *br, *lastbr, *ender = NULL;
    I32 parno = 0, flags;
    // Restored at the closing ")" so that modifiers set inside do not leak out. The top-level call
    // leaves them changed, and Zarn_re_compile takes the final extflags from there.
    const U32 oregflags = st->flags;
    bool have_branch = false, is_open = false;
    I32 freeze_paren = 0, after_freeze = 0;
    char *const oregcomp_parse = st->parse;
    const char *const e = st->end;
    I32 kind = paren;   /* 0, 1 (capture) or a construct character */

    *flagp = 0;
    // Bounds the C++ recursion. A nested group passes through S_regbranch, S_regpiece and
    // S_regatom and adds 4, so from a start depth of 1 plain groups nest 1249 levels: the next
    // would have depth 5001.
    if (depth > MAX_DEPTH)
        S_fail_whole(st, "Regexp nested too deeply");

    if (paren) {
        if (st->parse < e && *st->parse == '*') {
            ret = S_regverb(st, flagp, oregcomp_parse);
            return ret;
        }
        if (st->parse < e && *st->parse == '?') {
            char *const seqstart = st->parse;
            U32 posflags = 0, negflags = 0, *flagsp = &posflags;
            U32 wastedflags = 0;
            st->parse++;
            if (st->parse >= e)
                S_fail_whole(st, "Sequence (? incomplete");
            char c = *st->parse++;
            // kind is what the rest of the function works with. Several cases change it: named
            // groups become 1, "(?|" becomes ":", and a negative look-behind becomes ",".
            kind = c;
            switch (c) {
            case 'P':
                if (st->parse < e && *st->parse == '=') {   /* (?P=name) */
                    st->parse++;
                    SV *const sv_dat = S_reg_scan_name(st, SIZE_ONLY ? RSN_NULL : RSN_DATA);
                    if (st->parse >= e || *st->parse != ')')
                        vFAIL2("Sequence %.3s... not terminated", seqstart - 1);
                    // sawback tells S_study_least that the text of a group matters later on, which
                    // rules out some start optimisations.
                    st->sawback = 1;
                    ret = S_reganode(st, FOLD ? (LOC ? RN_NREFFL : RN_NREFF) : RN_NREF,
                                     S_name_slot(st, sv_dat));
                    *flagp |= NF_HASWIDTH;
                    S_nextchar(st);
                    return ret;
                }
                if (st->parse < e && *st->parse == '>') {    /* (?P>name) */
                    st->parse++;
                    goto named_recursion;
                }
                if (st->parse < e && *st->parse == '<') {
                    st->parse++;
                    kind = '>';
                    goto named_group;
                }
                if (st->parse < e)
                    st->parse++;
                vFAIL3("Sequence (%.*s...) not recognized", (int)(st->parse - seqstart), seqstart);
            case '<':
                if (st->parse < e && (*st->parse == '=' || *st->parse == '!')) {
                    st->seen |= SEEN_LOOKBEHIND;
                    // "<" now stands for the positive look-behind and "," for the negative one,
                    // since "=" and "!" are taken by the look-aheads. The end of the function
                    // picks the node type by these characters.
                    kind = *st->parse == '!' ? ',' : '<';
                    st->parse++;
                    st->seen_zerolen++;
                    break;
                }
                kind = '>';
                /* FALLTHROUGH */
            case '\'':
            named_group: {
                char *const name_start = st->parse;
                // Names are entered in the sizing pass alone. In the emission pass the same text
                // is merely skipped, as the table is already complete and references rely on it.
                SV *const svname = S_reg_scan_name(st, SIZE_ONLY ? RSN_NAME : RSN_NULL);
                if (st->parse == name_start) {
                    if (st->parse < e)
                        st->parse++;
                    vFAIL3("Sequence (%.*s...) not recognized", (int)(st->parse - seqstart), seqstart);
                }
                if (st->parse >= e || *st->parse != (kind == '>' ? '>' : '\''))
                    vFAIL2("Sequence (?%c... not terminated", kind == '>' ? '<' : '\'');
                if (SIZE_ONLY) {
                    if (!svname)
                        Zarn_croak("panic: reg_scan_name returned NULL");
                    if (!st->paren_names)
                        st->paren_names = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
                    // The lookup creates the entry when it is missing. A fresh value has no string
                    // yet, and the SvPOK test below tells the two cases apart.
                    HE *const he = Zarn_hv_fetch_ent(st->paren_names, svname, 1, 0);
                    SV *const sv_dat = he ? HeVAL(he) : NULL;
                    if (!sv_dat)
                        Zarn_croak("panic: paren_name hash element allocation failed");
                    // The value carries two things at once: its string is the packed array of
                    // group numbers and its integer is how many there are. It is upgraded to PVNV
                    // so that it can hold both.
                    if (SvPOK(sv_dat)) {
                        const I32 count = (I32)SvIVX(sv_dat);
                        I32 *const pv = (I32 *)SvPVX(sv_dat);
                        I32 i;
                        for (i = 0; i < count; i++)
                            if (pv[i] == st->npar)
                                break;
                        // The same name can meet the same number again in the alternatives of
                        // "(?|", where numbers repeat. The number is then not added twice.
                        if (i == count) {
                            // Growing may move the buffer, so the new element is written through
                            // the returned pointer and not through pv.
                            I32 *const npv = (I32 *)SvGROW(sv_dat, (count + 1) * sizeof(I32) + 1);
                            npv[count] = st->npar;
                            SvCUR_set(sv_dat, (count + 1) * sizeof(I32));
                            SvIV_set(sv_dat, count + 1);
                        }
                    } else {
                        Zarn_sv_upgrade(sv_dat, SVt_PVNV);
                        Zarn_sv_setpvn(sv_dat, (char *)&st->npar, sizeof(I32));
                        SvIOK_on(sv_dat);
                        SvIV_set(sv_dat, 1);
                    }
                }
                st->parse++;
                kind = 1;
                // From here a named group is an ordinary capture: the name is needed just for the
                // table, and the nodes are the same as for "(".
                goto capturing_parens;
            }
            case '=':
            case '!':
                st->seen_zerolen++;
                // "(?!)" can never succeed, so a single OPFAIL node replaces the look-ahead.
                if (c == '!' && st->parse < e && *st->parse == ')') {
                    ret = S_reg_node(st, RN_OPFAIL);
                    S_nextchar(st);
                    return ret;
                }
                break;
            case '|':
                // Group numbers restart at this value in each alternative. It is at least 1, so 0
                // can mean that no reset is in force.
                freeze_paren = after_freeze = st->npar;
                kind = ':';
                break;
            case ':':
            case '>':
                break;
            case '$':
            case '@':
                vFAIL2("Sequence (?%c...) not implemented", c);
            case '#':
                while (st->parse < e && *st->parse != ')')
                    st->parse++;
                if (st->parse >= e)
                    S_fail_whole(st, "Sequence (?#... not terminated");
                S_nextchar(st);
                *flagp = NF_TRYAGAIN;
                return NULL;
            case '0':
            case 'R':
                // Covers "(?0)" and "(?R)", both calls of the whole pattern. Anything between the
                // character and ")" is an error, so "(?01)" does not compile.
                if (st->parse >= e || *st->parse != ')')
                    S_fail_whole(st, "Sequence (?R) not terminated");
                ret = S_reg_node(st, RN_GOSTART);
                *flagp |= NF_POSTPONED;
                S_nextchar(st);
                return ret;
            case '+':
                if (st->parse >= e || !(*st->parse >= '1' && *st->parse <= '9')) {
                    if (st->parse < e)
                        st->parse++;
                    vFAIL("Illegal pattern");
                }
                goto parse_recursion;
            case '-':
                // A "-" with a digit after it is a relative call. Otherwise it begins switched-off
                // modifiers, as in "(?-i)".
                if (st->parse >= e || !isDIGIT(*st->parse))
                    goto parse_flags;
                /* FALLTHROUGH */
            case '1': case '2': case '3': case '4': case '5':
            case '6': case '7': case '8': case '9':
            parse_recursion: {
                // The sign or first digit was consumed by the switch. Stepping back lets one piece
                // of code read all the numeric forms.
                st->parse--;   /* back to the sign or first digit */
                const char sign = *st->parse;
                if (sign == '+' || sign == '-')
                    st->parse++;
                I32 num = 0;
                S_read_num(st, &num);
                // npar is the number the next group will get. With two groups opened so far it is
                // 3, so "(?-1)" calls group 2, and "(?+1)" gives 3 + 1 - 1 = 3, the next group to
                // come.
                if (sign == '-')
                    num = st->npar - num;
                else if (sign == '+')
                    num = st->npar + num - 1;
                if (st->parse >= e || *st->parse != ')')
                    vFAIL("Expecting close bracket");
                // "(?-5)" after two groups gives 3 - 5 = -2. This can be refused in the sizing
                // pass, while a number that is too high has to wait for the total.
                if (sign == '-' && num < 1) {
                    st->parse++;
                    vFAIL("Reference to nonexistent group");
                }
                ret = S_gosub(st, num, flagp);
                S_nextchar(st);
                return ret;
            }
            case '&':
            named_recursion: {
                SV *const sv_dat = S_reg_scan_name(st, SIZE_ONLY ? RSN_NULL : RSN_DATA);
                /* the name must be closed here: nothing past the text is read */
                if (st->parse >= e || *st->parse != ')')
                    vFAIL2("Sequence %.3s... not terminated", seqstart - 1);
                ret = S_gosub(st, S_name_first(sv_dat), flagp);
                S_nextchar(st);
                return ret;
            }
            case '?':
                if (st->parse >= e || *st->parse != '{') {
                    if (st->parse < e)
                        st->parse++;
                    vFAIL3("Sequence (%.*s...) not recognized", (int)(st->parse - seqstart), seqstart);
                }
                return S_regeval(st, flagp, true);
            case '{':
                st->parse--;
                return S_regeval(st, flagp, false);
            case '(':
                return S_regcond(st, flagp, depth, seqstart);
            default:
            parse_flags:
                // Back to the first modifier character, so the loop sees them all, including a
                // leading "-".
                st->parse--;
                while (st->parse < e) {
                    const char f = *st->parse;
                    switch (f) {
                    case 'i': *flagsp |= RXf_PMf_FOLD; break;
                    case 'm': *flagsp |= RXf_PMf_MULTILINE; break;
                    case 's': *flagsp |= RXf_PMf_SINGLELINE; break;
                    case 'x': *flagsp |= RXf_PMf_EXTENDED; break;
                    case 'o':
                    case 'g': {
                        const U32 bit = f == 'o' ? 1 : 2;
                        // wastedflags remembers which useless letters were reported, so "(?gg)"
                        // warns once. The "-" clears it, because the text of the warning differs
                        // for switched-off letters.
                        if (SIZE_ONLY && !(wastedflags & bit)) {
                            wastedflags |= bit;
                            S_warn_at(st, packWARN(WARN_REGEXP), st->parse + 1,
                                      "Useless (%s%c) - %suse /%c modifier",
                                      flagsp == &negflags ? "?-" : "?", f,
                                      flagsp == &negflags ? "don't " : "", f);
                        } else
                            wastedflags |= bit;
                        break;
                    }
                    case 'c':
                        if (SIZE_ONLY && !(wastedflags & 4)) {
                            S_warn_at(st, packWARN(WARN_REGEXP), st->parse + 1,
                                      "Useless (%sc) - %suse /gc modifier",
                                      flagsp == &negflags ? "?-" : "?",
                                      flagsp == &negflags ? "don't " : "");
                        }
                        wastedflags |= 4 | 2;   /* also silences a later "g" */
                        break;
                    case 'p':
                        if (flagsp == &negflags) {
                            if (SIZE_ONLY)
                                S_warn_at(st, packWARN(WARN_REGEXP), st->parse + 1,
                                          "Useless use of (?-p)");
                        } else
                            *flagsp |= RXf_PMf_KEEPCOPY;
                        break;
                    case '-':
                        // A second "-" is an error and jumps into the default case below, which
                        // builds the message.
                        if (flagsp == &negflags)
                            goto fail_modifiers;
                        flagsp = &negflags;
                        wastedflags = 0;
                        break;
                    case ':':
                        kind = ':';
                        /* FALLTHROUGH */
                    case ')':
                        // Switching on comes first and off second, so a letter on both sides of
                        // the "-" ends up off.
                        st->flags |= posflags;
                        st->flags &= ~negflags;
                        // Runs after the flags have changed: with "(?x) a" the blank is already
                        // skipped as filler.
                        S_nextchar(st);
                        if (kind != ':') {
                            *flagp = NF_TRYAGAIN;
                            // For "(?i)" the function returns without passing the restore at its
                            // end. The new flags thus stay in force until the group around it
                            // closes.
                            return NULL;
                        }
                        ret = NULL;
                        goto parse_rest;
                    default:
                    fail_modifiers:
                        st->parse++;
                        vFAIL3("Sequence (%.*s...) not recognized", (int)(st->parse - seqstart), seqstart);
                    }
                    st->parse++;
                }
                vFAIL3("Sequence (%.*s...) not recognized", (int)(st->parse - seqstart), seqstart);
            }
        } else {
            kind = 1;
        capturing_parens:
            // Numbers follow the order of the opening parentheses. Both passes count from 1 in the
            // same way, so the numbers agree.
            parno = st->npar++;
            ret = S_reganode(st, RN_OPEN, (U32)parno);
            OFF_SPAN(ret, oregcomp_parse - 1, st->parse > oregcomp_parse ? st->parse : oregcomp_parse,
                     OFF_SITE_OPEN);
            if (PASS2) {
                // Remembers the outermost capture that is open. Inner groups leave it alone, and
                // the group that set it clears it at its CLOSE.
                if (!st->nestroot)
                    st->nestroot = parno;
                // When groups share a number, the first OPEN in the text stays recorded, and a
                // call of that number goes to it.
                if ((st->seen & SEEN_RECURSE) && st->open_parens && !st->open_parens[parno - 1])
                    st->open_parens[parno - 1] = ret;
            }
            is_open = true;
        }
    }
parse_rest:
    /* first alternative */
    char *const p_before = st->parse;
    (void)p_before;
    br = S_regbranch(st, &flags, 1, depth + 1);
    if (!br)
        return NULL;
    if (st->parse < e && *st->parse == '|') {
        // extralen is non-zero in the emission pass just when the program was too long for 16-bit
        // jumps. BRANCHJ then replaces BRANCH: it has an argument unit that holds a 32-bit
        // distance.
        if (PASS2 && st->extralen)
            S_reginsert(st, RN_BRANCHJ, br, depth + 1);
        else {
            // Whether there is a second alternative shows after the first has been parsed, so its
            // BRANCH is inserted in front of finished nodes. Later alternatives emit theirs
            // through S_regbranch.
            S_reginsert(st, RN_BRANCH, br, depth + 1);
            // The one unit by which BRANCHJ is larger. For "a|b" the long form adds 1 for each
            // branch and 2 for the LONGJMP between them, 4 units in all. Zarn_re_compile adds the
            // sum if it chooses long jumps.
            if (SIZE_ONLY)
                st->extralen += 1;
        }
        OFF_SPAN(br, p_before, st->parse, OFF_SITE_BRANCH);
        // For a plain "(?:...)" without alternatives the body's simplicity is passed on, so
        // "(?:a)*" can become a STAR like "a*".
        have_branch = true;
    } else if (kind == ':')
        *flagp |= flags & NF_SIMPLE;
    if (is_open) {
        // Tied after the BRANCH was inserted at br. Linked earlier, the distance would be right,
        // but S_regtail would walk on from the body's first node.
        S_regtail(st, ret, br);
        ret = ret;
    } else if (kind != ':' || !ret)
        ret = br;
    else
        ret = br;
    *flagp |= flags & (NF_SPSTART | NF_HASWIDTH | NF_POSTPONED);
    lastbr = br;
    while (st->parse < e && *st->parse == '|') {
        // The long form gives each alternative but the last a LONGJMP at its end. Its 32-bit
        // distance later carries the jump to the closing node. Sizing counts its two units in
        // extralen below.
        if (PASS2 && st->extralen) {
            ender = S_reganode(st, RN_LONGJMP, 0);
            S_regtail(st, NEXTOPER(NEXTOPER(lastbr)), ender);
        }
        if (SIZE_ONLY)
            st->extralen += 2;
        S_nextchar(st);
        // Each alternative of "(?|" starts from the same number, and the highest end value is
        // remembered. "(?|(a)(b)|(c))" at npar 1 reaches 3 in the first and 2 in the second, so
        // parsing goes on with 3.
        if (freeze_paren) {
            if (st->npar > after_freeze)
                after_freeze = st->npar;
            st->npar = freeze_paren;
        }
        RE_DEBUG_ONLY(char *const alt_at = st->parse);
        br = S_regbranch(st, &flags, 0, depth + 1);
        if (!br)
            return NULL;
        OFF_SPAN(br, alt_at, st->parse, OFF_SITE_BRANCH);
        // Links one BRANCH to the next: the chain from lastbr has no further node yet, since the
        // alternative's body hangs behind the node and not on its link.
        S_regtail(st, lastbr, br);
        lastbr = br;
        *flagp |= flags & (NF_SPSTART | NF_HASWIDTH | NF_POSTPONED);
    }

    if (have_branch || kind != ':') {
        switch (kind) {
        case ':':
            // Reached for a ":" group with several alternatives, which need a common node to
            // continue at. A ":" group without them gets no closing node at all.
            ender = S_reg_node(st, RN_TAIL);
            break;
        case 1:
            ender = S_reganode(st, RN_CLOSE, (U32)parno);
            OFF_SPAN(ender, st->parse, st->parse < e ? st->parse + 1 : st->parse, OFF_SITE_CLOSE);
            if (PASS2) {
                // Recorded after the body, so it is the final place unless a later insertion moves
                // it, and S_reginsert corrects the entry then.
                if ((st->seen & SEEN_RECURSE) && st->close_parens)
                    st->close_parens[parno - 1] = ender;
                if (st->nestroot == parno)
                    st->nestroot = 0;
            }
            break;
        case '<':
        case ',':
        case '=':
        case '!':
            *flagp &= ~NF_HASWIDTH;
            /* FALLTHROUGH */
        case '>':
            // The body of these groups is matched as a text of its own, and SUCCEED ends it. The
            // outer chain continues through the TAIL added below.
            ender = S_reg_node(st, RN_SUCCEED);
            break;
        case 0:
            ender = S_reg_node(st, RN_END);
            if (PASS2)
                st->opend = ender;
            break;
        }
        S_regtail(st, lastbr, ender);

        if (have_branch && PASS2) {
            // Depth 1 is the call from S_parse_pass, so this notes alternatives of the pattern
            // itself. S_study_least then skips the search for a common first node.
            if (depth == 1)
                st->seen |= SEEN_TOP_LEVEL_BRANCHES;
            /* hook every alternative's tail to the closing node */
            for (br = ret; br; br = Zarn_regnext(br)) {
                // ret may be the OPEN node, which is passed over by its link. The walk then visits
                // the branches and ends after the closing node, which has no link yet.
                const U8 op = OP(br);
                if (op == RN_BRANCH)
                    REGTAIL_STUDY(st, NEXTOPER(br), ender, depth);
                else if (op == RN_BRANCHJ)
                    REGTAIL_STUDY(st, NEXTOPER(NEXTOPER(br)), ender, depth);
            }
        }
    }

    {
        // p is null for captures, ":" groups and the whole pattern, which need no wrapping node.
        const char *const p = kind == '<' || kind == ',' ? "<" : kind == '=' || kind == '!' || kind == '>' ? "" : NULL;
        if (p) {
            const U8 node = kind == '>' ? RN_SUSPEND : (kind == '!' || kind == ',') ? RN_UNLESSM : RN_IFMATCH;
            // Inserted in front of the finished body at ret, so ret itself becomes the look-around
            // or SUSPEND node.
            S_reginsert(st, node, ret, depth + 1);
            if (PASS2) {
                // For a look-behind this 1 is a mark, not a length. S_study_least replaces it with
                // the number of characters to step back. 0 means look-ahead.
                ret->flags = (kind == '<' || kind == ',') ? 1 : 0;
            }
            // Gives the wrapping node a target for its link, so the matcher has a place to go on
            // from once the body has been tried.
            S_regtail(st, ret, S_reg_node(st, RN_TAIL));
        }
    }

    if (freeze_paren) {
        /* the groups of every alternative share numbers */
        if (st->npar > after_freeze)
            after_freeze = st->npar;
        // Counting continues behind the alternative with the most groups.
        st->npar = after_freeze;
    }
    if (paren) {
        /* a modifier group lasts to the end of its enclosing group */
        st->flags = oregflags;
        if (st->parse >= e || *st->parse != ')') {
            // The marker goes back to just behind the "(" that was not closed, which helps more
            // than the end of the text.
            st->parse = oregcomp_parse;
            vFAIL("Unmatched (");
        }
        S_nextchar(st);
    } else if (st->parse < e) {
        if (*st->parse == ')') {
            st->parse++;
            vFAIL("Unmatched )");
        }
        S_fail_whole(st, "Junk on end of regexp");
    }
    return ret;
}

// Parses one alternative up to "|", ")" or the end and chains its pieces. With first set no BRANCH
// is emitted, because the caller does not know yet whether a "|" follows and inserts it
// afterwards.
static regnode *S_regbranch(RS, I32 *flagp, I32 first, U32 depth)
{
    DEBUG_PARSE("brnc");
    regnode *ret, *chain = NULL, *latest;
    I32 flags = 0, c = 0;
    const char *const e = st->end;

    if (first)
        ret = NULL;
    else if (PASS2 && st->extralen)
        ret = S_reganode(st, RN_BRANCHJ, 0);
    else {
        ret = S_reg_node(st, RN_BRANCH);
        // The extra unit of a BRANCHJ, as in S_reg for the first alternative.
        if (SIZE_ONLY)
            st->extralen += 1;
    }
    *flagp = 0;
    S_skip_filler(st);
    while (st->parse < e && *st->parse != '|' && *st->parse != ')') {
        flags &= ~NF_TRYAGAIN;
        latest = S_regpiece(st, &flags, depth + 1);
        if (!latest) {
            // A comment or "(?i)" emitted nothing, so there is no node to link, and the loop goes
            // on with the next piece.
            if (flags & NF_TRYAGAIN)
                continue;
            return NULL;
        }
        *flagp |= flags & (NF_HASWIDTH | NF_POSTPONED);
        // A special start counts just for the first piece, as it says something about where the
        // alternative begins.
        if (!chain)
            *flagp |= flags & NF_SPSTART;
        else {
            st->naughty++;
            // chain is the previous piece and still the head of an open chain. Its end is tied to
            // the new piece, which has by now received any quantifier nodes in front of it.
            S_regtail(st, chain, latest);
        }
        if (!ret)
            ret = latest;
        chain = latest;
        c++;
    }
    if (!chain) {
        /* an empty alternative is its branch's body: linking the branch
         * to it would end the chain of branches there */
        latest = S_reg_node(st, RN_NOTHING);
        if (!ret)
            ret = latest;
    }
    // One single piece keeps its simplicity, while "ab" as a whole is not simple, and a quantified
    // group around it needs the general loop.
    if (c == 1)
        *flagp |= flags & NF_SIMPLE;
    return ret;
}

/* ---- pieces ---- */

static regnode *S_regpiece(RS, I32 *flagp, U32 depth)
{
    DEBUG_PARSE("piec");
    regnode *ret;
    char op;
    I32 flags;
    char *const origparse = st->parse;
    I32 min, max = REG_INFTY;
    const char *const e = st->end;

    RE_DEBUG_ONLY(regnode *const atom_at = st->emit);
    // The atom is emitted first, without knowing whether a quantifier follows. The loop nodes are
    // then inserted in front of it at ret.
    ret = S_regatom(st, &flags, depth + 1);
    if (!ret) {
        if (flags & NF_TRYAGAIN)
            *flagp |= NF_TRYAGAIN;
        return NULL;
    }
    /* a group's nodes carry their own parentheses; a construct in
     * parentheses that is one node (a verb, code, a call) is all of it */
    RE_DEBUG_ONLY(if (ret == atom_at && origparse < e
                      && (*origparse != '(' || (PASS2 && !Zarn_regnext(ret))))
                      OFF_SPAN(ret, origparse, st->parse, OFF_SITE_ATOM));
    RE_DEBUG_ONLY(char *const quant_at = st->parse);
    op = st->parse < e ? *st->parse : '\0';

    if (op == '{' && S_curly_here(st, st->parse)) {
        char *const brace = st->parse;
        // S_curly_here has checked the text up to the "}", so the reads below meet digits, a comma
        // or the brace without testing for the end again.
        st->parse = brace + 1;
        S_read_num(st, &min);
        if (*st->parse == ',') {
            st->parse++;
            if (isDIGIT(*st->parse)) {
                S_read_num(st, &max);
                // REG_INFTY stands for "no limit" in the node, so an explicit maximum has to stay
                // below it. The marker is set behind the "{".
                if (max >= REG_INFTY) {
                    st->parse = brace + 1;
                    vFAIL2("Quantifier in {,} bigger than %d", REG_INFTY - 1);
                }
            } else
                max = REG_INFTY;
        } else {
            max = min;
            if (max >= REG_INFTY) {
                st->parse = brace + 1;
                vFAIL2("Quantifier in {,} bigger than %d", REG_INFTY - 1);
            }
        }
        /* at the "}" */
        S_nextchar(st);
        goto do_curly;
    }

    // Without a quantifier the flags of the atom are those of the piece.
    if (!S_is_quant(st, st->parse)) {
        *flagp = flags;
        return ret;
    }

    S_nextchar(st);
    *flagp = (op != '+') ? (NF_HASWIDTH | NF_SPSTART) : NF_HASWIDTH;

    // A simple atom matches a single character, or none, without alternatives, so a STAR directly
    // in front of it is enough and no loop state is needed. Other atoms go through the counted
    // form with 0 and REG_INFTY.
    if (op == '*' && (flags & NF_SIMPLE)) {
        S_reginsert(st, RN_STAR, ret, depth + 1);
        if (PASS2)
            ret->flags = 0;
        st->naughty += 4;
    } else if (op == '+' && (flags & NF_SIMPLE)) {
        S_reginsert(st, RN_PLUS, ret, depth + 1);
        if (PASS2)
            ret->flags = 0;
        st->naughty += 3;
    } else {
        if (op == '*')
            min = 0;
        else if (op == '+')
            min = 1;
        else {
            min = 0;
            max = 1;
        }
        goto do_curly_common;
    }
    goto nest_check;

do_curly:
    *flagp = 0;
do_curly_common:
    // "a{3,2}" fails here. The shorthand quantifiers pass, as their bounds are in order.
    if (max < min)
        vFAIL("Can't do {n,m} with n > m");
    if (flags & NF_SIMPLE) {
        // naughty estimates how much backtracking the pattern can cause. The complex loop below
        // doubles it, so nested loops raise it quickly. From 10 on Zarn_re_compile sets
        // INTF_NAUGHTY.
        st->naughty += 2 + st->naughty / 2;
        S_reginsert(st, RN_CURLY, ret, depth + 1);
    } else {
        // The general loop is laid out as CURLYX, body, WHILEM, NOTHING. WHILEM ends each round,
        // and the NOTHING is where matching continues after the loop.
        regnode *const w = S_reg_node(st, RN_WHILEM);
        if (PASS2)
            w->flags = 0;
        // Done before anything is inserted at ret, while the chain from ret is the plain body.
        S_regtail(st, ret, w);
        // In long programs the 16-bit link of CURLYX may not reach past the body. A LONGJMP with a
        // 32-bit distance is placed behind it, with a NOTHING in front that leads into the body.
        if (PASS2 && st->extralen) {
            S_reginsert(st, RN_LONGJMP, ret, depth + 1);
            S_reginsert(st, RN_NOTHING, ret, depth + 1);
            // The NOTHING takes one unit and the LONGJMP two, so the body begins 3 units further
            // on.
            NEXT_OFF(ret) = 3;
        }
        S_reginsert(st, RN_CURLYX, ret, depth + 1);
        // CURLYX takes two units and the NOTHING one, so 3 leads to the LONGJMP. The S_regtail
        // below follows that link and puts the distance to the loop's end into the LONGJMP.
        if (PASS2 && st->extralen)
            NEXT_OFF(ret) = 3;
        S_regtail(st, ret, S_reg_node(st, RN_NOTHING));
        if (SIZE_ONLY) {
            st->whilem_seen++;
            // The units of the NOTHING and the LONGJMP that the long form needs.
            st->extralen += 3;
        }
        st->naughty += 4 + st->naughty;
    }
    if (PASS2)
        ret->flags = 0;
    // With a minimum above 0 the special start noted for "*" and "?" no longer applies.
    if (min > 0)
        *flagp = 0;
    // "{0}" lets the atom match no text, so the piece gets no width.
    if (max > 0)
        *flagp |= NF_HASWIDTH;
    if (PASS2) {
        // The bounds share one 32-bit argument as two 16-bit halves.
        ARG1_SET(ret, (U16)min);
        ARG2_SET(ret, (U16)max);
    }

nest_check:
    OFF_SPAN(ret, quant_at, st->parse, OFF_SITE_PIECE);
    // An atom that can match nothing, under a very large maximum. "\b*" gets here: its flags say
    // simple but have no width, and max is still REG_INFTY, so the text "\b*" is reported.
    // Postponed atoms are exempt, since their width is unknown.
    if (PASS2 && !(flags & (NF_HASWIDTH | NF_POSTPONED)) && max > REG_INFTY / 3) {
        I32 n = (I32)(st->parse - origparse);
        if (n < 0)
            n = 0;
        S_warn_at(st, packWARN(WARN_REGEXP), st->parse, "%.*s matches null string many times",
                  (int)n, origparse);
    }

    if (st->parse < e && *st->parse == '?') {
        RE_DEBUG_ONLY(char *const mod_at = st->parse);
        S_nextchar(st);
        // The lazy mark is a MINMOD node in front of the loop, whose link goes to the node right
        // behind it, which is the loop itself.
        S_reginsert(st, RN_MINMOD, ret, depth + 1);
        OFF_SPAN(ret, mod_at, mod_at + 1, OFF_SITE_PIECE);
        S_regtail(st, ret, ret + NODE_STEP_REGNODE);
    } else if (st->parse < e && *st->parse == '+') {
        RE_DEBUG_ONLY(char *const mod_at = st->parse);
        S_nextchar(st);
        // "a*+" is built like "(?>a*)": the loop ends in SUCCEED and is wrapped in a SUSPEND, and
        // the TAIL behind it is where matching goes on.
        regnode *const ender = S_reg_node(st, RN_SUCCEED);
        // Before the insertion, so that ret still is the loop and its end is linked to the
        // SUCCEED.
        S_regtail(st, ret, ender);
        S_reginsert(st, RN_SUSPEND, ret, depth + 1);
        OFF_SPAN(ret, mod_at, mod_at + 1, OFF_SITE_PIECE);
        if (PASS2)
            ret->flags = 0;
        S_regtail(st, ret, S_reg_node(st, RN_TAIL));
    }
    // One modifier after a quantifier is allowed and has been consumed above. Whatever quantifier
    // still stands here, as in "a**", is an error.
    if (S_is_quant(st, st->parse)) {
        st->parse++;
        vFAIL("Nested quantifiers");
    }
    return ret;
}

/* ---- atoms ---- */

/* One of the characters whose fold is several characters: 0 if none. */
static UV S_tricky_fold(RS, const char *p, STRLEN *lenp)
{
    const char *const e = st->end;
    // Under locale rules folding depends on the run-time locale, so no character is treated
    // specially. *lenp has a meaning just when the result is not 0.
    if (!FOLD || LOC || p >= e)
        return 0;
    const U8 c = (U8)*p;
    if (!UTF) {
        // In a byte pattern this is the one byte concerned. The UTF-8 branch knows the same
        // character as the pair C3 9F, and two Greek letters, U+0390 and U+03B0, as CE 90 and CE
        // B0.
        if (c == 0xDF) {
            *lenp = 1;
            return 223;
        }
        return 0;
    }
    if (p + 1 < e) {
        const U8 d = (U8)p[1];
        *lenp = 2;
        if (c == 0xC3 && d == 0x9F)
            return 223;
        if (c == 0xCE && d == 0x90)
            return 912;
        if (c == 0xCE && d == 0xB0)
            return 944;
    }
    return 0;
}

/* Hex digits of "\x{...}": the position is after "{"; returns the value
 * and leaves the position after "}". */
static UV S_braced_hex(RS, char **pp, bool quiet)
{
    char *p = *pp;
    // Searches up to st->end, so a brace that belongs to later text outside a narrowed range is
    // not found.
    char *const close = (char *)memchr(p, '}', st->end - p);
    if (!close) {
        st->parse = p;
        vFAIL("Missing right brace on \\x{}");
    }
    STRLEN numlen = close - p;
    I32 fl = SCAN_UNDERSCORES | SCAN_NO_PREFIX | (quiet ? SCAN_QUIET_BAD_DIGIT : 0);
    // Empty braces give the value 0 without calling the converter.
    const UV v = numlen ? Zarn_grok_hex(p, &numlen, &fl, NULL) : 0;
    *pp = close + 1;
    return v;
}

static UV S_short_hex(RS, char **pp)
{
    char *p = *pp;
    // At most two digits, fewer at the end of the text. The converter reports in numlen how many
    // it used, and *pp moves by that number, so "\x" before a non-digit gives 0 and consumes
    // nothing.
    STRLEN numlen = st->end - p < 2 ? st->end - p : 2;
    I32 fl = SCAN_QUIET_BAD_DIGIT | SCAN_NO_PREFIX;
    const UV v = numlen ? Zarn_grok_hex(p, &numlen, &fl, NULL) : 0;
    *pp = p + numlen;
    return v;
}

static UV S_octal(RS, char **pp)
{
    char *p = *pp;
    // At most three digits, so the largest value is 0777 or 511. S_literal_run cuts values above
    // 255 down in a byte pattern.
    STRLEN numlen = st->end - p < 3 ? st->end - p : 3;
    I32 fl = SCAN_QUIET_BAD_DIGIT;
    const UV v = numlen ? Zarn_grok_oct(p, &numlen, &fl, NULL) : 0;
    *pp = p + numlen;
    return v;
}

static UV S_ctrl(RS, char **pp)
{
    char *p = *pp;
    if (p >= st->end)
        return 64;   /* an empty \c is the control of NUL */
    U8 c = (U8)*p++;
    *pp = p;
    // Upper case first and then bit 6 flipped: "\cA" and "\ca" both give 65 ^ 64 = 1, and "\c["
    // gives 91 ^ 64 = 27.
    return (UV)(toUPPER(c) ^ 64);
}

/* \N: returns the node, or in a class (valuep) the code point through it;
 * the result is null in a class when exactly one code point came back. */
static regnode *S_reg_namedseq(RS, UV *valuep, I32 *flagp)
{
    char *p = st->parse;   /* after "N" */
    const char *const e = st->end;
    char *q = XMOD ? S_regwhite(st, p) : p;
    // "\N" without a name means any character but a newline. A count after it, as in "\N{3}", is a
    // quantifier and not a name, and S_regpiece reads it afterwards.
    if (q >= e || *q != '{' || S_curly_here(st, q)) {
        if (valuep)
            vFAIL("\\N in a character class must be a named character: \\N{...}");
        st->naughty++;
        *flagp |= NF_HASWIDTH | NF_SIMPLE;
        return S_reg_node(st, RN_REG_ANY);
    }
    // Reached under x when blanks stand between the "\N" and the brace. Without x, q equals p.
    if (q != p) {
        st->parse = q;
        vFAIL("Missing braces on \\N{}");
    }
    char *const close = (char *)memchr(p, '}', e - p);
    // Accepted are "{}" and "{U+...}". A name in letters has to be turned into code points before
    // the pattern gets here.
    if (!close || !(close == p + 1 || (close - p >= 3 && p[1] == 'U' && p[2] == '+'))) {
        st->parse = close ? close + 1 : (char *)e;
        vFAIL("\\N{NAME} must be resolved by the lexer");
    }
    if (close == p + 1) {
        st->parse = close + 1;
        if (valuep) {
            if (SIZE_ONLY)
                S_warn_at(st, packWARN(WARN_REGEXP), st->parse,
                          "Ignoring zero length \\N{} in character class");
            *valuep = 0;
            // The non-null result together with the value 0 lets S_regclass see that there is no
            // member to add.
            return &ZN_regdummy;
        }
        return S_reg_node(st, RN_NOTHING);
    }
    // In a byte pattern this makes Zarn_re_compile convert the text and start the sizing again, so
    // the lengths counted below are in UTF-8.
    st->utf8 = 1;
    char *s = p + 3;
    regnode *ret = NULL;
    int count = 0;
    STRLEN len = 0;
    bool dropped = false;
    if (!valuep) {
        ret = S_reg_node(st, FOLD ? (LOC ? RN_EXACTFL : RN_EXACTF) : RN_EXACT);
    }
    char *const str = PASS2 && ret ? STRING(ret) : NULL;
    // Code points are separated by dots, and t stops at a dot or the "}". For "{U+41.300}" the
    // rounds read 41 and 300, after which s is close + 1 and the loop ends.
    while (s <= close) {
        char *const endnum = s;
        char *t = s;
        while (t < close && *t != '.')
            t++;
        STRLEN numlen = t - s;
        I32 fl = SCAN_UNDERSCORES | SCAN_NO_PREFIX | (SIZE_ONLY ? SCAN_QUIET_BAD_DIGIT : 0);
        const UV cp = numlen ? Zarn_grok_hex(s, &numlen, &fl, NULL) : 0;
        // Fails for an empty number, as in "{U+}", and when the converter stopped before the dot
        // or the brace because of a character that is no hex digit.
        if (numlen == 0 || s + numlen != t) {
            st->parse = s + numlen + 1;
            if (st->parse > t)
                st->parse = t;
            vFAIL("Invalid hexadecimal number in \\N{U+...}");
        }
        (void)endnum;
        count++;
        if (valuep) {
            if (count == 1)
                *valuep = cp;
            else {
                if (SIZE_ONLY)
                    S_warn_at(st, packWARN(WARN_REGEXP), close + 1,
                              "Using just the first character returned by \\N{} in character class");
                // A class member is one character, so the rest of the sequence is left out and the
                // warning is given while sizing.
                break;
            }
        } else if (!dropped) {
            U8 fb[UTF8_MAXBYTES * 3 + 1];
            STRLEN l = 0;
            if (FOLD && cp <= 0x10FFFF)
                (void)Zarn_to_uni_fold(cp, fb, &l);
            else
                l = (STRLEN)(Zarn_uvuni_to_utf8_flags(fb, cp, 0) - fb);
            // The length field of a literal node has eight bits. The test is made per code point,
            // so no character is cut in half, and once one has been dropped the later ones are
            // dropped too.
            if (len + l > 255) {
                dropped = true;
                if (SIZE_ONLY)
                    S_warn_at(st, packWARN(WARN_REGEXP), close + 1,
                              "Using just the first characters returned by \\N{}");
            } else {
                if (str) {
                    S_check_room(st, str + len, l);
                    memcpy(str + len, fb, l);
                }
                len += l;
            }
        }
        s = t + 1;
    }
    st->parse = close + 1;
    // Null reports a single code point and the dummy address reports a sequence. In both cases
    // *valuep holds the first one.
    if (valuep)
        return count == 1 ? NULL : &ZN_regdummy;
    if (SIZE_ONLY)
        st->size += STR_UNITS(len);
    else {
        STR_LEN(ret) = (U8)len;
        S_check_room(st, str, STR_UNITS(len) * sizeof(regnode));
        // The string is padded with zeros to a full unit, so the program does not contain leftover
        // bytes.
        memset(str + len, 0, STR_UNITS(len) * sizeof(regnode) - len);
        st->emit += STR_UNITS(len);
    }
    *flagp |= NF_HASWIDTH;
    S_skip_filler(st);
    return ret;
}

/* A simple escape node. */
static regnode *S_simple_node(RS, U8 op, I32 *flagp, I32 bits)
{
    regnode *const ret = S_reg_node(st, op);
    *flagp |= bits;
    S_nextchar(st);
    return ret;
}

static regnode *S_backref(RS, I32 num, I32 *flagp, char *pos)
{
    // Group numbers can be checked once the total is known, which is why the sizing pass lets a
    // reference to a later group through.
    if (PASS2 && num > (I32)st->rx->nparens) {
        st->parse = pos;
        vFAIL("Reference to nonexistent group");
    }
    st->sawback = 1;
    regnode *const ret = S_reganode(st, FOLD ? (LOC ? RN_REFFL : RN_REFF) : RN_REF, (U32)num);
    *flagp |= NF_HASWIDTH;
    // parse is already behind the number, so the filler is skipped without stepping over another
    // character.
    S_skip_filler(st);
    return ret;
}

/* \k<name>, \k'name', \k{name}: the position is at the opener. */
static regnode *S_named_backref(RS, I32 *flagp, char *esc)
{
    const char *const e = st->end;
    if (st->parse >= e || (*st->parse != '<' && *st->parse != '\'' && *st->parse != '{')) {
        if (st->parse < e)
            st->parse++;
        vFAIL2("Sequence %.2s... not terminated", esc);
    }
    const char ch = *st->parse;
    const char close = ch == '<' ? '>' : ch == '{' ? '}' : '\'';
    st->parse++;
    char *const name_start = st->parse;
    SV *const sv_dat = S_reg_scan_name(st, SIZE_ONLY ? RSN_NULL : RSN_DATA);
    // Catches an empty name, the end of the text and a wrong closing character. esc still points
    // at the backslash, so the message can quote the start of the sequence.
    if (st->parse == name_start || st->parse >= e || *st->parse != close)
        vFAIL2("Sequence %.3s... not terminated", esc);
    st->parse++;
    st->sawback = 1;
    regnode *const ret = S_reganode(st, FOLD ? (LOC ? RN_NREFFL : RN_NREFF) : RN_NREF,
                                    S_name_slot(st, sv_dat));
    *flagp |= NF_HASWIDTH;
    S_skip_filler(st);
    return ret;
}

static regnode *S_literal_run(RS, I32 *flagp);

// Parses the smallest unit a quantifier can apply to. It looks at the first character, emits the
// node for a metacharacter, and hands everything else to S_literal_run.
static regnode *S_regatom(RS, I32 *flagp, U32 depth)
{
    DEBUG_PARSE("atom");
    regnode *ret = NULL;
    I32 flags;
    const char *const e = st->end;

    *flagp = 0;
tryagain:
    if (st->parse >= e) {
        /* only after a group or comment that emitted nothing */
        *flagp |= NF_TRYAGAIN;
        return NULL;
    }
    {
        STRLEN tl;
        const UV tf = S_tricky_fold(st, st->parse, &tl);
        if (tf) {
            ret = S_reganode(st, RN_FOLDCHAR, (U32)tf);
            // S_nextchar steps over the last byte of the character and the filler behind it, so
            // this moves over the bytes before that.
            st->parse += tl - 1;
            *flagp |= NF_HASWIDTH;
            S_nextchar(st);
            return ret;
        }
    }
    switch (*st->parse) {
    case '^':
        S_nextchar(st);
        // m is looked at before s, so with both on "^" matches after each newline.
        ret = S_reg_node(st, (st->flags & RXf_PMf_MULTILINE) ? RN_MBOL
                             : (st->flags & RXf_PMf_SINGLELINE) ? RN_SBOL : RN_BOL);
        st->seen_zerolen++;
        break;
    case '$':
        S_nextchar(st);
        // A "$" at the very end of the pattern is not counted as a zero-length construct.
        if (st->parse < e)
            st->seen_zerolen++;
        ret = S_reg_node(st, (st->flags & RXf_PMf_MULTILINE) ? RN_MEOL
                             : (st->flags & RXf_PMf_SINGLELINE) ? RN_SEOL : RN_EOL);
        break;
    case '.':
        S_nextchar(st);
        ret = S_reg_node(st, (st->flags & RXf_PMf_SINGLELINE) ? RN_SANY : RN_REG_ANY);
        *flagp |= NF_HASWIDTH | NF_SIMPLE;
        st->naughty++;
        break;
    case '[': {
        char *const oregcomp_parse = ++st->parse;
        ret = S_regclass(st, depth + 1);
        // S_regclass stops at the closing "]" without consuming it, or at the end of the text if
        // there is none.
        if (st->parse >= e || *st->parse != ']') {
            st->parse = oregcomp_parse;
            vFAIL("Unmatched [");
        }
        S_nextchar(st);
        *flagp |= NF_HASWIDTH | NF_SIMPLE;
        break;
    }
    case '(':
        S_nextchar(st);
        ret = S_reg(st, 1, &flags, depth + 1);
        if (!ret) {
            if (flags & NF_TRYAGAIN) {
                if (st->parse >= e) {
                    *flagp |= NF_TRYAGAIN;
                    return NULL;
                }
                // The group emitted nothing, so the atom is whatever comes next. "(?i)a" thus
                // gives the node for "a", parsed with the new flags.
                goto tryagain;
            }
            return NULL;
        }
        *flagp |= flags & (NF_HASWIDTH | NF_SPSTART | NF_SIMPLE | NF_POSTPONED);
        break;
    case '|':
    case ')':
        /* only after a group that emitted nothing */
        *flagp |= NF_TRYAGAIN;
        return NULL;
    case '?':
    case '+':
    case '*':
        st->parse++;
        vFAIL("Quantifier follows nothing");
    case '{':
        // "{" at the start of an atom is an error when it would be a count, and an ordinary
        // character otherwise.
        if (S_curly_here(st, st->parse)) {
            st->parse++;
            vFAIL("Quantifier follows nothing");
        }
        goto defchar;
    case '#':
        if (XMOD) {
            st->parse++;
            if (S_reg_skipcomment(st))
                goto tryagain;
            goto defchar;
        }
        goto defchar;
    case '\\': {
        char *const esc = st->parse;
        if (esc + 1 >= e) {
            st->parse = (char *)e;
            S_fail_whole(st, "Trailing \\");
        }
        st->parse = esc + 1;
        const char c = *st->parse;
        {
            // The same characters with a backslash in front are treated like the bare ones.
            // Without this the run in S_literal_run would stop at them with nothing collected.
            STRLEN tl;
            const UV tf = S_tricky_fold(st, st->parse, &tl);
            if (tf) {
                ret = S_reganode(st, RN_FOLDCHAR, (U32)tf);
                st->parse += tl - 1;
                *flagp |= NF_HASWIDTH;
                S_nextchar(st);
                return ret;
            }
        }
        switch (c) {
        case 'A':
            st->seen_zerolen++;
            return S_simple_node(st, RN_SBOL, flagp, NF_SIMPLE);
        case 'G':
            st->seen |= SEEN_GPOS;
            return S_simple_node(st, RN_GPOS, flagp, NF_SIMPLE);
        case 'K':
            st->seen_zerolen++;
            st->seen |= SEEN_LOOKBEHIND;
            return S_simple_node(st, RN_KEEPS, flagp, NF_SIMPLE);
        case 'Z':
            st->seen_zerolen++;
            return S_simple_node(st, RN_SEOL, flagp, NF_SIMPLE);
        case 'z':
            st->seen_zerolen++;
            return S_simple_node(st, RN_EOS, flagp, NF_SIMPLE);
        case 'C':
            st->seen |= SEEN_CANY;
            return S_simple_node(st, RN_CANY, flagp, NF_HASWIDTH | NF_SIMPLE);
        case 'X':
            return S_simple_node(st, RN_CLUMP, flagp, NF_HASWIDTH);
        case 'w':
            return S_simple_node(st, LOC ? RN_ALNUML : RN_ALNUM, flagp, NF_HASWIDTH | NF_SIMPLE);
        case 'W':
            return S_simple_node(st, LOC ? RN_NALNUML : RN_NALNUM, flagp, NF_HASWIDTH | NF_SIMPLE);
        case 'b':
            st->seen_zerolen++;
            // A word boundary depends on the character in front of the position, so it counts as
            // looking behind.
            st->seen |= SEEN_LOOKBEHIND;
            return S_simple_node(st, LOC ? RN_BOUNDL : RN_BOUND, flagp, NF_SIMPLE);
        case 'B':
            st->seen_zerolen++;
            st->seen |= SEEN_LOOKBEHIND;
            return S_simple_node(st, LOC ? RN_NBOUNDL : RN_NBOUND, flagp, NF_SIMPLE);
        case 's':
            return S_simple_node(st, LOC ? RN_SPACEL : RN_SPACE, flagp, NF_HASWIDTH | NF_SIMPLE);
        case 'S':
            return S_simple_node(st, LOC ? RN_NSPACEL : RN_NSPACE, flagp, NF_HASWIDTH | NF_SIMPLE);
        case 'd':
            return S_simple_node(st, RN_DIGIT, flagp, NF_HASWIDTH | NF_SIMPLE);
        case 'D':
            return S_simple_node(st, RN_NDIGIT, flagp, NF_HASWIDTH | NF_SIMPLE);
        case 'R':
            return S_simple_node(st, RN_LNBREAK, flagp, NF_HASWIDTH | NF_SIMPLE);
        case 'h':
            return S_simple_node(st, RN_HORIZWS, flagp, NF_HASWIDTH | NF_SIMPLE);
        case 'H':
            return S_simple_node(st, RN_NHORIZWS, flagp, NF_HASWIDTH | NF_SIMPLE);
        case 'v':
            return S_simple_node(st, RN_VERTWS, flagp, NF_HASWIDTH | NF_SIMPLE);
        case 'V':
            return S_simple_node(st, RN_NVERTWS, flagp, NF_HASWIDTH | NF_SIMPLE);
        case 'p':
        case 'P': {
            // \p is compiled as a class of its own. The end of the text is moved to just behind
            // the escape, S_regclass reads that piece as if it were the inside of brackets, and
            // the end is put back afterwards.
            char *const oldend = st->end;
            char *q = st->parse + 1;
            if (q < e && *q == '{') {
                char *const close = (char *)memchr(q, '}', e - q);
                if (!close) {
                    st->parse = q + 1;
                    vFAIL2("Missing right brace on \\%c{}", c);
                }
                st->end = close + 1;
            } else
                st->end = q < e ? q + 1 : q;
            st->parse = esc;   /* the class reads the escape itself */
            ret = S_regclass(st, depth + 1);
            // Must be restored before the filler is skipped, which would otherwise see no text at
            // all. Error messages do not depend on it, as they use REAL_END.
            st->end = oldend;
            S_skip_filler(st);
            *flagp |= NF_HASWIDTH | NF_SIMPLE;
            return ret;
        }
        case 'N':
            st->parse++;
            return S_reg_namedseq(st, NULL, flagp);
        case 'k':
            st->parse++;
            return S_named_backref(st, flagp, esc);
        case 'g':
        case '1': case '2': case '3': case '4': case '5':
        case '6': case '7': case '8': case '9': {
            I32 num = 0;
            bool isg = c == 'g', isrel = false, hasbrace = false;
            char *p = st->parse;
            if (isg) {
                p++;
                if (p < e && *p == '{') {
                    // "\g{" followed by neither a digit nor "-" and a digit is a named reference,
                    // which has its own parser.
                    if (!(p + 1 < e && (isDIGIT(p[1]) || (p[1] == '-' && p + 2 < e && isDIGIT(p[2]))))) {
                        st->parse = p;
                        return S_named_backref(st, flagp, esc);
                    }
                    p++;
                    hasbrace = true;
                }
                if (p < e && *p == '-') {
                    p++;
                    isrel = true;
                }
                if (p >= e || !isDIGIT(*p)) {
                    st->parse = p;
                    if (!hasbrace && !isrel)
                        vFAIL("Reference to invalid group 0");
                    vFAIL("Unterminated \\g... pattern");
                }
            } else {
                /* two digits or more, not below npar: an octal escape */
                if (p + 1 < e && isDIGIT(p[1]) && S_digits_value(p, e) >= st->npar)
                    goto defchar_esc;
            }
            st->parse = p;
            S_read_num(st, &num);
            if (isrel) {
                // Counts back from the next group number: with two groups opened npar is 3 and
                // "\g{-1}" means group 2.
                num = st->npar - num;
                if (num < 1)
                    vFAIL("Reference to nonexistent or unclosed group");
            }
            if (num == 0)
                vFAIL("Reference to invalid group 0");
            if (hasbrace) {
                if (st->parse >= e || *st->parse != '}')
                    vFAIL("Unterminated \\g{...} pattern");
                st->parse++;
            }
            return S_backref(st, num, flagp, st->parse);
        }
        default:
        defchar_esc:
            // S_literal_run reads the escape from its backslash, so the position goes back there.
            st->parse = esc;
            goto defchar;
        }
    }
    default:
    defchar:
        ret = S_literal_run(st, flagp);
        break;
    }
    return ret;
}

/* Can the escape at p (the character after the backslash) start a node
 * of its own? */
static bool S_special_escape(RS, const char *p)
{
    // Has to list the escapes that S_regatom turns into nodes. One missing here would be swallowed
    // into a literal in the middle of a run, although it works at the start of an atom.
    switch (*p) {
    case 'A': case 'b': case 'B': case 'C': case 'd': case 'D': case 'g': case 'G':
    case 'h': case 'H': case 'k': case 'K': case 'N': case 'p': case 'P': case 'R':
    case 's': case 'S': case 'v': case 'V': case 'w': case 'W': case 'X': case 'z':
    case 'Z':
        return true;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8':
    case '9':
        // The same octal-or-reference rule as in S_regatom. If the two differed, "\11" could mean
        // different things after a letter and at the start of an atom.
        return !(p + 1 < st->end && isDIGIT(p[1]) && S_digits_value(p, st->end) >= st->npar);
    default:
        return false;
    }
}

// Collects ordinary characters and escapes into one literal node until a metacharacter, a special
// escape or a quantified character comes up. The bytes go straight into the program in the
// emission pass and are merely counted while sizing.
static regnode *S_literal_run(RS, I32 *flagp)
{
    const char *const e = st->end;
    regnode *const ret = S_reg_node(st, FOLD ? (LOC ? RN_EXACTFL : RN_EXACTF) : RN_EXACT);
    char *const s0 = PASS2 ? STRING(ret) : NULL;
    STRLEN len = 0;
    I32 nchars = 0;
    UV lastc = 0;
    char *p = st->parse;

    // The limit is tested before a character is added, so a node may pass 127 by the bytes of its
    // last character and still fits the eight-bit length. Longer text continues in the next
    // literal node.
    while (len < 127 && p < e) {
        // Start of the current character including filler in front of it. The run goes back here
        // when the character turns out not to belong to it.
        char *const oldp = p;
        UV ender;
        if (XMOD)
            p = S_regwhite(st, p);
        if (p >= e)
            break;
        {
            STRLEN tl;
            // Characters with their own FOLDCHAR node end the run, bare or escaped, and S_regatom
            // picks them up next.
            if (S_tricky_fold(st, p, &tl) || (*p == '\\' && S_tricky_fold(st, p + 1, &tl))) {
                p = oldp;
                break;
            }
        }
        switch (*p) {
        case '^': case '$': case '.': case '[': case '(': case ')': case '|':
            p = oldp;
            goto loopdone;
        case '\\': {
            char *const esc = p;
            if (p + 1 >= e) {
                st->parse = (char *)e;
                S_fail_whole(st, "Trailing \\");
            }
            if (S_special_escape(st, p + 1)) {
                p = oldp;
                goto loopdone;
            }
            p++;
            switch (*p) {
            case 'n': ender = '\n'; p++; break;
            case 'r': ender = '\r'; p++; break;
            case 't': ender = '\t'; p++; break;
            case 'f': ender = '\f'; p++; break;
            case 'e': ender = 27; p++; break;
            case 'a': ender = 7; p++; break;
            case 'x':
                p++;
                if (p < e && *p == '{') {
                    p++;
                    // Bad digits are reported in the emission pass alone, so the warning appears
                    // once.
                    ender = S_braced_hex(st, &p, SIZE_ONLY);
                    // A byte pattern cannot hold this character. Turning utf8 on makes
                    // Zarn_re_compile start over with converted text.
                    if (ender > 0xff && !UTF)
                        st->utf8 = 1;
                } else
                    ender = S_short_hex(st, &p);
                goto recode;
            case 'c':
                p++;
                ender = S_ctrl(st, &p);
                break;
            case '0': case '1': case '2': case '3': case '4': case '5': case '6':
            case '7': case '8': case '9': {
                char *const digits = p;
                if (*p == '8' || *p == '9') {
                    /* no octal digit: the escape is the digit itself */
                    ender = (UV)(U8)*p++;
                    break;
                }
                ender = S_octal(st, &p);
                if (ender > 0xff && !UTF && !SRC_ENCODING) {
                    if (SIZE_ONLY)
                        S_warn_at(st, packWARN2(WARN_REGEXP, WARN_DEPRECATED), digits,
                                  "Use of octal value above 377 is deprecated");
                    // "\777" is 511 and becomes 255.
                    ender &= 0xff;
                }
                goto recode;
            }
            recode:
                if (SRC_ENCODING && ender < 0x100)
                    st->utf8 = 1;   /* the recoding itself needs the encoding layer */
                break;
            default:
                if (!SIZE_ONLY && isALPHA(*p))
                    S_warn_at(st, packWARN(WARN_REGEXP), p + 1,
                              "Unrecognized escape \\%c passed through", *p);
                goto normal_char;
            }
            (void)esc;
            break;
        }
        default:
        normal_char:
            if (UTF && (U8)*p >= 0x80) {
                STRLEN l = 0;
                ender = Zarn_utf8n_to_uvuni((U8 *)p, e - p, &l, 0xFF);
                // A malformed sequence is taken byte by byte, each byte as the character of that
                // value, so the loop always moves on.
                if (!l || ender == (UV)-1) {
                    ender = (U8)*p;
                    l = 1;
                }
                p += l;
            } else
                ender = (UV)(U8)*p++;
            break;
        }
        if (XMOD)
            p = S_regwhite(st, p);
        // A quantifier binds to one character. In "abc*" the run holds "ab" when "c" is seen with
        // "*" behind it, so it goes back in front of "c". The next atom then consists of "c"
        // alone.
        if (S_is_quant(st, p)) {
            if (len) {
                p = oldp;
                break;
            }
            /* the first character alone takes the quantifier */
        }
        if (UTF && FOLD) {
            // Fills in the length, the character count and the last character together, since one
            // character may fold to several.
            len += S_reguni_fold(st, ender, s0 ? s0 + len : NULL, &nchars, &lastc);
        } else {
            STRLEN l;
            if (UTF)
                l = S_reguni(st, ender, s0 ? s0 + len : NULL);
            else {
                l = 1;
                if (s0) {
                    S_check_room(st, s0 + len, 1);
                    s0[len] = (char)ender;
                }
            }
            len += l;
            nchars++;
            lastc = ender;
        }
        // Reached with a quantifier when this was the first character of the run. It has to stay
        // alone, so that S_regpiece repeats nothing else.
        if (S_is_quant(st, p))
            break;
    }
loopdone:
    st->parse = p;
    S_skip_filler(st);
    if (len)
        *flagp |= NF_HASWIDTH;
    // One ASCII character can be repeated by STAR or PLUS. Folds that give several characters
    // raise nchars above 1 and so exclude the node.
    if (nchars == 1 && lastc < 128)
        *flagp |= NF_SIMPLE;
    if (SIZE_ONLY)
        st->size += STR_UNITS(len);
    else {
        STR_LEN(ret) = (U8)len;
        S_check_room(st, s0, STR_UNITS(len) * sizeof(regnode));
        // Fills the last unit with zeros. The check before it covers the whole padded size, not
        // just the text.
        memset(s0 + len, 0, STR_UNITS(len) * sizeof(regnode) - len);
        st->emit += STR_UNITS(len);
        if (st->emit > st->emit_bound)
            Zarn_croak("panic: reg_node overrun trying to emit %d", (int)OP(ret));
    }
    return ret;
}

/* ---- bracketed classes ---- */

struct class_def {
    const char *prop;   /* name in the definition text */
};

// Indexed by the class number divided by 2, since each class is followed by its negation. The
// order has to be that of the ANYOF constants.
static const char *const S_class_prop[] = {
    "Word", "SpaceZarn", "Digit", "Alnum", "Alpha", "ASCII", "Cntrl", "Graph",
    "Lower", "Print", "Punct", "Upper", "XDigit", "Space", "Blank"
};

// Answers for the positive class: the lowest bit, which marks the negation, is removed, and the
// caller inverts the result. Code points from 128 on are covered as far as the character macros
// know them.
static bool S_class_has(int num, int c)
{
    switch (num & ~1) {
    case ANYOF_ALNUM: return isALNUM(c);
    // \s leaves out vertical tab, code 11, whereas the POSIX space class below accepts the whole
    // range from 9 to 13.
    case ANYOF_SPACE: return c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
    case ANYOF_DIGIT: return isDIGIT(c);
    case ANYOF_ALNUMC: return isALPHA(c) || isDIGIT(c);
    case ANYOF_ALPHA: return isALPHA(c);
    case ANYOF_ASCII: return c < 128;
    case ANYOF_CNTRL: return c < 32 || c == 127;
    case ANYOF_GRAPH: return c >= 33 && c <= 126;
    case ANYOF_LOWER: return isLOWER(c);
    case ANYOF_PRINT: return c >= 32 && c <= 126;
    case ANYOF_PUNCT: return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) ||
                             (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
    case ANYOF_UPPER: return isUPPER(c);
    case ANYOF_XDIGIT: return isXDIGIT(c);
    case ANYOF_PSXSPC: return (c >= 9 && c <= 13) || c == 32;
    case ANYOF_BLANK: return c == 9 || c == 32;
    }
    return false;
}

static bool S_ws_has(int num, int c)
{
    // Unlike S_class_has this applies the negation itself, so the caller uses the result as it is.
    if (num == ANYOF_VERTWS || num == ANYOF_NVERTWS) {
        const bool in = (c >= 10 && c <= 13) || c == 133;
        return num == ANYOF_VERTWS ? in : !in;
    }
    const bool in = c == 9 || c == 32 || c == 160;
    return num == ANYOF_HORIZWS ? in : !in;
}

static I32 S_regpposixcc(RS, I32 value)
{
    I32 namedclass = -1;
    const char *const e = st->end;
    // Called with parse behind the "[". The construct is recognised when the same delimiter and a
    // "]" close it; otherwise parse is put back and the "[" is an ordinary member.
    if (value == '[' && st->parse + 1 < e &&
        (*st->parse == ':' || *st->parse == '=' || *st->parse == '.')) {
        const char c = *st->parse;
        char *const s = st->parse++;
        while (st->parse < e && *st->parse != c)
            st->parse++;
        if (st->parse >= e || st->parse + 1 >= e || st->parse[1] != ']') {
            st->parse = s;   /* an ordinary "[" */
            return -1;
        }
        const char *const t = st->parse++;   /* at the closing c */
        st->parse++;                          /* past "]" */
        if (c == ':') {
            const char *posixcc = s + 1;
            bool complement = false;
            if (*posixcc == '^') {
                complement = true;
                posixcc++;
            }
            const int skip = (int)(t - posixcc);
            // Sorted by length, and the five-letter names by their last letter: for "digit"
            // posixcc[4] is "t", and comparing the first four letters then settles it. No name is
            // compared beyond its length.
            switch (skip) {
            case 4:
                if (memcmp(posixcc, "word", 4) == 0)
                    namedclass = ANYOF_ALNUM;
                break;
            case 5:
                switch (posixcc[4]) {
                case 'a': if (!memcmp(posixcc, "alph", 4)) namedclass = ANYOF_ALPHA; break;
                case 'e': if (!memcmp(posixcc, "spac", 4)) namedclass = ANYOF_PSXSPC; break;
                case 'h': if (!memcmp(posixcc, "grap", 4)) namedclass = ANYOF_GRAPH; break;
                case 'i': if (!memcmp(posixcc, "asci", 4)) namedclass = ANYOF_ASCII; break;
                case 'k': if (!memcmp(posixcc, "blan", 4)) namedclass = ANYOF_BLANK; break;
                case 'l': if (!memcmp(posixcc, "cntr", 4)) namedclass = ANYOF_CNTRL; break;
                case 'm': if (!memcmp(posixcc, "alnu", 4)) namedclass = ANYOF_ALNUMC; break;
                case 'r':
                    if (!memcmp(posixcc, "lowe", 4)) namedclass = ANYOF_LOWER;
                    else if (!memcmp(posixcc, "uppe", 4)) namedclass = ANYOF_UPPER;
                    break;
                case 't':
                    if (!memcmp(posixcc, "digi", 4)) namedclass = ANYOF_DIGIT;
                    else if (!memcmp(posixcc, "prin", 4)) namedclass = ANYOF_PRINT;
                    else if (!memcmp(posixcc, "punc", 4)) namedclass = ANYOF_PUNCT;
                    break;
                }
                break;
            case 6:
                if (memcmp(posixcc, "xdigit", 6) == 0)
                    namedclass = ANYOF_XDIGIT;
                break;
            }
            // Reported in either pass, so an unknown name already ends the sizing pass.
            if (namedclass < 0)
                S_fail_at(st, st->parse, "POSIX class [:%.*s:] unknown", (int)(t - s - 1), s + 1);
            // A negated class has the number after its positive one, which makes it odd.
            // S_regclass tests that bit.
            if (complement)
                namedclass++;
        } else {
            // "[= =]" and "[. .]" are let through while sizing, and the error is raised in the
            // emission pass.
            if (SIZE_ONLY)
                return -1;
            while (st->parse < e && *st->parse != ']')
                st->parse++;
            S_fail_at(st, st->parse, "POSIX syntax [%c %c] is reserved for future extensions", c, c);
        }
    }
    return namedclass;
}

static void S_checkposixcc(RS)
{
    // Looks for a class that consists of a POSIX construct without the second pair of brackets, as
    // in "[:alpha:]". parse stands behind the "[" and is not moved unless an error follows.
    const char *const e = st->end;
    if (st->parse < e && (*st->parse == ':' || *st->parse == '=' || *st->parse == '.')) {
        const char *s = st->parse;
        const char c = *s++;
        while (s < e && isALNUM(*s))
            s++;
        if (s + 1 < e && *s == c && s[1] == ']') {
            S_warn_at(st, packWARN(WARN_REGEXP), s + 2,
                      "POSIX syntax [%c %c] belongs inside character classes", c, c);
            if (c == '=' || c == '.') {
                while (st->parse < e && *st->parse != ']')
                    st->parse++;
                if (st->parse < e)
                    st->parse++;
                S_fail_at(st, st->parse, "POSIX syntax [%c %c] is reserved for future extensions", c, c);
            }
        }
    }
}

// Adds one line to the definition text of a class: a single code in hex, or first and last code
// separated by a tab. The range 41 to 5A gives "0041", a tab and "005a".
static void S_deftext_code(SV *listsv, UV a, UV b)
{
    if (a == b)
        Zarn_sv_catpvf(listsv, "%04lx\n", (unsigned long)a);
    else
        Zarn_sv_catpvf(listsv, "%04lx\t%04lx\n", (unsigned long)a, (unsigned long)b);
}

static regnode *S_regclass(RS, U32 depth)
{
    DEBUG_PARSE("clas");
    const char *const e = st->end;
    UV value = 0, prevvalue = 0, lastvalue = 0;
    I32 range = 0, namedclass;
    char *rangebegin = NULL;
    bool need_class = false;
    I32 stored = 0;
    SV *listsv = NULL;
    AV *unicode_alternate = NULL;
    U8 anyof_flags = 0;
    (void)depth;

    // A class consists of the node with its argument, a bitmap for codes below 256 and, when a
    // named class occurs, one more unit for class bits. What lies above 255 goes into a text that
    // the matcher turns into a table when needed.
    regnode *const ret = S_reganode(st, RN_ANYOF, 0);
    if (PASS2)
        ret->flags = 0;
    if (st->parse < e && *st->parse == '^') {
        st->naughty++;
        st->parse++;
        anyof_flags |= ANYOF_FL_INVERT;
    }
    if (SIZE_ONLY) {
        // One unit of ANYOF_SKIP_UNITS is the argument that S_reganode has counted already.
        st->size += ANYOF_SKIP_UNITS - 1;
    } else {
        st->emit += ANYOF_SKIP_UNITS - 1;
        if (st->emit > st->emit_bound)
            Zarn_croak("panic: reg_node overrun trying to emit %d", (int)RN_ANYOF);
        if (FOLD)
            anyof_flags |= ANYOF_FL_FOLD;
        if (LOC)
            anyof_flags |= ANYOF_FL_LOCALE;
        memset(ANYOF_BITMAP(ret), 0, ANYOF_BITMAP_SIZE);
        // Mortal, so an error on the way releases it. The list stored with the node takes its own
        // reference at the end.
        listsv = Zarn_sv_2mortal(Zarn_newSVpvn("# comment\n", 10));
        if (st->parse < e && (*st->parse == ':' || *st->parse == '=' || *st->parse == '.'))
            S_checkposixcc(st);
    }

    bool first = true;
    // A "]" in first place is a member, so "[]a]" matches "]" or "a".
    while (st->parse < e && (first || *st->parse != ']')) {
        first = false;
        namedclass = -1;
        // Kept while a range is open, so that messages can quote it from its first character.
        if (!range)
            rangebegin = st->parse;
        if (UTF && (U8)*st->parse >= 0x80) {
            STRLEN l = 0;
            value = Zarn_utf8n_to_uvuni((U8 *)st->parse, e - st->parse, &l, 0xFF);
            if (!l || value == (UV)-1) {
                value = (U8)*st->parse;
                l = 1;
            }
            st->parse += l;
        } else
            value = (UV)(U8)*st->parse++;

        if (value == '[' && st->parse < e &&
            (*st->parse == ':' || *st->parse == '=' || *st->parse == '.'))
            namedclass = S_regpposixcc(st, (I32)value);
        else if (value == '\\') {
            if (st->parse >= e) {
                /* a lone backslash at the end is the character itself; the
                 * missing "]" is reported by the caller */
                break;
            }
            if (UTF && (U8)*st->parse >= 0x80) {
                STRLEN l = 0;
                value = Zarn_utf8n_to_uvuni((U8 *)st->parse, e - st->parse, &l, 0xFF);
                if (!l || value == (UV)-1) {
                    value = (U8)*st->parse;
                    l = 1;
                }
                st->parse += l;
            } else
                value = (UV)(U8)*st->parse++;
            switch (value) {
            case 'w': namedclass = ANYOF_ALNUM; break;
            case 'W': namedclass = ANYOF_NALNUM; break;
            case 's': namedclass = ANYOF_SPACE; break;
            case 'S': namedclass = ANYOF_NSPACE; break;
            case 'd': namedclass = ANYOF_DIGIT; break;
            case 'D': namedclass = ANYOF_NDIGIT; break;
            case 'v': namedclass = ANYOF_VERTWS; break;
            case 'V': namedclass = ANYOF_NVERTWS; break;
            case 'h': namedclass = ANYOF_HORIZWS; break;
            case 'H': namedclass = ANYOF_NHORIZWS; break;
            case 'N': {
                UV cp = 0;
                regnode *const r = S_reg_namedseq(st, &cp, NULL);
                // Nothing was named: the text just read ends in "{}" and the value is 0. A named
                // NUL character also has value 0 but comes with a null result.
                if (r && cp == 0 && st->parse[-1] == '}' && st->parse[-2] == '{')
                    continue;   /* empty \N{} contributes nothing */
                value = cp;
                break;
            }
            case 'p':
            case 'P': {
                char *n;
                STRLEN nlen;
                char pc = (char)value;
                if (st->parse >= e)
                    vFAIL2("Empty \\%c{}", pc);
                if (*st->parse == '{') {
                    char *const close = (char *)memchr(st->parse, '}', e - st->parse);
                    if (!close)
                        vFAIL2("Missing right brace on \\%c{}", pc);
                    n = st->parse + 1;
                    // Blanks around the name are ignored, and a name that consists of blanks alone
                    // counts as empty.
                    while (n < close && S_isxwhite(*n))
                        n++;
                    char *t = close;
                    while (t > n && S_isxwhite(t[-1]))
                        t--;
                    if (t == n)
                        vFAIL2("Empty \\%c{}", pc);
                    nlen = t - n;
                    st->parse = close + 1;
                } else {
                    n = st->parse;
                    nlen = UTF ? ZN_utf8skip[(U8)*n] : 1;
                    if (nlen > (STRLEN)(e - n))
                        nlen = e - n;
                    st->parse += nlen;
                }
                if (PASS2) {
                    // "\p{^Name}" is "\P{Name}", and "\P{^Name}" becomes positive again.
                    if (*n == '^') {
                        n++;
                        nlen--;
                        pc = pc == 'p' ? 'P' : 'p';
                        while (nlen && S_isxwhite(*n)) {
                            n++;
                            nlen--;
                        }
                    }
                    // Properties are not resolved here. The line names the property with "+" or
                    // "!", and the lookup is left to whatever reads the definition text.
                    Zarn_sv_catpvf(listsv, "%cutf8::%.*s\n", pc == 'P' ? '!' : '+', (int)nlen, n);
                }
                anyof_flags |= ANYOF_FL_UNICODE;
                // Makes the code below treat the property as a named class, so it adds no single
                // character and cannot be the end of a range.
                namedclass = ANYOF_MAX;
                break;
            }
            case 'n': value = '\n'; break;
            case 'r': value = '\r'; break;
            case 't': value = '\t'; break;
            case 'f': value = '\f'; break;
            case 'b': value = '\b'; break;
            case 'e': value = 27; break;
            case 'a': value = 7; break;
            case 'x':
                if (st->parse < e && *st->parse == '{') {
                    char *p = st->parse + 1;
                    value = S_braced_hex(st, &p, SIZE_ONLY);
                    st->parse = p;
                } else {
                    char *p = st->parse;
                    value = S_short_hex(st, &p);
                    st->parse = p;
                }
                break;
            case 'c': {
                char *p = st->parse;
                value = S_ctrl(st, &p);
                st->parse = p;
                break;
            }
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
                char *p = st->parse - 1;
                value = S_octal(st, &p);
                st->parse = p;
                break;
            }
            case '8': case '9':
                /* no octal digit: 0, and the digit stays the next member */
                st->parse--;
                value = 0;
                break;
            default:
                if (PASS2 && value < 128 && isALPHA(value))
                    S_warn_at(st, packWARN(WARN_REGEXP), st->parse,
                              "Unrecognized escape \\%c in character class passed through",
                              (int)value);
                break;
            }
        }

        if (namedclass > -1) {
            // The class bits are cleared when the first named class appears. They lie behind the
            // bitmap in the unit that is added to the node further down.
            if (PASS2 && !need_class && !(anyof_flags & ANYOF_FL_LARGE))
                memset(ANYOF_CLASS(ret), 0, ANYOF_CLASSBITMAP_SIZE);
            need_class = true;
            // A class cannot end a range. In "[a-\d]" the "a" and the "-" become plain members,
            // followed by the digits.
            if (range) {
                if (PASS2) {
                    const int w = (int)(st->parse - rangebegin);
                    S_warn_at(st, packWARN(WARN_REGEXP), st->parse, "False [] range \"%*.*s\"",
                              w, w, rangebegin);
                    if (prevvalue < 256) {
                        ANYOF_BITMAP_SET(ret, prevvalue);
                        ANYOF_BITMAP_SET(ret, '-');
                    } else {
                        anyof_flags |= ANYOF_FL_UNICODE;
                        Zarn_sv_catpvf(listsv, "%04lx\n%04lx\n", (unsigned long)prevvalue,
                                       (unsigned long)'-');
                    }
                }
                range = 0;
            }
            if (PASS2) {
                if (namedclass < 30) {
                    // Under locale rules membership is decided at match time, so a bit for the
                    // class is set. Otherwise the 256 low codes are tested now and entered in the
                    // bitmap.
                    if (LOC)
                        ANYOF_CLASS_SET(ret, namedclass);
                    else
                        for (int c = 0; c < 256; c++) {
                            const bool in = S_class_has(namedclass, c);
                            // Odd numbers are the negated classes, so membership is turned round
                            // for them.
                            if ((namedclass & 1) ? !in : in)
                                ANYOF_BITMAP_SET(ret, c);
                        }
                    Zarn_sv_catpvf(listsv, "%cutf8::Is%s\n", (namedclass & 1) ? '!' : '+',
                                   S_class_prop[namedclass / 2]);
                } else if (namedclass >= ANYOF_VERTWS) {
                    for (int c = 0; c < 256; c++)
                        if (S_ws_has(namedclass, c))
                            ANYOF_BITMAP_SET(ret, c);
                    const bool neg = namedclass == ANYOF_NVERTWS || namedclass == ANYOF_NHORIZWS;
                    Zarn_sv_catpvf(listsv, "%cutf8::Is%s\n", neg ? '!' : '+',
                                   namedclass <= ANYOF_NVERTWS ? "VertSpace" : "HorizSpace");
                }
                if (LOC)
                    anyof_flags |= ANYOF_FL_CLASS;
            }
        }

        if (range) {
            // The second end was just read and prevvalue still holds the first. Equal ends are
            // fine and give one character.
            if (prevvalue > value) {
                const int w = (int)(st->parse - rangebegin);
                S_fail_at(st, st->parse, "Invalid [] range \"%*.*s\"", w, w, rangebegin);
            }
            range = 0;
        } else {
            prevvalue = value;
            // A "-" makes a range unless "]" follows, in which case it is a member. The loop then
            // goes round again for the second end, and prevvalue is not set anew while range is 1.
            if (st->parse + 1 < e && *st->parse == '-' && st->parse[1] != ']') {
                st->parse++;
                if (namedclass > -1) {
                    /* \w- and the like: the "-" is a member */
                    if (PASS2) {
                        const int w = (int)(st->parse - rangebegin);
                        S_warn_at(st, packWARN(WARN_REGEXP), st->parse,
                                  "False [] range \"%*.*s\"", w, w, rangebegin);
                        ANYOF_BITMAP_SET(ret, '-');
                    }
                } else
                    range = 1;
                continue;
            }
        }
        if (namedclass > -1)
            continue;

        /* add prevvalue..value */
        if (PASS2) {
            // Codes up to 255 go into the bitmap. stored counts bits that were not set before, so
            // "[aa]" still counts as one character.
            for (UV c = prevvalue; c <= value && c < 256; c++) {
                if (!ANYOF_BITMAP_TEST(ret, c)) {
                    ANYOF_BITMAP_SET(ret, c);
                    stored++;
                }
            }
            if (value > 255 || UTF) {
                // Together with the flag this keeps the class out of the single-character shortcut
                // below, since its members are not described by the bitmap alone.
                stored += 2;
                anyof_flags |= ANYOF_FL_UNICODE;
                S_deftext_code(listsv, prevvalue, value);
                if (FOLD && prevvalue == value) {
                    // Two small sigmas share one capital. The class gets the other two forms
                    // explicitly, as the general fold below would add just one character.
                    if (value == 0x3C2) {
                        Zarn_sv_catpvf(listsv, "%04lx\n%04lx\n", 0x3a3UL, 0x3c3UL);
                    } else if (value == 0x3A3) {
                        Zarn_sv_catpvf(listsv, "%04lx\n", 0x3c3UL);
                    } else if (value <= 0x10FFFF) {
                        U8 fb[UTF8_MAXBYTES * 3 + 1];
                        STRLEN fl = 0;
                        const UV f = Zarn_to_uni_fold(value, fb, &fl);
                        // The folded text is longer than its first character, so the fold consists
                        // of several. It cannot be a line in the text and goes into a separate
                        // list.
                        if (fl > UTF8SKIP(fb)) {
                            /* a fold of several characters is matched as a
                             * whole from the fold list */
                            if (!unicode_alternate)
                                unicode_alternate = Zarn_newAV();
                            SV *const sv = Zarn_newSVpvn((const char *)fb, fl);
                            SvUTF8_on(sv);
                            Zarn_av_push(unicode_alternate, sv);
                        } else if (f != value)
                            Zarn_sv_catpvf(listsv, "%04lx\n", (unsigned long)f);
                    }
                }
            }
            lastvalue = value;
        }
        range = 0;
    }
    (void)lastvalue;

    if (need_class) {
        // Tells Zarn_reg_node_units that this node has the extra unit. Without the flag a linear
        // walk would step into the middle of the node.
        anyof_flags |= ANYOF_FL_LARGE;
        if (SIZE_ONLY)
            st->size += 1;
        else {
            st->emit += 1;
            if (st->emit > st->emit_bound)
                Zarn_croak("panic: reg_node overrun trying to emit %d", (int)RN_ANYOF);
        }
    }
    if (SIZE_ONLY)
        return ret;

    /* one plain character: an EXACT node does the job */
    if (stored == 1 && value < (UTF ? 128U : 256U) && !(anyof_flags & ~ANYOF_FL_FOLD)) {
        // Goes back to the start of the class and writes the shorter literal over it. The program
        // then uses fewer units than were counted, which is allowed, since the count is an upper
        // bound.
        st->emit = ret;
        regnode *const ex = S_reg_node(st, FOLD ? RN_EXACTF : RN_EXACT);
        STR_LEN(ex) = 1;
        memset(STRING(ex), 0, sizeof(regnode));
        *STRING(ex) = (char)value;
        st->emit += 1;
        if (unicode_alternate)
            SvREFCNT_dec((SV *)unicode_alternate);
        return ex;
    }

    // With folding as the sole property besides inversion, the other case of each member is
    // entered now, and the matcher need not fold at all.
    if ((anyof_flags & ~ANYOF_FL_INVERT) == ANYOF_FL_FOLD) {
        for (int c = 0; c < 256; c++)
            if (ANYOF_BITMAP_TEST(ret, c))
                ANYOF_BITMAP_SET(ret, ZN_fold[c]);
        anyof_flags &= ~ANYOF_FL_FOLD;
    }
    // A plain inverted class is stored as its complement. No member above 255 was recorded, or
    // another flag would be set, so the characters up there all belong to the complement, which
    // the new flag value says.
    if (!need_class && anyof_flags == ANYOF_FL_INVERT) {
        for (int i = 0; i < ANYOF_BITMAP_SIZE; i++)
            ANYOF_BITMAP(ret)[i] ^= (char)0xff;
        anyof_flags = ANYOF_FL_UNICODE_ALL;
    }
    ret->flags = anyof_flags;

    {
        // Element 0 is the definition text, 1 the place for the table built later, and 2 the list
        // of folds with several characters. Zarn_regclass_swash reads them by these positions.
        AV *const av = Zarn_newAV();
        Zarn_av_push(av, SvREFCNT_inc(listsv));
        Zarn_av_push(av, Zarn_newSV(0));
        Zarn_av_push(av, unicode_alternate ? (SV *)unicode_alternate : Zarn_newSV(0));
        // The reference takes over the array without raising its count, so releasing the slot
        // frees the array with its contents.
        SV *const rv = Zarn_newRV_noinc((SV *)av);
        const U32 n = Zarn_reg_add_data(st, 1, "s");
        st->rxi->data->data[n] = rv;
        ARG_SET(ret, n);
    }
    return ret;
}

extern "C" SV *Zarn_regclass_swash(const REGEXP *prog, const regnode *node, bool doinit,
                                   SV **listsvp, SV **altsvp)
{
    SV *sw = NULL, *si = NULL, *alt = NULL;
    const reg_program *const ri = prog ? ReANY(prog)->pprivate : NULL;
    const reg_data_slots *const data = ri ? ri->data : NULL;
    if (data && data->count) {
        const U32 n = ARG(node);
        // The argument counts as a slot when it lies in range and the slot has the letter "s". In
        // other cases the results are null.
        if (n < data->count && data->what[n] == 's') {
            SV *const rv = (SV *)data->data[n];
            AV *const av = (AV *)SvRV(rv);
            SV **const ary = AvARRAY(av);
            si = ary[0];
            SV *const a = ary[2];
            if (a && SvROK(a))
                alt = a;
            else if (a && SvTYPE(a) == SVt_PVAV)
                alt = a;
            // The table was built by an earlier call and is kept in element 1. Otherwise it is
            // made from the text, provided the caller asked for it with doinit.
            if (SvROK(ary[1]))
                sw = ary[1];
            else if (doinit && si && SvPOK(si)) {
                sw = Zarn_swash_init("utf8", "", si, 1, 0);
                if (sw) {
                    // Drops the empty placeholder and stores the table in its place. The list owns
                    // it, so the caller must not release the result.
                    SvREFCNT_dec(ary[1]);
                    ary[1] = sw;
                }
            }
        }
    }
    if (listsvp)
        *listsvp = si;
    if (altsvp)
        *altsvp = alt;
    return sw;
}

/* ---- the least study the matcher relies on ---- */

/* Units of one node (head included). */
extern "C" I32 Zarn_reg_node_units(const regnode *p)
{
    const U8 op = OP(p);
    // Types beyond the table limit have no entry in ZN_regkind or ZN_regarglen, so they are
    // counted as one unit before either is read.
    if (op >= RN_REGNODE_MAX)
        return 1;
    // A literal's length depends on its text: the head plus the string rounded up to units.
    if (ZN_regkind[op] == RN_EXACT)
        return 1 + (I32)STR_UNITS(STR_LEN(p));
    if (op == RN_ANYOF)
        return 1 + ((p->flags & ANYOF_FL_LARGE) ? ANYOF_CLASS_SKIP_UNITS : ANYOF_SKIP_UNITS);
    return 1 + ZN_regarglen[op];
}

/* Fixed length in characters of the chain from scan to stop, -1 when
 * it varies; base is where the chain starts in the whole measured text.
 * The least offset of an ACCEPT on the way is kept in S_fl_accept (a
 * match can end there), and the groups being measured through a call in
 * S_fl_calls (a group that calls itself has no fixed length). */
static I32 S_fl_accept;
// Shared by the recursive calls and not reset by them. Whoever starts a measurement sets
// S_fl_accept to -1 and S_fl_ncalls to 0 first, as a value from an earlier measurement would
// falsify the result.
static U32 S_fl_calls[32];
static int S_fl_ncalls;

static I32 S_fixed_len(RS, regnode *scan, regnode *stop, int depth, I32 base)
{
    I32 len = 0;
    int guard = 0;
    // Limits recursion through nested groups. Too deep is reported as varying, so the caller
    // refuses a look-behind rather than measuring it wrongly.
    if (depth > 200)
        return -1;
    while (scan && scan != stop) {
        if (++guard > 1000000)
            return -1;
        const U8 op = OP(scan);
        regnode *next = Zarn_regnext(scan);
        switch (op) {
        case RN_END: case RN_SUCCEED: case RN_WHILEM:
            return len;
        case RN_EXACT: case RN_EXACTF: case RN_EXACTFL:
            // Length counts characters, so a UTF-8 literal is measured by decoding, not by its
            // byte count.
            len += UTF ? (I32)Zarn_utf8_length((U8 *)STRING(scan), (U8 *)STRING(scan) + STR_LEN(scan))
                       : STR_LEN(scan);
            break;
        case RN_BRANCH: case RN_BRANCHJ: {
            regnode *closing = NULL, *b = scan;
            I32 alen = -2;
            // First finds the node behind the last alternative, which serves as the stop for
            // measuring each body and as the place to go on from.
            for (;;) {
                regnode *const nb = Zarn_regnext(b);
                if (!nb || OP(nb) != op) {
                    closing = nb;
                    break;
                }
                b = nb;
            }
            for (b = scan; b && OP(b) == op; b = Zarn_regnext(b)) {
                regnode *const body = op == RN_BRANCH ? NEXTOPER(b) : NEXTOPER(NEXTOPER(b));
                const I32 l = S_fixed_len(st, body, closing, depth + 1, base + len);
                // The alternatives must agree: "ab|cd" has length 2, while "a|bc" varies. -2 means
                // that none has been measured yet.
                if (l < 0 || (alen != -2 && l != alen))
                    return -1;
                alen = l;
                if (Zarn_regnext(b) == closing)
                    break;
            }
            len += alen < 0 ? 0 : alen;
            next = closing;
            break;
        }
        case RN_CURLY: case RN_CURLYN: case RN_CURLYM: case RN_CURLYX: {
            if (ARG2(scan) == 0)
                break;              /* no copy at all: no length */
            // A loop has a fixed length when its bounds are equal: "(?:ab){3}" gives 2 * 3 = 6,
            // and "(?:ab){2,3}" varies.
            if (ARG1(scan) != ARG2(scan))
                return -1;
            const I32 l = S_fixed_len(st, scan + 2, next, depth + 1, base + len);
            if (l < 0)
                return -1;
            len += l * ARG1(scan);
            break;
        }
        case RN_SUSPEND: {
            const I32 l = S_fixed_len(st, scan + 2, next, depth + 1, base + len);
            if (l < 0)
                return -1;
            len += l;
            break;
        }
        case RN_FOLDCHAR:
            len += 1;
            break;
        case RN_TRIE: case RN_TRIEC: {
            const reg_trie_data *const t = Zarn_reg_trie_of(st->rxi, scan);
            if (!t)
                return -1;
            /* every word, with what its alternative goes on with */
            I32 wl = -1;
            // Words of a trie are numbered from 1. An alternative whose text continues after the
            // word has an entry in jump, and that rest is measured from there and added.
            for (U32 w = 1; w <= t->wordcount; w++) {
                I32 l = (I32)t->wordlen[w];
                if (t->jump && t->jump[w]) {
                    const I32 rest = S_fixed_len(st, scan + t->jump[w], next, depth + 1,
                                                 base + len + (I32)t->wordlen[w]);
                    if (rest < 0)
                        return -1;
                    l += rest;
                }
                if (wl >= 0 && l != wl)
                    return -1;
                wl = l;
            }
            len += wl < 0 ? 0 : wl;
            break;
        }
        case RN_OPTIMIZED:
            break;
        case RN_IFMATCH: case RN_UNLESSM: case RN_BOL: case RN_MBOL: case RN_SBOL:
        case RN_EOS: case RN_EOL: case RN_MEOL: case RN_SEOL: case RN_BOUND: case RN_BOUNDL:
        case RN_NBOUND: case RN_NBOUNDL: case RN_GPOS: case RN_KEEPS: case RN_NOTHING:
        case RN_TAIL: case RN_OPEN: case RN_CLOSE: case RN_MINMOD: case RN_OPFAIL:
        case RN_LONGJMP: case RN_PRUNE: case RN_MARKPOINT: case RN_SKIP: case RN_COMMIT:
        case RN_CUTGROUP: case RN_EVAL:
            break;
        case RN_ACCEPT:
            if (S_fl_accept < 0 || base + len < S_fl_accept)
                S_fl_accept = base + len;
            break;
        case RN_GOSUB: {
            /* a call of a group of fixed length counts as that length */
            const U32 n = ARG(scan);
            // The call can be measured when the group exists and both its ends are recorded. The
            // whole-pattern call with n 0 contains itself and has no fixed length.
            if (n == 0 || !st->open_parens || !st->close_parens || n > (U32)(st->npar - 1)
                || !st->open_parens[n - 1] || !st->close_parens[n - 1])
                return -1;
            // The group is already being measured further up, so it calls itself directly or
            // through another group.
            for (int i = 0; i < S_fl_ncalls; i++)
                if (S_fl_calls[i] == n)
                    return -1;
            if (S_fl_ncalls == (int)(sizeof S_fl_calls / sizeof S_fl_calls[0]))
                return -1;
            regnode *const close = st->close_parens[n - 1];
            S_fl_calls[S_fl_ncalls++] = n;
            /* an ACCEPT inside returns from the call, not from the text */
            const I32 saved_accept = S_fl_accept;
            // Measures from the OPEN node to the one behind the CLOSE, so the group's own nodes
            // are passed as part of the chain.
            const I32 l = S_fixed_len(st, st->open_parens[n - 1], Zarn_regnext(close),
                                      depth + 1, base + len);
            S_fl_accept = saved_accept;
            S_fl_ncalls--;
            if (l < 0)
                return -1;
            len += l;
            break;
        }
        default:
            // Node types that match one character are taken from the list. Everything not
            // mentioned, such as a back reference or STAR, varies.
            if (op < RN_REGNODE_MAX && (op && strchr((const char *)ZN_simple, op))) {
                len += 1;
                break;
            }
            return -1;
        }
        if (len > 100000)
            return -1;
        scan = next;
    }
    return len;
}

/* A counted loop whose body can only match the empty string repeats
 * nothing.  Bodies with groups are exempt (the loop sets them), as are
 * wide maximums, which the parser's null-string warning covers, and "?",
 * a plain option, unless it makes code optional. */
static void S_warn_zero_len_loop(RS, regnode *loop)
{
    // The body of CURLY and CURLYX starts behind the head and the unit with the two bounds.
    regnode *const body = loop + 2;
    regnode *const next = Zarn_regnext(loop);
    const I32 min = ARG1(loop), max = ARG2(loop);
    if (max > 10922 || (min == 0 && max == 1 && OP(body) != RN_EVAL))
        return;
    // Walks the nodes in memory order, not along the links, so that groups nested in alternatives
    // are found too. The WHILEM ends the body of a complex loop.
    for (regnode *q = body; q && q != next && OP(q) != RN_WHILEM && OP(q) != RN_END;
         q += Zarn_reg_node_units(q))
        if (OP(q) == RN_OPEN)
            return;
    S_fl_accept = -1;
    S_fl_ncalls = 0;
    if (S_fixed_len(st, body, next, 0, 0) == 0)
        S_warn_at(st, packWARN(WARN_REGEXP), REAL_END(st),
                  "Quantifier unexpected on zero-length expression");
}

static void S_study_least(RS, regexp *r)
{
    regnode *const prog = RXi_PROGRAM(st->rxi);
    // An upper limit. The walk normally ends at the END node before it, as the emitted program can
    // be shorter than counted.
    regnode *const end = prog + 1 + st->size;
    I32 whilem_c = 0;
    I32 last_close = 0;
    /* ends of the counted loops whose bodies get no cache tag */
    regnode *notag_end[64];
    int notag_depth = 0, notag_lost = 0;

    /* linear walk over every node: look-behind distances, WHILEM tags,
     * GOSUB positions */
    for (regnode *p = prog + 1; p < end && OP(p) != RN_END; p += Zarn_reg_node_units(p)) {
        // Leaves the loops whose end has been passed. Since loops nest, the innermost one is on
        // top.
        while (notag_depth && p >= notag_end[notag_depth - 1])
            notag_depth--;
        const U8 op = OP(p);
        if (op == RN_CLOSE)
            last_close = (I32)ARG(p);
        if (op == RN_IFMATCH || op == RN_UNLESSM) {
            // Non-zero flags mark a look-behind. The mark is replaced here by the distance, so
            // "(?<=ab)" ends up with 2. Look-aheads keep their 0.
            if (p->flags) {
                regnode *const next = Zarn_regnext(p);
                S_fl_accept = -1;
                S_fl_ncalls = 0;
                I32 l = S_fixed_len(st, p + 2, next, 0, 0);
                /* a match of the body may end early, at an ACCEPT */
                if (l >= 0 && S_fl_accept >= 0 && S_fl_accept < l)
                    l = S_fl_accept;
                if (l < 0)
                    S_fail_whole(st, "Variable length lookbehind not implemented");
                if (l > 255)
                    S_fail_whole(st, "Lookbehind longer than 255 not implemented");
                p->flags = (U8)l;
            }
        } else if (op == RN_CURLYX || op == RN_CURLY) {
            // The number of the latest group closed in front of the loop, cut to what the
            // eight-bit field holds.
            if (op == RN_CURLYX)
                p->flags = (U8)(last_close > 255 ? 255 : last_close);
            // Called before the WHILEM is looked up; it does not change the loop.
            S_warn_zero_len_loop(st, p);
            const bool tag_ok = !notag_depth && !notag_lost;
            regnode *w = p + 2;
            int guard = 0;
            // Follows the links from the body to its WHILEM. A simple CURLY has none, and w ends
            // as null.
            while (w && OP(w) != RN_WHILEM && ++guard < 100000)
                w = Zarn_regnext(w);
            if (w && OP(w) == RN_WHILEM) {
                w->flags = 0;
                // The low four bits are the number of this loop and the high four the total: the
                // second of three loops gets 0x32. Both are limited to 15, so they fit into one
                // byte.
                if (tag_ok && ARG2(p) == REG_INFTY && ++whilem_c < 16)
                    w->flags = (U8)(whilem_c | (st->whilem_seen << 4));
            }
            // Loops inside one with a limited maximum get no tag, except where the maximum is the
            // minimum plus one. Their end is remembered, and the walk checks it above.
            if (ARG2(p) != REG_INFTY && ARG2(p) != ARG1(p) + 1) {
                regnode *const next = Zarn_regnext(p);
                if (notag_depth < 64 && next)
                    notag_end[notag_depth++] = next;
                else
                    notag_lost = 1;   /* too deep to track: no tags inside */
            }
        } else if (op == RN_GOSUB && st->recurse) {
            // The calls are collected now and not while they are emitted, because later insertions
            // in front of them would have moved the nodes.
            const I32 idx = ARG2L(p);
            if (idx >= 0 && idx < st->recurse_count)
                st->recurse[idx] = p;
        }
    }

    RE_DEBUG_ONLY(RE_FLAGS_CUR;
                  if (st->seen & SEEN_TOP_LEVEL_BRANCHES)
                      DEBUG_PARSE_r(RE_PR("\nMulti Top Level\n")));
    /* anchoring, from the first significant node */
    if (!(st->seen & SEEN_TOP_LEVEL_BRANCHES)) {
        regnode *first = prog + 1;
        bool sawplus = false, sawopen = false, sawlook = false;
        // Steps into nodes that merely wrap the beginning, such as a group, a lone alternative or
        // a loop that runs at least once, until it reaches the node that matches first.
        for (;;) {
            regnode *const fnext = Zarn_regnext(first);
            const U8 op = OP(first);
            RE_DEBUG_ONLY(DEBUG_OPTIMISE_r(my_re_peep(st, "first:", first, 0)));
            if (op == RN_OPEN) {
                sawopen = true;
                first = first + 2;
            } else if (op == RN_BRANCH && (!fnext || OP(fnext) != RN_BRANCH))
                first = first + 1;
            else if (op == RN_IFMATCH && first->flags == 0) {
                /* a run skipped after a failure would also skip the
                 * starts where the look-ahead holds anew */
                sawlook = true;
                first = first + 2;
            }
            else if (op == RN_PLUS) {
                sawplus = true;
                first = first + 1;
            } else if (op == RN_MINMOD)
                first = first + 1;
            else if (ZN_regkind[op] == RN_CURLY && ARG1(first) > 0)
                first = first + 2;
            else if (op == RN_NOTHING && fnext && ZN_regkind[OP(fnext)] != RN_END)
                first = first + 1;
            else
                break;
        }
        RE_DEBUG_ONLY(DEBUG_PARSE_r(RE_PR("first at %ld\n", (long)(first - prog)));
                      const regnode *const peeped = first);
        for (;;) {
            const U8 op = OP(first);
            const U8 k = ZN_regkind[op];
            RE_DEBUG_ONLY(if (first != peeped) DEBUG_OPTIMISE_r(my_re_peep(st, "first:", first, 0)));
            if (k == RN_EXACT) {
                // A plain literal is left to the substring search and sets no start class. A
                // folding literal does become one.
                if (op != RN_EXACT)
                    st->rxi->regstclass = first;
            } else if ((op && strchr((const char *)ZN_simple, op)) || k == RN_BOUND || k == RN_NBOUND
                       || op == RN_LNBREAK) {
                st->rxi->regstclass = first;
            } else if (k == RN_BOL) {
                // An anchor is noted and the loop goes on behind it, so "^\d" gets both the anchor
                // and the start class.
                r->extflags |= op == RN_MBOL ? RXf_ANCH_MBOL : op == RN_SBOL ? RXf_ANCH_SBOL : RXf_ANCH_BOL;
                first = first + 1;
                continue;
            } else if (op == RN_GPOS) {
                r->extflags |= RXf_ANCH_GPOS;
                first = first + 1;
                continue;
            } else if (op == RN_STAR && ZN_regkind[OP(first + 1)] == RN_REG_ANY
                       /* a look-ahead's .* consumes nothing: no line start
                        * stands for the later starts */
                       && !sawlook
                       && (!sawopen || !st->sawback) && !(r->extflags & RXf_ANCH)
                       && !(st->seen & SEEN_EVAL)) {
                // Without s the dot stops at newlines, so a start behind each newline is worth
                // trying. With s one try at the beginning is enough.
                r->extflags |= OP(first + 1) == RN_REG_ANY ? RXf_ANCH_MBOL : RXf_ANCH_SBOL;
                if (OP(first + 1) == RN_REG_ANY || OP(first + 1) == RN_SANY)
                    r->intflags |= INTF_IMPLICIT;
                first = first + 1;
                continue;
            }
            break;
        }
        // For a leading "+" loop the starts inside the same run of characters can be skipped. The
        // exceptions are those of the implicit anchor.
        if (sawplus && !sawlook && (!sawopen || !st->sawback) && !(st->seen & SEEN_EVAL))
            r->intflags |= INTF_SKIP;
        // A class that any character satisfies, or any but a newline, rules out too few positions
        // to be worth testing.
        if (st->rxi->regstclass && (OP(st->rxi->regstclass) == RN_REG_ANY || OP(st->rxi->regstclass) == RN_SANY))
            st->rxi->regstclass = NULL;
    }
}

/* ---- compile driver ---- */

static regnode *S_parse_pass(RS)
{
    I32 flags;
    // Depth 1 is not arbitrary: S_reg recognises the top level by it when it notes top-level
    // alternatives.
    return S_reg(st, 0, &flags, 1);
}

// Prepares the state for a sizing pass. utf8, orig_utf8 and redo are not touched, because they
// carry information across a restart.
static void S_init_state(RS, char *exp, STRLEN plen, U32 pm_flags)
{
    st->flags = pm_flags;
    st->sawback = 0;
    st->seen = 0;
    // A leading "^" adds one when it is parsed, and starting at -1 cancels it, so "^a" ends with
    // 0.
    st->seen_zerolen = (plen && *exp == '^') ? -1 : 0;
    st->seen_evals = 0;
    st->extralen = 0;
    st->precomp = exp;
    st->parse = st->start = exp;
    st->end = exp + plen;
    REAL_END(st) = st->end;
    st->naughty = 0;
    // The number of the next group, so there is always one more than groups opened. nparens is
    // npar - 1.
    st->npar = 1;
    st->nestroot = 0;
    st->size = 0;
    st->emit = &ZN_regdummy;
    st->whilem_seen = 0;
    st->open_parens = st->close_parens = NULL;
    st->opend = NULL;
    st->paren_names = NULL;
    st->recurse = NULL;
    st->recurse_count = 0;
    st->rx_sv = NULL;
    st->rx = NULL;
    st->rxi = NULL;
}

#ifndef ZARN_RE_DEBUG
/* The registered engine the "regcomp" hint of the current scope names,
 * or null.  While a statement is compiled that is the hints hash; at run
 * time (an interpolated pattern) the running statement's hints. */
static const reg_engine *S_hint_engine(void)
{
    int i;
    // Looks for any registered engine first, which spares the common case the hint lookup.
    for (i = 0; i < MAX_ENGINES && !S_engines[i]; i++)
        ;
    if (i == MAX_ENGINES)
        return NULL;    /* nothing could be selected: skip the lookup */
    SV *hint = NULL;
    if (ZN_curcop == &ZN_compiling || !ZN_curcop) {
        if (ZN_hintgv && GvHV(ZN_hintgv)) {
            SV **const ptr = Zarn_hv_fetch(GvHV(ZN_hintgv), "regcomp", 7, 0);
            hint = ptr ? *ptr : NULL;
        }
    } else if (CopHINTHASH(ZN_curcop)) {
        hint = Zarn_refcounted_he_fetch(CopHINTHASH(ZN_curcop), NULL, "regcomp", 7, 0, 0);
    }
    // A hint that is missing, deleted, no integer or 0 selects nothing.
    if (!hint || hint == &ZN_sv_placeholder || !SvIOK(hint) || !SvIV(hint))
        return NULL;
    const reg_engine *const eng = INT2PTR(const reg_engine *, SvIV(hint));
    // The address from the hint is compared with the registered ones and is not read through
    // unless it is among them.
    for (i = 0; i < MAX_ENGINES; i++)
        if (S_engines[i] && S_engines[i] == eng)
            return eng;
    return NULL;
}

// Entry point for compiling a pattern: it passes the work to the engine named by the hint and
// otherwise to the built-in compiler.
extern "C" REGEXP *Zarn_pregcomp(SV *pattern, U32 flags)
{
    const reg_engine *const eng = S_hint_engine();
    if (eng)
        return eng->comp(pattern, flags);
    return Zarn_re_compile(pattern, flags);
}
#endif /* !ZARN_RE_DEBUG */

// Sizes the pattern, starting over as UTF-8 if needed, allocates the program, emits it, and then
// runs the steps that need a complete program: tries, look-behind lengths, optimisation and the
// resolution of group calls.
extern "C" REGEXP *Zarn_re_compile(SV *pattern, U32 pm_flags)
{
    struct reg_cstate cs;
    reg_compile_state *const st = &cs.s;
    STRLEN plen;
    char *exp;

    if (!pattern)
        return NULL;
    // Magic has to be called and numbers have to be turned into text. A plain string is read
    // directly.
    if (SvGMAGICAL(pattern) || !SvPOK(pattern))
        exp = Zarn_sv_2pv_flags(pattern, &plen, SV_GMAGIC);
    else {
        exp = SvPVX(pattern);
        plen = SvCUR(pattern);
    }
    if (!exp)
        return NULL;

    memset(&cs, 0, sizeof cs);
    st->utf8 = st->orig_utf8 = SvUTF8(pattern) ? 1 : 0;
    RE_FLAGS_DECL;
    DEBUG_COMPILE_r({
        SV *const dsv = ZN_debug_pad[0];
        my_re_colors();
        Zarn_pv_pretty(dsv, exp, plen, 60, RE_C(0), RE_C(1),
                       PV_PRETTY_QUOTE | PV_PRETTY_ELLIPSES | PV_ESCAPE_RE
                           | (st->utf8 ? PV_ESCAPE_UNI : 0));
        ZarnIO_printf(RE_ERR, "%sCompiling REx%s %s\n", RE_C(4), RE_C(5), SvPVX(dsv));
    });

redo_first_pass:
    S_init_state(st, exp, plen, pm_flags);
    DEBUG_PARSE_r(ZarnIO_printf(RE_ERR, "Starting first pass (sizing)\n"));
    RE_DEBUG_ONLY(S_dbg_reset());
    if (!S_parse_pass(st))
        return NULL;
    // Something in the pattern needs UTF-8, so the counts made so far may be wrong. The text is
    // converted and the sizing repeated from a fresh state.
    if (st->utf8 && !st->orig_utf8) {
        DEBUG_PARSE_r(ZarnIO_printf(RE_ERR,
                                    "UTF8 mismatch! Converting to utf8 for resizing and compile\n"));
        STRLEN len = plen;
        exp = (char *)Zarn_bytes_to_utf8((U8 *)exp, &len);
        // Freed by the save stack, so it lives through the emission pass, which reads the text
        // from it again.
        SAVEFREEPV(exp);
        plen = len;
        // With both set the test above cannot succeed a second time, so there is at most one
        // restart.
        st->orig_utf8 = st->utf8 = 1;
        cs.redo = true;
        goto redo_first_pass;
    }

    // From 65536 units on a 16-bit distance may not reach, so the long node forms are used and
    // their additional units counted in. Afterwards extralen is just the switch the emission pass
    // reads, hence 0 for shorter programs.
    if (st->size >= 0x10000L && st->extralen)
        st->size += st->extralen;
    else
        st->extralen = 0;
    // The count is stored in four bits of the WHILEM flags.
    if (st->whilem_seen > 15)
        st->whilem_seen = 15;

    /* the pattern value and its program, allocated once at the counted size */
    REGEXP *const rx = (REGEXP *)Zarn_newSV_type(SVt_REGEXP);
    regexp *const r = ReANY(rx);
    // One unit more than counted, for the magic value in front of the first node.
    const size_t progbytes = offsetof(reg_program, program_units) + sizeof(regnode) * (st->size + 1);
    reg_program *const ri = (reg_program *)Zarn_safesyscalloc(1, progbytes);
    if (!r || !ri)
        S_fail_whole(st, "Regexp out of space");
    r->engine = (reg_engine *)&ZARN_RE_ENGINE;
    r->extflags = pm_flags;
    r->pprivate = ri;
    ri->proglen = st->size;

    /* wrapped text */
    {
        const bool has_p = (pm_flags & RXf_PMf_KEEPCOPY) != 0;
        const bool has_runon = (st->seen & SEEN_RUN_ON_COMMENT) != 0;
        const U32 reganch = pm_flags & RXf_PMf_STD_PMMOD;
        // The "-" and the letters behind it are left out when all four modifiers are on.
        const bool has_default = reganch != RXf_PMf_STD_PMMOD;
        char onletters[5], offletters[5];
        int non = 0, noff = 0;
        if (reganch & RXf_PMf_MULTILINE) onletters[non++] = 'm';
        if (reganch & RXf_PMf_SINGLELINE) onletters[non++] = 's';
        if (reganch & RXf_PMf_FOLD) onletters[non++] = 'i';
        if (reganch & RXf_PMf_EXTENDED) onletters[non++] = 'x';
        if (!(reganch & RXf_PMf_EXTENDED)) offletters[noff++] = 'x';
        if (!(reganch & RXf_PMf_FOLD)) offletters[noff++] = 'i';
        if (!(reganch & RXf_PMf_SINGLELINE)) offletters[noff++] = 's';
        if (!(reganch & RXf_PMf_MULTILINE)) offletters[noff++] = 'm';
        // Without modifiers the prefix is "(?-xism:", which is 2 + 1 + 4 + 1 = 8 bytes. The
        // pattern "ab" gives "(?-xism:ab)", so wraplen is 8 + 2 + 1 = 11.
        const STRLEN prefix = 2 + has_p + non + (has_default ? 1 + noff : 0) + 1;
        const STRLEN wraplen = prefix + plen + has_runon + 1;
        char *p = Zarn_sv_grow((SV *)rx, wraplen + 1);
        SvCUR_set(rx, wraplen);
        SvPOK_on(rx);
        if (SvUTF8(pattern) || st->utf8)
            SvUTF8_on(rx);
        *p++ = '(';
        *p++ = '?';
        if (has_p)
            *p++ = 'p';
        memcpy(p, onletters, non);
        p += non;
        if (has_default) {
            *p++ = '-';
            memcpy(p, offletters, noff);
            p += noff;
        }
        *p++ = ':';
        memcpy(p, exp, plen);
        p += plen;
        // The pattern ended inside a "#" comment, and the newline keeps the ")" out of it.
        if (has_runon)
            *p++ = '\n';
        *p++ = ')';
        *p = '\0';
        // The prefix length goes into the top four bits. It is at most 2 + 1 + 4 + 1 + 1 = 9. The
        // number of code groups is added to the low 28 bits later.
        r->pre_prefix_seen_evals = (U32)prefix << 28;
    }
    r->intflags = 0;
    // Set before the emission pass, whose checks for nonexistent groups compare with it.
    r->nparens = st->npar - 1;

    // One entry per group at number - 1, filled while emitting. Without a group call the pointers
    // stay null and the bookkeeping is skipped.
    if (st->seen & SEEN_RECURSE) {
        Newxz(st->open_parens, st->npar, regnode *);
        SAVEFREEPV(st->open_parens);
        Newxz(st->close_parens, st->npar, regnode *);
        SAVEFREEPV(st->close_parens);
    }

    /* emission pass */
    DEBUG_PARSE_r(ZarnIO_printf(RE_ERR, "Required size %ld nodes\nStarting second pass (creation)\n",
                                (long)st->size));
    RE_DEBUG_ONLY(S_dbg_reset());
    RE_DEBUG_ONLY({
        if (re_debug_flags & (RE_DEBUG_COMPILE_OPTIMISE | RE_DEBUG_EXTRA_OFFSETS
                              | RE_DEBUG_EXTRA_OFFDEBUG)) {
            cs.noffs = (U32)st->size + 1;
            Newxz(cs.offs, 2 * (size_t)cs.noffs, U32);
            SAVEFREEPV(cs.offs);
            DEBUG_OFFSETS_r(RE_PR("%s %lu bytes for offset annotations.\n", "Got",
                                  (unsigned long)(2 * sizeof(U32) * cs.noffs)));
        }
    });
    st->rx_sv = rx;
    st->rx = r;
    st->rxi = ri;
    // The fields are reset one by one, because size, seen, extralen and the table of names come
    // from the sizing pass and S_init_state would wipe them.
    st->flags = pm_flags;
    st->parse = exp;
    st->naughty = 0;
    st->npar = 1;
    st->sawback = 0;
    st->nestroot = 0;
    st->emit_start = RXi_PROGRAM(ri);
    st->emit = st->emit_start;
    // The end of the allocated units. The emitters compare with it before each write.
    st->emit_bound = st->emit_start + st->size + 1;
    r->pre_prefix_seen_evals |= (U32)st->seen_evals & 0x0fffffff;
    // Unit 0 holds the magic value, and the first node follows in unit 1.
    st->emit->flags = REG_MAGIC;
    st->emit++;
    {
        const I32 sizing_size = st->size;
        if (!S_parse_pass(st)) {
            // The parse returned without an error being thrown, so the pattern is not on the save
            // stack and is freed directly.
            Zarn_pregfree(rx);
            return NULL;
        }
        st->size = sizing_size;
    }
    // Set again so that an error in the steps below hands the pattern to the save stack through
    // S_arrange_free.
    st->rx_sv = rx;

    Newxz(r->substrs, 1, reg_substrs);
    // The number of calls is known just now. S_study_least fills the array.
    if (st->recurse_count) {
        Newxz(st->recurse, st->recurse_count, regnode *);
        SAVEFREEPV(st->recurse);
    }

    r->minlen = 0;
    // Taken after parsing, so modifiers such as a leading "(?i)" at the top level are included.
    r->extflags = st->flags;
    if (st->utf8)
        SvUTF8_on(rx);
    ri->regstclass = NULL;
    if (st->naughty >= 10)
        r->intflags |= INTF_NAUGHTY;

    /* an error of the study frees the pattern through the save stack */
    Zarn_reg_make_tries(st);
    // Follows the trie step, so S_fixed_len may meet trie nodes and measures them by their words.
    S_study_least(st, r);
    Zarn_reg_study_opt(st, r);
    /* folding literals can match fewer characters than they hold: the
     * lengths must say so before a substitution trusts them */
    (void)Zarn_reg_fold_fixup(rx, FALSE);

    r->minlenret = r->minlen;
    if (st->seen & SEEN_GPOS)
        r->extflags |= RXf_GPOS_SEEN;
    if (st->seen & SEEN_LOOKBEHIND)
        r->extflags |= RXf_LOOKBEHIND_SEEN;
    if (st->seen & SEEN_EVAL)
        r->extflags |= RXf_EVAL_SEEN;
    if (st->seen & SEEN_CANY)
        r->extflags |= RXf_CANY_SEEN;
    if (st->seen & SEEN_VERBARG)
        r->intflags |= INTF_VERBARG_SEEN;
    if (st->seen & SEEN_CUTGROUP)
        r->intflags |= INTF_CUTGROUP_SEEN;
    // paren_names is mortal, so the pattern takes a reference of its own.
    r->xiv_u.xivu_hv = st->paren_names ? (HV *)SvREFCNT_inc((SV *)st->paren_names) : NULL;

    {
        regnode *const first = RXi_PROGRAM(ri) + 1;
        regnode *const fnext = Zarn_regnext(first);
        const U8 fop = OP(first);
        // A split on a single blank has a meaning of its own, so it is recognised by the text and
        // not by the program.
        if ((r->extflags & RXf_SPLIT) && plen == 1 && exp[0] == ' ')
            r->extflags |= RXf_SKIPWHITE | RXf_WHITE;
        else if (ZN_regkind[fop] == RN_NOTHING && fnext && OP(fnext) == RN_END)
            r->extflags |= RXf_NULL;
        else if (ZN_regkind[fop] == RN_BOL && fnext && OP(fnext) == RN_END)
            r->extflags |= RXf_START_ONLY;
        else if (fop == RN_PLUS && OP(first + 1) == RN_SPACE && fnext && OP(fnext) == RN_END)
            r->extflags |= RXf_WHITE;
    }

    ri->name_list_idx = 0;
    if (st->recurse) {
        for (I32 i = st->recurse_count - 1; i >= 0; i--) {
            regnode *const g = st->recurse[i];
            if (!g)
                continue;
            const U32 n = ARG(g);
            // Number 0 leads to the first node of the program. The result is stored as a distance
            // from the call, so it stays right when the program is copied as a block.
            regnode *const open = n == 0 ? RXi_PROGRAM(ri) + 1
                                  : (st->open_parens && n <= (U32)(st->npar - 1) ? st->open_parens[n - 1] : NULL);
            ARG2L_SET(g, open ? (I32)(open - g) : 0);
        }
    }

    // One pair per group and one for the whole match, which is pair 0.
    Newxz(r->offs, st->npar, paren_pair);
    RE_FLAGS_REFRESH;
    DEBUG_DUMP_r({
        ZarnIO_printf(RE_ERR, "Final program:\n");
        my_regdump(rx);
    });
    RE_DEBUG_ONLY(if (cs.offs) DEBUG_OFFSETS_r(S_off_dump(st)));
    return rx;
}

/* ---- life cycle ---- */

#ifndef ZARN_RE_DEBUG
extern "C" void Zarn_pregfree(REGEXP *rx)
{
    // Gives up one reference; the pattern goes away with the last one.
    SvREFCNT_dec((SV *)rx);
}

extern "C" void Zarn_pregfree2(REGEXP *rx)
{
    regexp *const r = ReANY(rx);
    if (!r)
        return;
    // A copy made by Zarn_reg_temp_copy. Its program belongs to the original unless S_bind_code
    // made one for it, so it is freed just in that case.
    if (r->mother_re) {
        /* a qr// copy with its own bound program (S_bind_code) */
        if (r->pprivate && r->pprivate != ReANY(r->mother_re)->pprivate)
            Zarn_regfree_internal(rx);
        // After the comparison above, which still reads the original through this pointer.
        SvREFCNT_dec((SV *)r->mother_re);
        r->mother_re = NULL;
    } else {
        if (r->engine && r->engine->free)
            r->engine->free(rx);
        // A copy has the same pointer without a reference of its own, which is why this stands in
        // the branch for originals.
        if (r->xiv_u.xivu_hv)
            SvREFCNT_dec((SV *)r->xiv_u.xivu_hv);
    }
    r->xiv_u.xivu_hv = NULL;
    r->pprivate = NULL;
    // Originals and copies both own their substrs record, and the copy took references on the
    // strings in it.
    if (r->substrs) {
        SvREFCNT_dec(RX_anchored_substr(r));
        SvREFCNT_dec(RX_anchored_utf8(r));
        SvREFCNT_dec(RX_float_substr(r));
        SvREFCNT_dec(RX_float_utf8(r));
        Safefree(r->substrs);
        r->substrs = NULL;
    }
    // subbeg is owned by this pattern when the flag is set. Clearing the flag keeps it from being
    // freed again.
    if (r->extflags & RXf_COPY_DONE) {
        Safefree(r->subbeg);
        r->subbeg = NULL;
        r->extflags &= ~RXf_COPY_DONE;
    }
    Safefree(r->swap);
    r->swap = NULL;
    Safefree(r->offs);
    r->offs = NULL;
}
#endif /* !ZARN_RE_DEBUG */

// Frees the program and what its data slots own. Other parts of the pattern, such as the offsets
// and substrings, are left to Zarn_pregfree2.
extern "C" void Zarn_regfree_internal(REGEXP *rx)
{
    regexp *const r = ReANY(rx);
    reg_program *const ri = r->pprivate;
    RE_FLAGS_DECL;
    DEBUG_COMPILE_r({
        /* at exit the scratch values may be gone before the pattern */
        SV *const dsv = Zarn_newSVpvn("", 0);
        my_re_pattern_excerpt(rx, dsv);
        ZarnIO_printf(RE_ERR, "%sFreeing REx:%s %s\n", RE_C(4), RE_C(5), SvPVX(dsv));
        SvREFCNT_dec(dsv);
    });
    if (!ri)
        return;
    if (ri->data) {
        reg_data_slots *const d = ri->data;
        PAD *new_comppad = NULL;
        // Goes backwards because the pad of a code block lies behind its op tree in the slots and
        // is needed when the tree is freed.
        for (I32 n = (I32)d->count - 1; n >= 0; n--) {
            switch (d->what[n]) {
            case 'S':
            case 's':
            case 'u':
                SvREFCNT_dec((SV *)d->data[n]);
                break;
            case 'f':
                Safefree(d->data[n]);
                break;
            case 'p':
                new_comppad = (PAD *)d->data[n];
                break;
            case 'o':
                // A tree without a pad means that the order of the slots has been broken.
                if (d->data[n] && !new_comppad)
                    Zarn_croak("panic: pregfree comppad");
                if (d->data[n]) {
                    /* the tree is freed with its own pad current */
                    PAD *const old_comppad = ZN_comppad;
                    SV **const old_curpad = ZN_curpad;
                    ZN_comppad = new_comppad;
                    ZN_curpad = new_comppad ? AvARRAY(new_comppad) : NULL;
                    RE_PAD_TRACE("save_local", ZN_comppad, ZN_curpad);
                    OP *const root = (OP *)d->data[n];
                    // Copies of the pattern share the tree, and the last one to drop its count
                    // frees it.
                    if (!OpREFCNT_dec(root))
                        Zarn_op_free(root);
                    ZN_comppad = old_comppad;
                    ZN_curpad = old_curpad;
                    RE_PAD_TRACE("restore_local", ZN_comppad, ZN_curpad);
                }
                // The pad outlives its tree: it was current while the tree was freed and is
                // released afterwards.
                if (new_comppad)
                    SvREFCNT_dec((SV *)new_comppad);
                new_comppad = NULL;
                break;
            // The first op is part of the tree in the "o" slot and is not freed separately.
            case 'n':
                break;
            case 't':
            case 'T':
                /* shared with bound qr// copies: both start with a count */
                if (d->data[n] && --*(U32 *)d->data[n] == 0)
                    Safefree(d->data[n]);
                break;
            default:
                // A letter without a case here would leak what its slot holds, so a new kind of
                // slot has to be added to this switch and to S_bind_code.
                Zarn_croak("panic: regfree data code '%c'", d->what[n]);
            }
        }
        Safefree(d->what);
        Safefree(d);
    }
    Safefree(ri);
    r->pprivate = NULL;
}

/* scalar, array, hash or code: what a pad slot may be rebound to */
static int S_slot_kind(SV *sv)
{
    const svtype t = SvTYPE(sv);
    return t == SVt_PVAV ? 1 : t == SVt_PVHV ? 2 : t == SVt_PVCV ? 3 : 0;
}

/* The pad of a code block of a qr// object: the block's variables from
 * outside are those of the code running the qr//, as they are now. */
static PAD *S_bound_pad(PAD *pad, SV *map, CV *cv)
{
    // The new pad starts with the same values as the old one, each with one more reference. The
    // captured variables are exchanged afterwards.
    AV *const np = Zarn_newAV();
    Zarn_av_extend(np, AvFILLp(pad));
    for (I32 i = 0; i <= AvFILLp(pad); i++) {
        SV *const sv = AvARRAY(pad)[i];
        Zarn_av_store(np, i, sv ? SvREFCNT_inc(sv) : NULL);
    }
    AV *const padlist = (AV *)CvPADLIST(cv);
    AV *const names = (AV *)AvARRAY(padlist)[0];
    const I32 n = (I32)(SvCUR(map) / sizeof(reg_capture));
    for (I32 k = 0; k < n; k++) {
        reg_capture c;
        memcpy(&c, SvPVX(map) + k * sizeof(reg_capture), sizeof c);
        // The map may come from other code than what runs now. A record counts when both indexes
        // fit and the outer slot still has the same name record; otherwise the old value stays.
        if (c.block_ix > AvFILLp(np) || c.outer_ix > AvFILLp(ZN_comppad)
            || c.outer_ix > AvFILLp(names) || AvARRAY(names)[c.outer_ix] != c.name)
            continue;
        SV *const cur = ZN_curpad[c.outer_ix];
        SV *const old = AvARRAY(np)[c.block_ix];
        // A slot is bound again to the same kind of thing. A scalar, for instance, is not replaced
        // by an array, since the block's ops expect the kind they were compiled for.
        if (!cur || cur == old || (old && S_slot_kind(old) != S_slot_kind(cur)))
            continue;
        AvARRAY(np)[c.block_ix] = SvREFCNT_inc(cur);
        SvREFCNT_dec(old);
    }
    return np;
}

#ifndef ZARN_RE_DEBUG
/* A qr// whose code blocks use outside variables closes over them: it
 * gets its own program copy, whose block pads hold the variables of the
 * code running the qr// (each call, closure or loop alias its own), and
 * whose maps are dropped so that a later match elsewhere keeps them.
 * NULL when the program has nothing to bind. */
static reg_program *S_bind_code(const reg_program *ri)
{
    const reg_data_slots *const d = ri->data;
    if (!d || !ZN_comppad || !ZN_curpad)
        return NULL;
    bool any = false;
    // The map is the fourth slot of a code block, so the search starts at index 3, and the letter
    // before it must be the pad.
    for (U32 k = 3; k < d->count && !any; k++)
        any = d->what[k] == 'u' && d->what[k - 1] == 'p' && d->data[k];
    if (!any)
        return NULL;
    CV *const cv = Zarn_find_runcv(NULL);
    AV *const padlist = cv ? (AV *)CvPADLIST(cv) : NULL;
    if (!padlist || AvFILLp(padlist) < 1 || !AvARRAY(padlist)[0])
        return NULL;
    bool ours = false;
    // The current pad has to be one of the running code's pads; otherwise the indexes in the maps
    // would refer to the wrong variables.
    for (I32 i = 1; i <= AvFILLp(padlist) && !ours; i++)
        ours = AvARRAY(padlist)[i] == (SV *)ZN_comppad;
    if (!ours)
        return NULL;

    const size_t progbytes = offsetof(reg_program, program_units) + sizeof(regnode) * (ri->proglen + 1);
    reg_program *const nri = (reg_program *)Zarn_safesysmalloc(progbytes);
    memcpy(nri, ri, progbytes);
    const size_t dsz = offsetof(reg_data_slots, data) + sizeof(void *) * d->count;
    reg_data_slots *const nd = (reg_data_slots *)Zarn_safesysmalloc(dsz);
    memcpy(nd, d, dsz);
    nd->what = (U8 *)Zarn_safesysmalloc(d->count);
    memcpy(nd->what, d->what, d->count);
    nri->data = nd;
    const regnode *const oprog = RXi_PROGRAM(ri);
    // A start class inside the program is moved to the same place in the copy. One in an "f" slot
    // is handled below, and one that lies in a shared record stays as it is.
    if (ri->regstclass >= oprog && ri->regstclass <= oprog + ri->proglen)
        nri->regstclass = RXi_PROGRAM(nri) + (ri->regstclass - oprog);
    // Goes through the slots that were copied as plain pointers and gives the copy its own share:
    // a reference, a count or a duplicate, depending on the letter.
    for (U32 k = 0; k < d->count; k++) {
        void *const v = d->data[k];
        switch (d->what[k]) {
        case 'S': case 's':
            SvREFCNT_inc_void((SV *)v);
            break;
        case 'u':
            if (k >= 3 && d->what[k - 1] == 'p')
                nd->data[k] = NULL;
            else
                SvREFCNT_inc_void((SV *)v);
            break;
        case 'f': {
            regnode_charclass_class *cl = NULL;
            if (v) {
                // The record is duplicated because Zarn_regfree_internal frees it with each
                // program.
                Newx(cl, 1, regnode_charclass_class);
                memcpy(cl, v, sizeof *cl);
                if (ri->regstclass == (regnode *)v)
                    nri->regstclass = (regnode *)cl;
            }
            nd->data[k] = cl;
            break;
        }
        case 'p':
            // Here the old map is still read from d, so it does not matter that the copy's slot is
            // going to be cleared.
            if (v && k + 1 < d->count && d->what[k + 1] == 'u' && d->data[k + 1])
                nd->data[k] = S_bound_pad((PAD *)v, (SV *)d->data[k + 1], cv);
            else
                SvREFCNT_inc_void((SV *)v);
            break;
        case 'o':
            (void)OpREFCNT_inc((OP *)v);
            break;
        case 't': case 'T':
            /* both records start with their count; a start class of a
             * leading trie lives in its "T" record, so the copy's
             * regstclass stays good while the record is shared */
            if (v)
                ++*(U32 *)v;
            break;
        default:
            break;
        }
    }
    return nri;
}

// Makes a second pattern value that shares text and program with rx but has its own match offsets.
// It can reuse ret_x, and creates a value when that is null.
extern "C" REGEXP *Zarn_reg_temp_copy(REGEXP *ret_x, REGEXP *rx)
{
    if (!ret_x)
        ret_x = (REGEXP *)Zarn_newSV_type(SVt_REGEXP);
    regexp *const ret = ReANY(ret_x);
    regexp *const r = ReANY(rx);
    (void)SvREFCNT_inc((SV *)rx);
    SvFLAGS(ret_x) |= SvFLAGS(rx) & (SVf_POK | SVp_POK | SVf_UTF8);
    // The text buffer is shared and belongs to rx. The length of 0 set below tells the value not
    // to free it.
    ret_x->sv_u.svu_pv = rx->sv_u.svu_pv;
    /* body from the current length on */
    memcpy(&ret->xpv_cur, &r->xpv_cur,
           sizeof(regexp) - offsetof(regexp, xpv_cur));
    SvLEN_set(ret_x, 0);
    // The class and the magic belong to the original value, not to the copy.
    ret->xmg_stash = NULL;
    ret->xmg_u.xmg_magic = NULL;
    Newx(ret->offs, r->nparens + 1, paren_pair);
    if (r->offs)
        memcpy(ret->offs, r->offs, sizeof(paren_pair) * (r->nparens + 1));
    else
        memset(ret->offs, 0, sizeof(paren_pair) * (r->nparens + 1));
    if (r->substrs) {
        Newx(ret->substrs, 1, reg_substrs);
        memcpy(ret->substrs, r->substrs, sizeof(reg_substrs));
        SvREFCNT_inc_void(RX_anchored_substr(ret));
        SvREFCNT_inc_void(RX_anchored_utf8(ret));
        // The record was copied as bytes, so each string in it needs one more reference for the
        // copy.
        SvREFCNT_inc_void(RX_float_substr(ret));
        SvREFCNT_inc_void(RX_float_utf8(ret));
    }
    ret->swap = NULL;
    // The saved subject text stays with the original, and dropping the flag keeps the copy from
    // freeing it.
    ret->subbeg = NULL;
    ret->extflags &= ~RXf_COPY_DONE;
    // Backed by the reference taken at the top, so the shared program and text live at least as
    // long as the copy.
    ret->mother_re = rx;
    // Code is bound when the copy is made from an original. A copy of a copy keeps the program it
    // finds.
    if (!r->mother_re && r->pprivate) {
        reg_program *const bound = S_bind_code(r->pprivate);
        if (bound)
            ret->pprivate = bound;
    }
    return ret_x;
}
#endif /* !ZARN_RE_DEBUG */

extern "C" SV *Zarn_re_intuit_string(REGEXP *rx)
{
    regexp *const r = ReANY(rx);
    if (!r->substrs)
        return NULL;
    RE_FLAGS_DECL;
    DEBUG_COMPILE_r({
        SV *const c = RX_check_substr(r) ? RX_check_substr(r) : RX_check_utf8(r);
        if (c) {
            my_re_colors();
            ZarnIO_printf(RE_ERR, "%sUsing REx %ssubstr:%s \"%s%.60s%s%s\"\n", RE_C(4),
                          RX_check_substr(r) ? "" : "utf8 ", RE_C(5), RE_C(0),
                          SvPVX(c), RE_C(1), SvCUR(c) > 60 ? "..." : "");
        }
    });
    // The required substring in bytes if there is one, and otherwise the UTF-8 form, which may be
    // null as well. The pattern still owns the result.
    return RX_check_substr(r) ? RX_check_substr(r) : RX_check_utf8(r);
}

// Follows one link. The result is null at the end of a chain, and a null argument gives null, so
// loops can pass the result straight back in.
extern "C" regnode *Zarn_regnext(regnode *p)
{
    if (!p)
        return NULL;
    I32 offset;
    if (OP(p) < RN_REGNODE_MAX && ZN_reg_off_by_arg[OP(p)])
        offset = (I32)ARG(p);
    else
        offset = NEXT_OFF(p);
    if (offset == 0)
        return NULL;
    return p + offset;
}

#ifndef ZARN_RE_DEBUG
// The core build has no dump. The function exists so that callers link, and prints nothing.
extern "C" void Zarn_regdump(const REGEXP *rx)
{
    (void)rx;
}

extern "C" void Zarn_regprop(const REGEXP *rx, SV *sv, const regnode *o)
{
    (void)rx;
    (void)sv;
    (void)o;
}

// Reads up to six strings separated by tabs from the environment. Two strings "a" and "b" fill the
// first two colours, and the other four become empty.
extern "C" void Zarn_reginitcolors(void)
{
    const char *const s = getenv("ZARN_RE_COLORS");
    static char *copy;
    static char empty[1];
    int i = 0;
    // A repeated call replaces the former copy, so pointers taken from ZN_colors before are no
    // longer valid.
    if (copy) {
        Safefree(copy);
        copy = NULL;
    }
    if (s) {
        // The text is cut at the tabs in place, which must not happen to the environment's own
        // string.
        copy = Zarn_savepvn(s, (I32)strlen(s));
        char *t = copy;
        while (i < 6) {
            ZN_colors[i++] = t;
            t = strchr(t, '\t');
            if (!t)
                break;
            *t++ = '\0';
        }
    }
    // Unset colours point to an empty string and not to null, so the traces can print them without
    // a test.
    while (i < 6)
        ZN_colors[i++] = empty;
    ZN_colorset = 1;
}
#endif /* !ZARN_RE_DEBUG */

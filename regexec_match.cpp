/* regexec_match.cpp: the backtracking matcher.
 *
 * One loop runs the program; a construct that may have to be revisited
 * pushes a record on an explicit stack (blocks of 78 records) and failure
 * pops it and re-enters the construct through its failure state, which
 * shares the dispatch with the node types.  Nothing here recurses.
 */
#include <ctype.h>

#include "re_debug.h"
#include "zarn.h"
#include "regexec.h"
#include "regexec_int.h"
#include "cx.h"
#include "regcomp_study.h"
#include "re_trace.h"

extern "C" {

// Maps an opcode to its family, so a question such as "some form of literal" or "some form of
// counted loop" is one lookup. S_next_char_hint and the simple repeats index it with opcodes read
// straight from the program.
static const U8 S_regkind_init[RN_REGMATCH_STATE_MAX] = ZN_REGKIND_INIT;

// Both markers are negative so that they cannot be taken for a byte or a code point. This one says
// that no hint is known and the tail has to be tried at each position.
#define NEXTCHAR_NONE  (-1000)
// Marks a CURLYM record whose hint has not been worked out yet; curlym_do_B fills it in on first
// use, so a loop that fails in its body never pays for it.
#define NEXTCHAR_UNSET (-1001)

// The cast through U8 keeps bytes from 0x80 up positive. With a signed char, 0xE9 would read as
// -23 and become a negative index into the fold tables and class bitmaps; here it reads as 233.
#define UCHARAT(p) ((int)*(const U8 *)(p))

/* ------------------------------------------------------------------ */
/* character tests beyond the byte tables                              */

/* Approximations of \w \s \d above Latin-1, for when no program runs to
 * load the Unicode tables (a pattern matched before start-up ends). */
static bool
S_rx_isspace_approx(UV c)
{
    return c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

static bool
S_rx_isword_approx(UV c)
{
    /* above Latin-1: everything but the separators and punctuation blocks */
    if (S_rx_isspace_approx(c))
        return FALSE;
    // The space test above has already turned away 0x2000 to 0x200A and the other separators, so
    // these ranges add the punctuation that is left. What passes both tests counts as a word
    // character.
    if ((c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x3003)
        || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFF0F))
        return FALSE;
    return TRUE;
}

static bool
S_rx_isdigit_approx(UV c)
{
    return (c >= 0x660 && c <= 0x669) || (c >= 0x6F0 && c <= 0x6F9)
        || (c >= 0x966 && c <= 0x96F) || (c >= 0xFF10 && c <= 0xFF19);
}

// The values are the first index of the block table in S_rx_class_above, which has three rows, so
// they must stay 0 to 2.
enum { S_CLS_WORD, S_CLS_SPACE, S_CLS_DIGIT };

/* whether a program runs that can load the Unicode tables */
static inline bool
S_tables_loadable(void)
{
    // The last condition asks for a jump environment that itself has an outer one, so the bottom
    // environment alone does not count. S_rx_class_above and S_class_def_member fall back on
    // approximations when this is false.
    return ZN_main_cv && ZN_defstash && ZN_top_env && ZN_top_env->je_prev;
}

/* \w \s \d of a code point above Latin-1, as the Unicode tables (the
 * word, space and digit swashes) answer: worked out one block of 256 code
 * points at a time, the first time a block is asked about, and kept for
 * the life of the process. */
static bool
S_rx_class_above(int cls, UV c)
{
    // One pointer per class and per block of 256 code points, 0x1100 blocks in each row. A null
    // pointer means the block has not been worked out; a filled block is 32 bytes, one bit per
    // code point.
    static U8 *blocks[3][0x110000 >> 8];
    /* loading the tables can die: a block is held here until it is
     * complete, and taken again by the next fill */
    static U8 *filling;
    // Keeps c >> 8 inside the table. A larger value belongs to no class here, so the negated
    // classes accept it.
    if (c >= 0x110000)
        return FALSE;
    // An approximate answer is returned without being stored. The same code point is therefore
    // answered from the real tables once they can be loaded, and an early question leaves no trace
    // in the blocks.
    if (!S_tables_loadable())
        return cls == S_CLS_WORD ? S_rx_isword_approx(c)
             : cls == S_CLS_SPACE ? S_rx_isspace_approx(c) : S_rx_isdigit_approx(c);
    U8 *b = blocks[cls][c >> 8];
    if (!b) {
        if (!filling)
            filling = (U8 *)Zarn_safesysmalloc(32);
        b = filling;
        // A buffer left over from a fill that died may already have bits set, and the loop below
        // only adds bits, so it has to start from zero.
        memset(b, 0, 32);
        // For c = 0x3B1 the block is 3 and the loop asks about 0x300 to 0x3FF. The answer for c
        // itself comes at u = 0xB1 = 177, which is bit 1 of byte 22, the same place the final line
        // reads.
        for (UV u = 0; u < 256; u++) {
            const UV cp = ((c >> 8) << 8) | u;
            const bool in = cls == S_CLS_WORD ? Zarn_is_uni_alnum(cp)
                          : cls == S_CLS_SPACE ? Zarn_is_uni_space(cp) : Zarn_is_uni_digit(cp);
            if (in)
                b[u >> 3] |= (U8)(1 << (u & 7));
        }
        blocks[cls][c >> 8] = b;
        filling = NULL;
    }
    return (b[(c & 255) >> 3] >> (c & 7)) & 1;
}

// Word test by code point in three tiers: ASCII by the byte macro, 128 to 255 by a fixed list, the
// rest by the cached tables. In the upper half of Latin-1 the letters start at 0xC0, and the
// multiplication and division signs at 0xD7 and 0xF7 sit among them without being letters. The
// locale plays no part.
bool
S_rx_isword_cp(UV c)
{
    if (c < 128)
        return isALNUM(c);
    if (c < 256)
        return c == 0xAA || c == 0xB5 || c == 0xBA
            || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    return S_rx_class_above(S_CLS_WORD, c);
}

// The vertical tab, 0x0B, is not counted as space here. Callers that want it, such as the "Space"
// property in S_class_def_member, add it themselves.
bool
S_rx_isspace_cp(UV c)
{
    if (c < 256)
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'
            || c == 0x85 || c == 0xA0;
    return S_rx_class_above(S_CLS_SPACE, c);
}

bool
S_rx_isdigit_cp(UV c)
{
    if (c < 256)
        return c >= '0' && c <= '9';
    return S_rx_class_above(S_CLS_DIGIT, c);
}

/* simple one-to-one case fold of the scripts the case tables cover */
UV
S_rx_fold_cp(UV c)
{
    if (c < 128)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c < 256) {
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
            return c + 32;
        // The one Latin-1 character whose fold leaves Latin-1: it becomes Greek mu. A caller must
        // not assume that a value below 256 folds to a value below 256.
        if (c == 0xB5)
            return 0x3BC;
        return c;
    }
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138
        && c != 0x149 && c != 0x17F) {
        // In these two runs the capital is the odd code point of a pair, so 0x139 becomes 0x13A
        // while 0x13A stays as it is. Setting the low bit, as the line after does, would be wrong
        // for them.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? c + 1 : c;
        return c | 1;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 32;
    // The final sigma folds to the ordinary small sigma, which is also what capital sigma gives
    // through the range above (0x3A3 + 32 = 0x3C3), so the three forms compare equal.
    if (c == 0x3C2)
        return 0x3C3;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    // This row of Cyrillic capitals lies 80 below its small letters, 0x401 giving 0x451, while the
    // main alphabet tested just before lies 32 below.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

static bool
S_is_vertws(UV c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

static bool
S_is_horizws(UV c)
{
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || c == 0x180E
        || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

/* end of the extended grapheme cluster at s in UTF-8 text: prepend
 * characters, a base (a whole Hangul syllable sequence), then marks */
static char *
S_clump_end(char *s, const char *e)
{
#define XP(t) Zarn_is_utf8_X_##t((const U8 *)p)
// The step is taken from the lead byte alone, so a character cut short at the end of the text can
// carry p past e. The CLUMP node checks the returned position against regeol for that reason.
#define XSTEP() (p += UTF8SKIP(p))
    char *const start = s;
    char *p = s;
    // Remembered so that a run of prepend characters with nothing after it to attach to can still
    // give a cluster: the last of them is then tried as the base itself.
    char *last_prepend = NULL;
    while (p < e && XP(prepend)) {
        last_prepend = p;
        XSTEP();
    }
    // What follows the prepends cannot begin a cluster, so p goes back to the last prepend and the
    // next test asks whether that one can be the base.
    if (last_prepend && (p >= e || !XP(begin)))
        p = last_prepend;
    // Without a base the cluster is the single first character, which keeps the node moving
    // forward. This reads the byte at start, so the caller must not pass the end of the text; the
    // CLUMP node refuses that beforehand.
    if (p >= e || !XP(begin))
        return start + UTF8SKIP(start);
    if (XP(non_hangul))
        XSTEP();
    else if (XP(T)) {
        do
            XSTEP();
        while (p < e && XP(T));
    } else {
        while (p < e && XP(L))
            XSTEP();
        // A Hangul syllable is leading consonants, then a vowel part, then trailing consonants. A
        // precomposed syllable that already has its trailing consonant takes no further vowels;
        // the other forms may be followed by more of them. Trailing consonants are then accepted
        // in both cases.
        if (p < e && XP(LV_LVT_V)) {
            if (XP(LVT))
                XSTEP();
            else {
                XSTEP();
                while (p < e && XP(V))
                    XSTEP();
            }
        }
        while (p < e && XP(T))
            XSTEP();
    }
    while (p < e && XP(extend))
        XSTEP();
    return p;
#undef XP
#undef XSTEP
}

// The argument must be 0 to 255, the range for which isalnum is defined apart from EOF. Callers
// holding a code point test it against 256 first.
static bool
S_locale_word(int c)
{
    return isalnum(c) || c == '_';
}

/* the code-point test of the class nodes \w \s \d and their negations */
static bool
S_class_cp(U8 op, UV c)
{
    struct reg_state *rs = &ZN_reg_state;
    // A negated class gets the same answer as its plain form; the caller compares the result with
    // S_is_negated_class. For \W on 'a' the test gives true, the node is negated, the two are
    // equal, and so the node fails. The locale forms record the taint even when the code point is
    // above 255 and the locale is not asked.
    switch (op) {
    case RN_ALNUM: case RN_NALNUM:
        return S_rx_isword_cp(c);
    case RN_ALNUML: case RN_NALNUML:
        rs->reg_flags |= REGF_TAINTED;
        return c < 256 ? S_locale_word((int)c) : S_rx_isword_cp(c);
    case RN_SPACE: case RN_NSPACE:
        return S_rx_isspace_cp(c);
    case RN_SPACEL: case RN_NSPACEL:
        rs->reg_flags |= REGF_TAINTED;
        return c < 256 ? (isspace((int)c) != 0) : S_rx_isspace_cp(c);
    case RN_DIGIT: case RN_NDIGIT:
        return S_rx_isdigit_cp(c);
    case RN_DIGITL: case RN_NDIGITL:
        rs->reg_flags |= REGF_TAINTED;
        return c < 256 ? (isdigit((int)c) != 0) : S_rx_isdigit_cp(c);
    }
    return FALSE;
}

// The same contract as S_class_cp, for one byte. It serves byte subjects and also the ASCII bytes
// of a UTF-8 subject, so for values below 0x80 the two functions have to agree.
static bool
S_byte_class(U8 op, int c)
{
    struct reg_state *rs = &ZN_reg_state;
    switch (op) {
    case RN_ALNUM: case RN_NALNUM:
        return isALNUM(c);
    case RN_ALNUML: case RN_NALNUML:
        rs->reg_flags |= REGF_TAINTED;
        return S_locale_word(c);
    case RN_SPACE: case RN_NSPACE:
        return isSPACE(c);
    case RN_SPACEL: case RN_NSPACEL:
        rs->reg_flags |= REGF_TAINTED;
        return isspace(c) != 0;
    case RN_DIGIT: case RN_NDIGIT:
        return isDIGIT(c);
    case RN_DIGITL: case RN_NDIGITL:
        rs->reg_flags |= REGF_TAINTED;
        return isdigit(c) != 0;
    }
    return FALSE;
}

// Whether the outcome of the class test is to be turned round. Callers compare the two booleans,
// and a node matches when they differ.
static bool
S_is_negated_class(U8 op)
{
    return op == RN_NALNUM || op == RN_NALNUML || op == RN_NSPACE || op == RN_NSPACEL
        || op == RN_NDIGIT || op == RN_NDIGITL;
}

/* ------------------------------------------------------------------ */
/* class membership                                                    */

/* Whether byte ch is in one of the locale's classes that cb names: bit 2n
 * for class n (\w \s \d [:alnum:] ...), bit 2n+1 for its complement. */
bool
S_locale_class_bits(const U8 *cb, int ch)
{
    // Fifteen classes with two bits each make 30 bits, spread over four bytes of the node.
    for (int k = 0; k < 30; k++) {
        if (!cb[k >> 3]) {
            // Moves to the last bit of the byte, so the loop's own increment lands on the next
            // one: at k = 8 an empty byte gives 15, then 16.
            k |= 7;     /* none in this byte */
            continue;
        }
        if (!(cb[k >> 3] & (1 << (k & 7))))
            continue;
        bool t;
        // Bit 5, for example, is class 2 with the low bit set: a byte that is not a digit.
        switch (k >> 1) {
        case 0: t = S_locale_word(ch); break;
        case 1: t = isspace(ch) != 0; break;
        case 2: t = isdigit(ch) != 0; break;
        case 3: t = isalnum(ch) != 0; break;
        case 4: t = isalpha(ch) != 0; break;
        case 5: t = ch < 128; break;
        case 6: t = iscntrl(ch) != 0; break;
        case 7: t = isgraph(ch) != 0; break;
        case 8: t = islower(ch) != 0; break;
        case 9: t = isprint(ch) != 0; break;
        case 10: t = ispunct(ch) != 0; break;
        case 11: t = isupper(ch) != 0; break;
        case 12: t = ch < 128 && isxdigit(ch); break;
        case 13: t = (ch >= 9 && ch <= 13) || ch == 32; break;
        default: t = ch == 9 || ch == 32; break;
        }
        if (k & 1)
            t = !t;
        // The named classes are alternatives, so the first that holds decides; the bits after it
        // are not looked at.
        if (t)
            return TRUE;
    }
    return FALSE;
}

// Looks a code point up in the definition kept outside the node. The node's argument picks a data
// slot that must have kind 's' and refer to an array whose element 0 is the definition text,
// element 1 the swash built from it and element 2 the list of longer folds. A slot of another
// shape counts as "not a member" rather than an error. Inversion is left to S_reginclass.
static bool
S_class_def_member(const regexp *prog, const regnode *n, UV c, bool fold)
{
    /* the definition text of a class decides what the bitmap cannot */
    struct reg_data_slots *d = prog->pprivate->data;
    const U32 ix = RXN_ARG(n);
    if (!d || ix >= d->count || d->what[ix] != 's')
        return FALSE;
    SV *rv = (SV *)d->data[ix];
    if (!rv || !SvROK(rv))
        return FALSE;
    AV *av = (AV *)SvRV(rv);
    if (SvTYPE((SV *)av) != SVt_PVAV || AvFILLp(av) < 0 || !AvARRAY(av)[0])
        return FALSE;
    SV *text = AvARRAY(av)[0];
    if (!SvPOK(text))
        return FALSE;
    {
        /* a definition of comments alone (a plain byte class) holds
         * nothing: no swash needs building for it */
        const char *q = SvPVX(text);
        const char *const qe = q + SvCUR(text);
        while (q < qe && *q == '#') {
            q = (const char *)memchr(q, '\n', (size_t)(qe - q));
            q = q ? q + 1 : qe;
        }
        if (q >= qe)
            return FALSE;
    }
    /* the Unicode tables answer every property and range of the class;
     * the approximations below serve when no program runs to load them */
    if (AvFILLp(av) >= 1 && S_tables_loadable()) {
        // The swash is built the first time the class needs it and kept in the array, so later
        // tests of the same class reuse it. The array owned the value that stood there before,
        // hence the release before the overwrite.
        SV *sw = AvARRAY(av)[1];
        if (!(sw && SvROK(sw))) {
            sw = Zarn_swash_init("utf8", "", text, 1, 0);
            if (sw && SvROK(sw)) {
                SvREFCNT_dec(AvARRAY(av)[1]);
                AvARRAY(av)[1] = sw;
            }
        }
        if (sw && SvROK(sw)) {
            U8 buf[16];
            U8 *const end = Zarn_uvuni_to_utf8(buf, c);
            (void)end;
            if (Zarn_swash_fetch(sw, buf, TRUE))
                return TRUE;
            if (fold) {
                /* a fold of several characters is for the fold list to
                 * match, never its first character alone */
                U8 fb[UTF8_MAXBYTES * 3 + 1];
                STRLEN fl;
                const UV f = Zarn_to_uni_fold(c, fb, &fl);
                // The fold counts only when it is a single character, that is when its length
                // equals the length of its first character. The fold of 0xDF is "ss", 2 bytes
                // against 1 for the first 's', so [s] under folding does not accept a sharp s
                // here.
                if (f != c && fl == UTF8SKIP(fb) && Zarn_swash_fetch(sw, fb, TRUE))
                    return TRUE;
            }
            // Once a swash exists its answer is final; the textual reading below is not consulted
            // after it.
            return FALSE;
        }
    }
    const char *p = SvPVX(text);
    const char *e = p + SvCUR(text);
    UV cf = fold ? S_rx_fold_cp(c) : c;
    // The text holds one entry per line: '+' or '!' with a property name, '#' for a comment, or
    // hexadecimal code points. "41<tab>5A" stands for the range 0x41 to 0x5A and "41" alone for
    // one character.
    while (p < e) {
        const char *eol = (const char *)memchr(p, '\n', e - p);
        if (!eol)
            eol = e;
        if (*p == '+' || *p == '!') {
            const bool neg = *p == '!';
            const char *name = p + 1;
            size_t nl = eol - name;
            bool hit = FALSE;
            // The longer prefix has to be tried first because "utf8::IsWord" also begins with
            // "utf8::". Both "utf8::IsWord" and "utf8::Word" end up as "Word".
            if (nl > 8 && memcmp(name, "utf8::Is", 8) == 0) {
                name += 8;
                nl -= 8;
            } else if (nl > 6 && memcmp(name, "utf8::", 6) == 0) {
                name += 6;
                nl -= 6;
            }
// The lengths are compared as well as the bytes, so "Space" and "SpaceZarn" stay apart whatever
// the order of the tests.
#define RXNAME(s) (nl == sizeof(s) - 1 && memcmp(name, s, nl) == 0)
            if (RXNAME("Word"))
                hit = S_rx_isword_cp(c);
            else if (RXNAME("SpaceZarn"))
                hit = S_rx_isspace_cp(c) && c != 0x0B;
            else if (RXNAME("Space"))
                hit = S_rx_isspace_cp(c) || c == 0x0B;
            else if (RXNAME("Digit"))
                hit = S_rx_isdigit_cp(c);
            else if (RXNAME("VertSpace"))
                hit = S_is_vertws(c);
            else if (RXNAME("HorizSpace"))
                hit = S_is_horizws(c);
            else if (RXNAME("Alnum"))
                hit = S_rx_isword_cp(c) && c != '_';
            else if (RXNAME("Alpha") || RXNAME("L") || RXNAME("Letter"))
                hit = S_rx_isword_cp(c) && c != '_' && !S_rx_isdigit_cp(c);
            else if (RXNAME("ASCII"))
                hit = c < 128;
            else if (RXNAME("Lower") || RXNAME("Ll"))
                hit = S_rx_isword_cp(c) && S_rx_fold_cp(c) == c && !S_rx_isdigit_cp(c) && c != '_';
            else if (RXNAME("Upper") || RXNAME("Lu"))
                hit = S_rx_fold_cp(c) != c;
            else if (RXNAME("XDigit"))
                hit = c < 128 && isxdigit((int)c);
            else if (RXNAME("Blank"))
                hit = c == ' ' || c == '\t' || S_is_horizws(c);
            else if (RXNAME("Cntrl"))
                hit = c < 32 || c == 127;
#undef RXNAME
            // A '+' line contributes when the property holds and a '!' line when it does not. A
            // name that is not recognised leaves hit false.
            if (hit != neg)
                return TRUE;
        } else if (*p != '#') {
            char *q;
            UV lo = strtoul(p, &q, 16), hi = lo;
            if (q < eol && *q == '\t')
                hi = strtoul(q + 1, &q, 16);
            // Under folding a range is compared as written, and only an entry for a single
            // character is compared by folds as well. With the entry "41" and c = 'a', the fold of
            // c is 0x61 and so is the fold of 0x41, which makes it a member.
            if ((c >= lo && c <= hi) || (fold && cf >= S_rx_fold_cp(lo) && cf <= S_rx_fold_cp(hi)
                                         && lo == hi))
                return TRUE;
        }
        p = eol + 1;
    }
    return FALSE;
}

/* a member whose fold is several characters, at p in a UTF-8 subject of
 * avail bytes: its length, or 0 */
static STRLEN
S_class_fold_list(const regexp *prog, const regnode *n, const U8 *p, STRLEN avail)
{
    struct reg_data_slots *d = prog->pprivate->data;
    const U32 ix = RXN_ARG(n);
    if (!d || ix >= d->count || d->what[ix] != 's')
        return 0;
    SV *rv = (SV *)d->data[ix];
    if (!rv || !SvROK(rv))
        return 0;
    AV *av = (AV *)SvRV(rv);
    if (SvTYPE((SV *)av) != SVt_PVAV || AvFILLp(av) < 2 || !AvARRAY(av)[2])
        return 0;
    // The list may be stored directly or behind a reference; both forms are accepted.
    AV *list = (AV *)AvARRAY(av)[2];
    if (SvROK((SV *)list))
        list = (AV *)SvRV((SV *)list);
    if (SvTYPE((SV *)list) != SVt_PVAV)
        return 0;
    for (I32 i = 0; i <= AvFILLp(list); i++) {
        SV *const f = AvARRAY(list)[i];
        // A fold longer than what is left of the subject is passed over. Entries are tried in list
        // order and the first that fits gives the length.
        if (!f || !SvPOK(f) || SvCUR(f) > avail)
            continue;
        /* the subject may spell the fold in any case ("SS", "Fi") */
        char *e = (char *)p + avail;
        // e goes in as the limit of the subject and comes back as the place where the comparison
        // ended. The result is thus the number of subject bytes used, which need not be the length
        // of the list entry.
        if (!Zarn_ibcmp_utf8(SvPVX(f), NULL, SvCUR(f), TRUE, (const char *)p, &e, 0, TRUE))
            return (STRLEN)(e - (char *)p);
    }
    return 0;
}

// Tests the character at p against a bracketed class. On entry *lenp is the number of bytes
// available; on return it is the number matched, or 0. Byte subjects pass NULL. The bitmap answers
// for code points below 256, the definition text for the rest and for what the flags leave open. A
// class may match more than one character under folding, which is why the length is reported at
// all.
bool
S_reginclass(const regexp *prog, const regnode *n, const U8 *p, STRLEN *lenp, bool do_utf8)
{
    const U8 flags = RXN_FLAGS(n);
    const U8 *bitmap = RXN_ANYOF_BITMAP(n);
    bool match = FALSE;
    UV c = *p;
    STRLEN len = 1;
    const STRLEN avail = lenp ? *lenp : 0;

    if (do_utf8 && c >= 0x80) {
        c = Zarn_utf8n_to_uvuni(p, lenp ? *lenp : 13, &len, 0x69);
        if (len == 0 || len == (STRLEN)-1)
            Zarn_croak("Malformed UTF-8 character (fatal)");
    }
    // Stays 0 when nothing listed matched. An inverted class then returns TRUE with a length of 0,
    // and callers step over one character by its lead byte instead.
    if (lenp)
        *lenp = 0;
    if (do_utf8 || (flags & ANYOF_FL_UNICODE)) {
        // The quick way: with none of these flags set, a bit that is on settles the matter. A bit
        // that is off does not, since the definition may still hold the character.
        if (do_utf8 && !(flags & (ANYOF_FL_LOCALE | ANYOF_FL_FOLD | ANYOF_FL_INVERT | ANYOF_FL_CLASS))
            && c < 256 && (bitmap[c >> 3] & (1 << (c & 7))))
            match = TRUE;
        else if (do_utf8 && c > 255 && (flags & ANYOF_FL_UNICODE_ALL))
            match = TRUE;
        else {
            /* the definition decides the rest, also for a byte pattern's
             * named classes (\w, [:alpha:]) against a UTF-8 subject */
            match = S_class_def_member(prog, n, c, (flags & ANYOF_FL_FOLD) != 0);
            // Tried only after the single character has failed, and only when the caller can be
            // told the length: the subject text taken may be several characters, such as "ss" for
            // a class that holds the sharp s.
            if (!match && lenp && do_utf8 && (flags & ANYOF_FL_FOLD)) {
                const STRLEN fl = S_class_fold_list(prog, n, p, avail);
                if (fl) {
                    match = TRUE;
                    *lenp = fl;
                }
            }
        }
        if (match && lenp && *lenp == 0)
            *lenp = len;
    }
    // Reached by UTF-8 subjects too, when the definition did not match a character below 256, so
    // the bitmap and the locale classes still get their say.
    if (!match && c < 256) {
        if (bitmap[c >> 3] & (1 << (c & 7)))
            match = TRUE;
        else if (flags & ANYOF_FL_FOLD) {
            U8 f;
            if (flags & ANYOF_FL_LOCALE) {
                ZN_reg_state.reg_flags |= REGF_TAINTED;
                f = ZN_fold_locale[c];
            } else
                f = ZN_fold[c];
            // The bitmap lists characters as written in the class. For [a] against 'A' the bit for
            // 'A' is off, and looking up the fold of 'A' finds the bit for 'a'.
            if (bitmap[f >> 3] & (1 << (f & 7)))
                match = TRUE;
        }
        if (!match && (flags & ANYOF_FL_CLASS)) {
            ZN_reg_state.reg_flags |= REGF_TAINTED;
            match = S_locale_class_bits(RXN_ANYOF_CLASSBITS(n), (int)c);
        }
        if (match && lenp && *lenp == 0)
            *lenp = len;
    }
    // Inversion is applied here and nowhere earlier, so the code above needs only to set match
    // when a member is found.
    return (flags & ANYOF_FL_INVERT) ? !match : match;
}

/* whether a word-boundary node holds at s: the BOUND test of the main
 * loop, for the start-class scan */
bool
S_bound_at(const char *s, U8 op)
{
    // The scan for a starting point and the BOUND nodes of S_regmatch must give the same answer at
    // the same place, otherwise a start that could match is passed over. A change to one has to be
    // made in the other.
    struct reg_state *rs = &ZN_reg_state;
    const bool loc = op == RN_BOUNDL || op == RN_NBOUNDL;
    bool wprev, wcur;
    if (loc)
        rs->reg_flags |= REGF_TAINTED;
    if (rs->reg_match_utf8) {
        // Both ends of the text count as a newline, which is not a word character. In "ab" there
        // is therefore a boundary before the 'a' and another after the 'b', and none in an empty
        // text.
        UV pc = '\n', cc = '\n';
        STRLEN l;
        if (s != rs->bostr)
            pc = S_decode(S_reghop3((char *)s, -1, rs->bostr), rs->regeol, &l);
        if (s < rs->regeol)
            cc = S_decode(s, rs->regeol, &l);
        if (loc) {
            wprev = pc < 256 ? S_locale_word((int)pc) : S_rx_isword_cp(pc);
            wcur = cc < 256 ? S_locale_word((int)cc) : S_rx_isword_cp(cc);
        } else {
            wprev = S_rx_isword_cp(pc);
            wcur = S_rx_isword_cp(cc);
        }
    } else {
        const int pc = s == rs->bostr ? '\n' : (U8)s[-1];
        const int cc = (U8)*s;   /* as the main loop reads it, the end's NUL included */
        if (loc) {
            wprev = S_locale_word(pc);
            wcur = S_locale_word(cc);
        } else {
            wprev = isALNUM(pc);
            wcur = isALNUM(cc);
        }
    }
    // The boundary forms hold when the two sides differ, the negated forms when they are alike.
    return (op == RN_BOUND || op == RN_BOUNDL) ? wprev != wcur : wprev == wcur;
}

/* ------------------------------------------------------------------ */
/* simple-node repetition                                              */

#ifdef ZARN_RE_DEBUG
/* one description buffer for the whole process: a traced match may run
 * millions of nodes within one statement */
static SV *S_prop_buf(void)
{
    // The text in the buffer lasts until the next node is described, as S_trace_repeat and
    // S_trace_node both write to it.
    static SV *buf;
    if (!buf)
        buf = Zarn_newSVpvn("", 0);
    return buf;
}

static void S_trace_repeat(const regnode *p, I32 count, I32 max)
{
    RE_FLAGS_CUR;
    DEBUG_EXECUTE_r({
        SV *const prop = S_prop_buf();
        my_regprop(NULL, prop, p);
        RE_PR("%*s  %s can match %ld times out of %ld...\n", RE_REPORT_OFF, "", SvPVX(prop),
              (long)count, (long)max);
    });
}
#endif

// Matches a simple node as many times as it can, up to max, from rs->reginput. It leaves reginput
// after the last turn and returns the number of turns, counted in characters where characters may
// be longer than a byte. Nothing is pushed and falling short is not a failure here: the caller
// compares the count with its minimum, and gives turns back by stepping one character at a time.
I32
S_regrepeat(const regexp *prog, const regnode *p, I32 max)
{
    struct reg_state *rs = &ZN_reg_state;
    char *scan = rs->reginput;
    char *loceol = rs->regeol;
    const bool do_utf8 = rs->reg_match_utf8;
    I32 hardcount = 0;
    bool counted = FALSE;
    const U8 op = RXN_OP(p);

    // The special value for "unlimited" becomes the largest 32-bit count, so the loops below need
    // a single comparison.
    if (max == RXN_REG_INFTY)
        max = 2147483647;
    else if (max < loceol - scan)
        loceol = scan + max;

    // A literal that is one ASCII byte is left to the quicker loops below, because it has the same
    // byte in both codings.
    if ((op == RN_EXACT || op == RN_EXACTF || op == RN_EXACTFL)
        && (do_utf8 || (rs->reg_flags & REGF_UTF8))
        && ((U8)*RXN_STRING(p) >= 0x80 || RXN_STR_LEN(p) != 1)) {
        /* a character that is not one ASCII byte in both texts (a byte
         * pattern's Latin-1 letter in a UTF-8 subject, or the reverse):
         * compare by characters, one subject character per turn, so that
         * backing off by characters stays right */
        const bool putf8 = (rs->reg_flags & REGF_UTF8) != 0;
        const char *const pt = RXN_STRING(p);
        const STRLEN plen = RXN_STR_LEN(p);
        STRLEN pl = 1;
        const UV pc = putf8 ? S_decode(pt, pt + plen, &pl) : (U8)*pt;
        loceol = rs->regeol;
        while (hardcount < max && scan < loceol) {
            STRLEN sl = 1;
            const UV sc = do_utf8 ? S_decode(scan, loceol, &sl) : (U8)*scan;
            // A decoded length of 0 would leave scan where it is, so the loop stops instead of
            // counting the same place again.
            if (!sl)
                break;
            if (op == RN_EXACT) {
                if (sc != pc)
                    break;
            } else {
                char *e = NULL;
                if (op == RN_EXACTFL)
                    rs->reg_flags |= REGF_TAINTED;
                // The fold must end exactly where this one subject character does. A match that
                // spreads over two characters, such as a sharp s against "ss", cannot be one turn
                // here, since backing off later steps by single characters.
                if (!S_fold_eq(pt, plen, putf8, scan, loceol, do_utf8, &e) || e != scan + sl)
                    break;
            }
            scan += sl;
            hardcount++;
        }
        rs->reginput = scan;
        RE_DEBUG_ONLY(S_trace_repeat(p, hardcount, max));
        return hardcount;
    }

    switch (op) {
    case RN_REG_ANY:
        if (do_utf8) {
            loceol = rs->regeol;
            // UTF8SKIP moves from lead byte to lead byte, so the newline test looks at the start
            // of a character and not at a byte inside one.
            while (scan < loceol && hardcount < max && *scan != '\n') {
                scan += UTF8SKIP(scan);
                hardcount++;
            }
            counted = TRUE;
        } else {
            while (scan < loceol && *scan != '\n')
                scan++;
        }
        break;
    case RN_SANY:
        if (do_utf8) {
            loceol = rs->regeol;
            while (scan < loceol && hardcount < max) {
                scan += UTF8SKIP(scan);
                hardcount++;
            }
            counted = TRUE;
        } else
            scan = loceol;
        break;
    case RN_CANY:
        // This node takes bytes, not characters, even in a UTF-8 subject. The byte limit set above
        // is then the right one, and the count below is a plain difference.
        scan = loceol;
        break;
    case RN_EXACT: {
        const char c = *RXN_STRING(p);
        while (scan < loceol && *scan == c)
            scan++;
        break;
    }
    case RN_EXACTF: {
        const U8 c = (U8)*RXN_STRING(p);
        const U8 f = ZN_fold[c];
        if (do_utf8 && (toLOWER(c) == 'k' || toLOWER(c) == 's')) {
            /* the Kelvin sign and the long s fold to these letters */
            const char *const alt = toLOWER(c) == 'k' ? "\xE2\x84\xAA" : "\xC5\xBF";
            const STRLEN alen = strlen(alt);
            loceol = rs->regeol;
            // Turns can have different lengths here, one byte for the letter and two or three for
            // its partner, so they are counted rather than worked out from the distance.
            while (hardcount < max && scan < loceol) {
                if ((U8)*scan == c || (U8)*scan == f)
                    scan++;
                else if ((STRLEN)(loceol - scan) >= alen && memcmp(scan, alt, alen) == 0)
                    scan += alen;
                else
                    break;
                hardcount++;
            }
            counted = TRUE;
            break;
        }
        while (scan < loceol && ((U8)*scan == c || (U8)*scan == f))
            scan++;
        break;
    }
    case RN_EXACTFL: {
        rs->reg_flags |= REGF_TAINTED;
        const U8 c = (U8)*RXN_STRING(p);
        const U8 f = ZN_fold_locale[c];
        while (scan < loceol && ((U8)*scan == c || (U8)*scan == f))
            scan++;
        break;
    }
    case RN_ANYOF:
        if (do_utf8) {
            loceol = rs->regeol;
            while (hardcount < max && scan < loceol) {
                STRLEN len = loceol - scan;
                if (!S_reginclass(prog, p, (U8 *)scan, &len, TRUE))
                    break;
                scan += len ? len : UTF8SKIP(scan);
                hardcount++;
            }
            counted = TRUE;
        } else if (S_anyof_bitmap_only(RXN_FLAGS(p))) {
            // With nothing but the bitmap to ask, the test is done in place; a call to
            // S_reginclass per byte would give the same answer at more cost.
            const U8 *bm = RXN_ANYOF_BITMAP(p);
            while (scan < loceol && (bm[(U8)*scan >> 3] & (1 << ((U8)*scan & 7))))
                scan++;
        } else {
            while (scan < loceol && S_reginclass(prog, p, (U8 *)scan, NULL, FALSE))
                scan++;
        }
        break;
    case RN_ALNUM: case RN_NALNUM: case RN_ALNUML: case RN_NALNUML:
    case RN_SPACE: case RN_NSPACE: case RN_SPACEL: case RN_NSPACEL:
    case RN_DIGIT: case RN_NDIGIT: case RN_DIGITL: case RN_NDIGITL: {
        const bool neg = S_is_negated_class(op);
        if (do_utf8) {
            loceol = rs->regeol;
            while (hardcount < max && scan < loceol) {
                STRLEN len;
                const UV c = S_decode(scan, loceol, &len);
                // The node fails to match this character when the class test agrees with the
                // negation flag.
                if (S_class_cp(op, c) == neg)
                    break;
                scan += len;
                hardcount++;
            }
            counted = TRUE;
        } else {
            /* the byte tests of the plain classes inline, the loop picked once */
#define S_SPAN(test) while (scan < loceol && (test)) scan++
            switch (op) {
            case RN_ALNUM: S_SPAN(isALNUM((U8)*scan)); break;
            case RN_NALNUM: S_SPAN(!isALNUM((U8)*scan)); break;
            case RN_SPACE: S_SPAN(isSPACE((U8)*scan)); break;
            case RN_NSPACE: S_SPAN(!isSPACE((U8)*scan)); break;
            case RN_DIGIT: S_SPAN(isDIGIT((U8)*scan)); break;
            case RN_NDIGIT: S_SPAN(!isDIGIT((U8)*scan)); break;
            // The locale forms come here and go through S_byte_class, which also records the
            // taint; the macros above do not.
            default: S_SPAN(S_byte_class(op, (U8)*scan) != neg); break;
            }
#undef S_SPAN
        }
        break;
    }
    case RN_LNBREAK:
        /* counted in breaks, so a byte limit would cut CR LF pairs short */
        loceol = rs->regeol;
        // A CR followed by LF is one turn of two bytes. For "\r\n\n" the loop makes two turns over
        // three bytes.
        while (hardcount < max && scan < loceol) {
            const U8 b = (U8)*scan;
            if (b == 0x0D) {
                scan += (scan + 1 < rs->regeol && scan[1] == '\n') ? 2 : 1;
            } else if (b >= 0x0A && b <= 0x0C) {
                scan++;
            } else if (!do_utf8 && b == 0x85) {
                scan++;
            } else if (do_utf8 && b == 0xC2 && scan + 1 < loceol && (U8)scan[1] == 0x85) {
                scan += 2;
            } else if (do_utf8 && b == 0xE2 && scan + 2 < loceol && (U8)scan[1] == 0x80
                       && ((U8)scan[2] == 0xA8 || (U8)scan[2] == 0xA9)) {
                scan += 3;
            } else
                break;
            hardcount++;
        }
        counted = TRUE;
        break;
    case RN_VERTWS: case RN_NVERTWS: case RN_HORIZWS: case RN_NHORIZWS: {
        const bool neg = op == RN_NVERTWS || op == RN_NHORIZWS;
        const bool vert = op == RN_VERTWS || op == RN_NVERTWS;
        if (do_utf8) {
            loceol = rs->regeol;
            while (hardcount < max && scan < loceol) {
                STRLEN len;
                const UV c = S_decode(scan, loceol, &len);
                if ((vert ? S_is_vertws(c) : S_is_horizws(c)) == neg)
                    break;
                scan += len;
                hardcount++;
            }
            counted = TRUE;
        } else {
            while (scan < loceol) {
                const U8 b = (U8)*scan;
                const bool t = vert ? ((b >= 0x0A && b <= 0x0D) || b == 0x85)
                                    : (b == 0x09 || b == 0x20 || b == 0xA0);
                if (t == neg)
                    break;
                scan++;
            }
        }
        break;
    }
    // A node type that is not listed matches zero times, which leaves reginput where it was.
    default:
        break;
    }
    // Where turns were not counted they were one byte long, so the distance covered is the count.
    const I32 c = counted ? hardcount : (I32)(scan - rs->reginput);
    rs->reginput = scan;
    RE_DEBUG_ONLY(S_trace_repeat(p, c, max));
    return c;
}

/* ------------------------------------------------------------------ */
/* capture save and restore                                            */

I32
S_regcppush(I32 parenfloor)
{
    struct reg_state *rs = &ZN_reg_state;
    // Four slots for each group above the floor. With regsize 5 and a floor of 2, groups 3 to 5
    // take 12 slots, and the room asked for below adds the 7 slots of the fixed part.
    const I32 paren_elems_to_push = 4 * ((I32)rs->regsize - parenfloor);
    if (paren_elems_to_push < 0)
        Zarn_croak("panic: paren_elems_to_push < 0");
    /* one growth step may not be enough for many groups */
    while (ZN_savestack_ix + paren_elems_to_push + 7 > ZN_savestack_max)
        Zarn_savestack_grow();
    // The index before the pushes is what the caller keeps as its savepoint: going back to it
    // drops the whole block without restoring it.
    const I32 ix = ZN_savestack_ix;
    RE_FLAGS_CUR;
    // Each group is pushed as end, start, provisional start, number. S_regcppop reads them in
    // exactly the opposite order, so the two functions have to be changed together.
    for (I32 p = (I32)rs->regsize; p > parenfloor; p--) {
        SSPUSHINT(rs->regoffs[p].end);
        SSPUSHINT(rs->regoffs[p].start);
        SSPUSHPTR(rs->reg_start_tmp[p]);
        SSPUSHINT(p);
        DEBUG_BUFFERS_r(RE_PR("     saving \\%lu %ld(%ld)..%ld\n", (unsigned long)p,
                              (long)rs->regoffs[p].start,
                              (long)(rs->reg_start_tmp[p] ? rs->reg_start_tmp[p] - rs->bostr : -1),
                              (long)rs->regoffs[p].end));
    }
    // The pointer to the offsets is saved with the values because a sub-pattern call makes
    // rs->regoffs point into another pattern.
    SSPUSHPTR(rs->regoffs);
    SSPUSHINT(rs->regsize);
    SSPUSHINT(*rs->reglastparen);
    SSPUSHINT(*rs->reglastcloseparen);
    SSPUSHPTR(rs->reginput);
    // Counts the group slots and the five values just pushed, but not itself or the type tag after
    // it; S_regcppop takes the 5 off again before it walks the groups.
    SSPUSHINT(paren_elems_to_push + 5);
    SSPUSHINT(SAVEt_REGCONTEXT);
    return ix;
}

// Puts back the captures saved by S_regcppush. The save stack must stand exactly at the end of
// such a block, so callers first go back to their restore_point; the type tag on top is checked
// and a mismatch is fatal. The values for the last closed groups are written through the pointers
// in rs, which must already point at the pattern the block belongs to. The saved input position is
// returned and not installed.
char *
S_regcppop(const regexp *rex)
{
    struct reg_state *rs = &ZN_reg_state;
    RE_FLAGS_CUR;
    I32 i = SSPOPINT;
    if (i != SAVEt_REGCONTEXT)
        Zarn_croak("panic: regcppop");
    i = SSPOPINT;
    char *input = (char *)SSPOPPTR;
    *rs->reglastcloseparen = (U32)SSPOPINT;
    *rs->reglastparen = (U32)SSPOPINT;
    rs->regsize = (U32)SSPOPINT;
    rs->regoffs = (struct paren_pair *)SSPOPPTR;
    for (i -= 5; i > 0; i -= 4) {
        const U32 p = (U32)SSPOPINT;
        rs->reg_start_tmp[p] = (char *)SSPOPPTR;
        const I32 start = SSPOPINT;
        const I32 end = SSPOPINT;
        // The start is put back in any case, while the end is put back only for groups that
        // counted as closed at the time of the save. The others get their end cleared in the loop
        // further down.
        rs->regoffs[p].start = start;
        if (p <= *rs->reglastparen)
            rs->regoffs[p].end = end;
        DEBUG_BUFFERS_r(RE_PR("     restoring \\%lu to %ld(%ld)..%ld%s\n", (unsigned long)p,
                              (long)start,
                              (long)(rs->reg_start_tmp[p] ? rs->reg_start_tmp[p] - rs->bostr : -1),
                              (long)end, p > *rs->reglastparen ? "(no)" : ""));
    }
    DEBUG_BUFFERS_r({
        if (*rs->reglastparen + 1 <= rex->nparens)
            RE_PR("     restoring \\%ld..\\%ld to undef\n", (long)*rs->reglastparen + 1,
                  (long)rex->nparens);
    });
    // Groups above the last closed one are made unset through their end. The start is cleared only
    // beyond regsize, as groups up to there have just had theirs restored.
    for (U32 k = *rs->reglastparen + 1; k <= rex->nparens; k++) {
        if (k > rs->regsize)
            rs->regoffs[k].start = -1;
        rs->regoffs[k].end = -1;
    }
    return input;
}

/* ------------------------------------------------------------------ */
/* the state stack                                                     */

#define SLAB_FIRST(s) (&(s)->states[0])
#define SLAB_LAST(s)  (&(s)->states[ZN_REGMATCH_SLAB_STATES - 1])

// Steps to the following block of records and allocates one only when none is linked there, so a
// match that goes back and forth over a block edge does not allocate each time. The caller has to
// store the returned record in ZN_regmatch_state. Records are adjacent only within a block, which
// is why pushes and pops test for its first and last entry.
static regmatch_state *
S_push_slab(void)
{
    regmatch_slab *s = ZN_regmatch_slab->next;
    if (!s) {
        Newx(s, 1, regmatch_slab);
        s->prev = ZN_regmatch_slab;
        s->next = NULL;
        ZN_regmatch_slab->next = s;
    }
    ZN_regmatch_slab = s;
    return SLAB_FIRST(s);
}

/* References the matcher holds on called patterns while a call is open.
 * They live here rather than only in the backtracking states, so a die
 * out of a call still gives them back (through the guard below). */
static REGEXP **S_held;
static I32 S_held_n, S_held_max;

// Takes over a reference the caller already owns, with no increment. The list doubles from 16 when
// it is full.
static void
S_hold_owned(REGEXP *rx)
{
    if (S_held_n == S_held_max) {
        S_held_max = S_held_max ? S_held_max * 2 : 16;
        Renew(S_held, S_held_max, REGEXP *);
    }
    S_held[S_held_n++] = rx;
}

// Adds a reference of its own before recording it, for a pattern that something else owns as well.
static void
S_hold_rx(REGEXP *rx)
{
    SvREFCNT_inc_simple_void((SV *)rx);
    S_hold_owned(rx);
}

// Ends one hold. A recursive pattern can be in the list several times, and one entry goes per
// call. The search runs from the newest end, and the last entry fills the gap, so the list is not
// in order of holding.
static void
S_release_rx(REGEXP *rx)
{
    for (I32 i = S_held_n - 1; i >= 0; i--)
        if (S_held[i] == rx) {
            S_held[i] = S_held[--S_held_n];
            break;
        }
    SvREFCNT_dec((SV *)rx);
}

/* Backing off a choice undoes the groups closed after it was made: they
 * belonged to the path that failed. */
static void
S_unwind_parens(struct reg_state *rs, U32 lastparen)
{
    // Clearing the end is enough, since an end of -1 is what makes a group count as unset. With 4
    // as the last closed group and 2 recorded, groups 4 and 3 are cleared and 2 becomes the last.
    for (U32 n = *rs->reglastparen; n > lastparen; n--)
        rs->regoffs[n].end = -1;
    *rs->reglastparen = lastparen;
}

// The number of save-stack slots S_regmatch writes on entry. The slot indexes there and the
// comparison at final_exit both rest on this value.
enum { S_MATCH_SAVES = 9 };

// The mark is the number of held patterns when the match began, carried in a pointer. A match run
// from a code block has a higher mark than the one around it, so it gives back its own holds and
// leaves the outer ones. It runs from the save stack when the match is unwound, or is called
// directly at the normal end.
static void
S_clear_backtrack_stack(void *mark)
{
    /* what an abandoned match still held: a die left its calls open */
    while (S_held_n > (I32)(IV)mark)
        SvREFCNT_dec((SV *)S_held[--S_held_n]);
    regmatch_slab *s = ZN_regmatch_slab ? ZN_regmatch_slab->next : NULL;
    if (!s)
        return;
    // The current block is kept for the next match and the ones after it are freed.
    // ZN_regmatch_slab must therefore be back at its value from before the match when this runs.
    ZN_regmatch_slab->next = NULL;
    while (s) {
        regmatch_slab *n = s->next;
        Safefree(s);
        s = n;
    }
}

// Prints the address and opcode of the node and then dies. The node must not be null, as its
// opcode is read.
ZN_NORETURN static void
S_reg_corrupt(const regnode *scan)
{
    ZarnIO *f = NULL;
    if (ZN_stderrgv && SvTYPE((SV *)ZN_stderrgv) == SVt_PVGV && GvGP(ZN_stderrgv)
        && GvIOp(ZN_stderrgv))
        f = IoOFP(GvIOp(ZN_stderrgv));
    if (!f)
        f = Zarn_ZarnIO_stderr();
    if (f)
        ZarnIO_printf(f, "%lx %d\n", (unsigned long)(size_t)scan, (int)RXN_OP(scan));
    Zarn_croak("regexp memory corruption");
}

/* the first character the rest of the pattern must start with, when one
 * can be told cheaply */
static void
S_next_char_hint(regnode *text, bool curlym, bool utf8_pat, U32 call_close, I32 *c1, I32 *c2)
{
    *c1 = *c2 = NEXTCHAR_NONE;
    // A hint is a filter: the repeat loops skip positions where the next character is neither c1
    // nor c2. Giving none only costs time, while a wrong one would lose matches, so each doubtful
    // case below returns with no hint set.
    if (!text)
        return;
    U8 kind = S_regkind_init[RXN_OP(text)];
    // When the continuation does not open with a literal, the loop looks through nodes that take
    // no text themselves or whose body has to match at this same place.
    if (kind != RN_EXACT && kind != RN_REF) {
        for (;;) {
            const U8 op = RXN_OP(text);
            const U8 k = S_regkind_init[op];
            /* the CLOSE that ends the running group call returns to the
             * caller, whose text is not known here */
            bool skippable = op == RN_OPEN || op == RN_EVAL
                || (op == RN_CLOSE && !(call_close && RXN_ARG(text) == call_close))
                || op == RN_SUSPEND || op == RN_IFMATCH || op == RN_PLUS
                || op == RN_MINMOD || op == RN_KEEPS || k == RN_VERB
                || (k == RN_CURLY && RXN_MIN(text) != 0);
            if (!skippable)
                break;
            // The body of an atomic group or of a loop with a minimum above zero has to match
            // here, so the walk goes into it. A look-ahead is entered as well, because its text
            // must also stand at this position, whereas a look-behind, known by its nonzero flags,
            // concerns earlier text and is jumped over.
            if (op == RN_SUSPEND || k == RN_CURLY)
                text += 2;
            else if (op == RN_PLUS)
                text += 1;
            else if (op == RN_IFMATCH)
                text = RXN_FLAGS(text) ? text + RXN_ARG(text) : text + 2;
            else
                text = RXN_NEXT_OFF(text) ? text + RXN_NEXT_OFF(text) : NULL;
            if (!text)
                return;
        }
        kind = S_regkind_init[RXN_OP(text)];
        if (kind != RN_EXACT && kind != RN_REF)
            return;
    }
    // What a back reference will match is not known yet, and an empty literal has no first
    // character.
    if (kind == RN_REF || RXN_STR_LEN(text) == 0)
        return;
    const U8 op = RXN_OP(text);
    const U8 *s = (const U8 *)RXN_STRING(text);
    if (op != RN_EXACT && (utf8_pat || ZN_reg_state.reg_match_utf8)) {
        /* under Unicode folding a letter has case partners beyond its
         * upper and lower forms (title case, the Kelvin sign, the first
         * character of a multi-character fold), so only a non-letter gives
         * a hint */
        if (s[0] < 0x80 && !isALPHA(s[0]))
            *c1 = *c2 = s[0];
        return;
    }
    // The CURLYM loop compares bytes, so it gets the first byte. The single-character loops
    // compare decoded characters, so a UTF-8 pattern gives them a code point; in a byte pattern
    // the byte is the code point.
    if (curlym || !utf8_pat) {
        *c1 = s[0];
        *c2 = op == RN_EXACTF ? ZN_fold[s[0]] : op == RN_EXACTFL ? ZN_fold_locale[s[0]] : s[0];
        return;
    }
    STRLEN len;
    const UV c = S_decode((const char *)s, (const char *)s + RXN_STR_LEN(text), &len);
    *c1 = *c2 = (I32)c;
}

/* Latin-1's folds, as the fold tables give them: letters fold to lower
 * case, the micro sign to Greek mu, sharp s to "ss".  Studying an ASCII
 * pattern under /i asks only about these, and need not load the tables. */
static U32 S_latin1_fold(UV u)
{
    return (U32)(((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) ? u + 0x20
                 : u == 0xB5 ? 0x3BC : u == 0xDF ? 's' : u);
}

/* the first code point of the full case fold of c; worked out one block
 * of 256 code points at a time, the first time a block is asked about,
 * and kept for the life of the process */
UV
S_fold_first(UV c)
{
    // One slot per block of 256 code points; a filled block holds 256 values of 4 bytes.
    static U32 *blocks[0x110000 >> 8];
    /* the fold tables may be loaded while a block fills, and that load
     * can die: the block is held here until it is complete, and taken
     * again by the next fill */
    static U32 *filling;
    // Outside the table a code point stands for itself.
    if (c >= 0x110000)
        return c;
    U32 *b = blocks[c >> 8];
    if (!b) {
        if (!filling)
            filling = (U32 *)Zarn_safesysmalloc(256 * sizeof(U32));
        b = filling;
        for (UV u = 0; u < 256; u++) {
            const UV cp = ((c >> 8) << 8) | u;
            // The first block comes from the fixed rules, so asking about a Latin-1 character does
            // not touch the fold tables.
            if (cp < 256) {
                b[u] = S_latin1_fold(cp);
                continue;
            }
            U8 fb[UTF8_MAXBYTES * 3 + 1];
            STRLEN fl = 0;
            (void)Zarn_to_uni_fold(cp, fb, &fl);
            STRLEN l = 0;
            const UV f = fl ? Zarn_utf8n_to_uvuni(fb, fl, &l, 0x69) : cp;
            // A fold that is empty or cannot be decoded leaves the character as its own fold. For
            // characters with a longer fold the first is kept: the ligature 0xFB01 gives 'f'.
            b[u] = (U32)(l ? f : cp);
        }
        blocks[c >> 8] = b;
        filling = NULL;
    }
    return b[c & 255];
}

/* case-insensitive comparison of two texts, each in its own coding;
 * on success *endp is where the subject text ends */
bool
S_fold_eq(const char *pat, STRLEN plen, bool putf8, const char *s, const char *e,
          bool sutf8, char **endp)
{
    /* ASCII against ASCII folds one to one; the rest goes to the full
     * folds, where one character may match several on the other side
     * (sharp s and "ss", ligatures, title case) */
    const char *const pe = pat + plen;
    // The loop stops at the first non-ASCII byte on either side, and what follows works on the
    // remaining texts. A mismatch inside the ASCII part is final.
    while (pat < pe && s < e && (U8)*pat < 0x80 && (U8)*s < 0x80) {
        if (toLOWER(*pat) != toLOWER(*s))
            return FALSE;
        pat++;
        s++;
    }
    // The pattern text is used up; the subject may go on. *endp is written only on success, so
    // callers must not read it after FALSE.
    if (pat == pe) {
        *endp = (char *)s;
        return TRUE;
    }
    if (s >= e)
        return FALSE;
    {
        /* equal folds begin with the same code point: most candidates
         * fail here without folding the whole texts */
        STRLEN pl = 1, sl = 1;
        const UV pc = putf8 && (U8)*pat >= 0x80
            ? Zarn_utf8n_to_uvuni((const U8 *)pat, (STRLEN)(pe - pat), &pl, 0x69) : (U8)*pat;
        const UV sc = sutf8 && (U8)*s >= 0x80
            ? Zarn_utf8n_to_uvuni((const U8 *)s, (STRLEN)(e - s), &sl, 0x69) : (U8)*s;
        // Both characters have to be decoded for this shortcut to reject. When one could not be,
        // the decision is left to the full comparison. A sharp s and an 's' both give 's' here and
        // so go on to it.
        if (pl && sl && S_fold_first(pc) != S_fold_first(sc))
            return FALSE;
    }
    // se is the limit of the subject on the way in and the end of the matched part on the way out.
    // It can lie at a different distance than the pattern's length, as for "ss" matched by one
    // sharp s.
    char *se = (char *)e;
    if (Zarn_ibcmp_utf8(pat, NULL, (STRLEN)(pe - pat), putf8, s, &se, 0, sutf8))
        return FALSE;
    *endp = se;
    return TRUE;
}

/* ------------------------------------------------------------------ */
/* the matcher                                                         */

/* whether a loop body from p up to end holds nodes whose case folding
 * can match subject texts of different lengths */
static bool
S_body_folds(const regnode *p, const regnode *end)
{
    while (p && p < end) {
        const U8 op = RXN_OP(p);
        // An opcode out of range is answered with TRUE, which makes the CURLYM loop keep one
        // record per turn. That works for turns of equal length too, so it is the cautious answer.
        if (op >= RN_REGNODE_MAX)
            return TRUE;
        if (op == RN_EXACTF || op == RN_EXACTFL || op == RN_FOLDCHAR
            || ((op == RN_TRIE || op == RN_TRIEC) && RXN_FLAGS(p) != RN_EXACT)
            || (op == RN_ANYOF && (p->flags & ANYOF_FL_FOLD)))
            return TRUE;
        // Goes from node to node by size, not by next pointers, so nodes inside branches and
        // groups of the body are looked at as well.
        p += Zarn_reg_node_units(p);
    }
    return FALSE;
}

/* the backtracking record of a trie: the words still to try */
struct trie_bt {
    // The last closed group when the trie was entered; groups above it are cleared before another
    // word is tried.
    U32 saved_lastparen;
    I32 savepoint;
    // Where the match goes on after a word that has no continuation of its own.
    regnode *after;
    regnode *trie;
    // The words still to try. It shrinks by one with each pick, and at 0 a failure ends the trie.
    U32 nacc;
    // Two parallel arrays, the word number and the place in the subject where that word ended.
    // They lie in memory owned by the save stack or, for a single word, point at the two fields
    // below in this same record, so the record must not be copied elsewhere.
    U16 *words;
    char **ends;
    U16 word1;          /* the only word, kept here rather than allocated */
    char *end1;
};
static_assert(sizeof(trie_bt) <= sizeof(((regmatch_state *)0)->u), "trie record fits a state");

#define sayYES goto yes
#define sayNO goto no
// Fails and notes that this loop cannot succeed from this position. The mask is nonzero only when
// RN_WHILEM has worked out a cache bit, so without the cache this is a plain failure. It belongs
// where every way of going on from the position has been tried.
#define CACHEsayNO do {                                                 \
        if (st->u.whilem.cache_mask)                                    \
            rs->reg_poscache[st->u.whilem.cache_offset] |= (char)st->u.whilem.cache_mask; \
        sayNO;                                                          \
    } while (0)
// Runs node N with the current record left on the stack. The text position for N is rs->reginput,
// not locinput, so reginput must be set beforehand. If what follows fails, control comes back to
// state S + 1 with locinput as it was; on success a record pushed this way is passed over.
#define PUSH_STATE_GOTO(S, N) do { state_num = (S); push_node = (N); goto push_state; } while (0)
// As above, but the record is also linked into the yes list, so a success comes back to state S.
// It is used where something has to be put in order on the way out, or where the end of a body is
// not the end of the match.
#define PUSH_YES_STATE_GOTO(S, N) do { state_num = (S); push_node = (N); goto push_yes_state; } while (0)
#define NEXTCHR() (nextchr = UCHARAT(locinput))
// A subject may contain NUL bytes, so a zero next character alone does not mean the end; the
// position has to be checked too.
#define AT_END() (nextchr == 0 && locinput >= rs->regeol)
// For UTF-8 the hop is kept inside the text. For bytes it is plain arithmetic with no bounds, so
// the caller must know that the distance is there.
#define HOPc(p, n) (do_utf8 ? S_reghop3((char *)(p), (n), (n) < 0 ? rs->bostr : rs->regeol) \
                    : (char *)(p) + (n))
// Goes through a pointer because a sub-pattern call redirects it to the called pattern's own
// counter.
#define LASTPAREN (*rs->reglastparen)
/* the running pattern follows a sub-pattern call; code run inside sees
 * it as the current match */
#define SWITCH_RX(p) do {                                               \
        cur_rx = (p);                                                   \
        rex = ReANY(cur_rx);                                            \
        if (rs->reg_eval_set && rs->reg_curpm)                          \
            rs->reg_curpm->op_pmpattern = cur_rx;                       \
    } while (0)
/* the group that ends here is the one the current call is for */
#define CALL_ENDS_AT(paren) (cur_eval_state && cur_eval_state->u.eval.close_paren \
                             && cur_eval_state->u.eval.close_paren == (U32)(paren))
/* the verb's name, or none */
#define VERB_NAME(n) (RXN_FLAGS(n) ? (SV *)NULL                        \
                      : (SV *)rex->pprivate->data->data[RXN_ARG(n)])

extern int (*ZN_runops)(void);
extern PMOP *ZN_curpm;
CV *Zarn_find_runcv(U32 *db_seqp);

/* The running match's state while one of its code blocks runs.  A block
 * that dies leaves through the save stack, so the kept state is handed
 * back (and the inner match's arrays freed) by a destructor there. */
struct code_keep {
    struct reg_state state;
    // The jump environment at the time the block started, whose catch setting was changed for the
    // block.
    JMPENV *env;
    bool oldcatch;
    // True while the block runs. It tells the save-stack destructor whether the state still has to
    // be handed back or only the record freed.
    bool running;
};

// Arrays that differ from the kept ones were allocated while the block ran and are freed; equal
// pointers are the outer match's own and stay. The comparison has to come before the copy that
// overwrites the current pointers. The catch setting goes back only if the same environment is on
// top.
static void
S_code_keep_restore(struct code_keep *k)
{
    struct reg_state *rs = &ZN_reg_state;
    if (rs->reg_start_tmp != k->state.reg_start_tmp)
        Safefree(rs->reg_start_tmp);
    if (rs->reg_poscache != k->state.reg_poscache)
        Safefree(rs->reg_poscache);
    if (rs->reg_curpm != k->state.reg_curpm)
        Safefree(rs->reg_curpm);
    *rs = k->state;
    if (ZN_top_env == k->env)
        k->env->je_mustcatch = k->oldcatch;
}

/* one record kept for the next block: most blocks run one at a time */
static struct code_keep *S_spare_keep;

// Keeps the record for the next block if the spare place is empty, and frees it otherwise.
static void
S_code_keep_drop(struct code_keep *k)
{
    if (S_spare_keep)
        Safefree(k);
    else
        S_spare_keep = k;
}

// Runs when the save stack is unwound past the guard. If the block died, the matcher's state is
// still the inner one and has to be put back; if the block ended normally and this is later
// backtracking, the state has long been restored and only the record is left to release.
static void
S_code_keep_unwind(void *p)
{
    struct code_keep *const k = (struct code_keep *)p;
    if (k->running)
        S_code_keep_restore(k);
    S_code_keep_drop(k);
}

/* Runs one code block of the running pattern at the current position and
 * gives its value (undef when it left nothing). */
static SV *
S_run_code_block(OP *start, PAD *pad, char *locinput)
{
    RE_FLAGS_CUR;
    struct reg_state *rs = &ZN_reg_state;
    // These interpreter globals are put back by hand at the end of the function, since they are
    // not on the save stack.
    OP *const oop = ZN_op;
    SV **const osp = ZN_stack_sp;
    COP *const ocurcop = ZN_curcop;
    char *const oeol = rs->regeol;
    PAD *const ocomppad = ZN_comppad;
    SV **const ocurpad = ZN_curpad;
    PMOP *const ocurpm = ZN_curpm;
    /* a match run by the block works on its own state and arrays; the
     * block's own saves stay on the save stack (they are undone on
     * backtracking), so the state is kept beside them rather than as one
     * of them, and only given back there when the block dies */
    struct code_keep *keep = S_spare_keep;
    if (keep)
        S_spare_keep = NULL;
    else
        Newx(keep, 1, struct code_keep);
    keep->state = *rs;
    keep->running = true;
    /* an eval inside the block must catch its own dies: the matcher's
     * frames below cannot be resumed from the outer run loop */
    keep->env = ZN_top_env;
    keep->oldcatch = CATCH_GET;
    CATCH_SET(TRUE);
    const I32 ss_before = ZN_savestack_ix;
    DEBUG_STATE_r(RE_PR("  Setting an EVAL scope, savestack=%ld\n", (long)ss_before));
    // The guard goes on the save stack before the block runs, so whatever the block localises lies
    // above it. The index taken next tells afterwards whether anything did.
    SAVEDESTRUCTOR_X(S_code_keep_unwind, keep);
    const I32 ss_after = ZN_savestack_ix;
    // Null arrays and zero sizes make a match inside the block allocate its own, which keeps the
    // outer match's arrays untouched and lets S_code_keep_restore recognise the new ones.
    rs->reg_start_tmpl = 0;
    rs->reg_start_tmp = NULL;
    /* a match with code inside the block makes its own current-match
     * op: this one must go on naming the running pattern for $1 */
    rs->reg_curpm = NULL;
    rs->reg_poscache_size = 0;
    rs->reg_poscache = NULL;
    rs->reg_maxiter = 0;
    rs->reg_leftiter = 0;
    ZN_op = start;
    ZN_comppad = pad;
    ZN_curpad = pad ? AvARRAY(pad) : NULL;
    RE_PAD_TRACE("save_local", ZN_comppad, ZN_curpad);
    // The code sees the match as ending at the current position, both through the offsets and,
    // below, through the position magic of the subject.
    rs->regoffs[0].end = (I32)(locinput - rs->bostr);
    if (rs->reg_magic)
        rs->reg_magic->mg_len = (I32)(locinput - rs->bostr);
    /* a pseudo block: a loop control or goto inside the block must not
     * leave it, the matcher's C frames below would go on running */
    (void)S_frame_push(CXt_NULL, G_SCALAR, ZN_stack_sp);
    const I32 cx_block = cxstack_ix;
    ZN_runops();
    // Drops the pseudo block together with anything the code left above it on the context stack.
    cxstack_ix = cx_block - 1;
    SV *ret = &ZN_sv_undef;
    // If the stack pointer has moved, the top item is the block's value. It is passed on as it
    // stands, with no copy and no extra reference.
    if (ZN_stack_sp != osp) {
        ret = *ZN_stack_sp;
        ZN_stack_sp = osp;
    }
    DEBUG_STATE_r(RE_PR("  Clearing an EVAL scope, savestack=%ld..%ld\n", (long)ss_before,
                        (long)ZN_savestack_ix));
    // The state goes back before the guard is dealt with, because dropping the record may free it
    // or hand it to the next block.
    S_code_keep_restore(keep);
    if (ZN_savestack_ix == ss_after) {
        /* the block left no saves above the guard: drop it */
        ZN_savestack_ix = ss_before;
        S_code_keep_drop(keep);
    } else
        keep->running = false;
    ZN_curpm = ocurpm;
    ZN_op = oop;
    ZN_comppad = ocomppad;
    ZN_curpad = ocurpad;
    RE_PAD_TRACE("restore_local", ZN_comppad, ZN_curpad);
    ZN_curcop = ocurcop;
    rs->regeol = oeol;
    return ret;
}

/* the kind of value a pad slot holds: scalar, array, hash or code */
static int
S_slot_kind(SV *sv)
{
    // S_refresh_captures compares kinds with this, so that an array is not put into a slot where
    // the code expects a scalar.
    const svtype t = SvTYPE(sv);
    return t == SVt_PVAV ? 1 : t == SVt_PVHV ? 2 : t == SVt_PVCV ? 3 : 0;
}

/* A block's captured lexicals are taken from the pad the enclosing code
 * runs with now, when the match runs in that code: the running sub's
 * pad must be current and name the same variable at the noted slot (see
 * the compiler's capture map). */
static void
S_refresh_captures(PAD *pad, SV *map)
{
    // The map is a string holding packed reg_capture records. One shorter than a single record has
    // nothing to refresh.
    if (!pad || !ZN_comppad || SvCUR(map) < sizeof(reg_capture))
        return;
    CV *const cv = Zarn_find_runcv(NULL);
    AV *const padlist = cv ? (AV *)CvPADLIST(cv) : NULL;
    if (!padlist || AvFILLp(padlist) < 1)
        return;
    bool ours = FALSE;
    // Entry 0 of the pad list holds the names, and the pads themselves start at 1. The current pad
    // must be one of them, otherwise the slot numbers in the map refer to some other code.
    for (I32 d = 1; d <= AvFILLp(padlist); d++)
        if (AvARRAY(padlist)[d] == (SV *)ZN_comppad) {
            ours = TRUE;
            break;
        }
    AV *const names = (AV *)AvARRAY(padlist)[0];
    if (!ours || !names)
        return;
    const I32 n = (I32)(SvCUR(map) / sizeof(reg_capture));
    for (I32 k = 0; k < n; k++) {
        reg_capture c;
        // Copied out because a string buffer need not be aligned for the structure.
        memcpy(&c, SvPVX(map) + k * sizeof(reg_capture), sizeof c);
        // A capture is left alone when a slot number is past the end of its pad, or when the outer
        // slot no longer has the noted name.
        if (c.block_ix > AvFILLp(pad) || c.outer_ix > AvFILLp(ZN_comppad)
            || c.outer_ix > AvFILLp(names) || AvARRAY(names)[c.outer_ix] != c.name)
            continue;
        SV *const cur = ZN_curpad[c.outer_ix];
        SV *const old = AvARRAY(pad)[c.block_ix];
        if (!cur || cur == old || (old && S_slot_kind(old) != S_slot_kind(cur)))
            continue;
        // The new value gets its reference before the old one loses its own, and the slot is
        // already changed when the old value is released.
        AvARRAY(pad)[c.block_ix] = SvREFCNT_inc_simple(cur);
        SvREFCNT_dec(old);
    }
}

/* the truth of a code condition's value */
static bool
S_code_truth(SV *sv)
{
    // The string test comes first: "" and "0" are false, while "00" and "0.0" are true. The
    // numeric flags are asked only for a value that is not a string, and what is left, such as a
    // reference or undef, goes to the general routine.
    if (SvPOK(sv))
        return SvCUR(sv) > 1 || (SvCUR(sv) == 1 && *SvPVX(sv) != '0');
    if (SvIOK(sv))
        return SvIVX(sv) != 0;
    if (SvNOK(sv))
        return SvNVX(sv) != 0.0;
    return Zarn_sv_2bool(sv);
}

/* the compiled pattern a (??{ }) value stands for, or NULL */
static REGEXP *
S_value_pattern(SV *r)
{
    // The returned pattern is borrowed, with no reference added; the EVAL node makes a copy of it
    // to run. NULL tells that node to compile the value's text instead.
    if (SvROK(r)) {
        SV *const t = SvRV(r);
        if (SvTYPE(t) == SVt_REGEXP)
            return (REGEXP *)t;
        if (SvSMAGICAL(t)) {
            MAGIC *const mg = Zarn_mg_find(t, 'r');
            if (mg && mg->mg_obj && SvTYPE(mg->mg_obj) == SVt_REGEXP)
                return (REGEXP *)mg->mg_obj;
        }
        return NULL;
    }
    if (SvTYPE(r) == SVt_REGEXP)
        return (REGEXP *)r;
    if (SvSMAGICAL(r)) {
        // A value with get magic gives up the pattern attached to it and is compiled from its
        // text.
        if (SvGMAGICAL(r)) {
            (void)Zarn_sv_unmagic(r, 'r');
            return NULL;
        }
        MAGIC *const mg = Zarn_mg_find(r, 'r');
        if (mg && mg->mg_obj && SvTYPE(mg->mg_obj) == SVt_REGEXP)
            return (REGEXP *)mg->mg_obj;
    }
    return NULL;
}

#ifdef ZARN_RE_DEBUG
/* the nesting of embedded patterns: the trace indents by it */
static int S_eval_depth(const regmatch_state *e)
{
    int n = 0;
    while (e && n < 1000) {
        n++;
        e = e->u.eval.prev_eval;
    }
    return n;
}

static void S_trace_node(const regmatch_state *cur_eval, REGEXP *rx, const regnode *scan,
                         const regnode *next, const char *locinput, bool do_utf8)
{
    struct reg_state *rs = &ZN_reg_state;
    const regnode *const prog = RXi_PROGRAM(ReANY(rx)->pprivate);
    SV *const prop = S_prop_buf();
    S_dump_exec_pos(locinput, scan, rs->regeol, rs->bostr,
                    rs->reg_starttry ? rs->reg_starttry : rs->bostr, do_utf8);
    my_regprop(rx, prop, scan);
    RE_PR("%3ld:%*s%s(%ld)\n", (long)(scan - prog), 2 * S_eval_depth(cur_eval), "", SvPVX(prop),
          (long)(next ? next - prog : 0));
}

static void S_trace_state(const char *what, int depth, const regmatch_state *st,
                          const regmatch_state *yes, const regmatch_state *mark)
{
    const int n = st->resume_state;
    const bool y = st == yes, m = st == mark;
    RE_PR("    %*s%s %s%s%s%s%s\n", 2 * depth, "", what,
          n >= 0 && n < RN_REGMATCH_STATE_MAX ? ZN_reg_name[n] : "???", (y || m) ? "[" : "",
          y ? "Y" : "", m ? "M" : "", (y || m) ? "]" : "");
}
#define RE_OUT_INDENT (RE_REPORT_OFF + 2 * S_eval_depth(cur_eval_state))

/* The text of trie word w that ended at end.  The trie keeps no word
 * list, but an exact trie's word is the subject text it matched; a
 * folding one's may differ from it in case or length. */
static const char *S_trie_word(const regexp *rex, const regnode *trie, U16 w, char *end,
                               bool do_utf8)
{
    // The trie keeps only the length of the word, counted in characters for a UTF-8 subject, so
    // the word is read back from the subject: n characters before its end. The result lies in a
    // shared debug scalar and is overwritten by the next call.
    const reg_trie_data *const t = Zarn_reg_trie_of(rex->pprivate, trie);
    const char *const bostr = ZN_reg_state.bostr;
    if (!t || RXN_FLAGS(trie) != RN_EXACT || !t->wordlen || !w || w > t->wordcount)
        return "not compiled under -Dr";
    const U32 n = t->wordlen[w];
    char *const beg = do_utf8 ? S_reghopmaybe3(end, -(I32)n, bostr)
                              : (U32)(end - bostr) >= n ? end - n : NULL;
    if (!beg)
        return "not compiled under -Dr";
    SV *const d = ZN_debug_pad[0];
    Zarn_pv_pretty(d, beg, (STRLEN)(end - beg), 60, NULL, NULL,
                   PV_ESCAPE_RE | (do_utf8 ? PV_ESCAPE_UNI : 0));
    return SvPVX(d);
}

/* the trie character a subject character is read as: for a full fold,
 * its first character */
static U32 S_trace_charid(const reg_trie_data *t, UV c, bool folds)
{
    // Has to repeat the character lookup done in RN_TRIE, so that the trace shows the value the
    // match really used.
    if (!folds)
        return Zarn_reg_trie_charid(t, c);
    if (c < 128)
        return t->charmap[c >= 'A' && c <= 'Z' ? c + 32 : c];
    U8 fb[UTF8_MAXBYTES * 3 + 1];
    STRLEN fl = 0, k = 1;
    (void)Zarn_to_uni_fold(c, fb, &fl);
    return Zarn_reg_trie_charid(t, S_decode((const char *)fb, (const char *)fb + fl, &k));
}
#endif

// Tries to match from rs->reginput with the program at startnode; returns 1 with reginput at the
// end of the match, or 0. Each turn of the loop handles the node at scan. Leaving the switch goes
// on to next, a push makes a choice point and starts its body, and sayNO returns to the newest
// record in its failure state. rs must already describe the subject and the offsets of the
// pattern. On a die, the save stack gives back the held patterns and record blocks.
I32
S_regmatch(regmatch_info *ri, regnode *startnode)
{
    RE_FLAGS_CUR;
    struct reg_state *rs = &ZN_reg_state;
    REGEXP *cur_rx = ri->rx;
    regexp *rex = ReANY(cur_rx);
    const bool do_utf8 = rs->reg_match_utf8;
    bool utf8_pat = (rs->reg_flags & REGF_UTF8) != 0;
    const bool uses_cutgroup = (rex->intflags & INTF_CUTGROUP_SEEN) != 0;
    regmatch_state *cur_eval_state = NULL;
    regmatch_state *cur_mark_state = NULL;
    I32 stall_count = 0;
    // The number of calls without progress that is tolerated: three times the groups, but at least
    // 1000. A pattern with 500 groups gets 1500.
    const U32 stall_limit = rex->nparens * 3 > 1000 ? rex->nparens * 3 : 1000;
    // These point at names kept in the program's data or in the records, without references of
    // their own. They are copied into the two variables at final_exit.
    SV *error_value = NULL, *mark_value = NULL, *skip_to_mark = NULL;
    char *const attempt_start = rs->reginput;
    // Code blocks localise the scalar that receives their value. Keeping the outer one here lets
    // the last value be copied into it before the localisation is undone.
    SV *const outer_result_sv = ZN_replgv ? GvSV(ZN_replgv) : NULL;
    REGEXP *call_rx = NULL;
    regnode *call_start = NULL;
    regmatch_state *st;
    // Head of the list, linked through prev_yes, of records that a success has to return to. It
    // must be kept in step with every pop, or a success would jump to a record that is no longer
    // in use.
    regmatch_state *yes_state = NULL;
    regmatch_state *cur_curlyx = NULL;
    I32 depth = 0;
    int state_num;
    regnode *scan, *next = NULL, *push_node = NULL;
    char *locinput;
    int nextchr;
    I32 result = 0;
    // Set by the MINMOD node and taken by the quantifier right after it, which has to clear it
    // again so the next quantifier is greedy.
    bool minimal_next = FALSE;
    // Passes the record of one turn to the CURLYM node that opens the record for the following
    // turn.
    const regmatch_state *curlym_carry = NULL;
    // skip_final is set when a verb fails: records of ordinary choice points are then skipped and
    // only those on the yes list are visited. cutgroup_pending marks the milder case in which the
    // enclosing alternation may still try its next branch.
    bool skip_final = FALSE, cutgroup_pending = FALSE;
    // Tells the yes code that it is popping for a failure, so the record found is resumed in its
    // failure state.
    bool failing_yes = FALSE;
    // What the next assertion or code block is for: 0 for itself, 1 for the condition of a
    // conditional, another value for a block whose result is a pattern to run. The node that uses
    // it sets it back to 0.
    U32 cond_kind = 0;
    bool cond_result = FALSE;
    U32 last_open_paren = 0;

    if (!ZN_regmatch_slab) {
        regmatch_slab *s;
        Newx(s, 1, regmatch_slab);
        s->prev = s->next = NULL;
        ZN_regmatch_slab = s;
        ZN_regmatch_state = SLAB_FIRST(s);
    }
    /* what a die inside the match unwinds: the held patterns and slabs,
     * then the slab and state in use before it.  Every try of every
     * position pushes these, so they are written in one block. */
    const I32 orig_savestack_ix = ZN_savestack_ix;
    // The slots below are written directly, so the room has to be ensured first.
    SSCHECK(S_MATCH_SAVES);
    {
        // The save stack is undone from the top: first the record pointer, then the block pointer,
        // then the destructor. The destructor frees the blocks after the current one, so the block
        // pointer has to be restored before it runs; in another order it would start from the
        // wrong block.
        ANY *const ss = ZN_savestack + orig_savestack_ix;
        ss[0].any_dxptr = S_clear_backtrack_stack;
        ss[1].any_ptr = (void *)(IV)S_held_n;
        ss[2].any_i32 = SAVEt_DESTRUCTOR_X;
        ss[3].any_ptr = (void *)ZN_regmatch_slab;
        ss[4].any_ptr = (void *)&ZN_regmatch_slab;
        ss[5].any_i32 = SAVEt_VPTR;
        ss[6].any_ptr = (void *)ZN_regmatch_state;
        ss[7].any_ptr = (void *)&ZN_regmatch_state;
        ss[8].any_i32 = SAVEt_VPTR;
        ZN_savestack_ix = orig_savestack_ix + S_MATCH_SAVES;
    }

    // The record in use before this match belongs to the match around it when one is run from a
    // code block, so this match starts one record higher.
    st = ZN_regmatch_state + 1;
    if (ZN_regmatch_state >= SLAB_LAST(ZN_regmatch_slab))
        st = S_push_slab();
    ZN_regmatch_state = st;

    scan = startnode;
    if (!scan)
        Zarn_croak("corrupted regexp pointers");
    locinput = rs->reginput;
    NEXTCHR();
    RE_IF_ALL(RE_DEBUG_COMPILE_OPTIMISE, DEBUG_EXECUTE_r(RE_PR("regmatch start\n")));

    for (;;) {
        if (!scan)
            Zarn_croak("corrupted regexp pointers");
#ifdef ZARN_FUZZ_BUILD
        if (ZN_fuzz_match_steps && !--ZN_fuzz_match_steps) {
            ZN_fuzz_match_steps = 1;    /* spent: every later step dies too */
            Zarn_croak("fuzz bound: match steps");
        }
#endif
        // An offset of 0 means there is no next node. That is harmless for nodes that do not go on
        // to it, and the check at the top of the loop catches the others.
        next = RXN_NEXT_OFF(scan) ? scan + RXN_NEXT_OFF(scan) : NULL;
        state_num = RXN_OP(scan);
        DEBUG_EXECUTE_r(S_trace_node(cur_eval_state, cur_rx, scan, next, locinput, do_utf8));

    // A popped record comes in here with its own state number. scan and next still belong to
    // whatever node failed last, so a resumed state must take its nodes from the record.
    reenter_switch:
        switch (state_num) {
        /* ---- anchors and positions ---- */
        case RN_BOL:
        case RN_SBOL:
            if (locinput == rs->bostr)
                break;
            sayNO;
        case RN_MBOL:
            // After a newline the position counts as a line start only if text follows: in "a\n"
            // this does not hold at the very end.
            if (locinput == rs->bostr
                || ((nextchr || locinput < rs->regeol) && locinput[-1] == '\n'))
                break;
            sayNO;
        case RN_EOS:
            if (locinput == rs->regeol)
                break;
            sayNO;
        case RN_EOL:
        case RN_SEOL:
            // Holds at the end of the text or just before a newline that is its last character. In
            // "a\nb" it does not hold before the newline, as two characters remain.
            if ((nextchr == '\n' || AT_END()) && rs->regeol - locinput <= 1)
                break;
            sayNO;
        case RN_MEOL:
            if (nextchr == '\n' || AT_END())
                break;
            sayNO;
        case RN_GPOS:
            if (locinput == ri->ganch)
                break;
            sayNO;

        case RN_BOUND: case RN_BOUNDL: case RN_NBOUND: case RN_NBOUNDL: {
            const bool loc = state_num == RN_BOUNDL || state_num == RN_NBOUNDL;
            bool wprev, wcur;
            if (loc)
                rs->reg_flags |= REGF_TAINTED;
            if (do_utf8) {
                UV pc = '\n';
                if (locinput != rs->bostr) {
                    char *r = S_reghop3(locinput, -1, rs->bostr);
                    STRLEN l;
                    pc = S_decode(r, rs->regeol, &l);
                }
                UV cc = '\n';
                if (locinput < rs->regeol) {
                    STRLEN l;
                    cc = S_decode(locinput, rs->regeol, &l);
                }
                if (loc) {
                    wprev = pc < 256 ? S_locale_word((int)pc) : S_rx_isword_cp(pc);
                    wcur = cc < 256 ? S_locale_word((int)cc) : S_rx_isword_cp(cc);
                } else {
                    wprev = S_rx_isword_cp(pc);
                    wcur = S_rx_isword_cp(cc);
                }
            } else {
                // At the end of a byte subject nextchr is the terminating NUL, which is not a word
                // character, so the end needs no special case on the right side as the start does
                // on the left.
                const int pc = locinput == rs->bostr ? '\n' : UCHARAT(locinput - 1);
                if (loc) {
                    wprev = S_locale_word(pc);
                    wcur = S_locale_word(nextchr);
                } else {
                    wprev = isALNUM(pc);
                    wcur = isALNUM(nextchr);
                }
            }
            const bool boundary = wprev != wcur;
            if ((state_num == RN_BOUND || state_num == RN_BOUNDL) ? boundary : !boundary)
                break;
            sayNO;
        }

        /* ---- any character ---- */
        case RN_REG_ANY:
            if (AT_END() || nextchr == '\n')
                sayNO;
            if (do_utf8) {
                locinput += UTF8SKIP(locinput);
                // A last character that is cut short would take the position past the end; it
                // counts as no match.
                if (locinput > rs->regeol)
                    sayNO;
            } else
                locinput++;
            NEXTCHR();
            break;
        case RN_SANY:
            if (AT_END())
                sayNO;
            if (do_utf8) {
                locinput += UTF8SKIP(locinput);
                if (locinput > rs->regeol)
                    sayNO;
            } else
                locinput++;
            NEXTCHR();
            break;
        case RN_CANY:
            if (AT_END())
                sayNO;
            locinput++;
            NEXTCHR();
            break;

        case RN_ANYOF:
            if (do_utf8) {
                STRLEN len = rs->regeol - locinput;
                if (locinput < rs->regeol
                    && S_reginclass(rex, scan, (U8 *)locinput, &len, TRUE)) {
                    locinput += len ? len : UTF8SKIP(locinput);
                    NEXTCHR();
                    break;
                }
            } else {
                bool in;
                if (S_anyof_bitmap_only(RXN_FLAGS(scan)))
                    in = (RXN_ANYOF_BITMAP(scan)[nextchr >> 3] & (1 << (nextchr & 7))) != 0;
                else
                    in = S_reginclass(rex, scan, (U8 *)locinput, NULL, FALSE);
                if (in) {
                    // The bitmap may contain NUL, and at the end of the text nextchr is the NUL
                    // after it. The class test can therefore succeed there, and the end has to be
                    // ruled out before moving on.
                    if (locinput >= rs->regeol)
                        sayNO;
                    locinput++;
                    NEXTCHR();
                    break;
                }
            }
            {
                // The last chance for a folding class that holds the sharp s: it also takes the
                // two letters "ss" in either case. The mask asks for UNICODE and FOLD to be set
                // and INVERT to be clear.
                const U8 *bm = RXN_ANYOF_BITMAP(scan);
                /* [^\xDF] must not take "ss" either */
                if ((bm[0xDF >> 3] & (1 << (0xDF & 7)))
                    && (RXN_FLAGS(scan) & (ANYOF_FL_UNICODE | ANYOF_FL_FOLD | ANYOF_FL_INVERT))
                        == (ANYOF_FL_UNICODE | ANYOF_FL_FOLD)
                    && rs->regeol - locinput >= 2
                    && toLOWER(locinput[0]) == 's' && toLOWER(locinput[1]) == 's') {
                    locinput += 2;
                    NEXTCHR();
                    break;
                }
            }
            sayNO;

        case RN_ALNUM: case RN_ALNUML: case RN_SPACE: case RN_SPACEL:
        case RN_DIGIT: case RN_DIGITL:
        case RN_NALNUM: case RN_NALNUML: case RN_NSPACE: case RN_NSPACEL:
        case RN_NDIGIT: case RN_NDIGITL: {
            const U8 op = (U8)state_num;
            const bool neg = S_is_negated_class(op);
            // A plain class does not contain NUL, so a zero byte fails at once, at the end or
            // inside the text. A negated class does accept NUL, and for it the end has to be told
            // from a NUL in the subject.
            if (neg ? AT_END() : nextchr == 0) {
                if (op == RN_ALNUML || op == RN_NALNUML || op == RN_SPACEL
                    || op == RN_NSPACEL || op == RN_DIGITL || op == RN_NDIGITL)
                    rs->reg_flags |= REGF_TAINTED;
                sayNO;
            }
            if (do_utf8 && nextchr >= 0x80) {
                STRLEN len;
                const UV c = S_decode(locinput, rs->regeol, &len);
                if (S_class_cp(op, c) == neg)
                    sayNO;
                locinput += len;
            } else {
                if (S_byte_class(op, nextchr) == neg)
                    sayNO;
                locinput++;
            }
            NEXTCHR();
            break;
        }

        case RN_CLUMP:
            if (locinput >= rs->regeol)
                sayNO;
            // CR LF is one cluster in both codings; in a byte subject all else is one byte.
            if (!do_utf8) {
                locinput++;
                if (nextchr == '\r' && locinput < rs->regeol && *locinput == '\n')
                    locinput++;
            } else if (nextchr == '\r' && locinput + 1 < rs->regeol && locinput[1] == '\n') {
                locinput += 2;
            } else {
                locinput = S_clump_end(locinput, rs->regeol);
                if (locinput > rs->regeol)
                    sayNO;
            }
            NEXTCHR();
            break;

        case RN_LNBREAK: {
            const U8 b = (U8)nextchr;
            if (locinput >= rs->regeol)
                sayNO;
            if (b == 0x0D)
                locinput += (locinput + 1 < rs->regeol && locinput[1] == '\n') ? 2 : 1;
            else if (b >= 0x0A && b <= 0x0C)
                locinput++;
            else if (!do_utf8 && b == 0x85)
                locinput++;
            else if (do_utf8 && b == 0xC2 && locinput + 1 < rs->regeol && (U8)locinput[1] == 0x85)
                locinput += 2;
            else if (do_utf8 && b == 0xE2 && locinput + 2 < rs->regeol && (U8)locinput[1] == 0x80
                     && ((U8)locinput[2] == 0xA8 || (U8)locinput[2] == 0xA9))
                locinput += 3;
            else
                sayNO;
            NEXTCHR();
            break;
        }
        case RN_VERTWS: case RN_NVERTWS: case RN_HORIZWS: case RN_NHORIZWS: {
            const bool neg = state_num == RN_NVERTWS || state_num == RN_NHORIZWS;
            const bool vert = state_num == RN_VERTWS || state_num == RN_NVERTWS;
            if (locinput >= rs->regeol)
                sayNO;
            STRLEN len = 1;
            const UV c = do_utf8 ? S_decode(locinput, rs->regeol, &len) : (U8)nextchr;
            if ((vert ? S_is_vertws(c) : S_is_horizws(c)) == neg)
                sayNO;
            locinput += len;
            NEXTCHR();
            break;
        }

        /* ---- literal strings ---- */
        case RN_EXACT: {
            const char *s = RXN_STRING(scan);
            const I32 ln = RXN_STR_LEN(scan);
            // When pattern and subject share a coding the bytes can be compared directly. The
            // first byte is tested before anything else because most failures show there, and the
            // length check comes before memcmp reads on.
            if (do_utf8 == utf8_pat) {
                if ((U8)*s != (U8)nextchr || rs->regeol - locinput < ln)
                    sayNO;
                if (ln > 1 && memcmp(s, locinput, ln) != 0)
                    sayNO;
                locinput += ln;
            } else if (do_utf8) {
                // Here the pattern's bytes are code points below 256 and the subject is decoded to
                // meet them: the literal byte 0xE9 matches the subject bytes 0xC3 0xA9.
                for (I32 i = 0; i < ln; i++) {
                    STRLEN l;
                    if (locinput >= rs->regeol)
                        sayNO;
                    if (S_decode(locinput, rs->regeol, &l) != (U8)s[i])
                        sayNO;
                    locinput += l;
                }
            } else {
                // The reverse case: the pattern is decoded and each character compared with one
                // subject byte. A pattern character above 255 equals no byte, so the literal fails
                // there.
                const char *e = s + ln;
                while (s < e) {
                    STRLEN l;
                    if (locinput >= rs->regeol)
                        sayNO;
                    if (S_decode(s, e, &l) != (U8)*locinput)
                        sayNO;
                    s += l;
                    locinput++;
                }
            }
            NEXTCHR();
            break;
        }
        case RN_EXACTF:
        case RN_EXACTFL: {
            const char *s = RXN_STRING(scan);
            const I32 ln = RXN_STR_LEN(scan);
            if (state_num == RN_EXACTFL)
                rs->reg_flags |= REGF_TAINTED;
            if (do_utf8 || utf8_pat) {
                char *e;
                /* the full fold covers the sharp s against "ss" itself; a
                 * longer literal must match past it too */
                if (!S_fold_eq(s, ln, utf8_pat, locinput, rs->regeol, do_utf8, &e))
                    sayNO;
                locinput = e;
            } else {
                const U8 *fold = state_num == RN_EXACTF ? ZN_fold : ZN_fold_locale;
                // Compares the first character as it is and by its fold, which turns most
                // candidates away without a call.
                if ((U8)*s != (U8)nextchr && (U8)*s != fold[(U8)nextchr])
                    sayNO;
                if (rs->regeol - locinput < ln)
                    sayNO;
                if (ln > 1 && (state_num == RN_EXACTF ? Zarn_ibcmp(s, locinput, ln)
                                                     : Zarn_ibcmp_locale(s, locinput, ln)))
                    sayNO;
                locinput += ln;
            }
            NEXTCHR();
            break;
        }
        case RN_FOLDCHAR: {
            const UV n = RXN_ARG(scan);
            // First looks for the character itself in the subject, spelled out for the three
            // characters this node knows in UTF-8. The full fold is compared only when that fails.
            UV sc = 0;
            STRLEN sl = 0;
            if (do_utf8) {
                if ((U8)locinput[0] == 0xC3 && (U8)locinput[1] == 0x9F)
                    sc = 0xDF, sl = 2;
                else if ((U8)locinput[0] == 0xCE && (U8)locinput[1] == 0x90)
                    sc = 0x390, sl = 2;
                else if ((U8)locinput[0] == 0xCE && (U8)locinput[1] == 0xB0)
                    sc = 0x3B0, sl = 2;
            } else if (nextchr == 0xDF)
                sc = 0xDF, sl = 1;
            if (sl && sc == n && locinput + sl <= rs->regeol) {
                locinput += sl;
                NEXTCHR();
                break;
            }
            // With both texts in bytes a sharp s matches only itself; "ss" is not accepted for it.
            if (n == 0xDF && !do_utf8 && !utf8_pat)
                sayNO;
            {
                U8 fold[UTF8_MAXBYTES * 3 + 1];
                STRLEN fl;
                char *e;
                (void)Zarn_to_uni_fold(n, fold, &fl);
                if (!S_fold_eq((const char *)fold, fl, TRUE, locinput, rs->regeol, do_utf8, &e))
                    sayNO;
                locinput = e;
                NEXTCHR();
            }
            break;
        }

        /* ---- groups ---- */
        case RN_OPEN: {
            const U32 n = RXN_ARG(scan);
            // The start is provisional until the group closes. The offsets go on describing the
            // previous turn, so a reference to the group from within itself still sees the earlier
            // text.
            rs->reg_start_tmp[n] = locinput;
            // S_regcppush saves the groups up to regsize, so an opened group has to be covered by
            // it even before it closes.
            if (n > rs->regsize)
                rs->regsize = n;
            last_open_paren = n;
            break;
        }
        case RN_CLOSE: {
            const U32 n = RXN_ARG(scan);
            // Closing is what makes the capture visible: start and end are written together from
            // the provisional start and the current position.
            rs->regoffs[n].start = (I32)(rs->reg_start_tmp[n] - rs->bostr);
            rs->regoffs[n].end = (I32)(locinput - rs->bostr);
            if (n > LASTPAREN)
                LASTPAREN = n;
            *rs->reglastcloseparen = n;
            // The group was called as a subroutine, and its end is the end of the call. Going on
            // to the next node would run the rest of the pattern in the wrong place.
            if (cur_eval_state && cur_eval_state->u.eval.close_paren == n)
                goto fake_end;
            break;
        }
        case RN_KEEPS:
            // The reported start of the match moves here. The old value is kept in the record,
            // because if the rest fails another path may match without passing this node.
            st->u.keeper.saved_start = rs->regoffs[0].start;
            rs->reginput = locinput;
            rs->regoffs[0].start = (I32)(locinput - rs->bostr);
            PUSH_STATE_GOTO(RN_KEEPS_next, next);
        case RN_KEEPS_next_fail:
            rs->regoffs[0].start = st->u.keeper.saved_start;
            sayNO;

        case RN_REF: case RN_REFF: case RN_REFFL:
        case RN_NREF: case RN_NREFF: case RN_NREFFL: {
            U32 n;
            int kind = state_num;
            // A named reference stands for a list of group numbers, with the count in the integer
            // part and the numbers in the string part of one scalar. The first of them that is set
            // is used; if none is, the node fails.
            if (state_num >= RN_NREF) {
                n = 0;
                struct reg_data_slots *d = rex->pprivate->data;
                const U32 ix = RXN_ARG(scan);
                if (d && ix < d->count && d->data[ix]) {
                    SV *names = (SV *)d->data[ix];
                    const I32 *nums = (const I32 *)SvPVX(names);
                    const I32 cnt = (I32)SvIVX(names);
                    for (I32 k = 0; k < cnt; k++)
                        if (nums[k] <= (I32)LASTPAREN && rs->regoffs[nums[k]].end != -1) {
                            n = (U32)nums[k];
                            break;
                        }
                }
                if (!n)
                    sayNO;
                // Turns the named opcode into the numbered one, which relies on the two sets of
                // three being in the same order.
                kind = state_num - (RN_NREF - RN_REF);
            } else
                n = RXN_ARG(scan);
            if (kind == RN_REFFL)
                rs->reg_flags |= REGF_TAINTED;
            // Restarts the countdown to the position cache. The cache assumes that failure depends
            // on the position alone, but after a back reference it also depends on what the group
            // holds. RN_WHILEM consults the cache only while the count is below zero, and clears
            // it when the count runs out again.
            rs->reg_leftiter = rs->reg_maxiter;
            if (n > LASTPAREN || rs->regoffs[n].start == -1 || rs->regoffs[n].end == -1)
                sayNO;
            const I32 gs = rs->regoffs[n].start, ge = rs->regoffs[n].end;
            /* a group re-entered inside itself can hold a start past its
             * end (the end restored from an earlier turn): not a text to
             * compare, and stepping by it would move backwards */
            if (ge < gs)
                sayNO;
            // A group that matched the empty string matches here without moving.
            if (gs == ge)
                break;
            char *g = rs->bostr + gs;
            const I32 ln = ge - gs;
            if (do_utf8 && kind != RN_REF) {
                /* compared by full case folds, as literals are: final and
                 * medial sigma, or a sharp s and "ss", are the same text */
                char *e;
                if (!S_fold_eq(g, (STRLEN)ln, TRUE, locinput, rs->regeol, TRUE, &e))
                    sayNO;
                locinput = e;
            } else {
                if ((U8)*g != (U8)nextchr
                    && (kind == RN_REF
                        || (U8)*g != (kind == RN_REFF ? ZN_fold : ZN_fold_locale)[(U8)nextchr]))
                    sayNO;
                // The first byte has already agreed; the whole length must fit before the
                // comparison reads further.
                if (locinput + ln > rs->regeol)
                    sayNO;
                if (ln > 1 && (kind == RN_REF ? memcmp(g, locinput, ln) != 0
                               : kind == RN_REFF ? Zarn_ibcmp(g, locinput, ln) != 0
                               : Zarn_ibcmp_locale(g, locinput, ln) != 0))
                    sayNO;
                locinput += ln;
            }
            NEXTCHR();
            break;
        }

        /* ---- no-op and jumps ---- */
        case RN_NOTHING:
        case RN_TAIL:
        case RN_BACK:
            break;
        case RN_LONGJMP:
            // The distance is in the argument because it can be too large for the node's own
            // offset field.
            next = RXN_ARG(scan) ? scan + RXN_ARG(scan) : NULL;
            break;
        case RN_OPFAIL:
            sayNO;

        /* ---- ends ---- */
        case RN_END:
        // Also the target of nodes that finish a called group, so a subroutine call ends the same
        // way as an embedded pattern.
        fake_end:
            if (cur_eval_state) {
                /* a called program ended: go on with the caller's
                 * continuation, keeping the call open for backtracking */
                regmatch_state *const ce = cur_eval_state;
                DEBUG_EXECUTE_r(RE_PR("%*s  EVAL trying tail ... %lx\n", RE_OUT_INDENT, "",
                                      (unsigned long)PTR2UV(ce)));
                st->u.eval.toggle_flags = ce->u.eval.toggle_flags;
                // Flipping the bits that differed at the call brings back the caller's flags. The
                // same mask is kept in the new record, so a failure can flip them once more and
                // resume inside the called pattern.
                rs->reg_flags ^= st->u.eval.toggle_flags;
                utf8_pat = (rs->reg_flags & REGF_UTF8) != 0;
                st->u.eval.prev_rx = cur_rx;
                st->u.eval.prev_curlyx = cur_curlyx;
                SWITCH_RX(ce->u.eval.prev_rx);
                // Both ways out of an EVAL_AB record release the pattern running at that moment.
                // This record runs the caller's pattern, so it needs a hold on that one.
                S_hold_rx(cur_rx);
                cur_curlyx = ce->u.eval.prev_curlyx;
                // Saves the captures of the called pattern before the caller's replace them;
                // backtracking into the call needs them again. The pointers to the last closed
                // groups change only after this, since the push reads through them.
                st->u.eval.savepoint = S_regcppush(0);
                rs->reglastparen = &rex->lastparen;
                rs->reglastcloseparen = &rex->lastcloseparen;
                st->u.eval.restore_point = ZN_savestack_ix;
                rs->reginput = locinput;
                {
                    // The caller's captures lie deeper in the save stack. The index is lowered
                    // just long enough to read them and then raised again, so what lies above, and
                    // the saved block itself, remain for a failure to use.
                    const I32 ix = ZN_savestack_ix;
                    ZN_savestack_ix = ce->u.eval.restore_point;
                    S_regcppop(rex);
                    ZN_savestack_ix = ix;
                }
                st->u.eval.prev_eval = ce;
                // The new record stands for the caller's continuation and ends at no group. The
                // enclosing call, if there is one, becomes the current one again.
                st->u.eval.close_paren = 0;
                cur_eval_state = ce->u.eval.prev_eval;
                if (stall_count > 0)
                    stall_count--;
                PUSH_YES_STATE_GOTO(RN_EVAL_AB, ce->u.eval.after);
            }
            // The caller of the matcher asked for an end no earlier than this. Failing here
            // instead of returning makes the matcher look for a longer way through the same
            // pattern.
            if (locinput < ri->till) {
                DEBUG_EXECUTE_r(RE_PR("%sMatch possible, but length=%ld is smaller than "
                                      "requested=%ld, failing!%s\n", RE_C(4),
                                      (long)(locinput - rs->reg_starttry),
                                      (long)(ri->till - rs->reg_starttry), RE_C(5)));
                sayNO;
            }
            rs->reginput = locinput;
            sayYES;
        // Ends the body of a look-around, an atomic group or a loop, not the whole pattern. It
        // returns to the nearest record on the yes list without looking at the required length.
        case RN_SUCCEED:
            rs->reginput = locinput;
            sayYES;
        case RN_ACCEPT:
            // Groups that are open at this point have to be closed, since their CLOSE nodes will
            // not be reached. The walk follows the program forward and closes those it meets.
            if (RXN_ARG(scan)) {
                for (regnode *c = scan; c && RXN_OP(c) != RN_END; c = Zarn_regnext(c)) {
                    if (RXN_OP(c) != RN_CLOSE)
                        continue;
                    const U32 n = RXN_ARG(c);
                    // A group numbered above the last one opened has no provisional start from
                    // this path, so it is passed over.
                    if (n > last_open_paren)
                        continue;
                    rs->regoffs[n].start = (I32)(rs->reg_start_tmp[n] - rs->bostr);
                    rs->regoffs[n].end = (I32)(locinput - rs->bostr);
                    if (n > LASTPAREN)
                        LASTPAREN = n;
                    *rs->reglastcloseparen = n;
                    if (n == RXN_ARG(scan)
                        || (cur_eval_state && n == cur_eval_state->u.eval.close_paren))
                        break;
                }
            }
            goto fake_end;

        /* ---- tries: every word read at once, then tried in pattern order ---- */
        case RN_TRIEC:
            /* a folded first byte may begin several word characters (0xDF) */
            if (!do_utf8 && !(utf8_pat && RXN_FLAGS(scan) != RN_EXACT)
                && !(RXN_ANYOF_BITMAP(scan)[(U8)nextchr >> 3] & (1 << ((U8)nextchr & 7)))
                && locinput < rs->regeol)
                sayNO;
            /* FALLTHROUGH */
        case RN_TRIE: {
            // TRIEC differs from TRIE in the quick test of the first byte, done for byte subjects
            // only. At the end of the text that test is not applied, because a trie may hold an
            // empty word.
            const reg_trie_data *const t = Zarn_reg_trie_of(rex->pprivate, scan);
            if (!t)
                S_reg_corrupt(scan);
            const bool fold = RXN_FLAGS(scan) != RN_EXACT;
            U16 lw[16];
            char *le[16];
            U16 *aw = lw;
            char **ae = le;
            U32 nacc = 0, cap = 16;
            // Walks the subject and the trie together and notes each word that ends along the way
            // with its end position. Nothing is tried yet, so the subject is read once however
            // many words there are.
            U32 ts = t->startstate;
            char *p = locinput;
            for (;;) {
                U16 wn = t->states[ts].wordnum;
                // Several words can end in the same state, when the pattern repeats an
                // alternative; they are chained through nextword.
                while (wn) {
                    // One allocation holds both arrays, the pointers first because they need the
                    // stricter alignment. The size doubles from the 16 that fit in the local
                    // arrays.
                    if (nacc == cap) {
                        /* room for the remaining candidates, freed with the match */
                        char *const buf = (char *)Zarn_safesysmalloc(cap * 2 * (sizeof(U16) + sizeof(char *)));
                        SAVEFREEPV(buf);
                        char **const ne = (char **)buf;
                        U16 *const nw = (U16 *)(buf + cap * 2 * sizeof(char *));
                        memcpy(ne, ae, nacc * sizeof(char *));
                        memcpy(nw, aw, nacc * sizeof(U16));
                        ae = ne;
                        aw = nw;
                        cap *= 2;
                    }
                    aw[nacc] = wn;
                    ae[nacc++] = p;
                    wn = t->nextword ? t->nextword[wn] : 0;
                }
                DEBUG_TRIE_EXECUTE_r(RE_PR("%*s  %sState: %4lx Accepted: %4lx ", RE_OUT_INDENT, "",
                                           RE_C(4), (unsigned long)ts, (unsigned long)nacc));
                // A base of 0 means the state leads nowhere further.
                if (!t->states[ts].base || p >= rs->regeol) {
                    DEBUG_TRIE_EXECUTE_r(RE_PR("Charid:%3x CP:%4lx After State: %4lx%s\n", 0u,
                                               0ul, 0ul, RE_C(5)));
                    break;
                }
                UV c;
                STRLEN l = 1;
                if (do_utf8)
                    c = S_decode(p, rs->regeol, &l);
                else
                    c = (U8)*p;
                U32 ns;
                // For an exact trie, and for a folding one where both texts are bytes, the
                // character goes to the lookup as it is. The branches below fold it first.
                if (!fold || (!do_utf8 && !utf8_pat))
                    ns = ZN_TRIE_NEXT(t, ts, Zarn_reg_trie_charid(t, c));
                else if (c < 128) {
                    const UV f = (c >= 'A' && c <= 'Z') ? c + 32 : c;
                    ns = ZN_TRIE_NEXT(t, ts, t->charmap[f]);
                } else {
                    /* the words hold full folds: one subject character may
                     * stand for several trie characters, and a word can
                     * only end where the character does */
                    U8 fb[UTF8_MAXBYTES * 3 + 1];
                    STRLEN fl = 0;
                    (void)Zarn_to_uni_fold(c, fb, &fl);
                    const char *fp = (const char *)fb;
                    const char *const fe = fp + fl;
                    ns = ts;
                    while (ns && fp < fe) {
                        STRLEN k = 1;
                        const UV f = S_decode(fp, fe, &k);
                        fp += k ? k : 1;
                        ns = ZN_TRIE_NEXT(t, ns, Zarn_reg_trie_charid(t, f));
                    }
                }
                DEBUG_TRIE_EXECUTE_r(RE_PR("Charid:%3x CP:%4lx After State: %4lx%s\n",
                                           (unsigned)S_trace_charid(t, c, fold && (do_utf8 || utf8_pat)),
                                           (unsigned long)c, (unsigned long)ns, RE_C(5)));
                if (!ns)
                    break;
                ts = ns;
                p += l ? l : 1;
            }
            DEBUG_EXECUTE_r({
                if (nacc && ae[0] == locinput)
                    RE_PR("%*s  %smatched empty string...%s\n", RE_OUT_INDENT, "", RE_C(4),
                          RE_C(5));
                if (!nacc)
                    RE_PR("%*s  %sfailed to match trie start class...%s\n", RE_OUT_INDENT, "",
                          RE_C(4), RE_C(5));
                else
                    RE_PR("%*s  %sgot %ld possible matches%s\n", RE_OUT_INDENT, "", RE_C(4),
                          (long)nacc, RE_C(5));
            });
            if (!nacc)
                sayNO;
            /* one word needs no choice point, unless groups closed
             * after it must be reopened when the rest fails, as a failed
             * alternative's are */
            if (nacc == 1 && !uses_cutgroup && !rex->nparens) {
                locinput = ae[0];
                NEXTCHR();
                if (t->jump && t->jump[aw[0]])
                    next = scan + t->jump[aw[0]];
                break;
            }
            trie_bt *const tb = (trie_bt *)(void *)&st->u;
            // The single word goes into the record itself, which saves an allocation.
            if (nacc == 1) {
                tb->word1 = aw[0];
                tb->end1 = ae[0];
                tb->words = &tb->word1;
                tb->ends = &tb->end1;
            } else if (ae == le) {
                // The local arrays do not outlive this case, and the words are needed again after
                // a failure, so they move to memory that is freed with the match.
                char *const buf = (char *)Zarn_safesysmalloc(nacc * (sizeof(U16) + sizeof(char *)));
                SAVEFREEPV(buf);
                tb->ends = (char **)buf;
                tb->words = (U16 *)(buf + nacc * sizeof(char *));
                memcpy(tb->ends, le, nacc * sizeof(char *));
                memcpy(tb->words, lw, nacc * sizeof(U16));
            } else {
                tb->ends = ae;
                tb->words = aw;
            }
            tb->nacc = nacc;
            tb->after = next;
            tb->trie = scan;
            tb->saved_lastparen = LASTPAREN;
            // Taken after the arrays have been put on the save stack. The failure state goes back
            // to this index, and an earlier one would free the arrays while words are still left
            // in them.
            tb->savepoint = ZN_savestack_ix;
            goto trie_pick;
        }
        case RN_TRIE_next:
            sayYES;
        case RN_TRIE_next_fail: {
            trie_bt *const tb = (trie_bt *)(void *)&st->u;
            // A THEN verb failed inside this alternative. Its effect ends here: the flag that
            // skips choice points is cleared, so the next word is tried.
            if (cutgroup_pending) {
                cutgroup_pending = FALSE;
                skip_final = FALSE;
            }
            LEAVE_SCOPE(tb->savepoint);
            for (U32 n = LASTPAREN; n > tb->saved_lastparen; n--)
                rs->regoffs[n].end = -1;
            LASTPAREN = tb->saved_lastparen;
            if (!tb->nacc) {
                DEBUG_EXECUTE_r(RE_PR("%*s  %sTRIE failed...%s\n", RE_OUT_INDENT, "", RE_C(4),
                                      RE_C(5)));
                sayNO;
            }
        }
        trie_pick: {
            /* the lowest word number left is the alternative first in order */
            trie_bt *const tb = (trie_bt *)(void *)&st->u;
            // Word numbers follow the order of the alternatives, so the smallest is the one the
            // pattern lists first, whatever its length. With words 3, 1 and 2 left, 1 is taken,
            // the last entry moves into its place, and 3 and 2 remain.
            U32 best = 0;
            DEBUG_EXECUTE_r({
                if (tb->nacc == 1)
                    RE_PR("%*s  %sonly one match left: #%d <%s>%s\n", RE_OUT_INDENT, "", RE_C(4),
                          (int)tb->words[0],
                          S_trie_word(rex, tb->trie, tb->words[0], tb->ends[0], do_utf8),
                          RE_C(5));
            });
            for (U32 i = 1; i < tb->nacc; i++) {
                DEBUG_EXECUTE_r(RE_PR("%*s  %sgot %ld (%d) as best, looking at %ld (%d)%s\n",
                                      RE_OUT_INDENT, "", RE_C(4),
                                      (long)(tb->ends[best] - rs->bostr), (int)tb->words[best],
                                      (long)(tb->ends[i] - rs->bostr), (int)tb->words[i],
                                      RE_C(5)));
                if (tb->words[i] < tb->words[best])
                    best = i;
            }
            char *const end = tb->ends[best];
            const U16 word = tb->words[best];
            tb->nacc--;
            tb->ends[best] = tb->ends[tb->nacc];
            tb->words[best] = tb->words[tb->nacc];
            rs->reginput = end;
            state_num = RN_TRIE_next;
            /* a word whose alternative goes on continues there */
            const reg_trie_data *const t = Zarn_reg_trie_of(rex->pprivate, tb->trie);
            push_node = t->jump && t->jump[word] ? tb->trie + t->jump[word] : tb->after;
            DEBUG_EXECUTE_r({
                const regnode *const pstart = RXi_PROGRAM(rex->pprivate);
                RE_PR("%*s  %strying alternation #%d <%s> at node #%d %s\n", RE_OUT_INDENT, "",
                      RE_C(4), (int)word, S_trie_word(rex, tb->trie, word, end, do_utf8),
                      (int)(push_node ? push_node - pstart : 0), RE_C(5));
            });
            // Only a pattern with a THEN verb needs the record on the yes list. The verb's failure
            // visits that list alone, and without the record it would pass this alternation by.
            if (uses_cutgroup)
                goto push_yes_state;
            goto push_state;
        }

        /* ---- alternation ---- */
        case RN_BRANCHJ:
            // The long form of a branch: the next alternative is found through the argument, and
            // the body starts after two units instead of one.
            next = RXN_ARG(scan) ? scan + RXN_ARG(scan) : NULL;
            push_node = scan + 2;
            goto do_branch;
        case RN_BRANCH:
            push_node = scan + 1;
        do_branch:
            // What a failed alternative must give back: the last closed group and the save-stack
            // level. The next alternative then starts from the same state as the first.
            st->u.branch.saved_lastparen = LASTPAREN;
            st->u.branch.next_branch = next;
            st->u.branch.savepoint = ZN_savestack_ix;
            rs->reginput = locinput;
            state_num = RN_BRANCH_next;
            if (uses_cutgroup)
                goto push_yes_state;
            goto push_state;
        case RN_BRANCH_next:
            sayYES;
        case RN_BRANCH_next_fail: {
            if (cutgroup_pending) {
                cutgroup_pending = FALSE;
                skip_final = FALSE;
            }
            LEAVE_SCOPE(st->u.branch.savepoint);
            for (U32 n = LASTPAREN; n > st->u.branch.saved_lastparen; n--)
                rs->regoffs[n].end = -1;
            LASTPAREN = st->u.branch.saved_lastparen;
            regnode *nb = st->u.branch.next_branch;
            // After the last alternative the next node is of another type, and then the
            // alternation as a whole fails.
            if (!nb || (RXN_OP(nb) != RN_BRANCH && RXN_OP(nb) != RN_BRANCHJ)) {
                DEBUG_EXECUTE_r(RE_PR("%*s  %sBRANCH failed...%s\n", RE_OUT_INDENT, "", RE_C(4),
                                      RE_C(5)));
                sayNO;
            }
            // The pop has already put st and locinput back, so the next alternative can reuse this
            // record as if it had just been reached.
            scan = nb;
            continue;
        }

        /* ---- look-around and atomic groups ---- */
        case RN_SUSPEND:
            st->u.ifmatch.wanted = 1;
            rs->reginput = locinput;
            goto do_ifmatch;
        case RN_UNLESSM:
        case RN_IFMATCH:
            // 1 for a positive assertion and 0 for a negative one. The failure state flips it, so
            // that afterwards nonzero means that the assertion holds.
            st->u.ifmatch.wanted = state_num == RN_IFMATCH;
            // Nonzero flags mean a look-behind of that many characters: for (?<=ab) the body
            // starts 2 characters back.
            if (RXN_FLAGS(scan)) {
                char *s;
                if (do_utf8)
                    s = S_reghopmaybe3(locinput, -(I32)RXN_FLAGS(scan), rs->bostr);
                else
                    s = locinput - rs->bostr < RXN_FLAGS(scan) ? NULL : locinput - RXN_FLAGS(scan);
                // Too little text lies behind. A positive look-behind fails, while a negative one
                // holds and the match goes on after it. As the condition of a conditional, the
                // same outcome is stored instead.
                if (!s) {
                    if (cond_kind) {
                        cond_kind = 0;
                        cond_result = !st->u.ifmatch.wanted;
                    } else if (st->u.ifmatch.wanted)
                        sayNO;
                    next = RXN_ARG(scan) ? scan + RXN_ARG(scan) : NULL;
                    break;
                }
                rs->reginput = s;
            } else
                rs->reginput = locinput;
        do_ifmatch:
            st->u.ifmatch.look_node = scan;
            // Remembers that the outcome is wanted as a condition. The variable is cleared before
            // the body runs, so that an assertion inside the body is not taken for one.
            st->u.ifmatch.logical = (I32)cond_kind;
            cond_kind = 0;
            PUSH_YES_STATE_GOTO(RN_IFMATCH_A, scan + 2);
        case RN_IFMATCH_A_fail:
            // With this flip a positive body that failed gives 0 and a negative body that failed
            // gives 1. A body that matched arrives at the next case unflipped, so one piece of
            // code serves all four outcomes.
            st->u.ifmatch.wanted = !st->u.ifmatch.wanted;
            /* FALLTHROUGH */
        case RN_IFMATCH_A: {
            regnode *ln = st->u.ifmatch.look_node;
            if (st->u.ifmatch.logical)
                cond_result = st->u.ifmatch.wanted != 0;
            else if (!st->u.ifmatch.wanted)
                sayNO;
            // An atomic group keeps the text it matched, while a look-around goes back to where it
            // began. In both the choice points of the body are already gone, because the success
            // popped straight to this record.
            if (RXN_OP(ln) == RN_SUSPEND)
                locinput = rs->reginput;
            else
                locinput = rs->reginput = st->saved_locinput;
            NEXTCHR();
            scan = RXN_ARG(ln) ? ln + RXN_ARG(ln) : NULL;
            continue;
        }

        /* ---- conditionals ---- */
        case RN_LOGICAL:
            cond_kind = RXN_FLAGS(scan);
            break;
        case RN_GROUPP: {
            const U32 n = RXN_ARG(scan);
            // A group is set when its number does not exceed the last closed one and its end has
            // not been cleared; both are needed, as groups below the last one may have been
            // skipped.
            cond_result = n <= LASTPAREN && rs->regoffs[n].end != -1;
            break;
        }
        case RN_NGROUPP: {
            cond_result = FALSE;
            struct reg_data_slots *d = rex->pprivate->data;
            const U32 ix = RXN_ARG(scan);
            if (d && ix < d->count && d->data[ix]) {
                SV *names = (SV *)d->data[ix];
                const I32 *nums = (const I32 *)SvPVX(names);
                for (I32 k = 0; k < (I32)SvIVX(names); k++)
                    if (nums[k] <= (I32)LASTPAREN && rs->regoffs[nums[k]].end != -1) {
                        cond_result = TRUE;
                        break;
                    }
            }
            break;
        }
        case RN_INSUBP: {
            const U32 n = RXN_ARG(scan);
            // An argument of 0 asks whether a call is open at all; another number asks for a call
            // of that very group.
            cond_result = cur_eval_state
                && (n == 0 || n == cur_eval_state->u.eval.close_paren);
            break;
        }
        case RN_DEFINEP:
            // The condition is false, so the body is passed over when the match comes to it, and
            // can be reached only as a call target.
            cond_result = FALSE;
            break;
        case RN_IFTHEN:
            // Which branch is taken depends on more than the position, so the countdown to the
            // position cache starts afresh, as it does for a back reference.
            rs->reg_leftiter = rs->reg_maxiter;
            if (cond_result)
                next = scan + 2;
            else {
                next = RXN_ARG(scan) ? scan + RXN_ARG(scan) : NULL;
                // If the other branch starts with its own IFTHEN node, that node is stepped over;
                // running it would test the condition a second time.
                if (next && RXN_OP(next) == RN_IFTHEN)
                    next += 2;
            }
            break;

        /* ---- quantifiers ---- */
        case RN_MINMOD:
            minimal_next = TRUE;
            break;

        // Opens a general loop. This record holds the loop's bounds, count and nodes while it
        // lasts; the WHILEM node at the end of the body finds it through cur_curlyx and does the
        // counting.
        case RN_CURLYX: {
            if (!next)
                S_reg_corrupt(scan);
            if (RXN_OP(next - 1) == RN_NOTHING)
                next += RXN_ARG(next);
            // Groups up to the floor lie outside the loop and are not saved on each turn. It is
            // limited by the last closed group.
            int floor = RXN_FLAGS(scan);
            if ((U32)floor > LASTPAREN)
                floor = (int)LASTPAREN;
            st->u.curlyx.paren_floor = floor;
            st->u.curlyx.prev_curlyx = cur_curlyx;
            cur_curlyx = st;
            st->u.curlyx.savepoint = ZN_savestack_ix;
            st->u.curlyx.min = RXN_MIN(scan);
            st->u.curlyx.max = RXN_MAX(scan);
            st->u.curlyx.body = scan + 2;
            st->u.curlyx.after = next;
            st->u.curlyx.minmod = minimal_next;
            minimal_next = FALSE;
            // The loop is entered at its WHILEM node, the one just before next, and that adds one.
            // The count is therefore 0 before the first turn of the body.
            st->u.curlyx.count = -1;
            // No position equals NULL, so the test for an empty turn cannot be true the first
            // time.
            st->u.curlyx.last_pos = NULL;
            rs->reginput = locinput;
            PUSH_YES_STATE_GOTO(RN_CURLYX_end, next - 1);
        }
        // The tail of the loop matched: the loop around this one becomes current again before the
        // success goes further out.
        case RN_CURLYX_end:
            cur_curlyx = st->u.curlyx.prev_curlyx;
            sayYES;
        case RN_CURLYX_end_fail:
            // The loop failed altogether, so what was saved since its start is undone and the
            // outer loop becomes current.
            LEAVE_SCOPE(st->u.curlyx.savepoint);
            cur_curlyx = st->u.curlyx.prev_curlyx;
            sayNO;

        case RN_WHILEM: {
            regmatch_state *cx = cur_curlyx;
            if (!cx)
                S_reg_corrupt(scan);
            // The number of turns completed on this path. Each way of failing out of this node
            // takes the one added here off again, so the count stays right for earlier records.
            const int n = ++cx->u.curlyx.count;
            st->u.whilem.save_last_pos = cx->u.curlyx.last_pos;
            st->u.whilem.cache_offset = 0;
            st->u.whilem.cache_mask = 0;
            rs->reginput = locinput;
            DEBUG_EXECUTE_r(RE_PR("%*s  whilem: matched %ld out of %ld..%ld\n", RE_OUT_INDENT, "",
                                  (long)n, (long)cx->u.curlyx.min, (long)cx->u.curlyx.max));
            // Turns below the minimum are not a choice, so the body is run without saving captures
            // and without trying the tail.
            if (n < cx->u.curlyx.min) {
                cx->u.curlyx.last_pos = locinput;
                PUSH_STATE_GOTO(RN_WHILEM_A_pre, cx->u.curlyx.body);
            }
            // The last turn took no text, and another one would do the same without end. The loop
            // stops here and goes on to the tail.
            if (locinput == cx->u.curlyx.last_pos) {
                DEBUG_EXECUTE_r(RE_PR("%*s  whilem: empty match detected, trying continuation...\n",
                                      RE_OUT_INDENT, ""));
                goto do_whilem_B_max;
            }
            // The upper half of the flags is the number of loops that share the cache, the lower
            // half is this loop's number counted from 1. Zero in the upper half means the loop is
            // not cached.
            if (RXN_FLAGS(scan) && (RXN_FLAGS(scan) >> 4)) {
                const U32 k = RXN_FLAGS(scan) >> 4;
                // One bit for each loop at each position, the end included: for 10 bytes and 2
                // loops (10 + 1) * 2 = 22. The same number is the count of visits allowed before
                // caching starts, and the cache then takes 3 bytes.
                if (!rs->reg_maxiter) {
                    const unsigned long long mi =
                        ((unsigned long long)(rs->regeol - rs->bostr) + 1) * k;
                    rs->reg_maxiter = mi > 2147483647ULL ? 2147483647U : (U32)mi;
                    rs->reg_leftiter = (I32)rs->reg_maxiter;
                }
                // The visits have been used up. An array from an earlier round is reused, but has
                // to be cleared since its bits may no longer be true.
                if (rs->reg_leftiter-- == 0) {
                    DEBUG_EXECUTE_r(RE_PR("%swhilem: Detected a super-linear match, switching on "
                                          "caching%s...\n", RE_C(4), RE_C(5)));
                    const U32 size = (U32)(((unsigned long long)rs->reg_maxiter + 7) / 8);
                    if (rs->reg_poscache) {
                        if (size > rs->reg_poscache_size) {
                            Renew(rs->reg_poscache, size, char);
                            rs->reg_poscache_size = size;
                        }
                        Zero(rs->reg_poscache, size, char);
                    } else {
                        Newxz(rs->reg_poscache, size, char);
                        rs->reg_poscache_size = size;
                    }
                }
                if (rs->reg_leftiter < 0) {
                    // With 2 loops, loop 2 at position 3 uses bit (2 - 1) + 3 * 2 = 7, which is
                    // mask 0x80 of byte 0.
                    const unsigned long long bit =
                        (unsigned long long)((RXN_FLAGS(scan) & 0xF) - 1)
                        + (unsigned long long)(locinput - rs->bostr) * k;
                    /* positions whose bit does not fit are simply not cached */
                    if (bit < (unsigned long long)rs->reg_poscache_size * 8) {
                        const I32 off = (I32)(bit / 8);
                        const I32 mask = 1 << (bit % 8);
                        // The bit was set when this loop failed from this position, so a new try
                        // would fail in the same way. This is what keeps nested loops from taking
                        // exponential time.
                        if (rs->reg_poscache[off] & mask) {
                            DEBUG_EXECUTE_r(RE_PR("%*s  whilem: (cache) already tried at this "
                                                  "position...\n", RE_OUT_INDENT, ""));
                            sayNO;
                        }
                        st->u.whilem.cache_offset = off;
                        st->u.whilem.cache_mask = mask;
                    }
                }
            }
            // A minimal loop tries the tail first and runs the body once more only if the tail
            // fails.
            if (cx->u.curlyx.minmod) {
                st->u.whilem.save_curlyx = cx;
                // The tail belongs to the surrounding loop, so a WHILEM node met there must find
                // that loop's record and not this one's.
                cur_curlyx = cx->u.curlyx.prev_curlyx;
                st->u.whilem.savepoint = S_regcppush(cx->u.curlyx.paren_floor);
                st->u.whilem.restore_point = ZN_savestack_ix;
                PUSH_YES_STATE_GOTO(RN_WHILEM_B_min, cx->u.curlyx.after);
            }
            /* a maximum of the unlimited value keeps the loop going */
            if (cx->u.curlyx.max == RXN_REG_INFTY || n < cx->u.curlyx.max) {
                // The captures are saved before a greedy turn. If the turn fails, the tail is
                // tried with the groups as the turns before it left them.
                st->u.whilem.savepoint = S_regcppush(cx->u.curlyx.paren_floor);
                cx->u.curlyx.last_pos = locinput;
                st->u.whilem.restore_point = ZN_savestack_ix;
                PUSH_STATE_GOTO(RN_WHILEM_A_max, cx->u.curlyx.body);
            }
            goto do_whilem_B_max;
        }
        do_whilem_B_max: {
            regmatch_state *cx = cur_curlyx;
            // The unlimited value is itself a finite number, and passing it is reported once: the
            // flag keeps the message from being repeated.
            if (cx->u.curlyx.count >= RXN_REG_INFTY && !(rs->reg_flags & REGF_WARNED)
                && ckWARN(WARN_REGEXP)) {
                rs->reg_flags |= REGF_WARNED;
                Zarn_warner(packWARN(WARN_REGEXP), "%s limit (%d) exceeded",
                            "Complex regular subexpression recursion", RXN_REG_INFTY - 1);
            }
            // The loop is left for the tail. Its record is kept here so that a failure can make it
            // current again.
            st->u.whilem.save_curlyx = cx;
            cur_curlyx = cx->u.curlyx.prev_curlyx;
            PUSH_YES_STATE_GOTO(RN_WHILEM_B_max, cx->u.curlyx.after);
        }
        case RN_WHILEM_B_min:
        case RN_WHILEM_B_max:
            // The tail succeeded. The loop's record is made current again, because the CURLYX
            // record it returns to next expects to take itself off.
            cur_curlyx = st->u.whilem.save_curlyx;
            sayYES;
        case RN_WHILEM_B_max_fail:
            cur_curlyx = st->u.whilem.save_curlyx;
            // No continuation is left from here: undo the turn counted on entry and note the
            // failure in the cache if it is in use.
            cur_curlyx->u.curlyx.last_pos = st->u.whilem.save_last_pos;
            cur_curlyx->u.curlyx.count--;
            CACHEsayNO;
        // The longer try of a minimal loop failed, so its captures are put back and the turn is
        // uncounted below.
        case RN_WHILEM_A_min_fail:
            LEAVE_SCOPE(st->u.whilem.restore_point);
            S_regcppop(rex);
            /* FALLTHROUGH */
        case RN_WHILEM_A_pre_fail:
            cur_curlyx->u.curlyx.last_pos = st->u.whilem.save_last_pos;
            cur_curlyx->u.curlyx.count--;
            CACHEsayNO;
        // One more turn was not possible. With captures and position restored, the loop makes do
        // with the turns it has and tries the tail. The WHILEM visits inside the failed turn have
        // taken off their own counts, so the count is the one of this visit.
        case RN_WHILEM_A_max_fail:
            LEAVE_SCOPE(st->u.whilem.restore_point);
            S_regcppop(rex);
            rs->reginput = locinput;
            DEBUG_EXECUTE_r(RE_PR("%*s  whilem: failed, trying continuation...\n", RE_OUT_INDENT,
                                  ""));
            goto do_whilem_B_max;
        case RN_WHILEM_B_min_fail: {
            regmatch_state *cx = st->u.whilem.save_curlyx;
            cur_curlyx = cx;
            LEAVE_SCOPE(st->u.whilem.restore_point);
            S_regcppop(rex);
            if (cx->u.curlyx.count >= RXN_REG_INFTY && !(rs->reg_flags & REGF_WARNED)
                && ckWARN(WARN_REGEXP)) {
                rs->reg_flags |= REGF_WARNED;
                Zarn_warner(packWARN(WARN_REGEXP), "%s limit (%d) exceeded",
                            "Complex regular subexpression recursion", RXN_REG_INFTY - 1);
            }
            // The tail failed and no further turn is allowed, so this visit is over.
            if (cx->u.curlyx.max != RXN_REG_INFTY && cx->u.curlyx.count >= cx->u.curlyx.max) {
                cx->u.curlyx.count--;
                CACHEsayNO;
            }
            DEBUG_EXECUTE_r(RE_PR("%*s  trying longer...\n", RE_OUT_INDENT, ""));
            // The position is noted as the start of the new turn, which lets the next visit see
            // whether that turn took any text.
            rs->reginput = cx->u.curlyx.last_pos = locinput;
            st->u.whilem.savepoint = S_regcppush(cx->u.curlyx.paren_floor);
            st->u.whilem.restore_point = ZN_savestack_ix;
            PUSH_STATE_GOTO(RN_WHILEM_A_min, cx->u.curlyx.body);
        }

        // A loop over a body of fixed length, with at most one group around the body. One record
        // normally serves all turns: backing off is a step back by the known length, with no
        // record per turn.
        case RN_CURLYM: {
            if (curlym_carry) {
                /* the next turn of a loop whose turns differ in length:
                 * one record per turn, so backing off finds each start */
                const regmatch_state *const from = curlym_carry;
                curlym_carry = NULL;
                st->u.curlym = from->u.curlym;
                st->u.curlym.count = from->u.curlym.count + 1;
                st->u.curlym.prev_start = from->saved_locinput;
                st->u.curlym.stop = locinput == from->saved_locinput;
                st->u.curlym.waiting = FALSE;
                st->u.curlym.savepoint = ZN_savestack_ix;
                goto curlym_decide;
            }
            st->u.curlym.curlym_node = scan;
            regnode *a = scan + 2;
            const U32 paren = RXN_FLAGS(scan);
            if (paren) {
                // The loop sets this group itself, so it registers the number as OPEN and CLOSE
                // would, and the body pointer moves past the OPEN node.
                if (paren > rs->regsize)
                    rs->regsize = paren;
                if (paren > LASTPAREN)
                    LASTPAREN = paren;
                a += 2;
            }
            st->u.curlym.body = a;
            st->u.curlym.after = next;
            st->u.curlym.alen = 0;
            st->u.curlym.count = 0;
            st->u.curlym.minmod = minimal_next;
            minimal_next = FALSE;
            st->u.curlym.c1 = NEXTCHAR_UNSET;
            st->u.curlym.c2 = NEXTCHAR_UNSET;
            st->u.curlym.savepoint = ZN_savestack_ix;
            st->u.curlym.prev_start = NULL;
            st->u.curlym.stop = FALSE;
            st->u.curlym.waiting = FALSE;
            // Under folding in UTF-8 one literal can match texts of different lengths, "ss" and a
            // sharp s for instance, and the step back by a fixed length no longer holds. Such
            // loops keep one record per turn.
            st->u.curlym.varying = (do_utf8 || utf8_pat) && S_body_folds(a, next);
            // Nothing has to be matched before the tail: a minimal loop with a minimum of 0, or a
            // maximum of 0.
            if ((st->u.curlym.minmod ? RXN_MIN(scan) : RXN_MAX(scan)) == 0)
                goto curlym_do_B;
            if (st->u.curlym.varying)
                goto curlym_decide;
        }
        curlym_do_A:
            rs->reginput = locinput;
            PUSH_YES_STATE_GOTO(RN_CURLYM_A, st->u.curlym.body);
        case RN_CURLYM_A: {
            const regnode *me = st->u.curlym.curlym_node;
            const I32 limit = st->u.curlym.minmod ? RXN_MIN(me) : RXN_MAX(me);
            // The turn began at the record's saved position and ended at rs->reginput.
            locinput = st->saved_locinput;
            if (st->u.curlym.varying && !CALL_ENDS_AT(RXN_FLAGS(me))) {
                /* this record keeps its count and position; the next
                 * one starts where the turn ended (rs->reginput) */
                st->u.curlym.waiting = TRUE;
                curlym_carry = st;
                PUSH_STATE_GOTO(RN_CURLYM_B, st->u.curlym.curlym_node);
            }
            // A greedy loop counts up to its maximum, a minimal one first only to its minimum;
            // limit above holds the one that applies.
            st->u.curlym.count++;
            if (st->u.curlym.count == 1) {
                // The first turn gives the length for the whole loop, in characters for a UTF-8
                // subject and in bytes otherwise, the same units HOPc steps by.
                st->u.curlym.alen = do_utf8
                    ? (I32)Zarn_utf8_length((U8 *)locinput, (U8 *)rs->reginput)
                    : (I32)(rs->reginput - locinput);
                if (st->u.curlym.alen == 0)
                    st->u.curlym.count = limit;
            }
            locinput = rs->reginput;
            NEXTCHR();
            DEBUG_EXECUTE_r(RE_PR("%*s  CURLYM now matched %ld times, len=%ld...\n", RE_OUT_INDENT,
                                  "", (long)st->u.curlym.count, (long)st->u.curlym.alen));
            // A call to this group wants one turn of the body and not the loop, so it ends after
            // the first.
            if (CALL_ENDS_AT(RXN_FLAGS(me)))
                goto fake_end;
            if (limit == RXN_REG_INFTY || st->u.curlym.count < limit)
                goto curlym_do_A;
            goto curlym_do_B;
        }
        // Chooses between another turn and the tail. A minimal loop goes to the tail as soon as
        // its minimum is reached; a greedy one goes there at its maximum or after a turn that took
        // no text.
        curlym_decide: {
            /* a varying loop's record of count turns, at locinput */
            const regnode *me = st->u.curlym.curlym_node;
            const I32 count = st->u.curlym.count;
            if (st->u.curlym.minmod ? count >= (I32)RXN_MIN(me)
                : (st->u.curlym.stop
                   || (RXN_MAX(me) != RXN_REG_INFTY && count >= (I32)RXN_MAX(me))))
                goto curlym_do_B;
            goto curlym_do_A;
        }
        case RN_CURLYM_A_fail: {
            const regnode *me = st->u.curlym.curlym_node;
            LEAVE_SCOPE(st->u.curlym.savepoint);
            // A minimal loop asked for this turn because nothing else was left, so its failure is
            // final. A greedy one can do with fewer turns, provided the minimum is reached.
            if (st->u.curlym.minmod || st->u.curlym.count < (I32)RXN_MIN(me)
                || CALL_ENDS_AT(RXN_FLAGS(me)))
                sayNO;
            goto curlym_do_B;
        }
        curlym_do_B: {
            const regnode *me = st->u.curlym.curlym_node;
            const U32 paren = RXN_FLAGS(me);
            rs->reginput = locinput;
            // Worked out on the first arrival here and kept in the record for the steps back that
            // follow.
            if (st->u.curlym.c1 == NEXTCHAR_UNSET)
                S_next_char_hint(st->u.curlym.after, TRUE, utf8_pat,
                                 cur_eval_state ? cur_eval_state->u.eval.close_paren : 0,
                                 &st->u.curlym.c1, &st->u.curlym.c2);
            if (st->u.curlym.c1 != NEXTCHAR_NONE && UCHARAT(rs->reginput) != st->u.curlym.c1
                && UCHARAT(rs->reginput) != st->u.curlym.c2) {
                DEBUG_EXECUTE_r(RE_PR("%*s  CURLYM Fast bail c1=%ld c2=%ld\n", RE_OUT_INDENT, "",
                                      (long)st->u.curlym.c1, (long)st->u.curlym.c2));
                // Goes to the failure state without a push. The record is still the current one,
                // so the effect is the same as trying the tail and failing.
                state_num = RN_CURLYM_B_fail;
                goto reenter_switch;
            }
            if (paren) {
                // The group holds the last turn only. After three turns of length 2 it covers the
                // last 2 characters. With no turn it is unset, which also clears what an earlier,
                // longer try had left.
                if (st->u.curlym.count) {
                    rs->regoffs[paren].start = st->u.curlym.varying
                        ? (I32)(st->u.curlym.prev_start - rs->bostr)
                        : (I32)(HOPc(rs->reginput, -st->u.curlym.alen) - rs->bostr);
                    rs->regoffs[paren].end = (I32)(rs->reginput - rs->bostr);
                } else
                    rs->regoffs[paren].end = -1;
                if (CALL_ENDS_AT(paren)) {
                    if (st->u.curlym.count)
                        goto fake_end;
                    sayNO;
                }
            }
            DEBUG_EXECUTE_r(RE_PR("%*s  CURLYM trying tail with matches=%ld...\n", RE_OUT_INDENT,
                                  "", (long)st->u.curlym.count));
            PUSH_STATE_GOTO(RN_CURLYM_B, st->u.curlym.after);
        }
        case RN_CURLYM_B_fail: {
            const regnode *me = st->u.curlym.curlym_node;
            LEAVE_SCOPE(st->u.curlym.savepoint);
            if (st->u.curlym.varying) {
                locinput = st->saved_locinput;
                NEXTCHR();
                if (st->u.curlym.waiting) {
                    /* every longer loop failed: this record's count now
                     * (a minimal loop had tried it already) */
                    st->u.curlym.waiting = FALSE;
                    if (st->u.curlym.minmod || st->u.curlym.count < (I32)RXN_MIN(me))
                        sayNO;
                    goto curlym_do_B;
                }
                // A minimal loop, whose tail has just failed, goes for one more turn unless the
                // last one was empty or the maximum is reached.
                if (st->u.curlym.minmod && !st->u.curlym.stop
                    && (RXN_MAX(me) == RXN_REG_INFTY || st->u.curlym.count < (I32)RXN_MAX(me)))
                    goto curlym_do_A;
                sayNO;
            }
            if (st->u.curlym.minmod) {
                if (RXN_MAX(me) != RXN_REG_INFTY && st->u.curlym.count == (I32)RXN_MAX(me))
                    sayNO;
                goto curlym_do_A;
            }
            // A greedy loop gives back one turn: the count drops and the position moves back by
            // one length. With {2,4} and four turns matched, the tail is tried after 4, 3 and 2
            // turns.
            if (st->u.curlym.count == (I32)RXN_MIN(me))
                sayNO;
            st->u.curlym.count--;
            locinput = HOPc(locinput, -st->u.curlym.alen);
            NEXTCHR();
            goto curlym_do_B;
        }

        // The four simple loops set up the same fields and share the code from do_repeat on. STAR
        // and PLUS carry no bounds, so their body follows after one unit; CURLY stores its bounds
        // in the node and its body comes after two.
        case RN_STAR:
            st->u.curly.paren = 0;
            st->u.curly.min = 0;
            st->u.curly.max = RXN_REG_INFTY;
            st->u.curly.body = scan + 1;
            goto do_repeat;
        case RN_PLUS:
            st->u.curly.paren = 0;
            st->u.curly.min = 1;
            st->u.curly.max = RXN_REG_INFTY;
            st->u.curly.body = scan + 1;
            goto do_repeat;
        case RN_CURLY:
            st->u.curly.paren = 0;
            st->u.curly.min = RXN_MIN(scan);
            st->u.curly.max = RXN_MAX(scan);
            st->u.curly.body = scan + 2;
            goto do_repeat;
        case RN_CURLYN: {
            const U32 paren = RXN_FLAGS(scan);
            st->u.curly.paren = paren;
            if (paren > rs->regsize)
                rs->regsize = paren;
            if (paren > LASTPAREN)
                LASTPAREN = paren;
            st->u.curly.min = RXN_MIN(scan);
            st->u.curly.max = RXN_MAX(scan);
            // A call to the group of this loop runs the group once, not the loop, so both bounds
            // become 1.
            if (cur_eval_state && cur_eval_state->u.eval.close_paren == paren)
                st->u.curly.min = st->u.curly.max = 1;
            // Steps over the OPEN node to the single simple node inside the group.
            st->u.curly.body = Zarn_regnext(scan + 2);
        }
        do_repeat:
            // Bounds that contradict each other match nothing.
            if (st->u.curly.min > st->u.curly.max)
                sayNO;
            st->u.curly.lastparen = LASTPAREN;
            S_next_char_hint(next, FALSE, utf8_pat,
                             cur_eval_state ? cur_eval_state->u.eval.close_paren : 0,
                             &st->u.curly.c1, &st->u.curly.c2);
            st->u.curly.after = next;
            rs->reginput = locinput;
            if (minimal_next) {
                minimal_next = FALSE;
                // A minimal loop takes its minimum in one go, since there is nothing to choose
                // until then.
                if (st->u.curly.min
                    && S_regrepeat(rex, st->u.curly.body, st->u.curly.min) < st->u.curly.min)
                    sayNO;
                st->u.curly.count = st->u.curly.min;
                locinput = rs->reginput;
                NEXTCHR();
                st->u.curly.savepoint = ZN_savestack_ix;
                // Without a hint the tail has to be tried after each single turn. With one, the
                // code below can run ahead to the next place where the tail could begin.
                if (st->u.curly.c1 == NEXTCHAR_NONE)
                    goto curly_try_B_min;
                st->u.curly.oldloc = locinput;
                if (st->u.curly.max == RXN_REG_INFTY) {
                    // The last position at which the hinted character can stand, which is the
                    // start of the last character. In UTF-8 the loop moves back over continuation
                    // bytes to reach it.
                    char *m = rs->regeol - 1;
                    if (do_utf8)
                        while (m > locinput && ((U8)*m & 0xC0) == 0x80)
                            m--;
                    st->u.curly.maxpos = m;
                } else if (do_utf8) {
                    // With a maximum the scan may go at most max - min characters further, and not
                    // past the end of the text. For {2,5} that is 3 characters after the first
                    // two.
                    int m = st->u.curly.max - st->u.curly.min;
                    char *p = locinput;
                    while (m > 0 && p + UTF8SKIP(p) <= rs->regeol) {
                        p += UTF8SKIP(p);
                        m--;
                    }
                    st->u.curly.maxpos = p;
                } else {
                    char *p = locinput + (st->u.curly.max - st->u.curly.min);
                    if (p >= rs->regeol)
                        p = rs->regeol - 1;
                    st->u.curly.maxpos = p;
                }
                goto curly_try_B_min_known;
            }
            st->u.curly.count = S_regrepeat(rex, st->u.curly.body, st->u.curly.max);
            locinput = rs->reginput;
            NEXTCHR();
            if (st->u.curly.count < st->u.curly.min)
                sayNO;
            // Followed by an end-of-text anchor, a greedy loop gains nothing by giving back
            // characters, since the anchor can hold only at the end or before a final newline. The
            // minimum is raised to the count, less one if the last character taken is a newline
            // that the anchor would accept. The end-of-line anchor for multiple lines and the
            // strict end anchor are treated apart for that reason.
            if (st->u.curly.count > st->u.curly.min && next
                && S_regkind_init[RXN_OP(next)] == RN_EOL && RXN_OP(next) != RN_MEOL) {
                st->u.curly.min = st->u.curly.count;
                if (locinput[-1] == '\n' && RXN_OP(next) != RN_EOS)
                    st->u.curly.min--;
            }
            st->u.curly.savepoint = ZN_savestack_ix;
            goto curly_try_B_max;

        curly_try_B_max: {
            if (CALL_ENDS_AT(st->u.curly.paren))
                goto fake_end;
            bool try_b = st->u.curly.c1 == NEXTCHAR_NONE;
            if (!try_b) {
                STRLEN l;
                // Decoding is done only inside the text. At the end the single byte there is read
                // instead.
                const UV c = (do_utf8 && rs->reginput < rs->regeol)
                    ? S_decode(rs->reginput, rs->regeol, &l) : (U8)*rs->reginput;
                try_b = c == (UV)st->u.curly.c1 || c == (UV)st->u.curly.c2;
            }
            if (try_b) {
                goto curly_setparen_max;
            }
            // The next character rules the tail out, so a turn is given back at once. No record is
            // pushed for it, which makes the walk back over a long run cheap.
            state_num = RN_CURLY_B_max_fail;
            goto reenter_switch;
        }
        curly_setparen_max:
            if (st->u.curly.paren) {
                const U32 p = st->u.curly.paren;
                // The body is one character, so the group covers just the last one taken.
                if (st->u.curly.count) {
                    rs->regoffs[p].start = (I32)(HOPc(locinput, -1) - rs->bostr);
                    rs->regoffs[p].end = (I32)(locinput - rs->bostr);
                    *rs->reglastcloseparen = p;
                } else
                    rs->regoffs[p].end = -1;
            }
            PUSH_STATE_GOTO(RN_CURLY_B_max, st->u.curly.after);
        case RN_CURLY_B_max_fail:
            if (st->u.curly.paren && st->u.curly.count)
                rs->regoffs[st->u.curly.paren].end = -1;
            LEAVE_SCOPE(st->u.curly.savepoint);
            S_unwind_parens(rs, st->u.curly.lastparen);
            // For {2,4} with four characters taken the tail is tried at 4, 3 and 2, and the next
            // step back fails. Groups closed by the failed tail have been cleared just above.
            if (--st->u.curly.count < st->u.curly.min)
                sayNO;
            locinput = HOPc(locinput, -1);
            rs->reginput = locinput;
            NEXTCHR();
            goto curly_try_B_max;

        // Looks ahead for the next place where the tail could start and then checks that the loop
        // can really cover the text up to there.
        curly_try_B_min_known: {
            char *oldloc = st->u.curly.oldloc;
            char *maxpos = st->u.curly.maxpos;
            const I32 c1 = st->u.curly.c1, c2 = st->u.curly.c2;
            I32 n;
            if (do_utf8) {
                // Coming from a failed try, locinput is already one character past oldloc, and
                // that character has to be counted among those the body must match.
                n = oldloc == locinput ? 0 : 1;
                while (locinput <= maxpos) {
                    STRLEN l;
                    const UV c = S_decode(locinput, rs->regeol, &l);
                    if (c == (UV)c1 || c == (UV)c2)
                        break;
                    locinput += l;
                    n++;
                }
            } else {
                while (locinput <= maxpos && UCHARAT(locinput) != c1 && UCHARAT(locinput) != c2)
                    locinput++;
                n = (I32)(locinput - oldloc);
            }
            // The hinted character does not occur within reach, so the tail cannot match at any
            // further position.
            if (locinput > maxpos)
                sayNO;
            if (n) {
                st->u.curly.count += n;
                // rs->reginput still stands at oldloc, so this runs the body over the characters
                // skipped. If it stops short, the tail position cannot be reached, and neither can
                // a later one.
                if (S_regrepeat(rex, st->u.curly.body, n) < n)
                    sayNO;
            }
            rs->reginput = locinput;
            NEXTCHR();
            if (st->u.curly.paren) {
                const U32 p = st->u.curly.paren;
                if (st->u.curly.count) {
                    rs->regoffs[p].start = (I32)(HOPc(locinput, -1) - rs->bostr);
                    rs->regoffs[p].end = (I32)(locinput - rs->bostr);
                    *rs->reglastcloseparen = p;
                } else
                    rs->regoffs[p].end = -1;
            }
            if (CALL_ENDS_AT(st->u.curly.paren))
                goto fake_end;
            PUSH_STATE_GOTO(RN_CURLY_B_min_known, st->u.curly.after);
        }
        case RN_CURLY_B_min_known_fail:
            if (st->u.curly.paren && st->u.curly.count)
                rs->regoffs[st->u.curly.paren].end = -1;
            rs->reginput = locinput;
            LEAVE_SCOPE(st->u.curly.savepoint);
            S_unwind_parens(rs, st->u.curly.lastparen);
            // The tail failed here. The search resumes one character further on, with oldloc left
            // behind so that the body is checked on that character too.
            st->u.curly.oldloc = locinput;
            locinput += do_utf8 ? UTF8SKIP(locinput) : 1;
            st->u.curly.count++;
            goto curly_try_B_min_known;

        case RN_CURLY_B_min_fail:
            if (st->u.curly.paren && st->u.curly.count)
                rs->regoffs[st->u.curly.paren].end = -1;
            LEAVE_SCOPE(st->u.curly.savepoint);
            S_unwind_parens(rs, st->u.curly.lastparen);
            rs->reginput = locinput;
            // Without a hint the loop grows by one turn per failure of the tail, and ends when the
            // body no longer matches or the maximum is passed.
            if (S_regrepeat(rex, st->u.curly.body, 1)) {
                st->u.curly.count++;
                locinput = rs->reginput;
                NEXTCHR();
                if (st->u.curly.count <= st->u.curly.max
                    || (st->u.curly.max == RXN_REG_INFTY && st->u.curly.count > 0))
                    goto curly_try_B_min;
            }
            sayNO;
        curly_try_B_min:
            if (st->u.curly.paren) {
                const U32 p = st->u.curly.paren;
                if (st->u.curly.count) {
                    rs->regoffs[p].start = (I32)(HOPc(locinput, -1) - rs->bostr);
                    rs->regoffs[p].end = (I32)(locinput - rs->bostr);
                    *rs->reglastcloseparen = p;
                } else
                    rs->regoffs[p].end = -1;
            }
            rs->reginput = locinput;
            if (CALL_ENDS_AT(st->u.curly.paren))
                goto fake_end;
            PUSH_STATE_GOTO(RN_CURLY_B_min, st->u.curly.after);

        /* ---- embedded code and sub-pattern calls ---- */
        case RN_EVAL: {
            // Counts calls made at the position where the enclosing call began. Such nesting can
            // go on without end, since nothing is consumed, so it is cut off at the limit.
            if (cur_eval_state && locinput == cur_eval_state->saved_locinput) {
                if ((U32)++stall_count > stall_limit)
                    Zarn_croak("EVAL without pos change exceeded limit in regex");
            } else
                stall_count = 0;
            struct reg_data_slots *const d = rex->pprivate->data;
            const U32 n = RXN_ARG(scan);
            // The block takes several slots in a row: the first op at n, the pad at n + 2 and, if
            // present, the capture map at n + 3.
            OP *const start = d && n + 2 < d->count ? (OP *)d->data[n] : NULL;
            if (!start)
                sayNO;
            // The code in the block can read the name of the last mark passed, so the variable is
            // brought up to date before it runs.
            if (mark_value)
                Zarn_sv_setsv(Zarn_get_sv("REGMARK", 1), mark_value);
            DEBUG_STATE_r(RE_PR("  re_eval 0x%lx\n", (unsigned long)PTR2UV(start)));
            if (n + 3 < d->count && d->what[n + 3] == 'u' && d->data[n + 3])
                S_refresh_captures((PAD *)d->data[n + 2], (SV *)d->data[n + 3]);
            SV *const ret = S_run_code_block(start, (PAD *)d->data[n + 2], locinput);
            // A plain block: its value is stored in a localised scalar. Backtracking past this
            // point undoes the localisation and brings back the value of the block before.
            if (cond_kind == 0) {
                (void)Zarn_save_scalar(ZN_replgv);
                Zarn_sv_setsv(GvSV(ZN_replgv), ret);
                break;
            }
            if (cond_kind == 1) {
                cond_result = S_code_truth(ret);
                cond_kind = 0;
                break;
            }
            /* a pattern to run here */
            cond_kind = 0;
            REGEXP *re = S_value_pattern(ret);
            // The value is already a compiled pattern and a copy of it is run; other values are
            // compiled from their text each time the node is reached.
            if (re)
                re = Zarn_reg_temp_copy(NULL, re);
            else {
                const U32 osize = rs->regsize;
                SV *pat = ret;
                if (SvUTF8(ret) && ZN_curcop && (ZN_curcop->cop_hints & 0x8)) {
                    STRLEN len;
                    const char *const t = SvPV_const(ret, len);
                    pat = Zarn_sv_2mortal(Zarn_newSVpvn(t, len));
                }
                re = Zarn_pregcomp(pat, 0);
                rs->regsize = osize;
            }
            // The new pattern's reference goes to the held list at once, so a die during the call
            // still releases it.
            S_hold_owned(re);
            regexp *const pr = ReANY(re);
            // The embedded pattern looks at the same subject buffer as the running one. Clearing
            // the flag keeps it from being treated as the owner of that buffer.
            pr->extflags &= ~RXf_COPY_DONE;
            pr->subbeg = rex->subbeg;
            pr->sublen = rex->sublen;
            // The provisional starts are indexed by group number, so the array must have room for
            // the called pattern's groups. It grows with some to spare: 10 groups give 18 entries.
            if (rs->reg_start_tmpl <= pr->nparens) {
                const U32 want = pr->nparens * 3 / 2 + 3;
                if (want > 1073741823)
                    Zarn_croak("%s", "panic: memory wrap");
                rs->reg_start_tmpl = want;
                if (rs->reg_start_tmp)
                    Renew(rs->reg_start_tmp, want, char *);
                else
                    Newx(rs->reg_start_tmp, want, char *);
            }
            st->u.eval.close_paren = 0;
            call_rx = re;
            call_start = RXi_PROGRAM(pr->pprivate) + 1;
            DEBUG_EXECUTE_r(S_debug_start_match(re, do_utf8, locinput, rs->regeol,
                                                "Matching embedded"));
            goto enter_call;
        }
        case RN_GOSUB:
        case RN_GOSTART: {
            const U32 called = state_num == RN_GOSUB ? RXN_ARG(scan) : 0;
            if (cur_eval_state && locinput == cur_eval_state->saved_locinput) {
                // The same group is called again with no text consumed since the last call, so it
                // would go on calling itself for ever.
                if (called == cur_eval_state->u.eval.close_paren)
                    Zarn_croak("Infinite recursion in regex");
                if ((U32)++stall_count > stall_limit)
                    Zarn_croak("Pattern subroutine nesting without pos change exceeded limit in regex");
            } else
                stall_count = 0;
            if (state_num == RN_GOSUB) {
                // The distance from this node to the start of the called group. A call of the
                // whole pattern starts at the first node instead.
                const I32 off = ((regnode_2L *)scan)->arg2;
                if (!off)
                    S_reg_corrupt(scan);
                call_start = scan + off;
            } else
                call_start = RXi_PROGRAM(rex->pprivate) + 1;
            call_rx = cur_rx;
            // The pattern calls itself, yet the hold is needed: the end of the call releases one
            // in each case, for embedded patterns and recursion alike.
            S_hold_rx(cur_rx);
            st->u.eval.close_paren = called;
        }
        // Common entry for embedded patterns and recursion. The order matters: the caller's
        // captures are saved while rs still points at them, then the pointers move to the called
        // pattern, and its counters are cleared through them.
        enter_call: {
            regexp *const pr = ReANY(call_rx);
            st->u.eval.savepoint = S_regcppush(0);
            st->u.eval.restore_point = ZN_savestack_ix;
            rs->regoffs = pr->offs;
            rs->reglastparen = &pr->lastparen;
            rs->reglastcloseparen = &pr->lastcloseparen;
            // With the last closed group at 0, the groups of the called pattern read as unset,
            // even when it is the same pattern calling itself and the old offsets are still in the
            // array.
            pr->lastparen = 0;
            pr->lastcloseparen = 0;
            rs->reginput = locinput;
            rs->regsize = 0;
            // The size and the bits of the position cache belong to the caller's loops, so it has
            // to be set up anew.
            rs->reg_maxiter = 0;
            {
                const U32 old = rs->reg_flags;
                if (SvUTF8((SV *)call_rx))
                    rs->reg_flags |= REGF_UTF8;
                else
                    rs->reg_flags &= ~REGF_UTF8;
                // Keeps the bits that changed. Flipping them a second time restores the caller's
                // flags, which is how the three places that leave or re-enter the call use the
                // mask.
                st->u.eval.toggle_flags = old ^ rs->reg_flags;
                utf8_pat = (rs->reg_flags & REGF_UTF8) != 0;
            }
            st->u.eval.prev_rx = cur_rx;
            st->u.eval.prev_curlyx = cur_curlyx;
            SWITCH_RX(call_rx);
            // Loops of the caller must not be visible inside: a WHILEM node in the called program
            // would otherwise count turns for the wrong one.
            cur_curlyx = NULL;
            st->u.eval.after = next;
            st->u.eval.prev_eval = cur_eval_state;
            cur_eval_state = st;
            PUSH_YES_STATE_GOTO(RN_EVAL_AB, call_start);
        }
        // The match has succeeded beyond this point and the calls are taken down one by one. The
        // saved captures are dropped without being put back, since those found by the successful
        // path are the ones to keep.
        case RN_EVAL_AB:
            DEBUG_EXECUTE_r(RE_PR("%*s  %ssubpattern success...%s\n", RE_OUT_INDENT, "", RE_C(4),
                                  RE_C(5)));
            rs->reg_flags ^= st->u.eval.toggle_flags;
            utf8_pat = (rs->reg_flags & REGF_UTF8) != 0;
            S_release_rx(cur_rx);
            SWITCH_RX(st->u.eval.prev_rx);
            LEAVE_SCOPE(st->u.eval.savepoint);
            cur_eval_state = st->u.eval.prev_eval;
            cur_curlyx = st->u.eval.prev_curlyx;
            rs->reglastparen = &rex->lastparen;
            rs->reglastcloseparen = &rex->lastcloseparen;
            rs->regoffs = rex->offs;
            rs->reg_maxiter = 0;
            if (stall_count > 0)
                stall_count--;
            sayYES;
        // The call failed, or backtracking leaves it. The caller's flags, pattern and captures all
        // return, and the pointers are redirected before S_regcppop writes through them.
        case RN_EVAL_AB_fail:
            rs->reg_flags ^= st->u.eval.toggle_flags;
            utf8_pat = (rs->reg_flags & REGF_UTF8) != 0;
            S_release_rx(cur_rx);
            SWITCH_RX(st->u.eval.prev_rx);
            rs->reglastparen = &rex->lastparen;
            rs->reglastcloseparen = &rex->lastcloseparen;
            rs->reginput = locinput;
            LEAVE_SCOPE(st->u.eval.restore_point);
            S_regcppop(rex);
            cur_eval_state = st->u.eval.prev_eval;
            cur_curlyx = st->u.eval.prev_curlyx;
            rs->reg_maxiter = 0;
            if (stall_count > 0)
                stall_count--;
            sayNO;

        /* ---- backtracking verbs ---- */
        case RN_COMMIT:
            // Differs from PRUNE only in moving the cutpoint to the end of the text.
            ri->cutpoint = rs->regeol;
            /* FALLTHROUGH */
        case RN_PRUNE: {
            SV *const name = VERB_NAME(scan);
            rs->reginput = locinput;
            // An unnamed verb leaves the names set by earlier ones in place.
            if (name)
                mark_value = error_value = name;
            PUSH_STATE_GOTO(RN_COMMIT_next, next);
        }
        case RN_COMMIT_next_fail:
            // Passing the verb has no effect by itself. It acts when the match comes back to it:
            // older choice points are then skipped and the attempt fails.
            skip_final = TRUE;
            sayNO;
        case RN_MARKPOINT: {
            SV *const name = VERB_NAME(scan);
            // Marks passed on the current path form a list through these records, newest first;
            // SKIP searches it by name.
            st->u.mark.prev_mark = cur_mark_state;
            st->u.mark.mark_name = error_value = mark_value = name;
            cur_mark_state = st;
            st->u.mark.mark_loc = rs->reginput = locinput;
            PUSH_YES_STATE_GOTO(RN_MARKPOINT_next, next);
        }
        case RN_MARKPOINT_next:
            cur_mark_state = st->u.mark.prev_mark;
            sayYES;
        case RN_MARKPOINT_next_fail:
            // A named SKIP failed further on and this is the mark it meant. The cutpoint is set
            // from the mark's position, unless the mark lies at the start of the attempt, where it
            // would bring no progress.
            if (skip_to_mark && st->u.mark.mark_name
                && Zarn_sv_eq(skip_to_mark, st->u.mark.mark_name)) {
                if (st->u.mark.mark_loc > attempt_start)
                    ri->cutpoint = HOPc(st->u.mark.mark_loc, -1);
                DEBUG_EXECUTE_r(RE_PR("%*s  %ssetting cutpoint to mark:%-p...%s\n", RE_OUT_INDENT, "",
                                      RE_C(4), (void *)skip_to_mark, RE_C(5)));
                // Cleared so that an older mark with the same name does not move the cutpoint
                // again.
                skip_to_mark = NULL;
                error_value = st->u.mark.mark_name;
            }
            cur_mark_state = st->u.mark.prev_mark;
            // The name reported falls back to the mark before this one, as this one is no longer
            // on the path.
            mark_value = cur_mark_state ? cur_mark_state->u.mark.mark_name : NULL;
            sayNO;
        case RN_SKIP: {
            SV *const name = VERB_NAME(scan);
            rs->reginput = locinput;
            if (!name) {
                st->u.mark.mark_name = NULL;
                st->u.mark.mark_loc = locinput;
                PUSH_STATE_GOTO(RN_SKIP_next, next);
            }
            // The newest mark of that name is enough to show that the verb applies. The position
            // is taken later, when the failure passes the mark's own record.
            for (regmatch_state *m = cur_mark_state; m; m = m->u.mark.prev_mark)
                if (m->u.mark.mark_name && Zarn_sv_eq(m->u.mark.mark_name, name)) {
                    st->u.mark.mark_name = name;
                    PUSH_STATE_GOTO(RN_SKIP_next, next);
                }
            /* no such mark passed: the verb does nothing */
            break;
        }
        case RN_SKIP_next_fail:
            // With a name, the work is left to the MARKPOINT record that the failure will come to.
            // Without one, the position of the verb itself decides.
            if (st->u.mark.mark_name)
                skip_to_mark = st->u.mark.mark_name;
            else {
                if (st->u.mark.mark_loc > attempt_start)
                    ri->cutpoint = HOPc(st->u.mark.mark_loc, -1);
                if (cur_mark_state)
                    error_value = cur_mark_state->u.mark.mark_name;
            }
            skip_final = TRUE;
            sayNO;
        case RN_CUTGROUP: {
            SV *const name = VERB_NAME(scan);
            rs->reginput = locinput;
            mark_value = st->u.mark.mark_name = name;
            PUSH_STATE_GOTO(RN_CUTGROUP_next, next);
        }
        case RN_CUTGROUP_next_fail:
            // Sets both flags: choice points inside the alternative are skipped, and the
            // alternation that holds it clears the flags and goes on with its next branch.
            cutgroup_pending = TRUE;
            skip_final = TRUE;
            if (st->u.mark.mark_name)
                error_value = st->u.mark.mark_name;
            sayNO;

        default:
            /* tries are not run by this matcher; neither are the
             * states without a handler */
            S_reg_corrupt(scan);
        }
        // A node that matched without needing a choice point ends here, with next possibly changed
        // by the case.
        scan = next;
        continue;

    push_yes_state:
        // Linked before the record is completed below, so that a success from now on finds it
        // first.
        st->prev_yes = yes_state;
        yes_state = st;
    push_state:
        // The record has to be complete before st moves on. After this, locinput is taken from
        // reginput, which is how the pushing node passes the starting position.
        st->resume_state = state_num;
        st->saved_locinput = locinput;
        DEBUG_STATE_r(S_trace_state("push", depth, st, yes_state, cur_mark_state));
        DEBUG_STACK_r({
            /* the states below, newest first, within the current block */
            int k = (int)depth;
            for (regmatch_state *q = st; q >= SLAB_FIRST(ZN_regmatch_slab) && k >= 0; q--, k--) {
                const int n = q->resume_state;
                RE_PR("%*s#%-3d %-10s %s\n", RE_REPORT_OFF + 4, "", k,
                      n >= 0 && n < RN_REGMATCH_STATE_MAX ? ZN_reg_name[n] : "???",
                      q == yes_state ? "(yes)" : "");
            }
        });
        depth++;
        {
            regmatch_state *newst = st + 1;
            if (st >= SLAB_LAST(ZN_regmatch_slab))
                newst = S_push_slab();
            ZN_regmatch_state = st = newst;
        }
        locinput = rs->reginput;
        NEXTCHR();
        scan = push_node;
        continue;

    yes:
        // Nobody waits for this success, so the whole pattern has matched.
        if (!yes_state) {
            DEBUG_EXECUTE_r(RE_PR("%sMatch successful!%s\n", RE_C(4), RE_C(5)));
            /* the value of the last code block survives the unwinding */
            if (rs->reg_eval_set && outer_result_sv && ZN_replgv
                && GvSV(ZN_replgv) != outer_result_sv)
                Zarn_sv_setsv(outer_result_sv, GvSV(ZN_replgv));
            result = 1;
            goto final_exit;
        }
        // The record wanted may be in an earlier block. The depth is reduced by the records passed
        // over in each block, and st is set just past the last entry so that the same subtraction
        // works for the final one.
        while (yes_state < SLAB_FIRST(ZN_regmatch_slab) || yes_state > SLAB_LAST(ZN_regmatch_slab)) {
            depth -= (I32)(st - SLAB_FIRST(ZN_regmatch_slab));
            ZN_regmatch_slab = ZN_regmatch_slab->prev;
            st = SLAB_LAST(ZN_regmatch_slab) + 1;
        }
        depth -= (I32)(st - yes_state);
        // All records above this one are given up without being visited. That is what makes atomic
        // groups and look-arounds final once their body has matched.
        st = yes_state;
        DEBUG_STATE_r(S_trace_state(failing_yes ? "pop (no final)" : "pop (yes)", depth, st,
                                    yes_state, cur_mark_state));
        yes_state = st->prev_yes;
        ZN_regmatch_state = st;
        if (failing_yes) {
            failing_yes = FALSE;
            // A success keeps the position it has reached, but a failure resumes where the record
            // was made.
            locinput = st->saved_locinput;
            NEXTCHR();
            state_num = st->resume_state + 1;
        } else
            state_num = st->resume_state;
        goto reenter_switch;

    no:
        DEBUG_EXECUTE_r(RE_PR("%*s  %sfailed...%s\n", RE_OUT_INDENT, "", RE_C(4), RE_C(5)));
        // After a verb has failed, ordinary choice points must not be tried. The newest record on
        // the yes list is resumed in its failure state, and this repeats until one of them clears
        // the flag or none is left.
        if (skip_final) {
            if (yes_state) {
                failing_yes = TRUE;
                goto yes;
            }
            result = 0;
            goto final_exit;
        }
        // No record is left to go back to, so the attempt has failed at this starting position.
        if (depth == 0) {
            result = 0;
            goto final_exit;
        }
        // The record before the first one of a block is the last one of the block before it. The
        // emptied block stays linked and is used again by the next push.
        if (st == SLAB_FIRST(ZN_regmatch_slab)) {
            ZN_regmatch_slab = ZN_regmatch_slab->prev;
            st = SLAB_LAST(ZN_regmatch_slab);
        } else
            st--;
        ZN_regmatch_state = st;
        depth--;
        DEBUG_STATE_r(S_trace_state("pop", depth, st, yes_state, cur_mark_state));
        locinput = st->saved_locinput;
        NEXTCHR();
        // The popped record leaves the yes list too, otherwise a later success would return to it.
        if (st == yes_state)
            yes_state = st->prev_yes;
        // Failure states are numbered one above the state they belong to. New states have to be
        // added in such pairs.
        state_num = st->resume_state + 1;
        goto reenter_switch;
    }

final_exit:
    // Reports the verbs' outcome. After a match REGERROR is false and REGMARK is the last name, or
    // true if there was none. After a failure REGMARK is false and REGERROR is the name concerned,
    // or true.
    if (rex->intflags & INTF_VERBARG_SEEN) {
        SV *const sv_err = Zarn_get_sv("REGERROR", 1);
        SV *const sv_mrk = Zarn_get_sv("REGMARK", 1);
        if (result) {
            error_value = &ZN_sv_no;
            if (!mark_value)
                mark_value = &ZN_sv_yes;
        } else {
            if (!error_value)
                error_value = &ZN_sv_yes;
            mark_value = &ZN_sv_no;
        }
        Zarn_sv_setsv(sv_err, error_value);
        Zarn_sv_setsv(sv_mrk, mark_value);
    }
    // If the match left nothing else on the save stack, its own entries can be undone here without
    // the general unwinding, which is the usual case for a try that fails early.
    if (ZN_savestack_ix == orig_savestack_ix + S_MATCH_SAVES) {
        /* only the entries above: undone here as the scope exit would,
         * top down */
        const ANY *const ss = ZN_savestack + orig_savestack_ix;
        ZN_savestack_ix = orig_savestack_ix;
        ZN_regmatch_state = (regmatch_state *)ss[6].any_ptr;
        // The block pointer is restored before the cleanup is called, since the cleanup frees the
        // blocks that follow it.
        ZN_regmatch_slab = (regmatch_slab *)ss[3].any_ptr;
        S_clear_backtrack_stack(ss[1].any_ptr);
    } else
        LEAVE_SCOPE(orig_savestack_ix);
    return result;
}

} /* extern "C" */

/* pp_form.cpp: formline and the format-picture compiler it runs. */
#include "zarn.h"
#include "op_int.h"
#include <math.h>

// Compiles a format picture into a list of U32 codes kept behind the picture's own text, then runs
// them to append filled-in lines to ZN_formtarget. S_doparseform writes the codes and flags the
// picture; Zarn_pp_formline reads them with one cursor while a second, f, moves through the
// picture text in step. The field codes share state: FMT_VALUE picks the argument and width, the
// FIT codes measure how much of it to use, and the padding, copying, ellipsis and chopping codes
// act on that measurement, so the order they are emitted in matters. Output goes through S_out,
// whose position becomes the target's real length only in S_close_target.
ZN_START_EXTERN_C

/* $: */
const char *ZN_chopset = " \n-";

// Some codes are followed by one operand word: FMT_TEXT and FMT_SKIPBLANKS by a byte count,
// FMT_VALUE by the field width, both numeric codes by flags, and FMT_EMPTYLINE by a repeat word.
// The compiler and the run loop must agree on this, or the reader takes an operand for a code.
enum {
    FMT_END = 0, FMT_LINEBEGIN, FMT_TEXT, FMT_SKIPBLANKS, FMT_VALUE, FMT_FIT,
    FMT_FITCHOP, FMT_PADLEFT, FMT_PADHALF, FMT_COPY, FMT_CHOPVALUE, FMT_ALLLINES,
    FMT_NUMERIC, FMT_ENDLINE, FMT_EMPTYLINE, FMT_ELLIPSIS, FMT_NUMERICZERO, FMT_ONELINE
};

// Flags for the operand of the numeric codes. The low eight bits hold the number of digits after
// the point, so "@##.##" carries 256 + 2 = 258; the caret bit is added for a ^ field.
#define FMT_NUM_POINT 256
#define FMT_NUM_CARET 512

#define S_CURHINTS (ZN_curcop ? CopHINTS_get(ZN_curcop) : 0)
// When this is set, the run loop ignores the UTF-8 flags of the target, the picture and the
// values, and measures fields in bytes.
#define S_IN_BYTES ((S_CURHINTS & 0x8) != 0)

/* the codes live behind the text, word aligned */
static inline STRLEN S_codes_offset(STRLEN len)
{
    // The result is one to four bytes past len, never len itself, so the NUL after the text
    // survives: len 5 gives 8, and len 8 gives 12.
    return len + 4 - (len % 4);
}

/* ---- compiling a picture ---- */

/* Compiles the picture in place.  Counts are kept in whole words: a long
 * literal run must not wrap. */
static void S_doparseform(SV *sv)
{
    STRLEN len;
    char *s = Zarn_sv_pvn_force_flags(sv, &len, SV_GMAGIC);
    if (!len)
        Zarn_croak("Null picture in formline");
    char *const send = s + len;

    // Room for the worst case, as the emitting code has no bounds checks. A ^ field can take ten
    // words: PADLEFT, TEXT and its count, VALUE and its width, FITCHOP, a pad code, COPY, ELLIPSIS
    // and CHOPVALUE. The twelve cover the first LINEBEGIN, the final text and END. Any code added
    // to a field must be counted here.
    UV maxops = 12;
    for (const char *p = s; p <= send; p++)
        if (*p == '\n' || *p == '@' || *p == '^')
            maxops += 10;
    // Keeps maxops * sizeof(U32) within 32 bits.
    if (maxops > 0x3FFFFFFF)
        Zarn_croak("panic: memory wrap");

    U32 *const ops = (U32 *)Zarn_safesysmalloc(maxops * sizeof(U32));
    /* the scan blanks each ~ in place; a picture that is refused must keep
     * them so that every later use is refused too */
    char *const orig = (char *)Zarn_safesysmalloc(len);
    Copy(s, orig, len, char);
    U32 *fpc = ops;
    U32 *linepc = fpc;
    char *base = s;
    // Length of the current run of trailing blanks. Anything that is not a blank resets it, so at
    // a line end it tells how much of the literal text to leave out.
    I32 skipspaces = 0;
    bool noblank = FALSE, repeat = FALSE, postspace = FALSE, unchopnum = FALSE;

    *fpc++ = FMT_LINEBEGIN;
    // The scan includes the NUL at send, which acts as the line end of a picture without a final
    // newline.
    while (s <= send) {
        const char c = *s++;
        switch (c) {
        default:
            skipspaces = 0;
            continue;
        case '~':
            // The second ~ of a pair is blanked here and counted as a blank on the next turn, so
            // both tildes keep their columns in the line.
            if (*s == '~') {
                repeat = TRUE;
                *s = ' ';
            }
            noblank = TRUE;
            s[-1] = ' ';
            /* FALLTHROUGH */
        case ' ':
        case '\t':
            skipspaces++;
            continue;
        case 0:
            if (s < send) {
                skipspaces = 0;
                continue;
            }
            /* FALLTHROUGH */
        case '\n': {
            const bool terminator = s > send;
            // Trailing blanks are stepped over rather than copied. For "ab  " and a newline, the
            // distance from base is 4 and skipspaces is 2, which gives TEXT 2, SKIPBLANKS 2,
            // ENDLINE.
            const STRLEN text = (STRLEN)(s - 1 - base) - (STRLEN)skipspaces;
            if (text) {
                if (postspace)
                    *fpc++ = FMT_PADLEFT;
                *fpc++ = FMT_TEXT;
                *fpc++ = (U32)text;
            }
            postspace = FALSE;
            if (terminator) {
                *fpc++ = FMT_SKIPBLANKS;
                *fpc++ = (U32)skipspaces + 1;
            } else {
                if (skipspaces) {
                    *fpc++ = FMT_SKIPBLANKS;
                    *fpc++ = (U32)skipspaces;
                }
                *fpc++ = FMT_ENDLINE;
            }
            // A plain @# field is not used up by printing and always marks its line as non-empty,
            // so repeating until the line is empty would go on for ever. The text is restored and
            // both buffers are freed first, because Zarn_die does not come back here.
            if (unchopnum && repeat) {
                Copy(orig, send - len, len, char);
                Zarn_safesysfree(orig);
                Zarn_safesysfree(ops);
                Zarn_die("Repeated format line will never terminate (~~ and @#)");
            }
            // The operand is the distance from this line's LINEBEGIN, but the run loop only tests
            // whether it is zero. It is never zero for a repeated line.
            if (noblank) {
                *fpc++ = FMT_EMPTYLINE;
                *fpc = repeat ? (U32)(fpc - linepc + 1) : 0;
                fpc++;
            }
            // A newline that ends the picture opens no further line, so no LINEBEGIN is emitted
            // and the line count stays right.
            if (s < send) {
                linepc = fpc;
                *fpc++ = FMT_LINEBEGIN;
                noblank = repeat = unchopnum = FALSE;
                base = s;
                skipspaces = 0;
                continue;
            }
            s = send + 1;
            continue;
        }
        case '@':
        case '^': {
            const bool ischop = c == '^';
            // The previous field left its right-hand padding pending. It has to be written before
            // this field's FMT_VALUE replaces fieldsize.
            if (postspace) {
                *fpc++ = FMT_PADLEFT;
                postspace = FALSE;
            }
            const STRLEN text = (STRLEN)(s - 1 - base);
            if (text) {
                *fpc++ = FMT_TEXT;
                *fpc++ = (U32)text;
            }
            // base now points at the @ or ^ itself, so the widths computed as s - base count that
            // character: "@<<<" is four wide.
            base = s - 1;
            *fpc++ = FMT_VALUE;
            U32 *const widthp = fpc++;
            if (*s == '*') {
                s++;
                *widthp = 2;
                if (ischop) {
                    *fpc++ = FMT_ONELINE;
                    *fpc++ = FMT_CHOPVALUE;
                } else {
                    *fpc++ = FMT_ALLLINES;
                }
            } else if (*s == '#' || (*s == '.' && s[1] == '#')
                       || (*s == '0' && s[1] == '#')) {
                const U32 code = *s == '0' ? FMT_NUMERICZERO : FMT_NUMERIC;
                if (*s == '0')
                    s++;
                U32 flags = ischop ? FMT_NUM_CARET : 0;
                while (*s == '#')
                    s++;
                if (*s == '.') {
                    const char *const f = ++s;
                    while (*s == '#')
                        s++;
                    // For "@##.##" f points just after the dot and s - f is 2, while the width
                    // stored below is 6, counting the @ and the dot.
                    flags |= FMT_NUM_POINT | (U32)((s - f) & 255);
                }
                *widthp = (U32)(s - base);
                *fpc++ = code;
                *fpc++ = flags;
                if (!ischop)
                    unchopnum = TRUE;
            } else {
                // A > field is padded before the copy, a < field after it, and a | field half
                // before and the rest after. Padding on the right is only noted in postspace and
                // emitted once more text or another field follows, since blanks at a line end
                // would be trimmed anyway.
                U32 prespace = 0;
                bool ismore = FALSE;
                if (*s == '>') {
                    while (*++s == '>')
                        ;
                    prespace = FMT_PADLEFT;
                } else if (*s == '|') {
                    while (*++s == '|')
                        ;
                    prespace = FMT_PADHALF;
                    postspace = TRUE;
                } else {
                    while (*s == '<')
                        s++;
                    postspace = TRUE;
                }
                // The three dots count towards the field width, so "@<<..." can show six
                // characters of the value.
                if (*s == '.' && s[1] == '.' && s[2] == '.') {
                    s += 3;
                    ismore = TRUE;
                }
                *widthp = (U32)(s - base);
                *fpc++ = ischop ? FMT_FITCHOP : FMT_FIT;
                if (prespace)
                    *fpc++ = prespace;
                *fpc++ = FMT_COPY;
                if (ismore)
                    *fpc++ = FMT_ELLIPSIS;
                if (ischop)
                    *fpc++ = FMT_CHOPVALUE;
            }
            base = s;
            skipspaces = 0;
            continue;
        }
        }
    }
    *fpc++ = FMT_END;
    Zarn_safesysfree(orig);

    const STRLEN words = (STRLEN)(fpc - ops);
    const STRLEN off = S_codes_offset(len);
    // SvCUR is left alone, so the codes stay out of the string's visible length. Growing may move
    // the buffer, which is why s, send and base are not used after this.
    char *const pv = SvGROW(sv, off + words * sizeof(U32) + 4);
    Copy(ops, pv + off, words * sizeof(U32), char);
    Zarn_safesysfree(ops);
    Zarn_sv_magic(sv, NULL, ZARN_MAGIC_fm, NULL, 0);
    SvFLAGS(sv) |= SVpfm_COMPILED;
}

/* ---- running the codes ---- */

/* S_num_overflow: the value does not fit the field */
static bool S_num_overflow(NV value, I32 fldsize, I32 frcsize)
{
    NV pwr = 1;
    NV eps = 0.5;
    // A minus sign and the point each take a column. A width of 6 with flags 258 leaves 6 - 1 - 2
    // = 3 integer digits, so the limit is 1000.
    I32 intsize = fldsize - (value < 0 ? 1 : 0);
    if (frcsize & FMT_NUM_POINT)
        intsize--;
    frcsize &= ~(FMT_NUM_POINT | FMT_NUM_CARET);
    intsize -= frcsize;
    while (intsize-- > 0)
        pwr *= 10.0;
    while (frcsize-- > 0)
        eps /= 10.0;
    // eps is half a unit in the last printed digit, so a value that only overflows once rounded is
    // caught: with two decimals and a limit of 1000, 999.996 + 0.005 passes it.
    if (value >= 0)
        return value + eps >= pwr;
    return value - eps <= -pwr;
}

/* The output: an offset into the target's buffer, grown before every
 * write so a wide character can never run past its end. */
typedef struct {
    SV *sv;
    // Byte offset of the next write. It runs ahead of SvCUR while the codes run.
    STRLEN pos;
    // Byte offset where the current line starts; trimming and dropping an empty line go back no
    // further than this.
    STRLEN linemark;
    bool utf8;
} S_out;

// Makes room for need bytes plus a closing NUL and returns the write position. The buffer may
// move, so a pointer taken from it earlier must not be used after this call. The extra quarter
// keeps a long run of small writes from growing it each time.
static char *S_room(S_out *o, STRLEN need)
{
    const STRLEN want = o->pos + need + 1;
    if (want < o->pos)
        Zarn_croak("panic: memory wrap");
    if (SvLEN(o->sv) < want)
        Zarn_sv_grow(o->sv, want + want / 4);
    return SvPVX(o->sv) + o->pos;
}

static void S_put_blanks(S_out *o, I32 n)
{
    if (n <= 0)
        return;
    char *const t = S_room(o, (STRLEN)n);
    memset(t, ' ', (size_t)n);
    o->pos += (STRLEN)n;
}

static void S_put_fill(S_out *o, I32 n, char ch)
{
    if (n <= 0)
        return;
    char *const t = S_room(o, (STRLEN)n);
    memset(t, ch, (size_t)n);
    o->pos += (STRLEN)n;
}

/* makes the target UTF-8, keeping the line start on the same character */
static void S_upgrade_target(S_out *o)
{
    if (o->utf8)
        return;
    // Each byte of 0x80 or above becomes two bytes in UTF-8, so linemark moves on by the number of
    // such bytes before it: a mark at 5 with two of them becomes 7. They must be counted before
    // the upgrade rewrites the buffer.
    const U8 *const p = (const U8 *)SvPVX(o->sv);
    STRLEN high = 0;
    for (STRLEN i = 0; i < o->linemark; i++)
        if (p[i] >= 0x80)
            high++;
    // The upgrade converts only SvCUR bytes, so the pending output has to be brought into the
    // string's length first.
    SvCUR_set(o->sv, o->pos);
    SvPVX(o->sv)[o->pos] = '\0';
    Zarn_sv_utf8_upgrade(o->sv);
    o->pos = SvCUR(o->sv);
    o->linemark += high;
    o->utf8 = TRUE;
}

/* appends len bytes of s, upgrading byte text for a UTF-8 target; control
 * characters become blanks when blank_controls */
static void S_put_text(S_out *o, const char *s, STRLEN len, bool s_utf8, bool blank_controls)
{
    if (s_utf8 && !o->utf8)
        S_upgrade_target(o);
    if (o->utf8 && !s_utf8) {
        // A byte grows to two at most, hence len * 2. For example 0xE9 is written as 0xC3 0xA9.
        char *t = S_room(o, len * 2);
        for (STRLEN i = 0; i < len; i++) {
            const U8 ch = (U8)s[i];
            if (ch >= 0x80) {
                *t++ = (char)(0xC0 | (ch >> 6));
                *t++ = (char)(0x80 | (ch & 0x3F));
            } else {
                *t++ = (blank_controls && ch < 32) ? ' ' : (char)ch;
            }
        }
        o->pos = (STRLEN)(t - SvPVX(o->sv));
        return;
    }
    char *const t = S_room(o, len);
    for (STRLEN i = 0; i < len; i++) {
        const U8 ch = (U8)s[i];
        t[i] = (blank_controls && ch < 32) ? ' ' : (char)ch;
    }
    o->pos += len;
}

// Makes the written bytes part of the string and adds this run's lines to the count kept in the
// target's IV slot. Both ways out of the run loop need it, or the output would stay beyond the old
// length.
static void S_close_target(S_out *o, I32 lines)
{
    SV *const t = o->sv;
    S_room(o, 0);
    SvPVX(t)[o->pos] = '\0';
    SvCUR_set(t, o->pos);
    if (o->utf8)
        SvUTF8_on(t);
    SvIVX(t) += lines;
}

static inline STRLEN S_skip(const char *s, bool utf8)
{
    return utf8 ? ZN_utf8skip[*(const U8 *)s] : 1;
}

/* number of characters in [from, to) */
static I32 S_chars(const char *from, const char *to, bool utf8)
{
    if (!utf8)
        return (I32)(to - from);
    I32 n = 0;
    while (from < to) {
        from += S_skip(from, TRUE);
        n++;
    }
    return n;
}

/* The line-break characters: the current value of $:, read afresh (the
 * scalar may have been replaced as a glob's) and copied, as a tied
 * argument's fetch could change it part way. */
static const char *S_chopset(void)
{
    GV *const gv = Zarn_gv_fetchpvn_flags(":", 1, GV_NOTQUAL, SVt_PV);
    SV *const sv = gv && isGV_with_GP(gv) ? GvSV(gv) : NULL;
    if (!sv)
        return ZN_chopset;
    if (!SvOK(sv))
        return "";
    return SvPVX(Zarn_sv_2mortal(Zarn_newSVsv(sv)));
}

OP *Zarn_pp_formline(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    SV *tmpForm = *++MARK;
    const bool in_bytes = S_IN_BYTES;

    /* a tied picture may hand back a new buffer on every read: compile a
     * copy rather than trust codes left behind a fetched value */
    if (SvGMAGICAL(tmpForm))
        tmpForm = Zarn_sv_mortalcopy(tmpForm);

    if (!SvMAGICAL(tmpForm) || !(SvFLAGS(tmpForm) & SVpfm_COMPILED)) {
        if (SvREADONLY(tmpForm)) {
            SvREADONLY_off(tmpForm);
            S_doparseform(tmpForm);
            SvREADONLY_on(tmpForm);
        } else {
            S_doparseform(tmpForm);
        }
    }

    S_out out;
    out.sv = ZN_formtarget;
    // The line count is kept in the IV slot beside the string, so the target needs a type that
    // holds both.
    if (SvTYPE(out.sv) < SVt_PVIV)
        Zarn_sv_upgrade(out.sv, SVt_PVIV);
    {
        STRLEN tlen;
        (void)SvPV_force(out.sv, tlen);
        out.pos = tlen;
    }
    out.utf8 = SvUTF8(out.sv) && !in_bytes;
    out.linemark = out.pos;
    {
        STRLEN plen;
        const char *const p = SvPV_const(tmpForm, plen);
        (void)p;
        (void)S_room(&out, (in_bytes ? plen : plen * 3) + 1);
    }

    STRLEN plen = SvCUR(tmpForm);
    const bool f_utf8 = SvUTF8(tmpForm) && !in_bytes;
    const char *f = SvPVX(tmpForm);
    const char *const codes = SvPVX(tmpForm) + S_codes_offset(plen);
    STRLEN ci = 0;
// Copies the word out with memcpy, as the codes sit in a char buffer, and moves the code cursor
// on.
#define NEXT_WORD() (memcpy(&word, codes + ci, sizeof(U32)), ci += sizeof(U32), word)

    const char *const chopset = S_chopset();
    const bool chopspace_set = strchr(chopset, ' ') != NULL;
    bool chopspace = chopspace_set;
    I32 lines = 0;
    bool gotsome = FALSE;
    SV *sv = NULL;
    const char *item = NULL;
    STRLEN itemlen = 0;         /* the whole value, bytes */
    I32 itemsize = 0;           /* the measured part, characters */
    STRLEN itembytes = 0;       /* the measured part, bytes */
    bool item_utf8 = FALSE;
    const char *chophere = NULL;
    I32 fieldsize = 0;
    U32 word;

    for (;;) {
        const U32 code = NEXT_WORD();
        switch (code) {
        case FMT_LINEBEGIN:
            out.linemark = out.pos;
            lines++;
            gotsome = FALSE;
            break;

        case FMT_TEXT: {
            const U32 n = NEXT_WORD();
            S_put_text(&out, f, n, f_utf8, FALSE);
            f += n;
            break;
        }

        case FMT_SKIPBLANKS:
            f += NEXT_WORD();
            break;

        case FMT_VALUE: {
            const U32 w = NEXT_WORD();
            f += w;
            fieldsize = (I32)w;
            // With the arguments used up, the remaining fields take ZN_sv_no and the run goes on
            // after a warning.
            if (MARK < SP) {
                sv = *++MARK;
            } else {
                sv = &ZN_sv_no;
                Zarn_ck_warner(packWARN(WARN_SYNTAX), "Not enough format arguments");
            }
            break;
        }

        case FMT_FIT:
        case FMT_FITCHOP: {
            item = SvPV_const(sv, itemlen);
            item_utf8 = SvUTF8(sv) && !in_bytes;
            const char *const iend = item + itemlen;
            const I32 total = S_chars(item, iend, item_utf8);
            const char *s = item;
            if (code == FMT_FIT) {
                // Cuts by characters, not bytes, then ends the shown part early at a newline. Any
                // byte of 32 or above, a blank included, makes the line count as non-empty.
                I32 n = total < fieldsize ? total : fieldsize;
                const char *cut = item;
                for (I32 i = 0; i < n; i++)
                    cut += S_skip(cut, item_utf8);
                chophere = cut;
                while (s < cut) {
                    if (*s == '\n')
                        break;
                    if ((U8)*s & ~31)
                        gotsome = TRUE;
                    s += S_skip(s, item_utf8);
                }
                itembytes = (STRLEN)(s - item);
                itemsize = S_chars(item, s, item_utf8);
                break;
            }
            if (total <= fieldsize) {
                chophere = iend;
                while (s < iend) {
                    if (*s == '\r') {
                        chophere = s;
                        break;
                    }
                    if ((U8)*s & ~31)
                        gotsome = TRUE;
                    s += S_skip(s, item_utf8);
                }
                itembytes = (STRLEN)(chophere - item);
                itemsize = S_chars(item, chophere, item_utf8);
                break;
            }
            const char *fend = item;
            for (I32 i = 0; i < fieldsize; i++)
                fend += S_skip(fend, item_utf8);
            chophere = fend;
            // Finds the last place to break within the width, or cuts at the width if there is
            // none. One character past the field is looked at when it is a space, so a word that
            // exactly fills the field stays whole. With the default break set and a width of 8,
            // "hello world" breaks at 5 and leaves "world" for the next ^ field.
            while (s < fend || (s == fend && s < iend && isSPACE(*s))) {
                if (isSPACE(*s)) {
                    if (chopspace)
                        chophere = s;
                    if (*s == '\r')
                        break;
                } else {
                    if ((U8)*s & ~31)
                        gotsome = TRUE;
                    // A break character that is not a space stays on this line, so "well-known" in
                    // 7 columns gives "well-". The test for NUL is needed because strchr would
                    // match the set's own terminator.
                    if (*s && strchr(chopset, *s))
                        chophere = s + S_skip(s, item_utf8);
                }
                s += S_skip(s, item_utf8);
            }
            itembytes = (STRLEN)(chophere - item);
            itemsize = S_chars(item, chophere, item_utf8);
            break;
        }

        // Writes whatever the item leaves unused, on the left or the right depending on whether it
        // runs before or after FMT_COPY. Taking n off fieldsize keeps a later pad code from
        // writing the same blanks again.
        case FMT_PADLEFT: {
            const I32 n = fieldsize - itemsize;
            if (n) {
                fieldsize -= n;
                S_put_blanks(&out, n);
            }
            break;
        }

        case FMT_PADHALF:
            if (itemsize != fieldsize) {
                // An odd blank goes to the right: width 9 with a 4-character item puts 2 blanks
                // here and leaves fieldsize 7, so the later PADLEFT adds 3.
                const I32 n = (fieldsize - itemsize) / 2;
                fieldsize -= n;
                S_put_blanks(&out, n);
            }
            break;

        case FMT_COPY:
            S_put_text(&out, item, itembytes, item_utf8, TRUE);
            break;

        case FMT_CHOPVALUE: {
            const char *s = chophere;
            if (chopspace)
                while (s < item + itemlen && isSPACE(*s))
                    s++;
            // The value itself is shortened, so the next ^ field on the same variable carries on
            // from there. SvSETMAGIC lets a magical variable see the change.
            if (s > item && SvPOK(sv)) {
                Zarn_sv_chop(sv, s);
                SvSETMAGIC(sv);
            }
            break;
        }

        case FMT_ONELINE:
        case FMT_ALLLINES: {
            // Keeps leading blanks of the following line from being chopped along with this one.
            if (code == FMT_ONELINE)
                chopspace = FALSE;
            item = SvPV_const(sv, itemlen);
            item_utf8 = SvUTF8(sv) && !in_bytes;
            if (!itemlen)
                break;
            gotsome = TRUE;
            chophere = item + itemlen;
            STRLEN copy = itemlen;
            // For "a", newline, "b", newline, the inner newline adds a line and the last is
            // dropped, as the picture's own line end supplies it. The one-line form stops at the
            // first newline and sets chophere just after it.
            for (STRLEN i = 0; i < itemlen; i++) {
                if (item[i] != '\n')
                    continue;
                if (code == FMT_ONELINE) {
                    copy = i;
                    chophere = item + i + 1;
                    break;
                }
                if (i + 1 == itemlen)
                    copy = i;
                else
                    lines++;
            }
            S_put_text(&out, item, copy, item_utf8, FALSE);
            break;
        }

        case FMT_NUMERIC:
        case FMT_NUMERICZERO: {
            const U32 flags = NEXT_WORD();
            // An undefined value in a ^# field prints as blanks and leaves gotsome alone, which
            // lets a ~~ line with such fields come to an end.
            if ((flags & FMT_NUM_CARET) && !SvOK(sv)) {
                S_put_blanks(&out, fieldsize);
                break;
            }
            gotsome = TRUE;
            const NV value = SvNV(sv);
            if (S_num_overflow(value, fieldsize, (I32)flags)) {
                S_put_fill(&out, fieldsize, '#');
                break;
            }
            const char *fmt;
            if (code == FMT_NUMERICZERO)
                fmt = (flags & FMT_NUM_POINT) ? "%#0*.*f" : "%0*.*f";
            else
                fmt = (flags & FMT_NUM_POINT) ? "%#*.*f" : "%*.*f";
            const int prec = (int)(flags & 255);
            const bool local = ZN_numeric_standard && (S_CURHINTS & HINT_LOCALE);
            if (local)
                Zarn_set_numeric_local();
            char digits[ZN_NV_TEXT_MAX];
            const int n = Zarn_nv_fixed(value, prec, (flags & FMT_NUM_POINT) != 0, digits);
            // Builds the same layout as the printf formats from unsigned digits: -5 in a
            // zero-filled field of 5 becomes "-0005". The numeric locale is put back on this path
            // and on the snprintf path below.
            if (n >= 0) {
                /* right-justified, zeros after the sign for the 0 form */
                const bool neg = signbit(value);
                const STRLEN len = (STRLEN)n + neg;
                const STRLEN width = fieldsize > 0 && (STRLEN)fieldsize > len ? (STRLEN)fieldsize : len;
                char *t = S_room(&out, width);
                const char pad = code == FMT_NUMERICZERO ? '0' : ' ';
                if (neg && pad == '0')
                    *t++ = '-';
                memset(t, pad, width - len);
                t += width - len;
                if (neg && pad == ' ')
                    *t++ = '-';
                memcpy(t, digits, (size_t)n);
                out.pos += width;
                if (local)
                    Zarn_set_numeric_standard();
                break;
            }
            // The first call only measures, so the buffer is grown before anything is written.
            const int need = snprintf(NULL, 0, fmt, (int)fieldsize, prec, value);
            if (need > 0) {
                char *const t = S_room(&out, (STRLEN)need);
                snprintf(t, (size_t)need + 1, fmt, (int)fieldsize, prec, value);
                out.pos += (STRLEN)need;
            }
            if (local)
                Zarn_set_numeric_standard();
            break;
        }

        case FMT_ENDLINE: {
            f++;
            char *const p = SvPVX(out.sv);
            // Stops at linemark, so blanks that were in the target before this line are kept.
            while (out.pos > out.linemark && p[out.pos - 1] == ' ')
                out.pos--;
            *S_room(&out, 1) = '\n';
            out.pos++;
            break;
        }

        case FMT_EMPTYLINE: {
            const U32 repeat = NEXT_WORD();
            // Going back to linemark removes the newline too, as ENDLINE ran before this code, and
            // the line is taken off the count.
            if (!gotsome) {
                out.pos = out.linemark;
                lines--;
            } else if (repeat) {
                // Closes the output, drops the arguments and returns the op's first operand, so
                // they are evaluated again and the picture runs once more, appending to the same
                // target. This ends when the line comes out empty.
                S_close_target(&out, lines);
                ZN_stack_sp = ORIGMARK;
                return cLISTOP->op_first;
            }
            break;
        }

        case FMT_ELLIPSIS: {
            const char *s = chophere;
            const char *const iend = item + itemlen;
            if (chopspace)
                while (s < iend && isSPACE(*s))
                    s++;
            // Only blanks, or nothing, are left of the value, so nothing was cut off and no dots
            // are due.
            if (s >= iend)
                break;
            const I32 n = fieldsize - itemsize;
            if (n) {
                fieldsize -= n;
                S_put_blanks(&out, n);
            }
            char *const p = SvPVX(out.sv);
            /* three characters back, so a wide character is never split */
            STRLEN at = out.pos;
            for (int k = 0; k < 3 && at > 0; k++) {
                at--;
                if (out.utf8)
                    while (at > 0 && ((U8)p[at] & 0xC0) == 0x80)
                        at--;
            }
            STRLEN end = out.pos;
            // If the field ends in three blanks, the dots move back to touch the last word:
            // "hello" padded to 10 becomes "hello...  ", and end keeps the full width. Otherwise
            // they replace the last three characters; when those took more than three bytes, end
            // shrinks to just after the dots.
            if (out.pos - at == 3) {
                if (memcmp(p + at, "   ", 3) == 0)
                    while (at > 0 && isSPACE(p[at - 1]))
                        at--;
            } else {
                end = at + 3;
            }
            out.pos = at;
            memcpy(S_room(&out, 3), "...", 3);
            out.pos = end > at + 3 ? end : at + 3;
            break;
        }

        case FMT_END:
            S_close_target(&out, lines);
            SP = ORIGMARK;
            XPUSHs(&ZN_sv_yes);
            RETURN;

        default:
            break;
        }
    }
#undef NEXT_WORD
}

ZN_END_EXTERN_C

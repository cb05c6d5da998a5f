/* hparser.cpp: the HTML tokenizer.  It classifies a character stream fed
 * in chunks of any size into events; whatever cannot be classified yet is
 * held back and joined to the next chunk.  Events go to p->report.
 */
#include "hparser.h"

// Splits input into tags, comments, declarations, text and other events, and keeps its place
// between chunks. parse joins a new chunk to the text left in p->buf, locks the string and runs
// parse_buf, which picks a recognising step by the character after '<'. A step reports once its
// markup is complete; until then it asks for more input, and the markup is scanned again from its
// start with the next chunk. literal_mode and ms change how the loop reads what follows. A NULL
// chunk leads to S_parse_eof, which settles the leftovers and resets the record for another
// document.
ZN_START_EXTERN_C

const char *const event_id_str[EVENT_COUNT] = {
    "declaration", "comment", "start", "end", "text", "process",
    "start_document", "end_document", "default"
};

#define S_ HCTYPE_SPACE
#define F_ (HCTYPE_NAME_FIRST | HCTYPE_NAME_CHAR)
#define N_ HCTYPE_NAME_CHAR
#define W_ HCTYPE_NOT_SPACE_GT
#define A_ HCTYPE_NOT_SPACE_EQ_GT
/* word characters are everything but space and '>'; attribute-word ones
 * also exclude '=' */
#define WA (W_ | A_)
// Indexed by byte value. Bytes from 128 up count as word characters but not as name characters, so
// a name read under strict_names or xml_mode stops at the first of them.
const unsigned char hctype[256] = {
    WA, WA, WA, WA, WA, WA, WA, WA, WA, S_, S_, WA, S_, S_, WA, WA,
    WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA,
    S_, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA|N_, WA|N_, WA,
    WA|N_, WA|N_, WA|N_, WA|N_, WA|N_, WA|N_, WA|N_, WA|N_, WA|N_, WA|N_, WA|F_, WA, WA, W_, 0, WA,
    WA, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_,
    WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA, WA, WA, WA, WA|F_,
    WA, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_,
    WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA|F_, WA, WA, WA, WA, WA,
#define ROW16 WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA, WA
    ROW16, ROW16, ROW16, ROW16, ROW16, ROW16, ROW16, ROW16,
#undef ROW16
};
#undef S_
#undef F_
#undef N_
#undef W_
#undef A_
#undef WA

/* literal elements: content up to the matching end tag is text */
static const struct { const char *name; STRLEN len; bool cdata; } literal_mode_elem[] = {
    { "script", 6, true }, { "style", 5, true }, { "xmp", 3, true }, { "iframe", 6, true },
    { "plaintext", 9, true }, { "title", 5, false }, { "textarea", 8, false },
};
#define N_LITERAL (sizeof(literal_mode_elem) / sizeof(literal_mode_elem[0]))

/* ASCII letters of S lower-cased against the lower-case NAME */
static bool S_name_eq_lc(const char *s, const char *name, STRLEN len)
{
    // The caller must make sure that len bytes are readable at s.
    STRLEN i;
    for (i = 0; i < len; i++)
        if (toLOWER(s[i]) != name[i])
            return false;
    return true;
}

/* ---- token arrays: in place, moving to the heap for markup with many
 * parts; heap arrays go on the save stack, so that a handler that dies
 * does not leak them ---- */

typedef struct {
    token_pos_t *t;
    int n, cap;
    bool scoped;
} toks_t;

// Doubles the array, to at least 8 places: the 16 of parse_start become 32, then 64. The outgrown
// array is not freed here, since the first one is a local and later ones wait on the save stack.
static void tokens_grow(toks_t *tk)
{
    int cap = tk->cap * 2;
    token_pos_t *nt;
    if (cap < 8)
        cap = 8;
    Newx(nt, cap, token_pos_t);
    Copy(tk->t, nt, tk->n, token_pos_t);
    // One scope per array is enough, opened at the first growth. TOKS_DONE closes it, so a path on
    // which the array may have grown must pass through TOKS_DONE before returning.
    if (!tk->scoped) {
        ENTER;
        tk->scoped = true;
    }
    SAVEFREEPV(nt);
    tk->t = nt;
    tk->cap = cap;
}

static inline void tok_push(toks_t *tk, const char *b, const char *e)
{
    if (tk->n == tk->cap)
        tokens_grow(tk);
    tk->t[tk->n].beg = b;
    tk->t[tk->n].end = e;
    tk->n++;
}

#define TOKS(name, size) \
    token_pos_t name##_space[size]; \
    toks_t name = { name##_space, 0, size, false }
#define TOKS_DONE(tk) do { if ((tk).scoped) LEAVE; } while (0)
#define REPORT(ev, b, e, tk) p->report(p, ev, b, e, utf8, (tk).t, (tk).n, self)

/* the first '>' not inside a quoted stretch; a quote opens one only after
 * a space or '=' */
static const char *skip_until_gt(const char *s, const char *end)
{
    char quote = 0;
    // Starting as a space lets a quote in the first position open a stretch. In a="x>y"> the first
    // '>' is passed over, while the apostrophe in it's> follows a letter and opens nothing.
    char prev = ' ';
    for (; s < end; prev = *s++) {
        if (quote) {
            if (*s == quote)
                quote = 0;
        }
        else if (*s == '>')
            return s;
        else if ((*s == '"' || *s == '\'') && (isHSPACE(prev) || prev == '='))
            quote = *s;
    }
    return end;
}

// Works out the state anew over all open sections, because after a pop the outer keywords must
// take effect again. ms only rises during the walk, so the highest-ranked keyword at any depth
// wins; with no section open the result is MS_NONE.
static void marked_section_update(PSTATE *p)
{
    int ms = MS_NONE;
    if (p->ms_stack) {
        I32 i, j;
        for (i = 0; i <= Zarn_av_len(p->ms_stack); i++) {
            SV **rv = Zarn_av_fetch(p->ms_stack, i, 0);
            AV *kws;
            if (!rv || !SvROK(*rv))
                continue;
            kws = (AV *)SvRV(*rv);
            for (j = 0; j <= Zarn_av_len(kws); j++) {
                SV **kw = Zarn_av_fetch(kws, j, 0);
                const char *k;
                if (!kw)
                    continue;
                k = SvPV_nolen(*kw);
                if (strEQ(k, "include") && ms < MS_INCLUDE) ms = MS_INCLUDE;
                else if (strEQ(k, "rcdata") && ms < MS_RCDATA) ms = MS_RCDATA;
                else if (strEQ(k, "cdata") && ms < MS_CDATA) ms = MS_CDATA;
                else if (strEQ(k, "ignore") && ms < MS_IGNORE) ms = MS_IGNORE;
            }
        }
    }
    p->ms = ms;
    p->is_cdata = ms == MS_CDATA;
}

static void S_ms_pop(PSTATE *p)
{
    if (p->ms_stack)
        SvREFCNT_dec(Zarn_av_pop(p->ms_stack));
    marked_section_update(p);
}

/* ---- recognising steps: each answers the position after the markup,
 * BEG itself ("need more input") or NULL ("not markup") ---- */

static const char *parse_start(PSTATE *p, const char *beg, const char *end, U32 utf8, SV *self)
{
    const bool strict = p->strict_names || p->xml_mode;
    const bool empty_ok = p->xml_mode || p->empty_element_tags;
    // r starts as beg, so leaving early through done asks for more input. No event has been
    // reported by then, so scanning the tag again repeats none.
    const char *s = beg + 1, *r = beg;
    bool empty = false;
    // Token 0 is the tag name, followed by a name and a value for each attribute. <a b=1 c> gives
    // a, b, 1, c and a null pair, five in all. The value of an eighth attribute is the 17th token
    // and makes the array grow.
    TOKS(tk, 16);
#define EMPTY_END(q) (empty_ok && *(q) == '/' && (q) + 1 < end && (q)[1] == '>')
#define NEED_MORE_AT_END do { if (s == end) goto done; } while (0)

    while (s < end && (strict ? isHNAME_CHAR(*s) : isHNOT_SPACE_GT(*s)) && !EMPTY_END(s))
        s++;
    tok_push(&tk, beg + 1, s);
    while (s < end && isHSPACE(*s))
        s++;
    NEED_MORE_AT_END;
    for (;;) {
        const char *nb = s;
        // A '/' without '>' after it falls through. In loose mode it starts an attribute name; in
        // strict mode it ends the loop and the tag is refused.
        if (empty_ok && *s == '/') {
            if (s + 1 == end)
                goto done;
            if (s[1] == '>')
                break;
        }
        if (!(strict ? isHNAME_FIRST(*s) : isHNOT_SPACE_GT(*s)))
            break;
        s++;
        while (s < end && (strict ? isHNAME_CHAR(*s) : isHNOT_SPACE_EQ_GT(*s)) && !EMPTY_END(s))
            s++;
        NEED_MORE_AT_END;
        tok_push(&tk, nb, s);
        while (s < end && isHSPACE(*s))
            s++;
        NEED_MORE_AT_END;
        if (*s == '=') {
            s++;
            while (s < end && isHSPACE(*s))
                s++;
            NEED_MORE_AT_END;
            // For <a b=> the value is an empty range, which differs from the null pair given to an
            // attribute without '='.
            if (*s == '>') {
                tok_push(&tk, s, s);
                break;
            }
            if (*s == '"' || *s == '\'' || (*s == '`' && p->backquote)) {
                // The token includes both quotes. A space or '>' between them does not end the
                // value.
                const char q = *s, *vb = s++;
                while (s < end && *s != q)
                    s++;
                NEED_MORE_AT_END;
                s++;
                tok_push(&tk, vb, s);
            }
            else {
                const char *vb = s;
                // With empty_ok, <a b=x/> gives the value x and an empty element; without it the
                // value is x/.
                while (s < end && isHNOT_SPACE_GT(*s) && !EMPTY_END(s))
                    s++;
                NEED_MORE_AT_END;
                tok_push(&tk, vb, s);
            }
            while (s < end && isHSPACE(*s))
                s++;
            NEED_MORE_AT_END;
        }
        else
            tok_push(&tk, NULL, NULL);
    }
    if (empty_ok && *s == '/') {
        s++;
        NEED_MORE_AT_END;
        empty = true;
    }
    // Something that fits no attribute stands before the '>', such as the quote in <a "b"> under
    // strict_names. NULL makes parse_buf take the '<' as text.
    if (*s != '>') {
        r = NULL;
        goto done;
    }
    s++;
    REPORT(E_START, beg, s, tk);
    if (empty) {
        // An empty element gets a zero-length end event right after its start, with the tag name
        // as its one token, and does not enter literal mode.
        p->report(p, E_END, s, s, utf8, tk.t, 1, self);
    }
    else if (!p->xml_mode) {
        const STRLEN len = (STRLEN)(tk.t[0].end - tk.t[0].beg);
        size_t i;
        for (i = 0; i < N_LITERAL; i++) {
            if (literal_mode_elem[i].len == len && S_name_eq_lc(tk.t[0].beg, literal_mode_elem[i].name, len)) {
                // The pointer goes to the static table, not to the tag in the input, so it stays
                // valid when later chunks replace that text.
                p->literal_mode = literal_mode_elem[i].name;
                p->is_cdata = literal_mode_elem[i].cdata;
                break;
            }
        }
    }
    r = s;
done:
    TOKS_DONE(tk);
    return r;
#undef EMPTY_END
#undef NEED_MORE_AT_END
}

// Expects "</" at beg and one more readable character, which parse_buf ensures by waiting for
// three. At most one token goes into the two places, so the array cannot grow and the returns need
// no TOKS_DONE.
static const char *parse_end(PSTATE *p, const char *beg, const char *end, U32 utf8, SV *self)
{
    const bool strict = p->strict_names || p->xml_mode;
    const char *s = beg + 2;
    TOKS(tk, 2);
    if (strict ? isHNAME_FIRST(*s) : isHNOT_SPACE_GT(*s)) {
        const char *nb = s++;
        while (s < end && (strict ? isHNAME_CHAR(*s) : isHNOT_SPACE_GT(*s)))
            s++;
        tok_push(&tk, nb, s);
        // With strict_end only space may stand before the '>', so </a b> is not markup. Otherwise
        // everything up to an unquoted '>' is skipped.
        if (p->strict_end) {
            while (s < end && isHSPACE(*s))
                s++;
            if (s == end)
                return beg;
            if (*s != '>')
                return NULL;
        }
        else {
            s = skip_until_gt(s, end);
            if (s == end)
                return beg;
        }
        s++;
        REPORT(E_END, beg, s, tk);
        return s;
    }
    // No name follows "</", as in </> or, under strict_names, </1>. That is reported as a comment,
    // or left as text with strict_comment.
    if (p->strict_comment)
        return NULL;
    {
        const char *gt = skip_until_gt(s, end);
        if (gt == end)
            return beg;
        tok_push(&tk, s, gt);
        REPORT(E_COMMENT, beg, gt + 1, tk);
        return gt + 1;
    }
}

static const char *parse_comment(PSTATE *p, const char *beg, const char *end, U32 utf8, SV *self)
{
    const char *s = beg + 4, *r = beg;
    TOKS(tk, 4);
    if (p->strict_comment) {
        // Each "--" switches between inside and outside, and '>' counts only outside. <!-- a -- --
        // b --> gives two tokens, " a " and " b "; what stands between the comments is skipped.
        bool inside = true;
        const char *cb = s;
        while (s < end) {
            if (inside) {
                if (*s == '-') {
                    if (s + 1 == end)
                        break;
                    if (s[1] == '-') {
                        tok_push(&tk, cb, s);
                        inside = false;
                        s += 2;
                        continue;
                    }
                }
                s++;
            }
            else if (*s == '>') {
                s++;
                REPORT(E_COMMENT, beg, s, tk);
                r = s;
                break;
            }
            else if (*s == '-') {
                if (s + 1 == end)
                    break;
                if (s[1] == '-') {
                    inside = true;
                    s += 2;
                    cb = s;
                    continue;
                }
                s++;
            }
            else
                s++;
        }
    }
    else if (p->no_dash_dash_comment_end) {
        const char *gt = (const char *)memchr(s, '>', (size_t)(end - s));
        if (gt) {
            tok_push(&tk, s, gt);
            REPORT(E_COMMENT, beg, gt + 1, tk);
            r = gt + 1;
        }
    }
    else {
        // The search starts after the opening dashes, so <!--> is not closed by them. In <!--x--->
        // the first pair of the run is followed by '-', so the scan moves on by one and the
        // comment text is x-.
        while (s + 1 < end) {
            if (s[0] == '-' && s[1] == '-') {
                const char *q = s + 2;
                while (q < end && isHSPACE(*q))
                    q++;
                if (q == end)
                    break;
                if (*q == '>') {
                    tok_push(&tk, beg + 4, s);
                    REPORT(E_COMMENT, beg, q + 1, tk);
                    r = q + 1;
                    break;
                }
            }
            s++;
        }
    }
    TOKS_DONE(tk);
    return r;
}

// Reads the keywords between "<![" and the next '[', skipping "--" comments among them. <![ CDATA
// [ pushes a list holding cdata on ms_stack. NULL sends parse_decl to its comment fallback.
static const char *parse_marked_section(PSTATE *p, const char *beg, const char *end, U32 utf8, SV *self)
{
    const char *s = beg + 3;
    AV *kws = NULL;
    while (s < end && isHSPACE(*s))
        s++;
    while (s < end) {
        if (isHNAME_FIRST(*s)) {
            const char *kb = s;
            SV *kw;
            char *k;
            STRLEN i;
            while (s < end && isHNAME_CHAR(*s))
                s++;
            // The word may be cut off here, so it is not stored but read again in full with the
            // next chunk.
            if (s == end)
                break;
            kw = Zarn_newSVpvn(kb, (STRLEN)(s - kb));
            for (k = SvPVX(kw), i = 0; i < SvCUR(kw); i++)
                k[i] = toLOWER(k[i]);
            if (utf8)
                SvUTF8_on(kw);
            if (!kws)
                kws = Zarn_newAV();
            Zarn_av_push(kws, kw);
            while (s < end && isHSPACE(*s))
                s++;
        }
        else if (*s == '-') {
            if (s + 1 == end)
                break;
            if (s[1] != '-')
                goto not_markup;
            s += 2;
            while (s + 1 < end && !(s[0] == '-' && s[1] == '-'))
                s++;
            if (s + 1 >= end)
                break;
            s += 2;
            while (s < end && isHSPACE(*s))
                s++;
        }
        else if (*s == '[') {
            s++;
            if (!kws)
                kws = Zarn_newAV();
            // A section without keywords counts as include.
            if (Zarn_av_len(kws) < 0)
                Zarn_av_push(kws, newSVpvs("include"));
            if (!p->ms_stack)
                p->ms_stack = Zarn_newAV();
            // The stack takes over the one reference to kws, so this path must not release it,
            // unlike the two exits below.
            Zarn_av_push(p->ms_stack, Zarn_newRV_noinc((SV *)kws));
            marked_section_update(p);
            p->report(p, E_NONE, beg, s, utf8, NULL, 0, self);
            return s;
        }
        else
            goto not_markup;
    }
    SvREFCNT_dec((SV *)kws);
    return beg;
not_markup:
    SvREFCNT_dec((SV *)kws);
    return NULL;
}

// In ordinary mode doctype and DocType match too; with xml_mode or case_sensitive the upper-case
// spelling is required.
static bool S_decl_keyword(PSTATE *p, const char *s, STRLEN len)
{
    static const char *const kw[] = { "DOCTYPE", "ENTITY" };
    int i;
    for (i = 0; i < 2; i++) {
        STRLEN j;
        if (strlen(kw[i]) != len)
            continue;
        for (j = 0; j < len; j++) {
            const char c = (p->xml_mode || p->case_sensitive) ? s[j] : toUPPER(s[j]);
            if (c != kw[i][j])
                break;
        }
        if (j == len)
            return true;
    }
    return false;
}

static const char *parse_decl(PSTATE *p, const char *beg, const char *end, U32 utf8, SV *self)
{
    const char *s = beg + 2, *r = beg;
    TOKS(tk, 8);
    if (*s == '-') {
        if (s + 1 == end)
            return beg;
        if (s[1] == '-')
            return parse_comment(p, beg, end, utf8, self);
        goto fallback;
    }
    if (*s == '[') {
        if (p->marked_sections) {
            const char *m = parse_marked_section(p, beg, end, utf8, self);
            if (m)
                return m;
        }
        goto fallback;
    }
    if (*s == '>') {
        tok_push(&tk, s, s);
        REPORT(E_COMMENT, beg, s + 1, tk);
        return s + 1;
    }
    if (isALPHA(*s)) {
        const char *kb = s;
        while (s < end && isHNAME_CHAR(*s))
            s++;
        if (s == end)
            return beg;
        if (!S_decl_keyword(p, kb, (STRLEN)(s - kb)))
            goto fallback;
        // The keyword is token 0. Quoted strings with their quotes, "--" comments with their
        // dashes, and plain words follow, so <!DOCTYPE html> gives DOCTYPE and html.
        tok_push(&tk, kb, s);
        for (;;) {
            while (s < end && isHSPACE(*s))
                s++;
            if (s == end)
                goto done;
            if (*s == '"' || *s == '\'' || (*s == '`' && p->backquote)) {
                const char q = *s, *b = s++;
                while (s < end && *s != q)
                    s++;
                if (s == end)
                    goto done;
                s++;
                tok_push(&tk, b, s);
            }
            else if (*s == '-') {
                const char *b = s;
                if (s + 1 == end)
                    goto done;
                if (s[1] != '-') {
                    // The array may have grown, so its scope is closed here, and the jump skips
                    // the TOKS_DONE at fallback; a second LEAVE would end a scope of the caller.
                    TOKS_DONE(tk);
                    goto fallback_clean;
                }
                s += 2;
                while (s + 1 < end && !(s[0] == '-' && s[1] == '-'))
                    s++;
                if (s + 1 >= end)
                    goto done;
                s += 2;
                tok_push(&tk, b, s);
            }
            else if (*s == '>') {
                s++;
                REPORT(E_DECLARATION, beg, s, tk);
                r = s;
                goto done;
            }
            else {
                const char *b = s;
                while (s < end && isHNOT_SPACE_GT(*s))
                    s++;
                if (s == end)
                    goto done;
                tok_push(&tk, b, s);
            }
        }
    }
fallback:
    TOKS_DONE(tk);
fallback_clean:
    // What is no known declaration becomes a comment up to the first '>', quoted or not: <!foo>
    // gives the comment foo. With strict_comment it is left as text.
    if (p->strict_comment)
        return NULL;
    {
        const char *gt = (const char *)memchr(beg + 2, '>', (size_t)(end - beg - 2));
        token_pos_t t1;
        if (!gt)
            return beg;
        t1.beg = beg + 2;
        t1.end = gt;
        p->report(p, E_COMMENT, beg, gt + 1, utf8, &t1, 1, self);
        return gt + 1;
    }
done:
    TOKS_DONE(tk);
    return r;
}

static const char *parse_process(PSTATE *p, const char *beg, const char *end, U32 utf8, SV *self)
{
    const char *s = beg + 2;
    token_pos_t t1;
    t1.beg = s;
    // In XML style "?>" ends the instruction and the '?' stays out of the token. Otherwise the
    // first '>' ends it and a '?' before it belongs to the token.
    if (p->xml_mode || p->xml_pic) {
        for (; s < end; s++) {
            // The '?' must come after the opening "<?", so <?> is not closed by its own '?'.
            if (*s == '>' && s - 1 >= beg + 2 && s[-1] == '?') {
                t1.end = s - 1;
                p->report(p, E_PROCESS, beg, s + 1, utf8, &t1, 1, self);
                return s + 1;
            }
        }
        return beg;
    }
    s = (const char *)memchr(s, '>', (size_t)(end - s));
    if (!s)
        return beg;
    t1.end = s;
    p->report(p, E_PROCESS, beg, s + 1, utf8, &t1, 1, self);
    return s + 1;
}

/* ---- the tokenizer loop ---- */

void parse_buf(PSTATE *p, const char *beg, const char *end, U32 utf8, SV *self, const char **restp)
{
    // s is the scan position and t the start of what has not been reported. What lies from t on at
    // the end is held back, so t has to move past reported input or the same event would come
    // again.
    const char *s = beg, *t = beg;
    while (!p->eof) {
        if (p->literal_mode) {
            const char *const name = p->literal_mode;
            const STRLEN len = strlen(name);
            // plaintext can be closed by an end tag only with closing_plaintext set; otherwise its
            // text runs to the end of the document.
            const bool can_close = p->closing_plaintext || strNE(name, "plaintext");
            const char *hit = NULL, *gt = NULL;
            while (s < end) {
                const char *lt = (const char *)memchr(s, '<', (size_t)(end - s));
                const char *q;
                if (!lt) {
                    s = end;
                    break;
                }
                q = lt + 1;
                // The length test must come before S_name_eq_lc, which reads len bytes. Space may
                // follow the name, so </script > closes a script while </scripts> does not.
                if (can_close && q < end && *q == '/' && (STRLEN)(end - q - 1) >= len
                    && S_name_eq_lc(q + 1, name, len)) {
                    q += 1 + len;
                    while (q < end && isHSPACE(*q))
                        q++;
                    if (q < end && *q == '>') {
                        hit = lt;
                        gt = q;
                        break;
                    }
                }
                s = lt + 1;
            }
            // Literal content goes out in one piece, so the whole stretch is kept and searched
            // again until its end tag is in view.
            if (!hit)
                break;   /* hold back from t */
            if (hit > t)
                p->report(p, E_TEXT, t, hit, utf8, NULL, 0, self);
            {
                token_pos_t t1;
                t1.beg = hit + 2;
                t1.end = hit + 2 + len;
                p->report(p, E_END, hit, gt + 1, utf8, &t1, 1, self);
            }
            p->literal_mode = NULL;
            p->is_cdata = false;
            s = t = gt + 1;
            continue;
        }
        // In these two states tags are not recognised; the search is for "]]>" alone.
        if (p->ms == MS_CDATA || p->ms == MS_RCDATA) {
            const char *m = s;
            while (m + 2 < end && !(m[0] == ']' && m[1] == ']' && m[2] == '>'))
                m++;
            if (m + 2 >= end)
                break;
            if (m > t)
                p->report(p, E_TEXT, t, m, utf8, NULL, 0, self);
            p->report(p, E_NONE, m, m + 3, utf8, NULL, 0, self);
            // Popped after both reports, so that the text is still reported under the section's
            // own state.
            S_ms_pop(p);
            s = t = m + 3;
            continue;
        }
        /* text up to the next '<' */
        {
            bool again = false;
            // Outside sections memchr can jump straight to '<'. In the other section states "]]>"
            // has to be found as well. A "]]" at the end of a chunk is not lost, because it
            // belongs to the last word, which is kept back below.
            if (p->ms == MS_NONE) {
                const char *lt = (const char *)memchr(s, '<', (size_t)(end - s));
                s = lt ? lt : end;
            }
            else {
                while (s < end && *s != '<') {
                    if (*s == ']' && s + 2 < end && s[1] == ']' && s[2] == '>') {
                        p->report(p, E_TEXT, t, s, utf8, NULL, 0, self);
                        p->report(p, E_NONE, s, s + 3, utf8, NULL, 0, self);
                        S_ms_pop(p);
                        s = t = s + 3;
                        again = true;
                        break;
                    }
                    s++;
                }
            }
            if (again)
                continue;
        }
        if (s > t) {
            if (s < end) {
                p->report(p, E_TEXT, t, s, utf8, NULL, 0, self);
                t = s;
            }
            else {
                /* keep back what may continue in the next chunk: trailing
                 * space, or the last word and the space before it */
                const char *e = end;
                // From "foo bar" this reports "foo" and keeps " bar"; from "foo " it keeps the
                // space. A lone word is kept whole, so an entity split into "&am" and "p;" is
                // joined again.
                if (isHSPACE(e[-1])) {
                    while (e > t && isHSPACE(e[-1]))
                        e--;
                }
                else {
                    while (e > t && !isHSPACE(e[-1]))
                        e--;
                    while (e > t && isHSPACE(e[-1]))
                        e--;
                }
                if (e > t) {
                    p->report(p, E_TEXT, t, e, utf8, NULL, 0, self);
                    t = e;
                }
                break;
            }
        }
        if (s == end || p->eof)
            break;
        // The steps read the character at s + 2 without a test, so three must be present. A final
        // "<a" waits for the next chunk or for S_parse_eof.
        if (end - s < 3)
            break;
        {
            const char c = s[1];
            const char *r;
            if (isHNAME_FIRST(c))
                r = parse_start(p, s, end, utf8, self);
            else if (c == '/')
                r = parse_end(p, s, end, utf8, self);
            else if (c == '!')
                r = parse_decl(p, s, end, utf8, self);
            else if (c == '?')
                r = parse_process(p, s, end, utf8, self);
            else
                r = NULL;
            if (r == s)
                break;
            if (r) {
                s = t = r;
                continue;
            }
            // t stays on the '<', so it leads the text that follows: in "a < b" the text after "a
            // " begins with the '<'.
            s++;   /* the '<' is text */
        }
    }
    *restp = p->eof ? end : t;
}

/* ---- chunks and the end of input ---- */

static void S_parse_eof(PSTATE *p, SV *self)
{
    // Each turn removes one obstacle and runs parse_buf again over what is left: an open literal
    // element, then a comment without a proper end. What still cannot be read becomes a comment or
    // text.
    if (p->buf && SvOK(p->buf)) {
        STRLEN len;
        const char *s = SvPV(p->buf, len);
        const char *const end = s + len;
        const U32 utf8 = SvUTF8(p->buf);
        while (s < end && !p->eof) {
            if (p->literal_mode) {
                const char *const l = p->literal_mode;
                // For these elements the rest is plain text. An unclosed script, style or title is
                // taken as ended instead, and its content is read as markup.
                if (strEQ(l, "plaintext") || strEQ(l, "xmp") || strEQ(l, "iframe") || strEQ(l, "textarea"))
                    break;
                if (strEQ(l, "script") || strEQ(l, "style")) {
                    token_pos_t t1;
                    // The input has no end tag to point at, so the token refers to the static name
                    // and the event covers an empty range.
                    t1.beg = l;
                    t1.end = l + strlen(l);
                    p->report(p, E_END, s, s, 0, &t1, 1, self);
                }
                else
                    p->pending_end_tag = l;
                p->literal_mode = NULL;
                p->is_cdata = false;
                parse_buf(p, s, end, utf8, self, &s);
                continue;
            }
            if (p->strict_comment || *s != '<')
                break;
            if (!p->no_dash_dash_comment_end) {
                // With the flag set, "<!-- a > b" gives the comment " a " and then the text " b".
                // The flag also keeps this branch from running twice, so the loop ends.
                p->no_dash_dash_comment_end = true;
                parse_buf(p, s, end, utf8, self, &s);
                continue;
            }
            // Markup cut off by the end of input, such as "<a hr", becomes a comment holding
            // everything after the '<'. "<3" is not markup and stays text.
            if (s + 1 == end || isHNAME_FIRST(s[1]) || s[1] == '!' || s[1] == '/' || s[1] == '?') {
                token_pos_t t1;
                t1.beg = s + 1;
                t1.end = end;
                p->report(p, E_COMMENT, s, end, utf8, &t1, 1, self);
                s = end;
            }
            break;
        }
        if (s < end && !p->eof)
            p->report(p, E_TEXT, s, end, utf8, NULL, 0, self);
        SvREFCNT_dec(p->buf);
        p->buf = NULL;
    }
    // Pending text has to go out before the end_document event.
    if (p->pend_text && SvOK(p->pend_text))
        flush_pending_text(p, self);
    if (p->ignoring_element) {
        SvREFCNT_dec(p->ignoring_element);
        p->ignoring_element = NULL;
    }
    p->report(p, E_END_DOCUMENT, "", "", 0, NULL, 0, self);
    // The position is reset after the end_document report, which still has the final values. line
    // goes back to 1 only if it was in use; 0 stays 0.
    p->offset = 0;
    if (p->line)
        p->line = 1;
    p->column = 0;
    p->start_document = false;
    p->literal_mode = NULL;
    p->is_cdata = false;
    p->no_dash_dash_comment_end = false;
    p->pending_end_tag = NULL;
    p->ms = MS_NONE;
    if (p->ms_stack)
        Zarn_av_clear(p->ms_stack);
}

static void S_warn_encoding(PSTATE *p, const char *s, STRLEN len, U32 utf8)
{
    const U8 *u = (const U8 *)s;
    if (!(p->utf8_mode || p->argspec_entity_decode == 0
          || (p->argspec_entity_decode == 7 && p->attr_encoded))) {
        // EF BB BF is the UTF-8 byte order mark. In a string already flagged as utf8 the same
        // three bytes appear as six, C3 AF C2 BB C2 BF, because each was encoded once more.
        if (!utf8 && ((len >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
                      || probably_utf8_chunk(s, len)))
            Zarn_warn("Parsing of undecoded UTF-8 will give garbage when decoding entities");
        else if (utf8 && len >= 6 && memcmp(s, "\xC3\xAF\xC2\xBB\xC2\xBF", 6) == 0)
            Zarn_warn("Parsing of undecoded UTF-8 will give garbage when decoding entities");
    }
    if (!utf8) {
        // The four-byte marks are tested first, because FE FF 00 00 also begins with the two-byte
        // mark FE FF.
        if (len >= 4 && (memcmp(s, "\0\0\xFE\xFF", 4) == 0 || memcmp(s, "\xFE\xFF\0\0", 4) == 0))
            Zarn_warn("Parsing of undecoded UTF-32");
        else if (len >= 2 && ((u[0] == 0xFE && u[1] == 0xFF) || (u[0] == 0xFF && u[1] == 0xFE)))
            Zarn_warn("Parsing of undecoded UTF-16");
    }
}

/* what remains of a chunk after REST is held back for the next one */
static void S_keep_rest(PSTATE *p, bool from_buf, const char *beg, const char *end,
                        const char *rest, U32 utf8)
{
    // The scalar is made undefined but kept for reuse; parse tests SvOK to see whether anything is
    // held back.
    if (rest >= end || p->eof) {
        if (p->buf)
            SvOK_off(p->buf);
    }
    else if (from_buf) {
        // rest points into p->buf itself here, so cutting off the front is enough and nothing is
        // copied.
        if (rest != beg)
            Zarn_sv_chop(p->buf, rest);
    }
    else if (p->buf) {
        // rest points into the caller's chunk, so it must be copied. The utf8 flag is set either
        // way, since the buffer may carry the setting of earlier text.
        Zarn_sv_setpvn(p->buf, rest, (STRLEN)(end - rest));
        if (utf8)
            SvUTF8_on(p->buf);
        else
            SvUTF8_off(p->buf);
    }
    else {
        p->buf = Zarn_newSVpvn(rest, (STRLEN)(end - rest));
        if (utf8)
            SvUTF8_on(p->buf);
    }
}

/* leaving the parse of a chunk; when a handler died, the input up to the
 * end of the event it was given is consumed, so that no later parse
 * reports an event twice */
static void S_parse_guard(void *vp)
{
    PSTATE *const p = (PSTATE *)vp;
    SV *const src = p->g_src;
    // Runs on a normal LEAVE as well as after a die. The lock comes off first, because S_keep_rest
    // may change this same scalar.
    if (p->g_readonly)
        SvREADONLY_off(src);
    if (p->g_active) {
        // ev_end counts only if it lies within the current string. Otherwise, as when no event was
        // given out yet, the whole input is kept.
        const char *rest = p->ev_end && p->ev_end >= p->g_beg && p->ev_end <= p->g_end
                           ? p->ev_end : p->g_beg;
        p->g_active = false;
        S_keep_rest(p, p->g_from_buf, p->g_beg, p->g_end, rest, SvUTF8(src));
    }
    p->g_src = NULL;
    SvREFCNT_dec(src);
}

void parse(PSTATE *p, SV *chunk, SV *self)
{
    SV *src;
    STRLEN len;
    const char *beg, *rest;
    U32 utf8;
    bool from_buf;
    if (!p->start_document) {
        p->report(p, E_START_DOCUMENT, "", "", 0, NULL, 0, self);
        p->start_document = true;
    }
    if (!chunk) {
        S_parse_eof(p, self);
        return;
    }
    // In utf8_mode the input must be bytes, so a character above 255 croaks here before the chunk
    // is used.
    if (p->utf8_mode)
        Zarn_sv_utf8_downgrade(chunk, FALSE);
    from_buf = p->buf && SvOK(p->buf);
    if (from_buf) {
        // Held-back text goes in front, so that split markup is seen in one string: "<a hr" and
        // "ef=x>" are scanned as <a href=x>.
        Zarn_sv_catsv(p->buf, chunk);
        src = p->buf;
    }
    else
        src = chunk;
    beg = SvPV(src, len);
    utf8 = SvUTF8(src);
    if (!from_buf && p->offset == 0 && (ZN_dowarn & G_WARN_ON))
        S_warn_encoding(p, beg, len, utf8);
    if (!len)
        return;
    ENTER;
    p->g_active = true;
    p->g_from_buf = from_buf;
    p->g_src = SvREFCNT_inc_simple(src);
    p->g_beg = beg;
    p->g_end = beg + len;
    // A pointer left from an earlier string must not pass for a position in this one.
    p->ev_end = NULL;
    /* handlers must not change the string under the tokenizer */
    p->g_readonly = !SvREADONLY(src);
    if (p->g_readonly)
        SvREADONLY_on(src);
    SAVEDESTRUCTOR_X(S_parse_guard, p);
    parse_buf(p, beg, beg + len, utf8, self, &rest);
    // With g_active off the guard only unlocks the string and drops its count. The rest is stored
    // after LEAVE, when p->buf can be changed again.
    p->g_active = false;
    LEAVE;
    S_keep_rest(p, from_buf, beg, beg + len, rest, utf8);
}

// Fields that were never set are NULL, which SvREFCNT_dec accepts. entity2char is left alone,
// because _alloc_pstate took no count on it.
void free_pstate(PSTATE *p)
{
    int i;
    SvREFCNT_dec(p->buf);
    SvREFCNT_dec(p->pend_text);
    SvREFCNT_dec(p->skipped_text);
    SvREFCNT_dec((SV *)p->ms_stack);
    SvREFCNT_dec(p->bool_attr_val);
    for (i = 0; i < EVENT_COUNT; i++) {
        SvREFCNT_dec(p->handlers[i].cb);
        SvREFCNT_dec(p->handlers[i].argspec);
    }
    SvREFCNT_dec((SV *)p->report_tags);
    SvREFCNT_dec((SV *)p->ignore_tags);
    SvREFCNT_dec((SV *)p->ignore_elements);
    SvREFCNT_dec(p->ignoring_element);
    SvREFCNT_dec(p->tmp);
    p->signature = 0;
    Safefree(p);
}

ZN_END_EXTERN_C

/* hpevent.cpp: turning events into handler calls: the position, the
 * marked-section and tag filters, unbroken text, and the arguments an
 * argspec (compiled once per handler) asks for.
 */
#include "hparser.h"

// Takes each event from the tokenizer, moves the position past its text, and lets the filters and
// then the handler table decide whether it is delivered. Text may be gathered and delivered later
// as one event, through a nested call of report_event. Delivery walks the handler's compiled
// argspec, a byte string of codes, and either calls a callback with the resulting values or pushes
// them onto an array. Compiling an argspec also switches on parser state such as line counting, so
// it has to come before the events it is meant for.
ZN_START_EXTERN_C

enum argcode {
    // Codes are stored as bytes in the compiled argspec and index argname, so both lists must keep
    // the same order. ARG_LITERAL and the flat-array flag have no name and therefore stand after
    // ARG_UNDEF, where the name search ends.
    ARG_SELF = 1, ARG_TOKENS, ARG_TOKENPOS, ARG_TOKEN0, ARG_TAGNAME, ARG_TAG, ARG_ATTR,
    ARG_ATTRARR, ARG_ATTRSEQ, ARG_TEXT, ARG_DTEXT, ARG_IS_CDATA, ARG_SKIPPED_TEXT, ARG_OFFSET,
    ARG_OFFSET_END, ARG_LENGTH, ARG_LINE, ARG_COLUMN, ARG_EVENT, ARG_UNDEF, ARG_LITERAL,
    ARG_FLAG_FLAT_ARRAY
};

static const char *const argname[] = {
    "", "self", "tokens", "tokenpos", "token0", "tagname", "tag", "attr", "@attr", "attrseq",
    "text", "dtext", "is_cdata", "skipped_text", "offset", "offset_end", "length", "line",
    "column", "event", "undef"
};

// Offsets, lengths and columns count characters: a two-byte UTF-8 letter counts as 1, while
// without the flag each byte counts.
static STRLEN S_chars(const char *b, const char *e, U32 utf8)
{
    return utf8 ? Zarn_utf8_length((const U8 *)b, (const U8 *)e) : (STRLEN)(e - b);
}

/* appends bytes B..E (UTF-8 when UTF8) to DST, keeping DST's encoding
 * right when only one side is UTF-8 */
static void S_append(SV *dst, const char *b, const char *e, U32 utf8)
{
    if (utf8 && !SvUTF8(dst))
        Zarn_sv_utf8_upgrade(dst);
    if (SvUTF8(dst) && !utf8) {
        SV *const tmp = Zarn_sv_2mortal(Zarn_newSVpvn(b, (STRLEN)(e - b)));
        Zarn_sv_utf8_upgrade(tmp);
        Zarn_sv_catsv(dst, tmp);
    }
    else
        Zarn_sv_catpvn(dst, b, (STRLEN)(e - b));
}

static void S_lc(SV *sv)
{
    char *s = SvPVX(sv);
    STRLEN i;
    for (i = 0; i < SvCUR(sv); i++)
        s[i] = toLOWER(s[i]);
}

static SV *S_tok(const token_pos_t *t, U32 utf8)
{
    SV *const sv = Zarn_newSVpvn(t->beg, (STRLEN)(t->end - t->beg));
    if (utf8)
        SvUTF8_on(sv);
    return sv;
}

/* entity decoding of a text or attribute value, with utf8_mode's decode
 * and re-encode around it */
static void S_decode_value(PSTATE *p, SV *sv, bool expand_prefix)
{
    if (p->utf8_mode)
        Zarn_sv_utf8_decode(sv);
    decode_entities(sv, p->entity2char, expand_prefix);
    if (p->utf8_mode && SvUTF8(sv))
        Zarn_sv_utf8_encode(sv);
}

static SV *S_attr_value(PSTATE *p, const token_pos_t *name, const token_pos_t *val, U32 utf8)
{
    SV *sv;
    // An attribute without a value gets bool_attr_val or, failing that, its own name as written:
    // for a bare CHECKED the key may be lowercased to "checked" while the value stays "CHECKED".
    if (!val->beg) {
        if (p->bool_attr_val)
            return Zarn_newSVsv(p->bool_attr_val);
        return S_tok(name, utf8);
    }
    {
        const char *b = val->beg, *e = val->end;
        if (e > b && (*b == '"' || *b == '\'' || (*b == '`' && p->backquote))) {
            b++;
            if (e > b && e[-1] == val->beg[0])
                e--;
        }
        sv = Zarn_newSVpvn(b, (STRLEN)(e - b));
        if (utf8)
            SvUTF8_on(sv);
    }
    // Unlike dtext, attribute values are decoded without prefix expansion, so "&ltx" stays as
    // written if the entity table has only "lt".
    if (!p->attr_encoded)
        S_decode_value(p, sv, false);
    return sv;
}

static SV *S_attr_name(PSTATE *p, const token_pos_t *t, U32 utf8)
{
    SV *const sv = S_tok(t, utf8);
    if (!(p->xml_mode || p->case_sensitive))
        S_lc(sv);
    return sv;
}

typedef struct {
    int event;
    const char *beg, *end;
    U32 utf8;
    token_pos_t *tokens;
    int num_tokens;
    SV *self;
    STRLEN offset, line, column;
    U32 spec_utf8;   /* literals take the argspec's UTF-8 flag */
} evinfo_t;

/* the values of one argspec code, appended to AV or pushed on the stack */
static void S_arg(PSTATE *p, const evinfo_t *ev, int code, const char **lit, AV *av, SV ***spp)
{
    SV *arg = NULL;
    int i;
// An array takes over the new reference, while the stack gets a mortal. XPUSHs may move the stack,
// so the pointer is read from spp and written back each time.
#define OUT(v) do { SV *const v_ = (v); \
        if (av) Zarn_av_push(av, v_); \
        else { SV **sp = *spp; XPUSHs(Zarn_sv_2mortal(v_)); *spp = sp; } } while (0)
    switch (code) {
    case ARG_SELF:
        arg = Zarn_newSVsv(ev->self);
        break;
    case ARG_TOKENS:
        if (ev->num_tokens) {
            AV *const t = Zarn_newAV();
            for (i = 0; i < ev->num_tokens; i++) {
                if (ev->tokens[i].beg)
                    Zarn_av_push(t, S_tok(&ev->tokens[i], ev->utf8));
                else if (p->bool_attr_val)
                    Zarn_av_push(t, Zarn_newSVsv(p->bool_attr_val));
                else
                    Zarn_av_push(t, S_tok(&ev->tokens[i - 1], ev->utf8));
            }
            arg = Zarn_newRV_noinc((SV *)t);
        }
        break;
    case ARG_TOKENPOS:
        // The name of a pending end tag lies outside the event's text, so it has no position and
        // the argument is undef. For a start tag with the name a at character 1 and href=x from
        // character 3, the pairs are 1,1 then 3,4 then 8,1.
        if (ev->num_tokens && ev->tokens[0].beg >= ev->beg && ev->tokens[0].beg <= ev->end) {
            AV *const t = Zarn_newAV();
            for (i = 0; i < ev->num_tokens; i++) {
                const token_pos_t *const k = &ev->tokens[i];
                if (k->beg) {
                    Zarn_av_push(t, Zarn_newSViv((IV)S_chars(ev->beg, k->beg, ev->utf8)));
                    Zarn_av_push(t, Zarn_newSViv((IV)S_chars(k->beg, k->end, ev->utf8)));
                }
                else {
                    Zarn_av_push(t, Zarn_newSViv(0));
                    Zarn_av_push(t, Zarn_newSViv(0));
                }
            }
            arg = Zarn_newRV_noinc((SV *)t);
        }
        break;
    case ARG_TOKEN0:
        if (ev->num_tokens)
            arg = S_tok(&ev->tokens[0], ev->utf8);
        break;
    case ARG_TAGNAME:
    case ARG_TAG:
        if (ev->num_tokens) {
            arg = S_tok(&ev->tokens[0], ev->utf8);
            if (!(p->xml_mode || p->case_sensitive))
                S_lc(arg);
            if (code == ARG_TAG && ev->event != E_START) {
                // The string is indexed by event number: E_END is 3 and gives '/', E_PROCESS is 5
                // and gives '?'.
                const char c = "!##/#?#"[ev->event];
                Zarn_sv_insert(arg, 0, 0, &c, 1);
            }
        }
        break;
    case ARG_ATTR:
    case ARG_ATTRSEQ:
        if (ev->event == E_START) {
            HV *hv = code == ARG_ATTR ? Zarn_newHV() : NULL;
            AV *seq = code == ARG_ATTRSEQ ? Zarn_newAV() : NULL;
            // Token 0 is the tag name; attribute names follow at odd places with their values
            // right behind, so a start event needs an odd token count.
            for (i = 1; i < ev->num_tokens; i += 2) {
                SV *const name = S_attr_name(p, &ev->tokens[i], ev->utf8);
                if (seq) {
                    Zarn_av_push(seq, name);
                    continue;
                }
                // The first of several attributes with the same name wins. The hash takes over
                // val, but the reference to name is still held here and must be released.
                if (!Zarn_hv_exists_ent(hv, name, 0)) {
                    SV *const val = S_attr_value(p, &ev->tokens[i], &ev->tokens[i + 1], ev->utf8);
                    Zarn_hv_store_ent(hv, name, val, 0);
                }
                SvREFCNT_dec(name);
            }
            arg = Zarn_newRV_noinc(hv ? (SV *)hv : (SV *)seq);
        }
        break;
    case ARG_ATTRARR:
        // This code can yield several values or none, so it pushes them itself and returns;
        // falling through would add an undef.
        if (ev->event == E_START) {
            for (i = 1; i < ev->num_tokens; i += 2) {
                OUT(S_attr_name(p, &ev->tokens[i], ev->utf8));
                OUT(S_attr_value(p, &ev->tokens[i], &ev->tokens[i + 1], ev->utf8));
            }
        }
        return;
    case ARG_TEXT:
        arg = Zarn_newSVpvn(ev->beg, (STRLEN)(ev->end - ev->beg));
        if (ev->utf8)
            SvUTF8_on(arg);
        break;
    case ARG_DTEXT:
        if (ev->event == E_TEXT) {
            arg = Zarn_newSVpvn(ev->beg, (STRLEN)(ev->end - ev->beg));
            if (ev->utf8)
                SvUTF8_on(arg);
            if (!p->is_cdata)
                S_decode_value(p, arg, true);
        }
        break;
    case ARG_IS_CDATA:
        if (ev->event == E_TEXT)
            arg = Zarn_newSVsv(p->is_cdata ? &ZN_sv_yes : &ZN_sv_no);
        break;
    case ARG_SKIPPED_TEXT:
        if (p->skipped_text) {
            arg = Zarn_newSVsv(p->skipped_text);
            SvCUR_set(p->skipped_text, 0);
        }
        else
            arg = newSVpvs("");
        break;
    case ARG_OFFSET:     arg = Zarn_newSVuv(ev->offset); break;
    // report_event has already advanced p->offset past the event, while ev->offset still holds its
    // start.
    case ARG_OFFSET_END: arg = Zarn_newSVuv(p->offset); break;
    case ARG_LENGTH:     arg = Zarn_newSVuv(S_chars(ev->beg, ev->end, ev->utf8)); break;
    case ARG_LINE:       arg = Zarn_newSVuv(ev->line); break;
    case ARG_COLUMN:     arg = Zarn_newSVuv(ev->column); break;
    case ARG_EVENT:      arg = Zarn_newSVpv(event_id_str[ev->event], 0); break;
    case ARG_UNDEF:      break;
    // A length byte and that many bytes follow the code; lit must be moved past them, or they
    // would be run as codes.
    case ARG_LITERAL: {
        const U8 len = (U8)**lit;
        arg = Zarn_newSVpvn(*lit + 1, len);
        if (ev->spec_utf8)
            SvUTF8_on(arg);
        *lit += 1 + len;
        break;
    }
    default:
        arg = Zarn_newSVpvf("Bad argspec %d", code);
        break;
    }
    if (!arg)
        arg = Zarn_newSV(0);
    OUT(arg);
#undef OUT
}

void flush_pending_text(PSTATE *p, SV *self)
{
    STRLEN len;
    const char *s = SvPV(p->pend_text, len);
    SV *const text = Zarn_sv_2mortal(Zarn_newSVpvn(s, len));
    if (SvUTF8(p->pend_text))
        SvUTF8_on(text);
    // Cleared before the report, so the nested report_event finds nothing pending and does not
    // flush again.
    SvOK_off(p->pend_text);
    /* the text is reported from where it began; everything is put back
     * afterwards, also when the handler dies */
    ENTER;
    SAVEBOOL(p->unbroken_text);
    SAVEBOOL(p->is_cdata);
    Zarn_save_int((int *)&p->offset);
    Zarn_save_int((int *)&p->line);
    Zarn_save_int((int *)&p->column);
    // With this still on, report_event would put the text straight back into pend_text.
    p->unbroken_text = false;
    p->is_cdata = p->pend_text_is_cdata;
    p->offset = p->pend_text_offset;
    p->line = p->pend_text_line;
    p->column = p->pend_text_column;
    s = SvPV(text, len);
    report_event(p, E_TEXT, s, s + len, SvUTF8(text), NULL, 0, self);
    LEAVE;
}

static bool S_hv_has(HV *hv, SV *key)
{
    return hv && Zarn_hv_exists_ent(hv, key, 0);
}

void report_event(PSTATE *p, int event, const char *beg, const char *end, U32 utf8,
                  token_pos_t *tokens, int num_tokens, SV *self)
{
    struct p_handler *h;
    evinfo_t ev;
    const char *codes, *cend;

    if (p->eof)
        return;
    p->ev_end = end;
    ev.event = event;
    ev.beg = beg;
    ev.end = end;
    ev.utf8 = utf8;
    ev.tokens = tokens;
    ev.num_tokens = num_tokens;
    ev.self = self;
    ev.offset = p->offset;
    ev.line = p->line;
    ev.column = p->column;

    // An end tag still owed is reported first, with empty text at this event's start. It is
    // cleared before the nested call, which would otherwise recurse without end. Text and comments
    // leave it pending.
    if (p->pending_end_tag && event != E_TEXT && event != E_COMMENT) {
        token_pos_t t;
        t.beg = p->pending_end_tag;
        t.end = t.beg + strlen(t.beg);
        p->pending_end_tag = NULL;
        report_event(p, E_END, beg, beg, 0, &t, 1, self);
        if (p->eof)
            return;
    }

    {
        // Done before filtering, so that dropped markup still counts toward later positions. Lines
        // are counted only while p->line is nonzero: "a", a newline and "bc" add one line and
        // leave column 2.
        const STRLEN chars = S_chars(beg, end, utf8);
        p->offset += chars;
        if (p->line) {
            const char *s = beg, *nl = NULL;
            while ((s = (const char *)memchr(s, '\n', (size_t)(end - s)))) {
                p->line++;
                nl = s++;
            }
            p->column = nl ? S_chars(nl + 1, end, utf8) : p->column + chars;
        }
    }

    if (event == E_NONE || p->ms == MS_IGNORE)
        goto ignore;

    if (p->report_tags || p->ignore_tags || p->ignore_elements) {
        if (event == E_START || event == E_END) {
            SV *const name = p->tmp;
            Zarn_sv_setpvn(name, tokens[0].beg, (STRLEN)(tokens[0].end - tokens[0].beg));
            if (utf8)
                SvUTF8_on(name);
            else
                SvUTF8_off(name);
            if (!(p->xml_mode || p->case_sensitive))
                S_lc(name);
            // Inside an ignored element only tags of the same name change the depth: a nested
            // start raises 1 to 2, and its end brings it back to 1. The end tag that reaches 0 is
            // itself still dropped.
            if (p->ignoring_element) {
                if (Zarn_sv_eq(p->ignoring_element, name)) {
                    if (event == E_START)
                        p->ignore_depth++;
                    else if (--p->ignore_depth == 0) {
                        SvREFCNT_dec(p->ignoring_element);
                        p->ignoring_element = NULL;
                    }
                }
                goto ignore;
            }
            // Tested before the two tag sets, so a start tag opens the ignored stretch even if
            // report_tags names it. A stray end tag of such an element is dropped without touching
            // the depth.
            if (S_hv_has(p->ignore_elements, name)) {
                if (event == E_START) {
                    p->ignoring_element = Zarn_newSVsv(name);
                    p->ignore_depth = 1;
                }
                goto ignore;
            }
            if (S_hv_has(p->ignore_tags, name))
                goto ignore;
            if (p->report_tags && !S_hv_has(p->report_tags, name))
                goto ignore;
        }
        else if (p->ignoring_element)
            goto ignore;
    }

    h = &p->handlers[event];
    // With no handler at all the event counts as skipped text; a false callback below drops it
    // without recording it.
    if (!h->cb) {
        h = &p->handlers[E_DEFAULT];
        if (!h->cb)
            goto ignore;
    }
    if (SvTYPE(h->cb) != SVt_PVAV && !SvTRUE(h->cb))
        return;

    if (p->unbroken_text && event == E_TEXT) {
        if (!p->pend_text)
            p->pend_text = Zarn_newSV(256);
        // One report carries one is_cdata value, so gathered text of the other kind is sent off
        // first.
        if (SvOK(p->pend_text) && p->is_cdata != p->pend_text_is_cdata)
            flush_pending_text(p, self);
        if (!SvOK(p->pend_text)) {
            p->pend_text_offset = ev.offset;
            p->pend_text_line = ev.line;
            p->pend_text_column = ev.column;
            p->pend_text_is_cdata = p->is_cdata;
            Zarn_sv_setpvn(p->pend_text, "", 0);
            SvUTF8_off(p->pend_text);
        }
        S_append(p->pend_text, beg, end, utf8);
        return;
    }
    // Gathered text goes out before this event to keep document order. Filtered events do not get
    // here, so text on both sides of an ignored tag may join into one.
    if (p->pend_text && SvOK(p->pend_text)) {
        flush_pending_text(p, self);
        if (p->eof)
            return;
    }

    ev.spec_utf8 = h->argspec ? SvUTF8(h->argspec) : 0;
    codes = h->argspec ? SvPVX(h->argspec) : "";
    cend = h->argspec ? codes + SvCUR(h->argspec) : codes;
    if (SvTYPE(h->cb) == SVt_PVAV) {
        AV *const cb = (AV *)h->cb;
        // A flat argspec pushes its values straight onto the handler's array; otherwise each event
        // adds one reference to a new array.
        const bool flat = codes < cend && *codes == ARG_FLAG_FLAT_ARRAY;
        AV *const dest = flat ? cb : Zarn_newAV();
        if (flat)
            codes++;
        while (codes < cend) {
            const int code = (U8)*codes++;
            S_arg(p, &ev, code, &codes, dest, NULL);
        }
        if (!flat)
            Zarn_av_push(cb, Zarn_newRV_noinc((SV *)dest));
    }
    else {
        SV *const cb = h->cb;
        bool method;
        dSP;
        if (codes < cend && *codes == ARG_FLAG_FLAT_ARRAY)
            codes++;
        // A plain string callback whose first argument is self names a method on that object;
        // other callbacks are called directly.
        method = codes < cend && *codes == ARG_SELF && !SvROK(cb);
        ENTER;
        SAVETMPS;
        PUSHMARK(sp);
        while (codes < cend) {
            const int code = (U8)*codes++;
            S_arg(p, &ev, code, &codes, NULL, &sp);
        }
        PUTBACK;
        if (method)
            Zarn_call_method(SvPV_nolen(cb), G_DISCARD | G_EVAL | G_VOID);
        else
            Zarn_call_sv(cb, G_DISCARD | G_EVAL | G_VOID);
        // G_EVAL catches the error here so that the parsing flag can be cleared before the error
        // is raised again; croak does not return.
        if (SvTRUE(GvSV(ZN_errgv))) {
            p->parsing = false;
            p->eof = false;
            Zarn_croak(NULL);
        }
        FREETMPS;
        LEAVE;
    }
    // Skipped text reaches back to the last delivered event, so it is emptied even if the handler
    // did not ask for it.
    if (p->skipped_text)
        SvCUR_set(p->skipped_text, 0);
    return;

ignore:
    if (p->skipped_text) {
        // Pending text came before this markup, so it is delivered first; otherwise its handler
        // would be given later markup as skipped text.
        if (event != E_TEXT && p->pend_text && SvOK(p->pend_text))
            flush_pending_text(p, self);
        S_append(p->skipped_text, beg, end, utf8);
    }
}

// Returns a reference the caller owns, or NULL for undef, which makes report_event fall back to
// the default handler. An array reference yields the array itself, not a copy, so events land in
// the user's own array.
SV *check_handler(SV *h)
{
    SvGETMAGIC(h);
    if (SvROK(h)) {
        SV *const r = SvRV(h);
        if (SvTYPE(r) == SVt_PVCV)
            return Zarn_newSVsv(h);
        if (SvTYPE(r) == SVt_PVAV)
            return SvREFCNT_inc_simple(r);
        Zarn_croak("Only code or array references allowed as handler");
    }
    return SvOK(h) ? Zarn_newSVsv(h) : NULL;
}

SV *argspec_compile(SV *src, PSTATE *p)
{
    STRLEN len;
    const char *s = SvPV(src, len);
    const char *const end = s + len;
    // Mortal, so that it is freed when a croak below leaves the function; the caller gets its own
    // copy at the end.
    SV *const argspec = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    if (SvUTF8(src))
        SvUTF8_on(argspec);
    while (s < end && isHSPACE(*s))
        s++;
    if (s < end && *s == '@') {
        const char *q = s + 1;
        while (q < end && isHSPACE(*q))
            q++;
        if (q < end && *q == '{') {
            const char c = ARG_FLAG_FLAT_ARRAY;
            Zarn_sv_catpvn(argspec, &c, 1);
            s = q + 1;
            while (s < end && isHSPACE(*s))
                s++;
        }
    }
    while (s < end) {
        if (isHNAME_FIRST(*s) || *s == '@') {
            const char *const nb = s++;
            char c;
            int i;
            while (s < end && isHNAME_CHAR(*s))
                s++;
            for (i = 1; i <= ARG_UNDEF; i++)
                if (strlen(argname[i]) == (size_t)(s - nb) && memcmp(argname[i], nb, (size_t)(s - nb)) == 0)
                    break;
            if (i > ARG_UNDEF)
                Zarn_croak("Unrecognized identifier %.*s in argspec", (int)(s - nb), nb);
            c = (char)i;
            Zarn_sv_catpvn(argspec, &c, 1);
            switch (i) {
            case ARG_LINE:
            case ARG_COLUMN:
                // A zero line means no counting, so asking for either value turns it on, starting
                // from 1.
                if (!p->line)
                    p->line = 1;
                break;
            case ARG_SKIPPED_TEXT:
                if (!p->skipped_text)
                    p->skipped_text = newSVpvs("");
                break;
            case ARG_ATTR:
            case ARG_ATTRARR:
                // dtext outranks the attribute arguments in whatever order they are compiled.
                if (p->argspec_entity_decode != ARG_DTEXT)
                    p->argspec_entity_decode = ARG_ATTR;
                break;
            case ARG_DTEXT:
                p->argspec_entity_decode = ARG_DTEXT;
                break;
            }
        }
        else if (*s == '"' || *s == '\'') {
            const char q = *s++, *lb = s;
            char hdr[2];
            while (s < end && *s != q) {
                if (*s == '\\')
                    Zarn_croak("Backslash reserved for literal string in argspec");
                s++;
            }
            if (s == end)
                Zarn_croak("Unterminated literal string in argspec");
            // The length must fit the single length byte: 'ab' is stored as ARG_LITERAL, 2, a, b.
            if (s - lb > 255)
                Zarn_croak("Literal string is longer than 255 chars in argspec");
            hdr[0] = ARG_LITERAL;
            hdr[1] = (char)(U8)(s - lb);
            Zarn_sv_catpvn(argspec, hdr, 2);
            Zarn_sv_catpvn(argspec, lb, (STRLEN)(s - lb));
            s++;
        }
        else
            Zarn_croak("Bad argspec (%s)", s);
        while (s < end && isHSPACE(*s))
            s++;
        if (s < end && *s == '}' && SvCUR(argspec) && SvPVX(argspec)[0] == ARG_FLAG_FLAT_ARRAY) {
            s++;
            while (s < end && isHSPACE(*s))
                s++;
            if (s < end)
                Zarn_croak("Bad argspec: stuff after @{...} (%s)", s);
            break;
        }
        if (s == end)
            break;
        if (*s != ',')
            Zarn_croak("Missing comma separator in argspec");
        s++;
        while (s < end && isHSPACE(*s))
            s++;
    }
    return Zarn_newSVsv(argspec);
}

ZN_END_EXTERN_C

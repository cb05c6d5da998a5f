/* Parser.cpp: the native subs of HTML::Parser (the state record, parse,
 * eof, handlers, options, tag lists) and of HTML::Entities.
 */
#include "hparser.h"

// Ties a hash-based parser object to a native state record and offers parsing, settings and entity
// decoding to scripts. _alloc_pstate must run first: it hangs the record on a scalar in the
// object's hash, and the other parser subs reach it through get_pstate, which croaks if it is
// missing. parse and eof share the parsing and eof flags, so a handler can stop a running parse
// but not start a nested one. boot_HTML__Parser registers the subs, with alias numbers that pick
// the field a shared sub works on.
ZN_START_EXTERN_C

static int magic_free_pstate(SV *sv, MAGIC *mg)
{
    // Runs when the state scalar is freed, so the record's life ends with the scalar that carries
    // it.
    PSTATE *const p = (PSTATE *)mg->mg_ptr;
    (void)sv;
    if (p)
        free_pstate(p);
    mg->mg_ptr = NULL;
    return 0;
}

// The table's address doubles as an identity mark: S_pstate_magic compares against it to tell this
// magic from other extension magic on the same scalar.
static const MGVTBL vtbl_pstate = { 0, 0, 0, 0, magic_free_pstate, 0, 0, 0 };

// A scalar of a type below SVt_PVMG cannot carry magic, so it is turned away before SvMAGIC is
// read. NULL means that no state is attached.
static MAGIC *S_pstate_magic(SV *sv)
{
    MAGIC *mg;
    if (SvTYPE(sv) < SVt_PVMG)
        return NULL;
    for (mg = SvMAGIC(sv); mg; mg = mg->mg_moremagic)
        if (mg->mg_type == ZARN_MAGIC_ext && mg->mg_virtual == &vtbl_pstate)
            return mg;
    return NULL;
}

static HV *S_hash(SV *self)
{
    if (!SvROK(self) || SvTYPE(SvRV(self)) != SVt_PVHV)
        Zarn_croak("Not a reference to a hash");
    return (HV *)SvRV(self);
}

/* the state scalar of a parser object */
static SV *S_state_sv(SV *self)
{
    HV *const hv = S_hash(self);
    SV **svp = Zarn_hv_fetch(hv, "_hparser_xs_state", 17, 0);
    if (!svp)
        Zarn_croak("Can't find '_hparser_xs_state' element in HTML::Parser hash");
    if (!SvROK(*svp))
        Zarn_croak("_hparser_xs_state element is not a reference");
    return SvRV(*svp);
}

// Checks each step from object to record: the hash element, the magic, then the signature. A hash
// that never went through _alloc_pstate croaks here, so callers use the result unchecked.
static PSTATE *get_pstate(SV *self)
{
    SV *const sv = S_state_sv(self);
    MAGIC *const mg = S_pstate_magic(sv);
    PSTATE *p;
    if (!mg || !mg->mg_ptr)
        Zarn_croak("Lost parser state magic");
    p = (PSTATE *)mg->mg_ptr;
    if (p->signature != P_SIGNATURE)
        Zarn_croak("Bad signature in parser state object at %p", (void *)p);
    return p;
}

static void XS_HTML__Parser__alloc_pstate(CV *cv)
{
    dXSARGS;
    HV *hv;
    PSTATE *p;
    SV *sv;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "self");
    hv = S_hash(ST(0));
    // Zeroed memory is the starting state: flags off, no handlers, tag lists or buffers, and no
    // document started.
    Newxz(p, 1, PSTATE);
    p->signature = P_SIGNATURE;
    p->entity2char = Zarn_get_hv("HTML::Entities::entity2char", GV_ADD);
    p->tmp = Zarn_newSV(20);
    p->report = report_event;
    sv = Zarn_newSViv(PTR2IV(p));
    // Length 0 makes the magic keep the pointer itself instead of a copy of the bytes, so
    // magic_free_pstate later receives this same record.
    Zarn_sv_magicext(sv, NULL, ZARN_MAGIC_ext, &vtbl_pstate, (const char *)p, 0);
    SvREADONLY_on(sv);
    // The noinc reference gives the scalar's single count to the hash. When the element goes, the
    // record is freed with it, unless parse or eof holds an extra count.
    Zarn_hv_store(hv, "_hparser_xs_state", 17, Zarn_newRV_noinc(sv), 0);
    XSRETURN_EMPTY;
}

static void S_unset_parsing(void *vp)
{
    ((PSTATE *)vp)->parsing = false;
}

static void XS_HTML__Parser_parse(CV *cv)
{
    dXSARGS;
    SV *self, *chunk, *state;
    PSTATE *p;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "self, chunk");
    self = ST(0);
    chunk = ST(1);
    p = get_pstate(self);
    if (p->parsing)
        Zarn_croak("Parse loop not allowed");
    /* the record stays alive even if a handler empties the object */
    state = SvREFCNT_inc_simple(S_state_sv(self));
    ENTER;
    // Scope entries unwind in reverse order, so S_unset_parsing runs while this count still holds
    // the record. With the two registrations swapped it could write to a freed record.
    SAVEFREESV(state);
    SAVEDESTRUCTOR_X(S_unset_parsing, p);
    p->parsing = true;
    // A code reference is a generator, called for one chunk after another until it returns undef
    // or an empty string, or until a handler calls eof.
    if (SvROK(chunk) && SvTYPE(SvRV(chunk)) == SVt_PVCV) {
        SV *const generator = chunk;
        for (;;) {
            SV *c;
            I32 n;
            ENTER;
            SAVETMPS;
            PUSHMARK(SP);
            PUTBACK;
            // G_EVAL catches a die in the generator, so that the flags can be reset before
            // croak(NULL) raises the same error again.
            n = Zarn_call_sv(generator, G_SCALAR | G_EVAL);
            SPAGAIN;
            c = n > 0 ? POPs : &ZN_sv_undef;
            PUTBACK;
            if (SvTRUE(GvSV(ZN_errgv))) {
                p->parsing = false;
                p->eof = false;
                Zarn_croak(NULL);
            }
            if (SvOK(c) && Zarn_sv_len(c)) {
                // c may be a temporary, so FREETMPS has to wait until parse is done with it.
                parse(p, c, self);
                FREETMPS;
                LEAVE;
                if (p->eof)
                    break;
            }
            else {
                parse(p, NULL, self);
                FREETMPS;
                LEAVE;
                break;
            }
        }
    }
    else
        parse(p, chunk, self);
    LEAVE;
    p->parsing = false;
    if (p->eof) {
        p->eof = false;
        ST(0) = Zarn_sv_newmortal();
    }
    else
        ST(0) = self;
    XSRETURN(1);
}

static void XS_HTML__Parser_eof(CV *cv)
{
    dXSARGS;
    SV *self, *state;
    PSTATE *p;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "self");
    self = ST(0);
    p = get_pstate(self);
    // Inside a handler this just raises the flag; parse_buf tests it before looking for more
    // markup and then drops the rest of the chunk. Outside a parse the end-of-input pass runs at
    // once.
    if (p->parsing)
        p->eof = true;
    else {
        state = SvREFCNT_inc_simple(S_state_sv(self));
        ENTER;
        SAVEFREESV(state);
        SAVEDESTRUCTOR_X(S_unset_parsing, p);
        p->parsing = true;
        parse(p, NULL, self);
        LEAVE;
        p->parsing = false;
        p->eof = false;
    }
    XSRETURN(1);
}

// One body serves thirteen boolean options, and the alias number ix picks the field: xml_mode is
// registered with 3 and so reaches case 3. The former value is returned; without a second argument
// the flag is only read.
static void XS_HTML__Parser_strict_comment(CV *cv)
{
    dXSARGS;
    dXSI32;
    PSTATE *p;
    bool *attr;
    bool old;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "pstate, ...");
    p = get_pstate(ST(0));
    switch (ix) {
    case 1:  attr = &p->strict_comment; break;
    case 2:  attr = &p->strict_names; break;
    case 3:  attr = &p->xml_mode; break;
    case 4:  attr = &p->unbroken_text; break;
    case 5:  attr = &p->marked_sections; break;
    case 6:  attr = &p->attr_encoded; break;
    case 7:  attr = &p->case_sensitive; break;
    case 8:  attr = &p->strict_end; break;
    case 9:  attr = &p->closing_plaintext; break;
    case 10: attr = &p->utf8_mode; break;
    case 11: attr = &p->empty_element_tags; break;
    case 12: attr = &p->xml_pic; break;
    case 13: attr = &p->backquote; break;
    default: Zarn_croak("Unknown boolean attribute (%d)", (int)ix);
    }
    old = *attr;
    if (items > 1)
        *attr = SvTRUE(ST(1));
    ST(0) = old ? &ZN_sv_yes : &ZN_sv_no;
    XSRETURN(1);
}

static void XS_HTML__Parser_boolean_attribute_value(CV *cv)
{
    dXSARGS;
    PSTATE *p;
    SV *old;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "pstate, ...");
    p = get_pstate(ST(0));
    // The old value is copied before its count is dropped below; the stored scalar itself might be
    // freed by the time the caller sees it.
    old = p->bool_attr_val ? Zarn_sv_2mortal(Zarn_newSVsv(p->bool_attr_val)) : &ZN_sv_undef;
    if (items > 1) {
        SvREFCNT_dec(p->bool_attr_val);
        p->bool_attr_val = Zarn_newSVsv(ST(1));
    }
    ST(0) = old;
    XSRETURN(1);
}

// Sets one of three tag lists, chosen by ix. Tags given here replace the former list instead of
// adding to it, and a call without tags removes it. The lists cannot be read back, so any context
// but void croaks.
static void XS_HTML__Parser_ignore_tags(CV *cv)
{
    dXSARGS;
    dXSI32;
    PSTATE *p;
    HV **attr;
    I32 i;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "pstate, ...");
    p = get_pstate(ST(0));
    switch (ix) {
    case 1: attr = &p->report_tags; break;
    case 2: attr = &p->ignore_tags; break;
    case 3: attr = &p->ignore_elements; break;
    default: Zarn_croak("Unknown tag-list attribute (%d)", (int)ix);
    }
    if (GIMME_V != G_VOID)
        Zarn_croak("Can't report tag lists yet");
    if (items == 1) {
        SvREFCNT_dec((SV *)*attr);
        *attr = NULL;
        XSRETURN_EMPTY;
    }
    if (*attr)
        Zarn_hv_clear(*attr);
    else
        *attr = Zarn_newHV();
    for (i = 1; i < items; i++) {
        SV *const sv = ST(i);
        if (SvROK(sv)) {
            AV *av = (AV *)SvRV(sv);
            I32 j;
            if (SvTYPE(av) != SVt_PVAV)
                Zarn_croak("Tag list must be plain scalars and arrays");
            // An array argument is flattened by one level. A reference inside it becomes a key in
            // its string form, and gaps in the array are skipped.
            for (j = 0; j <= Zarn_av_len(av); j++) {
                SV **e = Zarn_av_fetch(av, j, 0);
                if (e)
                    Zarn_hv_store_ent(*attr, *e, Zarn_newSViv(0), 0);
            }
        }
        else
            Zarn_hv_store_ent(*attr, sv, Zarn_newSViv(0), 0);
    }
    XSRETURN_EMPTY;
}

static void XS_HTML__Parser_handler(CV *cv)
{
    dXSARGS;
    PSTATE *p;
    const char *name;
    STRLEN len;
    int event;
    struct p_handler *h;
    SV *old;
    if (items < 2)
        Zarn_croak_xs_usage(cv, "pstate, eventname, ...");
    p = get_pstate(ST(0));
    name = SvPV(ST(1), len);
    for (event = 0; event < EVENT_COUNT; event++)
        if (strlen(event_id_str[event]) == len && memcmp(event_id_str[event], name, len) == 0)
            break;
    if (event == EVENT_COUNT)
        Zarn_croak("No handler for %s events", name);
    h = &p->handlers[event];
    if (!h->cb)
        old = &ZN_sv_undef;
    else if (SvTYPE(h->cb) == SVt_PVAV)
        old = Zarn_sv_2mortal(Zarn_newRV(h->cb));
    else
        old = Zarn_sv_2mortal(Zarn_newSVsv(h->cb));
    if (items > 3) {
        // The new spec is built before the old one is released, so if compiling croaks, the
        // handler keeps its former spec and callback.
        SV *const spec = argspec_compile(ST(3), p);
        SvREFCNT_dec(h->argspec);
        h->argspec = spec;
    }
    if (items > 2) {
        SV *const cb = check_handler(ST(2));
        SvREFCNT_dec(h->cb);
        h->cb = cb;
    }
    ST(0) = old;
    XSRETURN(1);
}

/* ---- HTML::Entities ---- */

static void XS_HTML__Entities_decode_entities(CV *cv)
{
    dXSARGS;
    HV *const e2c = Zarn_get_hv("HTML::Entities::entity2char", 0);
    const I32 gimme = GIMME_V;
    I32 i;
    if (gimme == G_SCALAR && items > 1)
        items = 1;
    for (i = 0; i < items; i++) {
        // When a result is wanted, a copy is decoded and the argument stays as it was. In void
        // context the caller's own string is changed, so a read-only one is refused.
        if (gimme != G_VOID)
            ST(i) = Zarn_sv_2mortal(Zarn_newSVsv(ST(i)));
        else if (SvREADONLY(ST(i)))
            Zarn_croak("Can't inline decode readonly string");
        decode_entities(ST(i), e2c, false);
        SvSETMAGIC(ST(i));
    }
    if (gimme == G_VOID)
        XSRETURN_EMPTY;
    XSRETURN(items);
}

// In-place variant with an entity table given by the caller. An undefined second argument leaves
// e2c NULL, a hash reference supplies the table, and other values croak.
static void XS_HTML__Entities__decode_entities(CV *cv)
{
    dXSARGS;
    SV *string, *entities;
    HV *e2c = NULL;
    bool expand;
    if (items < 2)
        Zarn_croak_xs_usage(cv, "string, entities, ...");
    string = ST(0);
    entities = ST(1);
    expand = items > 2 && SvTRUE(ST(2));
    if (SvREADONLY(string))
        Zarn_croak("Can't inline decode readonly string");
    if (SvOK(entities)) {
        if (SvROK(entities) && SvTYPE(SvRV(entities)) == SVt_PVHV)
            e2c = (HV *)SvRV(entities);
        else
            Zarn_croak("2nd argument must be hash reference");
    }
    decode_entities(string, e2c, expand);
    SvSETMAGIC(string);
    XSRETURN_EMPTY;
}

static void XS_HTML__Entities__probably_utf8_chunk(CV *cv)
{
    dXSARGS;
    STRLEN len;
    const char *s;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "string");
    // The test works on bytes, so the string is first downgraded in place; with FALSE this croaks
    // if a character does not fit in one byte.
    Zarn_sv_utf8_downgrade(ST(0), FALSE);
    s = SvPV(ST(0), len);
    ST(0) = probably_utf8_chunk(s, len) ? &ZN_sv_yes : &ZN_sv_no;
    XSRETURN(1);
}

static void XS_HTML__Entities_UNICODE_SUPPORT(CV *cv)
{
    dXSARGS;
    dXSTARG;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    XSprePUSH;
    PUSHi(1);
    XSRETURN(1);
}

void boot_HTML__Parser(CV *cv)
{
    dXSARGS;
    // Index 0 is unused so that a name's position equals its case number in
    // XS_HTML__Parser_strict_comment. Reordering this list without the switch would make an option
    // set the wrong flag.
    static const char *const opts[] = {
        NULL, "strict_comment", "strict_names", "xml_mode", "unbroken_text", "marked_sections",
        "attr_encoded", "case_sensitive", "strict_end", "closing_plaintext", "utf8_mode",
        "empty_element_tags", "xml_pic", "backquote"
    };
    const char *const file = "Parser.c";
    char name[64];
    int i;
    (void)cv;
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "3.68", 4);
    Zarn_newXS("HTML::Parser::_alloc_pstate", XS_HTML__Parser__alloc_pstate, file);
    Zarn_newXS("HTML::Parser::parse", XS_HTML__Parser_parse, file);
    Zarn_newXS("HTML::Parser::eof", XS_HTML__Parser_eof, file);
    for (i = 1; i <= 13; i++) {
        snprintf(name, sizeof(name), "HTML::Parser::%s", opts[i]);
        Zarn_newXS_alias(name, XS_HTML__Parser_strict_comment, file, NULL, i);
    }
    Zarn_newXS("HTML::Parser::boolean_attribute_value", XS_HTML__Parser_boolean_attribute_value, file);
    Zarn_newXS_alias("HTML::Parser::ignore_tags", XS_HTML__Parser_ignore_tags, file, NULL, 2);
    Zarn_newXS_alias("HTML::Parser::ignore_elements", XS_HTML__Parser_ignore_tags, file, NULL, 3);
    Zarn_newXS_alias("HTML::Parser::report_tags", XS_HTML__Parser_ignore_tags, file, NULL, 1);
    Zarn_newXS("HTML::Parser::handler", XS_HTML__Parser_handler, file);
    Zarn_newXS("HTML::Entities::decode_entities", XS_HTML__Entities_decode_entities, file);
    Zarn_newXS("HTML::Entities::_decode_entities", XS_HTML__Entities__decode_entities, file);
    Zarn_newXS("HTML::Entities::_probably_utf8_chunk", XS_HTML__Entities__probably_utf8_chunk, file);
    Zarn_newXS_flags("HTML::Entities::UNICODE_SUPPORT", XS_HTML__Entities_UNICODE_SUPPORT, file, "", 0);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

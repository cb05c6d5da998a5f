/* Expat.cpp: XML::Parser::Expat, the native half of the XML parser: expat
 * parsers with a callback record each, the program's handlers called for
 * expat's events, input from strings and handles, external entities,
 * error reports and user-defined encoding maps.
 *
 * No exception may unwind through expat's frames: every call into the
 * program from a callback is made under an eval; an error stops the
 * parser and is raised again once expat has returned.
 */
#include "zarn.h"

#include <expat.h>

ZN_START_EXTERN_C

#define BUFSIZE 32768

typedef struct CallbackRecord {
    SV *self_sv;
    XML_Parser parser;          /* the one being fed: a child during an external entity */
    AV *context;
    AV *new_prefixes;
    HV *namespace_table;
    AV *namespace_list;
    U32 element_serial;
    U32 serial_depth;
    U32 serial_capacity;
    U32 *serial_stack;
    U32 skip_until;
    SV *recognized_text;
    const char *delim;
    STRLEN delim_length;
    unsigned namespaces : 1;
    unsigned no_expand : 1;
    unsigned parse_param_ent : 1;
    SV *error;                  /* an exception waiting for expat to return */
    SV *start_sv, *end_sv, *char_sv, *proc_sv, *cmnt_sv, *dflt_sv, *entdcl_sv, *eledcl_sv,
       *attdcl_sv, *doctyp_sv, *doctypfin_sv, *xmldec_sv, *unprsd_sv, *notation_sv,
       *extent_sv, *extfin_sv, *startcd_sv, *endcd_sv;
} CallbackRecord;

/* ---- the registry of live parsers ---- */

typedef struct {
    XML_Parser parser;
    CallbackRecord *rec;
} LiveParser;

static LiveParser *S_live;
static U32 S_nlive, S_maxlive;

static void S_register(XML_Parser p, CallbackRecord *rec)
{
    if (S_nlive == S_maxlive) {
        S_maxlive = S_maxlive ? S_maxlive * 2 : 16;
        Renew(S_live, S_maxlive, LiveParser);
    }
    S_live[S_nlive].parser = p;
    S_live[S_nlive].rec = rec;
    S_nlive++;
}

static void S_unregister(XML_Parser p)
{
    for (U32 i = S_nlive; i-- > 0;)
        if (S_live[i].parser == p) {
            S_live[i] = S_live[--S_nlive];
            return;
        }
}

/* The expat parser a handle argument names; a handle that names no live
 * parser croaks. */
static XML_Parser S_parser(CV *cv, SV *sv, CallbackRecord **recp)
{
    const XML_Parser p = INT2PTR(XML_Parser, SvIV(sv));
    for (U32 i = S_nlive; i-- > 0;)
        if (S_live[i].parser == p) {
            if (recp)
                *recp = S_live[i].rec;
            return p;
        }
    const GV *const gv = CvGV(cv);
    Zarn_croak("XML::Parser::Expat::%s: parser is not a live parser", gv ? GvNAME(gv) : "?");
}

/* ---- memory and text helpers ---- */

static void *S_malloc(size_t n) { return Zarn_safesysmalloc((MEM_SIZE)n); }
static void *S_realloc(void *p, size_t n) { return Zarn_safesysrealloc((Malloc_t)p, (MEM_SIZE)n); }
static void S_free(void *p) { Zarn_safesysfree((Malloc_t)p); }
static const XML_Memory_Handling_Suite ms = {S_malloc, S_realloc, S_free};

static SV *newUTF8SVpv(const char *s, STRLEN len)
{
    SV *const sv = Zarn_newSVpv(s, len);
    SvUTF8_on(sv);
    return sv;
}

static SV *newUTF8SVpvn(const char *s, STRLEN len)
{
    SV *const sv = Zarn_newSV(0);
    Zarn_sv_setpvn(sv, s, len);
    SvUTF8_on(sv);
    return sv;
}

#define mUTF8(s) Zarn_sv_2mortal(newUTF8SVpv((s), 0))
#define mUTF8_or_undef(s) ((s) ? mUTF8(s) : &ZN_sv_undef)

static void S_set_int(CV *cv, SV **dst, IV v)
{
    dXSTARG;
    Zarn_sv_setiv(targ, v);
    SvSETMAGIC(targ);
    *dst = targ;
}

/* ---- calling the program ---- */

/* Calls code with the arguments pushed since the mark, under an eval.  An
 * error is kept and stops the parser: expat must return normally. */
static void S_call(CallbackRecord *cbv, SV *code, I32 flags)
{
    Zarn_call_sv(code, flags | G_EVAL);
    SV *const err = GvSV(ZN_errgv);
    if (err && SvTRUE(err) && !cbv->error) {
        cbv->error = Zarn_newSVsv(err);
        XML_StopParser(cbv->parser, XML_FALSE);
    }
}

/* After expat returned: raise the error a callback left. */
static void S_rethrow(CallbackRecord *cbv)
{
    SV *const e = cbv->error;
    if (!e)
        return;
    cbv->error = NULL;
    Zarn_sv_setsv_flags(GvSV(ZN_errgv), e, 0);
    SvREFCNT_dec(e);
    Zarn_croak(NULL);
}

#define CB_START(cbv) \
    if ((cbv)->error) return; \
    dSP; ENTER; SAVETMPS; PUSHMARK(sp); XPUSHs((cbv)->self_sv)
#define CB_CALL(cbv, code) \
    PUTBACK; S_call((cbv), (code), G_DISCARD); FREETMPS; LEAVE

/* ---- event callbacks ---- */

static void characterData(void *ud, const XML_Char *s, int len)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    CB_START(cbv);
    XPUSHs(Zarn_sv_2mortal(newUTF8SVpvn(s, (STRLEN)len)));
    CB_CALL(cbv, cbv->char_sv);
}

static void processingInstruction(void *ud, const XML_Char *target, const XML_Char *data)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    CB_START(cbv);
    EXTEND(sp, 2);
    PUSHs(mUTF8(target));
    PUSHs(mUTF8(data));
    CB_CALL(cbv, cbv->proc_sv);
}

static void commenthandle(void *ud, const XML_Char *text)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    CB_START(cbv);
    XPUSHs(mUTF8(text));
    CB_CALL(cbv, cbv->cmnt_sv);
}

static void defaulthandle(void *ud, const XML_Char *s, int len)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    CB_START(cbv);
    XPUSHs(Zarn_sv_2mortal(newUTF8SVpvn(s, (STRLEN)len)));
    CB_CALL(cbv, cbv->dflt_sv);
}

static void startCdata(void *ud)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    if (!cbv->startcd_sv)
        return;
    CB_START(cbv);
    CB_CALL(cbv, cbv->startcd_sv);
}

static void endCdata(void *ud)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    if (!cbv->endcd_sv)
        return;
    CB_START(cbv);
    CB_CALL(cbv, cbv->endcd_sv);
}

static const char QuantChar[] = {'\0', '?', '*', '+'};

static SV *generate_model(XML_Content *model)
{
    HV *const hash = Zarn_newHV();
    SV *const obj = Zarn_newRV_noinc((SV *)hash);
    Zarn_sv_bless(obj, Zarn_gv_stashpv("XML::Parser::ContentModel", GV_ADD));
    Zarn_hv_store(hash, "Type", 4, Zarn_newSViv((IV)model->type), 0);
    if (model->quant != XML_CQUANT_NONE && (unsigned)model->quant < 4)
        Zarn_hv_store(hash, "Quant", 5, Zarn_newSVpvn(&QuantChar[model->quant], 1), 0);
    switch (model->type) {
    case XML_CTYPE_NAME:
        Zarn_hv_store(hash, "Tag", 3, newUTF8SVpv(model->name, 0), 0);
        break;
    case XML_CTYPE_MIXED:
    case XML_CTYPE_CHOICE:
    case XML_CTYPE_SEQ:
        if (model->children && model->numchildren) {
            AV *const children = Zarn_newAV();
            for (unsigned i = 0; i < model->numchildren; i++)
                Zarn_av_push(children, generate_model(&model->children[i]));
            Zarn_hv_store(hash, "Children", 8, Zarn_newRV_noinc((SV *)children), 0);
        }
        break;
    default:
        break;
    }
    return obj;
}

static void elementDecl(void *ud, const XML_Char *name, XML_Content *model)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    if (cbv->error) {
        XML_FreeContentModel(cbv->parser, model);
        return;
    }
    dSP;
    ENTER;
    SAVETMPS;
    SV *const cmod = Zarn_sv_2mortal(generate_model(model));
    XML_FreeContentModel(cbv->parser, model);
    PUSHMARK(sp);
    EXTEND(sp, 3);
    PUSHs(cbv->self_sv);
    PUSHs(mUTF8(name));
    PUSHs(cmod);
    CB_CALL(cbv, cbv->eledcl_sv);
}

static void attributeDecl(void *ud, const XML_Char *elname, const XML_Char *attname,
                          const XML_Char *att_type, const XML_Char *dflt, int isrequired)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    CB_START(cbv);
    SV *dfltsv;
    if (dflt) {
        dfltsv = Zarn_sv_2mortal(newUTF8SVpv("'", 1));
        Zarn_sv_catpvn_flags(dfltsv, dflt, (STRLEN)strlen(dflt), 0);
        Zarn_sv_catpvn_flags(dfltsv, "'", 1, 0);
    } else {
        dfltsv = Zarn_sv_2mortal(newUTF8SVpv(isrequired ? "#REQUIRED" : "#IMPLIED", 0));
    }
    EXTEND(sp, 5);
    PUSHs(mUTF8(elname));
    PUSHs(mUTF8(attname));
    PUSHs(mUTF8(att_type));
    PUSHs(dfltsv);
    if (dflt && isrequired)
        PUSHs(&ZN_sv_yes);
    CB_CALL(cbv, cbv->attdcl_sv);
}

static void entityDecl(void *ud, const XML_Char *name, int isparam, const XML_Char *value,
                       int vlen, const XML_Char *base, const XML_Char *sysid,
                       const XML_Char *pubid, const XML_Char *notation)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    (void)base;
    CB_START(cbv);
    EXTEND(sp, 6);
    PUSHs(mUTF8(name));
    PUSHs(value ? Zarn_sv_2mortal(newUTF8SVpvn(value, (STRLEN)vlen)) : &ZN_sv_undef);
    PUSHs(mUTF8_or_undef(sysid));
    PUSHs(mUTF8_or_undef(pubid));
    PUSHs(mUTF8_or_undef(notation));
    if (isparam)
        PUSHs(&ZN_sv_yes);
    CB_CALL(cbv, cbv->entdcl_sv);
}

static void doctypeStart(void *ud, const XML_Char *name, const XML_Char *sysid,
                         const XML_Char *pubid, int has_internal)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    CB_START(cbv);
    EXTEND(sp, 4);
    PUSHs(name ? mUTF8(name) : &ZN_sv_undef);
    PUSHs(mUTF8_or_undef(sysid));
    PUSHs(mUTF8_or_undef(pubid));
    PUSHs(has_internal ? &ZN_sv_yes : &ZN_sv_no);
    CB_CALL(cbv, cbv->doctyp_sv);
}

static void doctypeEnd(void *ud)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    CB_START(cbv);
    CB_CALL(cbv, cbv->doctypfin_sv);
}

static void xmlDecl(void *ud, const XML_Char *version, const XML_Char *encoding, int standalone)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    CB_START(cbv);
    EXTEND(sp, 3);
    PUSHs(mUTF8_or_undef(version));
    PUSHs(mUTF8_or_undef(encoding));
    PUSHs(standalone == -1 ? &ZN_sv_undef : standalone ? &ZN_sv_yes : &ZN_sv_no);
    CB_CALL(cbv, cbv->xmldec_sv);
}

static void unparsedEntityDecl(void *ud, const XML_Char *name, const XML_Char *base,
                               const XML_Char *sysid, const XML_Char *pubid,
                               const XML_Char *notation)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    CB_START(cbv);
    EXTEND(sp, 5);
    PUSHs(mUTF8(name));
    PUSHs(mUTF8_or_undef(base));
    PUSHs(mUTF8_or_undef(sysid));
    PUSHs(mUTF8_or_undef(pubid));
    PUSHs(mUTF8_or_undef(notation));
    CB_CALL(cbv, cbv->unprsd_sv);
}

static void notationDecl(void *ud, const XML_Char *name, const XML_Char *base,
                         const XML_Char *sysid, const XML_Char *pubid)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    CB_START(cbv);
    EXTEND(sp, 4);
    PUSHs(mUTF8(name));
    if (base || sysid || pubid)
        PUSHs(mUTF8_or_undef(base));
    if (sysid || pubid)
        PUSHs(mUTF8_or_undef(sysid));
    if (pubid)
        PUSHs(mUTF8(pubid));
    CB_CALL(cbv, cbv->notation_sv);
}

/* ---- elements, namespaces ---- */

static SV *gen_ns_name(const char *name, HV *table, AV *list)
{
    const char *const bar = strchr(name, '|');
    if (!bar || bar == name)
        return newUTF8SVpv(name, 0);
    SV **const svp = Zarn_hv_fetch(table, name, (I32)(bar - name), 1);
    SV *const ret = newUTF8SVpv(bar + 1, 0);
    if (!svp)
        return ret;
    IV index;
    if (SvOK(*svp)) {
        index = SvIV(*svp);
    } else {
        Zarn_av_push(list, newUTF8SVpv(name, (STRLEN)(bar - name)));
        index = Zarn_av_len(list);
        Zarn_sv_setiv(*svp, index);
    }
    Zarn_sv_setiv(ret, index);
    SvPOK_on(ret);
    return ret;
}

static void S_suspend(CallbackRecord *cbv);
static void S_resume(CallbackRecord *cbv);

static void startElement(void *ud, const XML_Char *name, const XML_Char **atts)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    if (cbv->error)
        return;
    bool skipping = FALSE;
    cbv->element_serial++;
    if (cbv->skip_until) {
        skipping = cbv->element_serial < cbv->skip_until;
        if (!skipping) {
            S_resume(cbv);
            cbv->skip_until = 0;
        }
    }
    if (cbv->serial_depth + 1 >= cbv->serial_capacity) {
        const U32 cap = cbv->serial_capacity + 512;
        if (cap < cbv->serial_capacity)
            Zarn_croak_memory_wrap();
        Renew(cbv->serial_stack, cap, U32);
        cbv->serial_capacity = cap;
    }
    cbv->serial_stack[++cbv->serial_depth] = cbv->element_serial;

    SV *const elname = cbv->namespaces
        ? gen_ns_name(name, cbv->namespace_table, cbv->namespace_list)
        : newUTF8SVpv(name, 0);
    if (!skipping && cbv->start_sv && SvTRUE(cbv->start_sv)) {
        dSP;
        ENTER;
        SAVETMPS;
        PUSHMARK(sp);
        EXTEND(sp, 2);
        PUSHs(cbv->self_sv);
        PUSHs(elname);
        for (; *atts; atts += 2) {
            XPUSHs(Zarn_sv_2mortal(cbv->namespaces
                                   ? gen_ns_name(atts[0], cbv->namespace_table, cbv->namespace_list)
                                   : newUTF8SVpv(atts[0], 0)));
            if (atts[1])
                XPUSHs(mUTF8(atts[1]));
        }
        CB_CALL(cbv, cbv->start_sv);
    }
    Zarn_av_push(cbv->context, elname);
    if (cbv->namespaces)
        Zarn_av_clear(cbv->new_prefixes);
}

static void endElement(void *ud, const XML_Char *name)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    (void)name;
    if (cbv->error)
        return;
    SV *const elname = Zarn_av_pop(cbv->context);
    if (!cbv->serial_depth) {
        /* keep the croak out of expat's frames */
        if (elname != &ZN_sv_undef)
            SvREFCNT_dec(elname);
        cbv->error = Zarn_newSVsv(Zarn_mess("endElement: Start tag serial number stack underflow"));
        XML_StopParser(cbv->parser, XML_FALSE);
        return;
    }
    if (!cbv->skip_until && cbv->end_sv && SvTRUE(cbv->end_sv)) {
        dSP;
        ENTER;
        SAVETMPS;
        PUSHMARK(sp);
        EXTEND(sp, 2);
        PUSHs(cbv->self_sv);
        PUSHs(elname);
        CB_CALL(cbv, cbv->end_sv);
    }
    cbv->serial_depth--;
    if (elname != &ZN_sv_undef)
        SvREFCNT_dec(elname);
}

static void nsStart(void *ud, const XML_Char *prefix, const XML_Char *uri)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    if (cbv->error)
        return;
    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    EXTEND(sp, 3);
    PUSHs(cbv->self_sv);
    PUSHs(mUTF8_or_undef(prefix));
    PUSHs(mUTF8_or_undef(uri));
    PUTBACK;
    Zarn_call_method("NamespaceStart", G_DISCARD | G_EVAL);
    SV *const err = GvSV(ZN_errgv);
    if (err && SvTRUE(err) && !cbv->error) {
        cbv->error = Zarn_newSVsv(err);
        XML_StopParser(cbv->parser, XML_FALSE);
    }
    FREETMPS;
    LEAVE;
}

static void nsEnd(void *ud, const XML_Char *prefix)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    if (cbv->error)
        return;
    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    EXTEND(sp, 2);
    PUSHs(cbv->self_sv);
    PUSHs(mUTF8_or_undef(prefix));
    PUTBACK;
    Zarn_call_method("NamespaceEnd", G_DISCARD | G_EVAL);
    SV *const err = GvSV(ZN_errgv);
    if (err && SvTRUE(err) && !cbv->error) {
        cbv->error = Zarn_newSVsv(err);
        XML_StopParser(cbv->parser, XML_FALSE);
    }
    FREETMPS;
    LEAVE;
}

/* ---- input ---- */

static void append_error(CallbackRecord *cbv, XML_Parser parser, const char *msg)
{
    HV *const obj = (HV *)SvRV(cbv->self_sv);
    SV **const errsv = Zarn_hv_fetch(obj, "ErrorMessage", 12, 0);
    if (!errsv || !SvPOK(*errsv))
        return;
    SV **const ctx = Zarn_hv_fetch(obj, "ErrorContext", 12, 0);
    bool dopos = FALSE;
    if (!msg) {
        msg = XML_ErrorString(XML_GetErrorCode(parser));
        if (!msg)
            msg = "";
        dopos = ctx && SvOK(*ctx);
    }
    Zarn_sv_catpvf(*errsv, "\n%s at line %ld, column %ld, byte %ld%s", msg,
                   (long)XML_GetCurrentLineNumber(parser), (long)XML_GetCurrentColumnNumber(parser),
                   (long)XML_GetCurrentByteIndex(parser), dopos ? ":\n" : "");
    if (dopos) {
        dSP;
        ENTER;
        SAVETMPS;
        PUSHMARK(sp);
        EXTEND(sp, 2);
        PUSHs(cbv->self_sv);
        PUSHs(*ctx);
        PUTBACK;
        const I32 n = Zarn_call_method("position_in_context", G_SCALAR);
        SPAGAIN;
        if (n >= 1) {
            SV *const r = POPs;
            Zarn_sv_catsv_flags(*errsv, r, SV_GMAGIC);
        }
        PUTBACK;
        FREETMPS;
        LEAVE;
    }
}

/* One call of a handle method; croaks with fail unless it leaves one
 * result, which is returned. */
static SV *S_method(SV *handle, const char *meth, SV *a1, SV *a2, const char *fail)
{
    dSP;
    PUSHMARK(sp);
    EXTEND(sp, 3);
    PUSHs(handle);
    if (a1)
        PUSHs(a1);
    if (a2)
        PUSHs(a2);
    PUTBACK;
    const I32 n = Zarn_call_method(meth, G_SCALAR);
    SPAGAIN;
    if (n != 1)
        Zarn_croak("%s", fail);
    SV *const r = POPs;
    PUTBACK;
    return r;
}

static int parse_stream(CallbackRecord *cbv, XML_Parser parser, SV *handle)
{
    int ret = 1;
    ENTER;
    SAVETMPS;
    if (cbv->delim) {
        SV *const line = S_method(handle, "getline", NULL, NULL, "getline method call failed");
        STRLEN len = 0;
        const char *buf = NULL;
        if (SvOK(line)) {
            buf = SvPV(line, len);
            const STRLEN dl = cbv->delim_length;
            if (len > dl + 1 && dl && buf[len - dl - 1] == cbv->delim[0] && buf[len - 1] == '\n'
                && memcmp(buf + len - dl, cbv->delim + 1, dl - 1) == 0)
                len -= dl + 1;
        }
        if (len) {
            void *const b = XML_GetBuffer(parser, (int)len);
            if (!b)
                Zarn_croak("Ran out of memory for input buffer");
            memcpy(b, buf, len);
            ret = XML_ParseBuffer(parser, (int)len, 1);
        }
    } else {
        SV *const bufsv = Zarn_sv_2mortal(Zarn_newSV(0));
        SV *const sizesv = Zarn_sv_2mortal(Zarn_newSViv(BUFSIZE));
        for (;;) {
            ENTER;
            SAVETMPS;
            char *const b = (char *)XML_GetBuffer(parser, BUFSIZE);
            if (!b)
                Zarn_croak("Ran out of memory for input buffer");
            SV *const r = S_method(handle, "read", bufsv, sizesv, "read method call failed");
            if (!SvOK(r))
                Zarn_croak("read error");
            STRLEN n = 0;
            const char *const data = SvOK(bufsv) ? SvPV(bufsv, n) : "";
            if (n > BUFSIZE)
                n = BUFSIZE;    /* a read method that returns more than asked */
            memcpy(b, data, n);
            ret = XML_ParseBuffer(parser, (int)n, n == 0);
            FREETMPS;
            LEAVE;
            if (cbv->error || n == 0 || !ret)
                break;
        }
    }
    FREETMPS;
    LEAVE;
    return ret;
}

static int externalEntityRef(XML_Parser parser, const XML_Char *open, const XML_Char *base,
                             const XML_Char *sysid, const XML_Char *pubid)
{
    CallbackRecord *const cbv = (CallbackRecord *)XML_GetUserData(parser);
    if (!cbv->extent_sv || cbv->error)
        return 0;
    int ret = 0;
    bool parse_done = FALSE;
    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    EXTEND(sp, 4);
    PUSHs(cbv->self_sv);
    PUSHs(mUTF8_or_undef(base));
    PUSHs(sysid ? Zarn_sv_2mortal(Zarn_newSVpv(sysid, 0)) : &ZN_sv_undef);
    if (pubid)
        PUSHs(mUTF8(pubid));
    PUTBACK;
    const I32 count = Zarn_call_sv(cbv->extent_sv, G_SCALAR | G_EVAL);
    SPAGAIN;
    SV *result = count >= 1 ? POPs : NULL;
    PUTBACK;
    SV *err = GvSV(ZN_errgv);
    if (err && SvTRUE(err)) {
        /* the handler died: raised again once expat has returned */
        cbv->error = Zarn_newSVsv(err);
        XML_StopParser(cbv->parser, XML_FALSE);
        FREETMPS;
        LEAVE;
        return 0;
    }
    if (result && SvTYPE(result) != SVt_NULL) {
        SV **const pval = Zarn_hv_fetch((HV *)SvRV(cbv->self_sv), "Parser", 6, 0);
        if (!pval || !SvIOK(*pval)) {
            append_error(cbv, parser, "Can't find parser entry in XML::Parser object");
        } else {
            SvREFCNT_inc(result);
            Zarn_sv_2mortal(result);
            const XML_Parser entpar = XML_ExternalEntityParserCreate(parser, open, 0);
            XML_SetBase(entpar, XML_GetBase(parser));
            S_register(entpar, cbv);
            Zarn_sv_setiv(*pval, PTR2IV(entpar));
            cbv->parser = entpar;
            SPAGAIN;
            PUSHMARK(sp);
            EXTEND(sp, 2);
            PUSHs(*pval);
            PUSHs(result);
            PUTBACK;
            const I32 n = Zarn_call_pv("XML::Parser::Expat::Do_External_Parse", G_SCALAR | G_EVAL);
            SPAGAIN;
            SV *const rv = n >= 1 ? POPs : NULL;
            PUTBACK;
            err = GvSV(ZN_errgv);
            if (err && SvTRUE(err)) {
                ret = 0;
            } else {
                ret = rv ? (int)SvIV(rv) : 0;
                parse_done = TRUE;
            }
            cbv->parser = parser;
            Zarn_sv_setiv(*pval, PTR2IV(parser));
            S_unregister(entpar);
            XML_ParserFree(entpar);
            /* a handler error inside the entity was raised there and caught above */
            if (cbv->error) {
                SvREFCNT_dec(cbv->error);
                cbv->error = NULL;
            }
            if (cbv->extfin_sv && SvTRUE(cbv->extfin_sv)) {
                SPAGAIN;
                PUSHMARK(sp);
                XPUSHs(cbv->self_sv);
                PUTBACK;
                S_call(cbv, cbv->extfin_sv, G_DISCARD);
            }
        }
    }
    err = GvSV(ZN_errgv);
    if (err && SvTRUE(err) && !cbv->error) {
        STRLEN l;
        const char *const m = SvPV(err, l);
        SV *const msg = Zarn_sv_2mortal(Zarn_newSVpvn(m, l));
        /* one line: the report's own position follows */
        char *const s = SvPVX(msg);
        STRLEN ml = SvCUR(msg);
        while (ml && s[ml - 1] == '\n')
            ml--;
        s[ml] = '\0';
        SvCUR_set(msg, ml);
        append_error(cbv, parser, s);
        Zarn_sv_setpvn(err, "", 0);
    }
    if (!ret && !parse_done)
        append_error(cbv, parser, "Handler couldn't resolve external entity");
    FREETMPS;
    LEAVE;
    return ret;
}

/* ---- encodings ---- */

typedef struct {
    U8 min;
    U8 len;
    U16 bmap_start;
    U8 ispfx[32];
    U8 ischar[32];
} PrefixEntry;

typedef struct {
    U16 prefixes_size;
    U16 bytemap_size;
    int firstmap[256];
    PrefixEntry *prefixes;
    U16 *bytemap;
} Encinfo;

/* Looked up each time: the program may replace the hash. */
static HV *S_table(void)
{
    HV *const table = Zarn_get_hv("XML::Parser::Expat::Encoding_Table", 0);
    if (!table)
        Zarn_croak("Can't find XML::Parser::Expat::Encoding_Table");
    return table;
}

static int convert_to_unicode(void *data, const char *seq)
{
    const Encinfo *const enc = (const Encinfo *)data;
    const PrefixEntry *curpfx = enc->prefixes;
    for (int count = 0; count < 4; count++) {
        const U8 b = (U8)seq[count];
        const int d = (int)b - curpfx->min;
        if (d < 0 || (curpfx->len && d >= curpfx->len))
            break;
        const U32 at = (U32)curpfx->bmap_start + (U32)d;
        if (curpfx->ispfx[b >> 3] & (1 << (b & 7))) {
            const U16 next = enc->bytemap[at];
            curpfx = &enc->prefixes[next];
        } else if (curpfx->ischar[b >> 3] & (1 << (b & 7))) {
            return enc->bytemap[at];
        } else {
            break;
        }
    }
    return -1;
}

/* Keeps an error for the parse sub to raise: nothing croaks through
 * expat's frames. */
static int S_enc_fail(CallbackRecord *cbv, const char *msg)
{
    if (cbv && !cbv->error)
        cbv->error = Zarn_newSVsv(Zarn_mess("%s", msg));
    return 0;
}

static int unknownEncoding(void *data, const XML_Char *name, XML_Encoding *info)
{
    CallbackRecord *const cbv = (CallbackRecord *)data;
    char buff[42];
    const size_t namelen = strlen(name);
    if (namelen > 40)
        return 0;
    for (size_t i = 0; i <= namelen; i++) {
        const char c = name[i];
        buff[i] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    }
    HV *const table = Zarn_get_hv("XML::Parser::Expat::Encoding_Table", 0);
    if (!table)
        return S_enc_fail(cbv, "Can't find XML::Parser::Expat::Encoding_Table");
    SV **encinfptr = Zarn_hv_fetch(table, buff, (I32)namelen, 0);
    if (!encinfptr || !SvOK(*encinfptr)) {
        dSP;
        ENTER;
        SAVETMPS;
        PUSHMARK(sp);
        XPUSHs(Zarn_sv_2mortal(Zarn_newSVpvn(buff, namelen)));
        PUTBACK;
        Zarn_call_pv("XML::Parser::Expat::load_encoding", G_DISCARD | G_EVAL);
        SV *const err = GvSV(ZN_errgv);
        if (cbv && err && SvTRUE(err) && !cbv->error)
            cbv->error = Zarn_newSVsv(err);
        FREETMPS;
        LEAVE;
        encinfptr = Zarn_hv_fetch(table, buff, (I32)namelen, 0);
        if (!encinfptr || !SvOK(*encinfptr))
            return 0;
    }
    if (!SvROK(*encinfptr) || !Zarn_sv_derived_from(*encinfptr, "XML::Parser::Encinfo"))
        return S_enc_fail(cbv, "Entry in XML::Parser::Expat::Encoding_Table not an Encinfo object");
    Encinfo *const enc = INT2PTR(Encinfo *, SvIV(SvRV(*encinfptr)));
    if (!enc)
        return 0;       /* freed */
    for (int i = 0; i < 256; i++)
        info->map[i] = enc->firstmap[i];
    info->release = NULL;
    if (enc->prefixes_size) {
        info->data = enc;
        info->convert = convert_to_unicode;
    } else {
        info->data = NULL;
        info->convert = NULL;
    }
    return 1;
}

/* ---- callback switching ---- */

static void S_set(CallbackRecord *cbv, bool on, int which);

enum { H_CHAR, H_PROC, H_CMNT, H_UNPRSD, H_NOTATION, H_EXTENT };

static void S_set(CallbackRecord *cbv, bool on, int which)
{
    const XML_Parser p = cbv->parser;
    switch (which) {
    case H_CHAR: XML_SetCharacterDataHandler(p, on ? characterData : NULL); break;
    case H_PROC: XML_SetProcessingInstructionHandler(p, on ? processingInstruction : NULL); break;
    case H_CMNT: XML_SetCommentHandler(p, on ? commenthandle : NULL); break;
    case H_UNPRSD: XML_SetUnparsedEntityDeclHandler(p, on ? unparsedEntityDecl : NULL); break;
    case H_NOTATION: XML_SetNotationDeclHandler(p, on ? notationDecl : NULL); break;
    case H_EXTENT: XML_SetExternalEntityRefHandler(p, on ? externalEntityRef : NULL); break;
    }
}

#define IS_SET(sv) ((sv) && SvTRUE(sv))

static void S_suspend(CallbackRecord *cbv)
{
    if (IS_SET(cbv->char_sv)) S_set(cbv, FALSE, H_CHAR);
    if (IS_SET(cbv->proc_sv)) S_set(cbv, FALSE, H_PROC);
    if (IS_SET(cbv->cmnt_sv)) S_set(cbv, FALSE, H_CMNT);
    if (IS_SET(cbv->startcd_sv) || IS_SET(cbv->endcd_sv))
        XML_SetCdataSectionHandler(cbv->parser, NULL, NULL);
    if (IS_SET(cbv->unprsd_sv)) S_set(cbv, FALSE, H_UNPRSD);
    if (IS_SET(cbv->notation_sv)) S_set(cbv, FALSE, H_NOTATION);
    if (IS_SET(cbv->extent_sv)) S_set(cbv, FALSE, H_EXTENT);
}

static void S_resume(CallbackRecord *cbv)
{
    if (IS_SET(cbv->char_sv)) S_set(cbv, TRUE, H_CHAR);
    if (IS_SET(cbv->proc_sv)) S_set(cbv, TRUE, H_PROC);
    if (IS_SET(cbv->cmnt_sv)) S_set(cbv, TRUE, H_CMNT);
    if (IS_SET(cbv->startcd_sv)) XML_SetStartCdataSectionHandler(cbv->parser, startCdata);
    if (IS_SET(cbv->endcd_sv)) XML_SetEndCdataSectionHandler(cbv->parser, endCdata);
    if (IS_SET(cbv->unprsd_sv)) S_set(cbv, TRUE, H_UNPRSD);
    if (IS_SET(cbv->notation_sv)) S_set(cbv, TRUE, H_NOTATION);
    if (IS_SET(cbv->extent_sv)) S_set(cbv, TRUE, H_EXTENT);
}

/* ---- native subs ---- */

#define NARGS(n, params) dXSARGS; if (items != (n)) Zarn_croak_xs_usage(cv, params)

void XS_XML__Parser__Expat_ParserCreate(CV *cv)
{
    NARGS(3, "self_sv, enc_sv, namespaces");
    SV *const self_sv = ST(0);
    SV *const enc_sv = ST(1);
    const IV namespaces = SvIV(ST(2));
    if (!SvROK(self_sv) || SvTYPE(SvRV(self_sv)) != SVt_PVHV)
        Zarn_croak("XML::Parser instance missing Context");
    HV *const obj = (HV *)SvRV(self_sv);
    const char *const enc = SvTRUE(enc_sv) ? SvPV_nolen(enc_sv) : NULL;

    /* every check before anything is allocated */
    SV **const ctx = Zarn_hv_fetch(obj, "Context", 7, 0);
    if (!ctx || !SvROK(*ctx) || SvTYPE(SvRV(*ctx)) != SVt_PVAV)
        Zarn_croak("XML::Parser instance missing Context");
    SV **np = NULL, **nt = NULL, **nl = NULL;
    if (namespaces) {
        np = Zarn_hv_fetch(obj, "New_Prefixes", 12, 0);
        if (!np || !SvROK(*np) || SvTYPE(SvRV(*np)) != SVt_PVAV)
            Zarn_croak("XML::Parser instance missing New_Prefixes");
        nt = Zarn_hv_fetch(obj, "Namespace_Table", 15, 0);
        if (!nt || !SvROK(*nt) || SvTYPE(SvRV(*nt)) != SVt_PVHV)
            Zarn_croak("XML::Parser instance missing Namespace_Table");
        nl = Zarn_hv_fetch(obj, "Namespace_List", 14, 0);
        if (!nl || !SvROK(*nl) || SvTYPE(SvRV(*nl)) != SVt_PVAV)
            Zarn_croak("XML::Parser instance missing Namespace_List");
    }

    CallbackRecord *cbv;
    Newxz(cbv, 1, CallbackRecord);
    cbv->self_sv = SvREFCNT_inc(self_sv);
    Newxz(cbv->serial_stack, 1024, U32);
    cbv->serial_capacity = 1024;
    SV **const ne = Zarn_hv_fetch(obj, "NoExpand", 8, 0);
    if (ne && SvTRUE(*ne))
        cbv->no_expand = 1;
    cbv->context = (AV *)SvRV(*ctx);
    XML_Parser parser;
    if (namespaces) {
        cbv->namespaces = 1;
        cbv->new_prefixes = (AV *)SvRV(*np);
        cbv->namespace_table = (HV *)SvRV(*nt);
        cbv->namespace_list = (AV *)SvRV(*nl);
        parser = XML_ParserCreate_MM(enc, &ms, "|");
        XML_SetNamespaceDeclHandler(parser, nsStart, nsEnd);
    } else {
        parser = XML_ParserCreate_MM(enc, &ms, NULL);
    }
    cbv->parser = parser;
    XML_SetUserData(parser, cbv);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetUnknownEncodingHandler(parser, unknownEncoding, cbv);
    SV **const ppe = Zarn_hv_fetch(obj, "ParseParamEnt", 13, 0);
    if (ppe && SvTRUE(*ppe)) {
        cbv->parse_param_ent = 1;
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
    } else {
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    S_register(parser, cbv);
    S_set_int(cv, &ST(0), PTR2IV(parser));
    XSRETURN(1);
}

void XS_XML__Parser__Expat_ParserRelease(CV *cv)
{
    NARGS(1, "parser");
    CallbackRecord *cbv;
    S_parser(cv, ST(0), &cbv);
    if (cbv->self_sv) {
        SV *const self = cbv->self_sv;
        cbv->self_sv = NULL;
        SvREFCNT_dec(self);
    }
    XSRETURN_EMPTY;
}

void XS_XML__Parser__Expat_ParserFree(CV *cv)
{
    NARGS(1, "parser");
    CallbackRecord *cbv;
    const XML_Parser parser = S_parser(cv, ST(0), &cbv);
    if (cbv->parser != parser)
        Zarn_croak("XML::Parser::Expat::ParserFree: parser is in use");
    S_unregister(parser);
    Safefree(cbv->serial_stack);
    if (cbv->recognized_text)
        SvREFCNT_dec(cbv->recognized_text);
    SV **const slots[] = {&cbv->start_sv, &cbv->end_sv, &cbv->char_sv, &cbv->proc_sv,
                          &cbv->cmnt_sv, &cbv->dflt_sv, &cbv->entdcl_sv, &cbv->eledcl_sv,
                          &cbv->attdcl_sv, &cbv->doctyp_sv, &cbv->doctypfin_sv, &cbv->xmldec_sv,
                          &cbv->unprsd_sv, &cbv->notation_sv, &cbv->extent_sv, &cbv->extfin_sv,
                          &cbv->startcd_sv, &cbv->endcd_sv};
    for (size_t i = 0; i < sizeof slots / sizeof slots[0]; i++)
        if (*slots[i])
            SvREFCNT_dec(*slots[i]);
    if (cbv->error)
        SvREFCNT_dec(cbv->error);
    if (cbv->self_sv)
        SvREFCNT_dec(cbv->self_sv);
    Safefree(cbv);
    XML_ParserFree(parser);
    XSRETURN_EMPTY;
}

/* After a parse call: a handler's error first, else the status, with an
 * error report for a failed parse. */
static int S_done(CallbackRecord *cbv, XML_Parser parser, int ret, bool report)
{
    S_rethrow(cbv);
    if (!ret && report)
        append_error(cbv, parser, NULL);
    return ret;
}

void XS_XML__Parser__Expat_ParseString(CV *cv)
{
    NARGS(2, "parser, sv");
    CallbackRecord *cbv;
    const XML_Parser parser = S_parser(cv, ST(0), &cbv);
    STRLEN len;
    const char *const s = SvPV(ST(1), len);
    const int ret = XML_Parse(parser, s, (int)len, 1);
    S_set_int(cv, &ST(0), S_done(cbv, parser, ret, TRUE));
    XSRETURN(1);
}

void XS_XML__Parser__Expat_ParsePartial(CV *cv)
{
    NARGS(2, "parser, sv");
    CallbackRecord *cbv;
    const XML_Parser parser = S_parser(cv, ST(0), &cbv);
    STRLEN len;
    const char *const s = SvPV(ST(1), len);
    const int ret = XML_Parse(parser, s, (int)len, 0);
    S_set_int(cv, &ST(0), S_done(cbv, parser, ret, TRUE));
    XSRETURN(1);
}

void XS_XML__Parser__Expat_ParseDone(CV *cv)
{
    NARGS(1, "parser");
    CallbackRecord *cbv;
    const XML_Parser parser = S_parser(cv, ST(0), &cbv);
    const int ret = XML_Parse(parser, "", 0, 1);
    S_set_int(cv, &ST(0), S_done(cbv, parser, ret, TRUE));
    XSRETURN(1);
}

void XS_XML__Parser__Expat_ParseStream(CV *cv)
{
    NARGS(3, "parser, ioref, delim");
    CallbackRecord *cbv;
    const XML_Parser parser = S_parser(cv, ST(0), &cbv);
    SV *const ioref = ST(1);
    SV *const delim = ST(2);
    /* a croak in the handle methods must not leave the delimiter behind */
    cbv->delim = NULL;
    cbv->delim_length = 0;
    ENTER;
    SAVEVPTR(cbv->delim);
    if (SvOK(delim)) {
        STRLEN dl;
        cbv->delim = SvPV(delim, dl);
        cbv->delim_length = dl;
    }
    const int ret = parse_stream(cbv, parser, ioref);
    LEAVE;
    cbv->delim = NULL;
    cbv->delim_length = 0;
    S_set_int(cv, &ST(0), S_done(cbv, parser, ret, TRUE));
    XSRETURN(1);
}

void XS_XML__Parser__Expat_Do_External_Parse(CV *cv)
{
    NARGS(2, "parser, result");
    CallbackRecord *cbv;
    const XML_Parser parser = S_parser(cv, ST(0), &cbv);
    SV *const result = ST(1);
    int ret;
    if (SvROK(result) && SvOBJECT(SvRV(result))) {
        ret = parse_stream(cbv, parser, result);
    } else if (isGV(result)) {
        IO *const io = GvIO((GV *)result);
        if (!io)
            ret = 0;
        else
            ret = parse_stream(cbv, parser, Zarn_sv_2mortal(Zarn_newRV((SV *)io)));
    } else if (SvPOK(result)) {
        STRLEN len;
        const char *const s = SvPV(result, len);
        ret = XML_Parse(parser, s, (int)len, 1);
    } else {
        ret = 0;
    }
    S_rethrow(cbv);
    S_set_int(cv, &ST(0), ret);
    XSRETURN(1);
}

/* the registration family: slot, expat switch */
static void S_sethandler(CV *cv, SV **slot, SV *handler, SV **ret)
{
    SV *const old = *slot ? Zarn_sv_2mortal(Zarn_newSVsv(*slot)) : &ZN_sv_undef;
    if (*slot) {
        if (*slot != handler)
            Zarn_sv_setsv_flags(*slot, handler, SV_GMAGIC);
    } else {
        *slot = Zarn_newSVsv(handler);
    }
    (void)cv;
    *ret = old;
}

#define SETTER(Name, slot, body)                                             \
void XS_XML__Parser__Expat_##Name(CV *cv)                                    \
{                                                                            \
    NARGS(2, "parser, " #slot);                                              \
    CallbackRecord *cbv;                                                     \
    const XML_Parser parser = S_parser(cv, ST(0), &cbv);                     \
    SV *const handler = ST(1);                                               \
    S_sethandler(cv, &cbv->slot, handler, &ST(0));                           \
    const bool on = SvTRUE(handler);                                         \
    (void)on; (void)parser;                                                  \
    body;                                                                    \
    XSRETURN(1);                                                             \
}

SETTER(SetStartElementHandler, start_sv, ;)
SETTER(SetEndElementHandler, end_sv, ;)
SETTER(SetCharacterDataHandler, char_sv,
       XML_SetCharacterDataHandler(parser, on ? characterData : NULL))
SETTER(SetProcessingInstructionHandler, proc_sv,
       XML_SetProcessingInstructionHandler(parser, on ? processingInstruction : NULL))
SETTER(SetCommentHandler, cmnt_sv, XML_SetCommentHandler(parser, on ? commenthandle : NULL))
SETTER(SetDefaultHandler, dflt_sv,
       if (cbv->no_expand) XML_SetDefaultHandler(parser, on ? defaulthandle : NULL);
       else XML_SetDefaultHandlerExpand(parser, on ? defaulthandle : NULL))
SETTER(SetUnparsedEntityDeclHandler, unprsd_sv,
       XML_SetUnparsedEntityDeclHandler(parser, on ? unparsedEntityDecl : NULL))
SETTER(SetNotationDeclHandler, notation_sv,
       XML_SetNotationDeclHandler(parser, on ? notationDecl : NULL))
SETTER(SetExternalEntityRefHandler, extent_sv,
       XML_SetExternalEntityRefHandler(parser, on ? externalEntityRef : NULL))
SETTER(SetExtEntFinishHandler, extfin_sv, ;)
SETTER(SetEntityDeclHandler, entdcl_sv, XML_SetEntityDeclHandler(parser, on ? entityDecl : NULL))
SETTER(SetElementDeclHandler, eledcl_sv,
       XML_SetElementDeclHandler(parser, on ? elementDecl : NULL))
SETTER(SetAttListDeclHandler, attdcl_sv,
       XML_SetAttlistDeclHandler(parser, on ? attributeDecl : NULL))
SETTER(SetDoctypeHandler, doctyp_sv,
       XML_SetStartDoctypeDeclHandler(parser, on ? doctypeStart : NULL))
SETTER(SetEndDoctypeHandler, doctypfin_sv,
       XML_SetEndDoctypeDeclHandler(parser, on ? doctypeEnd : NULL))
SETTER(SetXMLDeclHandler, xmldec_sv, XML_SetXmlDeclHandler(parser, on ? xmlDecl : NULL))
SETTER(SetStartCdataHandler, startcd_sv,
       XML_SetStartCdataSectionHandler(parser, on ? startCdata : NULL))
SETTER(SetEndCdataHandler, endcd_sv, XML_SetEndCdataSectionHandler(parser, on ? endCdata : NULL))

void XS_XML__Parser__Expat_SetBase(CV *cv)
{
    NARGS(2, "parser, base");
    const XML_Parser parser = S_parser(cv, ST(0), NULL);
    XML_SetBase(parser, SvOK(ST(1)) ? SvPV_nolen(ST(1)) : NULL);
    XSRETURN_EMPTY;
}

void XS_XML__Parser__Expat_GetBase(CV *cv)
{
    NARGS(1, "parser");
    const XML_Parser parser = S_parser(cv, ST(0), NULL);
    const char *const b = XML_GetBase(parser);
    ST(0) = b ? Zarn_sv_2mortal(Zarn_newSVpv(b, 0)) : &ZN_sv_undef;
    XSRETURN(1);
}

void XS_XML__Parser__Expat_PositionContext(CV *cv)
{
    NARGS(2, "parser, lines");
    const XML_Parser parser = S_parser(cv, ST(0), NULL);
    const int lines = (int)SvIV(ST(1));
    int offset, size;
    const char *const buffer = XML_GetInputContext(parser, &offset, &size);
    SP = MARK;
    if (!buffer || offset < 0 || offset > size) {
        PUTBACK;
        return;
    }
    const char *const pos = buffer + offset;
    const char *const end = buffer + size;
    const char *markbeg = pos;
    int cnt = 0;
    for (; markbeg >= buffer; markbeg--)
        if (*markbeg == '\n' && ++cnt > lines)
            break;
    markbeg++;
    const char *markend = pos + 1;
    int relpos = 0;
    cnt = 0;
    for (; markend < end; markend++) {
        if (*markend == '\n') {
            if (!relpos)
                relpos = (int)(markend - markbeg) + 1;
            if (++cnt > lines) {
                markend++;
                break;
            }
        }
    }
    if (markend > end)
        markend = end;
    if (!relpos)
        relpos = (int)(markend - markbeg);
    EXTEND(sp, 2);
    PUSHs(Zarn_sv_2mortal(Zarn_newSVpvn(markbeg, (STRLEN)(markend - markbeg))));
    PUSHs(Zarn_sv_2mortal(Zarn_newSViv(relpos)));
    PUTBACK;
}

void XS_XML__Parser__Expat_GenerateNSName(CV *cv)
{
    NARGS(4, "name, xml_namespace, table, list");
    SV *const table = ST(2), *const list = ST(3);
    if (!SvROK(table) || SvTYPE(SvRV(table)) != SVt_PVHV)
        Zarn_croak("XML::Parser::Expat::GenerateNSName: table is not a hash reference");
    if (!SvROK(list) || SvTYPE(SvRV(list)) != SVt_PVAV)
        Zarn_croak("XML::Parser::Expat::GenerateNSName: list is not an array reference");
    STRLEN nl, ml;
    const char *const name = SvPV(ST(0), nl);
    const char *const ns = SvPV(ST(1), ml);
    char *buf;
    Newx(buf, nl + ml + 2, char);
    SAVEFREEPV(buf);
    memcpy(buf, ns, ml);
    buf[ml] = '|';
    memcpy(buf + ml + 1, name, nl);
    buf[nl + ml + 1] = '\0';
    ST(0) = Zarn_sv_2mortal(gen_ns_name(buf, (HV *)SvRV(table), (AV *)SvRV(list)));
    XSRETURN(1);
}

void XS_XML__Parser__Expat_DefaultCurrent(CV *cv)
{
    NARGS(1, "parser");
    CallbackRecord *cbv;
    const XML_Parser parser = S_parser(cv, ST(0), &cbv);
    XML_DefaultCurrent(parser);
    XSRETURN_EMPTY;
}

static void recString(void *ud, const XML_Char *s, int len)
{
    CallbackRecord *const cbv = (CallbackRecord *)ud;
    if (cbv->recognized_text)
        Zarn_sv_catpvn_flags(cbv->recognized_text, s, (STRLEN)len, 0);
    else
        cbv->recognized_text = newUTF8SVpvn(s, (STRLEN)len);
}

void XS_XML__Parser__Expat_RecognizedString(CV *cv)
{
    NARGS(1, "parser");
    CallbackRecord *cbv;
    const XML_Parser parser = S_parser(cv, ST(0), &cbv);
    if (cbv->recognized_text)
        Zarn_sv_setpvn(cbv->recognized_text, "", 0);
    const bool dflt = IS_SET(cbv->dflt_sv);
    if (cbv->no_expand)
        XML_SetDefaultHandler(parser, recString);
    else
        XML_SetDefaultHandlerExpand(parser, recString);
    XML_DefaultCurrent(parser);
    if (cbv->no_expand)
        XML_SetDefaultHandler(parser, dflt ? defaulthandle : NULL);
    else
        XML_SetDefaultHandlerExpand(parser, dflt ? defaulthandle : NULL);
    ST(0) = cbv->recognized_text ? Zarn_sv_2mortal(Zarn_newSVsv(cbv->recognized_text))
                                 : &ZN_sv_undef;
    XSRETURN(1);
}

#define INTSUB(Name, expr)                                                   \
void XS_XML__Parser__Expat_##Name(CV *cv)                                    \
{                                                                            \
    NARGS(1, "parser");                                                      \
    CallbackRecord *cbv;                                                     \
    const XML_Parser parser = S_parser(cv, ST(0), &cbv);                     \
    (void)parser; (void)cbv;                                                 \
    S_set_int(cv, &ST(0), (IV)(expr));                                       \
    XSRETURN(1);                                                             \
}

INTSUB(GetErrorCode, XML_GetErrorCode(parser))
INTSUB(GetCurrentLineNumber, XML_GetCurrentLineNumber(parser))
INTSUB(GetCurrentColumnNumber, XML_GetCurrentColumnNumber(parser))
INTSUB(GetCurrentByteIndex, XML_GetCurrentByteIndex(parser))
INTSUB(GetSpecifiedAttributeCount, XML_GetSpecifiedAttributeCount(parser))
INTSUB(ElementIndex, cbv->serial_stack[cbv->serial_depth])

void XS_XML__Parser__Expat_ErrorString(CV *cv)
{
    NARGS(1, "code");
    const char *const s = XML_ErrorString((enum XML_Error)SvIV(ST(0)));
    ST(0) = s ? Zarn_sv_2mortal(Zarn_newSVpv(s, 0)) : &ZN_sv_undef;
    XSRETURN(1);
}

void XS_XML__Parser__Expat_OriginalString(CV *cv)
{
    NARGS(1, "parser");
    const XML_Parser parser = S_parser(cv, ST(0), NULL);
    int offset, size;
    const char *const buff = XML_GetInputContext(parser, &offset, &size);
    const int n = XML_GetCurrentByteCount(parser);
    if (buff && n > 0 && offset >= 0 && offset + n <= size)
        ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn(buff + offset, (STRLEN)n));
    else
        ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    XSRETURN(1);
}

void XS_XML__Parser__Expat_UnsetAllHandlers(CV *cv)
{
    NARGS(1, "parser");
    CallbackRecord *cbv;
    const XML_Parser parser = S_parser(cv, ST(0), &cbv);
    S_suspend(cbv);
    if (cbv->namespaces)
        XML_SetNamespaceDeclHandler(cbv->parser, NULL, NULL);
    XML_SetElementHandler(parser, NULL, NULL);
    XML_SetUnknownEncodingHandler(parser, NULL, NULL);
    XSRETURN_EMPTY;
}

void XS_XML__Parser__Expat_SkipUntil(CV *cv)
{
    NARGS(2, "parser, index");
    CallbackRecord *cbv;
    S_parser(cv, ST(0), &cbv);
    const UV index = SvUV(ST(1));
    if (index > cbv->element_serial) {
        cbv->skip_until = (U32)index;
        S_suspend(cbv);
    }
    XSRETURN_EMPTY;
}

static U16 S_be16(const U8 *p) { return (U16)((p[0] << 8) | p[1]); }
static U32 S_be32(const U8 *p) { return ((U32)p[0] << 24) | ((U32)p[1] << 16) | ((U32)p[2] << 8) | p[3]; }

void XS_XML__Parser__Expat_LoadEncoding(CV *cv)
{
    NARGS(2, "data, size");
    STRLEN len;
    const U8 *const data = (const U8 *)SvPV(ST(0), len);
    const IV size = SvIV(ST(1));
    /* the map's own length decides; a size that differs is refused */
    if ((UV)size != (UV)len || len < 1072 || S_be32(data) != 0xFEEBFACEu) {
        ST(0) = &ZN_sv_undef;
        XSRETURN(1);
    }
    const U32 pfsize = S_be16(data + 44), bmsize = S_be16(data + 46);
    if (len != 1072 + 68 * pfsize + 2 * bmsize) {
        ST(0) = &ZN_sv_undef;
        XSRETURN(1);
    }
    const U8 *const pfx = data + 1072;
    const U8 *const bm = pfx + 68 * pfsize;
    /* every index a conversion can take must stay inside the map */
    for (U32 i = 0; i < pfsize; i++) {
        const U8 *const e = pfx + 68 * i;
        const U32 min = e[0], n = e[1] ? e[1] : 256 - min, start = S_be16(e + 2);
        if (start + n > bmsize) {
            ST(0) = &ZN_sv_undef;
            XSRETURN(1);
        }
        for (U32 b = min; b < min + n && b < 256; b++)
            if ((e[4 + (b >> 3)] & (1 << (b & 7))) && S_be16(bm + 2 * (start + b - min)) >= pfsize) {
                ST(0) = &ZN_sv_undef;
                XSRETURN(1);
            }
    }
    char name[41];
    size_t nl = 0;
    for (; nl < 40 && data[4 + nl]; nl++) {
        const char c = (char)data[4 + nl];
        name[nl] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    }
    name[nl] = '\0';
    HV *const table = S_table();
    Encinfo *enc;
    Newxz(enc, 1, Encinfo);
    enc->prefixes_size = (U16)pfsize;
    enc->bytemap_size = (U16)bmsize;
    for (int i = 0; i < 256; i++)
        enc->firstmap[i] = (int)(I32)S_be32(data + 48 + 4 * i);
    Newxz(enc->prefixes, pfsize ? pfsize : 1, PrefixEntry);
    for (U32 i = 0; i < pfsize; i++) {
        const U8 *const e = pfx + 68 * i;
        enc->prefixes[i].min = e[0];
        enc->prefixes[i].len = e[1];
        enc->prefixes[i].bmap_start = S_be16(e + 2);
        memcpy(enc->prefixes[i].ispfx, e + 4, 32);
        memcpy(enc->prefixes[i].ischar, e + 36, 32);
    }
    Newxz(enc->bytemap, bmsize ? bmsize : 1, U16);
    for (U32 i = 0; i < bmsize; i++)
        enc->bytemap[i] = S_be16(bm + 2 * i);
    SV *const obj = Zarn_sv_setref_pv(Zarn_newSV(0), "XML::Parser::Encinfo", enc);
    Zarn_hv_store(table, name, (I32)nl, obj, 0);
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn(name, nl));
    XSRETURN(1);
}

void XS_XML__Parser__Expat_FreeEncoding(CV *cv)
{
    NARGS(1, "enc");
    SV *const encsv = ST(0);
    if (!SvROK(encsv) || !Zarn_sv_derived_from(encsv, "XML::Parser::Encinfo"))
        Zarn_croak("enc is not of type XML::Parser::Encinfo");
    Encinfo *const enc = INT2PTR(Encinfo *, SvIV(SvRV(encsv)));
    if (enc) {
        /* no table entry may point at the freed map */
        HV *const table = Zarn_get_hv("XML::Parser::Expat::Encoding_Table", 0);
        if (table) {
            Zarn_hv_iterinit(table);
            HE *he;
            while ((he = Zarn_hv_iternext(table))) {
                SV *const v = HeVAL(he);
                if (SvROK(v) && SvIOK(SvRV(v)) && INT2PTR(Encinfo *, SvIVX(SvRV(v))) == enc)
                    Zarn_sv_setiv(SvRV(v), 0);
            }
        }
        Safefree(enc->bytemap);
        Safefree(enc->prefixes);
        Safefree(enc);
        Zarn_sv_setiv(SvRV(encsv), 0);
    }
    XSRETURN_EMPTY;
}

void boot_XML__Parser__Expat(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Expat";
    static const struct { const char *name; XSUBADDR_t fn; } subs[] = {
#define X(n) {"XML::Parser::Expat::" #n, XS_XML__Parser__Expat_##n}
        X(ParserCreate), X(ParserRelease), X(ParserFree), X(ParseString), X(ParseStream),
        X(ParsePartial), X(ParseDone), X(SetStartElementHandler), X(SetEndElementHandler),
        X(SetCharacterDataHandler), X(SetProcessingInstructionHandler), X(SetCommentHandler),
        X(SetDefaultHandler), X(SetUnparsedEntityDeclHandler), X(SetNotationDeclHandler),
        X(SetExternalEntityRefHandler), X(SetExtEntFinishHandler), X(SetEntityDeclHandler),
        X(SetElementDeclHandler), X(SetAttListDeclHandler), X(SetDoctypeHandler),
        X(SetEndDoctypeHandler), X(SetXMLDeclHandler), X(SetBase), X(GetBase),
        X(PositionContext), X(GenerateNSName), X(DefaultCurrent), X(RecognizedString),
        X(GetErrorCode), X(GetCurrentLineNumber), X(GetCurrentColumnNumber),
        X(GetCurrentByteIndex), X(GetSpecifiedAttributeCount), X(ErrorString),
        X(LoadEncoding), X(FreeEncoding), X(OriginalString), X(SetStartCdataHandler),
        X(SetEndCdataHandler), X(UnsetAllHandlers), X(ElementIndex), X(SkipUntil),
        X(Do_External_Parse),
#undef X
    };
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "2.40", 4);
    for (size_t i = 0; i < sizeof subs / sizeof subs[0]; i++)
        Zarn_newXS(subs[i].name, subs[i].fn, file);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

/* Encode.cpp: Encode::XS objects over the compiled tables, the driver that
 * applies CHECK around the engine, the CHECK constants, the UTF-8 codec and
 * the UTF-8 flag helpers.
 */
#include "zarn.h"
#include "encode.h"
#include "encode_reg.h"

#include <string.h>

ZN_START_EXTERN_C

#define ENCODE_DIE_ON_ERR      0x0001
#define ENCODE_WARN_ON_ERR     0x0002
#define ENCODE_RETURN_ON_ERR   0x0004
#define ENCODE_LEAVE_SRC       0x0008
#define ENCODE_ZARNQQ          0x0100
#define ENCODE_HTMLCREF        0x0200
#define ENCODE_XMLCREF         0x0400
#define ENCODE_STOP_AT_PARTIAL 0x0800
#define ENCODE_SUBST (ENCODE_ZARNQQ | ENCODE_HTMLCREF | ENCODE_XMLCREF)

#define ENCODE_FB_DEFAULT  0
#define ENCODE_FB_CROAK    ENCODE_DIE_ON_ERR
#define ENCODE_FB_QUIET    ENCODE_RETURN_ON_ERR
#define ENCODE_FB_WARN     (ENCODE_RETURN_ON_ERR | ENCODE_WARN_ON_ERR)
#define ENCODE_FB_ZARNQQ   (ENCODE_ZARNQQ | ENCODE_LEAVE_SRC)
#define ENCODE_FB_HTMLCREF (ENCODE_HTMLCREF | ENCODE_LEAVE_SRC)
#define ENCODE_FB_XMLCREF  (ENCODE_XMLCREF | ENCODE_LEAVE_SRC)

static const char ERR_ENCODE_NOMAP[] = "\"\\x{%04lx}\" does not map to %s";
static const char ERR_DECODE_NOMAP[] = "%s \"\\x%02lX\" does not map to Unicode";
static const U8 FFFD_UTF8[3] = { 0xEF, 0xBF, 0xBD };

/* the largest length a string buffer may be asked for */
#define MAX_STRLEN ((STRLEN)0x7FFFFFF0)

/* A code reference as CHECK means "substitute, leave the source alone"
 * with the reference as the callback. */
static int S_check_of(SV *check_sv, SV **cb)
{
    if (SvROK(check_sv)) {
        *cb = check_sv;
        return ENCODE_FB_ZARNQQ;
    }
    *cb = NULL;
    return SvOK(check_sv) ? (int)SvIV(check_sv) : 0;
}

/* The callback's result for a code point or byte, as a new temporary. */
static SV *do_fallback_cb(UV ch, SV *cb)
{
    dSP;
    SV *const retval = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    XPUSHs(Zarn_sv_2mortal(Zarn_newSVnv((NV)ch)));
    PUTBACK;
    const I32 argc = Zarn_call_sv(cb, G_SCALAR);
    SPAGAIN;
    if (argc != 1)
        Zarn_croak("fallback sub must return scalar!");
    Zarn_sv_catsv_flags(retval, POPs, SV_GMAGIC);
    PUTBACK;
    FREETMPS;
    LEAVE;
    return retval;
}

/* The substitution text for v: the callback's result, else v formatted by
 * the first substitution bit set.  Decoded output stays well-formed
 * UTF-8: a byte-string result is upgraded there; encoded output takes the
 * result's bytes as they are. */
static SV *S_substitution(UV v, int check, SV *cb, bool encode, bool one_byte)
{
    SV *sub;
    if (cb)
        sub = do_fallback_cb(v, cb);
    else if (check & ENCODE_ZARNQQ)
        sub = Zarn_sv_2mortal(one_byte ? Zarn_newSVpvf("\\x%02lX", (unsigned long)v)
                              : encode ? Zarn_newSVpvf("\\x{%04lx}", (unsigned long)v)
                                       : Zarn_newSVpvf("\\x{%04lX}", (unsigned long)v));
    else if (check & ENCODE_HTMLCREF)
        sub = Zarn_sv_2mortal(Zarn_newSVpvf("&#%lu;", (unsigned long)v));
    else
        sub = Zarn_sv_2mortal(Zarn_newSVpvf("&#x%lx;", (unsigned long)v));
    if (encode)
        SvUTF8_off(sub);
    else if (!SvUTF8(sub))
        Zarn_sv_utf8_upgrade_flags_grow(sub, 0, 0);
    return sub;
}

/* Appends LEN bytes at output position *DONE, growing DST so that the
 * REST bytes still to come fit too; returns the buffer. */
static U8 *S_append(SV *dst, STRLEN *done, const U8 *p, STRLEN len, STRLEN rest)
{
    STRLEN need = *done + len;
    need = (need > MAX_STRLEN - rest - 1) ? MAX_STRLEN : need + rest + 1;
    U8 *d = (U8 *)SvPVX(dst);
    if (SvLEN(dst) < need)
        d = (U8 *)SvGROW(dst, need);
    memcpy(d + *done, p, len);
    *done += len;
    return d;
}

/* The unconverted rest becomes the source, keeping its UTF-8 state.
 * A read-only source (a literal) cannot change and is left alone. */
static void S_write_back(SV *src, const U8 *rest, STRLEN len)
{
    if (SvREADONLY(src))
        return;
    const bool utf8 = SvUTF8(src) != 0;
    Zarn_sv_setpvn(src, (const char *)rest, len);
    if (utf8 && len)
        SvUTF8_on(src);
    SvSETMAGIC(src);
}

/* The driver: runs the engine over SRC (from *OFFSET when given) into a
 * new temporary and deals with whatever stops it. */
static SV *encode_method(const encoding_record *enc, const encoding_page_entry *dir,
                         bool encode, SV *src, int check, STRLEN *offset, SV *term,
                         int *retcode, SV *cb)
{
    STRLEN slen = 0, tlen = 0;
    const U8 *s = (const U8 *)SvPV_const(src, slen);
    SV *const dst = Zarn_sv_2mortal(Zarn_newSV(slen < MAX_STRLEN ? slen + 1 : slen));
    const U8 *trm = NULL;
    int code = 0;
    if (term)
        trm = (const U8 *)SvPV_const(term, tlen);
    SvPOK_only(dst);
    SvCUR_set(dst, 0);
    *SvPVX(dst) = '\0';
    if (retcode)
        *retcode = 0;

    if (offset) {
        if (slen <= *offset)
            return dst;
        s += *offset;
        slen -= *offset;
    }
    if (slen == 0)
        return dst;

    U8 *d = (U8 *)SvPVX(dst);
    STRLEN sdone = 0, ddone = 0;
    STRLEN tlen_in = slen, dout = 0;
    code = (encode ? do_encode_from_utf8 : do_encode)(dir, s, &tlen_in, d, SvLEN(dst) - 1, &dout, check == 0, trm, tlen);

    while (code) {
        SvCUR_set(dst, ddone + dout);
        switch (code) {
        case ENCODE_FALLBACK:
        case ENCODE_PARTIAL:
        case ENCODE_FOUND_TERM:
            sdone += tlen_in;
            ddone += dout;
            goto done;
        case ENCODE_NOSPACE: {
            sdone += tlen_in;
            ddone += dout;
            STRLEN more = 0;
            if (sdone) {
                /* scale by what the source has produced so far; the double
                 * can exceed any length, so clamp before converting */
                const double est = ((double)SvLEN(dst) + 1) / (double)sdone
                                   * (double)(slen - sdone);
                more = est >= (double)MAX_STRLEN ? MAX_STRLEN : (STRLEN)est;
            }
            STRLEN want = SvLEN(dst);
            want = (more > MAX_STRLEN - 13 - want) ? MAX_STRLEN : want + more + 13;
            if (SvLEN(dst) < want)
                d = (U8 *)SvGROW(dst, want);
            if (ddone >= SvLEN(dst))
                Zarn_croak("Destination couldn't be grown.");
            tlen_in = slen - sdone;
            code = (encode ? do_encode_from_utf8 : do_encode)(dir, s + sdone, &tlen_in, d + ddone, SvLEN(dst) - ddone - 1,
                             &dout, check == 0, trm, tlen);
            continue;
        }
        case ENCODE_NOREP: {
            sdone += tlen_in;
            ddone += dout;
            const U8 *const p = s + sdone;
            UV v;
            STRLEN vlen;
            if (encode) {
                v = Zarn_utf8n_to_uvuni(p, slen - sdone, &vlen,
                                        (UTF8_ALLOW_ANY & ~UTF8_ALLOW_SHORT) | UTF8_CHECK_ONLY);
                /* undecodable internal text ends the conversion quietly */
                if (vlen == (STRLEN)-1 || vlen == 0 || vlen > slen - sdone)
                    goto done;
                if (check & ENCODE_DIE_ON_ERR)
                    Zarn_croak(ERR_ENCODE_NOMAP, (unsigned long)v, enc->names[0]);
                if (check & ENCODE_WARN_ON_ERR)
                    Zarn_warner(packWARN(WARN_UTF8), ERR_ENCODE_NOMAP, (unsigned long)v,
                                enc->names[0]);
            }
            else {
                v = *p;
                vlen = 1;
                if (check & ENCODE_DIE_ON_ERR)
                    Zarn_croak(ERR_DECODE_NOMAP, enc->names[0], (unsigned long)v);
                if (check & ENCODE_WARN_ON_ERR)
                    Zarn_warner(packWARN(WARN_UTF8), ERR_DECODE_NOMAP, enc->names[0],
                                (unsigned long)v);
            }
            if (check & ENCODE_RETURN_ON_ERR)
                goto done;
            const STRLEN rest = slen - sdone - vlen;
            if (check & ENCODE_SUBST) {
                SV *const sub = S_substitution(v, check, cb, encode, !encode);
                d = S_append(dst, &ddone, (const U8 *)SvPVX_const(sub), SvCUR(sub), rest);
            }
            else if (encode)
                d = S_append(dst, &ddone, enc->replacement, (STRLEN)enc->replacement_length,
                             rest);
            else
                d = S_append(dst, &ddone, FFFD_UTF8, 3, rest);
            sdone += vlen;
            SvCUR_set(dst, ddone);
            tlen_in = rest;
            if (!rest) {
                code = 0;
                dout = 0;
                goto done;
            }
            code = (encode ? do_encode_from_utf8 : do_encode)(dir, s + sdone, &tlen_in, d + ddone, SvLEN(dst) - ddone - 1,
                             &dout, check == 0, trm, tlen);
            continue;
        }
        default:
            Zarn_croak("Unexpected code %d converting %s %s", code,
                       encode ? "to" : "from", enc->names[0]);
        }
    }
    sdone += tlen_in;
    ddone += dout;

done:
    if (check && !(check & ENCODE_LEAVE_SRC)) {
        if (offset) {
            /* the rest now starts the source, so the offset that follows
             * it is 0: nothing converted twice, nothing skipped */
            S_write_back(src, s + sdone, slen - sdone);
            *offset = 0;
            offset = NULL;
        }
        else
            S_write_back(src, s + sdone, slen - sdone);
    }
    SvCUR_set(dst, ddone);
    SvPOK_only(dst);
    SvPVX(dst)[ddone] = '\0';
    if (offset)
        *offset += sdone;
    if (retcode)
        *retcode = code;
    return dst;
}

static const encoding_record *S_record(SV *obj, const char *func)
{
    return INT2PTR(const encoding_record *, Zarn_xs_object_iv(obj, "Encode::XS", func, "obj"));
}

static void XS_Encode__XS_renew(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "obj");
    (void)S_record(ST(0), "Encode::XS::renew");
    XSRETURN(1);
}

static void XS_Encode__XS_renewed(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "obj");
    (void)S_record(ST(0), "Encode::XS::renewed");
    dXSTARG;
    XSprePUSH;
    PUSHi(0);
    XSRETURN(1);
}

static void XS_Encode__XS_name(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "obj");
    const encoding_record *const enc = S_record(ST(0), "Encode::XS::name");
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpv(enc->names[0], 0));
    XSRETURN(1);
}

static void XS_Encode__XS_cat_decode(CV *cv)
{
    dXSARGS;
    if (items < 5 || items > 6)
        Zarn_croak_xs_usage(cv, "obj, dst, src, off, term, check_sv = &ZN_sv_no");
    const encoding_record *const enc = S_record(ST(0), "Encode::XS::cat_decode");
    SV *const dst = ST(1), *const src = ST(2), *const off = ST(3), *const term = ST(4);
    SV *const check_sv = items > 5 ? ST(5) : &ZN_sv_no;
    const IV ioff = SvIV(off);
    STRLEN offset = ioff < 0 ? 0 : (STRLEN)ioff;
    int code = 0;
    SV *cb;
    const int check = S_check_of(check_sv, &cb);
    if (SvUTF8(src))
        Zarn_sv_utf8_downgrade(src, FALSE);
    SV *const piece = encode_method(enc, enc->decode_page, false, src, check, &offset, term,
                                    &code, cb);
    /* the piece is UTF-8 text: its bytes go on as they are */
    Zarn_sv_catpvn_flags(dst, SvPVX_const(piece), SvCUR(piece), SV_GMAGIC);
    SvSETMAGIC(dst);
    Zarn_sv_setiv_mg(off, (IV)offset);
    ST(0) = code == ENCODE_FOUND_TERM ? &ZN_sv_yes : &ZN_sv_no;
    XSRETURN(1);
}

static void XS_Encode__XS_decode(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "obj, src, check_sv = &ZN_sv_no");
    const encoding_record *const enc = S_record(ST(0), "Encode::XS::decode");
    SV *const src = ST(1);
    SV *cb;
    const int check = S_check_of(items > 2 ? ST(2) : &ZN_sv_no, &cb);
    if (SvUTF8(src))
        Zarn_sv_utf8_downgrade(src, FALSE);
    SV *const r = encode_method(enc, enc->decode_page, false, src, check, NULL, NULL, NULL, cb);
    SvUTF8_on(r);
    ST(0) = r;
    XSRETURN(1);
}

static void XS_Encode__XS_encode(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "obj, src, check_sv = &ZN_sv_no");
    const encoding_record *const enc = S_record(ST(0), "Encode::XS::encode");
    SV *const src = ST(1);
    SV *cb;
    const int check = S_check_of(items > 2 ? ST(2) : &ZN_sv_no, &cb);
    Zarn_sv_utf8_upgrade_flags_grow(src, SV_GMAGIC, 0);
    SV *const r = encode_method(enc, enc->encode_page, true, src, check, NULL, NULL, NULL, cb);
    ST(0) = r;
    XSRETURN(1);
}

static void XS_Encode__XS_needs_lines(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "obj");
    (void)S_record(ST(0), "Encode::XS::needs_lines");
    XSRETURN_NO;
}

static void XS_Encode__XS_zarnio_ok(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "obj");
    (void)S_record(ST(0), "Encode::XS::zarnio_ok");
    Zarn_eval_pv("require ZarnIO::encoding", 0);
    SV *const err = ZN_errgv ? GvSV(ZN_errgv) : NULL;
    if (err && SvTRUE(err))
        XSRETURN_NO;
    XSRETURN_YES;
}

static void XS_Encode__XS_mime_name(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "obj");
    const encoding_record *const enc = S_record(ST(0), "Encode::XS::mime_name");
    Zarn_eval_pv("require Encode::MIME::Name", 0);
    SV *const err = ZN_errgv ? GvSV(ZN_errgv) : NULL;
    if (err && SvTRUE(err))
        XSRETURN_UNDEF;
    SV *retval;
    SPAGAIN;
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    XPUSHs(Zarn_sv_2mortal(Zarn_newSVpv(enc->names[0], 0)));
    PUTBACK;
    const I32 n = Zarn_call_pv("Encode::MIME::Name::get_mime_name", G_SCALAR);
    SPAGAIN;
    retval = n >= 1 ? Zarn_newSVsv(POPs) : Zarn_newSV(0);
    PUTBACK;
    FREETMPS;
    LEAVE;
    ST(0) = Zarn_sv_2mortal(retval);
    XSRETURN(1);
}

/* the CHECK constants: one function, the value as the alias number */
static void XS_Encode_constant(CV *cv)
{
    dXSARGS;
    dXSI32;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    dXSTARG;
    XSprePUSH;
    PUSHi((IV)ix);
    XSRETURN(1);
}

/* ---- the UTF-8 codec ---- */

/* Sequences both modes accept without asking the decoder: well-formed,
 * shortest form, no surrogate, not U+FFFF, at most U+10FFFF. */
static inline bool S_plain_utf8(const U8 *s, STRLEN l)
{
#define CONT(c) (((c) & 0xC0) == 0x80)
    switch (l) {
    case 2:
        return s[0] >= 0xC2 && CONT(s[1]);
    case 3:
        if (!CONT(s[1]) || !CONT(s[2]))
            return false;
        if (s[0] == 0xE0)
            return s[1] >= 0xA0;
        if (s[0] == 0xED)
            return s[1] < 0xA0;
        if (s[0] == 0xEF)
            return !(s[1] == 0xBF && s[2] == 0xBF);
        return true;
    case 4:
        if (!CONT(s[1]) || !CONT(s[2]) || !CONT(s[3]))
            return false;
        if (s[0] == 0xF0)
            return s[1] >= 0x90;
        if (s[0] == 0xF4)
            return s[1] < 0x90;
        return s[0] < 0xF4;
    default:
        return false;
    }
#undef CONT
}

/* Checks (decoding) or re-checks (encoding) UTF-8 from S to E into DST;
 * returns where it stopped. */
static U8 *process_utf8(SV *dst, U8 *s, U8 *e, SV *check_sv, bool encode, bool strict,
                        bool stop_at_partial)
{
    SV *cb;
    const int check = S_check_of(check_sv, &cb);
    if (check & ENCODE_STOP_AT_PARTIAL)
        stop_at_partial = true;
    SvPOK_only(dst);
    SvCUR_set(dst, 0);
    /* valid input copies one to one; only substitutions can outgrow it */
    if (SvLEN(dst) < (STRLEN)(e - s) + 1)
        SvGROW(dst, (STRLEN)(e - s) + 1);
    U8 *d0 = (U8 *)SvPVX(dst);
    STRLEN done = 0;

    /* accepted input is copied in runs: RUN..S is accepted, not yet copied */
    U8 *run = s;
#define FLUSH_RUN() do {                                \
        memcpy(d0 + done, run, (STRLEN)(s - run));      \
        done += (STRLEN)(s - run);                      \
        run = s;                                        \
    } while (0)
    while (s < e) {
        /* ASCII a word at a time */
        while ((STRLEN)(e - s) >= 8) {
            U32 w[2];
            memcpy(w, s, 8);
            if ((w[0] | w[1]) & 0x80808080u)
                break;
            s += 8;
        }
        while (s < e && *s < 0x80)
            s++;
        if (s >= e)
            break;

        const U8 b = *s;
        UV v = b;
        STRLEN n = 1;
        if (UTF8_IS_START(b)) {
            const STRLEN l = UTF8SKIP(s);
            if ((STRLEN)(e - s) < l) {
                if (stop_at_partial)
                    break;
                goto report;
            }
            if (S_plain_utf8(s, l)) {
                s += l;
                continue;
            }
            STRLEN ulen;
            if (strict) {
                const UV uv = Zarn_utf8n_to_uvuni(s, l, &ulen, UTF8_CHECK_ONLY);
                if (ulen != (STRLEN)-1 && uv <= 0x10FFFF) {
                    s += l;
                    continue;
                }
                const UV lv = Zarn_utf8n_to_uvuni(
                    s, l, &ulen, UTF8_ALLOW_SURROGATE | UTF8_ALLOW_FFFF | UTF8_CHECK_ONLY);
                if (ulen != (STRLEN)-1) {
                    v = lv;
                    n = l;
                }
            }
            else {
                /* only forms the interpreter itself takes for text: its
                 * check refuses the four-byte forms past U+13FFFF */
                (void)Zarn_utf8n_to_uvuni(
                    s, l, &ulen, UTF8_ALLOW_SURROGATE | UTF8_ALLOW_FFFF | UTF8_CHECK_ONLY);
                if (ulen != (STRLEN)-1 && Zarn_is_utf8_char(s) == l) {
                    s += l;
                    continue;
                }
            }
        }
    report:
        FLUSH_RUN();
        if (check & ENCODE_DIE_ON_ERR) {
            SvCUR_set(dst, done);
            if (encode)
                Zarn_croak(ERR_ENCODE_NOMAP, (unsigned long)v, "utf8");
            Zarn_croak(ERR_DECODE_NOMAP, "utf8", (unsigned long)v);
        }
        if (check & ENCODE_WARN_ON_ERR) {
            SvCUR_set(dst, done);
            if (encode)
                Zarn_warner(packWARN(WARN_UTF8), ERR_ENCODE_NOMAP, (unsigned long)v, "utf8");
            else
                Zarn_warner(packWARN(WARN_UTF8), ERR_DECODE_NOMAP, "utf8", (unsigned long)v);
        }
        if (check & ENCODE_RETURN_ON_ERR)
            break;
        {
            const STRLEN rest = (STRLEN)(e - s) - n;
            if (check & ENCODE_SUBST) {
                SvCUR_set(dst, done);
                SV *const sub = S_substitution(v, check, cb, encode, n == 1);
                d0 = S_append(dst, &done, (const U8 *)SvPVX_const(sub), SvCUR(sub), rest);
            }
            else
                d0 = S_append(dst, &done, FFFD_UTF8, 3, rest);
        }
        s += n;
        run = s;
    }
    FLUSH_RUN();
#undef FLUSH_RUN
    SvCUR_set(dst, done);
    d0[done] = '\0';
    return s;
}

static bool strict_utf8(SV *obj)
{
    if (!SvROK(obj) || SvTYPE(SvRV(obj)) != SVt_PVHV)
        return false;
    SV **const svp = Zarn_hv_fetch((HV *)SvRV(obj), "strict_utf8", 11, 0);
    return svp && SvTRUE(*svp);
}

/* whether the object was renewed for a stream, asked of the object */
static bool S_renewed(SV *obj)
{
    dSP;
    bool renewed = false;
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    XPUSHs(obj);
    PUTBACK;
    const I32 n = Zarn_call_method("renewed", G_SCALAR);
    SPAGAIN;
    if (n == 1) {
        SV *const r = POPs;   /* SvIV reads its argument more than once */
        renewed = SvIV(r) != 0;
    }
    else
        sp -= n;
    PUTBACK;
    FREETMPS;
    LEAVE;
    return renewed;
}

static void XS_Encode__utf8_decode_xs(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "obj, src, check_sv = &ZN_sv_no");
    SV *const obj = ST(0);
    SV *src = ST(1);
    SV *const check_sv = items > 2 ? ST(2) : &ZN_sv_no;
    const bool renewed = S_renewed(obj);
    if (src == &ZN_sv_undef)
        src = Zarn_sv_2mortal(Zarn_newSV(0));
    STRLEN slen;
    U8 *s = (U8 *)SvPV(src, slen);
    SV *const dst = Zarn_sv_2mortal(Zarn_newSV(slen ? slen : 1));
    if (SvUTF8(src)) {
        /* a literal's buffer is shared: convert a copy */
        if (SvREADONLY(src) || !SvPOK(src)) {
            src = Zarn_sv_2mortal(Zarn_newSVpvn((const char *)s, slen));
            SvUTF8_on(src);
        }
        s = (U8 *)SvPVX(src);
        STRLEN len = SvCUR(src);
        if (!Zarn_utf8_to_bytes(s, &len))
            Zarn_croak("Cannot decode string with wide characters");
        SvCUR_set(src, len);
        SvUTF8_off(src);
        slen = len;
    }
    U8 *const stop = process_utf8(dst, s, s + slen, check_sv, false, strict_utf8(obj), renewed);
    SV *cb;
    const int check = S_check_of(check_sv, &cb);
    if (check && !(check & ENCODE_LEAVE_SRC))
        S_write_back(src, stop, (STRLEN)(s + slen - stop));
    SvUTF8_on(dst);
    ST(0) = dst;
    XSRETURN(1);
}

static void XS_Encode__utf8_encode_xs(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "obj, src, check_sv = &ZN_sv_no");
    SV *const obj = ST(0);
    SV *src = ST(1);
    SV *const check_sv = items > 2 ? ST(2) : &ZN_sv_no;
    if (src == &ZN_sv_undef)
        src = Zarn_sv_2mortal(Zarn_newSV(0));
    STRLEN slen;
    U8 *s = (U8 *)SvPV(src, slen);
    U8 *const e = s + slen;
    U8 *stop = e;
    SV *const dst = Zarn_sv_2mortal(Zarn_newSV(slen ? slen : 1));
    SvPOK_only(dst);
    if (SvUTF8(src)) {
        if (strict_utf8(obj))
            stop = process_utf8(dst, s, e, check_sv, true, true, false);
        else {
            memcpy(SvPVX(dst), s, slen);
            SvCUR_set(dst, slen);
            SvPVX(dst)[slen] = '\0';
        }
    }
    else {
        U8 *d = (U8 *)SvGROW(dst, 2 * slen + 1);
        const U8 *p = s;
        while (p < e) {
            const U8 c = *p++;
            if (c < 0x80)
                *d++ = c;
            else {
                *d++ = (U8)(0xC0 | (c >> 6));
                *d++ = (U8)(0x80 | (c & 0x3F));
            }
        }
        *d = '\0';
        SvCUR_set(dst, (STRLEN)(d - (U8 *)SvPVX(dst)));
    }
    SV *cb;
    const int check = S_check_of(check_sv, &cb);
    if (check && !(check & ENCODE_LEAVE_SRC))
        S_write_back(src, stop, (STRLEN)(e - stop));
    SvPOK_only(dst);
    ST(0) = dst;
    XSRETURN(1);
}

/* ---- UTF-8 flag helpers ---- */

static void XS_Encode__bytes_to_utf8(CV *cv)
{
    dXSARGS;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "sv, ...");
    SV *const sv = ST(0);
    if (items == 2) {
        (void)SvPV_nolen(ST(1));
        Zarn_croak("panic_unimplemented");
    }
    STRLEN len;
    const U8 *const s = (const U8 *)SvPV(sv, len);
    U8 *const converted = Zarn_bytes_to_utf8(s, &len);
    Zarn_sv_setpvn(sv, (const char *)converted, len);
    SvUTF8_on(sv);
    Safefree(converted);
    dXSTARG;
    XSprePUSH;
    PUSHi((IV)len);
    XSRETURN(1);
}

static void XS_Encode__utf8_to_bytes(CV *cv)
{
    dXSARGS;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "sv, ...");
    SV *const sv = ST(0);
    if (items >= 2) {
        (void)SvPV_nolen(ST(1));
        Zarn_croak("panic_unimplemented");
    }
    STRLEN len;
    U8 *const s = (U8 *)SvPV_force(sv, len);
    IV result = 0;
    if (Zarn_utf8_to_bytes(s, &len)) {
        SvCUR_set(sv, len);
        SvUTF8_off(sv);
        result = (IV)len;
    }
    dXSTARG;
    XSprePUSH;
    PUSHi(result);
    XSRETURN(1);
}

static void XS_Encode_is_utf8(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "sv, check = 0");
    SV *sv = ST(0);
    const bool check = items > 1 && SvTRUE(ST(1));
    if (SvGMAGICAL(sv))
        sv = Zarn_sv_2mortal(Zarn_newSVsv(sv));
    bool r = SvUTF8(sv) != 0;
    if (r && check) {
        STRLEN len;
        const U8 *const p = (const U8 *)SvPV_nomg(sv, len);
        r = Zarn_is_utf8_string(p, len);
    }
    ST(0) = r ? &ZN_sv_yes : &ZN_sv_no;
    XSRETURN(1);
}

static void XS_Encode__utf8_on(CV *cv)
{
    dXSARGS;
    dXSI32;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = ST(0);
    if (!SvPOK(sv))
        XSRETURN_UNDEF;
    SV *const old = Zarn_sv_2mortal(Zarn_newSViv((IV)(SvFLAGS(sv) & SVf_UTF8)));
    if (ix)
        SvUTF8_on(sv);
    else
        SvUTF8_off(sv);
    ST(0) = old;
    XSRETURN(1);
}

static const struct {
    const char *name;
    I32 value;
} S_constants[] = {
    { "Encode::DIE_ON_ERR", ENCODE_DIE_ON_ERR },
    { "Encode::WARN_ON_ERR", ENCODE_WARN_ON_ERR },
    { "Encode::RETURN_ON_ERR", ENCODE_RETURN_ON_ERR },
    { "Encode::LEAVE_SRC", ENCODE_LEAVE_SRC },
    { "Encode::ZARNQQ", ENCODE_ZARNQQ },
    { "Encode::HTMLCREF", ENCODE_HTMLCREF },
    { "Encode::XMLCREF", ENCODE_XMLCREF },
    { "Encode::STOP_AT_PARTIAL", ENCODE_STOP_AT_PARTIAL },
    { "Encode::FB_DEFAULT", ENCODE_FB_DEFAULT },
    { "Encode::FB_CROAK", ENCODE_FB_CROAK },
    { "Encode::FB_QUIET", ENCODE_FB_QUIET },
    { "Encode::FB_WARN", ENCODE_FB_WARN },
    { "Encode::FB_ZARNQQ", ENCODE_FB_ZARNQQ },
    { "Encode::FB_HTMLCREF", ENCODE_FB_HTMLCREF },
    { "Encode::FB_XMLCREF", ENCODE_FB_XMLCREF },
};

void boot_Encode(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Encode";
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "2.39", 4);
    Zarn_newXS("Encode::utf8::decode_xs", XS_Encode__utf8_decode_xs, file);
    Zarn_newXS("Encode::utf8::encode_xs", XS_Encode__utf8_encode_xs, file);
    Zarn_newXS_flags("Encode::XS::renew", XS_Encode__XS_renew, file, "$", 0);
    Zarn_newXS_flags("Encode::XS::renewed", XS_Encode__XS_renewed, file, "$", 0);
    Zarn_newXS_flags("Encode::XS::name", XS_Encode__XS_name, file, "$", 0);
    Zarn_newXS_flags("Encode::XS::cat_decode", XS_Encode__XS_cat_decode, file, "$$$$$;$", 0);
    Zarn_newXS_flags("Encode::XS::decode", XS_Encode__XS_decode, file, "$$;$", 0);
    Zarn_newXS_flags("Encode::XS::encode", XS_Encode__XS_encode, file, "$$;$", 0);
    Zarn_newXS_flags("Encode::XS::needs_lines", XS_Encode__XS_needs_lines, file, "$", 0);
    Zarn_newXS_flags("Encode::XS::zarnio_ok", XS_Encode__XS_zarnio_ok, file, "$", 0);
    Zarn_newXS_flags("Encode::XS::mime_name", XS_Encode__XS_mime_name, file, "$", 0);
    for (size_t i = 0; i < sizeof S_constants / sizeof S_constants[0]; i++)
        Zarn_newXS_alias(S_constants[i].name, XS_Encode_constant, file, "", S_constants[i].value);
    Zarn_newXS_flags("Encode::_bytes_to_utf8", XS_Encode__bytes_to_utf8, file, "$;@", 0);
    Zarn_newXS_flags("Encode::_utf8_to_bytes", XS_Encode__utf8_to_bytes, file, "$;@", 0);
    Zarn_newXS_flags("Encode::is_utf8", XS_Encode_is_utf8, file, "$;$", 0);
    Zarn_newXS_alias("Encode::_utf8_on", XS_Encode__utf8_on, file, "$", 1);
    Zarn_newXS_alias("Encode::_utf8_off", XS_Encode__utf8_on, file, "$", 0);

    Encode_XSEncoding(&ascii_encoding);
    Encode_XSEncoding(&ascii_ctrl_encoding);
    Encode_XSEncoding(&iso_8859_1_encoding);
    Encode_XSEncoding(&null_encoding);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

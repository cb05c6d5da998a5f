/* Base64.cpp: the native subs of MIME::Base64 and MIME::QuotedPrint, one
 * shared object for both packages.
 */
#include "zarn.h"
#include "mimecode.h"

// Exposes the MIME byte coders as script-callable subs. Each one checks its argument count, takes
// the input as bytes, allocates a temporary and lets the coder write straight into that buffer.
// The string length is set only afterwards, from what the coder reports, so a result is not a
// usable string until S_finish has run. Quoted-printable encoding has no bound computed up front
// and grows its result through a callback instead. The boot routine registers the subs under two
// packages.
ZN_START_EXTERN_C

/* the argument's bytes: a UTF8-state string is downgraded in place, a
 * wide character croaks */
static const unsigned char *S_bytes(SV *sv, STRLEN *len)
{
    return (const unsigned char *)SvPVbyte(sv, *len);
}

// An absent or undefined second argument selects a newline. An empty string is kept as given, and
// both encoders then leave their output unbroken.
static const char *S_eol(I32 items, SV **args, STRLEN *len)
{
    if (items > 1 && SvOK(args[1]))
        return SvPV_const(args[1], *len);
    *len = 1;
    return "\n";
}

/* a new temporary with room for LEN bytes and a NUL */
static SV *S_result(STRLEN len)
{
    SV *const sv = Zarn_sv_2mortal(Zarn_newSV(len ? len : 1));
    SvPOK_only(sv);
    return sv;
}

static void S_finish(SV *sv, STRLEN len)
{
    SvCUR_set(sv, len);
    SvPVX(sv)[len] = '\0';
}

static void XS_MIME__Base64_encode_base64(CV *cv)
{
    dXSARGS;
    const unsigned char *in;
    const char *eol;
    STRLEN n, eollen, rlen;
    SV *res;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "sv, ...");
    in = S_bytes(ST(0), &n);
    eol = S_eol(items, &ST(0), &eollen);
    rlen = b64_encoded_len(n, eollen);
    res = S_result(rlen);
    S_finish(res, b64_encode(in, n, eol, eollen, SvPVX(res)));
    ST(0) = res;
    XSRETURN(1);
}

static void XS_MIME__Base64_decode_base64(CV *cv)
{
    dXSARGS;
    const unsigned char *in;
    STRLEN n;
    SV *res;
    int warn = 0;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    in = S_bytes(ST(0), &n);
    res = S_result(b64_decoded_bound(n));
    S_finish(res, b64_decode(in, n, (unsigned char *)SvPVX(res), &warn));
    // The decoder only gathers flags; the result is already finished here and is returned whether
    // or not they are reported.
    if (ZN_dowarn & G_WARN_ON) {
        if (warn & B64_WARN_END)
            Zarn_warn("Premature end of base64 data");
        if (warn & B64_WARN_PADDING)
            Zarn_warn("Premature padding of base64 data");
    }
    ST(0) = res;
    XSRETURN(1);
}

// Growing may move the string's buffer, so the new address goes back to the encoder, which stores
// it in q.buf.
static char *S_qp_grow(void *ud, size_t newcap)
{
    return Zarn_sv_grow((SV *)ud, (STRLEN)newcap);
}

static void XS_MIME__QuotedPrint_encode_qp(CV *cv)
{
    dXSARGS;
    const unsigned char *in;
    const char *eol;
    STRLEN n, eollen;
    int binmode;
    SV *res;
    QPOut q;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "sv, ...");
    in = S_bytes(ST(0), &n);
    eol = S_eol(items, &ST(0), &eollen);
    binmode = items > 2 && SvTRUE(ST(2));
    res = S_result(n + 1);
    q.buf = SvPVX(res);
    q.len = 0;
    // The capacity is read back from the SV, as it may exceed the n + 1 asked for. The encoder
    // keeps one byte beyond its output free, which S_finish needs for the NUL.
    q.cap = SvLEN(res);
    q.ud = res;
    q.grow = S_qp_grow;
    qp_encode(in, n, eol, eollen, binmode, &q);
    S_finish(res, q.len);
    ST(0) = res;
    XSRETURN(1);
}

static void XS_MIME__QuotedPrint_decode_qp(CV *cv)
{
    dXSARGS;
    const unsigned char *in;
    STRLEN n;
    SV *res;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    in = S_bytes(ST(0), &n);
    res = S_result(n);
    S_finish(res, qp_decode(in, n, (unsigned char *)SvPVX(res)));
    ST(0) = res;
    XSRETURN(1);
}

void boot_MIME__Base64(CV *cv)
{
    dXSARGS;
    const char *const file = "Base64";
    (void)cv;
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "3.08", 4);
    Zarn_newXS_flags("MIME::Base64::encode_base64", XS_MIME__Base64_encode_base64, file, "$;$", 0);
    Zarn_newXS_flags("MIME::Base64::decode_base64", XS_MIME__Base64_decode_base64, file, "$", 0);
    Zarn_newXS_flags("MIME::QuotedPrint::encode_qp", XS_MIME__QuotedPrint_encode_qp, file, "$;$$", 0);
    Zarn_newXS_flags("MIME::QuotedPrint::decode_qp", XS_MIME__QuotedPrint_decode_qp, file, "$", 0);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

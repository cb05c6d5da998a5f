/* SHA.cpp: the native subs of Digest::SHA: raw state handles (references
 * blessed into SHAPtr), one-shot digests and HMACs, and the digest-object
 * methods the script half builds on.
 */
#include "zarn.h"
#include "sha.h"
#include "shafile.h"

// Glue between script values and the SHA engine. An opened, loaded or duplicated state becomes a
// blessed scalar that holds the record's address, plus a magic entry that holds the same address,
// and later calls reach the record through S_handle or S_self, which croak unless the two agree.
// The one-shot digests and HMACs open a state, feed it their arguments, build the result and close
// it within one call. Many script names share one native function and are told apart by the alias
// index that boot_Digest__SHA registers.
ZN_START_EXTERN_C

static const int ix2alg[] = { 1, 1, 1, 224, 224, 224, 256, 256, 256, 384, 384, 384, 512, 512, 512 };

/* A handle's referent also carries a magic record naming its record, so
 * that an integer blessed into SHAPtr by the program is never taken for an
 * address; closed handles hold address 0.  A record still open when its
 * handle goes away is freed with it. */
static int S_handle_free(SV *sv, MAGIC *mg)
{
    (void)sv;
    // After an explicit shaclose this pointer is already NULL, so the record is not freed a second
    // time when the scalar itself goes away.
    if (mg->mg_ptr)
        shaclose((ShaState *)mg->mg_ptr);
    mg->mg_ptr = NULL;
    return 0;
}

static const MGVTBL S_handle_vtbl = { 0, 0, 0, 0, S_handle_free, 0, 0, 0 };

// Walks the magic chain and compares the vtable address as well as the type, so extension magic
// attached by other code is passed over. Scalars below SVt_PVMG are turned away first, before
// their magic chain is read.
static MAGIC *S_handle_magic(SV *obj)
{
    MAGIC *mg;
    if (SvTYPE(obj) < SVt_PVMG)
        return NULL;
    for (mg = SvMAGIC(obj); mg; mg = mg->mg_moremagic)
        if (mg->mg_type == ZARN_MAGIC_ext && mg->mg_virtual == &S_handle_vtbl)
            return mg;
    return NULL;
}

/* the record behind referent OBJ, or NULL when it names none (closed) */
static ShaState *S_record(SV *obj)
{
    const MAGIC *const mg = S_handle_magic(obj);
    const IV addr = SvIV(obj);
    // The integer in the scalar must equal the pointer in the magic entry. A script that
    // overwrites the integer gets NULL here, and the address it wrote is not followed.
    if (!mg || !addr || mg->mg_ptr != INT2PTR(char *, addr))
        return NULL;
    return INT2PTR(ShaState *, addr);
}

// Croaks rather than returning NULL, so callers use the result unchecked. FUNC is the script-level
// name that goes into the message.
static ShaState *S_handle(SV *sv, const char *func)
{
    ShaState *s;
    if (!SvROK(sv) || !Zarn_sv_derived_from(sv, "SHAPtr"))
        Zarn_xs_croak_not_type(func, "s", "SHAPtr");
    if (!(s = S_record(SvRV(sv))))
        Zarn_croak("%s: s is a closed SHAPtr handle", func);
    return s;
}

/* the record behind a digest object: a reference to a scalar holding a
 * state handle */
static ShaState *S_self(SV *self, const char *func)
{
    SV *h;
    ShaState *s;
    // Two levels of reference: self points to a scalar, and that scalar is the SHAPtr handle. The
    // assignment to h inside the condition happens after self is known to be a reference, and h is
    // used afterwards.
    if (!SvROK(self) || !SvROK(h = SvRV(self)) || !Zarn_sv_derived_from(h, "SHAPtr"))
        Zarn_croak("%s: self is not a reference to a SHAPtr handle", func);
    if (!(s = S_record(SvRV(h))))
        Zarn_croak("%s: self holds a closed SHAPtr handle", func);
    return s;
}

// Takes over ownership of S: from here on the record is freed by shaclose or by the magic's free
// callback. The pointer goes in with length 0 and must stay the bare address, because S_record
// compares it with the scalar's integer.
static SV *S_newhandle(ShaState *s)
{
    SV *const rv = Zarn_sv_setref_pv(Zarn_sv_newmortal(), "SHAPtr", s);
    Zarn_sv_magicext(SvRV(rv), NULL, ZARN_MAGIC_ext, &S_handle_vtbl, (const char *)s, 0);
    return rv;
}

/* the bit count is 32 bits wide: long strings go in pieces */
static void S_write_bytes(ShaState *s, const char *p, STRLEN len)
{
    while (len) {
        // 0x10000000 bytes are 0x80000000 bits, which still fits in 32 bits. A string of
        // 0x18000000 bytes goes as one full piece and one of 0x8000000 bytes.
        const STRLEN piece = len > 0x10000000 ? 0x10000000 : len;
        shawrite((const unsigned char *)p, (uint32_t)piece * 8, s);
        p += piece;
        len -= piece;
    }
}

static void S_write_sv(ShaState *s, SV *sv)
{
    STRLEN len;
    const char *p = SvPV_const(sv, len);
    S_write_bytes(s, p, len);
}

// FORM is 0 for raw bytes, 1 for hex, otherwise Base64. The state must already be finished, and
// the scalar is built from buffers inside the record, so call this before shaclose or sharewind.
static SV *S_form(ShaState *s, int form)
{
    switch (form) {
    // Raw digests may contain zero bytes, so the length is given explicitly; the two text forms
    // end in a NUL.
    case 0:  return Zarn_sv_2mortal(Zarn_newSVpvn((const char *)shadigest(s), (STRLEN)shadsize(s)));
    case 1:  return Zarn_sv_2mortal(Zarn_newSVpv(shahex(s), 0));
    default: return Zarn_sv_2mortal(Zarn_newSVpv(shabase64(s), 0));
    }
}

static void XS_Digest__SHA_shaopen(CV *cv)
{
    dXSARGS;
    ShaState *s;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "alg");
    s = shaopen((int)SvIV(ST(0)));
    // An algorithm number that shaopen refuses gives undef, not an exception.
    ST(0) = s ? S_newhandle(s) : &ZN_sv_undef;
    XSRETURN(1);
}

static void XS_Digest__SHA_shaload(CV *cv)
{
    dXSARGS;
    ShaState *s;
    const char *file;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "file");
    // An undefined argument is passed on as a NULL file name instead of being turned into a
    // string.
    file = SvOK(ST(0)) ? SvPV_nolen_const(ST(0)) : NULL;
    s = shaload(file);
    ST(0) = s ? S_newhandle(s) : &ZN_sv_undef;
    XSRETURN(1);
}

static void XS_Digest__SHA_shadup(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "s");
    // The copy gets a handle of its own, so closing either handle leaves the other usable.
    ST(0) = S_newhandle(shadup(S_handle(ST(0), "Digest::SHA::shadup")));
    XSRETURN(1);
}

static void XS_Digest__SHA_shaclose(CV *cv)
{
    dXSARGS;
    ShaState *s;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "s");
    s = S_handle(ST(0), "Digest::SHA::shaclose");
    /* the handle forgets the address, so a later use croaks instead of
     * touching freed memory */
    S_handle_magic(SvRV(ST(0)))->mg_ptr = NULL;
    // With both the integer and the magic pointer cleared, S_record reports the handle as closed.
    Zarn_sv_setiv(SvRV(ST(0)), 0);
    shaclose(s);
    XSRETURN_IV(0);
}

static void XS_Digest__SHA_sharewind(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "s");
    sharewind(S_handle(ST(0), "Digest::SHA::sharewind"));
    XSRETURN_EMPTY;
}

static void XS_Digest__SHA_shawrite(CV *cv)
{
    dXSARGS;
    ShaState *s;
    const char *p;
    STRLEN len;
    UV bitcnt, maxbits;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "bitstr, bitcnt, s");
    p = SvPV_const(ST(0), len);
    bitcnt = SvUV(ST(1));
    s = S_handle(ST(2), "Digest::SHA::shawrite");
    /* never read past the string: the count is clamped to its bits */
    maxbits = len > 0x1fffffff ? 0xffffffff : (UV)len * 8;
    // With a 2-byte string and a count of 100, maxbits is 16 and 16 bits are hashed. The upper
    // bound also keeps the cast to 32 bits from dropping high bits.
    if (bitcnt > maxbits)
        bitcnt = maxbits;
    XSRETURN_UV(shawrite((const unsigned char *)p, (uint32_t)bitcnt, s));
}

static void XS_Digest__SHA_shadump(CV *cv)
{
    dXSARGS;
    const char *file;
    ShaState *s;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "file, s");
    file = SvOK(ST(0)) ? SvPV_nolen_const(ST(0)) : NULL;
    s = S_handle(ST(1), "Digest::SHA::shadump");
    XSRETURN_IV(shadump(file, s));
}

static void XS_Digest__SHA_sha1(CV *cv)
{
    dXSARGS;
    dXSI32;
    // The alias index encodes two choices: ix2alg[ix] gives the algorithm and ix % 3 the output
    // form. Index 7 means SHA-256 in hex.
    ShaState *s = shaopen(ix2alg[ix]);
    SV *res;
    I32 i;
    if (!s)
        XSRETURN_UNDEF;
    for (i = 0; i < items; i++) {
        STRLEN len;
        const char *p = SvPV_const(ST(i), len);
        if (len)
            S_write_bytes(s, p, len);
    }
    shafinish(s);
    // The result is made while the record is open, since its bytes lie in the record's own
    // buffers.
    res = S_form(s, ix % 3);
    shaclose(s);
    ST(0) = res;
    XSRETURN(1);
}

static void XS_Digest__SHA_hmac_sha1(CV *cv)
{
    dXSARGS;
    dXSI32;
    const char *key = "";
    STRLEN keylen = 0;
    HmacState *h;
    SV *res;
    I32 i;
    // The key is the last argument; the arguments before it are joined as the message.
    if (items > 0)
        key = SvPV_const(ST(items - 1), keylen);
    h = hmacopen(ix2alg[ix], (const unsigned char *)key, (uint32_t)keylen);
    if (!h)
        XSRETURN_UNDEF;
    for (i = 0; i < items - 1; i++) {
        STRLEN len;
        const char *p = SvPV_const(ST(i), len);
        if (len)
            S_write_bytes(h->inner, p, len);
    }
    // From here h->inner is NULL and the result is in h->outer.
    hmacfinish(h);
    res = S_form(h->outer, ix % 3);
    hmacclose(h);
    ST(0) = res;
    XSRETURN(1);
}

static void XS_Digest__SHA_hashsize(CV *cv)
{
    dXSARGS;
    dXSI32;
    IV bits;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "self");
    bits = (IV)shadsize(S_self(ST(0), ix ? "Digest::SHA::algorithm" : "Digest::SHA::hashsize")) * 8;
    // hashsize (index 0) returns the digest length in bits. algorithm (index 1) returns the same
    // number except for SHA-1, where 160 becomes 1, the number shaopen accepts.
    if (ix == 1 && bits == 160)
        bits = 1;
    XSRETURN_IV(bits);
}

static void XS_Digest__SHA_add(CV *cv)
{
    dXSARGS;
    ShaState *s;
    I32 i;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "self, ...");
    s = S_self(ST(0), "Digest::SHA::add");
    for (i = 1; i < items; i++)
        S_write_sv(s, ST(i));
    // ST(0) is untouched, so the object itself is returned and calls can be chained.
    XSRETURN(1);
}

static void XS_Digest__SHA_digest(CV *cv)
{
    dXSARGS;
    dXSI32;
    static const char *const names[] = {
        "Digest::SHA::digest", "Digest::SHA::Hexdigest", "Digest::SHA::B64digest"
    };
    ShaState *s;
    SV *res;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "self");
    s = S_self(ST(0), names[ix]);
    shafinish(s);
    res = S_form(s, ix);
    // Finishing pads the state and spoils it for more input, so it is reset to an empty message of
    // the same algorithm. That must follow S_form, because the reset wipes the digest buffers.
    sharewind(s);
    ST(0) = res;
    XSRETURN(1);
}

void boot_Digest__SHA(CV *cv)
{
    dXSARGS;
    static const char *const fam[] = { "sha1", "sha224", "sha256", "sha384", "sha512" };
    static const char *const forms[] = { "", "_hex", "_base64" };
    const char *const file = "SHA";
    char name[64];
    int i;
    (void)cv;
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "5.47", 4);
    Zarn_newXS_flags("Digest::SHA::shaclose", XS_Digest__SHA_shaclose, file, "$", 0);
    Zarn_newXS_flags("Digest::SHA::shadump", XS_Digest__SHA_shadump, file, "$$", 0);
    Zarn_newXS_flags("Digest::SHA::shadup", XS_Digest__SHA_shadup, file, "$", 0);
    Zarn_newXS_flags("Digest::SHA::shaload", XS_Digest__SHA_shaload, file, "$", 0);
    Zarn_newXS_flags("Digest::SHA::shaopen", XS_Digest__SHA_shaopen, file, "$", 0);
    Zarn_newXS_flags("Digest::SHA::sharewind", XS_Digest__SHA_sharewind, file, "$", 0);
    Zarn_newXS_flags("Digest::SHA::shawrite", XS_Digest__SHA_shawrite, file, "$$$", 0);
    for (i = 0; i < 15; i++) {
        // The numbering must match ix2alg and S_form: i / 3 picks the family and i % 3 the form,
        // so i = 7 registers sha256_hex.
        snprintf(name, sizeof(name), "Digest::SHA::%s%s", fam[i / 3], forms[i % 3]);
        Zarn_newXS_alias(name, XS_Digest__SHA_sha1, file, ";@", i);
    }
    for (i = 0; i < 15; i++) {
        snprintf(name, sizeof(name), "Digest::SHA::hmac_%s%s", fam[i / 3], forms[i % 3]);
        Zarn_newXS_alias(name, XS_Digest__SHA_hmac_sha1, file, ";@", i);
    }
    Zarn_newXS_alias("Digest::SHA::hashsize", XS_Digest__SHA_hashsize, file, "$", 0);
    Zarn_newXS_alias("Digest::SHA::algorithm", XS_Digest__SHA_hashsize, file, "$", 1);
    Zarn_newXS_flags("Digest::SHA::add", XS_Digest__SHA_add, file, "$;@", 0);
    Zarn_newXS_alias("Digest::SHA::digest", XS_Digest__SHA_digest, file, "$", 0);
    Zarn_newXS_alias("Digest::SHA::Hexdigest", XS_Digest__SHA_digest, file, "$", 1);
    Zarn_newXS_alias("Digest::SHA::B64digest", XS_Digest__SHA_digest, file, "$", 2);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

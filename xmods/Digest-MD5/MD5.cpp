/* MD5.cpp: the native subs of Digest::MD5: digest objects (a reference
 * whose read-only integer referent is the address of an MD5Context) and
 * the one-shot md5, md5_hex and md5_base64.
 */
#include "zarn.h"
#include "md5.h"

// Bridges interpreter calls to the MD5 engine, either through an object that gathers data over
// several calls or in one shot on a stack context. Each object method first passes its referent
// through get_md5_ctx, which yields the context pointer or croaks. Data arguments reach MD5Update
// as bytes through S_add_sv, while file data goes there straight from a read buffer. Both routes
// end in MD5Final and make_mortal_sv, whose form number is the alias index set at boot.
ZN_START_EXTERN_C

/* Each context's referent also carries a magic record naming it, so that
 * an integer made by the program (bless \(my $x = 5), 'Digest::MD5') is
 * refused before anything is read at that address. */
static const MGVTBL S_ctx_vtbl = { 0, 0, 0, 0, 0, 0, 0, 0 };

static MAGIC *S_ctx_magic(SV *obj)
{
    MAGIC *mg;
    // Bodies below SVt_PVMG have no magic chain, so SvMAGIC may be read only after this test.
    if (SvTYPE(obj) < SVt_PVMG)
        return NULL;
    for (mg = SvMAGIC(obj); mg; mg = mg->mg_moremagic)
        if (mg->mg_type == ZARN_MAGIC_ext && mg->mg_virtual == &S_ctx_vtbl)
            return mg;
    return NULL;
}

static MD5Context *get_md5_ctx(SV *sv)
{
    if (SvROK(sv)) {
        SV *const obj = SvRV(sv);
        if (SvIOK(obj)) {
            MD5Context *const ctx = INT2PTR(MD5Context *, SvIVX(obj));
            const MAGIC *const mg = S_ctx_magic(obj);
            // The order matters: the signature is read through ctx only after the magic record has
            // confirmed that address. Once DESTROY has cleared mg_ptr, the comparison fails first
            // and the freed context is not touched.
            if (ctx && mg && mg->mg_ptr == (char *)ctx && ctx->signature == MD5_SIGNATURE)
                return ctx;
        }
    }
    Zarn_croak("Not a reference to a Digest::MD5 object");
}

// Form 0 gives the 16 raw bytes, 1 gives 32 hex digits and any other value gives 22 base64
// characters without "=" padding. The largest text, 32 digits and a NUL, sets the size of buf.
static SV *make_mortal_sv(const unsigned char digest[16], int form)
{
    char buf[33];
    switch (form) {
    case 0:
        return Zarn_sv_2mortal(Zarn_newSVpvn((const char *)digest, 16));
    case 1:
        md5_hex_16(digest, buf);
        return Zarn_sv_2mortal(Zarn_newSVpvn(buf, 32));
    default:
        md5_base64_16(digest, buf);
        return Zarn_sv_2mortal(Zarn_newSVpvn(buf, 22));
    }
}

// The context is zeroed and signed but has no MD5 start state yet, so a caller must follow with
// MD5Init or copy a whole context over it. The new object owns the memory until DESTROY frees it.
static SV *S_new_object(const char *cls, MD5Context **ctxp)
{
    MD5Context *ctx;
    SV *rv;
    Newxz(ctx, 1, MD5Context);
    ctx->signature = MD5_SIGNATURE;
    rv = Zarn_sv_setref_pv(Zarn_sv_newmortal(), cls, ctx);
    // The address is stored a second time here, and get_md5_ctx demands that the integer and this
    // copy agree.
    Zarn_sv_magicext(SvRV(rv), NULL, ZARN_MAGIC_ext, &S_ctx_vtbl, (const char *)ctx, 0);
    SvREADONLY_on(SvRV(rv));
    *ctxp = ctx;
    return rv;
}

/* the bytes of an argument: a string in the UTF8 state is downgraded in
 * place, and a wide character croaks */
static void S_add_sv(MD5Context *ctx, SV *sv)
{
    STRLEN len;
    const char *p = SvPVbyte(sv, len);
    MD5Update(ctx, (const unsigned char *)p, len);
}

static void XS_Digest__MD5_new(CV *cv)
{
    dXSARGS;
    SV *xclass;
    MD5Context *ctx;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "xclass");
    xclass = ST(0);
    // Called on an existing object, new restarts that object and returns it, dropping any data
    // added so far; called with a class name, it allocates a fresh one.
    if (SvROK(xclass)) {
        ctx = get_md5_ctx(xclass);
    }
    else {
        const char *cls = SvPV_nolen_const(xclass);
        ST(0) = S_new_object(cls, &ctx);
    }
    MD5Init(ctx);
    XSRETURN(1);
}

static void XS_Digest__MD5_clone(CV *cv)
{
    dXSARGS;
    MD5Context *src, *ctx;
    const char *cls;
    SV *rv;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "self");
    src = get_md5_ctx(ST(0));
    // Taking the class from the referent lets a clone of a subclass object stay in that subclass.
    cls = Zarn_sv_reftype(SvRV(ST(0)), TRUE);
    rv = S_new_object(cls, &ctx);
    // The copy includes the pending bytes and counts, so both objects can go on independently from
    // the same point.
    memcpy(ctx, src, sizeof(*ctx));
    ST(0) = rv;
    XSRETURN(1);
}

static void XS_Digest__MD5_DESTROY(CV *cv)
{
    dXSARGS;
    MD5Context *ctx;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "context");
    ctx = get_md5_ctx(ST(0));
    // Clearing the pointer before the free makes a second DESTROY, or any later method call on
    // this referent, croak in get_md5_ctx instead of using freed memory.
    S_ctx_magic(SvRV(ST(0)))->mg_ptr = NULL;
    ctx->signature = 0;
    Safefree(ctx);
    XSRETURN_EMPTY;
}

static void XS_Digest__MD5_add(CV *cv)
{
    dXSARGS;
    MD5Context *ctx;
    I32 i;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "self, ...");
    ctx = get_md5_ctx(ST(0));
    for (i = 1; i < items; i++)
        S_add_sv(ctx, ST(i));
    // ST(0) still holds the object, so calls can be chained.
    XSRETURN(1);
}

static void XS_Digest__MD5_addfile(CV *cv)
{
    dXSARGS;
    IO *io;
    ZarnIO *fh;
    MD5Context *ctx;
    unsigned char buf[4096];
    SSize_t n;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "self, fh");
    io = Zarn_sv_2io(ST(1));
    ctx = get_md5_ctx(ST(0));
    if (!io || !(fh = IoIFP(io)))
        Zarn_croak("No filehandle passed");
    {
        // With 70 bytes already added, fill is 6 and the first read asks for at most 58. A shorter
        // read is fine, since MD5Update keeps a partial block.
        const uint32_t fill = ctx->count_low & 63;
        if (fill) {
            /* top up the pending block so that the big reads feed whole blocks */
            if ((n = Zarn_ZarnIO_read(fh, buf, 64 - fill)) <= 0)
                XSRETURN(1);
            MD5Update(ctx, buf, (size_t)n);
        }
    }
    while ((n = Zarn_ZarnIO_read(fh, buf, sizeof(buf))) > 0)
        MD5Update(ctx, buf, (size_t)n);
    if (Zarn_ZarnIO_error(fh))
        Zarn_croak("Reading from filehandle failed");
    XSRETURN(1);
}

static void XS_Digest__MD5_digest(CV *cv)
{
    dXSARGS;
    dXSI32;
    MD5Context *ctx;
    unsigned char d[16];
    if (items != 1)
        Zarn_croak_xs_usage(cv, "context");
    ctx = get_md5_ctx(ST(0));
    MD5Final(d, ctx);
    // MD5Final leaves the context padded and finished, so it is restarted here; the object can
    // then take a new message, and a second digest call gives the digest of empty input.
    MD5Init(ctx);
    ST(0) = make_mortal_sv(d, ix);
    XSRETURN(1);
}

// The class name must match exactly, so an object of a subclass does not count.
static int S_is_md5_object(SV *sv)
{
    if (SvROK(sv) && SvOBJECT(SvRV(sv))) {
        const char *cls = Zarn_sv_reftype(SvRV(sv), TRUE);
        return strcmp(cls, "Digest::MD5") == 0;
    }
    return 0;
}

static void XS_Digest__MD5_md5(CV *cv)
{
    dXSARGS;
    dXSI32;
    MD5Context ctx;
    unsigned char d[16];
    I32 i;
    // These checks only choose a warning for calls that look like method calls; the arguments are
    // hashed all the same.
    if (ZN_dowarn & G_WARN_ON) {
        static const char *const names[] = { "md5", "md5_hex", "md5_base64" };
        const char *why = NULL;
        if (items == 1) {
            if (SvROK(ST(0)))
                why = S_is_md5_object(ST(0)) ? "probably called as method"
                                             : "called with reference argument";
        }
        else if (items > 1) {
            STRLEN len;
            const char *p;
            // The comma expression fetches the string and its length before testing them.
            // References are excluded first, so none is turned into a string here.
            if (!SvROK(ST(0)) && (p = SvPV_const(ST(0), len), len == 11)
                && memcmp(p, "Digest::MD5", 11) == 0)
                why = "probably called as class method";
            else if (S_is_md5_object(ST(0)))
                why = "probably called as method";
        }
        if (why)
            Zarn_warn("&Digest::MD5::%s function %s", names[ix], why);
    }
    // This context never passes through get_md5_ctx, so it needs no signature, and being on the
    // stack it leaves nothing to free if an argument croaks.
    MD5Init(&ctx);
    for (i = 0; i < items; i++)
        S_add_sv(&ctx, ST(i));
    MD5Final(d, &ctx);
    ST(0) = make_mortal_sv(d, ix);
    XSRETURN(1);
}

void boot_Digest__MD5(CV *cv)
{
    dXSARGS;
    const char *const file = "MD5";
    (void)cv;
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "2.39", 4);
    Zarn_newXS("Digest::MD5::new", XS_Digest__MD5_new, file);
    Zarn_newXS("Digest::MD5::clone", XS_Digest__MD5_clone, file);
    Zarn_newXS("Digest::MD5::DESTROY", XS_Digest__MD5_DESTROY, file);
    Zarn_newXS("Digest::MD5::add", XS_Digest__MD5_add, file);
    Zarn_newXS("Digest::MD5::addfile", XS_Digest__MD5_addfile, file);
    // The last argument becomes ix in the shared sub. It must suit both make_mortal_sv and the
    // names table in XS_Digest__MD5_md5: 0 raw, 1 hex, 2 base64.
    Zarn_newXS_alias("Digest::MD5::hexdigest", XS_Digest__MD5_digest, file, NULL, 1);
    Zarn_newXS_alias("Digest::MD5::digest", XS_Digest__MD5_digest, file, NULL, 0);
    Zarn_newXS_alias("Digest::MD5::b64digest", XS_Digest__MD5_digest, file, NULL, 2);
    Zarn_newXS_alias("Digest::MD5::md5", XS_Digest__MD5_md5, file, NULL, 0);
    Zarn_newXS_alias("Digest::MD5::md5_base64", XS_Digest__MD5_md5, file, NULL, 2);
    Zarn_newXS_alias("Digest::MD5::md5_hex", XS_Digest__MD5_md5, file, NULL, 1);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

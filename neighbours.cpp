/* neighbours.cpp: weak stand-ins for what the value layer, the stacks and
 * the memory wrappers call in other areas.
 *
 * Each does the least its contract allows, so the foundation runs and can
 * be tested alone; every real definition overrides its stand-in when it
 * lands.  They are bound by symbol name (the asm labels), so the owners'
 * declarations may differ in detail without a clash here.  This file is
 * registered last in the core library, so that an archive member holding a
 * real definition is always found before it.
 */
#include "zarn.h"

#define STANDIN(decl, name) ZN_WEAK decl __asm__(name)

extern "C" {

/* ------------------------------------------------------------------ */
/* messages and exit                                                   */

/* the text of the last croak caught by a jump environment */
char ZN_standin_croak_text[1024];

// Consumes *args, so a caller cannot format from the same list again. A null pattern gives
// "Died.\n"; a message that already ends in a newline is left as it is.
static void
S_format_message(char *buf, size_t size, const char *pat, va_list *args)
{
    vsnprintf(buf, size, pat ? pat : "Died", *args);
    const size_t len = strlen(buf);
    // Testing len first keeps an empty message from reading buf[-1]. When the text filled the
    // buffer, size - len is 1 and snprintf writes just the terminator, so the suffix is dropped
    // rather than overrunning.
    if (!len || buf[len - 1] != '\n')
        snprintf(buf + len, size - len, ".\n");
}

// The text goes to a global buffer because it must outlive this frame, which the jump abandons.
STANDIN(void S_w_vcroak(const char *pat, va_list *args), "Zarn_vcroak");
void S_w_vcroak(const char *pat, va_list *args)
{
    S_format_message(ZN_standin_croak_text, sizeof(ZN_standin_croak_text), pat, args);
    // Jumps only when the current environment has one below it. With none, or just the outermost,
    // there is nobody to catch the error, so the message goes to descriptor 2 and the process
    // exits with 255.
    if (ZN_top_env && ZN_top_env->je_prev)
        JMPENV_JUMP(3);
    if (write(2, ZN_standin_croak_text, strlen(ZN_standin_croak_text)) < 0) { /* lost */ }
    exit(255);
}

// S_w_vcroak ends in a jump or in exit, so control does not come back here to the caller.
STANDIN(void S_w_croak(const char *pat, ...), "Zarn_croak");
void S_w_croak(const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    S_w_vcroak(pat, &args);
    va_end(args);
}

STANDIN(void S_w_die(const char *pat, ...), "Zarn_die");
void S_w_die(const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    S_w_vcroak(pat, &args);
    va_end(args);
}

// Uses a local buffer, so a warning leaves the text of the last croak untouched, and then returns
// to the caller.
STANDIN(void S_w_warn(const char *pat, ...), "Zarn_warn");
void S_w_warn(const char *pat, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, pat);
    S_format_message(buf, sizeof(buf), pat, &args);
    va_end(args);
    if (write(2, buf, strlen(buf)) < 0) { /* lost */ }
}

// The category in err is not consulted: whatever it is, the message is written.
STANDIN(void S_w_warner(U32 err, const char *pat, ...), "Zarn_warner");
void S_w_warner(U32 err, const char *pat, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, pat);
    S_format_message(buf, sizeof(buf), pat, &args);
    va_end(args);
    if (write(2, buf, strlen(buf)) < 0) { /* lost */ }
}

/* without lexical warnings: only the default-on categories are enabled */
STANDIN(bool S_w_ckwarn(U32 w), "Zarn_ckwarn");
bool S_w_ckwarn(U32 w) { return FALSE; }
STANDIN(bool S_w_ckwarn_d(U32 w), "Zarn_ckwarn_d");
bool S_w_ckwarn_d(U32 w) { return TRUE; }

// The status is stored before the jump because the jump itself carries just the code 2, which
// tells an exit from the 3 used for a croak.
STANDIN(void S_w_my_exit(U32 status), "Zarn_my_exit");
void S_w_my_exit(U32 status)
{
    ZN_statusvalue = (I32)status;
    JMPENV_JUMP(2);
}

/* ------------------------------------------------------------------ */
/* scalar assignment and conversions                                   */

STANDIN(void S_w_sv_force_normal_flags(SV *sv, U32 flags), "Zarn_sv_force_normal_flags");
void S_w_sv_force_normal_flags(SV *sv, U32 flags)
{
    // Read-only alone means a true constant and croaks. Read-only together with SvFAKE on a type
    // below SVt_PVAV marks a shared-key string, which passes on to be made private; the same pair
    // on an array or a higher type still croaks.
    if (SvREADONLY(sv) && !(SvFAKE(sv) && SvTYPE(sv) < SVt_PVAV))
        Zarn_croak("Modification of a read-only value attempted");
    if ((SvFLAGS(sv) & (SVf_READONLY | SVf_FAKE)) == (SVf_READONLY | SVf_FAKE)
        && SvTYPE(sv) < SVt_PVAV) {
        /* a shared-key string becomes a private copy */
        const char *pv = SvPVX(sv);
        const STRLEN len = SvCUR(sv);
        // The key is found from the string pointer, so it must be fetched while pv is at hand and
        // before the scalar lets go of it.
        HEK *hek = SvSHARED_HEK_FROM_PV(pv);
        SvFLAGS(sv) &= ~(SVf_READONLY | SVf_FAKE);
        // A null pointer and zero length make Zarn_sv_grow allocate a fresh buffer instead of
        // resizing memory that belongs to the shared key.
        SvPV_set(sv, NULL);
        SvLEN_set(sv, 0);
        // With SV_DROP_SHARED_PV the caller does not want the old text, so the copy is skipped and
        // the string pointer stays null.
        if (!(flags & SV_DROP_SHARED_PV)) {
            Zarn_sv_grow(sv, len + 1);
            memcpy(SvPVX(sv), pv, len);
            SvPVX(sv)[len] = '\0';
            SvCUR_set(sv, len);
        }
        // Released last: pv points into the key's storage, and the memcpy above still reads from
        // it.
        Zarn_unshare_hek(hek);
    } else if (SvROK(sv)) {
        Zarn_sv_unref_flags(sv, flags);
    }
}

STANDIN(void S_w_sv_unref_flags(SV *ref, U32 flags), "Zarn_sv_unref_flags");
void S_w_sv_unref_flags(SV *ref, U32 flags)
{
    SV *const target = SvRV(ref);
    // A weak reference owns no count on its target, so this path unregisters it and returns
    // without a decrement.
    if (SvWEAKREF(ref)) {
        Zarn_sv_del_backref(target, ref);
        SvWEAKREF_off(ref);
        SvRV_set(ref, NULL);
        return;
    }
    // The link is cut before the count drops, so anything that runs while the target is freed
    // finds ref already detached from it.
    SvRV_set(ref, NULL);
    SvROK_off(ref);
    // A target with count 3 simply goes to 2. With count 1 this was the last owner, so the target
    // is made mortal and lives a little longer for the current expression, unless SV_UNREF_NOW
    // asks for the drop at once.
    if (SvREFCNT(target) != 1 || (flags & SV_UNREF_NOW))
        SvREFCNT_dec(target);
    else
        Zarn_sv_2mortal(target);
}

STANDIN(void S_w_sv_del_backref(SV *tsv, SV *sv), "Zarn_sv_del_backref");
void S_w_sv_del_backref(SV *tsv, SV *sv)
{
    /* no weak references without their owner: nothing registered */
}

// Names the underlying type and ignores ob, so a blessed hash still gives "HASH". The results are
// string literals and must not be freed or changed.
STANDIN(const char *S_w_sv_reftype(const SV *sv, int ob), "Zarn_sv_reftype");
const char *S_w_sv_reftype(const SV *sv, int ob)
{
    switch (SvTYPE(sv)) {
    case SVt_NULL: case SVt_IV: case SVt_NV: case SVt_PV:
    case SVt_PVIV: case SVt_PVNV: case SVt_PVMG:
        return SvROK(sv) ? "REF" : "SCALAR";
    case SVt_BIND: return "BIND";
    case SVt_REGEXP: return "REGEXP";
    case SVt_PVGV: return "GLOB";
    case SVt_PVLV: return "LVALUE";
    case SVt_PVAV: return "ARRAY";
    case SVt_PVHV: return "HASH";
    case SVt_PVCV: return "CODE";
    case SVt_PVFM: return "FORMAT";
    case SVt_PVIO: return "IO";
    default: return "UNKNOWN";
    }
}

STANDIN(void S_w_sv_setpvn(SV *sv, const char *ptr, STRLEN len), "Zarn_sv_setpvn");
void S_w_sv_setpvn(SV *sv, const char *ptr, STRLEN len)
{
    // Read-only values, shared keys and references have to be dealt with before the write, since
    // their string slot is not an ordinary private buffer.
    if (SvTHINKFIRST(sv))
        Zarn_sv_force_normal_flags(sv, 0);
    // A null pointer means undefined, whatever len says; an empty string needs a non-null ptr with
    // len 0.
    if (!ptr) {
        SvOK_off(sv);
        return;
    }
    if (SvTYPE(sv) < SVt_PV)
        Zarn_sv_upgrade(sv, SVt_PV);
    // One byte more than len is for the terminator, which SvCUR does not count: "abc" asks for 4
    // bytes and sets SvCUR to 3. The length governs the copy, so embedded NULs survive.
    char *dptr = Zarn_sv_grow(sv, len + 1);
    memmove(dptr, ptr, len);
    dptr[len] = '\0';
    SvCUR_set(sv, len);
    SvPOK_only(sv);
}

STANDIN(void S_w_sv_setiv(SV *sv, IV i), "Zarn_sv_setiv");
void S_w_sv_setiv(SV *sv, IV i)
{
    if (SvTHINKFIRST(sv))
        Zarn_sv_force_normal_flags(sv, 0);
    // Moves to the smallest type that also has an integer slot while keeping what the body already
    // holds: a double becomes SVt_PVNV, a string SVt_PVIV. Other types are left alone.
    if (SvTYPE(sv) == SVt_NULL)
        Zarn_sv_upgrade(sv, SVt_IV);
    else if (SvTYPE(sv) == SVt_NV)
        Zarn_sv_upgrade(sv, SVt_PVNV);
    else if (SvTYPE(sv) == SVt_PV)
        Zarn_sv_upgrade(sv, SVt_PVIV);
    SvIV_set(sv, i);
    // Makes the integer the sole valid value, so an older string or double left in the body is no
    // longer read.
    SvIOK_only(sv);
}

STANDIN(void S_w_sv_setuv(SV *sv, UV u), "Zarn_sv_setuv");
void S_w_sv_setuv(SV *sv, UV u)
{
    // The bits are stored as a signed integer and the flag tells readers how to take them. With
    // 32-bit integers 3000000000 is held as -1294967296 and marked unsigned; 5 needs no mark.
    S_w_sv_setiv(sv, (IV)u);
    if (u > (UV)IV_MAX)
        SvIsUV_on(sv);
}

STANDIN(void S_w_sv_setnv(SV *sv, NV n), "Zarn_sv_setnv");
void S_w_sv_setnv(SV *sv, NV n)
{
    if (SvTHINKFIRST(sv))
        Zarn_sv_force_normal_flags(sv, 0);
    // An empty scalar gets the plain double body, but an integer scalar goes to SVt_PVNV, which
    // has room for both kinds of number.
    if (SvTYPE(sv) == SVt_NULL || SvTYPE(sv) == SVt_IV)
        Zarn_sv_upgrade(sv, SvTYPE(sv) == SVt_NULL ? SVt_NV : SVt_PVNV);
    else if (SvTYPE(sv) == SVt_PV || SvTYPE(sv) == SVt_PVIV)
        Zarn_sv_upgrade(sv, SVt_PVNV);
    SvNV_set(sv, n);
    SvNOK_only(sv);
}

/* a plain copy: strings, numbers and references, no magic or globs */
STANDIN(void S_w_sv_setsv_flags(SV *dsv, SV *ssv, I32 flags), "Zarn_sv_setsv_flags");
void S_w_sv_setsv_flags(SV *dsv, SV *ssv, I32 flags)
{
    if (!ssv)
        ssv = &ZN_sv_undef;
    // Self-assignment must leave before the steps below, which would clear the value about to be
    // read.
    if (dsv == ssv)
        return;
    if (SvTHINKFIRST(dsv))
        Zarn_sv_force_normal_flags(dsv, 0);
    if (SvROK(ssv)) {
        // A reference uses the same slot as the string pointer, so an owned buffer has to be freed
        // before SvRV_set overwrites its address. A nonzero SvLEN marks the buffer as owned.
        if (SvTYPE(dsv) >= SVt_PV && SvPVX(dsv) && SvLEN(dsv))
            SvPV_free(dsv);
        if (SvTYPE(dsv) < SVt_IV)
            Zarn_sv_upgrade(dsv, SVt_IV);
        SvOK_off(dsv);
        // The copy takes its own count on the target, so it is a strong reference even when the
        // source is a weak one.
        SvRV_set(dsv, SvREFCNT_inc(SvRV(ssv)));
        SvROK_on(dsv);
        return;
    }
    // Tests the public flag, so a number that S_w_sv_2pv_flags merely gave a cached text falls
    // through and is copied as a number.
    if (SvPOK(ssv)) {
        Zarn_sv_setpvn(dsv, SvPVX(ssv), SvCUR(ssv));
        if (SvUTF8(ssv))
            SvUTF8_on(dsv);
        // The integer comes along only if dsv already has a slot for it. Copying "42" with a valid
        // integer 42 into a fresh scalar transfers the string alone.
        if (SvIOK(ssv) && SvTYPE(dsv) >= SVt_PVIV) {
            SvIV_set(dsv, SvIVX(ssv));
            SvFLAGS(dsv) |= SvFLAGS(ssv) & (SVf_IOK | SVp_IOK | SVf_IVisUV);
        }
        return;
    }
    if (SvIOK(ssv)) {
        Zarn_sv_setiv(dsv, SvIVX(ssv));
        if (SvIsUV(ssv))
            SvIsUV_on(dsv);
        return;
    }
    if (SvNOK(ssv)) {
        Zarn_sv_setnv(dsv, SvNVX(ssv));
        return;
    }
    SvOK_off(dsv);
}

STANDIN(char *S_w_sv_2pv_flags(SV *sv, STRLEN *lp, I32 flags), "Zarn_sv_2pv_flags");
char *S_w_sv_2pv_flags(SV *sv, STRLEN *lp, I32 flags)
{
    // Shared by all calls that find no string or number to convert, including a null sv. Callers
    // must neither write to it nor free it.
    static char empty[1];
    if (!sv || !SvPOKp(sv)) {
        char buf[64];
        if (sv && SvIOKp(sv))
            snprintf(buf, sizeof buf, SvIsUV(sv) ? "%" UVuf : "%" IVdf, SvIVX(sv));
        else if (sv && SvNOKp(sv))
            snprintf(buf, sizeof buf, "%.15g", SvNVX(sv));
        else {
            if (lp)
                *lp = 0;
            return empty;
        }
        // A double needs SVt_PVNV so that it survives beside its text; an integer gets by with
        // SVt_PVIV.
        if (SvTYPE(sv) < SVt_PVIV)
            Zarn_sv_upgrade(sv, SvTYPE(sv) == SVt_NV ? SVt_PVNV : SVt_PVIV);
        const STRLEN len = strlen(buf);
        Zarn_sv_grow(sv, len + 1);
        memcpy(SvPVX(sv), buf, len + 1);
        SvCUR_set(sv, len);
        // Only the private flag goes on: the text is a cache, and the scalar still counts publicly
        // as a number. The next call finds the flag and returns the buffer without formatting
        // again.
        SvPOKp_on(sv);
    }
    if (lp)
        *lp = SvCUR(sv);
    return SvPVX(sv);
}

STANDIN(void S_w_sv_vsetpvfn(SV *sv, const char *pat, STRLEN patlen, va_list *args,
                             SV **svargs, I32 svmax, bool *maybe_tainted), "Zarn_sv_vsetpvfn");
void S_w_sv_vsetpvfn(SV *sv, const char *pat, STRLEN patlen, va_list *args,
                     SV **svargs, I32 svmax, bool *maybe_tainted)
{
    char buf[1024];
    // With args, pat is a printf format and must be NUL-terminated, as patlen is not used. Without
    // args, the first patlen bytes are copied literally and svargs is not looked at. Either way
    // the text is cut at 1023 bytes.
    if (args)
        vsnprintf(buf, sizeof buf, pat, *args);
    else
        snprintf(buf, sizeof buf, "%.*s", (int)patlen, pat);
    Zarn_sv_setpvn(sv, buf, strlen(buf));
}

// Declared ahead of its definition because S_w_sv_utf8_upgrade_flags_grow calls it, and the symbol
// name has to be known before that first use.
STANDIN(U8 *S_w_bytes_to_utf8(const U8 *s, STRLEN *len), "Zarn_bytes_to_utf8");

/* ------------------------------------------------------------------ */
/* numbers                                                             */

STANDIN(int S_w_grok_number(const char *pv, STRLEN len, UV *valuep), "Zarn_grok_number");
int S_w_grok_number(const char *pv, STRLEN len, UV *valuep)
{
    /* plain decimal integers only: enough for increment and decrement */
    if (!len)
        return 0;
    UV value = 0;
    for (STRLEN i = 0; i < len; i++) {
        // Refuses a further digit as soon as the result might not fit. With 32-bit integers the
        // bound is 429496728, so 4294967289 is accepted and 4294967290 is not. Signs, spaces and
        // points are refused too, and *valuep is written only on success.
        if (!isDIGIT(pv[i]) || value > (UV_MAX - 9) / 10)
            return 0;
        value = value * 10 + (UV)(pv[i] - '0');
    }
    if (valuep)
        *valuep = value;
    return 1;   /* an integer that fits in a UV */
}

STANDIN(NV S_w_my_atof(const char *s), "Zarn_my_atof");
NV S_w_my_atof(const char *s) { return strtod(s, NULL); }

STANDIN(IV S_w_sv_2iv_flags(SV *sv, I32 flags), "Zarn_sv_2iv_flags");
IV S_w_sv_2iv_flags(SV *sv, I32 flags)
{
    if (!sv)
        return 0;
    // The integer is preferred, then the double, cut toward zero (3.9 gives 3), then the leading
    // digits of the string ("12abc" gives 12). Unlike the string conversion, nothing is cached in
    // sv.
    if (SvIOKp(sv))
        return SvIVX(sv);
    if (SvNOKp(sv))
        return (IV)SvNVX(sv);
    if (SvPOKp(sv))
        return (IV)strtol(SvPVX(sv), NULL, 10);
    return 0;
}

STANDIN(bool S_w_sv_2bool(SV *sv), "Zarn_sv_2bool");
bool S_w_sv_2bool(SV *sv)
{
    if (!sv)
        return FALSE;
    if (SvROK(sv))
        return TRUE;
    // The string decides before either number: "" and "0" are false, while "00" and "0.0" are true
    // although their numeric value is zero.
    if (SvPOKp(sv))
        return SvCUR(sv) > 1 || (SvCUR(sv) == 1 && *SvPVX(sv) != '0');
    if (SvIOKp(sv))
        return SvIVX(sv) != 0;
    if (SvNOKp(sv))
        return SvNVX(sv) != 0.0;
    return FALSE;
}

STANDIN(char *S_w_sv_pvn_force_flags(SV *sv, STRLEN *lp, I32 flags), "Zarn_sv_pvn_force_flags");
char *S_w_sv_pvn_force_flags(SV *sv, STRLEN *lp, I32 flags)
{
    if (SvTHINKFIRST(sv))
        Zarn_sv_force_normal_flags(sv, 0);
    if (!SvPOKp(sv)) {
        STRLEN len;
        const char *s = Zarn_sv_2pv_flags(sv, &len, flags);
        // The conversion may return the shared empty string, which must be copied into sv so that
        // the caller gets a buffer of its own. For an integer 7 it has written "7" into sv
        // already, and the copy is skipped.
        if (s != SvPVX(sv) || !SvPOKp(sv))
            Zarn_sv_setpvn(sv, s, len);
    }
    SvPOK_on(sv);
    if (lp)
        *lp = SvCUR(sv);
    return SvPVX(sv);
}

STANDIN(STRLEN S_w_sv_utf8_upgrade_flags_grow(SV *sv, I32 flags, STRLEN extra),
        "Zarn_sv_utf8_upgrade_flags_grow");
STRLEN S_w_sv_utf8_upgrade_flags_grow(SV *sv, I32 flags, STRLEN extra)
{
    // The shared undefined value must not be modified, so it is turned away before anything is
    // converted.
    if (sv == &ZN_sv_undef)
        return 0;
    STRLEN len;
    if (!SvPOKp(sv))
        Zarn_sv_pvn_force_flags(sv, &len, flags);
    if (!SvUTF8(sv)) {
        // Read again here because len is unset when sv already had a string.
        len = SvCUR(sv);
        U8 *u = S_w_bytes_to_utf8((const U8 *)SvPVX(sv), &len);
        // The converted text is in a separate allocation, so growing sv cannot move it. One byte
        // 0xE9 with extra 10 becomes two bytes and reserves 13; the spare room is not part of the
        // returned length.
        Zarn_sv_grow(sv, len + extra + 1);
        memcpy(SvPVX(sv), u, len + 1);
        SvCUR_set(sv, len);
        Safefree(u);
        SvUTF8_on(sv);
    } else if (extra) {
        // Already encoded text is just given more room; converting it again would encode its high
        // bytes twice.
        Zarn_sv_grow(sv, SvCUR(sv) + extra + 1);
    }
    return SvCUR(sv);
}

STANDIN(char *S_w_sv_recode_to_utf8(SV *sv, SV *encoding), "Zarn_sv_recode_to_utf8");
char *S_w_sv_recode_to_utf8(SV *sv, SV *encoding)
{
    return SvPOKp(sv) ? SvPVX(sv) : NULL;
}

STANDIN(void S_w_sv_vcatpvfn(SV *sv, const char *pat, STRLEN patlen, va_list *args,
                             SV **svargs, I32 svmax, bool *maybe_tainted), "Zarn_sv_vcatpvfn");
void S_w_sv_vcatpvfn(SV *sv, const char *pat, STRLEN patlen, va_list *args,
                     SV **svargs, I32 svmax, bool *maybe_tainted)
{
    char buf[1024];
    if (args)
        vsnprintf(buf, sizeof buf, pat, *args);
    else
        snprintf(buf, sizeof buf, "%.*s", (int)patlen, pat);
    // Appends where S_w_sv_vsetpvfn replaces; the formatting rules and the 1023-byte limit are the
    // same.
    Zarn_sv_catpvn_flags(sv, buf, (STRLEN)strlen(buf), 0);
}

STANDIN(void S_w_despatch_signals(void), "Zarn_despatch_signals");
void S_w_despatch_signals(void) {}

/* ------------------------------------------------------------------ */
/* UTF-8                                                               */

STANDIN(U8 *S_w_bytes_to_utf8(const U8 *s, STRLEN *len), "Zarn_bytes_to_utf8");
U8 *S_w_bytes_to_utf8(const U8 *s, STRLEN *len)
{
    const U8 *const send = s + *len;
    U8 *d, *start;
    // Sized for the worst case, where each byte needs two, plus the terminator. 0xE9 becomes 0xC3
    // 0xA9. A new buffer is returned even for pure ASCII, and the caller frees it.
    Newx(d, (*len) * 2 + 1, U8);
    start = d;
    while (s < send) {
        const U8 c = *s++;
        if (c < 0x80) {
            *d++ = c;
        } else {
            *d++ = (U8)(0xC0 | (c >> 6));
            *d++ = (U8)(0x80 | (c & 0x3F));
        }
    }
    *d = '\0';
    *len = (STRLEN)(d - start);
    return start;
}

// Returns s itself when there is nothing to convert or the text cannot be narrowed, and a new
// buffer otherwise. The caller must compare the result with s to know whether there is something
// to free.
STANDIN(U8 *S_w_bytes_from_utf8(const U8 *s, STRLEN *len, bool *is_utf8), "Zarn_bytes_from_utf8");
U8 *S_w_bytes_from_utf8(const U8 *s, STRLEN *len, bool *is_utf8)
{
    if (!*is_utf8)
        return (U8 *)s;
    const U8 *const send = s + *len;
    // Checks the whole text before allocating, so a refusal leaves *len and *is_utf8 as they were.
    // The lead byte 0xC3 reaches up to 255; 0xC4 begins at 256, which does not fit in a byte.
    for (const U8 *p = s; p < send; p++) {
        if (*p >= 0x80) {
            if (*p >= 0xC4 || p + 1 >= send || (p[1] & 0xC0) != 0x80)
                return (U8 *)s;   /* a character above 255, or malformed */
            p++;
        }
    }
    U8 *d, *start;
    Newx(d, (*len) + 1, U8);
    start = d;
    // Joins the two low bits of the lead byte with six from the next: 0xC3 0xA9 gives 0xC0 | 0x29
    // = 0xE9. The output is no longer than the input, so *len + 1 bytes suffice.
    while (s < send) {
        U8 c = *s++;
        if (c >= 0x80)
            c = (U8)(((c & 0x03) << 6) | (*s++ & 0x3F));
        *d++ = c;
    }
    *d = '\0';
    *len = (STRLEN)(d - start);
    *is_utf8 = FALSE;
    return start;
}

/* ------------------------------------------------------------------ */
/* globs                                                               */

STANDIN(GP *S_w_newGP(GV *gv), "Zarn_newGP");
GP *S_w_newGP(GV *gv)
{
    GP *gp;
    // Zeroed memory leaves the slots null, which S_w_gv_add_by_type reads as not yet created. The
    // single count is for gv, but the caller has to attach the result with GvGP_set.
    Newxz(gp, 1, GP);
    gp->gp_refcnt = 1;
    gp->gp_egv = gv;
    return gp;
}

STANDIN(GP *S_w_gp_ref(GP *gp), "Zarn_gp_ref");
GP *S_w_gp_ref(GP *gp)
{
    if (gp)
        gp->gp_refcnt++;
    return gp;
}

STANDIN(void S_w_gp_free(GV *gv), "Zarn_gp_free");
void S_w_gp_free(GV *gv)
{
    GP *const gp = GvGP(gv);
    if (!gp)
        return;
    // While other globs share the body, this one just gives up its count and detaches; the
    // contents stay for the rest.
    if (--gp->gp_refcnt > 0) {
        GvGP_set(gv, NULL);
        return;
    }
    // The last holder releases the contents before the body. gp_egv is left out because S_w_newGP
    // stored it without taking a count.
    SvREFCNT_dec(gp->gp_sv);
    SvREFCNT_dec(gp->gp_av);
    SvREFCNT_dec(gp->gp_hv);
    SvREFCNT_dec(gp->gp_io);
    SvREFCNT_dec(gp->gp_cv);
    SvREFCNT_dec(gp->gp_form);
    Safefree(gp);
    GvGP_set(gv, NULL);
}

STANDIN(GV *S_w_gv_add_by_type(GV *gv, svtype type), "Zarn_gv_add_by_type");
GV *S_w_gv_add_by_type(GV *gv, svtype type)
{
    // gv must already have a body. Filled slots are kept, so repeated calls do no harm, and a type
    // without a case of its own gets the scalar slot.
    GP *const gp = GvGP(gv);
    switch (type) {
    case SVt_PVAV:
        if (!gp->gp_av)
            gp->gp_av = (AV *)Zarn_newSV_type(SVt_PVAV);
        break;
    case SVt_PVHV:
        if (!gp->gp_hv)
            gp->gp_hv = (HV *)Zarn_newSV_type(SVt_PVHV);
        break;
    case SVt_PVIO:
        if (!gp->gp_io)
            gp->gp_io = (IO *)Zarn_newSV_type(SVt_PVIO);
        break;
    default:
        if (!gp->gp_sv)
            gp->gp_sv = Zarn_newSV(0);
        break;
    }
    return gv;
}

/* one package per name, kept for the run; enough for blessing handles */
struct standin_pkg {
    struct standin_pkg *next;
    GV *gv;
    // The declared byte holds the terminator; the allocation adds len bytes for the name itself.
    char name[1];
};
static struct standin_pkg *S_packages;

STANDIN(GV *S_w_gv_fetchpvn_flags(const char *name, STRLEN len, I32 flags, I32 sv_type),
        "Zarn_gv_fetchpvn_flags");
GV *S_w_gv_fetchpvn_flags(const char *name, STRLEN len, I32 flags, I32 sv_type)
{
    // Matches by name alone: an existing glob is returned whatever sv_type asks for, and no slot
    // is added to it.
    for (struct standin_pkg *p = S_packages; p; p = p->next)
        if (strlen(p->name) == len && memcmp(p->name, name, len) == 0)
            return p->gv;
    // Bit 1 of flags asks for creation; without it an unknown name gives null and the list is
    // unchanged.
    if (!(flags & 1))
        return NULL;
    // The zeroed memory supplies the NUL after the name, which need not be terminated in the
    // argument: a name of 4 bytes is allocated with sizeof(*p) + 4.
    struct standin_pkg *p = (struct standin_pkg *)Zarn_safesyscalloc(1, sizeof(*p) + len);
    memcpy(p->name, name, len);
    GV *gv = (GV *)Zarn_newSV_type(SVt_PVGV);
    // The body has to be attached before S_w_gv_add_by_type, which writes through GvGP.
    GvGP_set(gv, S_w_newGP(gv));
    isGV_with_GP_on(gv);
    S_w_gv_add_by_type(gv, (svtype)sv_type);
    p->gv = gv;
    p->next = S_packages;
    S_packages = p;
    return gv;
}

STANDIN(void S_w_mro_method_changed_in(HV *stash), "Zarn_mro_method_changed_in");
void S_w_mro_method_changed_in(HV *stash) {}

/* ------------------------------------------------------------------ */
/* magic                                                               */

STANDIN(int S_w_mg_get(SV *sv), "Zarn_mg_get");
int S_w_mg_get(SV *sv) { return 0; }
STANDIN(int S_w_mg_set(SV *sv), "Zarn_mg_set");
int S_w_mg_set(SV *sv) { return 0; }
STANDIN(int S_w_mg_free(SV *sv), "Zarn_mg_free");
int S_w_mg_free(SV *sv) { return 0; }
STANDIN(MAGIC *S_w_mg_find(const SV *sv, int type), "Zarn_mg_find");
// Always null, in keeping with S_w_sv_magic, which attaches nothing.
MAGIC *S_w_mg_find(const SV *sv, int type) { return NULL; }
STANDIN(void S_w_mg_localize(SV *sv, SV *nsv, bool setmagic), "Zarn_mg_localize");
void S_w_mg_localize(SV *sv, SV *nsv, bool setmagic) {}
STANDIN(void S_w_sv_magic(SV *sv, SV *obj, int how, const char *name, I32 namlen), "Zarn_sv_magic");
void S_w_sv_magic(SV *sv, SV *obj, int how, const char *name, I32 namlen) {}

/* ------------------------------------------------------------------ */
/* code values, patterns, ops, parser, handles                         */

STANDIN(void S_w_cv_undef(CV *cv), "Zarn_cv_undef");
void S_w_cv_undef(CV *cv) {}
STANDIN(void S_w_pregfree2(REGEXP *rx), "Zarn_pregfree2");
void S_w_pregfree2(REGEXP *rx) {}
STANDIN(void S_w_op_free(OP *o), "Zarn_op_free");
// Releases just this one op, without following its links to others, and expects memory from the C
// library's allocator.
void S_w_op_free(OP *o) { free(o); }
STANDIN(void S_w_parser_free(const void *parser), "Zarn_parser_free");
void S_w_parser_free(const void *parser) {}
STANDIN(bool S_w_io_close(IO *io, bool not_implicit), "Zarn_io_close");
bool S_w_io_close(IO *io, bool not_implicit)
{
    // Forgets both handles and reports success; the streams behind them are not flushed or closed
    // here.
    IoIFP(io) = NULL;
    IoOFP(io) = NULL;
    return TRUE;
}
STANDIN(void S_w_restore_re_state(void), "Zarn_restore_re_state");
void S_w_restore_re_state(void)
{
    /* only the matcher pushes these entries, and it brings the restore */
    Zarn_croak("panic: leave_scope inconsistency");
}

} /* extern "C" */

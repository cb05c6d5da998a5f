/* vars_neighbours.cpp: weak stand-ins for what the special-variable,
 * tie and uninitialized-value code needs of areas not built yet.  Each
 * real definition overrides its stand-in; registered last so that an
 * archive member with the real one is found first.
 */
#include "zarn.h"
#include "vars_neighbours.h"

// Supplies plainly initialised interpreter variables and small working versions of the call-in,
// string display and vec routines, with weak external definitions that a strong one replaces at
// link time. Zarn_call_sv and Zarn_call_method both resolve their target to a CV and hand it to
// S_call_native, which runs it on the shared argument stack and trims the results to the context
// asked for. Zarn_do_vecget and Zarn_do_vecset use the same bit layout, so a field written by one
// reads back through the other. Zarn_require_pv and Zarn_init_debugger do nothing.
ZN_START_EXTERN_C

/* ---- interpreter variables owned by the life cycle and the ops ---- */
ZN_WEAK U32 ZN_debug;
ZN_WEAK I32 ZN_maxsysfd = 2;
ZN_WEAK SV *ZN_DBsingle;
ZN_WEAK GV *ZN_DBline;
ZN_WEAK SV *ZN_encoding;
ZN_WEAK U16 ZN_delaymagic;
ZN_WEAK I32 ZN_amagic_generation;
ZN_WEAK const char *ZN_chopset = " \n-";
ZN_WEAK PMOP *ZN_curpm;
ZN_WEAK SV *ZN_rs;
ZN_WEAK SV *ZN_ors_sv;
ZN_WEAK SV *ZN_bodytarget;
ZN_WEAK char *ZN_inplace;
ZN_WEAK char *ZN_osname;
ZN_WEAK time_t ZN_basetime;
ZN_WEAK int ZN_origargc;
ZN_WEAK char **ZN_origargv;
ZN_WEAK STRLEN ZN_origalen;
ZN_WEAK bool ZN_minus_c;
ZN_WEAK GV *ZN_defgv;
ZN_WEAK U32 ZN_zarndb;
ZN_WEAK int ZN_uid;
ZN_WEAK int ZN_euid;
ZN_WEAK int ZN_gid;
ZN_WEAK int ZN_egid;

/* ---- the call-in interface: enough to run native subs ---- */

/* Call the native sub cv with the arguments above the top mark; leave
 * the results as the flags ask and return their count. */
static I32 S_call_native(CV *cv, I32 flags)
{
    // The mark is read before the call, because the results are counted from it afterwards. It is
    // kept as an index, not a pointer, so it stays valid if the stack is reallocated.
    const I32 oldmark = TOPMARK;
    I32 count;
    if (!cv || SvTYPE(cv) != SVt_PVCV || !CvISXSUB(cv) || !CvXSUB(cv))
        Zarn_croak("panic: only native subs can be called before the call-in interface exists");
    CvXSUB(cv)(cv);
    count = (I32)(ZN_stack_sp - (ZN_stack_base + oldmark));
    switch (flags & G_WANT) {
    case G_SCALAR:
        if (count == 0) {
            EXTEND(ZN_stack_sp, 1);
            *++ZN_stack_sp = &ZN_sv_undef;
        } else if (count > 1) {
            // Scalar context keeps the last result: with a, b, c above the mark, c moves to the
            // first slot and the stack pointer drops to it.
            ZN_stack_base[oldmark + 1] = *ZN_stack_sp;
            ZN_stack_sp = ZN_stack_base + oldmark + 1;
        }
        count = 1;
        break;
    case G_VOID:
        ZN_stack_sp = ZN_stack_base + oldmark;
        count = 0;
        break;
    default:
        break;
    }
    // Discarding comes after the context handling, so it also drops the undef or single value that
    // G_SCALAR has just arranged.
    if (flags & G_DISCARD) {
        ZN_stack_sp = ZN_stack_base + oldmark;
        count = 0;
    }
    return count;
}

ZN_WEAK I32 Zarn_call_sv(SV *sv, I32 flags)
{
    CV *cv = (CV *)sv;
    if (SvROK(sv))
        cv = (CV *)SvRV(sv);
    else if (SvTYPE(sv) == SVt_PVGV && GvGP(sv))
        cv = GvCV((GV *)sv);
    return S_call_native(cv, flags);
}

ZN_WEAK I32 Zarn_call_method(const char *methname, I32 flags)
{
    // The invocant is the first argument above the mark: an object gives its own package, any
    // other defined value is taken as a package name.
    SV *const inv = ZN_stack_base[TOPMARK + 1];
    HV *stash = NULL;
    GV *gv;
    if (SvROK(inv) && SvOBJECT(SvRV(inv)))
        stash = SvSTASH(SvRV(inv));
    else if (SvOK(inv))
        stash = Zarn_gv_stashsv(inv, 0);
    gv = stash ? Zarn_gv_fetchmethod_autoload(stash, methname, TRUE) : NULL;
    if (!gv || !GvCV(gv))
        Zarn_croak("Can't locate object method \"%s\" via package \"%s\"", methname,
                   stash && HvNAME(stash) ? HvNAME(stash) : "");
    return S_call_native(GvCV(gv), flags);
}

ZN_WEAK void Zarn_require_pv(const char *pv)
{
    (void)pv;
}

ZN_WEAK void Zarn_init_debugger(void)
{
}

ZN_WEAK HV *Zarn_get_hv(const char *name, I32 flags)
{
    GV *const gv = Zarn_gv_fetchpv(name, flags, SVt_PVHV);
    if (!gv)
        return NULL;
    // With flags the hash is created on demand; without them the result can be NULL even though
    // the glob exists.
    return flags ? GvHVn(gv) : GvHV(gv);
}

/* ---- value display: a quoted, escaped and cut form of a string ---- */
ZN_WEAK char *Zarn_pv_display(SV *dsv, const char *pv, STRLEN cur, STRLEN len, STRLEN pvlim)
{
    STRLEN i;
    Zarn_sv_setpvn(dsv, "\"", 1);
    // The limit is tested before each byte, so the output may run past pvlim by one escape plus
    // the closing quote and marks. Leaving early keeps i below cur, which is what adds the dots.
    for (i = 0; i < cur && SvCUR(dsv) < pvlim; i++) {
        const U8 c = (U8)pv[i];
        if (c == '"' || c == '\\')
            Zarn_sv_catpvf(dsv, "\\%c", c);
        else if (c == '\n')
            Zarn_sv_catpvn(dsv, "\\n", 2);
        else if (c == '\t')
            Zarn_sv_catpvn(dsv, "\\t", 2);
        else if (c < 0x20 || c >= 0x7F)
            Zarn_sv_catpvf(dsv, "\\%o", (unsigned)c);
        else
            Zarn_sv_catpvn(dsv, (const char *)&c, 1);
    }
    Zarn_sv_catpvn(dsv, "\"", 1);
    if (i < cur)
        Zarn_sv_catpvn(dsv, "...", 3);
    if (len > cur)
        Zarn_sv_catpvn(dsv, "\\0", 2);
    return SvPVX(dsv);
}

/* ---- vec fields, big-endian within the string ---- */
ZN_WEAK UV Zarn_do_vecget(SV *sv, I32 offset, I32 size)
{
    STRLEN len;
    const U8 *const s = (const U8 *)SvPV_const(sv, len);
    UV r = 0;
    if (size < 1 || (size & (size - 1)) || size > 32)
        Zarn_croak("Illegal number of bits in vec");
    if (offset < 0)
        return 0;
    if (size < 8) {
        // Narrow fields fill a byte from its low bits: offset 5 of size 2 is bit 10, hence byte 1,
        // shift 2. A byte past the end reads as 0.
        const STRLEN byte = ((STRLEN)offset * (STRLEN)size) >> 3;
        const int shift = (int)(((STRLEN)offset * (STRLEN)size) & 7);
        return byte < len ? (UV)((s[byte] >> shift) & ((1u << size) - 1)) : 0;
    } else {
        const STRLEN nbytes = (STRLEN)size / 8, start = (STRLEN)offset * nbytes;
        STRLEN i;
        for (i = 0; i < nbytes; i++)
            r = (r << 8) | (start + i < len ? s[start + i] : 0);
    }
    return r;
}

ZN_WEAK void Zarn_do_vecset(SV *sv)
{
    SV *const targ = LvTARG(sv);
    const I32 offset = (I32)LvTARGOFF(sv), size = (I32)LvTARGLEN(sv);
    const UV v = SvUV(sv);
    STRLEN len, need;
    U8 *s;
    if (!targ)
        return;
    if (offset < 0)
        Zarn_croak("Negative offset to vec in lvalue context");
    if (size < 1 || (size & (size - 1)) || size > 32)
        Zarn_croak("Illegal number of bits in vec");
    s = (U8 *)SvPV_force_nomg(targ, len);
    // Bytes needed to hold the field: offset 3 of size 4 gives (12 >> 3) + 1 = 2, offset 2 of size
    // 16 gives 3 * 2 = 6.
    need = size < 8 ? (((STRLEN)offset * (STRLEN)size) >> 3) + 1 : ((STRLEN)offset + 1) * ((STRLEN)size / 8);
    if (need > len) {
        // Growing may move the buffer, so s is taken again. The gap is zeroed because fields
        // between the old end and the new one must read as 0.
        s = (U8 *)SvGROW(targ, need + 1);
        memset(s + len, 0, need - len);
        SvCUR_set(targ, need);
        s[need] = '\0';
    }
    if (size < 8) {
        const STRLEN byte = ((STRLEN)offset * (STRLEN)size) >> 3;
        const int shift = (int)(((STRLEN)offset * (STRLEN)size) & 7);
        // The mask confines the write to this field: size 2 at shift 2 gives 0x0C, and surplus
        // high bits of v are cut off.
        const U8 mask = (U8)(((1u << size) - 1) << shift);
        s[byte] = (U8)((s[byte] & ~mask) | ((v << shift) & mask));
    } else {
        const STRLEN nbytes = (STRLEN)size / 8, start = (STRLEN)offset * nbytes;
        STRLEN i;
        // The most significant byte goes first: 0x1234 in 16 bits is stored as 0x12, 0x34.
        for (i = 0; i < nbytes; i++)
            s[start + i] = (U8)(v >> (8 * (nbytes - 1 - i)));
    }
    SvPOK_only(targ);
    SvSETMAGIC(targ);
}

ZN_END_EXTERN_C

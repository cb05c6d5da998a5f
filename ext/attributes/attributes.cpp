/* attributes.cpp: applies and reports the built-in attributes.  Subs
 * take lvalue and method (bits of the code value's flags); variables
 * take shared, which goes to the share hook.  Other names are handed
 * back to the script half, which offers them to the package.
 */
#include "zarn.h"

#include <string.h>

// Gives scripts four subs that take a reference and change or report on the thing it points to.
// Each first sends its arguments through S_reference, so the code after that call can follow the
// reference without another check. What they change lives in the referent or behind the share
// hook, and results go back on the interpreter's stack. boot_attributes installs the subs under
// their script names.
ZN_START_EXTERN_C

static const char S_file[] = "attributes.cpp";

// Magic runs before the tests, so a tied argument is judged by the value it yields. A wrong count
// or a non-reference ends in the usage message made from params. _modify_attrs passes FALSE for
// exactly_one because a list of names follows its reference.
static SV *S_reference(CV *cv, I32 items, I32 ax, bool exactly_one, const char *params)
{
    if (items < 1 || (exactly_one && items != 1))
        Zarn_croak_xs_usage(cv, params);
    SV *const rv = ZN_stack_base[ax];
    SvGETMAGIC(rv);
    if (!SvOK(rv) || !SvROK(rv))
        Zarn_croak_xs_usage(cv, params);
    return rv;
}

static void XS_attributes__modify_attrs(CV *cv)
{
    dXSARGS;
    (void)sp;
    SV *const rv = S_reference(cv, items, ax, FALSE, "@attributes");
    SV *const sv = SvRV(rv);
    I32 nret = 0;
    for (I32 i = 1; i < items; i++) {
        SV *const attr = ST(i);
        if (!attr)
            break;
        STRLEN len;
        const char *name = SvPV_const(attr, len);
        // The sign is cut off before the length tests, so "-lvalue" with its 7 bytes is compared
        // as the 6 of "lvalue". A lone "-" shrinks to length 0 and matches nothing.
        const bool negated = len > 0 && *name == '-';
        if (negated) {
            name++;
            len--;
        }
        bool applied = FALSE;
        if (SvTYPE(sv) == SVt_PVCV) {
            if (len == 6) {
                U32 bit = 0;
                if (name[3] == 'l' && memcmp(name, "lvalue", 6) == 0)
                    bit = CVf_LVALUE;
                else if (name[3] == 'h' && memcmp(name, "method", 6) == 0)
                    bit = CVf_METHOD;
                if (bit) {
                    if (negated)
                        CvFLAGS((CV *)sv) &= ~bit;
                    else
                        CvFLAGS((CV *)sv) |= bit;
                    applied = TRUE;
                }
            }
        } else if (len == 6 && memcmp(name, "shared", 6) == 0) {
            if (negated)
                Zarn_croak("A variable may not be unshared");
            // Without a hook the name still counts as applied and is not handed back.
            if (ZN_sharehook)
                ZN_sharehook(sv);
            applied = TRUE;
        }
        // nret stays below i, so this overwrites only slots already read, the reference's own
        // first. For a sub and (ref, "lvalue", "foo", "-bar"), ST(0) becomes "foo", ST(1) "-bar",
        // and nret ends at 2.
        if (!applied)
            ST(nret++) = attr;      /* handed back unchanged, "-" and all */
    }
    XSRETURN(nret);
}

static void XS_attributes__fetch_attrs(CV *cv)
{
    dXSARGS;
    SV *const rv = S_reference(cv, items, ax, TRUE, "$reference");
    SV *const sv = SvRV(rv);
    SP = MARK;
    if (SvTYPE(sv) == SVt_PVCV) {
        const U32 flags = CvFLAGS((CV *)sv);
        if (flags & CVf_LVALUE)
            XPUSHs(Zarn_sv_2mortal(Zarn_newSVpvn("lvalue", 6)));
        if (flags & CVf_METHOD)
            XPUSHs(Zarn_sv_2mortal(Zarn_newSVpvn("method", 6)));
    }
    PUTBACK;
}

static void XS_attributes__guess_stash(CV *cv)
{
    dXSARGS;
    SV *const rv = S_reference(cv, items, ax, TRUE, "$reference");
    SV *const sv = SvRV(rv);
    HV *stash = NULL;
    // A blessing wins over the kind of referent, so a blessed sub reports its class and not the
    // package of its glob.
    if (SvOBJECT(sv)) {
        stash = SvSTASH(sv);
    } else if (SvTYPE(sv) == SVt_PVCV) {
        GV *const gv = CvGV((CV *)sv);
        if (gv && isGV_with_GP(gv) && GvSTASH(gv))
            stash = GvSTASH(gv);
        else
            stash = CvSTASH((CV *)sv);
    } else if (isGV_with_GP(sv)) {
        GV *const egv = GvGP((GV *)sv) ? GvEGV((GV *)sv) : NULL;
        stash = egv && GvSTASH(egv) ? GvSTASH(egv) : GvSTASH((GV *)sv);
    }
    dXSTARG;
    const char *const name = stash ? HvNAME_get(stash) : NULL;
    // A missing stash and a stash without a name both come out as undef.
    if (name)
        Zarn_sv_setpvn(targ, name, HvNAMELEN_get(stash));
    else
        Zarn_sv_setsv(targ, &ZN_sv_undef);
    SvSETMAGIC(targ);
    SP = MARK;
    XPUSHs(targ);
    PUTBACK;
}

static void XS_attributes_reftype(CV *cv)
{
    dXSARGS;
    SV *const rv = S_reference(cv, items, ax, TRUE, "$reference");
    const char *const type = Zarn_sv_reftype(SvRV(rv), 0);
    dXSTARG;
    Zarn_sv_setpv(targ, type);
    SvSETMAGIC(targ);
    SP = MARK;
    XPUSHs(targ);
    PUTBACK;
}

void boot_attributes(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    Zarn_xs_version_bootcheck(items, ax, "0.12", 4);
    Zarn_newXS("attributes::_modify_attrs", XS_attributes__modify_attrs, S_file);
    Zarn_newXS_flags("attributes::_fetch_attrs", XS_attributes__fetch_attrs, S_file, "$", 0);
    Zarn_newXS_flags("attributes::_guess_stash", XS_attributes__guess_stash, S_file, "$", 0);
    Zarn_newXS_flags("attributes::reftype", XS_attributes_reftype, S_file, "$", 0);
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C

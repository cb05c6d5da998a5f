/* xsub.cpp: registration of native subs and constant subs.
 *
 * Every bootstrap of an extension and the interpreter's own built-in
 * functions come through Zarn_newXS; the sub is live as soon as it
 * returns, and special-block names are run or queued as for subs written
 * in the language.
 */
#include "zarn.h"

// Builds the code values for natively implemented subs and installs them in their globs, creating,
// reusing or replacing a CV as needed. The registration variants go through Zarn_newXS and then
// add what it leaves out: a prototype, an owned file name, a constant or an alias index. The other
// functions serve native code at run time with return values, argument checks, usage errors, and
// the version check and closing steps of a bootstrap.
ZN_START_EXTERN_C

void const_sv_xsub(CV *cv);
void Zarn_cv_undef(CV *cv);

/* While the core registers its own subs no program has run, so the "_<file"
 * glob made for one sub of a file is still there for the next one. */
static bool S_core_boot;
// Compared by address, not by text: another pointer to the same name only costs a repeated
// Zarn_gv_fetchfile.
static const char *S_core_boot_file;

void Zarn_core_boot_subs(bool starting)
{
    S_core_boot = starting;
    S_core_boot_file = NULL;
}

CV *Zarn_newXS(const char *name, XSUBADDR_t subaddr, const char *filename)
{
    GV *const gv = Zarn_gv_fetchpvn_flags(name ? name : (ZN_curstash ? "__ANON__" : "__ANON__::__ANON__"),
                                          name ? strlen(name) : (ZN_curstash ? 8 : 18),
                                          GV_ADDMULTI, SVt_PVCV);
    CV *cv;

    if (!subaddr)
        Zarn_croak("panic: no address for '%s' in '%s'", name ? name : "__ANON__", filename);

    // An anonymous sub gets a fresh CV and leaves any held by the __ANON__ glob alone.
    cv = name ? GvCV(gv) : NULL;
    if (cv) {
        if (GvCVGEN(gv)) {
            /* a cached method: just forget it */
            cv = NULL;
        } else if (CvROOT(cv) || CvXSUB(cv) || GvASSUMECV(gv)) {
            if (Zarn_ckwarn(packWARN(WARN_REDEFINE))) {
                const GV *const ogv = CvGV(cv);
                HV *const stash = ogv ? GvSTASH(ogv) : NULL;
                const char *const sname = stash ? HvNAME_get(stash) : NULL;
                // The warning is raised only if the old sub's glob belongs to autouse; other subs
                // are replaced silently. The line is switched to the parser's statement for the
                // message and then put back.
                if (sname && strEQ(sname, "autouse")) {
                    const I32 oldline = ZN_curcop ? (I32)CopLINE(ZN_curcop) : 0;
                    if (ZN_curcop && Zarn_parser_statement_line() >= 0)
                        CopLINE_set(ZN_curcop, Zarn_parser_statement_line());
                    Zarn_warner(packWARN(WARN_REDEFINE),
                                CvCONST(cv) ? "Constant subroutine %s redefined"
                                            : "Subroutine %s redefined", name);
                    if (ZN_curcop)
                        CopLINE_set(ZN_curcop, oldline);
                }
            }
            // Drops the glob's reference; GvCV(gv) keeps the old pointer until the new CV is
            // stored below.
            SvREFCNT_dec(cv);
            cv = NULL;
        }
    }

    if (cv) {
        /* an empty stub is reused */
        Zarn_cv_undef(cv);
    } else {
        cv = (CV *)Zarn_newSV_type(SVt_PVCV);
        if (name) {
            GvCV(gv) = cv;
            GvCVGEN(gv) = 0;
            // Without this, cached method lookups could go on finding what the name meant before.
            Zarn_mro_method_changed_in(GvSTASH(gv));
        }
    }
    CvGV(cv) = gv;
    if (!S_core_boot || filename != S_core_boot_file) {
        (void)Zarn_gv_fetchfile(filename);
        if (S_core_boot)
            S_core_boot_file = filename;
    }
    CvFILE(cv) = (char *)filename;   /* a constant string: not copied */
    CvFLAGS(cv) |= CVf_ISXSUB;
    CvXSUB(cv) = subaddr;

    // Comes last because a special block may run from here and needs its code address in place.
    if (name)
        Zarn_process_special_blocks(name, gv, cv);
    else
        CvFLAGS(cv) |= CVf_ANON;
    return cv;
}

CV *Zarn_newXS_flags(const char *name, XSUBADDR_t subaddr, const char *filename,
                     const char *proto, U32 flags)
{
    CV *const cv = Zarn_newXS(name, subaddr, filename);

    if (flags & XS_OWN_FILE) {
        /* one buffer: the prototype, then the file name, which then lives
         * and dies with the sub */
        const STRLEN plen = proto ? strlen(proto) : 0;
        const STRLEN flen = strlen(filename);
        char *buf;
        // With prototype $$ and file a.c this is 2 + 3 + 2 = 7 bytes: the prototype, a NUL, the
        // file name from offset 3, a NUL. SvCUR is set to 2, so the string value ends with the
        // prototype.
        Newx(buf, plen + flen + 2, char);
        if (proto)
            memcpy(buf, proto, plen);
        buf[plen] = '\0';
        memcpy(buf + plen + 1, filename, flen + 1);
        // A reused stub may already hold a prototype buffer.
        if (SvLEN(cv) && SvPVX(cv))
            Safefree(SvPVX(cv));
        SvPV_set(cv, buf);
        SvLEN_set(cv, plen + flen + 2);
        SvCUR_set(cv, plen);
        // An empty prototype is kept as a string and means no arguments; a null one means no
        // prototype at all.
        if (proto)
            SvPOK_on(cv);
        else
            SvPOK_off(cv);
        CvFILE(cv) = buf + plen + 1;
    } else if (proto) {
        Zarn_sv_setpv((SV *)cv, proto);
    } else {
        SvPOK_off(cv);
    }
    return cv;
}

CV *Zarn_newCONSTSUB(HV *stash, const char *name, SV *sv)
{
    CV *cv;
    const char *file = "";
    if (ZN_curcop && CopFILEGV(ZN_curcop) && GvSV(CopFILEGV(ZN_curcop))
        && SvPOK(GvSV(CopFILEGV(ZN_curcop))))
        file = SvPVX(GvSV(CopFILEGV(ZN_curcop)));

    ENTER;
    // The definition's line and stash are set through ZN_curcop, so it must point at ZN_compiling
    // first; otherwise the running statement would be altered. LEAVE restores the saved values.
    if (ZN_curcop != &ZN_compiling) {
        SAVEVPTR(ZN_curcop);
        ZN_curcop = &ZN_compiling;
    }
    SAVEI32(ZN_compiling.cop_line);
    CopLINE_set(ZN_curcop, Zarn_parser_statement_line());
    SAVEHINTS();
    ZN_hints &= ~0x100;   /* no block scope for the definition */
    if (stash) {
        SAVESPTR(ZN_curstash);
        SAVESPTR(ZN_compiling.cop_stash);
        ZN_curstash = stash;
        CopSTASH_set(ZN_curcop, stash);
    }
    // The file name may be the buffer of a glob's scalar, which can change later, so the sub takes
    // its own copy.
    cv = Zarn_newXS_flags(name, const_sv_xsub, file, "", XS_OWN_FILE);
    // Stored without raising the reference count of sv.
    CvXSUBANY(cv).any_ptr = sv;
    CvFLAGS(cv) |= CVf_CONST;
    LEAVE;
    return cv;
}

CV *Zarn_newXS_alias(const char *name, XSUBADDR_t subaddr, const char *filename,
                     const char *proto, I32 ix)
{
    CV *const cv = proto ? Zarn_newXS_flags(name, subaddr, filename, proto, 0)
                         : Zarn_newXS(name, subaddr, filename);
    // Lets one native function serve several names and tell them apart by ix.
    CvXSUBANY(cv).any_i32 = ix;
    return cv;
}

SV *Zarn_xs_sysret(IV rv)
{
    if (rv == -1)
        return &ZN_sv_undef;
    // This string is true but counts as 0 without a numeric warning, so a zero result stays
    // distinct from failure, which is undef.
    if (rv == 0)
        return Zarn_sv_2mortal(Zarn_newSVpvn("0 but true", 10));
    return Zarn_sv_2mortal(Zarn_newSViv(rv));
}

void Zarn_xs_croak_not_type(const char *func, const char *param, const char *cls)
{
    Zarn_croak("%s: %s is not of type %s", func, param, cls);
}

void Zarn_xs_croak_not_ref(const char *func, const char *param)
{
    Zarn_croak("%s: %s is not a reference", func, param);
}

IV Zarn_xs_object_iv(SV *arg, const char *cls, const char *func, const char *param)
{
    if (!SvROK(arg) || !Zarn_sv_derived_from(arg, cls))
        Zarn_xs_croak_not_type(func, param, cls);
    return SvIV(SvRV(arg));
}

void Zarn_croak_xs_usage(const CV *cv, const char *params)
{
    const GV *const gv = CvGV(cv);
    if (gv) {
        const char *const gvname = GvNAME(gv);
        const HV *const stash = GvSTASH(gv);
        const char *const hvname = stash ? HvNAME_get(stash) : NULL;
        if (hvname)
            Zarn_croak("Usage: %s::%s(%s)", hvname, gvname, params);
        Zarn_croak("Usage: %s(%s)", gvname, params);
    }
    Zarn_croak("Usage: CODE(0x%lx)(%s)", (unsigned long)(UV)cv, params);
}

ZN_END_EXTERN_C

ZN_START_EXTERN_C

void Zarn_xs_version_bootcheck(U32 items, U32 ax, const char *xs_p, STRLEN xs_len)
{
    SV *sv;
    const char *vn = NULL;
    SV *const module = ZN_stack_base[ax];

    // vn stays NULL when the version came as an argument, which later selects the "bootstrap
    // parameter" wording.
    if (items >= 2) {
        sv = ZN_stack_base[ax + 1];
    } else {
        /* $Module::XS_VERSION, else $Module::VERSION */
        SV *const name = Zarn_sv_2mortal(Zarn_newSVpvf("%-p::%s", module, vn = "XS_VERSION"));
        sv = Zarn_get_sv(SvPV_nolen(name), 0);
        if (!sv || !SvOK(sv)) {
            SV *const name2 = Zarn_sv_2mortal(Zarn_newSVpvf("%-p::%s", module, vn = "VERSION"));
            sv = Zarn_get_sv(SvPV_nolen(name2), 0);
        }
    }
    // With neither variable present there is nothing to compare, and the boot goes on.
    if (sv) {
        SV *const xssv = Zarn_upg_version(Zarn_sv_2mortal(Zarn_newSVpvn(xs_p, xs_len)), FALSE);
        SV *const pmsv = (SvROK(sv) && Zarn_sv_derived_from(sv, "version"))
                         ? sv : Zarn_sv_2mortal(Zarn_new_version(sv));
        // Any difference counts, whether the object is older or newer.
        if (Zarn_vcmp(pmsv, xssv)) {
            SV *const msg = Zarn_sv_2mortal(Zarn_newSVpvf(
                "%-p object version %-p does not match %s%s%s%s %-p",
                module, Zarn_sv_2mortal(Zarn_vstringify(xssv)),
                vn ? "$" : "", vn ? SvPV_nolen(module) : "", vn ? "::" : "",
                vn ? vn : "bootstrap parameter",
                Zarn_sv_2mortal(Zarn_vstringify(pmsv))));
            // The finished text is passed as an argument, so a percent sign in it is not read as a
            // format.
            Zarn_croak("%s", SvPV_nolen(msg));
        }
    }
}

void Zarn_xs_boot_epilog(U32 ax)
{
    if (ZN_unitcheckav)
        Zarn_call_list(ZN_scopestack_ix, ZN_unitcheckav);
    // One true value takes the place of the arguments, and the stack pointer is left on it as the
    // single result.
    ZN_stack_base[ax] = &ZN_sv_yes;
    ZN_stack_sp = ZN_stack_base + ax;
}

ZN_END_EXTERN_C

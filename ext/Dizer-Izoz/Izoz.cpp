/* Izoz.cpp: the interpreter's own dumpers, reference counts, a report of
 * storage held in sub pads, and the switch to the tracing run loop. */
#include "zarn.h"
#include "dump.h"

ZN_START_EXTERN_C

#define RETURN_TARG_IV(v) do { dXSTARG; XSprePUSH; PUSHi(v); XSRETURN(1); } while (0)

static ZarnIO *S_err(void) { return Zarn_ZarnIO_stderr(); }

/* The dump settings are read at each dump and never created here. */
static void S_dump_one(SV *sv, I32 lim)
{
    SV *const limsv = Zarn_get_sv("Dizer::Izoz::pv_limit", 0);
    SV *const opssv = Zarn_get_sv("Dizer::Izoz::dump_ops", 0);
    const STRLEN pv_lim = limsv ? (STRLEN)SvIV(limsv) : 0;
    const bool dumpop = opssv ? (SvTRUE(opssv) ? TRUE : FALSE) : FALSE;
    const U16 save_indent = ZN_dumpindent;
    ZN_dumpindent = 2;
    Zarn_do_sv_dump(0, S_err(), sv, 0, lim, dumpop, pv_lim);
    ZN_dumpindent = save_indent;
}

static void XS_Dizer__Izoz_Dump(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "sv, lim=4");
    const I32 lim = items > 1 ? (I32)SvIV(ST(1)) : 4;
    S_dump_one(ST(0), lim);
    XSRETURN_EMPTY;
}

static void XS_Dizer__Izoz_DumpArray(CV *cv)
{
    dXSARGS;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "lim, ...");
    const I32 lim = (I32)SvIV(ST(0));
    for (I32 i = 1; i < items; i++) {
        ZarnIO_printf(S_err(), "Elt No. %ld  0x%lx\n", (long)(i - 1), (unsigned long)ST(i));
        S_dump_one(ST(i), lim);
    }
    XSRETURN_EMPTY;
}

static void XS_Dizer__Izoz_DumpProg(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    Zarn_warn("dumpindent is %d", (int)ZN_dumpindent);
    if (ZN_main_root)
        Zarn_op_dump(ZN_main_root);
    XSRETURN_EMPTY;
}

static void XS_Dizer__Izoz_SvREFCNT(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    RETURN_TARG_IV((IV)SvREFCNT(ST(0)));
}

static void XS_Dizer__Izoz_SvREFCNT_inc(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SvREFCNT_inc(ST(0));
    XSRETURN(1);
}

/* Releasing the last reference frees the value: it must not be handed
 * back, so the result is undef then. */
static void XS_Dizer__Izoz_SvREFCNT_dec(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = ST(0);
    const bool last = SvREFCNT(sv) <= 1;
    SvREFCNT_dec(sv);
    if (last)
        ST(0) = &ZN_sv_undef;
    XSRETURN(1);
}

/* A plain string value with storage of its own; the bodies of
 * containers, globs and code have no string length to read. */
static bool S_has_buffer(SV *sv)
{
    return SvTYPE(sv) >= SVt_PV && SvTYPE(sv) <= SVt_PVMG && SvLEN(sv) && SvREFCNT(sv);
}

/* The storage held by the pads of subs, one report per sub. */
static void S_deadcode(void)
{
    ZarnIO *const f = S_err();
    int tm = 0, tref = 0, ts = 0, ta = 0, tas = 0;

    for (SV *sva = ZN_sv_arenaroot; sva; sva = (SV *)SvANY(sva)) {
        const SV *const svend = &sva[SvREFCNT(sva)];
        for (SV *sv = sva + 1; sv < (SV *)svend; ++sv) {
            if (SvTYPE(sv) != SVt_PVCV || !SvREFCNT(sv))
                continue;
            CV *const cv = (CV *)sv;
            if (CvISXSUB(cv) || !CvGV(cv) || !CvROOT(cv))
                continue;
            AV *const padlist = CvPADLIST(cv);
            if (!padlist)
                continue;
            Zarn_do_gvgv_dump(0, f, "GVGV::GV", CvGV(cv));
            if (CvDEPTH(cv)) {
                ZarnIO_printf(f, "  busy\n");
                continue;
            }
            SV **const pl = AvARRAY(padlist);
            const I32 levels = AvFILL(padlist);
            if (levels < 1 || !pl[1])
                continue;
            /* the first level's fill bounds every level, each pad is
             * read only up to its own fill as well */
            const I32 bound = AvFILL((AV *)pl[1]);
            int totm = 0, totref = 0, tots = 0, tota = 0, totas = 0;
            bool dumpit = FALSE;
            for (I32 i = 1; i <= levels; i++) {
                AV *const pad = (AV *)pl[i];
                if (!pad || SvTYPE(pad) != SVt_PVAV)
                    continue;
                SV **const ppad = AvARRAY(pad);
                const I32 fill = AvFILL(pad);
                AV *const argav = fill >= 0 ? (AV *)ppad[0] : NULL;
                if (!argav || (SV *)argav == &ZN_sv_undef || SvTYPE(argav) != SVt_PVAV) {
                    ZarnIO_printf(f, "    closure-template\n");
                    continue;
                }
                int levelm = 0, levelref = 0, levels_n = 0, levela, levelas = 0;
                levela = (int)sizeof(SV *) * (AvMAX(argav) + 1);
                if (AvREAL(argav)) {
                    const I32 afill = AvFILL(argav);
                    for (I32 j = 0; j < afill; j++) {
                        SV *const e = AvARRAY(argav)[j];
                        if (!e)
                            continue;
                        if (SvROK(e)) {
                            ZarnIO_printf(f, "     ref in args!\n");
                            levelref++;
                        } else if (S_has_buffer(e)) {
                            levelas += (int)(SvLEN(e) / SvREFCNT(e));
                        }
                    }
                }
                const I32 top = bound < fill + 1 ? bound : fill + 1;
                for (I32 j = 1; j < top; j++) {
                    SV *const e = ppad[j];
                    if (!e)
                        continue;
                    if (SvROK(e)) {
                        levelref++;
                        Zarn_do_sv_dump(0, f, e, 0, 4, 0, 0);
                        dumpit = TRUE;
                    } else if ((SvTYPE(e) == SVt_PVAV || SvTYPE(e) == SVt_PVHV
                                || SvTYPE(e) == SVt_PVCV) && !SvPADMY(e)) {
                        levelref++;
                        Zarn_do_sv_dump(0, f, e, 0, 4, 0, 0);
                        dumpit = TRUE;
                    } else if (S_has_buffer(e)) {
                        levels_n++;
                        levelm += (int)(SvLEN(e) / SvREFCNT(e));
                    }
                }
                ZarnIO_printf(f, "    level %i: refs: %i, strings: %i in %i,\targsarray: %i, argsstrings: %i\n",
                              (int)i, levelref, levelm, levels_n, levela, levelas);
                totm += levelm; tota += levela; totas += levelas;
                tots += levels_n; totref += levelref;
                if (dumpit)
                    Zarn_do_sv_dump(0, f, (SV *)cv, 0, 2, 0, 0);
            }
            if (levels > 1)
                ZarnIO_printf(f, "  total: refs: %i, strings: %i in %i,\targsarrays: %i, argsstrings: %i\n",
                              totref, totm, tots, tota, totas);
            tref += totref; tm += totm; ts += tots; ta += tota; tas += totas;
        }
    }
    ZarnIO_printf(f, "total: refs: %i, strings: %i in %i\targsarray: %i, argsstrings: %i\n",
                  tref, tm, ts, ta, tas);
}

static void XS_Dizer__Izoz_DeadCode(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    S_deadcode();
    ST(0) = Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)Zarn_newAV()));
    XSRETURN(1);
}

static void XS_Dizer__Izoz_CvGV(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "cv");
    SV *const sv = ST(0);
    if (SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_PVCV) {
        GV *const gv = CvGV((CV *)SvRV(sv));
        if (gv) {
            ST(0) = Zarn_sv_2mortal(SvREFCNT_inc((SV *)gv));
            XSRETURN(1);
        }
    }
    XSRETURN_UNDEF;
}

static void XS_Dizer__Izoz_runops_debug(CV *cv)
{
    dXSARGS;
    if (items > 1)
        Zarn_croak_xs_usage(cv, "flag= -1");
    const int flag = items ? (int)SvIV(ST(0)) : -1;
    const bool was = ZN_runops == Zarn_runops_debug;
    if (flag >= 0)
        ZN_runops = flag ? Zarn_runops_debug : Zarn_runops_standard;
    ST(0) = boolSV(was);
    XSRETURN(1);
}

static void XS_Dizer__Izoz_mstat(CV *cv)
{
    dXSARGS;
    if (items > 1)
        Zarn_croak_xs_usage(cv, "str=\"Dizer::Izoz::mstat: \"");
    const char *const str = items ? SvPV_nolen(ST(0)) : "Dizer::Izoz::mstat: ";
    ZarnIO_printf(S_err(), "%s: zarn not compiled with MYMALLOC\n", str);
    XSRETURN_EMPTY;
}

static void XS_Dizer__Izoz_fill_mstats(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "sv, level= 0");
    Zarn_croak("Cannot report mstats without Zarn malloc");
}

static void XS_Dizer__Izoz_mstats2hash(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "sv, rv, level= 0");
    Zarn_croak("Cannot report mstats without Zarn malloc");
}

void boot_Dizer__Izoz(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Izoz.cpp";
    Zarn_xs_version_bootcheck(items, ax, "1.04", 4);
    Zarn_newXS("Dizer::Izoz::mstat", XS_Dizer__Izoz_mstat, file);
    Zarn_newXS("Dizer::Izoz::fill_mstats", XS_Dizer__Izoz_fill_mstats, file);
    Zarn_newXS_flags("Dizer::Izoz::mstats_fillhash", XS_Dizer__Izoz_fill_mstats, file, "\\%;$", 0);
    Zarn_newXS_flags("Dizer::Izoz::mstats2hash", XS_Dizer__Izoz_mstats2hash, file, "$\\%;$", 0);
    Zarn_newXS("Dizer::Izoz::Dump", XS_Dizer__Izoz_Dump, file);
    Zarn_newXS("Dizer::Izoz::DumpArray", XS_Dizer__Izoz_DumpArray, file);
    Zarn_newXS("Dizer::Izoz::DumpProg", XS_Dizer__Izoz_DumpProg, file);
    Zarn_newXS("Dizer::Izoz::SvREFCNT", XS_Dizer__Izoz_SvREFCNT, file);
    Zarn_newXS("Dizer::Izoz::SvREFCNT_inc", XS_Dizer__Izoz_SvREFCNT_inc, file);
    Zarn_newXS("Dizer::Izoz::SvREFCNT_dec", XS_Dizer__Izoz_SvREFCNT_dec, file);
    Zarn_newXS("Dizer::Izoz::DeadCode", XS_Dizer__Izoz_DeadCode, file);
    Zarn_newXS("Dizer::Izoz::CvGV", XS_Dizer__Izoz_CvGV, file);
    Zarn_newXS("Dizer::Izoz::runops_debug", XS_Dizer__Izoz_runops_debug, file);
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C

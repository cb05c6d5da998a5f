/* life_support.cpp: stand-ins for the sub-call and method-lookup ops, so
 * that the call-in interface can be driven with native subs before the
 * core operations exist, and a helper that boots an interpreter. */
#include "life_support.h"
#include <vector>

extern "C" {

/* Pops the sub (a code value, a reference to one, a glob or a name) and
 * calls a native sub at once; a scalar-context call leaves one result. */
__attribute__((weak)) OP *Zarn_pp_entersub(void)
{
    SV **sp = ZN_stack_sp;
    SV *sv = *sp--;
    ZN_stack_sp = sp;
    CV *cv = NULL;
    if (SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_PVCV)
        cv = (CV *)SvRV(sv);
    else if (SvTYPE(sv) == SVt_PVCV)
        cv = (CV *)sv;
    else if (isGV_with_GP(sv))
        cv = GvCV((GV *)sv);
    else if (SvPOK(sv))
        cv = Zarn_get_cv(SvPVX(sv), 0);
    if (!cv || !CvXSUB(cv))
        Zarn_croak("Undefined subroutine called");
    const I32 gimme = ZN_op->op_flags & OPf_WANT;
    const I32 mark = TOPMARK;
    CvXSUB(cv)(cv);
    if (gimme == G_SCALAR) {
        SV **const base = ZN_stack_base + mark;
        if (ZN_stack_sp == base)
            *++ZN_stack_sp = &ZN_sv_undef;
        else if (ZN_stack_sp > base + 1) {
            base[1] = *ZN_stack_sp;
            ZN_stack_sp = base + 1;
        }
    }
    return ZN_op->op_next;
}

/* resolves the method name on top of the stack on the invocant's class */
__attribute__((weak)) OP *Zarn_pp_method(void)
{
    SV *const name = *ZN_stack_sp;
    SV *const inv = ZN_stack_base[TOPMARK + 1];
    HV *const stash = Zarn_gv_stashsv(inv, 0);
    GV *const gv = stash ? Zarn_gv_fetchmethod_autoload(stash, SvPV_nolen(name), 0) : NULL;
    if (!gv)
        Zarn_croak("Can't locate object method \"%s\" via package \"%s\"",
                   SvPV_nolen(name), SvPV_nolen(inv));
    *ZN_stack_sp = (SV *)GvCV(gv);
    return ZN_op->op_next;
}

}

namespace {
/* the last boot's interpreter record and argument vector */
ZarnInterpreter *g_interp;
char **g_argv;
}

int life_boot(std::initializer_list<const char *> args)
{
    /* a death test's child boots over the interpreter its parent left:
     * construction and parsing replace these, so the old ones go first
     * (a destruction at level 1 and up has already released the globals) */
    if (ZN_curstackinfo)
        Zarn_nuke_stacks();
    Safefree(ZN_osname);
    ZN_osname = NULL;
    Safefree(ZN_origfilename);
    ZN_origfilename = NULL;
    if (g_interp) {
        if (ZN_curinterp == g_interp)
            ZN_curinterp = nullptr;
        free(g_interp);
    }
    if (g_argv) {
        for (char **a = g_argv; *a; a++)
            free(*a);
        free(g_argv);
    }
    /* the vector outlives the interpreter, as a process's argv would */
    char **const argv = (char **)calloc(args.size() + 1, sizeof(char *));
    int i = 0;
    for (const char *a : args)
        argv[i++] = strdup(a);
    g_argv = argv;
    ZN_rehash_seed_set = FALSE;
    ZarnInterpreter *const z = zarn_alloc();
    g_interp = z;
    zarn_construct(z);
    return zarn_parse(z, nullptr, (int)args.size(), argv, nullptr);
}

std::string life_errsv()
{
    SV *const e = GvSVn(ZN_errgv);
    STRLEN len = 0;
    const char *const s = SvOK(e) ? Zarn_sv_2pv_flags(e, &len, 0) : "";
    return std::string(s, len);
}

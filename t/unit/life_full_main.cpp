/* life_full_main.cpp: the interpreter program with full destruction (level
 * 2), so that test runs report leaked heads and unbalanced stacks.  The
 * live heads found just before the final sweep are counted and reported:
 * the symbol table's release should have freed them all (ZARN_FULL_REPORT). */
#include "zarn.h"

extern "C" void xs_init_full(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, __FILE__);
}

static long g_live;

static void count_live(void)
{
    for (SV *sva = ZN_sv_arenaroot; sva; sva = (SV *)SvANY(sva)) {
        const SV *const svend = &sva[SvREFCNT(sva)];
        for (SV *sv = sva + 1; sv < svend; ++sv) {
            if (SvTYPE(sv) == (svtype)SVTYPE_FREE || !SvREFCNT(sv))
                continue;
            if (sv == (SV *)ZN_fdpid || sv == (SV *)ZN_strtab)
                continue;
            if (sv == ZN_debug_pad[0] || sv == ZN_debug_pad[1] || sv == ZN_debug_pad[2])
                continue;
            bool stack = false;
            for (STACKINFO *si = ZN_curstackinfo; si && !stack; si = si->si_prev)
                stack = sv == (SV *)si->si_stack;
            for (STACKINFO *si = ZN_curstackinfo; si && !stack; si = si->si_next)
                stack = sv == (SV *)si->si_stack;
            if (stack)
                continue;
            g_live++;
            if (getenv("ZARN_FULL_LIST")) {
                fprintf(stderr, "live %p type %d refcnt %lu flags %#lx", (void *)sv, (int)SvTYPE(sv),
                        (unsigned long)SvREFCNT(sv), (unsigned long)SvFLAGS(sv));
                if (SvTYPE(sv) == SVt_PVGV && isGV_with_GP(sv))
                    fprintf(stderr, " gv %s", GvNAME(sv));
                else if (SvTYPE(sv) < SVt_PVAV && SvPOK(sv))
                    fprintf(stderr, " pv \"%.40s\"", SvPVX(sv));
                fputc('\n', stderr);
            }
            /* ZARN_FULL_FIND=NAME: say which arrays hold the pad name NAME */
            const char *const find = getenv("ZARN_FULL_FIND");
            if (find && SvTYPE(sv) == SVt_PVAV && AvARRAY((AV *)sv)) {
                for (I32 i = 0; i <= AvFILLp((AV *)sv); i++) {
                    SV *const e = AvARRAY((AV *)sv)[i];
                    if (e && e != &ZN_sv_undef && SvTYPE(e) < SVt_PVAV && SvPOK(e)
                        && !strcmp(SvPVX(e), find))
                        fprintf(stderr, "%s: in AV %p [%ld] refcnt %lu flags %#lx, name refcnt %lu\n",
                                find, (void *)sv, (long)i, (unsigned long)SvREFCNT(sv),
                                (unsigned long)SvFLAGS(sv), (unsigned long)SvREFCNT(e));
                }
            }
        }
    }
}

int main(int argc, char **argv, char **env)
{
    Zarn_sys_init3(&argc, &argv, &env);
    ZarnInterpreter *const z = zarn_alloc();
    if (!z)
        exit(1);
    zarn_construct(z);
    ZN_zarn_destruct_level = getenv("LIFE_LEVEL0") ? 0 : 2;
    ZN_destruct_presweep = count_live;
    ZN_exit_flags |= EXIT_FLAG_DESTRUCT_END;
    int status = zarn_parse(z, xs_init_full, argc, argv, NULL);
    if (!status)
        (void)zarn_run(z);
    for (int i = 0; ZN_sig_name[i]; i++) {
        const int n = ZN_sig_num[i];
        if (n > 0 && Zarn_rsignal_state(n) == ZN_csighandlerp)
            (void)Zarn_rsignal(n, (Sighandler_t)SIG_DFL);
    }
    status = zarn_destruct(z);
    zarn_free(z);
    Zarn_sys_term();
    /* "1" reports on standard error; anything else names a file to append
     * to, which children started by the program share */
    const char *const report = getenv("ZARN_FULL_REPORT");
    if (report && !strcmp(report, "1"))
        fprintf(stderr, "live before sweep: %ld\n", g_live);
    else if (report && *report) {
        FILE *const f = fopen(report, "a");
        if (f) {
            fprintf(f, "live before sweep: %ld\n", g_live);
            fclose(f);
        }
    }
    exit(status);
}

/* life_neighbours.cpp: weak stand-ins for what the life cycle needs of
 * areas not built yet (the parser, version objects, the exec and file-test
 * helpers).  Each does the least its contract allows; the real definition
 * overrides it.  Registered after the real sources.
 */
#include "zarn.h"
#include <sys/stat.h>

ZN_START_EXTERN_C

ZN_WEAK void Zarn_setdefout(GV *gv)
{
    if (gv)
        SvREFCNT_inc_simple_void_NN((SV *)gv);
    SvREFCNT_dec((SV *)ZN_defoutgv);
    ZN_defoutgv = gv;
}

ZN_WEAK void Zarn_boot_core_UNIVERSAL(void) {}
ZN_WEAK void Zarn_boot_core_mro(void) {}

/* without a parser the program is empty */
ZN_WEAK void Zarn_lex_start(SV *line, ZarnIO *rsfp, bool new_filter)
{
    (void)line; (void)new_filter;
    if (rsfp && rsfp != Zarn_ZarnIO_stdin())
        Zarn_ZarnIO_close(rsfp);
}

ZN_WEAK int Zarn_yyparse(void)
{
    return 0;
}

ZN_WEAK SV *Zarn_filter_add(source_filter_function funcp, SV *datasv)
{
    (void)funcp;
    return datasv;
}

ZN_WEAK void Zarn_filter_del(source_filter_function funcp)
{
    (void)funcp;
}

/* one line (through "\n") from the handle into sv */
ZN_WEAK char *Zarn_sv_gets(SV *sv, ZarnIO *fp, I32 append)
{
    int c;
    bool any = FALSE;
    if (!append)
        Zarn_sv_setpvn(sv, "", 0);
    while ((c = ZarnIO_getc(fp)) != -1) {
        const char ch = (char)c;
        any = TRUE;
        Zarn_sv_catpvn(sv, &ch, 1);
        if (ch == '\n')
            break;
    }
    return any ? SvPVX(sv) : NULL;
}

ZN_WEAK bool Zarn_cando(mode_t mode, bool effective, const struct stat *statbufp)
{
    int amode = 0;
    (void)effective;
    if (mode & S_IRUSR) amode |= R_OK;
    if (mode & S_IWUSR) amode |= W_OK;
    if (mode & S_IXUSR) amode |= X_OK;
    (void)statbufp;
    /* the caller has just stat()ed ZN_statbuf's path; answer by mode bits */
    if (geteuid() == 0)
        return !(mode & S_IXUSR) || (statbufp->st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
    if (statbufp->st_uid == geteuid())
        return (statbufp->st_mode & mode) == mode;
    if (statbufp->st_gid == getegid())
        return (statbufp->st_mode & (mode >> 3)) == (mode >> 3);
    return (statbufp->st_mode & (mode >> 6)) == (mode >> 6);
}

ZN_WEAK bool Zarn_do_exec3(const char *incmd, int fd, int do_report)
{
    execl("/bin/sh", "sh", "-c", incmd, (char *)NULL);
    if (do_report) {
        const int e = errno;
        if (write(fd, &e, sizeof e) < 0) { /* the parent sees a short read */ }
        close(fd);
    }
    return FALSE;
}

ZN_WEAK bool Zarn_do_aexec5(SV *really, SV **mark, SV **sp, int fd, int do_report)
{
    (void)really;
    const int n = (int)(sp - mark);
    char **argv = (char **)calloc((size_t)n + 1, sizeof(char *));
    if (!argv)
        return FALSE;
    for (int i = 0; i < n; i++) {
        SV *const sv = mark[i + 1];
        argv[i] = (char *)(SvOK(sv) ? SvPV_nolen(sv) : "");
    }
    if (n > 0)
        execvp(argv[0], argv);
    if (do_report) {
        const int e = errno;
        if (write(fd, &e, sizeof e) < 0) { /* the parent sees a short read */ }
        close(fd);
    }
    free(argv);
    return FALSE;
}

ZN_WEAK void Zarn_do_execfree(void) {}

/* version objects stand in as their strings until they exist */
ZN_WEAK SV *Zarn_vstringify(SV *vs)
{
    if (SvROK(vs) && SvTYPE(SvRV(vs)) == SVt_PVHV) {
        SV **const svp = Zarn_hv_fetch((HV *)SvRV(vs), "original", 8, 0);
        if (svp)
            return Zarn_newSVsv(*svp);
    }
    return Zarn_newSVsv(vs);
}

ZN_WEAK int Zarn_vcmp(SV *lhv, SV *rhv)
{
    const NV l = SvNV(lhv), r = SvNV(rhv);
    return l < r ? -1 : l > r ? 1 : 0;
}

ZN_END_EXTERN_C

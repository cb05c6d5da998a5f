/* life_support.cpp: a helper that boots an interpreter. */
#include "life_support.h"
#include <vector>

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

// An interpreter embedded in a fuzz target: the program is compiled once,
// then each input is passed to one of its subs. The sub returns a false
// value when all is well, or a text saying what broke; a die escaping it
// counts as broken too. Either aborts, so that the fuzzer keeps the input.
//
// The program loads modules from the library of the build tree the target
// sits in (its binary lives in <build>/fuzz). A target that writes files
// names a scratch prefix: a private directory is made from it, handed to
// the program as $ENV{FZ_SCRATCH} and removed with everything in it when
// the process exits (END blocks run when the program is first run, too
// early for that).
#ifndef FUZZ_EMBED_H
#define FUZZ_EMBED_H

#include "zarn.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" void fz_embed_xs_init(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, "fuzz_embed");
}

static char fz_scratch[64];

static void fz_remove_scratch(void)
{
    char cmd[96];
    snprintf(cmd, sizeof cmd, "rm -rf '%s'", fz_scratch);
    if (system(cmd) != 0)
        fprintf(stderr, "could not remove %s\n", fz_scratch);
}

static void fz_embed_run(const char *program, const char *sub, const char *tag,
                         const uint8_t *data, size_t size, const char *scratch = NULL)
{
    static ZarnInterpreter *my_zarn;
    if (!my_zarn) {
        static char arg0[] = "zarn", arg1[] = "-e";
        static char *args[] = { arg0, arg1, NULL, NULL };
        static char env0[96];
        static char *envs[] = { NULL, NULL };
        args[2] = (char *)program;
        if (scratch) {
            snprintf(fz_scratch, sizeof fz_scratch, "/tmp/%s-XXXXXX", scratch);
            if (!mkdtemp(fz_scratch))
                abort();
            atexit(fz_remove_scratch);
            snprintf(env0, sizeof env0, "FZ_SCRATCH=%s", fz_scratch);
            envs[0] = env0;
        }
        int argc = 3;
        char **argv = args, **envp = envs;
        Zarn_sys_init3(&argc, &argv, &envp);
        my_zarn = zarn_alloc();
        zarn_construct(my_zarn);
        if (zarn_parse(my_zarn, fz_embed_xs_init, argc, argv, envp) || zarn_run(my_zarn))
            abort();
    }
    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    XPUSHs(Zarn_sv_2mortal(Zarn_newSVpvn((const char *)data, size)));
    PUTBACK;
    const I32 n = Zarn_call_pv(sub, G_SCALAR | G_EVAL);
    SPAGAIN;
    SV *const r = n == 1 ? POPs : &ZN_sv_undef;
    const bool died = SvTRUE(GvSV(ZN_errgv));
    if (died || SvTRUE(r)) {
        fprintf(stderr, "%s: %s\n", tag, died ? SvPV_nolen(GvSV(ZN_errgv)) : SvPV_nolen(r));
        if (fz_scratch[0])
            fz_remove_scratch();
        abort();
    }
    PUTBACK;
    FREETMPS;
    LEAVE;
}

#endif

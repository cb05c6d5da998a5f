// Arbitrary bytes as a Storable image: read from a string (mretrieve) or,
// built with -DFUZZ_STORABLE_HANDLE, through an in-memory handle
// (pretrieve).  Any outcome but a crash, a sanitizer report or a large
// allocation is fine; errors are caught as an eval catches them.
#include <stddef.h>
#include <stdint.h>

// the reader's own sources, so that the target needs no loadable module
#include "../../dist/Storable/Storable.cpp"

static CV *S_run;
static CV *S_clean;

// Names of classes in an image create packages; the program sweeps the
// new ones away so that they do not pile up over a run.
static const char S_program[] =
    "our %keep = map { $_ => 1 } keys %main::;"
    "sub fz_mem { Storable::mretrieve($_[0]) }"
    "sub fz_handle { open my $fh, '<', \\$_[0] or die; Storable::pretrieve($fh) }"
    "sub fz_clean { for (keys %main::) { delete $main::{$_} if /::\\z/ && !$keep{$_} } }";

static void S_setup()
{
    static char *args[] = {(char *)"zarn", (char *)"-e", (char *)S_program, NULL};
    static char *env[] = {NULL};
    ZarnInterpreter *const z = zarn_alloc();
    zarn_construct(z);
    if (zarn_parse(z, NULL, 3, args, env) || zarn_run(z))
        abort();
    CV *const boot = Zarn_newXS("Storable::bootstrap", boot_Storable, __FILE__);
    dSP;
    PUSHMARK(sp);
    XPUSHs(Zarn_sv_2mortal(newSVpvs("Storable")));
    PUTBACK;
    Zarn_call_sv((SV *)boot, G_DISCARD | G_EVAL);
#ifdef FUZZ_STORABLE_HANDLE
    S_run = Zarn_get_cv("main::fz_handle", 0);
#else
    S_run = Zarn_get_cv("main::fz_mem", 0);
#endif
    S_clean = Zarn_get_cv("main::fz_clean", 0);
    if (!S_run || !S_clean)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        S_setup();
        ready = true;
    }
    const I32 stashes = (I32)HvTOTALKEYS(ZN_defstash);
    ENTER;
    SAVETMPS;
    {
        dSP;
        PUSHMARK(sp);
        XPUSHs(Zarn_sv_2mortal(Zarn_newSVpvn((const char *)data, size)));
        PUTBACK;
        Zarn_call_sv((SV *)S_run, G_DISCARD | G_EVAL);
    }
    FREETMPS;
    LEAVE;
    if ((I32)HvTOTALKEYS(ZN_defstash) != stashes) {
        dSP;
        PUSHMARK(sp);
        PUTBACK;
        Zarn_call_sv((SV *)S_clean, G_DISCARD | G_EVAL | G_NOARGS);
    }
    return 0;
}

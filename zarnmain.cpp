/* zarnmain.cpp: the program entry.  The loader is the one extension
 * linked in statically; xs_init registers its bootstrap. */
#include "zarn.h"

extern "C" void xs_init(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, "zarnmain");
}

#ifdef ZARN_UBSAN_LOG
/* the sanitizer build's defaults; UBSAN_OPTIONS still overrides them */
extern "C" const char *__ubsan_default_options(void)
{
    return "print_stacktrace=1:halt_on_error=0:log_path=" ZARN_UBSAN_LOG;
}
#endif

int main(int argc, char **argv, char **env)
{
    exit(Zarn_main(argc, argv, env, xs_init));
}

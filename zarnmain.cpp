/* zarnmain.cpp: the program entry.  The loader is the one extension
 * linked in statically; xs_init registers its bootstrap. */
#include "zarn.h"

extern "C" void xs_init(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, "zarnmain");
}

int main(int argc, char **argv, char **env)
{
    exit(Zarn_main(argc, argv, env, xs_init));
}

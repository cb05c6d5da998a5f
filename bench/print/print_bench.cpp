// print_bench: prints a short line N times (default 10 million) to
// /dev/null, one value per call, the way `print $line for 1..N` does.
// Usage: print_bench [N]
#include "zarn.h"

int main(int argc, char **argv)
{
    const long count = argc > 1 ? atol(argv[1]) : 10000000L;
    ZarnIO *out = ZarnIO_open("/dev/null", "w");
    if (!out) {
        perror("print_bench: open");
        return 1;
    }
    SV *line = Zarn_newSVpvn("a short line of text\n", 21);
    for (long i = 0; i < count; i++)
        if (!Zarn_do_print(line, out))
            return 1;
    return Zarn_ZarnIO_close(out) != 0;
}

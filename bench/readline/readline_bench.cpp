// readline_bench: counts the lines of a file the way `while (<F>) { $n++ }`
// reads them: one target scalar, one record per call, the line counter
// bumped per record.  Usage: readline_bench FILE
#include "zarn.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: readline_bench FILE\n");
        return 2;
    }
    ZN_rs = Zarn_newSVpvn("\n", 1);
    ZarnIO *in = ZarnIO_open(argv[1], "r");
    if (!in) {
        perror("readline_bench: open");
        return 1;
    }
    SV *line = Zarn_newSV(80);
    long n = 0;
    while (Zarn_sv_gets(line, in, 0))
        n++;
    printf("%ld\n", n);
    Zarn_ZarnIO_close(in);
    return 0;
}

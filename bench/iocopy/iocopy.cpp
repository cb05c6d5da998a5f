// iocopy: copies a file through a read handle and a write handle of the
// layered I/O system, 4096 bytes per read, as a script's copy loop would.
#include "zarn.h"

int
main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: iocopy FROM TO\n");
        return 2;
    }
    ZarnIO *in = ZarnIO_open(argv[1], "r");
    ZarnIO *out = ZarnIO_open(argv[2], "w");
    if (!in || !out) {
        perror("iocopy: open");
        return 1;
    }
    char buf[4096];
    SSize_t n;
    while ((n = Zarn_ZarnIO_read(in, buf, sizeof buf)) > 0) {
        if (Zarn_ZarnIO_write(out, buf, n) != n) {
            perror("iocopy: write");
            return 1;
        }
    }
    int rc = (n < 0) | (Zarn_ZarnIO_close(in) != 0) | (Zarn_ZarnIO_close(out) != 0);
    ZarnIO_cleanup();
    ZarnIO_teardown();
    return rc;
}

// Value creation, upgrade and free: a plain timing loop.
//   sv_alloc [iterations]
#include "zarn.h"

#include <time.h>

// Measures the cost of making, upgrading, growing and freeing scalars, one timed loop per pattern.
// The first four loops free each value at once, so the same storage can serve again and again; the
// last keeps 100000 values alive before freeing them. Every loop reads the monotonic clock before
// and after and hands the time to report.
static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static void report(const char *what, long n, double secs)
{
    printf("%-34s %8.2f ns/op  (%ld ops, %.3f s)\n", what, secs * 1e9 / n, n, secs);
}

int main(int argc, char **argv)
{
    const long n = argc > 1 ? atol(argv[1]) : 10000000L;
    SV *keep[64];

    // warm the arenas so that the loops measure the free lists
    for (int i = 0; i < 64; i++)
        keep[i] = Zarn_newSV_type(SVt_PVMG);
    for (int i = 0; i < 64; i++)
        SvREFCNT_dec(keep[i]);

    double t = now();
    for (long i = 0; i < n; i++) {
        SV *sv = Zarn_newSV(0);
        SvREFCNT_dec(sv);
    }
    report("newSV(0) + free", n, now() - t);

    t = now();
    for (long i = 0; i < n; i++) {
        SV *sv = Zarn_newSV_type(SVt_PVMG);
        SvREFCNT_dec(sv);
    }
    report("newSV_type(PVMG) + free", n, now() - t);

    t = now();
    for (long i = 0; i < n; i++) {
        SV *sv = Zarn_newSV(0);
        // Each step asks for a higher type, so one value passes through the whole chain of bodies
        // before it is freed.
        Zarn_sv_upgrade(sv, SVt_IV);
        Zarn_sv_upgrade(sv, SVt_PV);       // becomes PVIV
        Zarn_sv_upgrade(sv, SVt_PVNV);
        Zarn_sv_upgrade(sv, SVt_PVMG);
        SvREFCNT_dec(sv);
    }
    report("newSV + IV->PVIV->PVNV->PVMG + free", n, now() - t);

    t = now();
    for (long i = 0; i < n; i++) {
        SV *sv = Zarn_newSV(0);
        Zarn_sv_grow(sv, 16);
        SvREFCNT_dec(sv);
    }
    report("newSV + grow(16) + free", n, now() - t);

    // many live at once: arenas grow, then the list is reused
    const long batch = 100000;
    SV **many = (SV **)Zarn_safesysmalloc(batch * sizeof(SV *));
    t = now();
    long ops = 0;
    // Whole batches run, so ops rather than n is reported: 250000 gives two rounds and 200000
    // operations.
    for (long r = 0; r < n / batch; r++) {
        for (long i = 0; i < batch; i++)
            many[i] = Zarn_newSV_type(SVt_PVIV);
        for (long i = 0; i < batch; i++)
            SvREFCNT_dec(many[i]);
        ops += batch;
    }
    report("100000 live PVIV, create + free", ops, now() - t);
    Safefree(many);
    return 0;
}

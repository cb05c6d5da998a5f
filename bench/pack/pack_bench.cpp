// pack("N*", 1 .. 1_000_000) and its unpack through the engine entry points.
// Run: build/bin/pack_bench [count]; compare with bench/pack/pack_bench.py.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "../../t/unit/test_foundation_support.h"

extern "C" {
// The two entry points being timed. Both take their template as a begin and an end pointer, and
// the value list is likewise a begin pointer and one past the last value.
void Zarn_packlist(SV *cat, const char *pat, const char *patend, SV **beglist, SV **endlist);
I32 Zarn_unpackstring(const char *pat, const char *patend, const char *s, const char *strend, U32 flags);
}

static double now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    const I32 n = argc > 1 ? atoi(argv[1]) : 1000000;
    zn_boot();
    SV **vals = (SV **)malloc(sizeof(SV *) * n);
    // The values are made before the clock starts, so t1 - t0 covers the packing alone.
    for (I32 i = 0; i < n; i++)
        vals[i] = Zarn_newSViv(i + 1);

    SV *cat = Zarn_newSVpvn("", 0);
    const double t0 = now();
    Zarn_packlist(cat, "N*", "N*" + 2, vals, vals + n);
    const double t1 = now();
    const I32 got = Zarn_unpackstring("N*", "N*" + 2, SvPVX(cat), SvPVX(cat) + SvCUR(cat), 0);
    const double t2 = now();
    // N packs four bytes per value, so 1000000 values should print 4000000 bytes.
    printf("pack N* of %d values: %.3f s (%u bytes); unpack: %.3f s (%d values)\n",
           (int)n, t1 - t0, (unsigned)SvCUR(cat), t2 - t1, (int)got);
    return 0;
}

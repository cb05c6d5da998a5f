/* hash_bench: one million inserts, lookups and deletes of short string
 * keys in one hash, timed per phase.
 *
 *   hash_bench [count]
 *
 * Prints the time of each phase and the operations per second; exits 1
 * when a lookup misses or a key survives the deletes, so it also runs as a test.
 */
#include "zarn.h"
#include "../t/unit/containers_test_support.h"
#include <time.h>
#include <stdio.h>
#include <stdlib.h>

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    const int n = argc > 1 ? atoi(argv[1]) : 1000000;
    ct_init();

    /* keys "k0" .. "k999999": 2 to 7 bytes */
    char (*keys)[12] = (char (*)[12])malloc((size_t)n * sizeof *keys);
    I32 *lens = (I32 *)malloc((size_t)n * sizeof *lens);
    for (int i = 0; i < n; i++)
        lens[i] = snprintf(keys[i], sizeof keys[i], "k%d", i);

    HV *hv = Zarn_newHV();
    SV *const val = Zarn_newSViv(1);
    int misses = 0;

    double t0 = now();
    for (int i = 0; i < n; i++)
        Zarn_hv_common(hv, NULL, keys[i], (STRLEN)lens[i], 0, HV_ACT_STORE,
                       SvREFCNT_inc_simple_NN(val), 0);
    double t1 = now();
    for (int i = 0; i < n; i++)
        if (!Zarn_hv_common(hv, NULL, keys[i], (STRLEN)lens[i], 0, 0, NULL, 0))
            misses++;
    double t2 = now();
    for (int i = 0; i < n; i++)
        Zarn_hv_common(hv, NULL, keys[i], (STRLEN)lens[i], 0, HV_ACT_DELETE | G_DISCARD, NULL, 0);
    double t3 = now();

    if (HvTOTALKEYS(hv) != 0)
        misses++;
    printf("hash_bench: %d keys, %lu buckets at the end\n", n, (unsigned long)HvMAX(hv) + 1);
    printf("  insert %.3f s  (%.1f M/s)\n", t1 - t0, n / (t1 - t0) / 1e6);
    printf("  lookup %.3f s  (%.1f M/s)\n", t2 - t1, n / (t2 - t1) / 1e6);
    printf("  delete %.3f s  (%.1f M/s)\n", t3 - t2, n / (t3 - t2) / 1e6);
    printf("  total  %.3f s\n", t3 - t0);

    SvREFCNT_dec(hv);
    SvREFCNT_dec(val);
    free(keys);
    free(lens);
    if (misses) {
        printf("hash_bench: %d misses\n", misses);
        return 1;
    }
    return 0;
}

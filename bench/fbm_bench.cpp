// Compiled-string search against a plain byte-by-byte search on 1 MB of
// text, for needles of several lengths (the needle sits at the very end).
//   fbm_bench [megabytes]
#include "../t/unit/magic_support.h"
#include <random>
#include <time.h>

// Times the engine's compiled search against a plain scan and checks that both find the needle at
// the end of the text. Text and needles come from one fixed-seed generator, so runs repeat the
// same data. Each needle length gets its own compiled scalar, both searches run the same number of
// times between monotonic clock readings, and a wrong answer makes the exit status 1.
static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static const char *naive(const char *b, const char *be, const char *l, size_t ll)
{
    for (; b + ll <= be; b++)
        if (memcmp(b, l, ll) == 0)
            return b;
    return NULL;
}

int main(int argc, char **argv)
{
    const size_t mb = argc > 1 ? (size_t)atoi(argv[1]) : 1;
    const size_t n = mb << 20;
    mgt_init();
    std::mt19937 rng(1);
    std::string big(n, 'a');
    for (auto &c : big)
        c = (char)('a' + rng() % 26);
    int bad = 0;
    for (size_t ll : { 4, 16, 64, 255 }) {
        std::string needle(ll, 'a');
        for (auto &c : needle)
            c = (char)('A' + rng() % 26);   // absent from the text
        // The lengths rise, so each needle overwrites the one before it. Its capitals cannot match
        // the lower-case text earlier on.
        big.replace(n - ll, ll, needle);
        SV *sv = Zarn_newSVpvn(needle.data(), (STRLEN)ll);
        Zarn_fbm_compile(sv, 0);
        const int reps = 20;
        const char *r1 = NULL, *r2 = NULL;
        double t0 = now();
        for (int i = 0; i < reps; i++)
            r1 = Zarn_fbm_instr((unsigned char *)big.data(), (unsigned char *)big.data() + n, sv, 0);
        double t1 = now();
        for (int i = 0; i < reps; i++)
            r2 = naive(big.data(), big.data() + n, needle.data(), ll);
        double t2 = now();
        // Both pointers must agree and be exactly n - ll.
        if (r1 != r2 || r1 != big.data() + n - ll)
            bad = 1;
        printf("needle %3zu bytes: fbm %7.3f ms  plain %7.3f ms  ratio %5.1fx\n", ll,
               (t1 - t0) * 1e3 / reps, (t2 - t1) * 1e3 / reps, (t2 - t1) / (t1 - t0));
        SvREFCNT_dec(sv);
    }
    return bad;
}

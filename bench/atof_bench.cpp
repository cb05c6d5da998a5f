// Decimal text to double: nanoseconds per conversion for the shapes that
// numeric programs feed it (short prices, integers read as text, long
// fractions, exponents near the ends of the range).
//   atof_bench [millions of conversions per class [class number]]
// (one class under an instruction counter gives figures a busy machine
// cannot disturb)
#include "../t/unit/magic_support.h"
#include <stdio.h>
#include <time.h>
#include <algorithm>

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    const long reps = (long)((argc > 1 ? strtod(argv[1], NULL) : 2) * 1e6);
    const int only = argc > 2 ? atoi(argv[2]) : -1;
    mgt_init();
    static const struct { const char *name; const char *texts[8]; } classes[] = {
        { "short decimal", { "2.345", "0.1", "19.99", "3.14159", "-7.5", "100.25", "0.005", "42.0" } },
        { "integer text", { "1", "42", "65535", "123456", "7", "99999999", "31337", "2024" } },
        { "17 digits", { "0.12345678901234567", "3.1415926535897931", "2.7182818284590451",
                         "1.4142135623730951", "0.30000000000000004", "9007199254740993",
                         "123456789.12345678", "0.99999999999999989" } },
        { "exponent", { "1e10", "6.02214076e23", "1.6e-19", "9.109e-31", "2.5e+8", "1e-5",
                        "3e100", "7.7e-7" } },
        { "range ends", { "1.7976931348623157e308", "2.2250738585072014e-308", "4.9e-324",
                          "1e-320", "8.98846567431158e307", "5e-310", "1e308", "2.4e-323" } },
    };
    volatile NV sink = 0;
    for (int k = 0; k < 5; k++) {
        const auto &c = classes[k];
        if (only >= 0 && k != only)
            continue;
        double t = 1e30;        // the best of five: the machine is shared
        for (int round = 0; round < 5; round++) {
            const double t0 = now();
            for (long i = 0; i < reps; i++)
                sink = sink + Zarn_my_atof(c.texts[i & 7]);
            t = std::min(t, now() - t0);
        }
        printf("%-14s %7.1f ns\n", c.name, t * 1e9 / (double)reps);
    }
    return sink == 12345 ? 1 : 0;
}

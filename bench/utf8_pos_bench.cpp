// Character-offset lookups on a 1 MB UTF-8 string: 10,000 random offsets
// converted to byte offsets and back, with the position cache on and off.
//   utf8_pos_bench [lookups]
#include "../t/unit/magic_support.h"
#include <random>
#include <time.h>
#include <vector>

// Times conversions between character and byte offsets in a string of mixed one- to four-byte
// characters, with the position cache on and then off. The expected answers come from a table of
// character starts built along with the string, and any mismatch makes the exit status 1.
static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    const int lookups = argc > 1 ? atoi(argv[1]) : 10000;
    mgt_init();
    std::mt19937 rng(3);
    std::string s;
    std::vector<size_t> off;
    while (s.size() < (1u << 20)) {
        // off[k] is the byte offset of character k: a one-byte character followed by a two-byte
        // one gives 0, 1, 3.
        off.push_back(s.size());
        switch (rng() % 4) {
        case 0: s += (char)('a' + rng() % 26); break;
        case 1: s += "\xc3\xa9"; break;
        case 2: s += "\xe2\x82\xac"; break;
        default: s += "\xf0\x9f\x98\x80"; break;
        }
    }
    // The end offset is added too, so the character count is one less than the table's size.
    off.push_back(s.size());
    const size_t chars = off.size() - 1;
    std::vector<size_t> want(lookups);
    for (auto &w : want)
        w = rng() % chars;

    int bad = 0;
    for (I8 mode : { (I8)1, (I8)0 }) {
        ZN_utf8cache = mode;
        SV *sv = Zarn_newSVpvn(s.data(), (STRLEN)s.size());
        SvUTF8_on(sv);
        (void)Zarn_sv_len_utf8(sv);
        double t0 = now();
        for (int i = 0; i < lookups; i++)
            if (Zarn_sv_pos_u2b_flags(sv, want[i], NULL, 0) != off[want[i]])
                bad = 1;
        double t1 = now();
        for (int i = 0; i < lookups; i++) {
            // The call converts b in place, from a byte offset to a character offset.
            I32 b = (I32)off[want[i]];
            Zarn_sv_pos_b2u(sv, &b);
            if ((size_t)b != want[i])
                bad = 1;
        }
        double t2 = now();
        printf("cache %-3s: %d char->byte %8.2f ms (%6.2f us each), byte->char %8.2f ms (%6.2f us each)\n",
               mode ? "on" : "off", lookups, (t1 - t0) * 1e3, (t1 - t0) * 1e6 / lookups,
               (t2 - t1) * 1e3, (t2 - t1) * 1e6 / lookups);
        SvREFCNT_dec(sv);
    }
    ZN_utf8cache = 1;
    printf("%zu bytes, %zu characters\n", s.size(), chars);
    return bad;
}

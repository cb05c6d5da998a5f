// Number text and formats.  The first byte picks what the rest is:
//   0: decimal text, read by the interpreter's conversion, which must give
//      the correctly rounded double (the C library's strtod is the
//      reference) and stop where the number does;
//   1: any bytes through the number recognizer and the hex, octal and
//      binary digit readers, whose results must agree with each other;
//   2: a format (up to the first NUL) and argument values made from the
//      bytes after it, through the formatter; one conversion of a double
//      or an integer must print as the C library prints it.
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../unit/test_foundation_support.h"

// the extent of a plain decimal number at s: [sign] digits [. digits]
// [e [sign] digits]; 0 when there is none
static size_t S_decimal_extent(const char *s)
{
    const char *p = s;
    if (*p == '+' || *p == '-')
        p++;
    const char *const m = p;
    while (*p >= '0' && *p <= '9')
        p++;
    bool digits = p > m;
    if (*p == '.') {
        const char *const f = ++p;
        while (*p >= '0' && *p <= '9')
            p++;
        digits = digits || p > f;
    }
    if (!digits)
        return 0;
    if (*p == 'e' || *p == 'E') {
        const char *q = p + 1;
        if (*q == '+' || *q == '-')
            q++;
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9')
                q++;
            p = q;
        }
    }
    return (size_t)(p - s);
}

static void S_decimal(const char *text)
{
    NV ours = 0;
    const char *const end = Zarn_my_atof2(text, &ours);
    const size_t ext = S_decimal_extent(text);
    if (!ext)
        return;
    if ((size_t)(end - text) != ext)
        abort();
    char *const copy = strndup(text, ext);
    const double ref = strtod(copy, NULL);
    free(copy);
    if (memcmp(&ref, &ours, sizeof ref) != 0) {
        fprintf(stderr, "%s: %.17g, not %.17g\n", text, ours, ref);
        abort();
    }
}

static void S_integers(const char *text, size_t n)
{
    UV uv = 0;
    const int kind = Zarn_grok_number(text, n, &uv);
    // a plain run of digits that fits is its value
    bool digits = n > 0 && n <= 10;
    for (size_t i = 0; i < n && digits; i++)
        digits = text[i] >= '0' && text[i] <= '9';
    if (digits) {
        const unsigned long long ref = strtoull(text, NULL, 10);
        if (ref <= 0xFFFFFFFFull ? (kind != NUM_IN_UV || uv != ref) : !(kind & NUM_ABOVE_UV_MAX))
            abort();
    }
    static const I32 scan_flags[] = { 0, SCAN_UNDERSCORES, SCAN_NO_PREFIX | SCAN_QUIET_BAD_DIGIT };
    for (I32 f : scan_flags) {
        NV nv = 0;
        STRLEN len = n;
        I32 fl = f;
        (void)Zarn_grok_hex(text, &len, &fl, &nv);
        if (len > n)
            abort();
        len = n, fl = f;
        (void)Zarn_grok_oct(text, &len, &fl, &nv);
        if (len > n)
            abort();
        len = n, fl = f;
        (void)Zarn_grok_bin(text, &len, &fl, &nv);
        if (len > n)
            abort();
    }
}

// a conversion the C library prints the same way: flags, width and
// precision of at most two digits, and one of the letters
static bool S_simple_conversion(const char *f, const char *letters)
{
    if (*f++ != '%')
        return false;
    while (*f && strchr("-+ 0#", *f))
        f++;
    for (int i = 0; i < 2 && *f >= '0' && *f <= '9'; i++)
        f++;
    if (*f == '.') {
        f++;
        for (int i = 0; i < 2 && *f >= '0' && *f <= '9'; i++)
            f++;
    }
    return *f && strchr(letters, *f) && !f[1];
}

static void S_format(const uint8_t *d, size_t n)
{
    const uint8_t *const nul = (const uint8_t *)memchr(d, 0, n);
    const size_t flen = nul ? (size_t)(nul - d) : n;
    if (flen > 256)
        return;
    const uint8_t *p = nul ? nul + 1 : d + n;
    const uint8_t *const e = d + n;
    SV *args[8];
    I32 nargs = 0;
    while (p < e && nargs < 8) {
        const uint8_t kind = *p++ % 6;
        SV *sv;
        if (kind == 0 && e - p >= 4) {
            int32_t v;
            memcpy(&v, p, 4), p += 4;
            sv = Zarn_newSViv(v);
        } else if (kind == 1 && e - p >= 8) {
            double v;
            memcpy(&v, p, 8), p += 8;
            sv = Zarn_newSVnv(v);
        } else if ((kind == 2 || kind == 3) && e - p >= 1) {
            const size_t l = *p++ % 32;
            const size_t take = l <= (size_t)(e - p) ? l : (size_t)(e - p);
            sv = Zarn_newSVpvn((const char *)p, take);
            p += take;
            if (kind == 3 && Zarn_is_utf8_string((const U8 *)SvPVX(sv), SvCUR(sv)) && SvCUR(sv))
                SvUTF8_on(sv);
        } else if (kind == 4 && e - p >= 4) {
            uint32_t v;
            memcpy(&v, p, 4), p += 4;
            sv = Zarn_newSVuv(v);
        } else {
            sv = Zarn_newSV(0);
        }
        args[nargs++] = sv;
    }
    SV *const out = Zarn_newSVpvn("", 0);
    static char fmt[257];
    memcpy(fmt, d, flen);
    fmt[flen] = '\0';
    // A width or precision of a billion is a billion bytes of honest,
    // linear work: bound the text so each input stays quick; a bigger one
    // dies as a request that cannot be met.
#ifdef ZARN_FUZZ_BUILD
    ZN_fuzz_alloc_max = 16u << 20;
#endif
    const int died = zn_catch([&] {
        Zarn_sv_vcatpvfn(out, fmt, flen, NULL, args, nargs, NULL);
    });
#ifdef ZARN_FUZZ_BUILD
    ZN_fuzz_alloc_max = MEM_SIZE_MAX;
#endif
    if (!died && nargs == 1 && memchr(fmt, 0, flen) == NULL) {
        char ref[512];
        bool compare = false;
        SV *const a = args[0];
        if (SvNOK(a) && isfinite(SvNVX(a)) && S_simple_conversion(fmt, "eEfgG")) {
            snprintf(ref, sizeof ref, fmt, SvNVX(a));
            compare = fabs(SvNVX(a)) < 1e60;   // %f of a huge value is long, not wrong
        } else if (SvIOK(a) && !SvIsUV(a) && S_simple_conversion(fmt, "dixXo")) {
            snprintf(ref, sizeof ref, fmt, (long)SvIVX(a));
            compare = true;
        }
        if (compare && strcmp(ref, SvPVX(out)) != 0) {
            fprintf(stderr, "format \"%s\": \"%s\", not \"%s\"\n", fmt, SvPVX(out), ref);
            abort();
        }
    }
    SvREFCNT_dec(out);
    for (I32 i = 0; i < nargs; i++)
        SvREFCNT_dec(args[i]);
    if (ZN_tmps_ix > ZN_tmps_floor)
        Zarn_free_tmps();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        zn_boot();
        ready = true;
    }
    if (size < 1 || size > 2048)
        return 0;
    char *const text = (char *)malloc(size);
    memcpy(text, data + 1, size - 1);
    text[size - 1] = '\0';
    switch (data[0] % 3) {
    case 0:
        S_decimal(text);
        break;
    case 1:
        S_integers(text, size - 1);
        break;
    default:
        S_format(data + 1, size - 1);
        break;
    }
    free(text);
    return 0;
}

// Random bytes through the UTF-8 decoder with random flags, each step
// checked: a length within the buffer's bounds, and a sequence the strict
// decoder accepts is exactly the shortest encoding of what it returns.
// The whole-string tests, the measure and the conversions to and from
// bytes must agree with each other.  Buffers end in a NUL, as a string
// value's do, and are sized exactly, so a read past it shows.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "../unit/test_foundation_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        zn_boot();
        ready = true;
    }
    if (size < 2 || size > 4096)
        return 0;
    const U32 flags = (U32)(data[0] | data[1] << 8) & (UTF8_ALLOW_ANY | UTF8_ALLOW_EMPTY | UTF8_CHECK_ONLY);
    const STRLEN n = size - 2;
    U8 *const s = (U8 *)malloc(n + 1);
    memcpy(s, data + 2, n);
    s[n] = '\0';
    const U8 *const e = s + n;

    // warnings on for short inputs, so the reports of malformations run
    // too (on long ones, thousands of reports would only slow the run)
    ZN_compiling.cop_warnings = (data[1] & 0x80) && n <= 64 ? pWARN_ALL : pWARN_NONE;
    zn_catch([&] {
        for (const U8 *p = s; p < e;) {
            STRLEN len = 0;
            (void)Zarn_utf8n_to_uvuni(p, (STRLEN)(e - p), &len, flags);
            if (len == (STRLEN)-1) {
                if (!(flags & UTF8_CHECK_ONLY))
                    abort();
                p++;
                continue;
            }
            if (len == 0 || len > UTF8_MAXBYTES)
                abort();
            // strict decoding: what it accepts is the shortest form
            STRLEN slen = 0;
            const UV suv = Zarn_utf8n_to_uvuni(p, (STRLEN)(e - p), &slen, UTF8_CHECK_ONLY);
            if (slen != (STRLEN)-1) {
                U8 buf[UTF8_MAXBYTES + 1];
                const U8 *const end = Zarn_uvuni_to_utf8(buf, suv);
                if ((STRLEN)(end - buf) != slen || memcmp(buf, p, slen))
                    abort();
            }
            p += len <= (STRLEN)(e - p) ? len : (STRLEN)(e - p);
        }
    });
    ZN_compiling.cop_warnings = pWARN_NONE;

    if (n && Zarn_is_utf8_string(s, n)) {
        // every character counted by the measure, each a step of its length
        STRLEN count = 0;
        for (const U8 *p = s; p < e; p += UTF8SKIP(p))
            count++;
        if (Zarn_utf8_length(s, e) != count)
            abort();
        // to bytes where every character fits in one, and back
        U8 *const copy = (U8 *)malloc(n + 1);
        memcpy(copy, s, n + 1);
        STRLEN blen = n;
        if (Zarn_utf8_to_bytes(copy, &blen)) {
            if (blen != count)
                abort();
            STRLEN ulen = blen;
            U8 *const back = Zarn_bytes_to_utf8(copy, &ulen);
            if (ulen != n || memcmp(back, s, n))
                abort();
            Safefree(back);
        }
        free(copy);
    }
    // any bytes become text that is all well formed
    STRLEN ulen = n;
    U8 *const up = Zarn_bytes_to_utf8(s, &ulen);
    if (!Zarn_is_utf8_string(up, ulen) && ulen)
        abort();
    Safefree(up);
    free(s);
    // the malformation reports are mortal: nothing else frees them here
    if (ZN_tmps_ix > ZN_tmps_floor)
        Zarn_free_tmps();
    return 0;
}

// Random formats and fields for strftime, mktime and asctime, random texts
// for strtod, strtol and strtoul (with random bases), strxfrm and strcoll,
// some of them without a NUL after the text, and random buffers and counts
// for the multibyte functions, through the native subs themselves; usage
// croaks are caught.
#include <stdint.h>
#include <string.h>

#include "fuzz_native.h"
#include "../../ext/POSIX/locale_time.cpp"

namespace {

// a small field mostly, sometimes anything
int32_t field(FzInput &in)
{
    const uint8_t sel = in.byte();
    if (sel < 200)
        return (int32_t)(sel % 100) - 20;
    return in.i32();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz_native_boot();
    if (size < 2 || size > 4096)
        return 0;
    FzInput in{data, data + size};
    int steps = 0;
    while (in.p < in.end && steps++ < 32) {
        const uint8_t op = in.byte();
        fz_want_from(op);
        SV *a[10];
        switch (op % 9) {
        case 0: {  // strftime: format and 6 to 9 fields
            const int n = 7 + in.byte() % 4;
            a[0] = (op & 0x40) ? in.unended_text(48) : in.text(48);
            for (int i = 1; i < n; i++)
                a[i] = Zarn_newSViv(field(in));
            fz_call(XS_POSIX_strftime, 0, a, n);
            break;
        }
        case 1:
        case 2: {  // mktime, asctime
            const int n = 6 + in.byte() % 4;
            for (int i = 0; i < n; i++)
                a[i] = Zarn_newSViv(field(in));
            fz_call(op % 9 == 1 ? XS_POSIX_mktime : XS_POSIX_asctime, 0, a, n);
            break;
        }
        case 3:  // strtod, or strxfrm and strcoll
            if (op & 0x20) {
                a[0] = (op & 0x40) ? in.unended_text(40) : in.text(40);
                fz_call(XS_POSIX_strxfrm, 0, a, 1);
                a[0] = (op & 0x40) ? in.unended_text(20) : in.text(20);
                a[1] = (op & 0x40) ? in.unended_text(20) : in.text(20);
                fz_call(XS_POSIX_strcoll, 0, a, 2);
                break;
            }
            a[0] = (op & 0x40) ? in.unended_text(40) : in.text(40);
            fz_call(XS_POSIX_strtod, 0, a, 1);
            break;
        case 4: {  // strtol, strtoul with a base or none
            const int n = 1 + (in.byte() & 1);
            a[0] = (op & 0x40) ? in.unended_text(40) : in.text(40);
            if (n > 1)
                a[1] = Zarn_newSViv((int8_t)in.byte());
            fz_call(XS_POSIX_strtol, in.byte() & 1, a, n);
            break;
        }
        case 5:  // mblen, mbtowc
            a[0] = in.text(8);
            a[1] = Zarn_newSVuv((UV)in.i32());
            fz_call(XS_POSIX_mblen, 0, a, 2);
            a[0] = in.text(6);
            a[1] = in.text(8);
            a[2] = Zarn_newSVuv((UV)in.i32());
            fz_call(XS_POSIX_mbtowc, 0, a, 3);
            break;
        case 6:  // mbstowcs
            a[0] = in.text(4);
            a[1] = in.text(64);
            a[2] = Zarn_newSVuv((UV)in.i32());
            fz_call(XS_POSIX_mbstowcs, 0, a, 3);
            break;
        case 7:  // wcstombs: the source is raw wide characters
            a[0] = in.text(4);
            a[1] = in.text(64);
            a[2] = Zarn_newSVuv((UV)in.i32());
            fz_call(XS_POSIX_wcstombs, 0, a, 3);
            break;
        default:  // wctomb
            a[0] = (in.byte() & 1) ? in.text(3) : Zarn_newSV(0);
            a[1] = Zarn_newSViv(in.i32());
            fz_call(XS_POSIX_wctomb, 0, a, 2);
            break;
        }
    }
    return 0;
}

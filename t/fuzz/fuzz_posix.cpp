// Random formats and fields for strftime, mktime and asctime, random texts
// and bases for strtod, strtol and strtoul, and random buffers and counts
// for the multibyte functions, through the native subs themselves; usage
// croaks are caught.
#include <locale.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "../unit/test_foundation_support.h"
#include "../../ext/POSIX/locale_time.cpp"

namespace {

struct Input {
    const uint8_t *p, *end;
    uint8_t byte() { return p < end ? *p++ : 0; }
    int32_t i32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v = (v << 8) | byte();
        return (int32_t)v;
    }
    // a small field mostly, sometimes anything
    int32_t field()
    {
        const uint8_t sel = byte();
        if (sel < 200)
            return (int32_t)(sel % 100) - 20;
        return i32();
    }
    SV *text(size_t max)
    {
        size_t n = byte() % (max + 1);
        if (n > (size_t)(end - p))
            n = (size_t)(end - p);
        SV *const sv = Zarn_newSVpvn((const char *)p, n);
        p += n;
        return sv;
    }
};

OP fake_op;

// calls the native sub fn under alias IX with the arguments; frees them
void call(XSUBADDR_t fn, I32 ix, SV **args, int n)
{
    static CV *cv;
    if (!cv)
        cv = (CV *)Zarn_newSV_type(SVt_PVCV);
    CvXSUBANY(cv).any_i32 = ix;
    ENTER;
    SAVETMPS;
    {
        dSP;
        PUSHMARK(SP);
        EXTEND(SP, n);
        for (int i = 0; i < n; i++)
            PUSHs(Zarn_sv_2mortal(args[i]));
        PUTBACK;
    }
    SV **const base = ZN_stack_sp - n;
    const I32 mark = (I32)(ZN_markstack_ptr - ZN_markstack);
    (void)zn_catch([&] { fn(cv); });
    ZN_stack_sp = base;
    ZN_markstack_ptr = ZN_markstack + mark - 1;
    FREETMPS;
    LEAVE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        zn_boot();
        setlocale(LC_ALL, "C.utf8");
        setenv("TZ", "UTC", 1);
        tzset();
        ZN_op = &fake_op;
        ready = true;
    }
    if (size < 2 || size > 4096)
        return 0;
    Input in{data, data + size};
    int steps = 0;
    while (in.p < in.end && steps++ < 32) {
        const uint8_t op = in.byte();
        fake_op.op_flags = (op & 0x80) ? OPf_WANT_LIST : OPf_WANT_SCALAR;
        SV *a[10];
        switch (op % 9) {
        case 0: {  // strftime: format and 6 to 9 fields
            const int n = 7 + in.byte() % 4;
            a[0] = in.text(48);
            for (int i = 1; i < n; i++)
                a[i] = Zarn_newSViv(in.field());
            call(XS_POSIX_strftime, 0, a, n);
            break;
        }
        case 1:
        case 2: {  // mktime, asctime
            const int n = 6 + in.byte() % 4;
            for (int i = 0; i < n; i++)
                a[i] = Zarn_newSViv(in.field());
            call(op % 9 == 1 ? XS_POSIX_mktime : XS_POSIX_asctime, 0, a, n);
            break;
        }
        case 3:
            a[0] = in.text(40);
            call(XS_POSIX_strtod, 0, a, 1);
            break;
        case 4: {  // strtol, strtoul with a base or none
            const int n = 1 + (in.byte() & 1);
            a[0] = in.text(40);
            if (n > 1)
                a[1] = Zarn_newSViv((int8_t)in.byte());
            call(XS_POSIX_strtol, in.byte() & 1, a, n);
            break;
        }
        case 5:  // mblen, mbtowc
            a[0] = in.text(8);
            a[1] = Zarn_newSVuv((UV)in.i32());
            call(XS_POSIX_mblen, 0, a, 2);
            a[0] = in.text(6);
            a[1] = in.text(8);
            a[2] = Zarn_newSVuv((UV)in.i32());
            call(XS_POSIX_mbtowc, 0, a, 3);
            break;
        case 6:  // mbstowcs
            a[0] = in.text(4);
            a[1] = in.text(64);
            a[2] = Zarn_newSVuv((UV)in.i32());
            call(XS_POSIX_mbstowcs, 0, a, 3);
            break;
        case 7:  // wcstombs: the source is raw wide characters
            a[0] = in.text(4);
            a[1] = in.text(64);
            a[2] = Zarn_newSVuv((UV)in.i32());
            call(XS_POSIX_wcstombs, 0, a, 3);
            break;
        default:  // wctomb
            a[0] = (in.byte() & 1) ? in.text(3) : Zarn_newSV(0);
            a[1] = Zarn_newSViv(in.i32());
            call(XS_POSIX_wctomb, 0, a, 2);
            break;
        }
    }
    return 0;
}

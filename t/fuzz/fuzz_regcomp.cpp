// Random pattern text through the pattern compiler: any outcome but a
// crash or a sanitizer report is fine (croaks are caught).  The text sits
// in a block of exactly its size, so a read past its end is reported.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "../unit/test_foundation_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        // run with -close_fd_mask=2: croak texts are noise here
        zn_boot();
        ready = true;
    }
    if (size < 1 || size > 8192)
        return 0;
    const U8 ctl = data[0];
    const size_t len = size - 1;
    char *const buf = (char *)malloc(len + 1);
    memcpy(buf, data + 1, len);
    buf[len] = '\0';

    SV *const pat = Zarn_newSV_type(SVt_PV);
    SvPV_set(pat, buf);
    SvCUR_set(pat, len);
    SvLEN_set(pat, 0);      // borrowed: freed here, not by the value
    SvPOK_on(pat);
    if ((ctl & 0x40) && Zarn_is_utf8_string((const U8 *)buf, len))
        SvUTF8_on(pat);
    const U32 flags = (ctl & 0x3f) | ((ctl & 0x80) ? 0x1000000 : 0);
    ZN_curcop = (ctl & 0x20) ? &ZN_compiling : NULL;

    const I32 ss = ZN_savestack_ix;
    REGEXP *rx = NULL;
    zn_catch([&] { rx = Zarn_pregcomp(pat, flags); });
    if (ZN_savestack_ix > ss)
        Zarn_leave_scope(ss);   // frees what a croak left half built
    if (rx) {
        if (ctl & 0x10) {
            REGEXP *const cp = Zarn_reg_temp_copy(NULL, rx);
            SvREFCNT_dec((SV *)cp);
        }
        SvREFCNT_dec((SV *)rx);
    }
    SvREFCNT_dec(pat);
    ZN_curcop = NULL;
    if (ZN_tmps_ix > ZN_tmps_floor)
        FREETMPS;
    free(buf);
    return 0;
}

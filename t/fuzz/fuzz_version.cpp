// Random text through the version parser in both grammars and, when it
// parses, through every rendering and a self-comparison; croaks are caught.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "../unit/test_foundation_support.h"
#include "../../vutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        // run with -close_fd_mask=2: croak texts are noise here
        zn_boot();
        ready = true;
    }
    if (size < 1 || size > 256)
        return 0;
    static char buf[300];
    const bool qv = data[0] & 1;
    memcpy(buf, data + 1, size - 1);
    buf[size - 1] = '\0';

    const char *lax_err = NULL, *strict_err = NULL;
    bool q = qv, a;
    int d, w;
    Zarn_prescan_version(buf, false, &lax_err, &q, &d, &w, &a);
    q = false;
    Zarn_prescan_version(buf, true, &strict_err, &q, &d, &w, &a);
    if (!strict_err && lax_err)
        abort();  // the strict grammar is a subset of the lax one

    // the renderings leave temporaries: free them per input, not never
    ENTER;
    SAVETMPS;
    SV *const rv = Zarn_newSV(0);
    const int ret = zn_catch([&] { Zarn_scan_version(buf, rv, qv); });
    if (ret == 0) {
        SV *const n = Zarn_vnormal(rv), *const u = Zarn_vnumify(rv), *const s = Zarn_vstringify(rv);
        if (Zarn_vcmp(rv, rv) != 0)
            abort();
        SvREFCNT_dec(n);
        SvREFCNT_dec(u);
        SvREFCNT_dec(s);
    } else if (!lax_err) {
        abort();  // a text the prescan accepts must parse
    }
    SvREFCNT_dec(rv);
    FREETMPS;
    LEAVE;
    return 0;
}

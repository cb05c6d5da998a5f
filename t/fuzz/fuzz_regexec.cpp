// Random patterns run against random subjects: compile, then match from
// every start the driver picks.  Any outcome but a crash, a hang or a
// sanitizer report is fine.  The subject sits in a block of exactly its
// size plus the terminating NUL the matcher may read.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "../unit/test_foundation_support.h"
#include "regexec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        zn_boot();
        // a pattern's code block saves $_ around its run: the glob exists
        // in every interpreter
        if (!ZN_defgv)
            ZN_defgv = gv_fetchpvs("_", GV_ADD | GV_NOTQUAL, SVt_PV);
        ready = true;
    }
    if (size < 2 || size > 4096)
        return 0;
    const U8 ctl = data[0];
    size_t plen = data[1];
    if (plen > size - 2)
        plen = size - 2;
    const size_t slen = size - 2 - plen;

    SV *const pat = Zarn_newSVpvn((const char *)data + 2, plen);
    const U32 flags = ctl & 0x2f;   /* m s i x l, never split */
    REGEXP *rx = NULL;
    const I32 ss = ZN_savestack_ix;
    zn_catch([&] { rx = Zarn_pregcomp(pat, flags); });
    if (ZN_savestack_ix > ss)
        Zarn_leave_scope(ss);
    if (rx) {
        char *const buf = (char *)malloc(slen + 1);
        memcpy(buf, data + 2 + plen, slen);
        buf[slen] = '\0';
        SV *const subj = Zarn_newSV_type(SVt_PV);
        SvPV_set(subj, buf);
        SvCUR_set(subj, slen);
        SvLEN_set(subj, 0);     // borrowed: freed here
        SvPOK_on(subj);
        if ((ctl & 0x40) && Zarn_is_utf8_string((const U8 *)buf, slen))
            SvUTF8_on(subj);
        const I32 ss2 = ZN_savestack_ix;
#ifdef ZARN_FUZZ_BUILD
        // a backtracking blow-up is the pattern's, not a fault: bounded
        ZN_fuzz_match_steps = 1000000;
#endif
        zn_catch([&] {
            ReANY(rx)->engine->exec(rx, buf, buf + slen, buf, 0, subj, NULL,
                                    (ctl & 0x80) ? EXEC_COPY_SUBJECT : 0);
        });
#ifdef ZARN_FUZZ_BUILD
        ZN_fuzz_match_steps = 0;
#endif
        if (ZN_savestack_ix > ss2)
            Zarn_leave_scope(ss2);
        SvREFCNT_dec(subj);
        free(buf);
        SvREFCNT_dec((SV *)rx);
    }
    SvREFCNT_dec(pat);
    if (ZN_tmps_ix > ZN_tmps_floor)
        FREETMPS;
    return 0;
}

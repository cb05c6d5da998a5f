// Random patterns compiled by the tracing engine with every trace on and
// by the core engine, each matched against the same random subject: the
// two must agree on compiling, on the match and on every capture.  The
// traces go to standard error (run the campaign with -close_fd_mask=2);
// the printers must not crash or read past a node or the subject.
#define ZARN_RE_DEBUG 1
#include "re_debug.h"
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "../unit/test_foundation_support.h"
#include "regexec.h"
#include "re_trace.h"

namespace {

struct Outcome {
    int compiled;   // 1 compiled, 0 refused
    int croaked;
    I32 ok;
    I32 offs[2 * 10];
};

void run(REGEXP *(*comp)(SV *, U32), SV *pat, U32 flags, const char *subj, size_t slen,
         bool utf8, Outcome *out)
{
    memset(out, 0, sizeof *out);
    REGEXP *rx = NULL;
    const I32 ss = ZN_savestack_ix;
    if (zn_catch([&] { rx = comp(pat, flags); }) || !rx) {
        if (ZN_savestack_ix > ss)
            Zarn_leave_scope(ss);
        return;
    }
    if (ZN_savestack_ix > ss)
        Zarn_leave_scope(ss);
    out->compiled = 1;
    char *const buf = (char *)malloc(slen + 1);
    memcpy(buf, subj, slen);
    buf[slen] = '\0';
    SV *const s = Zarn_newSV_type(SVt_PV);
    SvPV_set(s, buf);
    SvCUR_set(s, slen);
    SvLEN_set(s, 0);
    SvPOK_on(s);
    if (utf8)
        SvUTF8_on(s);
    const I32 ss2 = ZN_savestack_ix;
    out->croaked = zn_catch([&] {
        out->ok = RX_ENGINE(rx)->exec(rx, buf, buf + slen, buf, 0, s, NULL, 0);
    });
    if (ZN_savestack_ix > ss2)
        Zarn_leave_scope(ss2);
    if (out->ok > 0) {
        const regexp *const r = ReANY(rx);
        for (U32 i = 0; i <= r->nparens && i < 10; i++) {
            const bool set = i == 0 || i <= r->lastparen;
            out->offs[2 * i] = set ? r->offs[i].start : -1;
            out->offs[2 * i + 1] = set ? r->offs[i].end : -1;
        }
    }
    SvREFCNT_dec(s);
    free(buf);
    zn_catch([&] { SvREFCNT_dec((SV *)rx); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        zn_boot();
        if (!ZN_defgv)
            ZN_defgv = gv_fetchpvs("_", GV_ADD | GV_NOTQUAL, SVt_PV);
        for (int i = 0; i < 3; i++)
            if (!ZN_debug_pad[i])
                ZN_debug_pad[i] = Zarn_newSVpvn("", 0);
        ready = true;
    }
    if (size < 2 || size > 4096)
        return 0;
    const U8 ctl = data[0];
    size_t plen = data[1];
    if (plen > size - 2)
        plen = size - 2;
    const char *const subj = (const char *)data + 2 + plen;
    const size_t slen = size - 2 - plen;
    const U32 flags = ctl & 0x2f;   /* m s i x l */
    /* a length of 0 would make the check measure with strlen */
    const bool utf8 = (ctl & 0x40) && (!slen || Zarn_is_utf8_string((const U8 *)subj, slen));

    SV *const pat = Zarn_newSVpvn((const char *)data + 2, plen);
    if ((ctl & 0x80) && (!plen || Zarn_is_utf8_string((const U8 *)data + 2, plen)))
        SvUTF8_on(pat);
    Zarn_sv_setuv(Zarn_get_sv("\022E_DEBUG_FLAGS", GV_ADD), 0xFFFFFFFF);
    Outcome traced, core;
    run(my_re_compile, pat, flags, subj, slen, utf8, &traced);
    run(ZN_core_reg_engine.comp, pat, flags, subj, slen, utf8, &core);
    if (memcmp(&traced, &core, sizeof traced) != 0)
        abort();
    SvREFCNT_dec(pat);
    if (ZN_tmps_ix > ZN_tmps_floor)
        FREETMPS;
    return 0;
}

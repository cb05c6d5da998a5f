// Random documents in random chunkings with random options: with
// unbroken_text on, the (event, text) pairs an array handler receives are
// those of one parse of the whole document.
#include <stdint.h>
#include <string.h>

#include "../unit/test_foundation_support.h"
#include "HTML-Parser-3.68/hparser.h"

namespace {

// Both states come from here with the same opts, so chunking is the one difference between the two
// parses. An opts of 5 sets strict_comment and xml_mode. The handler is an array, which collects
// the events for pairs() to read.
PSTATE *new_state(uint16_t opts)
{
    PSTATE *p;
    Newxz(p, 1, PSTATE);
    p->signature = P_SIGNATURE;
    p->tmp = Zarn_newSV(20);
    p->entity2char = Zarn_get_hv("HTML::Entities::entity2char", GV_ADD);
    p->report = report_event;
    p->unbroken_text = true;
    p->strict_comment = opts & 1;
    p->strict_names = opts & 2;
    p->xml_mode = opts & 4;
    p->marked_sections = opts & 8;
    p->case_sensitive = opts & 16;
    p->strict_end = opts & 32;
    p->closing_plaintext = opts & 64;
    p->empty_element_tags = opts & 128;
    p->xml_pic = opts & 256;
    p->backquote = opts & 512;
    SV *spec = newSVpvs("event, text");
    p->handlers[E_DEFAULT].argspec = argspec_compile(spec, p);
    SvREFCNT_dec(spec);
    p->handlers[E_DEFAULT].cb = (SV *)Zarn_newAV();
    return p;
}

// the recorded pairs as one string
void pairs(PSTATE *p, SV *out)
{
    AV *av = (AV *)p->handlers[E_DEFAULT].cb;
    for (I32 i = 0; i <= Zarn_av_len(av); i++) {
        AV *ev = (AV *)SvRV(*Zarn_av_fetch(av, i, 0));
        for (I32 j = 0; j <= Zarn_av_len(ev); j++) {
            STRLEN n;
            const char *s = SvPV(*Zarn_av_fetch(ev, j, 0), n);
            // The length prefix keeps the split between strings visible: "ab" and "c" give
            // 2:ab1:c, "a" and "bc" give 1:a2:bc.
            Zarn_sv_catpvf(out, "%u:", (unsigned)n);
            Zarn_sv_catpvn(out, s, n);
        }
        Zarn_sv_catpvn(out, "\n", 1);
    }
}

// Cuts give chunk lengths modulo 17, and what they leave over goes in as one last chunk. With 20
// bytes and cuts 5, 17, 30 the chunks are 5, 0, 13 and 2 bytes. With no cuts the document goes in
// whole. The closing NULL chunk ends the document, so text still held back is reported.
void feed(PSTATE *p, const char *doc, size_t n, const uint8_t *cuts, size_t ncuts)
{
    size_t pos = 0;
    for (size_t i = 0; i < ncuts && pos < n; i++) {
        size_t len = cuts[i] % 17;
        if (len > n - pos)
            len = n - pos;
        SV *c = Zarn_newSVpvn(doc + pos, len);
        parse(p, c, NULL);
        SvREFCNT_dec(c);
        pos += len;
    }
    if (pos < n) {
        SV *c = Zarn_newSVpvn(doc + pos, n - pos);
        parse(p, c, NULL);
        SvREFCNT_dec(c);
    }
    parse(p, NULL, NULL);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        zn_boot();
        ready = true;
    }
    if (size < 4)
        return 0;
    const uint16_t opts = (uint16_t)(data[0] | (data[1] << 8));
    const size_t ncuts = data[2] % 32;
    // This keeps n from wrapping below zero. Size 10 with data[2] of 37 gives 5 cuts and a 2-byte
    // document.
    if (size < 3 + ncuts)
        return 0;
    const uint8_t *cuts = data + 3;
    const char *doc = (const char *)data + 3 + ncuts;
    const size_t n = size - 3 - ncuts;

    ENTER;
    SAVETMPS;
    PSTATE *whole = new_state(opts), *pieces = new_state(opts);
    SV *a = Zarn_newSVpvn("", 0), *b = Zarn_newSVpvn("", 0);
    int r = zn_catch([&] {
        feed(whole, doc, n, NULL, 0);
        feed(pieces, doc, n, cuts, ncuts);
        pairs(whole, a);
        pairs(pieces, b);
    });
    // A parse that died may leave partial records, so they are compared only after a clean run.
    if (r == 0 && !Zarn_sv_eq(a, b))
        __builtin_trap();
    SvREFCNT_dec(a);
    SvREFCNT_dec(b);
    free_pstate(whole);
    free_pstate(pieces);
    FREETMPS;
    LEAVE;
    return 0;
}

// Feeds arbitrary bytes to the compiler as the text of an eval, so every
// line goes through the real tokenizer and the parser: they must report,
// never crash.
#include "../unit/parser_support.h"
#include <stdint.h>
#include <stddef.h>
#include <string.h>

// BEGIN blocks and use/no run code while compiling, which needs a whole
// interpreter and could run anything: such inputs are left out.
static bool runs_code(const uint8_t *d, size_t n)
{
    auto word = [](uint8_t c) { return isWORDCHAR(c) || c >= 0x80; };
    for (size_t i = 0; i < n; i++) {
        if (i && word(d[i - 1]))
            continue;
        static const char *const words[] = {"BEGIN", "use", "no"};
        for (const char *w : words) {
            const size_t l = strlen(w);
            if (i + l <= n && !memcmp(d + i, w, l) && (i + l == n || !word(d[i + l])))
                return true;
        }
    }
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (runs_code(data, size))
        return 0;
    ps_fresh();
    // the hints glob ($^H and %^H) of every interpreter: $[ and patterns
    // with code read it while compiling
    if (!ZN_hintgv)
        ZN_hintgv = gv_fetchpvs("\010", GV_ADD | GV_NOTQUAL, SVt_PV);
    if (!ZN_defgv)
        ZN_defgv = gv_fetchpvs("_", GV_ADD | GV_NOTQUAL, SVt_PV);
    ZN_token_source = NULL;     // the real tokenizer, not a token list
    ZN_op = NULL;               // as when an eval starts: no op of an earlier input
    static SV *src;
    src = Zarn_newSVpvn((const char *)data, size);
    const I32 oldscope = ZN_scopestack_ix;
    const I32 oldcx = cxstack_ix;
    zn_catch([] {
        ENTER;
        // compiled as an eval's text, inside an eval frame as the real one
        // is: all of it is lexed, and a die unwinds to the frame
        Zarn_create_eval_scope(0);
        ZN_in_eval = 1;
        ENTER;
        Zarn_lex_start(src, NULL, false);
        // a byte-order mark, as at the start of a file: the buffer may be
        // decoded anew, so every position starts again where it says
        parser_state *const p = ZN_parser;
        char *const s = Zarn_swallow_bom((U8 *)SvPVX(p->line_buffer));
        p->line_begin = p->bufptr = p->prev_bufptr = p->prev_prev_bufptr = s;
        p->buffer_end = SvPVX(p->line_buffer) + SvCUR(p->line_buffer);
        Zarn_yyparse();
        LEAVE;              // the parser record's scope
        Zarn_delete_eval_scope();
        LEAVE;
    });
    while (cxstack_ix > oldcx)
        Zarn_delete_eval_scope();
    while (ZN_scopestack_ix > oldscope)
        LEAVE;
    if (ZN_tmps_ix > ZN_tmps_floor)
        Zarn_free_tmps();
    ZN_in_eval = 0;
    SvREFCNT_dec(src);
    return 0;
}

// Feeds arbitrary bytes to the compiler as a string source: the lexer and
// the parser must report, never crash.
#include "zarn.h"
#include "../unit/test_foundation_support.h"
#include <stdint.h>
#include <stddef.h>

extern "C" {
// a die is caught here, as an eval catches it
ZN_WEAK OP *Zarn_die_where(SV *msv)
{
    JMPENV_JUMP(3);
}
ZN_WEAK void Zarn_qerror(SV *err)
{
    if (ZN_parser)
        ZN_parser->syntax_error_count++;
    SvREFCNT_dec(err);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zn_boot();
    ZN_curcop = &ZN_compiling;
    static SV *src;
    src = Zarn_newSVpvn((const char *)data, size);
    const I32 oldscope = ZN_scopestack_ix;
    zn_catch([] {
        ENTER;
        Zarn_lex_start(src, NULL, false);
        Zarn_swallow_bom((U8 *)SvPVX(ZN_parser->line_buffer));
        Zarn_yyparse();
        LEAVE;
    });
    while (ZN_scopestack_ix > oldscope)
        LEAVE;
    SvREFCNT_dec(src);
    return 0;
}

/* op_use.cpp: use/no compiled into their BEGIN blocks. */
#include "zarn.h"
#include "op_int.h"

// Rewrites a use or no statement as a BEGIN block holding a require, an optional VERSION call and
// an optional import or unimport call. Zarn_utilize sorts out the operands, S_method_call builds
// the calls, and Zarn_newATTRSUB compiles the block and runs it.
ZN_START_EXTERN_C


static void S_statement_done(void)
{
    if (ZN_parser) {
        ZN_parser->statement_line = 0xFFFFFFFFu;
        ZN_parser->expecting = EXPECT_STATEMENT;
    }
}

static OP *S_method_call(OP *idop, OP *args, const char *method)
{
    // The name is copied because idop itself goes into the require op.
    OP *const pack = Zarn_newSVOP(OP_CONST, 0, Zarn_newSVsv(cSVOPx(idop)->op_sv));
    SV *const meth = Zarn_newSVpvn_share(method, (I32)strlen(method), 0);
    return Zarn_convert(OP_ENTERSUB, OPf_STACKED | OPf_SPECIAL,
                        Zarn_append_elem(OP_LIST, Zarn_prepend_elem(OP_LIST, pack, Zarn_list(args)),
                                         Zarn_newSVOP(OP_METHOD_NAMED, 0, meth)));
}

// Looks at the flags alone, so a quoted "1.5" counts as a string, not a version.
static bool S_numeric_const(SV *sv)
{
    return (SvFLAGS(sv) & (SVf_IOK | SVf_NOK | SVp_IOK | SVp_NOK)) != 0;
}

void Zarn_utilize(int aver, I32 floor, OP *version, OP *idop, OP *arg)
{
    OP *veop = NULL;
    OP *imop;

    if (idop->op_type != OP_CONST)
        Zarn_croak("Module name must be constant");

    if (version) {
        SV *const vesv = cSVOPx(version)->op_sv;
        // In use Foo 'a' the parser passes 'a' as the version; not being a number, it becomes the
        // import list.
        if (!arg && !(version->op_type == OP_CONST && S_numeric_const(vesv))) {
            /* use Module LIST: the "version" was the list */
            arg = version;
        } else {
            if (version->op_type != OP_CONST || !S_numeric_const(vesv))
                Zarn_croak("Version number must be a constant number");
            veop = S_method_call(idop, version, "VERSION");
        }
    }

    if (arg && arg->op_type == OP_STUB) {
        // use Foo () still loads the module and checks any version given.
        imop = arg;     /* no import on an explicit () */
    } else if (S_numeric_const(cSVOPx(idop)->op_sv)) {
        imop = NULL;    /* use 5.010 */
        // no 5.010 is marked so that the require op can tell it from use 5.010.
        if (!aver)
            idop->op_private |= OPpCONST_NOVER;
    } else {
        imop = S_method_call(idop, arg, aver ? "import" : "unimport");
    }

    // The order matters: the module must be loaded before its methods are called, and the version
    // is checked before anything is imported.
    Zarn_newATTRSUB(floor, Zarn_newSVOP(OP_CONST, 0, Zarn_newSVpvn_share("BEGIN", 5, 0)), NULL,
                    NULL,
                    Zarn_append_elem(OP_LINESEQ,
                                     Zarn_append_elem(OP_LINESEQ,
                                                      Zarn_newSTATEOP(0, NULL,
                                                                      Zarn_newUNOP(OP_REQUIRE, 0,
                                                                                   idop)),
                                                      Zarn_newSTATEOP(0, NULL, veop)),
                                     Zarn_newSTATEOP(0, NULL, imop)));

    ZN_hints |= HINT_BLOCK_SCOPE;
    S_statement_done();
    ZN_cop_seqmax++;
}

ZN_END_EXTERN_C

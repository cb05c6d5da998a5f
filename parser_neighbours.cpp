/* parser_neighbours.cpp: weak stand-ins for what the parser and the lexer
 * foundations need of areas that are not built yet (the numeric
 * scanner, declaration builders, the pattern glue, line reading and some
 * life-cycle globals).
 * Each real definition overrides its stand-in; registered after the real
 * definitions in the core library.
 */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

ZN_WEAK bool ZN_doextract;
ZN_WEAK bool ZN_minus_n;
ZN_WEAK bool ZN_minus_p;
ZN_WEAK I32 ZN_subline;
ZN_WEAK SV *ZN_subname;

ZN_WEAK char *Zarn_sv_gets(SV *sv, ZarnIO *fp, I32 append)
{
    if (!SvPOK(sv))
        Zarn_sv_setpvn(sv, "", 0);
    SvCUR_set(sv, (STRLEN)append);
    for (;;) {
        char c;
        if (Zarn_ZarnIO_read(fp, &c, 1) != 1)
            break;
        Zarn_sv_catpvn_flags(sv, &c, 1, 0);
        if (c == '\n')
            break;
    }
    return SvCUR(sv) > (STRLEN)append ? SvPVX(sv) : NULL;
}

ZN_WEAK CV *Zarn_get_cvn_flags(const char *name, STRLEN len, I32 flags)
{
    return NULL;
}

ZN_WEAK PADOFFSET Zarn_allocmy(const char *name, STRLEN len, U32 flags)
{
    return Zarn_pad_add_name(name, len, 0, NULL, NULL);
}

/* decimal integers only, enough for the grammar's own constants */
ZN_WEAK char *Zarn_scan_num(const char *start, YYSTYPE *lvalp)
{
    const char *s = start;
    IV n = 0;
    if (!isDIGIT(*s) && *s != '.' && *s != 'v')
        Zarn_croak("panic: scan_num");
    while (isDIGIT(*s))
        n = n * 10 + (*s++ - '0');
    if (lvalp)
        lvalp->opval = Zarn_newSVOP(OP_CONST, 0, Zarn_newSViv(n));
    return (char *)s;
}

static void S_free_ops(OP *a, OP *b, OP *c, OP *d)
{
    if (a) Zarn_op_free(a);
    if (b) Zarn_op_free(b);
    if (c) Zarn_op_free(c);
    if (d) Zarn_op_free(d);
}

/* the declaration builders: consume their operands and the compiling
 * code value's reference the action took for them */
ZN_WEAK CV *Zarn_newATTRSUB(I32 floor, OP *o, OP *proto, OP *attrs, OP *block)
{
    S_free_ops(o, proto, attrs, block);
    SvREFCNT_dec((SV *)ZN_compcv);
    return NULL;
}

ZN_WEAK OP *Zarn_newANONATTRSUB(I32 floor, OP *proto, OP *attrs, OP *block)
{
    S_free_ops(proto, attrs, block, NULL);
    SvREFCNT_dec((SV *)ZN_compcv);
    return Zarn_newOP(OP_NULL, 0);
}

ZN_WEAK void Zarn_newMYSUB(I32 floor, OP *o, OP *proto, OP *attrs, OP *block)
{
    S_free_ops(o, proto, attrs, block);
    SvREFCNT_dec((SV *)ZN_compcv);
    Zarn_croak("\"my sub\" not yet implemented");
}

ZN_WEAK void Zarn_newFORM(I32 floor, OP *o, OP *block)
{
    S_free_ops(o, block, NULL, NULL);
    SvREFCNT_dec((SV *)ZN_compcv);
}

ZN_WEAK void Zarn_package(OP *o)
{
    S_free_ops(o, NULL, NULL, NULL);
    if (ZN_parser) {
        ZN_parser->statement_line = 0xFFFFFFFFu;
        ZN_parser->expecting = EXPECT_STATEMENT;
    }
}

ZN_WEAK void Zarn_package_version(OP *v)
{
    S_free_ops(v, NULL, NULL, NULL);
}

ZN_WEAK void Zarn_utilize(int aver, I32 floor, OP *version, OP *idop, OP *arg)
{
    S_free_ops(version, idop, arg, NULL);
    SvREFCNT_dec((SV *)ZN_compcv);
}

ZN_WEAK OP *Zarn_dofile(OP *term, I32 force_builtin)
{
    return Zarn_newUNOP(OP_DOFILE, 0, Zarn_scalar(term));
}

ZN_WEAK OP *Zarn_bind_match(I32 type, OP *left, OP *right)
{
    OP *o = Zarn_append_elem(OP_LIST, left, right);
    return type == OP_NOT ? Zarn_newUNOP(OP_NOT, 0, o) : o;
}

ZN_WEAK OP *Zarn_pmruntime(OP *o, OP *expr, bool isreg)
{
    if (expr)
        Zarn_op_free(expr);
    return o;
}

ZN_END_EXTERN_C

// Check routines, transliteration tables, pattern ops and lexical
// declarations at C level: trees built through the constructors, then
// inspected.
#include "opbuilder_support.h"
#include <gtest/gtest.h>
#include "keywords.h"

namespace {

// The string is measured up to its NUL, so it cannot hold a zero byte. Numbers are given as text
// too, such as "3.14".
OP *pv_const(const char *s)
{
    return Zarn_newSVOP(OP_CONST, 0, Zarn_newSVpv(s, 0));
}

// Each test begins on the state that ob_fresh sets up, so lexicals and declarators of one test do
// not reach the next.
class Ck : public ::testing::Test {
protected:
    void SetUp() override { ob_fresh(); }
};

// tr/SEARCH/REPL/ with the given modifier bits, in byte mode
OP *trans(const char *search, const char *repl, U8 mods)
{
    // The table starts out with 256 entries. Entries from 0x100 up are read only in tests with
    // OPpTRANS_COMPLEMENT.
    OP *o = Zarn_newPVOP(OP_TRANS, 0, (char *)Zarn_safesyscalloc(256, sizeof(short)));
    // The modifiers have to be on the op before pmruntime runs, because the table is filled
    // according to them.
    o->op_private |= mods;
    return Zarn_pmruntime(o, Zarn_append_elem(OP_LIST, pv_const(search), pv_const(repl)), 1);
}

// The table is read through the op each time and not through a kept pointer. An entry is the new
// byte, -1 for a byte that is not searched for, or -2 for one to delete.
short entry(OP *o, int c)
{
    return ((short *)cPVOPx(o)->op_pv)[c];
}

TEST_F(Ck, ByteTransliterationTables)
{
    // c maps to the last replacement character; with /d it is deleted
    OP *o = trans("abc", "xy", 0);
    EXPECT_EQ(entry(o, 'a'), 'x');
    // The search list is one longer than the replacement, so y is repeated: a gives x, b gives y
    // and c gives y.
    EXPECT_EQ(entry(o, 'c'), 'y');
    EXPECT_EQ(entry(o, 'd'), -1);
    EXPECT_FALSE(o->op_private & OPpTRANS_IDENTICAL);
    Zarn_op_free(o);

    o = trans("abc", "xy", OPpTRANS_DELETE);
    EXPECT_EQ(entry(o, 'b'), 'y');
    // Only c, which has no partner in "xy", is deleted; the value differs from the -1 of an
    // unmapped byte, which stays in the string.
    EXPECT_EQ(entry(o, 'c'), -2);
    Zarn_op_free(o);

    // an empty replacement counts only; only the first occurrence counts
    o = trans("a-za", "", 0);
    EXPECT_TRUE(o->op_private & OPpTRANS_IDENTICAL);
    EXPECT_EQ(entry(o, 'z'), 'z');
    Zarn_op_free(o);
    o = trans("aa", "xy", 0);
    // The second a would map to y, but the entry set by the first one is kept.
    EXPECT_EQ(entry(o, 'a'), 'x');
    Zarn_op_free(o);

    // /s never counts only
    o = trans("ab", "", OPpTRANS_SQUASH);
    // Squeezing repeats changes the string even when each character maps to itself, so the op must
    // not be marked as only counting.
    EXPECT_FALSE(o->op_private & OPpTRANS_IDENTICAL);
    Zarn_op_free(o);

    // a byte below 128 mapped to one above may grow a UTF-8 string
    o = trans("a", "\xe9", 0);
    // 0xe9 takes two bytes in UTF-8 where a takes one, so the result can be longer than the
    // source.
    EXPECT_TRUE(o->op_private & OPpTRANS_GROWS);
    Zarn_op_free(o);
}

TEST_F(Ck, ComplementedTransliteration)
{
    // tr/a//c: every byte but a maps to itself, counting only
    OP *o = trans("a", "", OPpTRANS_COMPLEMENT);
    EXPECT_TRUE(o->op_private & OPpTRANS_IDENTICAL);
    EXPECT_EQ(entry(o, 'a'), -1);
    EXPECT_EQ(entry(o, 'b'), 'b');
    // Entry 0x100 of a complemented table holds the number of replacements listed after it, here
    // none.
    EXPECT_EQ(entry(o, 0x100), 0);
    Zarn_op_free(o);

    // replacements are taken in byte order; the last one is the extra
    o = trans("\x01-\xff", "xy", OPpTRANS_COMPLEMENT);
    EXPECT_EQ(entry(o, 0), 'x');
    // The hyphen stands for itself here: the search list is the three bytes 0x01, - and 0xff, so a
    // belongs to the complement. Byte 0 takes x, the next byte outside the list takes y, and y
    // repeats from there.
    EXPECT_EQ(entry(o, 'a'), 'y');
    EXPECT_EQ(entry(o, 0x100), 1);
    EXPECT_EQ(entry(o, 0x101), 'y');
    Zarn_op_free(o);

    // unused replacements are kept for characters above 255
    o = trans("\x01-\xff", "", 0);
    Zarn_op_free(o);
    std::string all;
    // The loop starts at 1 because a zero byte would end the string; byte 0 is then the only one
    // left in the complement.
    for (int c = 1; c < 256; c++)
        all += (char)c;
    o = trans(all.c_str(), "pqr", OPpTRANS_COMPLEMENT);
    EXPECT_EQ(entry(o, 0), 'p');
    // Byte 0 uses up p, so two replacements remain, q and r, and they follow the count at 0x101
    // and 0x102.
    EXPECT_EQ(entry(o, 0x100), 2);
    EXPECT_EQ(entry(o, 0x101), 'q');
    EXPECT_EQ(entry(o, 0x102), 'r');
    Zarn_op_free(o);

    // with /d the bytes past the replacement are deleted
    o = trans("a", "x", OPpTRANS_COMPLEMENT | OPpTRANS_DELETE);
    EXPECT_EQ(entry(o, 0), 'x');
    // Byte 0 takes the only replacement, so byte 1 already has none left and is deleted; a is
    // outside the complement and stays unmapped.
    EXPECT_EQ(entry(o, 1), -2);
    EXPECT_EQ(entry(o, 'a'), -1);
    Zarn_op_free(o);
}

TEST_F(Ck, TransliterationWarnings)
{
    // Both lists have two characters, so /d finds nothing to delete, which is what the warning is
    // about.
    std::string err = ob_stderr([] { Zarn_op_free(trans("ab", "xy", OPpTRANS_DELETE)); });
    EXPECT_NE(err.find("Useless use of /d modifier in transliteration operator"), std::string::npos);
    err = ob_stderr([] { Zarn_op_free(trans("a", "xy", 0)); });
    EXPECT_NE(err.find("Replacement list is longer than search list"), std::string::npos);
}

TEST_F(Ck, BindingToAnExpressionBuildsAMatch)
{
    PADOFFSET slot;
    OP *left = ob_my("$x", &slot);
    OP *right = ob_my("$y");
    OP *o = Zarn_bind_match(OP_MATCH, left, right);
    // The later casts and kid accesses rely on this op type, so a wrong one ends the test here.
    ASSERT_EQ(o->op_type, OP_MATCH);
    EXPECT_TRUE(o->op_flags & OPf_STACKED);
    // the bound value first, then the run-time pattern compilation
    OP *kid = cLISTOPx(o)->op_first;
    EXPECT_EQ(kid->op_type, OP_PADSV);
    EXPECT_EQ(kid->op_sibling->op_type, OP_REGCOMP);
    EXPECT_EQ(cUNOPx(kid->op_sibling)->op_first->op_type, OP_REGCRESET);
    Zarn_op_free(o);

    // !~ wraps the match in a not
    o = Zarn_bind_match(OP_NOT, ob_my("$z"), ob_my("$w"));
    EXPECT_EQ(o->op_type, OP_NOT);
    Zarn_op_free(o);

    // an array on the left acts on its count
    std::string err = ob_stderr([] {
        // The tree is built inside the capture because the warning is written during construction,
        // not when the match runs.
        OP *m = Zarn_bind_match(OP_MATCH, ob_my("@a"), ob_my("$p"));
        Zarn_op_free(m);
    });
    EXPECT_NE(err.find("Applying pattern match (m//) to @array will act on scalar(@array)"),
              std::string::npos)
        << err;
}

TEST_F(Ck, ConstantPatternIsCompiledNow)
{
    OP *o = Zarn_pmruntime(Zarn_newPMOP(OP_MATCH, 0), pv_const("a+b"), 1);
    // A constant pattern is compiled while the op is built, so no kids remain to work it out at
    // run time.
    EXPECT_NE(cPMOPx(o)->op_pmpattern, nullptr);
    EXPECT_FALSE(o->op_flags & OPf_KIDS);
    Zarn_op_free(o);

    // s/a/b/: the replacement is constant, no substcont
    o = Zarn_newPMOP(OP_SUBST, 0);
    o = Zarn_pmruntime(o, Zarn_append_elem(OP_LIST, pv_const("a"), pv_const("b")), 1);
    EXPECT_TRUE(cPMOPx(o)->op_pmflags & PMf_CONST);
    EXPECT_EQ(cPMOPx(o)->op_pmreplroot, nullptr);
    Zarn_op_free(o);

    // s/a/$x/e is code: never constant
    o = Zarn_newPMOP(OP_SUBST, 0);
    // PMf_EVAL must be set before pmruntime, which decides there whether the replacement can be
    // treated as constant.
    cPMOPx(o)->op_pmflags |= PMf_EVAL;
    o = Zarn_pmruntime(o, Zarn_append_elem(OP_LIST, pv_const("a"), ob_my("$x")), 1);
    EXPECT_FALSE(cPMOPx(o)->op_pmflags & PMf_CONST);
    ASSERT_NE(cPMOPx(o)->op_pmreplroot, nullptr);
    EXPECT_EQ(cPMOPx(o)->op_pmreplroot->op_type, OP_SUBSTCONT);
    Zarn_op_free(o);
}

// sort BLOCK LIST with the block given as a scope over one comparison
OP *sort_with(I32 cmp, const char *first, const char *second)
{
    // The sort variables are package variables looked up by plain name, not lexicals from ob_my.
    auto var = [](const char *n) {
        return Zarn_newSVREF(Zarn_newGVOP(
            OP_GV, 0, Zarn_gv_fetchpvn_flags(n, strlen(n), GV_ADD | GV_NOTQUAL, SVt_PV)));
    };
    OP *block = Zarn_scope(Zarn_newBINOP(cmp, 0, var(first), var(second)));
    // A stacked sort expects its block as the first operand, so the block goes in front of the
    // array, wrapped in a null op.
    OP *list = Zarn_prepend_elem(OP_LIST, Zarn_newUNOP(OP_NULL, 0, block), ob_my("@x"));
    return Zarn_convert(OP_SORT, OPf_STACKED, list);
}

TEST_F(Ck, StandardSortBlocksBecomeFlags)
{
    // The variables of the blocks are looked up by unqualified name, so the current package has to
    // be fixed before the trees are built.
    ZN_curstash = ZN_defstash;
    // Swapped operands, b before a, stand for a descending sort. The last case compares a with c,
    // which is not the standard pair, so its block has to stay and no flag may be set.
    struct { I32 cmp; const char *a, *b; U8 priv; bool simplified; } cases[] = {
        { OP_NCMP, "b", "a", OPpSORT_NUMERIC | OPpSORT_DESCEND, true },
        { OP_I_NCMP, "a", "b", OPpSORT_NUMERIC | OPpSORT_INTEGER, true },
        { OP_SCMP, "a", "b", 0, true },
        { OP_NCMP, "a", "c", 0, false },
    };
    for (const auto &c : cases) {
        OP *o = sort_with(c.cmp, c.a, c.b);
        EXPECT_EQ(o->op_private & (OPpSORT_NUMERIC | OPpSORT_INTEGER | OPpSORT_DESCEND), c.priv)
            << c.a << c.b;
        // A cleared OPf_STACKED says that the block is gone; only then is the array the first
        // operand after the leading op, as checked next.
        EXPECT_EQ(!(o->op_flags & OPf_STACKED), c.simplified) << c.a << c.b;
        if (c.simplified)
            EXPECT_EQ(cLISTOPx(o)->op_first->op_sibling->op_type, OP_PADAV);
        Zarn_op_free(o);
    }
}

TEST_F(Ck, SingleScalarOperandsTakeTheCheaperVariant)
{
    // chop($x) is schop, chop(@a) stays chop, \($x) is srefgen
    OP *o = Zarn_newUNOP(OP_CHOP, 0, ob_my("$c"));
    EXPECT_EQ(o->op_type, OP_SCHOP);
    Zarn_op_free(o);
    o = Zarn_newUNOP(OP_CHOP, 0, ob_my("@c"));
    EXPECT_EQ(o->op_type, OP_CHOP);
    Zarn_op_free(o);
    o = Zarn_newUNOP(OP_REFGEN, 0, ob_my("$r"));
    EXPECT_EQ(o->op_type, OP_SREFGEN);
    Zarn_op_free(o);
    // Two operands form a list, which the single-scalar variant cannot take, so the general op is
    // kept.
    o = Zarn_newUNOP(OP_REFGEN, 0, Zarn_append_elem(OP_LIST, ob_my("$p"), ob_my("$q")));
    EXPECT_EQ(o->op_type, OP_REFGEN);
    Zarn_op_free(o);
}

TEST_F(Ck, DefaultOperandsAndCounts)
{
    // length() reads $_; the count is in the private byte
    OP *o = Zarn_newOP(OP_LENGTH, 0);
    // op_first may be read only when the op has kids, hence the assertion before it.
    ASSERT_TRUE(o->op_flags & OPf_KIDS);
    EXPECT_EQ(cUNOPx(o)->op_first->op_type, OP_RV2SV);
    Zarn_op_free(o);

    // split with no operands: " " over $_ with limit 0
    OP *split = Zarn_convert(OP_SPLIT, 0, NULL);
    OP *k = cLISTOPx(split)->op_first;
    // The operands are checked in order through their sibling links: pattern, then string, then
    // limit.
    EXPECT_EQ(k->op_type, OP_PUSHRE);
    EXPECT_EQ(k->op_sibling->op_type, OP_RV2SV);
    ASSERT_EQ(k->op_sibling->op_sibling->op_type, OP_CONST);
    EXPECT_EQ(SvIV(cSVOPx(k->op_sibling->op_sibling)->op_sv), 0);
    Zarn_op_free(split);
}

TEST_F(Ck, ElementOperandsOfDeleteAndExists)
{
    OP *elem = Zarn_newBINOP(OP_HELEM, 0, ob_my("%h"), pv_const("k"));
    OP *o = Zarn_newUNOP(OP_DELETE, 0, elem);
    // The element op is turned into a null op and not removed, so its container and key stay in
    // the tree as operands.
    EXPECT_EQ(cUNOPx(o)->op_first->op_type, OP_NULL);   // the element is the address
    Zarn_op_free(o);

    // delete of anything else stops the compilation
    OP *scalar = ob_my("$s");
    // The operand is made outside the lambda, so a die can only come from building the delete op
    // itself.
    EXPECT_NE(ob_catch([&] { Zarn_newUNOP(OP_DELETE, 0, scalar); }), 0);
    // The message is taken from ob_last_die, or from the error variable when that is empty.
    const std::string msg = ob_last_die.empty() ? SvPV_nolen(GvSVn(ZN_errgv)) : ob_last_die;
    EXPECT_NE(msg.find("delete argument is not a HASH or ARRAY element or slice"),
              std::string::npos)
        << msg;
}

TEST_F(Ck, DeclarationNamesAreChecked)
{
    // The declarator tells allocmy which keyword is being parsed, and the messages quote it.
    ob_parser_declarator(KEY_my);
    std::string err = ob_stderr([] {
        Zarn_allocmy("@_", 2, 0);
        Zarn_allocmy("$_", 2, 0);
        // A control character is shown in caret form: 0x17 is 23, and 23 + 64 = 87 is W, hence $^W
        // in the message.
        Zarn_allocmy("$\x17", 2, 0);
    });
    EXPECT_NE(err.find("Can't use global @_ in \"my\""), std::string::npos) << err;
    // $_ may be declared with my, so the second call must add nothing to the captured text.
    EXPECT_EQ(err.find("$_"), std::string::npos) << err;
    EXPECT_NE(err.find("Can't use global $^W in \"my\""), std::string::npos) << err;

    // our @_ is fine
    ob_parser_declarator(KEY_our);
    err = ob_stderr([] { Zarn_allocmy("@_", 2, 0); });
    EXPECT_EQ(err.find("Can't use global"), std::string::npos) << err;
}

TEST_F(Ck, StateInsideAnAnonymousSubMakesAClosurePrototype)
{
    // Each closure made from an anonymous sub needs its own state variable, so declaring one has
    // to mark the sub as a prototype to be cloned.
    CvFLAGS(ZN_compcv) |= CVf_ANON;
    ob_parser_declarator(KEY_state);
    Zarn_allocmy("$n", 2, 0);
    EXPECT_TRUE(CvFLAGS(ZN_compcv) & CVf_CLONE);
}

TEST_F(Ck, DeclaredOpsAreMarked)
{
    ob_parser_declarator(KEY_state);
    OP *o = Zarn_my_attrs(ob_my("$v"), NULL);
    EXPECT_TRUE(o->op_flags & OPf_MOD);
    // Comparing with both bits together requires the state mark as well as the introduction mark;
    // testing for either would pass with one missing.
    EXPECT_EQ(o->op_private & (OPpLVAL_INTRO | OPpPAD_STATE), OPpLVAL_INTRO | OPpPAD_STATE);
    EXPECT_EQ(ZN_parser->declarator, 0) << "the declaration is finished";
    Zarn_op_free(o);

    ob_parser_declarator(KEY_my);
    std::string err = ob_stderr([] {
        // An element of a hash is not a variable that can be declared; the complaint is written to
        // stderr and an op still comes back to be freed.
        OP *e = Zarn_my_attrs(Zarn_newBINOP(OP_HELEM, 0, ob_my("%d"), pv_const("x")), NULL);
        Zarn_op_free(e);
    });
    EXPECT_NE(err.find("Can't declare hash element in \"my\""), std::string::npos) << err;
}

TEST_F(Ck, ConstantBodiesAreFound)
{
    // sub () { 3 }: a statement and one constant
    OP *body = Zarn_append_elem(OP_LINESEQ, Zarn_newSTATEOP(0, NULL, NULL), pv_const("3"));
    SV *sv = Zarn_op_const_sv(body, NULL);
    ASSERT_NE(sv, nullptr);
    EXPECT_STREQ(SvPV_nolen(sv), "3");
    Zarn_op_free(body);
    // two values are not a constant
    body = Zarn_append_elem(OP_LINESEQ, Zarn_newSTATEOP(0, NULL, NULL),
                            Zarn_newBINOP(OP_ADD, 0, ob_my("$a1"), pv_const("1")));
    EXPECT_EQ(Zarn_op_const_sv(body, NULL), nullptr);
    Zarn_op_free(body);
}

TEST_F(Ck, PrototypeMismatchText)
{
    CV *cv = (CV *)Zarn_newSV_type(SVt_PVCV);
    // The prototype is the string value of the sub itself, so setting that string gives it one.
    Zarn_sv_setpvn((SV *)cv, "$$", 2);
    GV *gv = Zarn_gv_fetchpvn_flags("main::pm", 8, GV_ADD, SVt_PVCV);
    struct { const char *proto; const char *want; } cases[] = {
        { "$$", "" },
        { "$", "Prototype mismatch: sub main::pm ($$) vs ($)" },
        { NULL, "Prototype mismatch: sub main::pm ($$) vs none" },
    };
    for (const auto &c : cases) {
        std::string err = ob_stderr([&] {
            Zarn_cv_ckproto_len(cv, gv, c.proto, c.proto ? strlen(c.proto) : 0);
        });
        // Equal prototypes must produce no output at all, so this case compares the whole text
        // instead of searching in it.
        if (!*c.want)
            EXPECT_EQ(err, "");
        else
            EXPECT_NE(err.find(c.want), std::string::npos) << err;
    }
    // Taking away the string flags leaves the sub without a prototype, which the message calls
    // none.
    SvFLAGS(cv) &= ~(SVf_POK | SVp_POK);
    std::string err = ob_stderr([&] { Zarn_cv_ckproto_len(cv, NULL, "$", 1); });
    // With no glob there is no name to print, so the two colons stand next to each other.
    EXPECT_NE(err.find("Prototype mismatch:: none vs ($)"), std::string::npos) << err;
    SvREFCNT_dec((SV *)cv);
}

// The name a handle-creating operand gives the new handle
std::string handle_name(OP *operand)
{
    OP *o = Zarn_convert(OP_OPEN, 0, Zarn_append_elem(OP_LIST, operand, pv_const("<x")));
    // The first kid is not an operand; the handle follows it as its sibling.
    OP *gvop = cLISTOPx(o)->op_first->op_sibling;
    EXPECT_EQ(gvop->op_type, OP_RV2GV);
    // Comparing with the full mask requires all of its bits, where a plain test would accept any
    // one.
    EXPECT_EQ(gvop->op_private & OPpDEREF, OPpDEREF);
    // The name is kept in a pad slot that op_targ points to, with 0 meaning none. It is copied
    // before the op is freed.
    std::string name = gvop->op_targ ? SvPV_nolen(PAD_SV(gvop->op_targ)) : "";
    Zarn_op_free(o);
    return name;
}

OP *pkg(I32 type, const char *name)
{
    GV *gv = Zarn_gv_fetchpvn_flags(name, strlen(name), GV_ADD, SVt_PV);
    OP *g = Zarn_newGVOP(OP_GV, 0, gv);
    // Any type other than OP_RV2SV and OP_RV2AV gives a hash.
    return type == OP_RV2SV ? Zarn_newSVREF(g) : type == OP_RV2AV ? Zarn_newAVREF(g) : Zarn_newHVREF(g);
}

TEST_F(Ck, NewHandlesAreNamedAfterTheirVariable)
{
    EXPECT_EQ(handle_name(ob_my("$fh")), "$fh");
    EXPECT_EQ(handle_name(pkg(OP_RV2SV, "PKGFH")), "$PKGFH");
    // The subscript is not spelled out, even though it is a constant; only the container's name
    // and the kind of bracket are kept.
    EXPECT_EQ(handle_name(Zarn_newBINOP(OP_HELEM, 0, pkg(OP_RV2HV, "h"), pv_const("k"))), "$h{...}");
    EXPECT_EQ(handle_name(Zarn_newBINOP(OP_AELEM, 0, ob_my("@la"), pv_const("1"))), "$la[...]");
    OP *expr = Zarn_newBINOP(OP_AELEM, 0, Zarn_newAVREF(ob_my("$ref")), pv_const("0"));
    // An array reached through a reference has no name of its own, so the handle gets a fixed one.
    EXPECT_EQ(handle_name(expr), "$__ANONIO__");
}

TEST_F(Ck, StackedFileTests)
{
    // -f -w -x $file: the outer tests use the inner one's result
    OP *o = Zarn_newUNOP(OP_FTFILE, 0,
                         Zarn_newUNOP(OP_FTEWRITE, 0, Zarn_newUNOP(OP_FTEEXEC, 0, ob_my("$file"))));
    EXPECT_TRUE(o->op_private & OPpFT_STACKED);
    OP *mid = cUNOPx(o)->op_first;
    // Tests that have another file test as operand are marked; the innermost one has the file
    // itself and must not be.
    EXPECT_TRUE(mid->op_private & OPpFT_STACKED);
    EXPECT_FALSE(cUNOPx(mid)->op_first->op_private & OPpFT_STACKED);
    Zarn_op_free(o);

    // -t alone tests STDIN; -e alone tests $_
    o = Zarn_newOP(OP_FTTTY, 0);
    EXPECT_TRUE(o->op_flags & OPf_REF);
    EXPECT_EQ(cGVOPx_gv(o), ZN_stdingv);
    Zarn_op_free(o);
    o = Zarn_newOP(OP_FTIS, 0);
    ASSERT_TRUE(o->op_flags & OPf_KIDS);
    EXPECT_EQ(cUNOPx(o)->op_first->op_type, OP_RV2SV);
    Zarn_op_free(o);
}

// A call of a sub with the given prototype, built as the parser builds one
OP *call(const char *name, const char *proto, OP *args)
{
    GV *gv = Zarn_gv_fetchpvn_flags(name, strlen(name), GV_ADD, SVt_PVCV);
    // A sub that already exists under the name is reused and only its prototype is replaced.
    if (!GvCV(gv)) {
        CV *cv = (CV *)Zarn_newSV_type(SVt_PVCV);
        CvGV(cv) = gv;
        CvROOT(cv) = NULL;
        GvCV(gv) = cv;
    }
    // The prototype has to be in place before the call op is built, because the arguments are
    // checked and rewritten at that moment.
    Zarn_sv_setpvn((SV *)GvCV(gv), proto, strlen(proto));
    OP *cvop = Zarn_newCVREF(0, Zarn_newGVOP(OP_GV, 0, gv));
    // The op for the called sub goes last, after the arguments; arg_types relies on that order.
    // args may be NULL for a call without arguments.
    return Zarn_newUNOP(OP_ENTERSUB, OPf_STACKED, Zarn_append_elem(OP_LIST, args, Zarn_scalar(cvop)));
}

std::vector<I32> arg_types(OP *entersub)
{
    OP *list = cUNOPx(entersub)->op_first;
    std::vector<I32> types;
    // The loop starts after the leading op and stops at the op without a sibling, which is the
    // called sub, so only arguments are collected.
    for (OP *k = cLISTOPx(list)->op_first->op_sibling; k && k->op_sibling; k = k->op_sibling)
        types.push_back(k->op_type);
    return types;
}

TEST_F(Ck, PrototypesRewriteTheArguments)
{
    // \@ passes a reference; _ with nothing left passes $_
    OP *o = call("pr1", "\\@", ob_my("@arr"));
    EXPECT_EQ(arg_types(o), std::vector<I32>{OP_REFGEN});
    Zarn_op_free(o);
    o = call("pr2", "_", NULL);
    EXPECT_EQ(arg_types(o), std::vector<I32>{OP_RV2SV});
    Zarn_op_free(o);
    o = call("pr3", "$_", ob_my("$one"));
    // The variable meets $ and nothing is left for _, so $_ is added: a lexical followed by a
    // package scalar.
    EXPECT_EQ(arg_types(o), (std::vector<I32>{OP_PADSV, OP_RV2SV}));
    Zarn_op_free(o);
    // \[$@%] takes any of the three
    o = call("pr4", "\\[$@%]", ob_my("%hh"));
    EXPECT_EQ(arg_types(o), std::vector<I32>{OP_REFGEN});
    Zarn_op_free(o);
    // an unknown sub gets no checks and is marked as called early
    GV *gv = Zarn_gv_fetchpvn_flags("later_sub", 9, GV_ADD, SVt_PVCV);
    o = Zarn_newUNOP(OP_ENTERSUB, OPf_STACKED,
                     Zarn_append_elem(OP_LIST, ob_my("$q"),
                                      Zarn_scalar(Zarn_newCVREF(0, Zarn_newGVOP(OP_GV, 0, gv)))));
    OP *cvop = cLISTOPx(cUNOPx(o)->op_first)->op_last;
    // The mark sits on the glob op below the last operand, not on the call.
    EXPECT_TRUE(cUNOPx(cvop)->op_first->op_private & OPpEARLY_CV);
    Zarn_op_free(o);
}

// A sub body begins as the grammar begins one: the compiling sub is freed
// at scope exit, and the definition gets a reference of its own.
I32 begin_sub(bool format = false)
{
    // The returned floor belongs to the sub just started and must be passed to the newATTRSUB or
    // newFORM call that finishes it.
    const I32 floor = Zarn_start_subparse(format, 0);
    if (!format) {
        SAVEFREESV((SV *)ZN_compcv);
        SvREFCNT_inc_simple_void((SV *)ZN_compcv);
    }
    return floor;
}

// The statement op in front gives the shape of a one-statement body, the same one that op_const_sv
// accepts for a constant.
OP *const_body(OP *value)
{
    return Zarn_append_elem(OP_LINESEQ, Zarn_newSTATEOP(0, NULL, NULL), value);
}

// This reads the raw symbol table entry without creating one, so a placeholder that is not a glob
// can be examined; a missing name gives NULL.
SV *stash_entry(const char *name)
{
    SV **svp = Zarn_hv_fetch(ZN_curstash, name, strlen(name), 0);
    return svp ? *svp : NULL;
}

TEST_F(Ck, DeclarationsLeavePlaceholders)
{
    ZN_curstash = Zarn_gv_stashpv("CkTest", GV_ADD);
    std::string err = ob_stderr([] {
        // A NULL body makes this a forward declaration, so no sub is built and the result is null.
        EXPECT_EQ(Zarn_newATTRSUB(begin_sub(), pv_const("decl1"), NULL, NULL, NULL), nullptr);
        EXPECT_EQ(Zarn_newATTRSUB(begin_sub(), pv_const("decl1"), NULL, NULL, NULL), nullptr);
    });
    EXPECT_EQ(err, "") << "sub f; twice is silent";
    SV *entry = stash_entry("decl1");
    ASSERT_NE(entry, nullptr);
    // A declaration without a prototype is stored as the integer -1 in place of a glob.
    EXPECT_TRUE(SvIOK(entry) && SvIVX(entry) == -1);

    err = ob_stderr([] { Zarn_newATTRSUB(begin_sub(), pv_const("decl1"), pv_const("$"), NULL, NULL); });
    EXPECT_NE(err.find("Prototype mismatch:: none vs ($)"), std::string::npos) << err;
    // Once a prototype is given, the placeholder holds its text instead of the -1.
    EXPECT_STREQ(SvPV_nolen(stash_entry("decl1")), "$");
}

TEST_F(Ck, EmptyPrototypeAndOneConstantMakeAConstantSub)
{
    ZN_curstash = Zarn_gv_stashpv("CkTest", GV_ADD);
    CV *cv = Zarn_newATTRSUB(begin_sub(), pv_const("cpi"), pv_const(""), NULL,
                             const_body(pv_const("3.14")));
    ASSERT_NE(cv, nullptr);
    // Both conditions are met here: the prototype is the empty string, not NULL, and the body is a
    // single constant.
    EXPECT_TRUE(CvCONST(cv));
    ASSERT_NE(Zarn_cv_const_sv(cv), nullptr);
    EXPECT_STREQ(SvPV_nolen(Zarn_cv_const_sv(cv)), "3.14");

    // a changed value is reported even without warnings; the same is not
    ZN_compiling.cop_warnings = pWARN_NONE;
    std::string err = ob_stderr([] {
        // This repeats the value of the first definition, so the redefinition has to stay silent.
        Zarn_newATTRSUB(begin_sub(), pv_const("cpi"), pv_const(""), NULL, const_body(pv_const("3.14")));
    });
    EXPECT_EQ(err, "");
    err = ob_stderr([] {
        Zarn_newATTRSUB(begin_sub(), pv_const("cpi"), pv_const(""), NULL, const_body(pv_const("3")));
    });
    EXPECT_NE(err.find("Constant subroutine cpi redefined"), std::string::npos) << err;

    // without the empty prototype it is an ordinary sub
    cv = Zarn_newATTRSUB(begin_sub(), pv_const("nonconst"), NULL, NULL, const_body(pv_const("1")));
    ASSERT_NE(cv, nullptr);
    EXPECT_FALSE(CvCONST(cv));
    // An ordinary sub keeps its op tree, whose root is asserted to exist before its type is read.
    ASSERT_NE(CvROOT(cv), nullptr);
    EXPECT_EQ(CvROOT(cv)->op_type, OP_LEAVESUB);
    EXPECT_TRUE(CvROOT(cv)->op_private & OPpREFCOUNTED);
}

TEST_F(Ck, RedefinitionWarnsUnderWarnings)
{
    ZN_curstash = Zarn_gv_stashpv("CkTest", GV_ADD);
    // The first definition stays outside the capture, so that the text checked below comes from
    // the second one alone.
    Zarn_newATTRSUB(begin_sub(), pv_const("redef"), NULL, NULL, const_body(pv_const("1")));
    std::string err = ob_stderr([] {
        Zarn_newATTRSUB(begin_sub(), pv_const("redef"), pv_const("$$"), NULL,
                        const_body(pv_const("2")));
    });
    // Here the sub already exists under its glob, so the message can give its full name, unlike
    // the one for a bare declaration.
    EXPECT_NE(err.find("Prototype mismatch: sub CkTest::redef: none vs ($$)"), std::string::npos) << err;
    EXPECT_NE(err.find("Subroutine redef redefined"), std::string::npos) << err;
    GV *gv = Zarn_gv_fetchpvn_flags("redef", 5, 0, SVt_PVCV);
    ASSERT_TRUE(gv && GvCV(gv));
    // The warnings do not stop the redefinition: the sub ends up with the new prototype.
    EXPECT_STREQ(SvPVX((SV *)GvCV(gv)), "$$");
}

TEST_F(Ck, FormatsAreInstalledAndRedefinitionWarns)
{
    ZN_curstash = Zarn_gv_stashpv("CkTest", GV_ADD);
    Zarn_newFORM(begin_sub(true), pv_const("FMT"), Zarn_newSTATEOP(0, NULL, NULL));
    GV *gv = Zarn_gv_fetchpvn_flags("FMT", 3, 0, SVt_PVFM);
    ASSERT_TRUE(gv && GvFORM(gv));
    ASSERT_NE(CvROOT(GvFORM(gv)), nullptr);
    EXPECT_EQ(CvROOT(GvFORM(gv))->op_type, OP_LEAVEWRITE);
    std::string err = ob_stderr([] {
        Zarn_newFORM(begin_sub(true), pv_const("FMT"), Zarn_newSTATEOP(0, NULL, NULL));
        // A format without a name is installed as STDOUT. The first of these two calls defines it,
        // so that the second has something to redefine.
        Zarn_newFORM(begin_sub(true), NULL, Zarn_newSTATEOP(0, NULL, NULL));
        Zarn_newFORM(begin_sub(true), NULL, Zarn_newSTATEOP(0, NULL, NULL));
    });
    EXPECT_NE(err.find("Format FMT redefined"), std::string::npos) << err;
    EXPECT_NE(err.find("Format STDOUT redefined"), std::string::npos) << err;
}

TEST_F(Ck, UndefiningARunningSubCroaks)
{
    ZN_curstash = Zarn_gv_stashpv("CkTest", GV_ADD);
    CV *cv = Zarn_newATTRSUB(begin_sub(), pv_const("busy"), NULL, NULL, const_body(pv_const("1")));
    ASSERT_NE(cv, nullptr);
    // A depth of 1 makes the sub look as if a call were active. It has to go back to 0 before the
    // second attempt, which must then succeed and remove the body.
    CvDEPTH(cv) = 1;
    EXPECT_NE(ob_catch([&] { Zarn_cv_undef(cv); }), 0);
    CvDEPTH(cv) = 0;
    Zarn_cv_undef(cv);
    EXPECT_EQ(CvROOT(cv), nullptr);
    EXPECT_FALSE(SvPOK((SV *)cv));
}

} // namespace

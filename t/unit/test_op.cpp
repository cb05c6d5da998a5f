// The op-tree builder at C level: trees built through the constructors,
// then inspected or run with the run loop.
#include "opbuilder_support.h"
#include <gtest/gtest.h>
#include <map>
#include "keywords.h"

namespace {

// Exercises an op-tree builder directly: trees are built through the constructors, then their
// types, flags, private bits, links, pad slots and messages are checked. A tree to be run or
// optimised is first linked with LINKLIST, which yields the start op, then the root's next is
// cleared so the chain ends there, and the start op goes to ob_run or Zarn_peep. Tests share
// interpreter globals such as the hints, the error count, the compile-time warnings and the
// parser's statement line. The fixture therefore calls ob_fresh before each test, and several
// cases reset by hand what would disturb the next case.
OP *iv_const(IV v)
{
    return Zarn_newSVOP(OP_CONST, 0, Zarn_newSViv(v));
}

// The length of 0 leaves it to Zarn_newSVpv to measure the string, so s must be NUL-terminated:
// pv_const("x") gives the one-character value that later turns 5 into "5x".
OP *pv_const(const char *s)
{
    return Zarn_newSVOP(OP_CONST, 0, Zarn_newSVpv(s, 0));
}

// Hands back the op's own pointer without raising the reference count, so the value must be read
// before the op is freed. The op has to be one that carries a value, which is why callers that
// expect a fold first assert that the type is OP_CONST.
SV *const_sv(OP *o)
{
    return cSVOPx(o)->op_sv;
}

// Runs a finished expression tree and returns its (single) result.  The
// tree is linked on its first run; the root's next is cleared so that the
// run stops there.
SV *run_expr(OP *o)
{
    // Remembers the start op for each root, because the root's next is cleared after linking and
    // can no longer supply it. Tests that run one tree twice with different pad values depend on
    // this.
    static std::map<OP *, OP *> starts;
    // A reference into the map: a root not seen before gets a NULL entry, and the assignment
    // inside the branch stores the start op for the next run.
    OP *&start = starts[o];
    if (!start) {
        start = LINKLIST(o);
        o->op_next = NULL;
    }
    // The stack pointer addresses the top item rather than the free slot above it, so a run that
    // leaves one value ends at base + 1.
    SV **base = ZN_stack_sp;
    ob_run(start);
    EXPECT_EQ(ZN_stack_sp, base + 1);
    // Reads the result and then lowers the pointer, which puts the stack back at base. The caller
    // gets a borrowed value; it may be a pad entry or a constant that belongs to the tree.
    return *ZN_stack_sp--;
}

class Op : public ::testing::Test {
protected:
    // One test calls ob_fresh a second time halfway through, because installing an empty program
    // has left ZN_compcv NULL and more lexicals are needed after it.
    void SetUp() override { ob_fresh(); }
};

// ---- construction ----

TEST_F(Op, ConstructorsBuildTheirClassAndDefaults)
{
    // The one argument fills two fields: the low byte, OPf_SPECIAL, goes to op_flags, and 0x0300
    // shifted right by eight bits gives the op_private of 3 checked below.
    OP *pm = Zarn_newOP(OP_PUSHMARK, 0x0300 | OPf_SPECIAL);
    EXPECT_EQ(pm->op_next, pm);                 // a leaf counts as linked
    EXPECT_EQ(pm->op_flags, OPf_SPECIAL | OPf_WANT_SCALAR); // pushmark returns a scalar
    EXPECT_EQ(pm->op_private, 3);               // second byte of the flags
    EXPECT_EQ(pm->op_ppaddr, ZN_ppaddr[OP_PUSHMARK]);
    Zarn_op_free(pm);

    // a missing operand is a stub (unary) or a null op (binary)
    OP *neg = Zarn_newUNOP(OP_SCALAR, 0, NULL);
    // An ASSERT, since op_first may be read only when the op has kids; without the flag the next
    // line would follow a meaningless pointer.
    ASSERT_TRUE(neg->op_flags & OPf_KIDS);
    EXPECT_EQ(cUNOPx(neg)->op_first->op_type, OP_STUB);
    EXPECT_EQ(neg->op_private & 3, 1);
    Zarn_op_free(neg);

    OP *bin = Zarn_newBINOP(OP_GELEM, 0, NULL, NULL);
    EXPECT_EQ(cBINOPx(bin)->op_first->op_type, OP_NULL);
    // With both operands NULL the low private bits still come out as 1, as they do for the unary
    // op above: the substitute null op stands in as the one operand.
    EXPECT_EQ(bin->op_private & 3, 1);
    Zarn_op_free(bin);

    // a list gets its pushmark, also as last when empty
    OP *l = Zarn_newLISTOP(OP_LIST, 0, NULL, NULL);
    EXPECT_EQ(cLISTOPx(l)->op_first->op_type, OP_PUSHMARK);
    // First and last must name the same op here, so that code adding an element finds a valid end
    // of the list even when there are no elements yet.
    EXPECT_EQ(cLISTOPx(l)->op_last, cLISTOPx(l)->op_first);
    Zarn_op_free(l);

    // a target-carrying type gets a pad slot
    OP *add = Zarn_newBINOP(OP_ADD, 0, ob_my("$a"), ob_my("$b"));
    // Slot 0 means that no target was assigned. The slot found must also be flagged as a
    // temporary, which tells it apart from the named lexicals $a and $b in the same pad.
    EXPECT_NE(add->op_targ, 0u);
    EXPECT_TRUE(SvPADTMP(ZN_curpad[add->op_targ]));
    Zarn_op_free(add);
}

TEST_F(Op, MaskedOpTypeIsTrapped)
{
    // One byte per op type, indexed by type, nonzero meaning forbidden. Static storage outlives
    // the test body, so ZN_op_mask cannot dangle if the test leaves early; it also keeps its
    // contents between runs, hence the memset.
    static char mask[MAXO];
    memset(mask, 0, sizeof mask);
    mask[OP_PRINT] = 1;
    mask[OP_STUB] = 1;
    ZN_op_mask = mask;
    // ob_catch reports 3 when the callback dies and 0 when it runs to its end; the message is then
    // in ob_last_die. The other tests here that expect a die rely on the same value.
    int rc = ob_catch([] { Zarn_newOP(OP_STUB, 0); });
    EXPECT_EQ(rc, 3);
    EXPECT_NE(ob_last_die.find("'stub' trapped by operation mask"), std::string::npos);
    // The mask is applied on the conversion path as well as in the plain constructor, so a
    // forbidden type cannot be reached by building through Zarn_convert.
    rc = ob_catch([] { Zarn_convert(OP_PRINT, 0, NULL); });
    EXPECT_EQ(rc, 3);
    EXPECT_NE(ob_last_die.find("'print' trapped by operation mask"), std::string::npos);
    // Taken off by hand, because with the mask in place any later print or stub op would die while
    // being built.
    ZN_op_mask = NULL;
}

TEST_F(Op, ListHelpers)
{
    // appending to a parenthesised list keeps it as one element
    OP *inner = Zarn_sawparens(Zarn_newLISTOP(OP_LIST, 0, iv_const(1), NULL));
    // The parentheses flag on inner is what forces a new outer list. The expected children are
    // pushmark, inner, 2; without the flag, 2 would simply join the elements of inner.
    OP *outer = Zarn_append_elem(OP_LIST, inner, iv_const(2));
    ASSERT_NE(outer, inner);
    OP *kid = cLISTOPx(outer)->op_first;
    EXPECT_EQ(kid->op_type, OP_PUSHMARK);
    EXPECT_EQ(kid->op_sibling, inner);
    EXPECT_EQ(inner->op_sibling, cLISTOPx(outer)->op_last);

    // prepending goes behind the pushmark, and fixes last on an empty list
    OP *l = Zarn_newLISTOP(OP_LIST, 0, NULL, NULL);
    OP *one = iv_const(1);
    // The list starts as a lone pushmark that is both first and last. After this call it is
    // pushmark, 1 and last has to move to the 1; otherwise a later append would hang its element
    // off the pushmark and lose the 1.
    l = Zarn_prepend_elem(OP_LIST, one, l);
    EXPECT_EQ(cLISTOPx(l)->op_first->op_sibling, one);
    EXPECT_EQ(cLISTOPx(l)->op_last, one);
    OP *zero = iv_const(0);
    // Now the list is pushmark, 0, 1. The pushmark has to stay in front because it marks where the
    // operands begin on the stack, and last stays on the 1.
    Zarn_prepend_elem(OP_LIST, zero, l);
    EXPECT_EQ(cLISTOPx(l)->op_first->op_sibling, zero);
    EXPECT_EQ(zero->op_sibling, one);

    // two lists joined: children moved, the second record released
    OP *a = Zarn_newLISTOP(OP_LINESEQ, 0, iv_const(1), NULL);
    OP *b = Zarn_newLISTOP(OP_LINESEQ, 0, iv_const(2), iv_const(3));
    OP *j = Zarn_append_list(OP_LINESEQ, a, b);
    EXPECT_EQ(j, a);
    int n = 0;
    // Walks the sibling chain from the first child. A count of 3 shows both that nothing was lost
    // in the join and that an OP_LINESEQ list gets no pushmark, which would have made it 4.
    for (OP *k = cLISTOPx(j)->op_first; k; k = k->op_sibling)
        n++;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(SvIV(const_sv(cLISTOPx(j)->op_last)), 3);
    // Frees the joined list through its one remaining owner. The pointer b must not be freed as
    // well: its record went away in the join and its children now belong to a. Freeing outer
    // likewise covers inner.
    Zarn_op_free(j);
    Zarn_op_free(l);
    Zarn_op_free(outer);
}

TEST_F(Op, DereferenceConstructors)
{
    OP *any = Zarn_newOP(OP_PADANY, 0);
    // A pad op of undecided type is retyped in place, so the same pointer comes back and no
    // dereference op is put on top of it.
    EXPECT_EQ(Zarn_newAVREF(any), any);
    EXPECT_EQ(any->op_type, OP_PADAV);
    Zarn_op_free(any);

    std::string err = ob_stderr([] {
        // Here the operand is already known to be an array, so it is wrapped in an rv2av and a
        // warning is given. Freeing the wrapper r also frees the lexical below it.
        OP *r = Zarn_newAVREF(ob_my("@x"));
        EXPECT_EQ(r->op_type, OP_RV2AV);
        Zarn_op_free(r);
    });
    EXPECT_NE(err.find("Using an array as a reference is deprecated"), std::string::npos);

    OP *sv = ob_my("$s");
    // Turns a scalar access into an array access on the op itself, which is why the original
    // pointer sv is what gets freed afterwards.
    EXPECT_EQ(Zarn_oopsAV(sv)->op_type, OP_PADAV);
    Zarn_op_free(sv);
    err = ob_stderr([] {
        OP *c = iv_const(1);
        // A constant cannot be turned into a hash access, so the call warns and returns the op as
        // it was, leaving the caller with an op that still has to be freed.
        EXPECT_EQ(Zarn_oopsHV(c), c);
        Zarn_op_free(c);
    });
    EXPECT_NE(err.find("oops: oopsHV"), std::string::npos);
}

// ---- freeing ----

TEST_F(Op, FreeingReleasesOwnedValues)
{
    SV *v = Zarn_newSViv(7);
    // The extra count belongs to the test: one for the op and one here makes 2. It keeps v alive
    // after the tree is gone, so that the drop to 1 can be read.
    SvREFCNT_inc_simple_void_NN(v);
    // The constant sits under a unary op, so the drop in the count also shows that freeing a root
    // descends to its kids.
    OP *o = Zarn_newUNOP(OP_SCALAR, 0, Zarn_newSVOP(OP_CONST, 0, v));
    EXPECT_EQ(SvREFCNT(v), 2u);
    Zarn_op_free(o);
    EXPECT_EQ(SvREFCNT(v), 1u);
    SvREFCNT_dec(v);

    // a shared root is freed only by its last owner
    SV *w = Zarn_newSViv(8);
    SvREFCNT_inc_simple_void_NN(w);
    OP *root = Zarn_newLISTOP(OP_LEAVE, 0, Zarn_newSVOP(OP_CONST, 0, w), NULL);
    root->op_private |= OPpREFCOUNTED;
    // For a root marked OPpREFCOUNTED the owner count is kept in op_targ. With 2 owners the first
    // free only lowers it to 1 and leaves w at 2; the second one destroys the tree and brings w to
    // 1.
    OpREFCNT_set(root, 2);
    Zarn_op_free(root);
    // Reading root after a free is valid here because one owner is left; the same read after the
    // next free would touch released memory.
    EXPECT_EQ(root->op_targ, 1u);
    EXPECT_EQ(SvREFCNT(w), 2u);
    Zarn_op_free(root);
    EXPECT_EQ(SvREFCNT(w), 1u);
    SvREFCNT_dec(w);

    // a nulled statement op still drops its file glob
    GV *file = ob_glob("_<x");
    CopFILEGV_set(&ZN_compiling, file);
    // OPf_SPECIAL makes the statement op come out already nulled, with its former type kept in
    // op_targ. The free routine needs that former type to know that the op still holds a reference
    // to the file glob.
    OP *seq = Zarn_newSTATEOP(OPf_SPECIAL, NULL, iv_const(1));
    OP *cop = cLISTOPx(seq)->op_first;
    EXPECT_EQ(cop->op_type, OP_NULL);
    EXPECT_EQ(cop->op_targ, (PADOFFSET)OP_NEXTSTATE);
    EXPECT_EQ(SvREFCNT(file), 2u);
    Zarn_op_free(seq);
    EXPECT_EQ(SvREFCNT(file), 1u);
    // Takes the test's glob out of the compile-time statement record, so that statement ops built
    // later do not pick it up.
    CopFILEGV_set(&ZN_compiling, NULL);

    // nulling twice is harmless
    OP *c = iv_const(3);
    Zarn_op_null(c);
    EXPECT_EQ(c->op_targ, (PADOFFSET)OP_CONST);
    // The first call saved OP_CONST in op_targ. If the second one saved the current type again,
    // op_targ would become OP_NULL and the knowledge of what the op owns would be lost.
    Zarn_op_null(c);
    EXPECT_EQ(c->op_targ, (PADOFFSET)OP_CONST);
    Zarn_op_free(c);
}

// ---- execution order and running ----

TEST_F(Op, ExecutionOrderIsOperandsFirst)
{
    PADOFFSET a, b;
    // The second argument of ob_my receives the pad slot, which lets the test store operand values
    // after the tree has been built.
    OP *add = Zarn_newBINOP(OP_ADD, 0, ob_my("$a", &a), ob_my("$b", &b));
    OP *start = LINKLIST(add);
    // Given a second argument, ob_chain stops before that op, so the list holds the two operands
    // and leaves out the add itself.
    EXPECT_EQ(ob_chain(start, add), (std::vector<I32>{OP_PADSV, OP_PADSV}));
    EXPECT_EQ(cBINOPx(add)->op_last->op_next, add);

    Zarn_sv_setiv(ZN_curpad[a], 40);
    Zarn_sv_setiv(ZN_curpad[b], 2);
    // Linking stores the first op to run in the root's own next. Left in place, that link would
    // send the run from the add back to the first operand.
    add->op_next = NULL;
    ob_run(start);
    SV *r = *ZN_stack_sp--;
    EXPECT_EQ(SvIV(r), 42);
    Zarn_op_free(add);
}

TEST_F(Op, AssignmentStealsTheTargetOfTheRightSide)
{
    PADOFFSET x, y;
    OP *ylex = ob_my("$y", &y);
    OP *xlex = ob_my("$x", &x);
    // The 0 between the two sides asks for a plain assignment rather than an operate-and-assign
    // form. The right side is an add, which has a target of its own that can be redirected.
    OP *o = Zarn_newASSIGNOP(0, xlex, 0, Zarn_newBINOP(OP_ADD, 0, ylex, iv_const(5)));
    // $x = $y + 5 is the add alone, writing straight into $x
    ASSERT_EQ(o->op_type, OP_ADD);
    EXPECT_TRUE(o->op_private & OPpTARGET_MY);
    EXPECT_EQ(o->op_targ, x);
    Zarn_sv_setiv(ZN_curpad[y], 10);
    SV *r = run_expr(o);
    // Comparing pointers rather than values proves that the add wrote into the variable itself, 10
    // + 5 = 15, and that no copy was made on the way.
    EXPECT_EQ(r, ZN_curpad[x]);
    EXPECT_EQ(SvIV(ZN_curpad[x]), 15);
    Zarn_op_free(o);
}

// ---- constant folding ----

TEST_F(Op, FoldsConstantArithmetic)
{
    OP *o = Zarn_newBINOP(OP_MULTIPLY, 0, iv_const(2), iv_const(3));
    // The constructor returned a different op from the multiply that was asked for, so callers
    // must keep using the returned pointer and not assume the type they passed in.
    ASSERT_EQ(o->op_type, OP_CONST);
    EXPECT_TRUE(SvIOK(const_sv(o)));
    EXPECT_EQ(SvIV(const_sv(o)), 6);
    // One constant value is handed out on each run of the op, so it is made read-only; a write to
    // it would change the result of later runs.
    EXPECT_TRUE(SvREADONLY(const_sv(o)));
    Zarn_op_free(o);

    // nested: (2 + 3) . "x" folds all the way
    o = Zarn_newBINOP(OP_CONCAT, 0, Zarn_newBINOP(OP_ADD, 0, iv_const(2), iv_const(3)),
                      pv_const("x"));
    ASSERT_EQ(o->op_type, OP_CONST);
    EXPECT_STREQ(SvPV_nolen(const_sv(o)), "5x");
    Zarn_op_free(o);

    // a result past the integer range becomes a double
    o = Zarn_newBINOP(OP_ADD, 0, iv_const(IV_MAX), iv_const(IV_MAX));
    ASSERT_EQ(o->op_type, OP_CONST);
    // The check is for an unsigned integer: IV_MAX + IV_MAX is above the signed range but one
    // below the largest UV, so the exact sum can still be held.
    EXPECT_TRUE(SvUOK(const_sv(o)));
    EXPECT_EQ(SvUV(const_sv(o)), (UV)IV_MAX * 2);
    Zarn_op_free(o);
}

TEST_F(Op, FoldTakesTheResultOutOfThePad)
{
    OP *o = Zarn_newBINOP(OP_SUBTRACT, 0, iv_const(9), iv_const(4));
    ASSERT_EQ(o->op_type, OP_CONST);
    // the subtract's slot was given up: the next temporary reuses it
    const PADOFFSET again = Zarn_pad_alloc(OP_ADD, SVs_PADTMP);
    // If the constant still shared its value with the pad slot, the next op to use that temporary
    // would overwrite the folded 5.
    EXPECT_NE(ZN_curpad[again], const_sv(o));
    // The slot must also have received a value of its own; the shared undef cannot serve as a
    // target that ops write to.
    EXPECT_NE(ZN_curpad[again], &ZN_sv_undef);
    EXPECT_EQ(SvIV(const_sv(o)), 5);
    // A count of 1 makes the op the sole owner, so freeing the op also releases the folded value.
    EXPECT_EQ(SvREFCNT(const_sv(o)), 1u);
    Zarn_op_free(o);
}

TEST_F(Op, FoldThatDiesOrWarnsIsLeftForRunTime)
{
    OP *o = Zarn_newBINOP(OP_DIVIDE, 0, iv_const(1), iv_const(0));
    // The attempt to fold 1 / 0 died inside the constructor, which caught it and kept the divide
    // with both constants, so a division that is never executed does no harm.
    EXPECT_EQ(o->op_type, OP_DIVIDE);
    EXPECT_EQ(ob_chain(LINKLIST(o), o), (std::vector<I32>{OP_CONST, OP_CONST}));
    // it dies when it runs
    o->op_next = NULL;
    // With next cleared, LINKLIST works out the order again and returns the start op. The root's
    // next need not be cleared after that, because the divide dies before its next would be
    // followed.
    OP *start = LINKLIST(o);
    EXPECT_EQ(ob_catch([&] { ob_run(start); }), 3);
    EXPECT_NE(ob_last_die.find("Illegal division by zero"), std::string::npos);
    Zarn_op_free(o);

    // a warning during the fold is an error: nothing is printed now
    std::string err = ob_stderr([] {
        // "abc" is not a number, so adding 1 would warn. The op is kept unfolded so that the
        // warning appears if and when the code really runs.
        OP *w = Zarn_newBINOP(OP_ADD, 0, pv_const("abc"), iv_const(1));
        EXPECT_EQ(w->op_type, OP_ADD);
        Zarn_op_free(w);
    });
    EXPECT_EQ(err, "");

    // bareword operands are not folded
    OP *bare = pv_const("word");
    // The flag alone separates this operand from a quoted string; without it, both sides would be
    // plain constants and the concat would fold to "words".
    bare->op_private |= OPpCONST_BARE;
    o = Zarn_newBINOP(OP_CONCAT, 0, bare, pv_const("s"));
    EXPECT_EQ(o->op_type, OP_CONCAT);
    Zarn_op_free(o);
}

TEST_F(Op, FoldingRespectsHintsAndErrors)
{
    // use integer retypes to the integer variant
    ZN_hints |= HINT_INTEGER;
    // One side is a lexical, so there is nothing to fold and the choice of type is seen on its
    // own.
    OP *o = Zarn_newBINOP(OP_DIVIDE, 0, ob_my("$a"), iv_const(3));
    EXPECT_EQ(o->op_type, OP_I_DIVIDE);
    // The function pointer has to change together with the type, because the run loop calls
    // through op_ppaddr; a stale pointer would still do the ordinary division.
    EXPECT_EQ(o->op_ppaddr, ZN_ppaddr[OP_I_DIVIDE]);
    Zarn_op_free(o);
    ZN_hints &= ~HINT_INTEGER;

    // after a queued error nothing folds
    ZN_parser->syntax_error_count = 1;
    // Two plain constants would normally fold to 3. With an error pending the program will not
    // run, and the tree may be damaged, so the op is left as built.
    o = Zarn_newBINOP(OP_ADD, 0, iv_const(1), iv_const(2));
    EXPECT_EQ(o->op_type, OP_ADD);
    ZN_parser->syntax_error_count = 0;
    Zarn_op_free(o);
}

// ---- context ----

struct VoidCase {
    // A function rather than a ready value, so that each case gets a new value which its const op
    // can own and release when freed.
    SV *(*make)();
    const char *warning;   // NULL: silent
};

TEST_F(Op, UselessConstantInVoidContext)
{
    // The numbers 0 and 1 are accepted as statements on their own while 42 is not, and the strings
    // "di da" and "ignore" are exempt while "hello" is not. An undefined value is reported under
    // the name undef.
    const VoidCase cases[] = {
        {[] { return Zarn_newSViv(42); }, "Useless use of a constant (42) in void context"},
        {[] { return Zarn_newSVpv("hello", 0); },
         "Useless use of a constant (hello) in void context"},
        {[] { return Zarn_newSV(0); }, "Useless use of a constant (undef) in void context"},
        {[] { return Zarn_newSViv(0); }, NULL},
        {[] { return Zarn_newSViv(1); }, NULL},
        {[] { return Zarn_newSVpv("di da", 0); }, NULL},
        {[] { return Zarn_newSVpv("ignore", 0); }, NULL},
    };
    for (const VoidCase &c : cases) {
        OP *o = Zarn_newSVOP(OP_CONST, 0, c.make());
        std::string err = ob_stderr([&] { Zarn_scalarvoid(o); });
        if (c.warning)
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
        EXPECT_EQ(o->op_type, OP_NULL);    // the constant is gone in every case
        Zarn_op_free(o);
    }

    // what is left of a folded condition never warns
    OP *sc = iv_const(5);
    // A plain 5 would be reported just as 42 is in the table. The flag says that the constant is
    // the remainder of a condition, so nobody wrote it as a statement.
    sc->op_private |= OPpCONST_SHORTCIRCUIT;
    EXPECT_EQ(ob_stderr([&] { Zarn_scalarvoid(sc); }), "");
    Zarn_op_free(sc);
}

TEST_F(Op, VoidContextRewrites)
{
    // a post-increment statement runs as a pre-increment
    OP *inc = Zarn_newUNOP(OP_POSTINC, 0, ob_my("$i"));
    Zarn_scalarvoid(inc);
    // With the result thrown away nobody can see the old value, so the cheaper form that does not
    // save it has the same effect.
    EXPECT_EQ(inc->op_type, OP_PREINC);
    EXPECT_EQ(OP_WANT(inc), OPf_WANT_VOID);
    Zarn_op_free(inc);

    // !$a || $b in void context runs as $a && $b
    OP *o = Zarn_newLOGOP(OP_OR, 0, Zarn_newUNOP(OP_NOT, 0, ob_my("$a")), ob_my("$b"));
    // Zarn_newLOGOP returns a null op wrapped around the real logical op. Context is applied to
    // the wrapper o, while the type change has to be looked for one level down.
    OP *logop = cUNOPx(o)->op_first;
    // The captured text is dropped on purpose: $b as a discarded value brings its own warning,
    // which is not the point of this case.
    ob_stderr([&] { Zarn_scalarvoid(o); });
    EXPECT_EQ(logop->op_type, OP_AND);
    // !$a || $b evaluates $b exactly when $a is true, and so does $a && $b. The not op is
    // therefore nulled and $a is tested directly.
    EXPECT_EQ(cLOGOPx(logop)->op_first->op_type, OP_NULL);
    Zarn_op_free(o);

    // a lexical's value thrown away is useless
    std::string err = ob_stderr([] {
        OP *p = ob_my("$v");
        Zarn_scalarvoid(p);
        Zarn_op_free(p);
    });
    EXPECT_NE(err.find("Useless use of private variable in void context"), std::string::npos);

    // an already decided context is kept
    OP *l = ob_my("@w");
    Zarn_list(l);
    // The second request must have no effect: list context was set first and stays, so a parent
    // that applies its own context later cannot undo the choice.
    Zarn_scalar(l);
    EXPECT_EQ(OP_WANT(l), OPf_WANT_LIST);
    Zarn_op_free(l);
}

TEST_F(Op, LvalueMarking)
{
    // local on a constant is a queued error naming both descriptions
    OP *c = iv_const(3);
    // Type 0 stands for local, hence "in local" in the message. The error is queued rather than
    // thrown, so the call still returns the op and the caller goes on owning it.
    std::string err = ob_stderr([&] { EXPECT_EQ(Zarn_mod(c, 0), c); });
    EXPECT_NE(err.find("Can't modify constant item in local"), std::string::npos) << err;
    EXPECT_FALSE(c->op_flags & OPf_MOD);
    Zarn_op_free(c);
    // a queued error stops further checking: start each case clean
    ZN_parser->syntax_error_count = 0;

    OP *add = Zarn_newBINOP(OP_ADD, 0, ob_my("$p"), ob_my("$q"));
    // The second argument is the op that wants to modify the tree and supplies the end of the
    // message: OP_SASSIGN reads as "scalar assignment".
    err = ob_stderr([&] { Zarn_mod(add, OP_SASSIGN); });
    EXPECT_NE(err.find("Can't modify addition (+) in scalar assignment"), std::string::npos) << err;
    Zarn_op_free(add);
    ZN_parser->syntax_error_count = 0;

    // a lexical cannot be localized
    OP *lex = ob_my("$lx");
    // Unlike the two cases above, this one dies at once, so it needs ob_catch instead of a look at
    // the error output.
    EXPECT_EQ(ob_catch([&] { Zarn_mod(lex, 0); }), 3);
    EXPECT_NE(ob_last_die.find("Can't localize lexical variable $lx"), std::string::npos);
    Zarn_op_free(lex);

    // local $a[0] introduces the element and needs a dynamic scope
    ZN_hints = 0;
    OP *elem = Zarn_newBINOP(OP_AELEM, 0, ob_my("@arr"), iv_const(0));
    Zarn_mod(elem, 0);
    EXPECT_TRUE(elem->op_private & OPpLVAL_INTRO);
    EXPECT_TRUE(elem->op_flags & OPf_MOD);
    // local has to be undone when the block ends. The hint passes that need to the enclosing
    // block, which must then set up a real dynamic scope.
    EXPECT_TRUE(ZN_hints & HINT_BLOCK_SCOPE);
    Zarn_op_free(elem);

    // an assignment target is marked and counted
    ZN_modcount = 0;
    OP *t = ob_my("$t");
    Zarn_mod(t, OP_SASSIGN);
    EXPECT_EQ(t->op_flags & (OPf_MOD | OPf_SPECIAL | OPf_REF), OPf_MOD | OPf_SPECIAL | OPf_REF);
    // The counter started at 0 and one scalar target adds 1.
    EXPECT_EQ(ZN_modcount, 1);
    Zarn_op_free(t);

    // a loop alias does not complain about an unmodifiable operand
    OP *k = iv_const(1);
    // The same kind of constant drew an error for local above. Here the element is only aliased
    // for the loop, and whether it is ever modified is not known yet.
    EXPECT_EQ(ob_stderr([&] { Zarn_mod(k, OP_GREPSTART); }), "");
    Zarn_op_free(k);
}

TEST_F(Op, ScopesOnlyWhereNeeded)
{
    // a block without dynamic state becomes a scope with its statement op nulled
    OP *seq = Zarn_newSTATEOP(0, NULL, ob_my("$s1"));
    OP *blk = Zarn_scope(seq);
    EXPECT_EQ(blk->op_type, OP_SCOPE);
    // The statement op is nulled because a scope without enter and leave has no frame for it to
    // work on.
    EXPECT_EQ(cLISTOPx(blk)->op_first->op_type, OP_NULL);
    Zarn_op_free(blk);

    // one that needs it gets enter/leave
    seq = Zarn_sawparens(Zarn_newSTATEOP(0, NULL, ob_my("$s2")));
    // The parentheses flag is the difference from the case before: the same kind of statement list
    // now gets an enter op in front and a leave op as its root.
    blk = Zarn_scope(seq);
    EXPECT_EQ(blk->op_type, OP_LEAVE);
    EXPECT_EQ(cLISTOPx(blk)->op_first->op_type, OP_ENTER);
    Zarn_op_free(blk);

    // the block-scope hint set inside a block marks it and propagates out
    ZN_hints = 0;
    // The returned floor must be handed to Zarn_block_end, so the two calls have to be paired and
    // nested like the blocks they stand for.
    const int floor = Zarn_block_start(1);
    ZN_hints |= HINT_BLOCK_SCOPE;    // as local does
    OP *body = Zarn_block_end(floor, Zarn_newSTATEOP(0, NULL, ob_my("$s3")));
    // The flag set here is the one that makes Zarn_scope choose enter and leave, as the second
    // case above shows.
    EXPECT_TRUE(body->op_flags & OPf_PARENS);
    EXPECT_TRUE(ZN_hints & HINT_BLOCK_SCOPE);
    Zarn_op_free(body);
}

TEST_F(Op, EmptyProgramInstallsNoRoot)
{
    // Cleared first, so that a NULL after the call means nothing was installed and not merely that
    // an older root was left alone.
    ZN_main_root = NULL;
    ZN_in_eval = 0;
    Zarn_newPROG(Zarn_newOP(OP_STUB, 0));
    EXPECT_EQ(ZN_main_root, (OP *)NULL);

    EXPECT_EQ(ZN_compcv, (CV *)NULL);

    // an eval's tree gets a leaveeval root of its own, once
    ob_fresh();
    ZN_in_eval = 1;
    ZN_eval_root = NULL;
    // The statement op in this tree matters: it is the first op to run, so it is what
    // ZN_eval_start has to point to.
    Zarn_newPROG(Zarn_newSTATEOP(0, NULL, ob_my("$ev")));
    ASSERT_NE(ZN_eval_root, (OP *)NULL);
    EXPECT_EQ(ZN_eval_root->op_type, OP_LEAVEEVAL);
    EXPECT_TRUE(ZN_eval_root->op_private & OPpREFCOUNTED);
    // The tree was linked during installation and its root cut off afterwards, so a run that
    // reaches the leaveeval stops there.
    EXPECT_EQ(ZN_eval_root->op_next, (OP *)NULL);
    EXPECT_EQ(ZN_eval_start->op_type, OP_NEXTSTATE);
    EXPECT_TRUE(ZN_eval_start->op_opt);     // optimised
    OP *const first_root = ZN_eval_root;
    Zarn_newPROG(Zarn_newOP(OP_STUB, 0));   // a second install is ignored
    EXPECT_EQ(ZN_eval_root, first_root);
    Zarn_op_free(ZN_eval_root);
    // The freed tree must not stay reachable through the globals: a root that is still set makes
    // the next install a no-op, as just shown.
    ZN_eval_root = NULL;
    ZN_eval_start = NULL;
    ZN_in_eval = 0;
}

TEST_F(Op, ProgramIsAReferenceCountedScopeRun)
{
    PADOFFSET r;
    OP *target = ob_my("$r", &r);
    // Builds $r = "a" . $z as one statement. $z is a lexical, so the concat cannot fold and a real
    // expression remains under the program's root.
    OP *prog = Zarn_newSTATEOP(0, NULL,
                               Zarn_newASSIGNOP(0, target, 0,
                                                Zarn_newBINOP(OP_CONCAT, 0, pv_const("a"),
                                                              ob_my("$z"))));
    ZN_in_eval = 0;
    Zarn_newPROG(prog);
    ASSERT_NE(ZN_main_root, (OP *)NULL);
    EXPECT_EQ(ZN_main_root->op_type, OP_LEAVE);
    EXPECT_TRUE(ZN_main_root->op_private & OPpREFCOUNTED);
    // The count starts at 1 and lives in op_targ, so the single free below is enough to release
    // the whole program.
    EXPECT_EQ(ZN_main_root->op_targ, 1u);
    // Execution starts at the enter op although the root is the leave op: operands come before
    // their parent in run order.
    EXPECT_EQ(ZN_main_start->op_type, OP_ENTER);
    Zarn_op_free(ZN_main_root);
    ZN_main_root = NULL;
}

// ---- statements, conditions, loops ----

TEST_F(Op, StatementOpCarriesCompileState)
{
    ZN_hints = 0x400;
    Zarn_parser_set_statement_line(17);
    OP *seq = Zarn_newSTATEOP(0, NULL, iv_const(1));
    ASSERT_EQ(seq->op_type, OP_LINESEQ);
    COP *cop = (COP *)cLISTOPx(seq)->op_first;
    EXPECT_EQ(cop->op_type, OP_NEXTSTATE);
    EXPECT_EQ(CopLINE(cop), 17u);
    // -1 means that no line is pending. Building the statement op uses up the 17, so a following
    // statement does not inherit it.
    EXPECT_EQ(Zarn_parser_statement_line(), -1);   // consumed
    EXPECT_EQ(CopHINTS_get(cop), 0x400u);
    EXPECT_EQ(cop->cop_warnings, pWARN_ALL);
    EXPECT_EQ(Zarn_fetch_cop_label(cop->cop_hints_hash, NULL, NULL), (const char *)NULL);
    Zarn_op_free(seq);

    // a label lives in the statement's hints chain and needs a block scope
    ZN_hints = 0;
    // Opens a save scope for the label. The string comes from Zarn_savepv because it is freed when
    // the scope closes, which a string literal could not survive.
    ENTER;
    seq = Zarn_newSTATEOP(0, Zarn_savepv("OUTER"), iv_const(1));
    cop = (COP *)cLISTOPx(seq)->op_first;
    EXPECT_STREQ(Zarn_fetch_cop_label(cop->cop_hints_hash, NULL, NULL), "OUTER");
    EXPECT_TRUE(ZN_hints & HINT_BLOCK_SCOPE);
    LEAVE;      // frees the parser's copy of the label
    // This works after LEAVE because the statement's hints chain has its own copy of the label and
    // does not depend on the freed string.
    Zarn_op_free(seq);
    ZN_hints = 0;
}

TEST_F(Op, ConstantConditionsFoldAway)
{
    // 1 && $x is $x; 0 || $x is $x; 1 || $x is the 1, marked
    OP *x = ob_my("$x");
    // The constant is dropped and the right side itself comes back, without the usual null
    // wrapper, so x is still the pointer to free at the end.
    EXPECT_EQ(Zarn_newLOGOP(OP_AND, 0, iv_const(1), x), x);
    OP *y = ob_my("$y");
    EXPECT_EQ(Zarn_newLOGOP(OP_OR, 0, iv_const(0), y), y);
    OP *one = Zarn_newLOGOP(OP_OR, 0, iv_const(1), ob_my("$zz"));
    ASSERT_EQ(one->op_type, OP_CONST);
    // Records that the 1 is what remains of a condition, so that later checks do not treat it as a
    // constant somebody wrote on its own.
    EXPECT_TRUE(one->op_private & OPpCONST_SHORTCIRCUIT);
    EXPECT_EQ(ob_stderr([&] { Zarn_scalarvoid(one); }), "");
    Zarn_op_free(one);
    Zarn_op_free(x);
    Zarn_op_free(y);

    // my $x if 0
    std::string err = ob_stderr([] {
        OP *decl = ob_my("$dd");
        // OPpLVAL_INTRO marks the op as a declaration. The condition is constantly false, so the
        // declaration is thrown away with the dead branch, and that is what the warning is about.
        decl->op_private |= OPpLVAL_INTRO;
        Zarn_op_free(Zarn_newLOGOP(OP_AND, 0, iv_const(0), decl));
    });
    EXPECT_NE(err.find("Deprecated use of my() in false conditional"), std::string::npos);
    err = ob_stderr([] {
        OP *decl = ob_my("$st");
        // With the state flag added the same tree is silent: a state variable is the proper way to
        // get a value that persists.
        decl->op_private |= OPpLVAL_INTRO | OPpPAD_STATE;
        Zarn_op_free(Zarn_newLOGOP(OP_AND, 0, iv_const(0), decl));
    });
    EXPECT_EQ(err, "");

    // the conditional keeps only the live branch
    OP *t = ob_my("$t");
    OP *f = ob_my("$f");
    // "yes" is true, so t is returned and f goes away together with the condition; that leaves t
    // as the one op to free.
    EXPECT_EQ(Zarn_newCONDOP(0, pv_const("yes"), t, f), t);
    Zarn_op_free(t);

    // a bareword condition warns
    err = ob_stderr([] {
        OP *bw = pv_const("FOO");
        bw->op_private |= OPpCONST_BARE;
        Zarn_op_free(Zarn_newLOGOP(OP_AND, 0, bw, ob_my("$q")));
    });
    EXPECT_NE(err.find("Bareword found in conditional"), std::string::npos);
}

TEST_F(Op, LogicalOpsRunTheirBranches)
{
    PADOFFSET a, r;
    OP *alex = ob_my("$a", &a);
    OP *rlex = ob_my("$r", &r);
    // $r = $a || 7
    OP *o = Zarn_newASSIGNOP(0, rlex, 0, Zarn_newLOGOP(OP_OR, 0, alex, iv_const(7)));
    // One value for each path: 0 is false and gives the right side, 7, while 3 is true and skips
    // it, giving 3.
    struct { IV in; IV out; } cases[] = {{0, 7}, {3, 3}};
    for (auto c : cases) {
        Zarn_sv_setiv(ZN_curpad[a], c.in);
        SV *res = NULL;
        // Running under ob_catch turns a die into a readable test failure. The assertion also
        // protects the next line, since res stays NULL when the run does not finish.
        ASSERT_EQ(ob_catch([&] { res = run_expr(o); }), 0) << ob_last_die;
        EXPECT_EQ(SvIV(res), c.out);
        // Checks the variable besides the returned value, so an assignment that yields the right
        // result without storing it would be noticed.
        EXPECT_EQ(SvIV(ZN_curpad[r]), c.out);
    }
    Zarn_op_free(o);

    // $a ? "t" : "f"
    PADOFFSET c;
    OP *cond = Zarn_newCONDOP(0, ob_my("$c", &c), pv_const("t"), pv_const("f"));
    Zarn_sv_setiv(ZN_curpad[c], 1);
    EXPECT_STREQ(SvPV_nolen(run_expr(cond)), "t");
    // The string "0" is false although it is not empty, so this takes the other branch and
    // exercises the string side of the truth test.
    Zarn_sv_setpvn(ZN_curpad[c], "0", 1);
    EXPECT_STREQ(SvPV_nolen(run_expr(cond)), "f");
    Zarn_op_free(cond);
}

TEST_F(Op, Loops)
{
    ZN_compiling.cop_warnings = pWARN_NONE;   // the bodies are useless values
    // while (0) {...} is nothing
    EXPECT_EQ(Zarn_newWHILEOP(0, 1, NULL, 1, iv_const(0), ob_my("$w0"), NULL, 0), (OP *)NULL);

    // do {...} while 0 is the block alone
    OP *blk = Zarn_newUNOP(OP_NULL, OPf_SPECIAL, Zarn_scope(ob_my("$b0")));
    // The body of such a loop runs once before the condition is looked at, so with a false
    // constant the block alone has the same effect and no loop op is needed.
    EXPECT_EQ(Zarn_newLOOPOP(0, 1, iv_const(0), blk), blk);
    Zarn_op_free(blk);

    // while ($c) { $b } continue { $d }: the loop's targets
    OP *body = ob_my("$body");
    OP *cont = ob_my("$cont");
    // The 3 is the source line. It is left pending in the parser after the loop is built, where
    // the next statement op would pick it up.
    OP *loop = Zarn_newWHILEOP(0, 1, NULL, 3, ob_my("$cond"), body, cont, 0);
    ASSERT_EQ(loop->op_type, OP_LEAVELOOP);
    LOOP *enter = (LOOP *)cBINOPx(loop)->op_first;
    ASSERT_EQ(enter->op_type, OP_ENTERLOOP);
    // last needs to know where the loop ends, and that is the leaveloop op which is also the root
    // of this tree.
    EXPECT_EQ(enter->op_lastop, loop);
    EXPECT_EQ(enter->op_nextop, cont);      // next goes to the continue block
    EXPECT_EQ(Zarn_parser_statement_line(), 3);
    // the body's end goes back to the test: the and op over the condition
    OP *test = cBINOPx(loop)->op_first->op_sibling;
    // The condition and the body hang together under one and op inside a null wrapper: a false
    // condition skips the body and leaves the loop.
    EXPECT_EQ(test->op_type, OP_NULL);
    EXPECT_EQ(cUNOPx(test)->op_first->op_type, OP_AND);
    Zarn_op_free(loop);
    // No statement op took the pending line, so it is put back to none by hand.
    Zarn_parser_set_statement_line(-1);
}

TEST_F(Op, LoopExits)
{
    // Empty parentheses mean that no label was given; OPf_SPECIAL records this, and the jump then
    // applies to the innermost loop.
    OP *o = Zarn_newLOOPEX(OP_LAST, Zarn_sawparens(Zarn_newOP(OP_STUB, 0)));
    EXPECT_EQ(o->op_type, OP_LAST);
    EXPECT_TRUE(o->op_flags & OPf_SPECIAL);
    Zarn_op_free(o);

    o = Zarn_newLOOPEX(OP_NEXT, pv_const("OUTER"));
    // The label is stored as a plain C string on the jump op, so no constant op has to be
    // evaluated when the jump runs.
    EXPECT_STREQ(cPVOPx(o)->op_pv, "OUTER");
    Zarn_op_free(o);

    o = Zarn_newLOOPEX(OP_NEXT, ob_my("$label"));   // not a constant: empty label
    EXPECT_STREQ(cPVOPx(o)->op_pv, "");
    EXPECT_TRUE(ZN_hints & HINT_BLOCK_SCOPE);
    Zarn_op_free(o);
}

TEST_F(Op, ListAssignmentCommonVariables)
{
    // ($a, $b) = ($b, $a) may share variables
    OP *a1 = ob_my("$ca");
    OP *b1 = ob_my("$cb");
    // Each side of the assignment needs an op of its own, since an op can have only one parent.
    // Both must name the same variable, so the pad slot is copied from a1 instead of declaring
    // another lexical.
    OP *a2 = Zarn_newOP(OP_PADSV, 0);
    a2->op_targ = a1->op_targ;
    OP *b2 = Zarn_newOP(OP_PADSV, 0);
    b2->op_targ = b1->op_targ;
    OP *left = Zarn_sawparens(Zarn_newLISTOP(OP_LIST, 0, a1, b1));
    OP *right = Zarn_newLISTOP(OP_LIST, 0, b2, a2);
    OP *o = Zarn_newASSIGNOP(0, left, 0, right);
    ASSERT_EQ(o->op_type, OP_AASSIGN);
    // The flag makes the right-hand values be copied first. With $ca = 1 and $cb = 2, assigning
    // one at a time would set $ca to 2 and then copy that 2 back into $cb, so the swap would fail.
    EXPECT_TRUE(o->op_private & OPpASSIGN_COMMON);
    Zarn_op_free(o);

    // my ($x, $y) = ($p, $q) cannot
    OP *p = ob_my("$p");
    OP *q = ob_my("$q");
    OP *x = ob_my("$x");
    OP *y = ob_my("$y");
    // Variables declared in this very statement cannot also appear on its right side, so the
    // copying can be left out.
    x->op_private |= OPpLVAL_INTRO;
    y->op_private |= OPpLVAL_INTRO;
    o = Zarn_newASSIGNOP(0, Zarn_sawparens(Zarn_newLISTOP(OP_LIST, 0, x, y)), 0,
                         Zarn_newLISTOP(OP_LIST, 0, p, q));
    EXPECT_FALSE(o->op_private & OPpASSIGN_COMMON);
    Zarn_op_free(o);

    // state variables cannot be initialised in list context
    OP *s = ob_my("$sv");
    s->op_private |= OPpLVAL_INTRO | OPpPAD_STATE;
    std::string err = ob_stderr([&] {
        // The lambda takes o by reference because the error is only queued: the constructor still
        // returns a tree, and the test has to free it.
        o = Zarn_newASSIGNOP(0, Zarn_sawparens(Zarn_newLISTOP(OP_LIST, 0, s, NULL)), 0,
                             iv_const(1));
    });
    EXPECT_NE(err.find("Initialization of state variables in list context currently forbidden"),
              std::string::npos) << err;
    Zarn_op_free(o);
}

// ---- peephole optimiser ----

TEST_F(Op, PackageScalarRunsAsGvsv)
{
    GV *gv = ob_glob("x");
    OP *rv2sv = Zarn_newUNOP(OP_RV2SV, 0, Zarn_newGVOP(OP_GV, 0, gv));
    // Fetched before the optimiser runs, because this inner op is the one that gets rewritten.
    OP *gvop = cUNOPx(rv2sv)->op_first;
    OP *start = LINKLIST(rv2sv);
    rv2sv->op_next = NULL;
    Zarn_peep(start);
    EXPECT_EQ(start, gvop);
    EXPECT_EQ(gvop->op_type, OP_GVSV);
    // The gv op takes over the next of the rv2sv it replaces, here the NULL that ends the chain,
    // so one op does the work of two.
    EXPECT_EQ(gvop->op_next, (OP *)NULL);
    // The outer op is nulled but stays in the tree as the parent, so freeing the root still
    // reaches the gv op.
    EXPECT_EQ(rv2sv->op_type, OP_NULL);
    EXPECT_TRUE(gvop->op_opt);
    Zarn_op_free(rv2sv);
}

TEST_F(Op, ConstantIndexElements)
{
    // The fast form keeps the index in the one-byte op_private. 255 still fits; 256 would be cut
    // to 0 and -1 would turn into 255, both naming the wrong element, so those two keep the
    // ordinary ops.
    struct { IV index; bool fast; } cases[] = {{3, true}, {255, true}, {256, false}, {-1, false}};
    for (auto c : cases) {
        GV *gv = ob_glob("a");
        OP *elem = Zarn_newBINOP(OP_AELEM, 0,
                                 Zarn_newUNOP(OP_RV2AV, 0, Zarn_newGVOP(OP_GV, 0, gv)),
                                 iv_const(c.index));
        // The innermost gv op, reached through the rv2av. It is the op that survives as the fast
        // access, hence the pointer is taken before the optimiser runs.
        OP *first = cUNOPx(cBINOPx(elem)->op_first)->op_first;
        OP *start = LINKLIST(elem);
        elem->op_next = NULL;
        Zarn_peep(start);
        if (c.fast) {
            EXPECT_EQ(first->op_type, OP_AELEMFAST) << c.index;
            EXPECT_EQ(first->op_private, (U8)c.index);
            EXPECT_EQ(first->op_next, (OP *)NULL);
            // The array has to exist in the glob by now, because the fast op goes straight to it
            // and has no rv2av before it that could create one.
            EXPECT_NE(GvAV(gv), (AV *)NULL);
        } else {
            EXPECT_EQ(first->op_type, OP_GV) << c.index;
        }
        Zarn_op_free(elem);
    }

    // a lexical array's element: the index applies to the pad's array
    OP *lexarr = ob_my("@la");
    OP *elem = Zarn_newBINOP(OP_AELEM, 0, lexarr, iv_const(0));
    OP *start = LINKLIST(elem);
    elem->op_next = NULL;
    Zarn_peep(start);
    EXPECT_EQ(lexarr->op_type, OP_AELEMFAST);
    // Tells the fast op that op_targ names an array in the pad; without the flag it would look for
    // a glob.
    EXPECT_TRUE(lexarr->op_flags & OPf_SPECIAL);
    Zarn_op_free(elem);
}

TEST_F(Op, PeepholeSkipsNullOpsAndStringifyAfterConcat)
{
    PADOFFSET x, s;
    OP *xl = ob_my("$x", &x);
    OP *sl = ob_my("$s", &s);
    // $s = "$x!" : concat followed by a stringify that writes $s
    OP *str = Zarn_convert(OP_STRINGIFY, 0, Zarn_newBINOP(OP_CONCAT, 0, xl, pv_const("!")));
    OP *o = Zarn_newASSIGNOP(0, sl, 0, str);
    ASSERT_EQ(o, str);
    // The assignment has already been merged into the stringify, which writes $s directly. This is
    // the starting point for the step the optimiser adds.
    ASSERT_TRUE(str->op_private & OPpTARGET_MY);
    OP *concat = cLISTOPx(str)->op_first->op_sibling;
    ASSERT_EQ(concat->op_type, OP_CONCAT);
    OP *start = LINKLIST(o);
    o->op_next = NULL;
    Zarn_peep(start);
    EXPECT_EQ(str->op_type, OP_NULL);
    EXPECT_TRUE(concat->op_private & OPpTARGET_MY);
    // The target moves one op further down: concat already produces a string, so it can write to
    // $s itself and the stringify has nothing left to do.
    EXPECT_EQ(concat->op_targ, s);
    // the nulled pushmark heads the chain and the nulled stringify ends it;
    // a null op in between would have been unlinked
    EXPECT_EQ(ob_chain(start), (std::vector<I32>{OP_NULL, OP_PADSV, OP_CONST, OP_CONCAT, OP_NULL}));
    Zarn_sv_setpvn(ZN_curpad[x], "hi", 2);
    ob_run(start);
    // Drops the result without looking at it; the value that counts is the one stored in $s.
    ZN_stack_sp--;
    EXPECT_STREQ(SvPV_nolen(ZN_curpad[s]), "hi!");
    Zarn_op_free(o);
}

TEST_F(Op, CustomOpNames)
{
    OP o;
    // No tree is needed: the name lookup works from the type and the function pointer, so a zeroed
    // local op with these two fields set is enough.
    memset(&o, 0, sizeof o);
    o.op_type = OP_CUSTOM;
    o.op_ppaddr = Zarn_pp_null;
    ZN_custom_op_names = NULL;
    EXPECT_STREQ(OP_NAME(&o), "custom");
    EXPECT_STREQ(OP_DESC(&o), "unknown custom operator");
    ZN_custom_op_names = Zarn_newHV();
    char key[24];
    // The table is keyed by the op's function address written as a decimal number, so the key
    // built here must have the same form as the one used for the lookup.
    snprintf(key, sizeof key, "%lu", (unsigned long)(UV)o.op_ppaddr);
    Zarn_hv_store(ZN_custom_op_names, key, (I32)strlen(key), Zarn_newSVpv("myop", 0), 0);
    EXPECT_STREQ(OP_NAME(&o), "myop");
    // Releasing the table also releases the stored name. The global has to be cleared as well, or
    // later lookups would use freed memory.
    SvREFCNT_dec((SV *)ZN_custom_op_names);
    ZN_custom_op_names = NULL;
}

TEST_F(Op, ForeachLoops)
{
    ZN_compiling.cop_warnings = pWARN_NONE;   // the bodies are useless values
    ZN_defgv = ob_glob("_");

    // foreach my $i (@a): the lexical's slot on the loop, the array aliased
    PADOFFSET i;
    OP *var = ob_my("$i", &i);
    // Makes the loop variable a declaration; the flag is expected to turn up again in op_private
    // of the enteriter op.
    var->op_private |= OPpLVAL_INTRO;
    OP *arr = ob_my("@a");
    OP *st = Zarn_newFOROP(0, NULL, 5, var, arr, ob_my("$body"), NULL);
    ASSERT_EQ(st->op_type, OP_LINESEQ);
    COP *cop = (COP *)cLISTOPx(st)->op_first;
    EXPECT_EQ(CopLINE(cop), 5u);
    OP *leave = cop->op_sibling;
    ASSERT_EQ(leave->op_type, OP_LEAVELOOP);
    LOOP *enter = (LOOP *)cBINOPx(leave)->op_first;
    ASSERT_EQ(enter->op_type, OP_ENTERITER);
    // A lexical loop variable is represented by its pad slot on the loop op, so no separate op for
    // the variable has to run.
    EXPECT_EQ(enter->op_targ, i);
    EXPECT_TRUE(enter->op_flags & OPf_STACKED);
    EXPECT_EQ(enter->op_private, OPpLVAL_INTRO);
    // Both flags are needed for aliasing: the array is passed as itself instead of being flattened
    // into copies, and its elements may be modified through $i.
    EXPECT_EQ(arr->op_flags & (OPf_REF | OPf_MOD), OPf_REF | OPf_MOD);
    EXPECT_EQ(enter->op_lastop, leave);
    Zarn_op_free(st);

    // foreach (1..1000000): the two end points, no list of a million
    st = Zarn_newFOROP(0, NULL, 6, NULL, Zarn_newRANGE(0, iv_const(1), iv_const(1000000)),
                       ob_my("$b2"), NULL);
    // Goes from the statement list to its statement op, on to the leaveloop beside it, and down to
    // the loop's enter op.
    enter = (LOOP *)cBINOPx(cLISTOPx(st)->op_first->op_sibling)->op_first;
    ASSERT_EQ(enter->op_type, OP_ENTERITER);
    EXPECT_TRUE(enter->op_flags & OPf_STACKED);
    EXPECT_TRUE(enter->op_private & OPpITER_DEF);
    // Skips the pushmark. What follows is the nulled list that holds the two end points, again
    // behind a pushmark of its own.
    OP *ends = cLISTOPx(enter)->op_first->op_sibling;
    ASSERT_EQ(ends->op_type, OP_NULL);
    EXPECT_EQ(ends->op_targ, (PADOFFSET)OP_LIST);
    OP *lo = cLISTOPx(ends)->op_first->op_sibling;
    ASSERT_EQ(lo->op_type, OP_CONST);
    EXPECT_EQ(SvIV(const_sv(lo)), 1);
    EXPECT_EQ(SvIV(const_sv(lo->op_sibling)), 1000000);
    // With no variable given the loop runs over $_, which is passed as a glob in the last
    // position; that is why ZN_defgv is set above.
    EXPECT_EQ(cLISTOPx(enter)->op_last->op_type, OP_GV);    // $_
    Zarn_op_free(st);

    EXPECT_EQ(ob_catch([] { Zarn_newFOROP(0, NULL, 7, iv_const(1), ob_my("@l"), NULL, NULL); }), 3);
    EXPECT_NE(ob_last_die.find("Can't use constant item for loop variable"), std::string::npos);
}

TEST_F(Op, ReversedForeachIteratesBackwards)
{
    ZN_compiling.cop_warnings = pWARN_NONE;   // the bodies are useless values
    ZN_defgv = ob_glob("_");
    OP *arr = ob_my("@r");
    OP *rev = Zarn_convert(OP_REVERSE, 0, Zarn_newLISTOP(OP_LIST, 0, arr, NULL));
    OP *st = Zarn_newFOROP(0, NULL, 1, NULL, rev, ob_my("$rb"), NULL);
    LOOP *enter = (LOOP *)cBINOPx(cLISTOPx(st)->op_first->op_sibling)->op_first;
    OP *start = LINKLIST(st);
    st->op_next = NULL;
    Zarn_peep(start);
    EXPECT_EQ(rev->op_type, OP_NULL);
    // The flag goes on both the op that enters the loop and the one after it that steps through
    // it, because the two must agree on the direction.
    EXPECT_TRUE(enter->op_private & OPpITER_REVERSED);
    EXPECT_TRUE(enter->op_next->op_private & OPpITER_REVERSED);
    // the reverse is no longer run
    for (OP *k = start; k && k != (OP *)enter; k = k->op_next)
        EXPECT_NE(k->op_type, OP_REVERSE);
    Zarn_op_free(st);
}

TEST_F(Op, ReverseSortSortsDescending)
{
    OP *sort = Zarn_convert(OP_SORT, 0, Zarn_newLISTOP(OP_LIST, 0, ob_my("@s"), NULL));
    // List context is required: in scalar context reverse joins its operands and reverses the
    // characters, which has nothing to do with sort order.
    OP *rev = Zarn_list(Zarn_convert(OP_REVERSE, 0, Zarn_newLISTOP(OP_LIST, 0, sort, NULL)));
    OP *start = LINKLIST(rev);
    rev->op_next = NULL;
    Zarn_peep(start);
    EXPECT_TRUE(sort->op_private & OPpSORT_REVERSE);
    // With the sort told to deliver the opposite order, running the reverse as well would turn the
    // result back again.
    EXPECT_EQ(rev->op_type, OP_NULL);
    Zarn_op_free(rev);
}

TEST_F(Op, HashInBooleanContextTestsOnlyForKeys)
{
    ZN_compiling.cop_warnings = pWARN_NONE;   // the bodies are useless values
    // In void context only the truth of %h matters. In scalar context an empty %h is itself the
    // result of the expression, so its full value must still be computed.
    struct { bool void_ctx; bool boolkeys; } cases[] = {{true, true}, {false, false}};
    for (auto c : cases) {
        OP *o = Zarn_newLOGOP(OP_AND, 0, ob_my("%h"), ob_my("$then"));
        OP *logop = cUNOPx(o)->op_first;
        ob_stderr([&] {
            if (c.void_ctx)
                Zarn_scalarvoid(o);
            else
                Zarn_scalar(o);
        });
        OP *start = LINKLIST(o);
        o->op_next = NULL;
        Zarn_peep(start);
        // Both sides are booleans, so one line checks that the cheap test is used in the first
        // case and left out in the second.
        EXPECT_EQ(cLOGOPx(logop)->op_first->op_type == OP_BOOLKEYS, c.boolkeys);
        Zarn_op_free(o);
    }
}

TEST_F(Op, StatementAfterExecIsUnlikelyToBeReached)
{
    // exec does not return when it works, so a following statement is suspicious. A die is the
    // usual way to handle a failed exec and must stay silent.
    struct { I32 next_type; bool warns; } cases[] = {{OP_TIME, true}, {OP_DIE, false}};
    for (auto c : cases) {
        OP *ex = Zarn_convert(OP_EXEC, 0, Zarn_newLISTOP(OP_LIST, 0, Zarn_newSVOP(OP_CONST, 0, Zarn_newSVpv("x", 0)), NULL));
        OP *seq = Zarn_newSTATEOP(0, NULL, ex);
        OP *after = c.next_type == OP_DIE
                        ? Zarn_convert(OP_DIE, 0, Zarn_newLISTOP(OP_LIST, 0, Zarn_newSVOP(OP_CONST, 0, Zarn_newSVpv("y", 0)), NULL))
                        : Zarn_newOP(OP_TIME, 0);
        seq = Zarn_append_list(OP_LINESEQ, seq, Zarn_newSTATEOP(0, NULL, after));
        OP *start = LINKLIST(seq);
        seq->op_next = NULL;
        // The check needs the run order to see what follows the exec, so the message comes from
        // the optimiser and not from the constructors.
        std::string err = ob_stderr([&] { Zarn_peep(start); });
        EXPECT_EQ(err.find("Statement unlikely to be reached") != std::string::npos, c.warns) << err;
        EXPECT_EQ(err.find("(Maybe you meant system() when you said exec()?)") != std::string::npos,
                  c.warns);
        Zarn_op_free(seq);
    }
}

TEST_F(Op, PrintWithoutOperandsPrintsDefaultScalar)
{
    ZN_defgv = ob_glob("_");
    OP *o = Zarn_convert(OP_PRINT, 0, NULL);
    OP *kid = cLISTOPx(o)->op_first;
    ASSERT_EQ(kid->op_type, OP_PUSHMARK);
    // An assertion, because the next line reads through this pointer; it would be NULL if no
    // default operand had been added behind the pushmark.
    ASSERT_NE(kid->op_sibling, (OP *)NULL);
    EXPECT_EQ(kid->op_sibling->op_type, OP_RV2SV);   // $_
    Zarn_op_free(o);

    // print HANDLE; takes the bareword as the handle
    OP *bw = Zarn_newSVOP(OP_CONST, 0, Zarn_newSVpv("STDERR", 0));
    bw->op_private |= OPpCONST_BARE;
    o = Zarn_convert(OP_PRINT, 0, Zarn_newLISTOP(OP_LIST, 0, bw, NULL));
    // Says that the first operand is the file handle and not something to print.
    EXPECT_TRUE(o->op_flags & OPf_STACKED);
    OP *fh = cLISTOPx(o)->op_first->op_sibling;
    EXPECT_EQ(fh->op_type, OP_RV2GV);
    // Taking the bareword as the handle leaves nothing to print, so $_ is supplied here too.
    EXPECT_EQ(fh->op_sibling->op_type, OP_RV2SV);
    Zarn_op_free(o);
}

TEST_F(Op, StateVariableIsInitialisedOnce)
{
    // Added to the pad directly because the name needs the state flag; the 3 is the length of
    // "$st".
    const PADOFFSET st = Zarn_pad_add_name("$st", 3, PADADD_STATE, NULL, NULL);
    Zarn_intro_my();
    OP *lhs = Zarn_newOP(OP_PADSV, 0);
    lhs->op_targ = st;
    lhs->op_private |= OPpLVAL_INTRO | OPpPAD_STATE;
    PADOFFSET src;
    OP *rhs = ob_my("$src", &src);
    OP *o = Zarn_newASSIGNOP(0, lhs, 0, rhs);
    ASSERT_EQ(o->op_type, OP_NULL);
    EXPECT_EQ(cUNOPx(o)->op_first->op_type, OP_ONCE);
    // The stale mark on the slot says that the variable has not been initialised yet; the once op
    // has to tell a first run from a later one.
    EXPECT_TRUE(SvPADSTALE(ZN_curpad[st]));

    Zarn_sv_setiv(ZN_curpad[src], 5);
    EXPECT_EQ(SvIV(run_expr(o)), 5);
    Zarn_sv_setiv(ZN_curpad[src], 6);
    // The source is now 6, but the second run skips the assignment and yields the stored 5.
    EXPECT_EQ(SvIV(run_expr(o)), 5);    // not assigned again
    EXPECT_EQ(SvIV(ZN_curpad[st]), 5);
    Zarn_op_free(o);
}

TEST_F(Op, ArraySortedOrReversedIntoItselfInPlace)
{
    ZN_compiling.cop_warnings = pWARN_NONE;   // the bodies are useless values
    // The middle row sorts one array into another. Its flag of 0 makes the flag check pass in any
    // case, so there it is the comparison on the assignment's type that proves nothing was
    // optimised.
    struct { I32 type; bool same; U8 flag; } cases[] = {
        {OP_SORT, true, OPpSORT_INPLACE},
        {OP_SORT, false, 0},
        {OP_REVERSE, true, OPpREVERSE_INPLACE},
    };
    for (auto c : cases) {
        PADOFFSET a;
        OP *left = ob_my("@ia", &a);
        OP *src = c.same ? Zarn_newOP(OP_PADAV, 0) : ob_my("@ib");
        if (c.same)
            src->op_targ = a;
        OP *op = Zarn_convert(c.type, 0, Zarn_newLISTOP(OP_LIST, 0, src, NULL));
        OP *o = Zarn_newASSIGNOP(0, left, 0, op);
        ASSERT_EQ(o->op_type, OP_AASSIGN);
        // Void context comes first, since the assignment can be dropped only when nobody uses its
        // result.
        Zarn_scalarvoid(o);
        OP *start = LINKLIST(o);
        o->op_next = NULL;
        Zarn_peep(start);
        EXPECT_EQ(op->op_private & c.flag, c.flag);
        // Working in place leaves nothing to copy, so the assignment op is nulled exactly when
        // both sides are the same array.
        EXPECT_EQ(o->op_type == OP_NULL, c.same);
        if (c.same)
            EXPECT_EQ(op->op_next, (OP *)NULL);   // continues where the aassign did
        Zarn_op_free(o);
    }
}

TEST_F(Op, RangeKeepsItsStateInLexicalSlots)
{
    OP *o = Zarn_newRANGE(0, ob_my("$from"), iv_const(9));
    // The tree is nested: a null op holds the flop, the flop holds the flip, and the flip holds
    // the range op with both end expressions.
    OP *flop = cUNOPx(o)->op_first;
    OP *flip = cUNOPx(flop)->op_first;
    LOGOP *range = (LOGOP *)cUNOPx(flip)->op_first;
    ASSERT_EQ(flop->op_type, OP_FLOP);
    ASSERT_EQ(flip->op_type, OP_FLIP);
    ASSERT_EQ(range->op_type, OP_RANGE);
    // The slots are marked as lexicals, not temporaries, because the open or closed state of a
    // flip-flop has to last from one evaluation to the next.
    EXPECT_TRUE(SvPADMY(ZN_curpad[range->op_targ]));
    EXPECT_TRUE(SvPADMY(ZN_curpad[flip->op_targ]));
    EXPECT_EQ(flip->op_private, 0);                 // left end is not a constant
    EXPECT_EQ(flop->op_private, OPpFLIP_LINENUM);   // right end is
    EXPECT_NE(o->op_next, (OP *)NULL);              // linked: not a constant list
    // the range runs first, then its left end, then flip
    EXPECT_EQ(o->op_next, (OP *)range);
    EXPECT_EQ(range->op_first->op_next, flip);
    // The range op chooses between its two ends: the left one follows in normal order and the
    // right one is reached through op_other.
    EXPECT_EQ(range->op_other, range->op_first->op_sibling);
    Zarn_op_free(o);

    // two constant ends stay unlinked, for a constant list
    o = Zarn_newRANGE(0, iv_const(1), iv_const(3));
    // The NULL next shows that no run order has been fixed yet, so the pair can still be turned
    // into a list.
    EXPECT_EQ(o->op_next, (OP *)NULL);
    Zarn_op_free(o);
}

TEST_F(Op, GivenAndWhen)
{
    ZN_defgv = ob_glob("_");
    // when ("x") matches against $_; when ($a == 1) is used as it is
    OP *blk = Zarn_newLISTOP(OP_LINESEQ, 0, ob_my("$w1"), NULL);
    OP *w = Zarn_newWHENOP(pv_const("x"), blk);
    ASSERT_EQ(w->op_type, OP_LEAVEWHEN);
    LOGOP *enter = (LOGOP *)cUNOPx(w)->op_first;
    ASSERT_EQ(enter->op_type, OP_ENTERWHEN);
    EXPECT_EQ(enter->op_first->op_type, OP_SMARTMATCH);
    EXPECT_TRUE(enter->op_first->op_flags & OPf_SPECIAL);
    // op_other is where execution goes when the match fails: past the block, straight to the end
    // of the when.
    EXPECT_EQ(enter->op_other, w);
    EXPECT_EQ(cLISTOPx(blk)->op_last->op_type, OP_BREAK);   // falls out of the given
    Zarn_op_free(w);

    // A comparison already gives true or false, so it is taken as the condition itself; the
    // pointer check below shows that no smartmatch was put around it.
    OP *cmp = Zarn_newBINOP(OP_EQ, 0, ob_my("$c1"), iv_const(1));
    w = Zarn_newWHENOP(cmp, Zarn_newLISTOP(OP_LINESEQ, 0, ob_my("$w2"), NULL));
    EXPECT_EQ(cLOGOPx(cUNOPx(w)->op_first)->op_first, cmp);
    Zarn_op_free(w);

    // default: no condition, the enter op marked
    w = Zarn_newWHENOP(NULL, Zarn_newLISTOP(OP_LINESEQ, 0, ob_my("$w3"), NULL));
    EXPECT_TRUE(cUNOPx(w)->op_first->op_flags & OPf_SPECIAL);
    // Linking puts the first op to run in the root's next. Without a condition that is the enter
    // op itself.
    EXPECT_EQ(w->op_next, cUNOPx(w)->op_first);
    Zarn_op_free(w);

    // given (@a) takes a reference to the array
    OP *g = Zarn_newGIVENOP(ob_my("@g"), Zarn_newLISTOP(OP_LINESEQ, 0, ob_my("$g1"), NULL), 0);
    ASSERT_EQ(g->op_type, OP_LEAVEGIVEN);
    // The topic has to be a single scalar, so an array is passed by reference and can be matched
    // as a whole.
    EXPECT_EQ(cLOGOPx(cUNOPx(g)->op_first)->op_first->op_type, OP_REFGEN);
    Zarn_op_free(g);
}

TEST_F(Op, StrictRefsAndConstantReferences)
{
    // ${\ 1} of a constant sub's array value does not fit a scalar dereference
    SV *ref = Zarn_newRV_noinc((SV *)Zarn_newAV());
    SvREADONLY_on(ref);
    // The mismatch between an array reference and a scalar dereference is found while the op is
    // being built, so the callback never gets a tree back.
    EXPECT_EQ(ob_catch([&] { Zarn_newUNOP(OP_RV2SV, 0, Zarn_newSVOP(OP_CONST, 0, ref)); }), 3);
    EXPECT_NE(ob_last_die.find("Constant is not a SCALAR reference"), std::string::npos);

    ZN_hints |= 0x2;    // strict refs
    EXPECT_EQ(ob_catch([] {
        OP *bw = Zarn_newSVOP(OP_CONST, 0, Zarn_newSVpv("name", 0));
        // Only the flag shows that the name was written without quotes, and the message depends on
        // it.
        bw->op_private |= OPpCONST_BARE;
        Zarn_newUNOP(OP_RV2AV, 0, bw);
    }), 3);
    EXPECT_NE(ob_last_die.find("Can't use bareword (\"name\") as an ARRAY ref while \"strict refs\" in use"),
              std::string::npos) << ob_last_die;
    ZN_hints = 0;
}

TEST_F(Op, CheckRoutineWarnings)
{
    struct {
        I32 type;
        // Builds a new operand for each row, because the op made from it is freed at the end of
        // the case.
        OP *(*make)();
        const char *warning;    // NULL: silent
    } cases[] = {
        {OP_DEFINED, [] { return ob_my("@d"); }, "defined(@array) is deprecated"},
        {OP_DEFINED, [] { return ob_my("%d"); }, "defined(%hash) is deprecated"},
        {OP_DEFINED, [] { return Zarn_newUNOP(OP_RV2AV, 0, Zarn_newGVOP(OP_GV, 0, ob_glob("g"))); },
         NULL},
        {OP_BIT_AND, [] { return Zarn_newBINOP(OP_EQ, 0, ob_my("$e"), iv_const(1)); },
         "Possible precedence problem on bitwise & operator"},
        {OP_BIT_OR,
         [] { return Zarn_sawparens(Zarn_newBINOP(OP_EQ, 0, ob_my("$f"), iv_const(1))); }, NULL},
    };
    for (auto &c : cases) {
        std::string err = ob_stderr([&] {
            // defined takes one operand, while the bitwise ops get an added $rhs so that the
            // comparison stands on their left side, where the precedence slip occurs.
            OP *o = c.type == OP_DEFINED ? Zarn_newUNOP(c.type, 0, c.make())
                                         : Zarn_newBINOP(c.type, 0, c.make(), ob_my("$rhs"));
            Zarn_op_free(o);
        });
        if (c.warning)
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        else
            EXPECT_EQ(err.find("deprecated"), std::string::npos) << err;
        // Silent rows are checked for both texts, so a row cannot pass merely because it drew the
        // other kind of warning.
        if (!c.warning)
            EXPECT_EQ(err.find("precedence"), std::string::npos) << err;
    }
}

TEST_F(Op, AssignmentUsedAsConditionWarns)
{
    Zarn_parser_set_statement_line(12);
    std::string err = ob_stderr([] {
        // A constant on the right is what makes the assignment suspicious as a condition: its
        // outcome does not depend on $eq.
        OP *cond = Zarn_newASSIGNOP(0, ob_my("$eq"), 0, iv_const(3));
        ASSERT_EQ(cond->op_type, OP_SASSIGN);
        Zarn_op_free(Zarn_newLOGOP(OP_AND, 0, cond, ob_my("$then")));
    });
    EXPECT_NE(err.find("Found = in conditional, should be =="), std::string::npos) << err;
    EXPECT_NE(err.find("line 12."), std::string::npos) << err;
    EXPECT_EQ(CopLINE(ZN_curcop), 1u);      // the statement's line is restored
    Zarn_parser_set_statement_line(-1);
}

TEST_F(Op, DeclarationListWithoutParentheses)
{
    // The text is what follows the declared variable in the source. The last row has a function
    // call among the names, so it is not a plain list of variables and must not warn.
    struct { const char *rest; U16 declarator; I32 lex; const char *kind; } cases[] = {
        {"$a, $b, $c = 1;", KEY_my, 1, "my"},
        {"$a, @b;", KEY_our, 1, "our"},
        {"$a, $b;", 0, 0, "local"},
        {"$a, f();", KEY_my, 1, NULL},      // not a list of variables
    };
    int n = 0;
    for (auto c : cases) {
        // A different name per case, $decl0, $decl1 and so on, so that no lexical is declared
        // twice in the same pad.
        const std::string name = "$decl" + std::to_string(n++);
        std::string text = c.rest;
        char *buf = &text[0];
        ZN_parser->prev_bufptr = buf;
        // "$a," is three characters long, so the scan starts where the parser would be after
        // reading the first variable and its comma.
        ZN_parser->bufptr = buf + 3;        // just past the first comma
        ZN_parser->declarator = c.declarator;
        OP *o = c.lex ? ob_my(name.c_str())
                      : Zarn_newUNOP(OP_RV2SV, 0, Zarn_newGVOP(OP_GV, 0, ob_glob("g")));
        std::string err = ob_stderr([&] { o = Zarn_localize(o, c.lex); });
        if (c.kind)
            EXPECT_NE(err.find(std::string("Parentheses missing around \"") + c.kind + "\" list"),
                      std::string::npos) << err;
        else
            EXPECT_EQ(err.find("Parentheses missing"), std::string::npos) << err;
        EXPECT_EQ(ZN_parser->declarator, 0);
        Zarn_op_free(o);
        // The pointers lead into text, which is destroyed at the end of this pass of the loop, so
        // the parser must not keep them.
        ZN_parser->bufptr = ZN_parser->prev_bufptr = NULL;
    }
}

TEST_F(Op, ArgumentMessagesAreQueued)
{
    OP *pr = Zarn_convert(OP_PRINT, 0, Zarn_newLISTOP(OP_LIST, 0, ob_my("$m"), NULL));
    // The four messages are captured in one go, which works because these routines queue their
    // errors and return instead of dying.
    std::string err = ob_stderr([&] {
        Zarn_no_fh_allowed(pr);
        Zarn_too_few_arguments(pr, "print");
        Zarn_too_many_arguments(pr, "print");
        // Takes the argument's position, the wanted type, the function's name and the offending
        // op, whose description supplies the part in parentheses.
        Zarn_bad_type(1, "array", "push", cLISTOPx(pr)->op_last);
    });
    for (const char *m : {"Missing comma after first argument to print function",
                          "Not enough arguments for print", "Too many arguments for print",
                          "Type of arg 1 to push must be array (not private variable)"})
        EXPECT_NE(err.find(m), std::string::npos) << m << "\n" << err;
    Zarn_op_free(pr);
}

} // namespace

// The uninitialized-value warning names the variable that held the undefined
// value by searching the running op's operands.
#include <gtest/gtest.h>
#include "vars_support.h"
#include <string>

namespace {

// A running sub whose pad holds $x, @a, %h, $i and @arr.
struct Pad {
    CV *cv;
    AV *names, *pad;
    Pad()
    {
        cv = (CV *)Zarn_newSV_type(SVt_PVCV);
        names = Zarn_newAV();
        pad = Zarn_newAV();
        // An index here is the pad offset that the tests pass as op_targ, so a name must sit at
        // the same index as its value below; slot 6 is $k.
        const char *const n[] = { "", "$x", "@a", "%h", "$i", "@arr", "$k" };
        for (int i = 0; i < 7; i++)
            Zarn_av_store(names, i, Zarn_newSVpvn(n[i], strlen(n[i])));
        Zarn_av_store(pad, 0, Zarn_newSV(0));
        Zarn_av_store(pad, 1, Zarn_newSV(0));
        Zarn_av_store(pad, 2, (SV *)Zarn_newAV());
        Zarn_av_store(pad, 3, (SV *)Zarn_newHV());
        Zarn_av_store(pad, 4, Zarn_newSViv(0));
        Zarn_av_store(pad, 5, (SV *)Zarn_newAV());
        Zarn_av_store(pad, 6, Zarn_newSV(0));
        AV *const pl = Zarn_newAV();
        Zarn_av_store(pl, 0, (SV *)names);
        Zarn_av_store(pl, 1, (SV *)pad);
        CvPADLIST(cv) = pl;
    }
    SV *slot(int i) { return AvARRAY(pad)[i]; }
};

// Built on first use and kept for the rest of the process, so what one test leaves in a slot is
// still there for the next. A test has to clear or restore a slot whose old content would matter.
Pad *the_pad()
{
    static Pad *p;
    if (!p)
        p = new Pad;
    return p;
}

class Uninit : public ::testing::Test {
protected:
    void SetUp() override
    {
        spt_init();
        ZN_main_cv = the_pad()->cv;
        ZN_curpad = AvARRAY(the_pad()->pad);
    }
};

// small op builders: records live for the test only
struct Ops {
    // Ops refer to each other by address, so the records live in fixed arrays that do not move.
    // The builders only count upwards, without a bounds check: one Ops has room for 16 each of
    // SVOP, UNOP and BINOP, 4 LISTOP and 8 plain OP.
    SVOP svops[16];
    UNOP unops[16];
    BINOP binops[16];
    LISTOP listops[4];
    OP ops[8];
    int ns = 0, nu = 0, nb = 0, nl = 0, no = 0;
    OP *sv(unsigned type, SV *s, U8 flags = 0)
    {
        SVOP *o = &svops[ns++];
        *o = SVOP();
        o->op_type = type;
        // The op borrows s and adds no reference, so the caller keeps it alive until the report
        // has been made.
        o->op_sv = s;
        o->op_flags = flags;
        return (OP *)o;
    }
    OP *base(unsigned type, PADOFFSET targ = 0, U8 flags = 0)
    {
        OP *o = &ops[no++];
        *o = OP();
        o->op_type = type;
        o->op_targ = targ;
        o->op_flags = flags;
        return o;
    }
    OP *un(unsigned type, OP *first, PADOFFSET targ = 0)
    {
        UNOP *o = &unops[nu++];
        *o = UNOP();
        o->op_type = type;
        o->op_flags = OPf_KIDS;
        o->op_first = first;
        o->op_targ = targ;
        return (OP *)o;
    }
    OP *bin(unsigned type, OP *first, OP *last)
    {
        BINOP *o = &binops[nb++];
        *o = BINOP();
        o->op_type = type;
        o->op_flags = OPf_KIDS;
        o->op_first = first;
        o->op_last = last;
        // Siblings form the operand chain that starts at op_first; last keeps the NULL op_sibling
        // of its zeroed record, which ends the chain. An op can therefore sit under one parent
        // only.
        first->op_sibling = last;
        return (OP *)o;
    }
    OP *list(unsigned type, std::initializer_list<OP *> kids, U8 flags = 0)
    {
        LISTOP *o = &listops[nl++];
        *o = LISTOP();
        o->op_type = type;
        o->op_flags = OPf_KIDS | flags;
        // Links the kids in argument order: {a, b, c} gives op_first a, then a to b to c, and
        // op_last c. With no kids both ends stay NULL although OPf_KIDS is set.
        OP *prev = NULL;
        for (OP *k : kids) {
            if (prev)
                prev->op_sibling = k;
            else
                o->op_first = k;
            prev = k;
        }
        o->op_last = prev;
        return (OP *)o;
    }
};

GV *gv(const char *name, svtype t) { return Zarn_gv_fetchpvn_flags(name, (STRLEN)strlen(name), GV_ADD, t); }

// the warning for v while op o runs, up to the location
std::string warning_for(OP *o, SV *v)
{
    OP *const old = ZN_op;
    ZN_op = o;
    std::string err = spt_stderr([&] { Zarn_report_uninit(v); });
    ZN_op = old;
    // Cuts at the first " at ", so a variable or op name containing that text would be cut too. A
    // message without a location only loses its final period and newline.
    const size_t at = err.find(" at ");
    if (at != std::string::npos)
        err.resize(at);
    while (!err.empty() && (err.back() == '\n' || err.back() == '.'))
        err.pop_back();
    return err;
}

TEST_F(Uninit, NamesLexicalsPackageVariablesAndElements)
{
    Pad *const p = the_pad();
    SV *const one = Zarn_sv_2mortal(Zarn_newSViv(1));

    // my $x; $x + 1
    {
        Ops ops;
        OP *const add = ops.bin(OP_ADD, ops.base(OP_PADSV, 1), ops.sv(OP_CONST, one));
        EXPECT_EQ(warning_for(add, p->slot(1)), "Use of uninitialized value $x in addition (+)");
    }
    // $h{a} . "z" with the package hash
    {
        HV *const h = GvHVn(gv("h", SVt_PVHV));
        // The hash owns this value after the store. The same pointer goes to warning_for, because
        // the search looks for that very scalar and not for just any undefined one.
        SV *const undef_elem = Zarn_newSV(0);
        (void)Zarn_hv_store(h, "a", 1, undef_elem, 0);
        Ops ops;
        OP *const helem = ops.bin(OP_HELEM, ops.un(OP_RV2HV, ops.sv(OP_GV, (SV *)gv("h", SVt_PVHV))),
                                  ops.sv(OP_CONST, Zarn_sv_2mortal(Zarn_newSVpvn("a", 1))));
        OP *const cat = ops.bin(OP_CONCAT, helem, ops.sv(OP_CONST, Zarn_sv_2mortal(Zarn_newSVpvn("z", 1))));
        EXPECT_EQ(warning_for(cat, undef_elem),
                  std::string("Use of uninitialized value $h{\"a\"} in ") + ZN_op_desc[OP_CONCAT]);
    }
    // $a[$i] + 1 with a variable index, found at 2 by scanning
    {
        AV *const a = GvAVn(gv("a", SVt_PVAV));
        Zarn_av_clear(a);
        Zarn_av_push(a, Zarn_newSViv(1));
        Zarn_av_push(a, Zarn_newSViv(2));
        SV *const hole = Zarn_newSV(0);
        Zarn_av_push(a, hole);
        Ops ops;
        // $i is slot 4 and holds 0, and $a[0] is defined, so the index cannot lead to the hole;
        // the 2 has to come from finding the hole itself among the elements.
        OP *const aelem = ops.bin(OP_AELEM, ops.un(OP_RV2AV, ops.sv(OP_GV, (SV *)gv("a", SVt_PVAV))),
                                  ops.base(OP_PADSV, 4));
        OP *const add = ops.bin(OP_ADD, aelem, ops.sv(OP_CONST, one));
        EXPECT_EQ(warning_for(add, hole), "Use of uninitialized value $a[2] in addition (+)");
    }
    // a package scalar, and a control-character name read as a caret
    {
        SV *const y = GvSVn(gv("y", SVt_PV));
        Ops ops;
        OP *const add = ops.bin(OP_ADD, ops.sv(OP_GVSV, (SV *)gv("y", SVt_PV)), ops.sv(OP_CONST, one));
        EXPECT_EQ(warning_for(add, y), "Use of uninitialized value $y in addition (+)");
        GV *const ctl = gv("\001", SVt_PV);
        Ops ops2;
        OP *const add2 = ops2.bin(OP_ADD, ops2.sv(OP_GVSV, (SV *)ctl), ops2.sv(OP_CONST, one));
        EXPECT_EQ(warning_for(add2, GvSVn(ctl)), "Use of uninitialized value $^A in addition (+)");
    }
    // a lexical array element reached by aelemfast
    {
        AV *const arr = (AV *)p->slot(5);
        Zarn_av_clear(arr);
        Zarn_av_push(arr, Zarn_newSViv(1));
        SV *const e = Zarn_newSV(0);
        Zarn_av_push(arr, e);
        Ops ops;
        // OPf_SPECIAL marks op_targ as a pad slot, here 5 for @arr, and op_private carries the
        // constant index, so this op needs no kids.
        OP *const fast = ops.base(OP_AELEMFAST, 5, OPf_SPECIAL);
        fast->op_private = 1;
        OP *const add = ops.bin(OP_ADD, fast, ops.sv(OP_CONST, one));
        EXPECT_EQ(warning_for(add, e), "Use of uninitialized value $arr[1] in addition (+)");
    }
}

TEST_F(Uninit, ImplicitTargetsAndTheNoOpCase)
{
    SV *const defsv = GvSVn(ZN_defgv);
    Ops ops;
    OP *const match = ops.base(OP_MATCH);
    EXPECT_EQ(warning_for(match, defsv),
              std::string("Use of uninitialized value $_ in ") + ZN_op_desc[OP_MATCH]);

    // chomp when $/ is a reference to the undefined value
    SV *const target = Zarn_sv_2mortal(Zarn_newSV(0));
    SV *const oldrs = ZN_rs;
    // The new reference adds its own count to target, so dropping ZN_rs below leaves target alive
    // for the last check.
    ZN_rs = Zarn_newRV(target);
    // The operand is $x, which is not the reported value, so the name has to come from $/.
    OP *const chomp = ops.un(OP_CHOMP, ops.base(OP_PADSV, 1));
    EXPECT_EQ(warning_for(chomp, target),
              std::string("Use of uninitialized value ${$/} in ") + ZN_op_desc[OP_CHOMP]);
    SvREFCNT_dec(ZN_rs);
    ZN_rs = oldrs;

    // no op running, as in global destruction
    EXPECT_EQ(warning_for(NULL, target), "Use of uninitialized value");
}

TEST_F(Uninit, PrintNamesOnlyAProvenHolder)
{
    Pad *const p = the_pad();
    // With $k defined, the one undefined operand is $t. It is still not the scalar reported first,
    // so naming it there would be a wrong guess.
    Zarn_sv_setpvn(p->slot(6), "defined", 7);
    SV *const tied_result = Zarn_sv_2mortal(Zarn_newSV(0));   // held by no operand
    Ops ops;
    OP *const print = ops.list(OP_PRINT, {ops.base(OP_PUSHMARK), ops.base(OP_PADSV, 6),
                                          ops.sv(OP_GVSV, (SV *)gv("t", SVt_PV))});
    EXPECT_EQ(warning_for(print, tied_result), "Use of uninitialized value in print");
    // a real holder is still found under print
    EXPECT_EQ(warning_for(print, GvSVn(gv("t", SVt_PV))), "Use of uninitialized value $t in print");
    Zarn_sv_setsv_flags(p->slot(6), &ZN_sv_undef, 0);
}

TEST_F(Uninit, LargeAggregatesAreNotSearchedAndEveryBucketIs)
{
    Pad *const p = the_pad();
    SV *const one = Zarn_sv_2mortal(Zarn_newSViv(1));
    AV *const big = GvAVn(gv("big", SVt_PVAV));
    for (int i = 0; i < 1001; i++)
        Zarn_av_push(big, Zarn_newSViv(i));
    SV *const hole = Zarn_newSV(0);
    // Lands at index 1001, while $i selects element 0. The array is too large to scan, so the text
    // says "within @big" instead of giving an index.
    Zarn_av_push(big, hole);   // 1002 elements
    Ops ops;
    OP *const aelem = ops.bin(OP_AELEM, ops.un(OP_RV2AV, ops.sv(OP_GV, (SV *)gv("big", SVt_PVAV))),
                              ops.base(OP_PADSV, 4));
    OP *const add = ops.bin(OP_ADD, aelem, ops.sv(OP_CONST, one));
    EXPECT_EQ(warning_for(add, hole), "Use of uninitialized value within @big in addition (+)");

    // a hash entry in any bucket, the first one included, is found
    HV *const h = (HV *)p->slot(3);
    for (int i = 0; i < 40; i++) {
        char k[8];
        snprintf(k, sizeof k, "k%d", i);
        (void)Zarn_hv_store(h, k, (I32)strlen(k), Zarn_newSViv(i), 0);
    }
    // HvMAX is the highest bucket index, not the count, hence <=. Only the first entry of a
    // bucket's chain is tried.
    for (U32 b = 0; b <= HvMAX(h); b++) {
        HE *const he = HvARRAY(h)[b];
        if (!he)
            continue;
        // The old value is kept aside and goes back before v is released; the other order would
        // leave the hash pointing at a freed scalar.
        SV *const was = HeVAL(he);
        SV *const v = Zarn_newSV(0);
        HeVAL(he) = v;
        // A new Ops per round: a round takes two plain ops, so a shared one would run out of its 8
        // after four rounds.
        Ops o2;
        // $k holds none of the stored keys, so the key must be found by scanning the hash for v.
        OP *const helem = o2.bin(OP_HELEM, o2.base(OP_PADHV, 3), o2.base(OP_PADSV, 6));
        OP *const add2 = o2.bin(OP_ADD, helem, o2.sv(OP_CONST, one));
        const std::string key(HeKEY(he), HeKLEN(he));
        EXPECT_EQ(warning_for(add2, v),
                  "Use of uninitialized value $h{\"" + key + "\"} in addition (+)") << "bucket " << b;
        HeVAL(he) = was;
        SvREFCNT_dec(v);
    }
}

} // namespace

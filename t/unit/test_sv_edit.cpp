/* Assignment, string editing, comparison and increment of scalars. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "containers_test_support.h"

namespace {

// Tests run between SAVETMPS and FREETMPS, so values passed through mortal() live until TearDown
// and need no explicit release. ZN_curcop is cleared on both sides because some tests point it at
// ZN_compiling or at a COP on their own stack.
class SvEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ct_init();
        SAVETMPS;
        ZN_curcop = NULL;
    }
    void TearDown() override
    {
        ZN_curcop = NULL;
        FREETMPS;
    }
};

// Returns the same pointer it was given, so a constructor call can be wrapped in place. The caller
// hands over its reference count and must not drop it again.
SV *mortal(SV *sv)
{
    return Zarn_sv_2mortal(sv);
}

// Covers the public and private value flags plus ROK. Signedness, UTF-8 and TEMP lie outside the
// mask, so they have to be checked separately.
const U32 OKBITS = SVf_IOK | SVp_IOK | SVf_NOK | SVp_NOK | SVf_POK | SVp_POK | SVf_ROK;

/* ---- assignment ---- */

enum Src { S_UNDEF, S_IV, S_UV, S_NV, S_PV, S_PVIV, S_PVNV, S_REF };

// The values returned here are mortal and hold a single reference, which makes their string
// buffers eligible for stealing. A caller that looks at the source after assigning from it has to
// pass SV_NO_STEALING.
SV *make_src(Src s)
{
    switch (s) {
    case S_UNDEF: return mortal(Zarn_newSV(0));
    case S_IV: return mortal(Zarn_newSViv(-5));
    case S_UV: return mortal(Zarn_newSVuv(0xFFFFFFF0u));
    case S_NV: return mortal(Zarn_newSVnv(2.5));
    case S_PV: return mortal(Zarn_newSVpvn("abc", 3));
    // The string is created first and the body upgraded afterwards, which gives it a number slot.
    // The number flags are ORed in so that POK stays set and the value is valid as string and
    // integer at once.
    case S_PVIV: {
        SV *sv = mortal(Zarn_newSVpvn("12", 2));
        Zarn_sv_upgrade(sv, SVt_PVIV);
        SvIV_set(sv, 12);
        SvFLAGS(sv) |= SVf_IOK | SVp_IOK;
        return sv;
    }
    case S_PVNV: {
        SV *sv = mortal(Zarn_newSVpvn("1.5", 3));
        Zarn_sv_upgrade(sv, SVt_PVNV);
        SvNV_set(sv, 1.5);
        SvFLAGS(sv) |= SVf_NOK | SVp_NOK;
        return sv;
    }
    case S_REF: return mortal(Zarn_newRV_noinc(Zarn_newSViv(1)));
    }
    return NULL;
}

// Builds the old value through the ordinary setters, starting from an empty head. SVt_NULL falls
// to the default case and stays undefined; PVMG needs the explicit upgrade because storing a
// string alone does not ask for that type.
SV *make_dst(svtype t)
{
    SV *sv = mortal(Zarn_newSV(0));
    switch (t) {
    case SVt_IV: Zarn_sv_setiv(sv, 9); break;
    case SVt_NV: Zarn_sv_setnv(sv, 9.5); break;
    case SVt_PV: Zarn_sv_setpvn(sv, "old", 3); break;
    case SVt_PVMG: Zarn_sv_setpvn(sv, "old", 3); Zarn_sv_upgrade(sv, SVt_PVMG); break;
    default: break;
    }
    return sv;
}

// The destination type in the table never shrinks; it grows until old and new slots both fit. An
// integer into an NV body gives PVNV, and into a PV body gives PVIV. Undef keeps the type and only
// clears the flags, while a reference into a PV body needs no wider type.
TEST_F(SvEdit, AssignmentBetweenTypes)
{
    struct Case { Src src; svtype dtype; svtype want_type; U32 want_ok; };
    const U32 I = SVf_IOK | SVp_IOK, N = SVf_NOK | SVp_NOK, P = SVf_POK | SVp_POK;
    const Case cases[] = {
        {S_UNDEF, SVt_NULL, SVt_NULL, 0},   {S_UNDEF, SVt_PV, SVt_PV, 0},
        {S_UNDEF, SVt_NV, SVt_NV, 0},       {S_IV, SVt_NULL, SVt_IV, I},
        {S_IV, SVt_NV, SVt_PVNV, I},        {S_IV, SVt_PV, SVt_PVIV, I},
        {S_IV, SVt_PVMG, SVt_PVMG, I},      {S_UV, SVt_NULL, SVt_IV, I},
        {S_NV, SVt_NULL, SVt_NV, N},        {S_NV, SVt_IV, SVt_PVNV, N},
        {S_NV, SVt_PV, SVt_PVNV, N},        {S_PV, SVt_NULL, SVt_PV, P},
        {S_PV, SVt_IV, SVt_PVIV, P},        {S_PV, SVt_NV, SVt_PVNV, P},
        {S_PVIV, SVt_NULL, SVt_PVIV, P | I}, {S_PVNV, SVt_PV, SVt_PVNV, P | N},
        {S_REF, SVt_NULL, SVt_IV, SVf_ROK}, {S_REF, SVt_PV, SVt_PV, SVf_ROK},
        {S_REF, SVt_NV, SVt_PVNV, SVf_ROK},
    };
    for (const Case &c : cases) {
        SV *s = make_src(c.src);
        SV *d = make_dst(c.dtype);
        // Without SV_NO_STEALING the mortal source could lose its buffer to d, and the string
        // comparison below would then read an emptied source.
        Zarn_sv_setsv_flags(d, s, SV_INTERNAL_ASSIGN | SV_NO_STEALING);
        const std::string what = "src " + std::to_string(c.src) + " dst " + std::to_string(c.dtype);
        EXPECT_EQ(SvTYPE(d), c.want_type) << what;
        EXPECT_EQ(SvFLAGS(d) & OKBITS, c.want_ok) << what;
        // Slots are compared only when the expected flags say they hold a value; the contents of a
        // slot without its flag mean nothing.
        if (c.want_ok & SVp_IOK) {
            EXPECT_EQ(SvIVX(d), SvIVX(s)) << what;
        }
        if (c.want_ok & SVp_NOK) {
            EXPECT_EQ(SvNVX(d), SvNVX(s)) << what;
        }
        if (c.want_ok & SVp_POK) {
            EXPECT_EQ(ct_string(d), ct_string(s)) << what;
        }
        if (c.want_ok & SVf_ROK) {
            EXPECT_EQ(SvRV(d), SvRV(s)) << what;
            // The source reference took over the integer's only count, so a total of two shows
            // that the copy added its own.
            EXPECT_EQ(SvREFCNT(SvRV(s)), 2u) << what;
        }
    }
    // Checked apart from the table because OKBITS does not include the unsigned flag. With 32-bit
    // integers 0xFFFFFFF0 lies above IV_MAX, so a copy that lost the flag would read as -16.
    SV *uv = mortal(Zarn_newSV(0));
    Zarn_sv_setsv_flags(uv, make_src(S_UV), 0);
    EXPECT_TRUE(SvIsUV(uv));
    EXPECT_EQ(SvUVX(uv), 0xFFFFFFF0u);
}

// A copy is refused whether the array is the source or the destination. The rfind(text, 0) == 0
// form is a prefix test, so whatever follows the fixed part of the message does not matter.
TEST_F(SvEdit, AggregatesCannotBeCopied)
{
    SV *av = mortal((SV *)Zarn_newAV());
    SV *sv = mortal(Zarn_newSViv(1));
    std::string msg;
    EXPECT_TRUE(ct_croaks([&] { Zarn_sv_setsv_flags(sv, av, 0); }, &msg));
    if (!msg.empty()) {
        EXPECT_EQ(msg.rfind("Bizarre copy of ARRAY", 0), 0u) << msg;
    }
    EXPECT_TRUE(ct_croaks([&] { Zarn_sv_setsv_flags(av, sv, 0); }, &msg));
    if (!msg.empty()) {
        EXPECT_EQ(msg.rfind("Cannot copy to ARRAY", 0), 0u) << msg;
    }
    EXPECT_EQ(AvFILLp((AV *)av), -1);   /* its body is untouched */
    EXPECT_TRUE(ct_croaks([&] { Zarn_sv_setsv_flags(av, make_src(S_NV), 0); }));
    /* assigning a value to itself changes nothing */
    Zarn_sv_setsv_flags(sv, sv, 0);
    EXPECT_EQ(SvIVX(sv), 1);
    /* a null source is undef */
    Zarn_sv_setsv_flags(sv, NULL, 0);
    EXPECT_FALSE(SvOK(sv));
}

TEST_F(SvEdit, MortalSourceBufferIsStolen)
{
    SV *s = mortal(Zarn_newSVpvn("a long enough string", 20));
    // The address has to be noted before the assignment, since the source's pointer is null
    // afterwards.
    char *const buf = SvPVX(s);
    SV *d = mortal(Zarn_newSVpvn("x", 1));
    Zarn_sv_setsv_flags(d, s, SV_INTERNAL_ASSIGN);
    EXPECT_EQ(SvPVX(d), buf);
    EXPECT_EQ(ct_string(d), "a long enough string");
    EXPECT_FALSE(SvOK(s));
    EXPECT_EQ(SvPVX(s), nullptr);
    EXPECT_EQ(SvLEN(s), 0u);
    EXPECT_FALSE(SvTEMP(s));
    EXPECT_FALSE(SvTEMP(d));   /* the taken buffer is no longer a temporary's */

    /* not with SV_NO_STEALING, nor with a second reference, nor from a
     * value that is not mortal */
    /* nor inside a list assignment, whose sources may still be needed */
    OP aassign;
    // Only op_type is filled in on a zeroed op that lives on this stack frame. ZN_op must be reset
    // right after the assignment or it would outlive the object it points to.
    memset(&aassign, 0, sizeof aassign);
    aassign.op_type = 37;
    ZN_op = &aassign;
    SV *ls = mortal(Zarn_newSVpvn("list source", 11));
    SV *ld = mortal(Zarn_newSV(0));
    Zarn_sv_setsv_flags(ld, ls, SV_INTERNAL_ASSIGN);
    ZN_op = NULL;
    EXPECT_NE(SvPVX(ld), SvPVX(ls));
    EXPECT_EQ(ct_string(ls), "list source");

    // Each row breaks one condition for stealing and keeps the others: the flag forbids it, the
    // count is two, or the source is not mortal. In these cases source and destination end with
    // separate buffers holding equal bytes.
    struct { I32 flags; bool extra_ref; bool mortal_src; } nocases[] = {
        {SV_INTERNAL_ASSIGN | SV_NO_STEALING, false, true},
        {SV_INTERNAL_ASSIGN, true, true},
        {SV_INTERNAL_ASSIGN, false, false},
    };
    for (auto &c : nocases) {
        SV *src = Zarn_newSVpvn("keep me", 7);
        if (c.extra_ref)
            SvREFCNT_inc(src);
        if (c.mortal_src)
            Zarn_sv_2mortal(src);
        SV *dst = mortal(Zarn_newSV(0));
        Zarn_sv_setsv_flags(dst, src, c.flags);
        EXPECT_NE(SvPVX(dst), SvPVX(src));
        EXPECT_EQ(ct_string(src), "keep me");
        EXPECT_EQ(ct_string(dst), "keep me");
        // Drops the count that FREETMPS will not. A mortal source with an extra reference has one
        // left over for the test, and a source that was never mortal still has its original one;
        // the first row owes nothing.
        if (c.extra_ref || !c.mortal_src)
            SvREFCNT_dec(src);
    }
}

TEST_F(SvEdit, SharedKeysStayShared)
{
    SV *key = mortal(Zarn_newSVpvn_share("shared-k", 8, 0));
    HEK *const hek = SvSHARED_HEK_FROM_PV(SvPVX(key));
    // The key may already have other users, so the checks below work on differences from this
    // baseline and not on absolute counts.
    const Size_t uses = ct_hek_refcount(hek);

    SV *d = mortal(Zarn_newSV(0));
    Zarn_sv_setsv_flags(d, key, SV_INTERNAL_ASSIGN);
    EXPECT_EQ(SvPVX(d), SvPVX(key));
    // A length of zero marks the bytes as not owned by the scalar. READONLY together with FAKE
    // tells a shared key from a real constant, which is why the setpvn below can succeed instead
    // of croaking.
    EXPECT_EQ(SvLEN(d), 0u);
    EXPECT_TRUE(SvREADONLY(d) && SvFAKE(d));
    EXPECT_EQ(ct_hek_refcount(hek), uses + 1);

    /* changing the copy first takes an own buffer and gives the key back */
    Zarn_sv_setpvn(d, "other", 5);
    EXPECT_FALSE(SvREADONLY(d) || SvFAKE(d));
    EXPECT_EQ(ct_hek_refcount(hek), uses);
    EXPECT_EQ(ct_string(key), "shared-k");

    /* without SV_SHARE_KEYS, or into a destination that is not a plain
     * string, the bytes are copied */
    SV *c = mortal(Zarn_newSV(0));
    Zarn_sv_setsv_flags(c, key, SV_DO_GET_MAGIC);
    EXPECT_NE(SvPVX(c), SvPVX(key));
    EXPECT_FALSE(SvREADONLY(c));
    SV *n = mortal(Zarn_newSViv(3));
    Zarn_sv_upgrade(n, SVt_PVMG);
    // The flag is set by hand, without blessing into a class, just to make the destination
    // something other than a plain string. It is on only around the assignment, so that the value
    // is not freed as an object.
    SvOBJECT_on(n);
    Zarn_sv_setsv_flags(n, key, SV_INTERNAL_ASSIGN);
    SvOBJECT_off(n);
    EXPECT_NE(SvPVX(n), SvPVX(key));
    EXPECT_EQ(ct_hek_refcount(hek), uses);
}

TEST_F(SvEdit, StringsCopiedOntoNewHeadsTakeTheGeneralShape)
{
    /* the general copy's result: a head with a flag set takes that path */
    auto general = [](SV *src) {
        SV *d = mortal(Zarn_newSV(0));
        // A single flag on the head is enough to steer the assignment away from the shortcut. It
        // is cleared again afterwards so that it does not show up in the flag comparison.
        SvFLAGS(d) |= SVs_PADTMP;
        Zarn_sv_setsv_flags(d, src, SV_INTERNAL_ASSIGN);
        SvFLAGS(d) &= ~SVs_PADTMP;
        return d;
    };
    /* not temporaries: the general copy would take a temporary's buffer */
    std::vector<SV *> srcs;
    srcs.push_back(Zarn_newSVpvn("abc", 3));
    // Reading the string as a number caches the integer beside it, so the copy has to carry two
    // slots. The next two sources do the same with a double and with the string form of an
    // unsigned number.
    SV *pviv = Zarn_newSVpvn("12", 2);
    (void)SvIV(pviv);
    srcs.push_back(pviv);
    SV *pvnv = Zarn_newSVpvn("1.5", 3);
    (void)SvNV(pvnv);
    srcs.push_back(pvnv);
    SV *uv = Zarn_newSVuv(4294967295u);
    (void)SvPV_nolen(uv);
    srcs.push_back(uv);
    srcs.push_back(Zarn_newSVpvn_flags("\xc3\xa9", 2, SVf_UTF8));
    srcs.push_back(Zarn_newSVpvn(std::string(300, 'z').data(), 300));
    srcs.push_back(Zarn_newSVpvn("", 0));
    SV *ro = Zarn_newSVpvn("ro", 2);
    SvREADONLY_on(ro);
    srcs.push_back(ro);
    for (SV *src : srcs) {
        SV *const want = general(src);
        SV *const got = Zarn_newSV(0);   /* a new head holds nothing, not even TEMP */
        Zarn_sv_setsv_flags(got, src, SV_INTERNAL_ASSIGN);
        // Made mortal only after the assignment. Doing it earlier would set TEMP on the head, and
        // the general path would then be compared with itself.
        mortal(got);
        // TEMP is masked on both sides because it depends on when a head became mortal, not on how
        // the string was copied. The other flags and the allocated length must agree, so callers
        // cannot tell which path was taken.
        EXPECT_EQ(SvFLAGS(got) & ~(U32)SVs_TEMP, SvFLAGS(want) & ~(U32)SVs_TEMP) << ct_string(src);
        EXPECT_EQ(ct_string(got), ct_string(want));
        EXPECT_EQ(SvLEN(got), SvLEN(want)) << ct_string(src);
        EXPECT_NE(SvPVX(got), SvPVX(src));
        if (SvFLAGS(src) & SVp_IOK)
            EXPECT_EQ(SvIVX(got), SvIVX(src));
        if (SvFLAGS(src) & SVp_NOK)
            EXPECT_EQ(SvNVX(got), SvNVX(src));
    }
    /* what the shortcut leaves to the general copy */
    SV *const fresh = Zarn_newSV(0);
    // A refusal must leave the destination as it was: the same head is offered several times and
    // has to be still new for the successful call at the end. Refused are a source without a
    // string, a destination already in use, a temporary and a shared key.
    EXPECT_FALSE(Zarn_sv_setsv_fresh_string(fresh, mortal(Zarn_newSViv(1))));
    EXPECT_FALSE(Zarn_sv_setsv_fresh_string(general(srcs[0]), srcs[0]));
    SV *tmp = Zarn_newSVpvn_flags("t", 1, SVs_TEMP);
    EXPECT_FALSE(Zarn_sv_setsv_fresh_string(fresh, tmp));
    EXPECT_FALSE(Zarn_sv_setsv_fresh_string(fresh, mortal(Zarn_newSVpvn_share("key", 3, 0))));
    EXPECT_TRUE(Zarn_sv_setsv_fresh_string(fresh, srcs[0]));
    SvREFCNT_dec(fresh);
    SvREADONLY_off(ro);
    for (SV *src : srcs)
        SvREFCNT_dec(src);
}

// Counts for the target run 1 on creation, 2 with the reference, and back to 1 once it is
// weakened. The copy raises it to 2, dropping the weak reference changes nothing, and dropping the
// copy returns it to 1.
TEST_F(SvEdit, WeakSourceGivesStrongCopy)
{
    SV *target = Zarn_newSViv(7);
    SV *weak = Zarn_newRV(target);
    Zarn_sv_rvweaken(weak);
    ASSERT_TRUE(SvWEAKREF(weak));
    const U32 count = SvREFCNT(target);
    SV *d = Zarn_newSV(0);
    Zarn_sv_setsv_flags(d, weak, SV_INTERNAL_ASSIGN);
    EXPECT_TRUE(SvROK(d));
    EXPECT_FALSE(SvWEAKREF(d));
    EXPECT_EQ(SvRV(d), target);
    EXPECT_EQ(SvREFCNT(target), count + 1);
    SvREFCNT_dec(weak);
    SvREFCNT_dec(d);
    EXPECT_EQ(SvREFCNT(target), count);
    SvREFCNT_dec(target);
}

TEST_F(SvEdit, ReadOnlyTargets)
{
    // The value starts at 1 and is checked again after the five refused changes, which shows that
    // the croak comes before anything is written.
    SV *d = mortal(Zarn_newSViv(1));
    SvREADONLY_on(d);
    std::string msg;
    EXPECT_TRUE(ct_croaks([&] { Zarn_sv_setsv_flags(d, make_src(S_IV), 0); }, &msg));
    if (!msg.empty()) {
        EXPECT_EQ(msg.rfind("Modification of a read-only value attempted", 0), 0u) << msg;
    }
    EXPECT_TRUE(ct_croaks([&] { Zarn_sv_setpvn(d, "x", 1); }));
    EXPECT_TRUE(ct_croaks([&] { Zarn_sv_catpvn_flags(d, "x", 1, 0); }));
    EXPECT_TRUE(ct_croaks([&] { Zarn_sv_inc(d); }));
    EXPECT_TRUE(ct_croaks([&] { Zarn_sv_dec(d); }));
    EXPECT_EQ(SvIVX(d), 1);
    /* while compiling, a folded constant may still be changed */
    ZN_curcop = &ZN_compiling;
    EXPECT_FALSE(ct_croaks([&] { Zarn_sv_inc(d); }));
    ZN_curcop = NULL;
    EXPECT_EQ(SvIVX(d), 2);
    SvREADONLY_off(d);
}

TEST_F(SvEdit, Utf8StateOfSetters)
{
    SV *sv = mortal(Zarn_newSVpvn_flags("\xc3\xa9", 2, SVf_UTF8));
    // Only bytes and a length are passed, so the setter has no encoding to apply and the old flag
    // decides how they are read. Here c4 80 stays the single character U+0100.
    Zarn_sv_setpvn(sv, "\xc4\x80", 2);
    EXPECT_TRUE(SvUTF8(sv));   /* setpvn keeps it */
    Zarn_sv_setsv_flags(sv, make_src(S_PV), SV_INTERNAL_ASSIGN);
    EXPECT_FALSE(SvUTF8(sv));   /* a byte string source clears it */
    // A null string means undef, not an empty string.
    Zarn_sv_setpv(sv, NULL);
    EXPECT_FALSE(SvOK(sv));
    Zarn_sv_setpv(sv, "text");
    EXPECT_EQ(ct_string(sv), "text");
}

// The appended bytes lie in the buffer that may be reallocated to make room for them. The source
// position has to be found again in the new buffer, or the copy would read freed memory. Six
// doublings take 3 bytes to 192, which forces several moves.
TEST_F(SvEdit, AppendOwnBufferAfterItMoves)
{
    SV *sv = mortal(Zarn_newSVpvn("abc", 3));
    std::string want = "abc";
    for (int i = 0; i < 6; i++) {
        Zarn_sv_catpvn_flags(sv, SvPVX(sv), SvCUR(sv), 0);
        want += want;
        EXPECT_EQ(ct_string(sv), want) << i;
    }
    EXPECT_EQ(SvPVX(sv)[SvCUR(sv)], '\0');
    /* a part of its own string, from an offset, while the buffer moves */
    SV *part = mortal(Zarn_newSVpvn("0123456789", 10));
    const STRLEN room = SvLEN(part);
    // Six bytes from offset 4 are "456789", giving 16 bytes. The next call takes 14 bytes from
    // offset 2, "23456789456789", for a total of 30.
    Zarn_sv_catpvn_flags(part, SvPVX(part) + 4, 6, 0);
    Zarn_sv_catpvn_flags(part, SvPVX(part) + 2, 14, 0);
    // Confirms that the allocation really grew; otherwise the result would say nothing about a
    // moving buffer.
    EXPECT_GT(SvLEN(part), room);
    EXPECT_EQ(ct_string(part), "0123456789456789" "23456789456789");
    /* and after the front was chopped off */
    Zarn_sv_chop(part, SvPVX(part) + 10);
    Zarn_sv_catpvn_flags(part, SvPVX(part), SvCUR(part), 0);
    EXPECT_EQ(ct_string(part), "45678923456789456789" "45678923456789456789");
    Zarn_sv_catpv(sv, NULL);
    EXPECT_EQ(SvCUR(sv), want.size());
    /* bytes with NULs */
    SV *z = mortal(Zarn_newSVpvn("a", 1));
    // The length is passed explicitly, so the NUL bytes count as content. The expected string
    // needs its length too, as building it from a plain literal would stop after "a".
    Zarn_sv_catpvn_flags(z, "\0b\0", 3, 0);
    EXPECT_EQ(ct_string(z), std::string("a\0b\0", 4));
}

TEST_F(SvEdit, CatsvReconcilesEncodings)
{
    SV *d = mortal(Zarn_newSVpvn_flags("\xc4\x80", 2, SVf_UTF8));
    // The byte e9 is the character U+00E9, which takes the two bytes c3 a9 in UTF-8. The source is
    // converted as it is appended to a UTF-8 destination.
    Zarn_sv_catsv_flags(d, mortal(Zarn_newSVpvn("\xe9", 1)), SV_DO_GET_MAGIC);
    EXPECT_TRUE(SvUTF8(d));
    EXPECT_EQ(ct_string(d), "\xc4\x80\xc3\xa9");

    // In the other direction the destination's existing bytes have to be converted before the
    // source is added. One byte becomes two, and the two appended ones make the length of 4 that
    // the null source leaves unchanged.
    SV *b = mortal(Zarn_newSVpvn("\xe9", 1));
    Zarn_sv_catsv_flags(b, mortal(Zarn_newSVpvn_flags("\xc4\x80", 2, SVf_UTF8)), 0);
    EXPECT_TRUE(SvUTF8(b));
    EXPECT_EQ(ct_string(b), "\xc3\xa9\xc4\x80");
    Zarn_sv_catsv_flags(b, NULL, 0);
    EXPECT_EQ(SvCUR(b), 4u);
}

TEST_F(SvEdit, InsertReplacesRanges)
{
    // The rows cover a replacement of equal length, a shorter one at the front, a pure insertion,
    // a removal at the end, and a shorter one whose tail is smaller than its head. In the last,
    // "mn" at offset 12 becomes "X" and "op" moves down by one.
    struct { const char *big; STRLEN off, len; const char *little; const char *want; } cases[] = {
        {"hello world", 6, 5, "there", "hello there"},
        {"hello world", 0, 5, "bye", "bye world"},
        {"hello world", 5, 0, ",", "hello, world"},
        {"hello world", 10, 1, "", "hello worl"},
        {"abcdefghijklmnop", 12, 2, "X", "abcdefghijklXop"},
    };
    for (auto &c : cases) {
        SV *sv = mortal(Zarn_newSVpvn(c.big, strlen(c.big)));
        Zarn_sv_insert_flags(sv, c.off, c.len, c.little, strlen(c.little), 0);
        EXPECT_EQ(ct_string(sv), c.want) << c.big << " " << c.off;
    }

    /* past the end: padded with NULs */
    SV *sv = mortal(Zarn_newSVpvn("ab", 2));
    // The string has 2 bytes and the offset is 4, so bytes 2 and 3 are filled with NULs, "Z" lands
    // at 4 and the length becomes 5.
    Zarn_sv_insert_flags(sv, 4, 0, "Z", 1, 0);
    EXPECT_EQ(ct_string(sv), std::string("ab\0\0Z", 5));

    /* removing near the start of a long string moves the head and chops
     * the front instead of moving the tail */
    std::string longs(300, 'x');
    // Two distinct letters at the front show whether the right head byte survives; in a run of
    // equal characters a shift by one would go unnoticed.
    longs[0] = 'A';
    longs[1] = 'B';
    SV *big = mortal(Zarn_newSVpvn(longs.data(), longs.size()));
    // Removes bytes 1 to 3. Only one head byte has to move, against 296 bytes of tail.
    Zarn_sv_insert_flags(big, 1, 3, "", 0, 0);
    EXPECT_TRUE(SvOOK(big));
    EXPECT_EQ(ct_string(big), "A" + longs.substr(4));
    // Edits a string that already has a front offset. Its byte 1 is byte 4 of the original, so
    // replacing two bytes leaves the tail starting at 6.
    Zarn_sv_insert_flags(big, 1, 2, "q", 1, 0);
    EXPECT_EQ(ct_string(big), "Aq" + longs.substr(6));

    EXPECT_TRUE(ct_croaks([] { Zarn_sv_insert_flags(NULL, 0, 0, "", 0, 0); }));
}

TEST_F(SvEdit, ChopKeepsTheOffsetBeforeTheString)
{
    // The cycling letters make most misplaced starts visible, which a uniform filler would hide.
    std::string text(400, '.');
    for (size_t i = 0; i < text.size(); i++)
        text[i] = (char)('a' + i % 26);
    SV *sv = mortal(Zarn_newSVpvn(text.data(), text.size()));
    const STRLEN len0 = SvLEN(sv);

    Zarn_sv_chop(sv, SvPVX(sv) + 10);
    EXPECT_TRUE(SvOOK(sv));
    // An offset that fits in one byte is stored in the freed space just before the string. The
    // cast to U8 matters because plain char may be signed.
    EXPECT_EQ(((U8 *)SvPVX(sv))[-1], 10);
    // The length is counted from the moved pointer, so it shrinks by the bytes dropped and no
    // longer gives the size of the whole allocation.
    EXPECT_EQ(SvLEN(sv), len0 - 10);
    EXPECT_EQ(ct_string(sv), text.substr(10));

    /* a total offset of 256 or more: a 0 byte and the number before it */
    Zarn_sv_chop(sv, SvPVX(sv) + 290);
    EXPECT_EQ(((U8 *)SvPVX(sv))[-1], 0);
    STRLEN off;
    // The number sits at whatever address the chop left and need not be aligned, so it is copied
    // out with memcpy instead of being read through a pointer.
    memcpy(&off, SvPVX(sv) - 1 - sizeof(STRLEN), sizeof(STRLEN));
    EXPECT_EQ(off, 300u);
    STRLEN off2;
    SvOOK_offset(sv, off2);
    EXPECT_EQ(off2, 300u);
    EXPECT_EQ(ct_string(sv), text.substr(300));

    /* appending backs the offset off first */
    Zarn_sv_catpvn_flags(sv, "!", 1, 0);
    EXPECT_EQ(ct_string(sv), text.substr(300) + "!");
    EXPECT_FALSE(SvOOK(sv));

    /* a borrowed buffer is copied before its front is dropped */
    static char lent[] = "borrowed";
    SV *b = mortal(Zarn_newSV(0));
    Zarn_sv_upgrade(b, SVt_PV);
    SvPV_set(b, lent);
    SvCUR_set(b, 8);
    // Length zero says that the scalar does not own the buffer. Chopping in place would write the
    // offset into the lender's bytes, so a copy has to be made first; the original literal is
    // checked for that below.
    SvLEN_set(b, 0);
    SvPOK_on(b);
    Zarn_sv_chop(b, SvPVX(b) + 3);
    EXPECT_EQ(ct_string(b), "rowed");
    EXPECT_STREQ(lent, "borrowed");

    Zarn_sv_chop(sv, NULL);   /* nothing */
    // A pointer before the start of the string is refused, since chopping can only move the start
    // forward.
    EXPECT_TRUE(ct_croaks([&] { Zarn_sv_chop(sv, SvPVX(sv) - 1); }));
}

TEST_F(SvEdit, UsepvnTakesTheBuffer)
{
    SV *sv = mortal(Zarn_newSV(0));
    // The buffer must come from the library's own allocator because the scalar takes ownership and
    // will resize or free it. It holds exactly five bytes, with no room for the terminator.
    char *buf = (char *)Zarn_safesysmalloc(5);
    memcpy(buf, "hello", 5);
    Zarn_sv_usepvn_flags(sv, buf, 5, 0);
    EXPECT_EQ(ct_string(sv), "hello");
    // Five bytes and a NUL need 6, and the allocation is rounded up to 8. The buffer may have
    // moved in the process, so the test does not compare its address.
    EXPECT_EQ(SvLEN(sv), 8u);
    EXPECT_EQ(SvPVX(sv)[5], '\0');
    char *nul = (char *)Zarn_safesysmalloc(3);
    memcpy(nul, "ab", 3);
    // The flag promises that byte 2 is already a NUL. No resize is needed, so the address stays
    // the same and the length counts the terminator: 2 + 1.
    Zarn_sv_usepvn_flags(sv, nul, 2, SV_HAS_NUL);
    EXPECT_EQ(SvPVX(sv), nul);
    EXPECT_EQ(SvLEN(sv), 3u);
    Zarn_sv_usepvn_flags(sv, NULL, 0, 0);
    EXPECT_FALSE(SvOK(sv));
}

TEST_F(SvEdit, WeakReferencesToAHashDieWithIt)
{
    HV *hv = Zarn_newHV();
    Zarn_hv_store(hv, "k", 1, Zarn_newSViv(1), 0);
    SV *w1 = mortal(Zarn_newRV((SV *)hv));
    Zarn_sv_rvweaken(w1);
    // Weakening gave up the reference's count, so the one left belongs to this test and the later
    // release really frees the hash.
    ASSERT_EQ(SvREFCNT(hv), 1u);
    /* emptying moves the list to ordinary magic; it still works */
    Zarn_hv_clear(hv);
    // One weak reference is registered before the clear and one after it. Both must be undefined
    // when the hash is freed, so a list that was lost or split in the move would show.
    SV *w2 = mortal(Zarn_newRV((SV *)hv));
    Zarn_sv_rvweaken(w2);
    SvREFCNT_dec(hv);
    EXPECT_FALSE(SvOK(w1));
    EXPECT_FALSE(SvOK(w2));

    /* a list that emptied is freed with the entries */
    HV *h2 = Zarn_newHV();
    // Not mortal, because the reference has to be gone before the hash is cleared; a mortal one
    // would keep the list occupied until TearDown.
    SV *w3 = Zarn_newRV((SV *)h2);
    Zarn_sv_rvweaken(w3);
    SvREFCNT_dec(w3);
    Zarn_hv_clear(h2);
    SvREFCNT_dec(h2);
}

/* ---- comparison ---- */

TEST_F(SvEdit, CompareAcrossEncodings)
{
    // Comparison is by character, not by stored byte. With UTF-8 on one side only, c4 80 is U+0100
    // against the two characters C4 and 80, and 0x100 is the greater. When one string is a prefix
    // of the other, the shorter sorts first. Every row is also run with its sides swapped and must
    // give the negated result.
    struct { const char *a; STRLEN alen; bool au; const char *b; STRLEN blen; bool bu;
             I32 cmp; bool eq; } cases[] = {
        {"\xe9", 1, false, "\xc3\xa9", 2, true, 0, true},
        {"\xc3\xa9", 2, true, "\xe9", 1, false, 0, true},
        {"\xc4\x80", 2, true, "\xc4\x80", 2, false, 1, false},
        {"abc", 3, false, "abcd", 4, false, -1, false},
        {"", 0, false, "", 0, false, 0, true},
        {"b", 1, false, "abc", 3, false, 1, false},
        {"", 0, false, "a", 1, false, -1, false},
        {"a\0b", 3, false, "a\0c", 3, false, -1, false},
        {"\xe9", 1, false, "\xc4\x80", 2, true, -1, false},
    };
    for (auto &c : cases) {
        SV *a = ct_pvn(c.a, c.alen, c.au);
        SV *b = ct_pvn(c.b, c.blen, c.bu);
        EXPECT_EQ(Zarn_sv_cmp(a, b), c.cmp) << std::string(c.a, c.alen) << " " << std::string(c.b, c.blen);
        EXPECT_EQ(Zarn_sv_cmp(b, a), -c.cmp);
        EXPECT_EQ(!!Zarn_sv_eq(a, b), c.eq);
    }
    EXPECT_EQ(Zarn_sv_cmp(NULL, ct_pv("")), 0);
    EXPECT_TRUE(Zarn_sv_eq(NULL, ct_pv("")));
    EXPECT_EQ(Zarn_sv_cmp(NULL, ct_pv("x")), -1);
    /* under the bytes pragma the strings are compared as stored */
    COP cop;
    // Only the hints of a zeroed statement are set. Byte e9 and UTF-8 c3 a9 were equal as
    // characters in the table, but their stored forms differ. The pointer is reset before the
    // local cop goes out of scope.
    memset(&cop, 0, sizeof cop);
    CopHINTS_set(&cop, 0x8);
    ZN_curcop = &cop;
    EXPECT_FALSE(Zarn_sv_eq(ct_pvn("\xe9", 1), ct_pvn("\xc3\xa9", 2, true)));
    ZN_curcop = NULL;
    /* the same read-only scalar on both sides */
    SV *ro = ct_pv("same");
    SvREADONLY_on(ro);
    EXPECT_TRUE(Zarn_sv_eq(ro, ro));
    SvREADONLY_off(ro);
    /* without a distinct collation the locale order is the byte order */
    EXPECT_EQ(Zarn_sv_cmp_locale(ct_pv("a"), ct_pv("b")), -1);
}

TEST_F(SvEdit, Truth)
{
    // Among strings only the empty one and exactly "0" are false; "00" and "0.0" are numerically
    // zero but true. Numbers are judged by value, and undef and a null pointer count as false.
    struct { SV *sv; bool want; } cases[] = {
        {ct_pv(""), false}, {ct_pv("0"), false}, {ct_pv("00"), true}, {ct_pv("0.0"), true},
        {mortal(Zarn_newSViv(0)), false}, {mortal(Zarn_newSVnv(0.5)), true},
        {mortal(Zarn_newSV(0)), false},
    };
    for (auto &c : cases)
        EXPECT_EQ(!!Zarn_sv_true(c.sv), c.want);
    EXPECT_FALSE(Zarn_sv_true(NULL));
}

// The asm label binds this declaration to the library's own symbol, so the test reads and changes
// the real variable under a different C++ name.
extern "C" bool T_collation_standard __asm__("ZN_collation_standard");
extern "C" U32 T_collation_ix __asm__("ZN_collation_ix");

TEST_F(SvEdit, CollationTransformIsCached)
{
    const bool saved = T_collation_standard;
    // The transform and the locale comparison are exercised with the standard collation switched
    // off; the old setting is put back at the end because the variable is global.
    T_collation_standard = false;
    SV *a = ct_pv("apple");
    STRLEN len;
    char *x1 = Zarn_sv_collxfrm(a, &len);
    ASSERT_NE(x1, nullptr);
    EXPECT_GT(len, 0u);
    MAGIC *mg = Zarn_mg_find(a, ZARN_MAGIC_collxfrm);
    ASSERT_NE(mg, nullptr);
    // The cached data begins with the collation number it was made under, followed by the
    // transformed string. That stamp is how a stale entry is recognised.
    EXPECT_EQ(*(U32 *)mg->mg_ptr, T_collation_ix);
    EXPECT_EQ(Zarn_sv_collxfrm(a, &len), x1);   /* cached */
    T_collation_ix++;                            /* the locale changed */
    // The stamp no longer matches, so the transform is made again. The same magic record is
    // updated, which is why mg can still be used here without a new lookup.
    Zarn_sv_collxfrm(a, &len);
    EXPECT_EQ(*(U32 *)mg->mg_ptr, T_collation_ix);
    /* strings the transform calls equal still get the byte order */
    EXPECT_EQ(Zarn_sv_cmp_locale(ct_pv("apple"), ct_pv("banana")), -1);
    EXPECT_EQ(Zarn_sv_cmp_locale(ct_pv("b"), ct_pv("a")), 1);
    EXPECT_EQ(Zarn_sv_cmp_locale(ct_pv(""), ct_pv("a")), -1);
    EXPECT_EQ(Zarn_sv_cmp_locale(ct_pv("same"), ct_pv("same")), 0);
    T_collation_standard = saved;
}

/* ---- increment and decrement ---- */

TEST_F(SvEdit, MagicStringIncrement)
{
    // The pattern is letters followed by digits. Each position wraps within its own class and
    // carries left, and a carry out of the front adds a character of the first one's class. In
    // "zz99" both nines become 0 and both letters a, then another a is put in front: "aaa00".
    struct { const char *from; const char *to; } cases[] = {
        {"Az", "Ba"}, {"zz", "aaa"}, {"a9", "b0"}, {"Zz", "AAa"}, {"zz99", "aaa00"},
        {"99", "100"}, {"a", "b"}, {"Zz9", "AAa0"}, {"9", "10"}, {"aZ", "bA"},
    };
    for (auto &c : cases) {
        SV *sv = ct_pv(c.from);
        Zarn_sv_inc(sv);
        EXPECT_TRUE(SvPOK(sv)) << c.from;
        EXPECT_EQ(ct_string(sv), c.to) << c.from;
    }
    /* not a pattern: numeric */
    struct { const char *from; NV to; } nums[] = {{"9z", 10.0}, {"a.b", 1.0}, {"1.5", 2.5}};
    for (auto &c : nums) {
        SV *sv = ct_pv(c.from);
        Zarn_sv_inc(sv);
        EXPECT_FALSE(SvPOK(sv)) << c.from;
        EXPECT_TRUE(SvNOK(sv)) << c.from;
        EXPECT_EQ(SvNVX(sv), c.to) << c.from;
    }
    SV *empty = ct_pv("");
    Zarn_sv_inc(empty);
    EXPECT_TRUE(SvIOK(empty));
    EXPECT_EQ(SvIVX(empty), 1);
    SV *undef = mortal(Zarn_newSV(0));
    Zarn_sv_inc(undef);
    EXPECT_EQ(SvTYPE(undef), SVt_IV);
    EXPECT_EQ(SvIVX(undef), 1);
    Zarn_sv_inc(NULL);

    /* a shared key is copied before it changes */
    SV *key = mortal(Zarn_newSVpvn_share("inckey", 6, 0));
    HEK *hek = SvSHARED_HEK_FROM_PV(SvPVX(key));
    SV *copy = mortal(Zarn_newSVhek(hek));
    // Taken after the copy was made, so it includes the copy's use. The increment gives that use
    // back, hence one fewer below, while the original key keeps its text.
    const Size_t uses = ct_hek_refcount(hek);
    Zarn_sv_inc(copy);
    EXPECT_EQ(ct_string(copy), "inckez");
    EXPECT_EQ(ct_hek_refcount(hek), uses - 1);
    EXPECT_EQ(ct_string(key), "inckey");
}

TEST_F(SvEdit, NoMagicDecrement)
{
    // Decrement has no letter pattern, so "aa" and "Ba" count as 0 and give -1. The empty string
    // ends as a double here, unlike in the increment, where it becomes an integer.
    struct { const char *from; NV to; } cases[] = {{"aa", -1.0}, {"", -1.0}, {"Ba", -1.0}};
    for (auto &c : cases) {
        SV *sv = ct_pv(c.from);
        Zarn_sv_dec(sv);
        EXPECT_FALSE(SvPOK(sv)) << c.from;
        EXPECT_TRUE(SvNOK(sv)) << c.from;
        EXPECT_EQ(SvNVX(sv), c.to) << c.from;
    }
    // A string that is wholly an integer takes the integer path and keeps an integer result.
    SV *n = ct_pv("10");
    Zarn_sv_dec(n);
    EXPECT_TRUE(SvIOK(n));
    EXPECT_EQ(SvIVX(n), 9);
    SV *undef = mortal(Zarn_newSV(0));
    Zarn_sv_dec(undef);
    EXPECT_EQ(SvIVX(undef), -1);
}

TEST_F(SvEdit, IntegerLimits)
{
    // One past the signed maximum, 2147483647, still fits in the unsigned range, so the value
    // switches to unsigned instead of wrapping. Only beyond 4294967295, or below the signed
    // minimum, does it turn into a double.
    SV *sv = mortal(Zarn_newSViv(IV_MAX));
    Zarn_sv_inc(sv);
    EXPECT_TRUE(SvIsUV(sv));
    EXPECT_EQ(SvUVX(sv), 2147483648u);
    Zarn_sv_dec(sv);
    EXPECT_EQ(SvUVX(sv), 2147483647u);

    SV *u = mortal(Zarn_newSVuv(UV_MAX));
    Zarn_sv_inc(u);
    EXPECT_TRUE(SvNOK(u));
    EXPECT_FALSE(SvIOK(u));
    EXPECT_EQ(SvNVX(u), 4294967296.0);

    SV *m = mortal(Zarn_newSViv(IV_MIN));
    Zarn_sv_dec(m);
    EXPECT_TRUE(SvNOK(m));
    EXPECT_EQ(SvNVX(m), -2147483649.0);

    SV *z = mortal(Zarn_newSVuv(0));
    // The unsigned flag is forced on a zero to reach the case where a decrement leaves the
    // unsigned range. The flag must go with it, or -1 would read as 4294967295.
    SvIsUV_on(z);
    Zarn_sv_dec(z);
    EXPECT_FALSE(SvIsUV(z));
    EXPECT_EQ(SvIVX(z), -1);

    // This is 2 to the 53rd. The next integer has no double of its own, and the sum rounds back to
    // the same value.
    SV *big = mortal(Zarn_newSVnv(9007199254740992.0));
    Zarn_sv_inc(big);
    EXPECT_EQ(SvNVX(big), 9007199254740992.0);   /* below the double's precision */

    /* an integral double becomes an integer first */
    SV *d = mortal(Zarn_newSVnv(3.0));
    Zarn_sv_inc(d);
    EXPECT_TRUE(SvIOK(d));
    EXPECT_EQ(SvIVX(d), 4);
    SV *f = mortal(Zarn_newSVnv(0.5));
    Zarn_sv_inc(f);
    EXPECT_EQ(SvNVX(f), 1.5);
}

TEST_F(SvEdit, IncrementOfAReference)
{
    SV *target = mortal(Zarn_newSViv(1));
    SV *ref = mortal(Zarn_newRV(target));
    // Read before the increment, since the scalar stops being a reference and keeps only the
    // number, one above the target's address.
    const IV addr = PTR2IV(target);
    Zarn_sv_inc(ref);
    EXPECT_FALSE(SvROK(ref));
    EXPECT_EQ(SvIVX(ref), addr + 1);
}

} // namespace

namespace {

class SvReset : public ::testing::Test {
protected:
    void SetUp() override
    {
        ct_init();
        // The root stash is created once and survives the tests, and the globs made below it do
        // too. Name lookups start from it, so it has to exist before the first call to glob().
        if (!ZN_defstash) {
            ZN_defstash = Zarn_newHV();
            Zarn_hv_name_set(ZN_defstash, "main", 4, 0);
        }
        SAVETMPS;
    }
    void TearDown() override { FREETMPS; }
};

// GV_ADD creates a missing glob, so a null result means failure and not an unknown name.
GV *glob(const char *name)
{
    return Zarn_gv_fetchpvn_flags(name, strlen(name), GV_ADD, SVt_PV);
}

TEST_F(SvReset, ClearsVariablesByFirstLetter)
{
    GV *abc = glob("Rst::abc");
    GV *bcd = glob("Rst::bcd");
    GV *cx = glob("Rst::cx");
    GV *dz = glob("Rst::dz");
    ASSERT_TRUE(abc && bcd && cx && dz);
    HV *stash = GvSTASH(abc);
    ASSERT_NE(stash, nullptr);
    Zarn_sv_setpvn(GvSVn(abc), "value", 5);
    Zarn_av_push(GvAVn(bcd), Zarn_newSViv(1));
    Zarn_hv_store(GvHVn(cx), "k", 1, Zarn_newSViv(1), 0);
    Zarn_sv_setiv(GvSVn(dz), 4);
    // Still writable at this point, so the first reset clears it along with the hash of the same
    // glob. It is made read-only only for the second reset.
    SV *ro = GvSVn(cx);
    Zarn_sv_setiv(ro, 8);

    // The range takes in names starting with a, b or c. Scalars become undefined while arrays and
    // hashes are emptied, and the containers stay in place in their globs.
    Zarn_sv_reset("a-c", stash);
    EXPECT_FALSE(SvOK(GvSV(abc)));
    EXPECT_EQ(SvCUR(GvSV(abc)), 0u);
    EXPECT_EQ(AvFILLp(GvAV(bcd)), -1);
    EXPECT_EQ(HvTOTALKEYS(GvHV(cx)), 0);
    EXPECT_FALSE(SvOK(ro));
    EXPECT_EQ(SvIVX(GvSV(dz)), 4);   /* d is outside the range */

    /* a read-only scalar is skipped, and so is the rest of its glob */
    Zarn_hv_store(GvHVn(cx), "k", 1, Zarn_newSViv(1), 0);
    SvREADONLY_on(GvSV(cx));
    Zarn_sv_reset("c", stash);
    EXPECT_EQ(HvTOTALKEYS(GvHV(cx)), 1);
    SvREADONLY_off(GvSV(cx));

    /* a trailing "-" is a letter of its own, never an open range */
    Zarn_sv_reset("d-", stash);
    EXPECT_FALSE(SvOK(GvSV(dz)));
    Zarn_sv_reset("x", NULL);
}

TEST_F(SvReset, GlobAssignmentPaths)
{
    GV *g = glob("Rst::gg");
    GV *other = glob("Rst::other");
    ASSERT_TRUE(g && other);
    Zarn_sv_setiv(GvSVn(other), 77);

    /* a glob into a plain scalar makes a fake glob sharing the body */
    SV *s = Zarn_sv_2mortal(Zarn_newSV(0));
    Zarn_sv_setsv_flags(s, (SV *)g, SV_INTERNAL_ASSIGN);
    EXPECT_TRUE(isGV_with_GP(s));
    EXPECT_TRUE(SvFAKE(s));
    // Both heads point to the same body, so the slots are shared and not copied.
    EXPECT_EQ(GvGP((GV *)s), GvGP(g));
    /* a number afterwards turns it back into a plain scalar */
    Zarn_sv_setsv_flags(s, Zarn_sv_2mortal(Zarn_newSViv(5)), SV_INTERNAL_ASSIGN);
    EXPECT_FALSE(isGV_with_GP(s));
    EXPECT_TRUE(SvIOK(s));
    EXPECT_EQ(SvIVX(s), 5);

    /* a string into a glob aliases the glob of that name */
    Zarn_sv_setsv_flags((SV *)g, ct_pv("Rst::other"), SV_INTERNAL_ASSIGN);
    EXPECT_TRUE(isGV_with_GP(g));
    EXPECT_EQ(GvGP(g), GvGP(other));
    EXPECT_EQ(SvIVX(GvSV(g)), 77);

    /* a reference to a scalar into a glob replaces its scalar slot */
    SV *target = Zarn_newSViv(3);
    // The temporary reference owns the target's only count and goes away at FREETMPS, so the glob
    // slot has to hold a count of its own.
    Zarn_sv_setsv_flags((SV *)g, Zarn_sv_2mortal(Zarn_newRV_noinc(target)), SV_INTERNAL_ASSIGN);
    EXPECT_EQ(GvSV(g), target);

}

TEST_F(SvReset, NumberIntoAGlobAliasesTheGlobOfThatName)
{
    GV *g = glob("Rst::five");
    // Fetched beforehand so that there is a body to compare with. The number 5 is turned into the
    // name "5" first, just as a string would be used.
    GV *named = Zarn_gv_fetchpvn_flags("5", 1, GV_ADD, SVt_PV);
    ASSERT_TRUE(g && named);
    Zarn_sv_setsv_flags((SV *)g, Zarn_sv_2mortal(Zarn_newSViv(5)), SV_INTERNAL_ASSIGN);
    EXPECT_TRUE(isGV_with_GP(g));
    EXPECT_EQ(GvGP(g), GvGP(named));
}

TEST_F(SvReset, UndefiningAStashAnonymisesItsSubs)
{
    HV *stash = Zarn_gv_stashpvn("Gone", 4, GV_ADD);
    ASSERT_NE(stash, nullptr);
    GV *gv = Zarn_gv_fetchpvn_flags("Gone::f", 7, GV_ADD, SVt_PVCV);
    ASSERT_NE(gv, nullptr);
    CV *cv = (CV *)Zarn_newSV_type(SVt_PVCV);
    // The sub and its glob are linked by hand in both directions: the glob's code slot owns the
    // sub, and the sub points back at its glob.
    GvCV(gv) = cv;
    CvGV(cv) = gv;
    // Undefining the stash frees the glob and with it the glob's count on the sub. Without this
    // extra one the checks below would read a freed sub.
    SvREFCNT_inc(cv);   /* survives the stash */
    if (!ZN_stashcache)
        ZN_stashcache = Zarn_newHV();
    // A cache entry under the package's name must not outlive the name, or later lookups would
    // still find the emptied stash.
    Zarn_hv_store(ZN_stashcache, "Gone", 4, Zarn_newSViv(1), 0);

    Zarn_hv_undef(stash);
    EXPECT_EQ(HvNAME_get(stash), nullptr);
    EXPECT_FALSE(Zarn_hv_exists(ZN_stashcache, "Gone", 4));
    EXPECT_TRUE(CvANON(cv));
    // The old glob is gone, so the back pointer must have been moved to a replacement, named
    // __ANON__ in a package of the same name, and not left dangling.
    ASSERT_NE(CvGV(cv), nullptr);
    EXPECT_EQ(std::string(GvNAME(CvGV(cv))), "__ANON__");
    EXPECT_EQ(std::string(HvNAME_get(GvSTASH(CvGV(cv)))), "__ANON__");
}

TEST_F(SvReset, CodeValueOfAValue)
{
    // The outputs start as non-null junk, so finding null afterwards shows that the call really
    // wrote them.
    HV *st = (HV *)1;
    GV *gvp = (GV *)1;
    EXPECT_EQ(Zarn_sv_2cv(NULL, &st, &gvp, 0), nullptr);
    EXPECT_EQ(st, nullptr);
    EXPECT_EQ(gvp, nullptr);
    SV *av = Zarn_sv_2mortal((SV *)Zarn_newAV());
    // An array yields null without an error, whereas a reference to something that is not code
    // croaks further down.
    EXPECT_EQ(Zarn_sv_2cv(av, &st, &gvp, 0), nullptr);
    SV *cv = Zarn_sv_2mortal(Zarn_newSV_type(SVt_PVCV));
    EXPECT_EQ(Zarn_sv_2cv(cv, &st, &gvp, 0), (CV *)cv);
    SV *ref = Zarn_sv_2mortal(Zarn_newRV(cv));
    EXPECT_EQ(Zarn_sv_2cv(ref, &st, &gvp, 0), (CV *)cv);
    EXPECT_EQ(gvp, nullptr);
    SV *notcode = Zarn_sv_2mortal(Zarn_newRV(Zarn_sv_2mortal(Zarn_newSViv(1))));
    std::string msg;
    EXPECT_TRUE(ct_croaks([&] { Zarn_sv_2cv(notcode, &st, &gvp, 0); }, &msg));
    if (!msg.empty()) {
        EXPECT_EQ(msg.rfind("Not a subroutine reference", 0), 0u) << msg;
    }
    /* a name of no sub, without create */
    EXPECT_EQ(Zarn_sv_2cv(ct_pv("Rst::nosuch"), &st, &gvp, 0), nullptr);
}

} // namespace

/* ---- plain byte-string helpers ---- */

namespace {

TEST(StrHelpers, Delimcpy)
{
    const char src[] = "a\\:b:c";
    char buf[16];
    I32 len = -1;
    memset(buf, 'Z', sizeof buf);
    // The source is the six bytes a, \, :, b, :, c. The escaped colon is copied without its
    // backslash, copying stops at the bare colon at index 4, and the length is 3.
    const char *stop = Zarn_delimcpy(buf, buf + sizeof buf, src, src + 6, ':', &len);
    EXPECT_STREQ(buf, "a:b");
    EXPECT_EQ(len, 3);
    EXPECT_EQ(stop, src + 4);

    /* a full destination: what fits, no NUL, the whole length */
    char small[4];
    memset(small, 'Z', sizeof small);
    // Only two bytes fit, so "a:" is written and the third byte keeps its filler. The length still
    // reports the 3 that were needed, which lets a caller detect truncation by comparing it with
    // the size.
    Zarn_delimcpy(small, small + 2, src, src + 6, ':', &len);
    EXPECT_EQ(std::string(small, 3), "a:Z");
    EXPECT_EQ(len, 3);

    /* other escapes keep their backslash; no delimiter runs to the end */
    const char esc[] = "x\\ny";
    stop = Zarn_delimcpy(buf, buf + sizeof buf, esc, esc + 4, ':', &len);
    EXPECT_STREQ(buf, "x\\ny");
    EXPECT_EQ(len, 4);
    EXPECT_EQ(stop, esc + 4);

    /* a trailing backslash is an ordinary byte and nothing past the end
     * is read */
    const char tail[] = {'a', '\\', ':'};
    stop = Zarn_delimcpy(buf, buf + sizeof buf, tail, tail + 2, ':', &len);
    EXPECT_STREQ(buf, "a\\");
    EXPECT_EQ(len, 2);
    EXPECT_EQ(stop, tail + 2);
}

TEST(StrHelpers, Searches)
{
    const char big[] = "abcabcab";
    EXPECT_EQ(Zarn_instr(big, "cab"), big + 2);
    EXPECT_EQ(Zarn_instr(big, ""), big);
    EXPECT_EQ(Zarn_instr(big, NULL), big);
    EXPECT_EQ(Zarn_instr(big, "abd"), nullptr);
    EXPECT_EQ(Zarn_instr(big, "cabx"), nullptr);   /* big ends inside */

    const char *const end = big + 8;
    // Offsets of the first and last match, with -1 for none. "ab" occurs at 0, 3 and 6; the
    // nine-byte pattern is longer than the text and must fail without reading past its end.
    struct { const char *little; ptrdiff_t first; ptrdiff_t last; } cases[] = {
        {"ab", 0, 6}, {"cab", 2, 5}, {"b", 1, 7}, {"abcabcab", 0, 0}, {"abcabcabc", -1, -1},
        {"x", -1, -1},
    };
    for (auto &c : cases) {
        const char *const lend = c.little + strlen(c.little);
        const char *f = Zarn_ninstr(big, end, c.little, lend);
        const char *l = Zarn_rninstr(big, end, c.little, lend);
        EXPECT_EQ(f ? f - big : -1, c.first) << c.little;
        EXPECT_EQ(l ? l - big : -1, c.last) << c.little;
    }
    const char *const e = "";
    // An empty pattern matches at every position, so the forward search returns the start and the
    // backward one the end.
    EXPECT_EQ(Zarn_ninstr(big, end, e, e), big);
    EXPECT_EQ(Zarn_rninstr(big, end, e, e), end);
    /* byte ranges may hold NULs */
    const char nul[] = {'a', 0, 'b', 0, 'b'};
    const char pat[] = {0, 'b'};
    EXPECT_EQ(Zarn_ninstr(nul, nul + 5, pat, pat + 2), nul + 1);
    EXPECT_EQ(Zarn_rninstr(nul, nul + 5, pat, pat + 2), nul + 3);
}

TEST(StrHelpers, Ibcmp)
{
    EXPECT_EQ(Zarn_ibcmp("ABC", "abd", 2), 0);
    // The result only tells equal from different: 1 here does not mean that the first string sorts
    // later.
    EXPECT_EQ(Zarn_ibcmp("ABC", "abd", 3), 1);
    EXPECT_EQ(Zarn_ibcmp("x", "y", 0), 0);
    // These pairs differ by 0x20, just as upper and lower case letters do, so folding by that bit
    // alone would wrongly make them equal. The next check shows that bytes above ASCII are not
    // folded either.
    EXPECT_EQ(Zarn_ibcmp("[@", "{`", 2), 1);   /* only letters fold */
    EXPECT_EQ(Zarn_ibcmp("\xe9", "\xc9", 1), 1);
    EXPECT_EQ(Zarn_ibcmp_locale("Zz", "zZ", 2), 0);
}

} // namespace

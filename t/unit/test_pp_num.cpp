// The numeric ops run on a prepared stack: operands pushed, the op's run
// function called, the result read back with its numeric kind (an exact
// IV, a UV, a double or a string).
#include "opbuilder_support.h"
#include <gtest/gtest.h>
#include <math.h>
#include <string>

// Checks the arithmetic, comparison, shift, bitwise, math, base-conversion and overload behaviour
// of a Perl-style interpreter by calling op functions directly. Operands are written in a short
// text notation: val turns the text into scalars, mkop builds an op with a pad target, run pushes
// the scalars and calls the op, and show turns the result back into text to compare. bin and un
// wrap that path for two operands and one, and run_die covers ops that are expected to die. The
// stack pointer, the current op and the pad are interpreter globals, so the fixture's fresh setup
// has to come before the first mkop, and the ops stay allocated until teardown.
extern "C" bool ZN_srand_called;
extern "C" I32 ZN_amagic_generation;

namespace {

// An overloaded class written as native subs: each method records how it
// was called (the swapped argument: "1" swapped, "" not, undef for an
// assignment form) and answers 99.
std::string ov_called;

// One body serves every key registered in ov_object, so the log shows the form of the call but not
// which operator made it. Entries are appended, so a test clears ov_called before the call it
// wants to observe.
extern "C" void XS_Ov_method(CV *cv)
{
    dXSARGS;
    (void)cv;
    // With fewer than three arguments there is no swapped flag to read. Undef stands in for it,
    // and such a call is logged as "assign;".
    SV *swapped = items > 2 ? ST(2) : &ZN_sv_undef;
    ov_called += SvOK(swapped) ? (SvTRUE(swapped) ? "swapped;" : "plain;") : "assign;";
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(99));
    XSRETURN(1);
}

// Returns a new blessed reference on each call, while the static flag lets the method registration
// happen only once per process.
SV *ov_object()
{
    static bool made;
    if (!made) {
        made = true;
        Zarn_newXS("Ov::()", XS_Ov_method, __FILE__);
        for (const char *m : {"Ov::(+", "Ov::(==", "Ov::(neg", "Ov::(abs", "Ov::(<<"})
            Zarn_newXS(m, XS_Ov_method, __FILE__);
    }
    // Raised on every call and before the bless, so that overload tables cached under the older
    // generation are looked up again with the methods registered above.
    ZN_amagic_generation++;
    HV *stash = Zarn_gv_stashpvn("Ov", 2, GV_ADD);
    // The _noinc form hands the only reference count of the new integer to the reference, so
    // nothing has to be released here.
    return Zarn_sv_bless(Zarn_newRV_noinc(Zarn_newSViv(1)), stash);
}

} // namespace

namespace {

// A value from a short notation: "i:5" IV, "u:4294967295" UV, "n:1.5" double,
// "s:abc" byte string, "U:..." UTF-8 string, "undef".
SV *val(const std::string &note)
{
    // Tested before the split below, because "undef" has no two-character tag to cut off.
    if (note == "undef")
        return Zarn_newSV(0);
    // A note needs at least its two tag characters, since substr throws std::out_of_range on a
    // shorter one. A bare "s:" is valid and leaves an empty body.
    const std::string body = note.substr(2);
    switch (note[0]) {
    case 'i': return Zarn_newSViv((IV)strtoll(body.c_str(), NULL, 10));
    case 'u': return Zarn_newSVuv((UV)strtoull(body.c_str(), NULL, 10));
    // strtod also reads "nan", "inf" and "-0.0", which the tables use for the special doubles.
    case 'n': return Zarn_newSVnv(strtod(body.c_str(), NULL));
    case 's': return Zarn_newSVpvn(body.data(), body.size());
    case 'U': {
        SV *sv = Zarn_newSVpvn(body.data(), body.size());
        // Only the flag is set and the bytes stay as written, so a test can also build malformed
        // UTF-8 this way.
        SvUTF8_on(sv);
        return sv;
    }
    }
    // An unknown tag marks the test as failed but does not stop it; the caller goes on with an
    // undefined value.
    ADD_FAILURE() << "bad notation " << note;
    return Zarn_newSV(0);
}

std::string hexbytes(const char *p, STRLEN n)
{
    std::string out;
    char buf[4];
    for (STRLEN i = 0; i < n; i++) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed: 0xe9
        // would otherwise print as "fff" in this four-byte buffer instead of "e9".
        snprintf(buf, sizeof buf, "%02x", (unsigned char)p[i]);
        out += buf;
    }
    return out;
}

// The kind and value of a result, in the notation above; doubles with
// %.17g, strings as they are ("x:" and hex for non-printable bytes).
std::string show(SV *sv)
{
    // The shared true and false values are recognised by address before any flag is read. That is
    // how "yes" differs from an ordinary 1, which shows as "i:1".
    if (sv == &ZN_sv_yes)
        return "yes";
    if (sv == &ZN_sv_no)
        return "no";
    if (sv == &ZN_sv_undef || !SvOK(sv))
        return "undef";
    const U32 f = SvFLAGS(sv);
    char buf[64];
    // The order of the flag tests matters: a scalar that is both a string and an integer shows as
    // the integer. A stale integer flag on a string result therefore becomes visible as a wrong
    // kind.
    if (f & SVf_IOK) {
        if (f & SVf_IVisUV)
            snprintf(buf, sizeof buf, "u:%lu", (unsigned long)SvUVX(sv));
        else
            snprintf(buf, sizeof buf, "i:%ld", (long)SvIVX(sv));
        return buf;
    }
    if (f & SVf_NOK) {
        // Seventeen significant digits tell any two different doubles apart, so comparing the text
        // is as strict as comparing the values. Negative zero prints as "-0".
        snprintf(buf, sizeof buf, "n:%.17g", SvNVX(sv));
        return buf;
    }
    if (f & SVf_POK) {
        std::string s(SvPVX(sv), SvCUR(sv));
        bool printable = true;
        for (unsigned char c : s)
            printable = printable && c >= 0x20 && c < 0x7f;
        // The capital letter keeps the UTF-8 flag visible in the hex form too. An empty string
        // passes the loop as printable and shows as "s:" or "U:".
        if (!printable)
            return std::string(SvUTF8(sv) ? "X:" : "x:") + hexbytes(SvPVX(sv), SvCUR(sv));
        return std::string(SvUTF8(sv) ? "U:" : "s:") + s;
    }
    // Reached by a defined value with none of the three public flags, such as a plain reference.
    return "?";
}

// The ops a test made, freed when it ends (their pad targets go with the
// test's pad).
static std::vector<OP *> made_ops;

static void free_made_ops()
{
    for (OP *o : made_ops)
        Zarn_safesysfree(o);
    // Emptied after the frees, so the next teardown cannot free the same ops again.
    made_ops.clear();
}

// An op of the type with a pad target, as the builder leaves it.
OP *mkop(I32 type, U8 flags = 0, U8 priv = 0)
{
    // The block is zeroed, so every field not set below starts as zero or null. It has the size of
    // a LISTOP, which leaves room for an op function that reads more than the base OP fields.
    OP *o = (OP *)Zarn_safesyscalloc(1, sizeof(LISTOP));
    made_ops.push_back(o);
    o->op_type = type;
    o->op_ppaddr = ZN_ppaddr[type];
    o->op_flags = flags;
    o->op_private = priv;
    // The target is a slot number in the current pad, so a pad must exist before this call. Tests
    // reach the scalar itself as ZN_curpad[o->op_targ].
    o->op_targ = Zarn_pad_alloc(type, SVs_PADTMP);
    return o;
}

// Runs o on the values pushed; returns the one value it leaves.
SV *run(OP *o, std::initializer_list<SV *> args)
{
    // Remembered so that the check and the reset below work for any number of operands, including
    // none.
    SV **base = ZN_stack_sp;
    for (SV *a : args)
        *++ZN_stack_sp = a;
    // Op functions take no arguments; they find their flags, private bits and target through this
    // global, so it must be set before the call.
    ZN_op = o;
    o->op_ppaddr();
    // Whatever the operand count, one result must remain, in the slot just above the old top. Two
    // operands shrink to one, and an op without operands pushes one.
    EXPECT_EQ(ZN_stack_sp, base + 1) << ZN_op_name[o->op_type];
    SV *r = *ZN_stack_sp;
    // The stack is put back, but the returned scalar is not copied. If it is the op's own target,
    // the next run of the same op overwrites it, so callers read the value first.
    ZN_stack_sp = base;
    return r;
}

// Runs o and gives the die message, or "" when it did not die.
std::string run_die(OP *o, std::initializer_list<SV *> args)
{
    SV **base = ZN_stack_sp;
    // Cleared first, so a message from an earlier die cannot be taken for this one.
    ob_last_die.clear();
    const int ret = ob_catch([&] { (void)run(o, args); });
    // When the op dies, the reset at the end of run is never reached, so the stack pointer is
    // restored here as well.
    ZN_stack_sp = base;
    return ret ? ob_last_die : std::string();
}

// Builds a new op and new operands for each call, so no result depends on what an earlier case
// left in a target.
std::string bin(I32 type, const std::string &l, const std::string &r, U8 priv = 0)
{
    return show(run(mkop(type, 0, priv), {val(l), val(r)}));
}

// The default private value of 1 tells functions with an optional operand that one was pushed.
// Complement reads the same bit as the integer hint, so its tests pass the value explicitly.
std::string un(I32 type, const std::string &v, U8 priv = 1)
{
    return show(run(mkop(type, 0, priv), {val(v)}));
}

// An op or pad slot belongs to one test: each test begins with a fresh interpreter state and ends
// by freeing its ops.
class PpNum : public ::testing::Test {
protected:
    void SetUp() override
    {
        ob_fresh();
    }
    void TearDown() override { free_made_ops(); }
};

// One table row: the op type, both operands in the notation of val, and the expected result in the
// notation of show.
struct BinCase {
    I32 type;
    const char *l, *r, *want;
};

// The private bits apply to the whole table, so cases with and without the integer hint need
// separate tables.
void check_table(const BinCase *cases, size_t n, U8 priv = 0)
{
    for (size_t i = 0; i < n; i++) {
        const BinCase &c = cases[i];
        EXPECT_EQ(bin(c.type, c.l, c.r, priv), c.want)
            << ZN_op_name[c.type] << "(" << c.l << ", " << c.r << ")";
    }
}

// ---- arithmetic ----

TEST_F(PpNum, IntegersStayExactAcrossIvAndUvAndOverflowToDoubles)
{
    // IV and UV are 32 bits wide here. 2147483647 + 1 no longer fits an IV but fits a UV, while
    // 4294967295 + 1 fits neither and becomes a double. Likewise 65535 * 65537 is 4294967295 and
    // stays exact, but 65536 * 65536 is one more and does not. Division gives a double even when
    // it comes out even, as 6 / 3 does.
    static const BinCase cases[] = {
        {OP_ADD, "i:2147483647", "i:1", "u:2147483648"},
        {OP_ADD, "u:4294967295", "i:1", "n:4294967296"},
        {OP_ADD, "i:-2147483648", "i:-1", "n:-2147483649"},
        {OP_ADD, "u:4294967295", "i:-1", "u:4294967294"},
        {OP_ADD, "s:10", "s:20", "i:30"},
        {OP_ADD, "n:1.5", "n:1.5", "n:3"},
        {OP_ADD, "n:1e10", "i:1", "n:10000000001"},
        {OP_ADD, "n:3", "i:4", "i:7"},                      // an exact double joins the integers
        {OP_SUBTRACT, "i:-2147483647", "i:1", "i:-2147483648"},
        {OP_SUBTRACT, "i:-2147483648", "i:1", "n:-2147483649"},
        {OP_SUBTRACT, "u:2147483648", "u:4294967295", "i:-2147483647"},
        {OP_SUBTRACT, "i:0", "u:4294967295", "n:-4294967295"},
        {OP_SUBTRACT, "u:4294967295", "i:-1", "n:4294967296"},
        {OP_SUBTRACT, "i:5", "i:7", "i:-2"},
        {OP_MULTIPLY, "i:65536", "i:65536", "n:4294967296"},
        {OP_MULTIPLY, "i:65535", "i:65537", "u:4294967295"},
        {OP_MULTIPLY, "i:-65536", "i:32768", "i:-2147483648"},
        {OP_MULTIPLY, "i:-65536", "i:32769", "n:-2147549184"},
        {OP_MULTIPLY, "i:-7", "i:-6", "i:42"},
        {OP_MULTIPLY, "i:100000", "i:100000", "n:10000000000"},
        {OP_MULTIPLY, "u:4294967295", "u:4294967295", "n:1.8446744065119617e+19"},
        {OP_MULTIPLY, "i:70000", "i:-3", "i:-210000"},
        {OP_DIVIDE, "i:7", "i:2", "n:3.5"},
        {OP_DIVIDE, "i:6", "i:3", "n:2"},
        {OP_DIVIDE, "i:-7", "i:2", "n:-3.5"},
    };
    check_table(cases, sizeof cases / sizeof cases[0]);
}

// Every pair of boundary integers against exact 64-bit arithmetic: the
// result is an IV, a UV or the double of the exact value, by range.
TEST_F(PpNum, IntegerPathsAgreeWithExactArithmeticAtTheBoundaries)
{
    // The values sit around zero, the 16-bit halves, the signed limit and the unsigned limit, and
    // the loops try all 225 ordered pairs. The lowest one is written as a subtraction because
    // 2147483648 does not fit an int.
    const int64_t edges[] = {-2147483647 - 1, -2147483647, -65537, -65536, -1, 0, 1, 2,
                             65535, 65536, 65537, 2147483647, 2147483648LL, 4294967294LL,
                             4294967295LL};
    auto notation = [](int64_t v) {
        return (v > 2147483647 ? "u:" : "i:") + std::to_string(v);
    };
    // Takes sign and magnitude apart because the largest product, 4294967295 squared, fits an
    // unsigned 64-bit integer but not a signed one. The negative limit is one larger than the
    // positive: 2147483648 is still an IV with a minus sign.
    auto expect_of = [](bool neg, uint64_t mag) {
        char buf[64];
        if (!neg && mag <= 2147483647ULL)
            snprintf(buf, sizeof buf, "i:%lld", (long long)mag);
        else if (!neg && mag <= 4294967295ULL)
            snprintf(buf, sizeof buf, "u:%llu", (unsigned long long)mag);
        else if (neg && mag <= 2147483648ULL)
            snprintf(buf, sizeof buf, "i:-%llu", (unsigned long long)mag);
        else
            snprintf(buf, sizeof buf, "n:%.17g", neg ? -(double)mag : (double)mag);
        // A product such as -1 * 0 arrives with neg set and a zero magnitude, and the branch above
        // has written "i:-0". An integer zero has no sign, so the text is replaced.
        if (neg && mag == 0)
            snprintf(buf, sizeof buf, "i:0");
        return std::string(buf);
    };
    // Subtracting from zero in unsigned arithmetic gives the magnitude without negating a signed
    // value.
    auto of_i64 = [&](int64_t v) { return expect_of(v < 0, v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v); };
    for (int64_t a : edges) {
        for (int64_t b : edges) {
            const std::string l = notation(a), r = notation(b);
            EXPECT_EQ(bin(OP_ADD, l, r), of_i64(a + b)) << a << " + " << b;
            EXPECT_EQ(bin(OP_SUBTRACT, l, r), of_i64(a - b)) << a << " - " << b;
            const uint64_t ma = a < 0 ? (uint64_t)0 - (uint64_t)a : (uint64_t)a;
            const uint64_t mb = b < 0 ? (uint64_t)0 - (uint64_t)b : (uint64_t)b;
            EXPECT_EQ(bin(OP_MULTIPLY, l, r), expect_of((a < 0) != (b < 0), ma * mb)) << a << " * " << b;
            // A zero divisor makes the op die, which would break out of this loop;
            // ZeroDivisorsDieAndLeaveTheTarget covers it.
            if (b != 0) {
                int64_t m = a % b;
                // C++ gives the remainder the sign of the dividend, but the op uses the sign of
                // the divisor. For -1 % 2, m starts as -1 and becomes 1; for 1 % -65536 it starts
                // as 1 and becomes -65535.
                if (m != 0 && (m < 0) != (b < 0))
                    m += b;
                EXPECT_EQ(bin(OP_MODULO, l, r), of_i64(m)) << a << " % " << b;
            }
            // Gives 1, 0 or -1 without subtracting the operands.
            const int c = (a > b) - (a < b);
            EXPECT_EQ(bin(OP_NCMP, l, r), "i:" + std::to_string(c)) << a << " <=> " << b;
        }
    }
}

TEST_F(PpNum, ModuloTakesTheRightSignAndTruncatesOperands)
{
    // Fractions are cut before the division, so 7.9 % 3 is 7 % 3, or 1. The kind of the result
    // follows the size of the operands too: 1e10 is beyond 32 bits, so its remainder 1 comes back
    // as a double.
    static const BinCase cases[] = {
        {OP_MODULO, "i:-7", "i:3", "i:2"},
        {OP_MODULO, "i:7", "i:-3", "i:-2"},
        {OP_MODULO, "i:-7", "i:-3", "i:-1"},
        {OP_MODULO, "i:6", "i:-3", "i:0"},
        {OP_MODULO, "n:7.9", "i:3", "i:1"},
        {OP_MODULO, "u:4294967295", "i:10", "i:5"},
        {OP_MODULO, "i:-1", "u:4294967295", "u:4294967294"},
        {OP_MODULO, "n:-2147483649", "n:-4294967295", "n:-2147483649"},
        {OP_MODULO, "n:1e10", "i:3", "n:1"},
        {OP_MODULO, "n:-1e10", "i:3", "n:2"},
    };
    check_table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(PpNum, PowKeepsExactIntegersWhereTheyFit)
{
    // The integer path is chosen by an estimate, bits of the base times the exponent, and not by
    // the real result. 3 needs 2 bits, so 3 ** 16 needs at most 32 and stays an integer. 3 ** 20
    // is estimated at 40 and becomes a double, although 3486784401 would fit a UV. 65535 ** 2 is
    // exactly at 16 x 2 = 32.
    static const BinCase cases[] = {
        {OP_POW, "i:2", "i:10", "n:1024"},                 // a power of two: a double
        {OP_POW, "i:3", "i:16", "i:43046721"},
        {OP_POW, "i:3", "i:20", "n:3486784401"},           // 2 bits x 20 > 32
        {OP_POW, "i:3", "i:-1", "n:0.33333333333333331"},
        {OP_POW, "i:-3", "i:3", "i:-27"},
        {OP_POW, "i:-3", "i:2", "i:9"},
        {OP_POW, "i:0", "i:0", "n:1"},
        {OP_POW, "i:-2", "i:31", "n:-2147483648"},
        {OP_POW, "i:65535", "i:2", "u:4294836225"},
        {OP_POW, "i:3", "u:2147483648", "n:inf"},
        {OP_POW, "n:2.5", "i:2", "n:6.25"},
    };
    check_table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(PpNum, IntegerVariantsWrapAndTruncate)
{
    // Results keep only the low 32 bits, read as signed: 65536 * 65537 is 4294967296 + 65536,
    // which leaves 65536. Division cuts toward zero and the remainder follows the dividend, unlike
    // the plain modulo. The lowest integer divided by -1 needs its own rows, because its true
    // quotient does not fit an IV.
    static const BinCase cases[] = {
        {OP_I_ADD, "i:2147483647", "i:1", "i:-2147483648"},
        {OP_I_SUBTRACT, "i:-2147483648", "i:1", "i:2147483647"},
        {OP_I_MULTIPLY, "i:65536", "i:65537", "i:65536"},
        {OP_I_DIVIDE, "i:-7", "i:2", "i:-3"},
        {OP_I_DIVIDE, "i:-2147483648", "i:-1", "i:-2147483648"},
        {OP_I_DIVIDE, "n:7.9", "n:2.5", "i:3"},
        {OP_I_MODULO, "i:-7", "i:3", "i:-1"},
        {OP_I_MODULO, "i:7", "i:-1", "i:0"},
        {OP_I_MODULO, "i:-2147483648", "i:-1", "i:0"},
        {OP_I_ADD, "u:4294967295", "i:1", "i:0"},
    };
    check_table(cases, sizeof cases / sizeof cases[0]);
    // The lowest integer has no positive counterpart in 32 bits, so negating it wraps back to
    // itself.
    EXPECT_EQ(un(OP_I_NEGATE, "i:-2147483648"), "i:-2147483648");
    EXPECT_EQ(un(OP_I_NEGATE, "n:2.9"), "i:-2");
}

TEST_F(PpNum, ZeroDivisorsDieAndLeaveTheTarget)
{
    struct {
        I32 type;
        const char *l, *r, *msg;
    } cases[] = {
        {OP_DIVIDE, "i:1", "i:0", "Illegal division by zero"},
        {OP_DIVIDE, "i:1", "n:-0.0", "Illegal division by zero"},
        {OP_DIVIDE, "i:1", "s:0.0", "Illegal division by zero"},
        {OP_MODULO, "i:5", "n:0.5", "Illegal modulus zero"},
        {OP_MODULO, "n:1e20", "i:0", "Illegal modulus zero"},
        {OP_I_DIVIDE, "i:1", "i:0", "Illegal division by zero"},
        {OP_I_MODULO, "i:1", "i:0", "Illegal modulus zero"},
    };
    for (auto &c : cases) {
        OP *o = mkop(c.type);
        // A marker value in the target shows that the op dies before it stores anything; it must
        // still read 77 afterwards.
        Zarn_sv_setiv(ZN_curpad[o->op_targ], 77);
        // rfind with position 0 is a prefix test, so whatever text follows the fixed part of the
        // message is not compared. Note that a modulus of 0.5 counts as zero after truncation.
        EXPECT_EQ(run_die(o, {val(c.l), val(c.r)}).rfind(c.msg, 0), 0u) << c.l << " " << c.r;
        EXPECT_EQ(show(ZN_curpad[o->op_targ]), "i:77");
    }
    // a NaN divisor is not zero
    EXPECT_EQ(bin(OP_DIVIDE, "i:1", "n:nan"), "n:nan");
    // the integer form checks the divisor before reading the dividend
    std::string err = ob_stderr([&] { run_die(mkop(OP_I_DIVIDE), {val("undef"), val("i:0")}); });
    EXPECT_EQ(err, "");
}

TEST_F(PpNum, AssignmentFormsWriteTheLeftOperandAndSkipAnUndefinedOne)
{
    for (I32 type : {OP_ADD, OP_I_ADD, OP_SUBTRACT, OP_I_SUBTRACT}) {
        SV *x = val("undef");
        std::string err = ob_stderr([&] {
            // OPf_STACKED selects the assignment form, where the left operand takes the place of
            // the pad target. The check that follows compares addresses, not only values.
            SV *r = run(mkop(type, OPf_STACKED), {x, val("i:5")});
            EXPECT_EQ(r, x);
        });
        EXPECT_EQ(err, "") << ZN_op_name[type];
        // The skipped left operand counts as zero: 0 + 5 for the additions and 0 - 5 for the
        // subtractions.
        EXPECT_EQ(show(x), type == OP_ADD || type == OP_I_ADD ? "i:5" : "i:-5");
    }
    // the plain form reads the undefined left operand, and warns; undef
    // has no integer form, so the sum is a double
    std::string err = ob_stderr([&] { EXPECT_EQ(bin(OP_ADD, "undef", "i:5"), "n:5"); });
    EXPECT_NE(err.find("Use of uninitialized value"), std::string::npos) << err;
    // multiply has no such rule
    SV *y = val("undef");
    err = ob_stderr([&] { run(mkop(OP_MULTIPLY, OPf_STACKED), {y, val("i:5")}); });
    EXPECT_NE(err.find("uninitialized"), std::string::npos);
    // The undefined operand is read as a double zero here too, so the product is "n:0" and not
    // "i:0".
    EXPECT_EQ(show(y), "n:0");
    // a string of digits on the left becomes a number in place
    SV *s = val("s:41");
    run(mkop(OP_ADD, OPf_STACKED), {s, val("i:1")});
    EXPECT_EQ(show(s), "i:42");
}

TEST_F(PpNum, NegateOfNumbersAndStrings)
{
    // Integers change kind at the limits: 2147483648 negates into an IV, and the lowest IV into a
    // UV. A string that starts like an identifier gets a minus in front, one with a leading sign
    // has the sign swapped, and one that starts with a digit is negated as a number. The flagged
    // two-byte character counts as a letter, so its result is a minus, 2d, before c3 a9.
    struct {
        const char *in, *want;
    } cases[] = {
        {"i:5", "i:-5"},
        {"u:2147483648", "i:-2147483648"},
        {"i:-2147483648", "u:2147483648"},
        {"u:4294967295", "n:-4294967295"},
        {"n:1.5", "n:-1.5"},
        {"n:0", "n:-0"},
        {"s:foo", "s:-foo"},
        {"s:_x", "s:-_x"},
        {"s:-foo", "s:+foo"},
        {"s:+5", "s:-5"},
        {"s:-5", "s:+5"},
        {"s:5", "i:-5"},
        {"s:2.5", "n:-2.5"},
        {"U:\xc3\xa9", "X:2dc3a9"},
    };
    for (auto &c : cases)
        ob_stderr([&] { EXPECT_EQ(un(OP_NEGATE, c.in), c.want) << c.in; });
    // the same character as a byte string is not a number
    std::string err = ob_stderr([&] { EXPECT_EQ(un(OP_NEGATE, "s:\xe9"), "n:-0"); });
    EXPECT_NE(err.find("isn't numeric"), std::string::npos) << err;
}

TEST_F(PpNum, IncrementAndDecrement)
{
    // post forms return the old value; undef counts as 0 only for ++
    SV *x = val("undef");
    // The old value comes back as a defined 0, while the decrement below returns undef for the
    // same input.
    EXPECT_EQ(show(run(mkop(OP_POSTINC), {x})), "i:0");
    EXPECT_EQ(show(x), "i:1");
    SV *y = val("undef");
    EXPECT_EQ(show(run(mkop(OP_POSTDEC), {y})), "undef");
    EXPECT_EQ(show(y), "i:-1");

    // the in-place fast path drops stale private forms
    SV *z = val("s:7");
    (void)SvIV(z);
    // SvIV has cached the integer 7 beside the string "7". Dropping only the public flag leaves
    // the private one claiming that the string is still valid.
    SvFLAGS(z) &= ~SVf_POK;                  // pPOK left over
    EXPECT_EQ(run(mkop(OP_PREINC), {z}), z);
    EXPECT_EQ(show(z), "i:8");
    // After the increment the integer is 8 but the buffer still holds "7", so the private string
    // flag must be gone or a later string read could use the old text.
    EXPECT_FALSE(SvPOKp(z));

    // the edges go through the general increment
    SV *m = val("i:2147483647");
    run(mkop(OP_PREINC), {m});
    // One past the largest IV still fits a UV, but one below the lowest IV fits neither integer
    // kind, so the decrement that follows ends in a double.
    EXPECT_EQ(show(m), "u:2147483648");
    SV *n = val("i:-2147483648");
    run(mkop(OP_PREDEC), {n});
    EXPECT_EQ(show(n), "n:-2147483649");
    SV *s = val("s:az");
    run(mkop(OP_PREINC), {s});
    // A string of letters is incremented as text: z wraps to a and carries into the a before it.
    EXPECT_EQ(show(s), "s:ba");

    // aggregates and globs cannot be modified
    SV *av = (SV *)Zarn_newAV();
    EXPECT_EQ(run_die(mkop(OP_PREINC), {av}).rfind("Modification of a read-only value attempted", 0), 0u);
    SV *gv = (SV *)ob_glob("g");
    EXPECT_EQ(run_die(mkop(OP_POSTDEC), {gv}).rfind("Modification of a read-only value attempted", 0), 0u);
}

// ---- comparison, shifts, not ----

TEST_F(PpNum, ComparisonsMixSignedAndUnsignedExactly)
{
    // 4294967295 and -1 have the same 32-bit pattern, so the plain ops must take signedness into
    // account and find them unequal, while the integer forms convert both to IV and find them
    // equal. With a NaN every relation is false except "not equal", and the three-way form has no
    // answer and gives undef. Strings compare by number, so "10" is not below "9".
    static const BinCase cases[] = {
        {OP_EQ, "u:4294967295", "i:-1", "no"},
        {OP_GT, "u:4294967295", "i:-1", "yes"},
        {OP_LT, "i:-1", "u:4294967295", "yes"},
        {OP_NE, "i:-1", "u:4294967295", "yes"},
        {OP_NCMP, "u:2147483648", "i:-2147483648", "i:1"},
        {OP_NCMP, "i:-2147483648", "u:2147483648", "i:-1"},
        {OP_NCMP, "u:4294967295", "u:4294967294", "i:1"},
        {OP_EQ, "i:1", "n:1.0", "yes"},
        {OP_LT, "n:0.5", "i:1", "yes"},
        {OP_LE, "s:10", "s:9", "no"},
        {OP_GE, "s:1e3", "i:1000", "yes"},
        {OP_EQ, "n:nan", "n:nan", "no"},
        {OP_NE, "n:nan", "n:nan", "yes"},
        {OP_LT, "n:nan", "i:1", "no"},
        {OP_GE, "n:nan", "i:1", "no"},
        {OP_NCMP, "n:nan", "i:1", "undef"},
        {OP_NCMP, "i:1", "n:-nan", "undef"},
        {OP_EQ, "n:-0.0", "n:0.0", "yes"},
        {OP_NCMP, "n:-0.0", "n:0.0", "i:0"},
        {OP_NCMP, "n:inf", "u:4294967295", "i:1"},
        {OP_I_EQ, "u:4294967295", "i:-1", "yes"},
        {OP_I_LT, "u:4294967295", "i:0", "yes"},
        {OP_I_NCMP, "n:2.7", "i:2", "i:0"},
        {OP_I_GE, "i:3", "i:3", "yes"},
    };
    check_table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(PpNum, ShiftsCountModulo32AndAreLogicalWithoutTheIntegerHint)
{
    // Only the low five bits of the count matter: 32 acts as 0, 33 as 1 and -1 as 31. Without the
    // hint the left value is taken as unsigned, so -8 is 4294967288, and one step to the right
    // gives 2147483644.
    static const BinCase plain[] = {
        {OP_LEFT_SHIFT, "i:1", "i:32", "i:1"},
        {OP_LEFT_SHIFT, "i:1", "i:33", "i:2"},
        {OP_LEFT_SHIFT, "i:1", "i:-1", "u:2147483648"},
        {OP_LEFT_SHIFT, "i:-1", "i:0", "u:4294967295"},
        {OP_LEFT_SHIFT, "u:4294967295", "i:4", "u:4294967280"},
        {OP_RIGHT_SHIFT, "i:-8", "i:1", "i:2147483644"},
        {OP_RIGHT_SHIFT, "n:10.7", "i:1", "i:5"},
    };
    check_table(plain, sizeof plain / sizeof plain[0]);
    // With the hint the value stays signed: -8 >> 1 keeps its sign and gives -4, and 1 << 31 lands
    // on the sign bit.
    static const BinCase integer[] = {
        {OP_LEFT_SHIFT, "i:-1", "i:0", "i:-1"},
        {OP_RIGHT_SHIFT, "i:-8", "i:1", "i:-4"},
        {OP_LEFT_SHIFT, "i:1", "i:31", "i:-2147483648"},
    };
    check_table(integer, sizeof integer / sizeof integer[0], 1);

    // <<= reads an undefined left operand, and warns
    SV *x = val("undef");
    std::string err = ob_stderr([&] { run(mkop(OP_LEFT_SHIFT, OPf_STACKED), {x, val("i:2")}); });
    EXPECT_NE(err.find("uninitialized"), std::string::npos);
    EXPECT_EQ(show(x), "i:0");
}

TEST_F(PpNum, NotFollowsTheTruthOfStringsAndNumbers)
{
    // Only the empty string and the exact string "0" are false among strings, so "00" and "0.0"
    // are true although their numeric value is zero. NaN is true because it is not equal to zero.
    struct {
        const char *in, *want;
    } cases[] = {
        {"s:0", "yes"}, {"s:", "yes"}, {"s:00", "no"}, {"s:0.0", "no"}, {"s:0E0", "no"},
        {"s: ", "no"}, {"n:0.0", "yes"}, {"n:nan", "no"}, {"i:0", "yes"}, {"i:-1", "no"},
        {"undef", "yes"},
    };
    for (auto &c : cases)
        EXPECT_EQ(un(OP_NOT, c.in), c.want) << c.in;
}

// ---- bitwise ----

TEST_F(PpNum, BitwiseOpsPickNumbersOrStringsByUse)
{
    // Two strings are combined byte by byte: "A" | " " is 0x41 | 0x20, or "a", and "12" | "3"
    // gives "32" because only the first byte has a partner. And stops at the shorter operand; or
    // and xor keep the rest of the longer one. In the 1 + 3 against 3 + 1 byte row both operands
    // take 4 bytes but the result takes 6, so an output buffer cannot be sized from the longer
    // operand alone.
    static const BinCase cases[] = {
        {OP_BIT_OR, "s:AB", "s:  ", "s:ab"},
        {OP_BIT_AND, "s:AB", "s:a", "s:A"},
        {OP_BIT_XOR, "s:AB", "s:a", "s: B"},
        {OP_BIT_OR, "i:12", "i:3", "i:15"},
        {OP_BIT_OR, "s:12", "s:3", "s:32"},
        {OP_BIT_OR, "s:12", "i:3", "i:15"},                    // either side numeric
        {OP_BIT_AND, "i:-1", "i:255", "i:255"},
        {OP_BIT_AND, "i:-1", "i:-1", "u:4294967295"},
        {OP_BIT_XOR, "n:3.9", "i:1", "i:2"},
        {OP_BIT_OR, "s:a", "s:ABC", "s:aBC"},                  // the longer rest stays
        {OP_BIT_XOR, "s:ABC", "s:", "s:ABC"},
        {OP_BIT_AND, "s:ABC", "s:", "s:"},
        // a byte string meets UTF-8: upgraded first, then code points
        {OP_BIT_OR, "U:\xc3\xa9", "s:a", "X:c3a9"},
        {OP_BIT_AND, "U:\xc4\x80\x41", "s:\xff\xff", "X:0041"},
        // 1 + 3 bytes against 3 + 1 bytes gives two 3-byte characters
        {OP_BIT_OR, "U:a\xe2\x82\xac", "U:\xe2\x82\xac" "b", "X:e283ade283ae"},
        {OP_BIT_XOR, "U:\xe2\x82\xac", "U:\xe2\x82\xac" "xyz", "X:0078797a"},
    };
    check_table(cases, sizeof cases / sizeof cases[0]);
    // malformed UTF-8 advances a byte at a time and reads nothing past the end
    ob_stderr([&] {
        // Each stray byte counts as a character of value 0, so the or returns the other side
        // unchanged.
        EXPECT_EQ(bin(OP_BIT_OR, "U:\x80\x80", "U:ab"), "U:ab");
        // The cut-off sequence is two bytes that each count as 0: the first meets the whole
        // three-byte character and the second meets "z", and both come through unchanged.
        EXPECT_EQ(bin(OP_BIT_XOR, "U:\xe2\x82", "U:\xe2\x82\xac" "z"), "X:e282ac7a");
        EXPECT_EQ(un(OP_COMPLEMENT, "U:\xc4", 0), "x:ff");
    });
    EXPECT_EQ(bin(OP_BIT_AND, "i:-1", "i:255", 1), "i:255");
    // Without the hint these bits would be the unsigned 4294967295; with it they read as -1.
    EXPECT_EQ(bin(OP_BIT_OR, "i:-2", "i:1", 1), "i:-1");

    // a digit string that has been used as a number counts as one
    SV *s = val("s:12");
    (void)SvIV(s);
    // The table above has the same digits as pure strings and gets "32". Here the left side
    // already carries a numeric form, so the op computes 12 | 3.
    EXPECT_EQ(show(run(mkop(OP_BIT_OR), {s, val("s:3")})), "i:15");
}

TEST_F(PpNum, BitwiseAssignmentFormsWorkInPlace)
{
    // |= and ^= on undef give the other side, without a warning
    for (I32 type : {OP_BIT_OR, OP_BIT_XOR}) {
        SV *x = val("undef");
        std::string err = ob_stderr([&] { run(mkop(type, OPf_STACKED), {x, val("s:abc")}); });
        EXPECT_EQ(err, "");
        EXPECT_EQ(show(x), "s:abc");
        SV *n = val("undef");
        err = ob_stderr([&] { run(mkop(type, OPf_STACKED), {n, val("i:6")}); });
        EXPECT_EQ(err, "");
        // The integer stays an integer: the undefined side takes on the kind of the other operand
        // instead of forcing a string.
        EXPECT_EQ(show(n), "i:6");
    }
    SV *a = val("undef");
    std::string err = ob_stderr([&] { run(mkop(OP_BIT_AND, OPf_STACKED), {a, val("s:abc")}); });
    EXPECT_NE(err.find("uninitialized"), std::string::npos);
    // Undef is read as an empty string, and and cuts the result to the shorter side, so nothing is
    // left.
    EXPECT_EQ(show(a), "s:");

    // the longer left operand keeps its tail
    SV *l = val("s:ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    run(mkop(OP_BIT_OR, OPf_STACKED), {l, val("s:  ")});
    EXPECT_EQ(show(l), "s:abCDEFGHIJKLMNOPQRSTUVWXYZ");
    // a UTF-8 right side turns the byte variable into UTF-8
    SV *u = val("s:a");
    run(mkop(OP_BIT_OR, OPf_STACKED), {u, val("U:\xc3\xa9")});
    EXPECT_EQ(show(u), "X:c3a9");
    // The variable grows from one byte to two: 0x61 | 0xe9 is 0xe9, which takes two bytes in
    // UTF-8. The length must follow the encoded result, not the old string.
    EXPECT_EQ(SvCUR(u), 2u);
    // a pad target that held a number becomes a plain string
    OP *o = mkop(OP_BIT_XOR);
    // The first run leaves the integer 3 in the target. Running the same op again is what matters
    // here, since a new op would start with a clean target.
    run(o, {val("i:1"), val("i:2")});
    SV *t = run(o, {val("s:AB"), val("s:  ")});
    EXPECT_EQ(show(t), "s:ab");
    // Private numeric flags must be gone as well, or the leftover 3 could still be used as the
    // value of the new string.
    EXPECT_FALSE(SvNIOKp(t));
}

TEST_F(PpNum, ComplementOfNumbersAndStrings)
{
    EXPECT_EQ(un(OP_COMPLEMENT, "i:0", 0), "u:4294967295");
    EXPECT_EQ(un(OP_COMPLEMENT, "i:0", 1), "i:-1");
    EXPECT_EQ(un(OP_COMPLEMENT, "u:4294967295", 0), "i:0");
    // Each byte is inverted on its own: 0x41 becomes 0xbe and 0x42 becomes 0xbd.
    EXPECT_EQ(un(OP_COMPLEMENT, "s:AB", 0), "x:bebd");
    EXPECT_EQ(un(OP_COMPLEMENT, "s:", 0), "s:");
    EXPECT_EQ(un(OP_COMPLEMENT, "U:", 0), "s:");
    // all characters below 256: a byte string of the low bytes
    std::string r = un(OP_COMPLEMENT, "U:\xc3\xa9" "A", 0);
    // The characters, not their encoded bytes, are inverted: U+00E9 gives 0x16 and "A" gives 0xbe,
    // so three input bytes become two.
    EXPECT_EQ(r, "x:16be");
    // any wide character: extended UTF-8 of every 32-bit complement
    SV *w = run(mkop(OP_COMPLEMENT), {val("U:\xc4\x80" "A")});
    EXPECT_TRUE(SvUTF8(w));
    // Both complements, 0xfffffeff and 0xffffffbe, have the top bit of 32 set and take seven bytes
    // each. One wide character makes even the plain "A" use this form.
    EXPECT_EQ(SvCUR(w), 14u);
    STRLEN l;
    const UV c0 = Zarn_utf8n_to_uvuni((const U8 *)SvPVX(w), SvCUR(w), &l, 0xff);
    EXPECT_EQ(c0, (UV)~(UV)0x100);
    EXPECT_EQ(l, 7u);
}

// ---- math functions and conversion ----

TEST_F(PpNum, IntAndAbsKeepIntegersExact)
{
    // The fraction can decide the kind at the limits: 4294967295.4 becomes a UV, while
    // 4294967295.6 is cut to the same number but stays a double. The negative limit behaves alike.
    // The absolute value of the lowest IV only fits a UV.
    struct {
        I32 type;
        const char *in, *want;
    } cases[] = {
        {OP_INT, "n:-3.7", "i:-3"},
        {OP_INT, "n:3.7", "i:3"},
        {OP_INT, "n:4294967295.4", "u:4294967295"},
        {OP_INT, "n:4294967295.6", "n:4294967295"},
        {OP_INT, "n:-2147483648.4", "i:-2147483648"},
        {OP_INT, "n:-2147483648.6", "n:-2147483648"},
        {OP_INT, "n:1e20", "n:1e+20"},
        {OP_INT, "n:nan", "n:nan"},
        {OP_INT, "n:-inf", "n:-inf"},
        {OP_INT, "s:12abc", "i:12"},
        {OP_INT, "u:4294967295", "u:4294967295"},
        {OP_ABS, "i:-2147483648", "u:2147483648"},
        {OP_ABS, "n:-0.5", "n:0.5"},
        {OP_ABS, "i:-7", "i:7"},
        {OP_ABS, "s:-3", "i:3"},
    };
    for (auto &c : cases) {
        // Some inputs, such as "12abc", are not clean numbers; the capture keeps their warnings
        // out of the test output, and only the values are checked.
        std::string err = ob_stderr([&] { EXPECT_EQ(un(c.type, c.in), c.want) << c.in; });
        (void)err;
    }
    std::string err = ob_stderr([&] { EXPECT_EQ(un(OP_INT, "undef"), "i:0"); });
    EXPECT_NE(err.find("uninitialized"), std::string::npos);
}

TEST_F(PpNum, TranscendentalsAndTheirDomains)
{
    auto nv = [&](I32 type, const char *in) { return SvNV(run(mkop(type, 0, 1), {val(in)})); };
    // The first operand pushed is y and the second is x. The next line depends on that order: y =
    // 0 with x = -1 gives pi, while the reverse would give minus half pi.
    EXPECT_DOUBLE_EQ(SvNV(run(mkop(OP_ATAN2), {val("i:1"), val("i:1")})), M_PI / 4);
    EXPECT_DOUBLE_EQ(SvNV(run(mkop(OP_ATAN2), {val("i:0"), val("i:-1")})), M_PI);
    EXPECT_DOUBLE_EQ(nv(OP_SIN, "n:0.5"), sin(0.5));
    EXPECT_DOUBLE_EQ(nv(OP_COS, "i:0"), 1.0);
    EXPECT_DOUBLE_EQ(nv(OP_EXP, "i:1"), M_E);
    EXPECT_DOUBLE_EQ(nv(OP_LOG, "n:2.718281828459045"), 1.0);
    EXPECT_DOUBLE_EQ(nv(OP_SQRT, "i:16"), 4.0);
    // Zero is inside the domain of the square root but outside that of the logarithm, which dies
    // on it below. NaN passes through the logarithm instead of dying.
    EXPECT_EQ(un(OP_SQRT, "i:0"), "n:0");
    EXPECT_EQ(un(OP_LOG, "n:nan"), "n:nan");
    EXPECT_EQ(run_die(mkop(OP_LOG, 0, 1), {val("i:0")}).rfind("Can't take log of 0", 0), 0u);
    EXPECT_EQ(run_die(mkop(OP_LOG, 0, 1), {val("n:-0.5")}).rfind("Can't take log of -0.5", 0), 0u);
    EXPECT_EQ(run_die(mkop(OP_SQRT, 0, 1), {val("i:-1")}).rfind("Can't take sqrt of -1", 0), 0u);
}

TEST_F(PpNum, RandAndSrandRepeatFromTheSameSeed)
{
    OP *srand_op = mkop(OP_SRAND, 0, 1);
    OP *rand_op = mkop(OP_RAND, 0, 0);     // no operand: pushes
    // Compared by address: srand answers with the shared true value, not with the seed.
    EXPECT_EQ(run(srand_op, {val("i:42")}), &ZN_sv_yes);
    EXPECT_TRUE(ZN_srand_called);
    std::vector<double> first;
    for (int i = 0; i < 5; i++) {
        const double d = SvNV(run(rand_op, {}));
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
        // The number is copied out on each round because the next run of rand_op may reuse the
        // same target.
        first.push_back(d);
    }
    run(srand_op, {val("i:42")});
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(SvNV(run(rand_op, {})), first[i]);
    // a negative seed is its 32-bit pattern
    run(srand_op, {val("i:-1")});
    const double a = SvNV(run(rand_op, {}));
    run(srand_op, {val("u:4294967295")});
    // Both seeds are the same 32 bits, so the first number drawn must match exactly.
    EXPECT_EQ(SvNV(run(rand_op, {})), a);

    OP *ranged = mkop(OP_RAND, 0, 1);
    for (int i = 0; i < 50; i++) {
        const double d = SvNV(run(ranged, {val("i:-10")}));
        // A fraction from 0 up to but not including 1 is scaled by -10, so 0 can occur and -10
        // cannot.
        EXPECT_LE(d, 0.0);
        EXPECT_GT(d, -10.0);
        const double z = SvNV(run(ranged, {val("i:0")}));   // as rand(1)
        EXPECT_GE(z, 0.0);
        EXPECT_LT(z, 1.0);
    }
    // srand without a seed still answers true
    EXPECT_EQ(run(mkop(OP_SRAND), {}), &ZN_sv_yes);
}

TEST_F(PpNum, OctAndHexParseEveryBase)
{
    // The prefix picks the base even for oct, with or without the leading 0, and single
    // underscores between digits are skipped. Parsing stops at the first digit that does not fit
    // and keeps what came before: "789" gives 7 and "0b102" gives 2. A capital X is no prefix; oct
    // stops there silently while hex warns. 100000000 in hex is one more than a UV holds, so it
    // warns and becomes a double.
    struct {
        I32 type;
        const char *in, *want, *warning;
    } cases[] = {
        {OP_OCT, "s:0x1F", "i:31", ""},
        {OP_OCT, "s:x1F", "i:31", ""},
        {OP_HEX, "s:1F", "i:31", ""},
        {OP_HEX, "s:0x1_f", "i:31", ""},
        {OP_OCT, "s:0b101", "i:5", ""},
        {OP_OCT, "s:b1_01", "i:5", ""},
        {OP_OCT, "s: \t\n755", "i:493", ""},
        {OP_OCT, "s:1_000", "i:512", ""},
        {OP_OCT, "s:0X1F", "i:0", ""},
        {OP_HEX, "s:0X1F", "i:0", "Illegal hexadecimal digit 'X' ignored"},
        {OP_OCT, "s:789", "i:7", "Illegal octal digit '8' ignored"},
        {OP_OCT, "s:0b102", "i:2", "Illegal binary digit '2' ignored"},
        {OP_OCT, "s:\x0b" "7", "i:0", ""},                  // vertical tab is not skipped
        {OP_HEX, "s:ffffffff", "u:4294967295", ""},
        {OP_HEX, "s:100000000", "n:4294967296", "Integer overflow in hexadecimal number"},
        {OP_OCT, "s:37777777777", "u:4294967295", ""},
        {OP_OCT, "U:0x1f", "i:31", ""},
    };
    for (auto &c : cases) {
        std::string err = ob_stderr([&] {
            EXPECT_EQ(un(c.type, c.in), c.want) << ZN_op_name[c.type] << " " << c.in;
        });
        // An empty warning column is a check too: such a row must print nothing at all.
        if (*c.warning)
            EXPECT_NE(err.find(c.warning), std::string::npos) << c.in << ": " << err;
        else
            EXPECT_EQ(err, "") << c.in;
    }
    // U+0100 does not fit a single byte, so the op dies. A flagged string whose characters all
    // fit, like the last row of the table, is parsed normally.
    std::string msg = run_die(mkop(OP_HEX, 0, 1), {val("U:\xc4\x80")});
    EXPECT_EQ(msg.rfind("Wide character in hex", 0), 0u) << msg;
}

// ---- the overload step ----

TEST_F(PpNum, OverloadedOperandsGoToTheMethodFirst)
{
    SV *obj = ov_object();
    // Stops the test at once if the object does not count as overloaded, since everything below
    // depends on it.
    ASSERT_TRUE(SvAMAGIC(obj));
    ov_called.clear();
    OP *add = mkop(OP_ADD);
    // The object is the right operand, so the method is called with its arguments exchanged and
    // logs "swapped;".
    SV *r = run(add, {val("i:1"), obj});
    ASSERT_EQ(ov_called, "swapped;") << ob_last_die;
    EXPECT_NE(r, ZN_curpad[add->op_targ]);     // a temporary target: the result itself
    EXPECT_EQ(show(r), "i:99");

    // the assignment form writes the left operand
    ov_called.clear();
    SV *x = obj;
    // Copies the reference into a separate scalar. The assignment form overwrites its left operand
    // with 99, and obj must still be an object for the calls further down.
    SV *holder = Zarn_newSVsv(obj);
    x = holder;
    EXPECT_EQ(run(mkop(OP_ADD, OPf_STACKED), {x, val("i:1")}), x);
    EXPECT_EQ(ov_called, "assign;");
    EXPECT_EQ(show(x), "i:99");

    // a lexical target gets the result assigned
    OP *mine = mkop(OP_ADD);
    // Marks the target as a named variable. The op must then copy the result into that scalar,
    // where the temporary target above let it return the method's own value.
    SvPADMY_on(ZN_curpad[mine->op_targ]);
    EXPECT_EQ(run(mine, {obj, val("i:1")}), ZN_curpad[mine->op_targ]);
    EXPECT_EQ(show(ZN_curpad[mine->op_targ]), "i:99");

    // truth-valued comparisons take the result as it is; one-operand ops
    // and shifts reach their methods too
    OP *eq = mkop(OP_EQ);
    // With no target there is nowhere to assign the result, so the 99 comes back as it is and is
    // not turned into yes or no.
    eq->op_targ = 0;
    EXPECT_EQ(show(run(eq, {obj, val("i:1")})), "i:99");
    EXPECT_EQ(show(run(mkop(OP_NEGATE), {obj})), "i:99");
    EXPECT_EQ(show(run(mkop(OP_ABS, 0, 1), {obj})), "i:99");
    EXPECT_EQ(show(run(mkop(OP_LEFT_SHIFT), {obj, val("i:1")})), "i:99");
}

} // namespace

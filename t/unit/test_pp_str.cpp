// The string ops run on a prepared stack: operands pushed (with a mark
// for list operators), the op's run function called, the result read
// back as its kind and bytes.
#include "opbuilder_support.h"
#include "doop.h"
#include <crypt.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The record separator that chomp reads. SetUp gives it a newline before each test, and the chomp
// test swaps in other values, so a test need not put it back.
extern "C" SV *ZN_rs;

// The swash lookup, over swashes these tests build by hand: a reference to
// a hash holding "NONE", maybe "FINAL", and one entry per mapped character
// under its decimal code point.
extern "C" UV Zarn_swash_fetch(SV *swash, const U8 *ptr, bool do_utf8)
{
    HV *hv = (HV *)SvRV(swash);
    // Both string forms of a character must reach the same entry: the UTF-8 bytes C3 A9 decode to
    // 233 and the single byte E9 is 233 as it stands, so either one looks up the key "233".
    const UV c = do_utf8 ? Zarn_utf8n_to_uvuni(ptr, UTF8_MAXBYTES, NULL, 0xff) : *ptr;
    char key[16];
    snprintf(key, sizeof key, "%lu", (unsigned long)c);
    SV **svp = Zarn_hv_fetch(hv, key, (I32)strlen(key), FALSE);
    if (svp)
        return SvUV(*svp);
    // An unmapped character returns the swash's own NONE value, which the op compares against to
    // leave the character alone. The constant is the fallback for a hash that has no NONE entry.
    svp = Zarn_hv_fetch(hv, "NONE", 4, FALSE);
    return svp ? SvUV(*svp) : 0x7fffffff;
}

namespace {

// "s:abc" byte string, "U:..." UTF-8 string (the bytes as written),
// "i:5" integer, "n:1.5" double, "undef".
SV *val(const std::string &spec)
{
    // Tested before the kind letter is looked at, because "undef" has no colon and would otherwise
    // end up in the bad spec branch.
    if (spec == "undef")
        return Zarn_newSV(0);
    // Drops the kind letter and the colon. "s:" gives an empty body, which is how the tests spell
    // the empty string; a spec shorter than two characters makes substr throw.
    const std::string body = spec.substr(2);
    switch (spec[0]) {
    case 'i': return Zarn_newSViv((IV)strtoll(body.c_str(), NULL, 10));
    case 'n': return Zarn_newSVnv(strtod(body.c_str(), NULL));
    case 's': return Zarn_newSVpvn(body.data(), body.size());
    case 'U': {
        // The flag is set without validating the bytes, so a test can build a malformed string on
        // purpose, as the chop test does with a lone \x80.
        SV *sv = Zarn_newSVpvn(body.data(), body.size());
        SvUTF8_on(sv);
        return sv;
    }
    }
    // ADD_FAILURE does not stop the test, so an undef value is returned to let the caller carry
    // on.
    ADD_FAILURE() << "bad spec " << spec;
    return Zarn_newSV(0);
}

// The value as "s:bytes" / "U:bytes" (strings), "i:" / "u:" / "n:"
// (numbers), "undef", "yes" / "no"; strings show bytes outside ASCII as
// \xHH.
std::string show(SV *sv)
{
    // The two booleans are recognised by address, before any flag is read, so a comparison op must
    // return these very values to show as "yes" or "no". A copy of one would be shown by its flags
    // instead.
    if (sv == &ZN_sv_yes)
        return "yes";
    if (sv == &ZN_sv_no)
        return "no";
    char buf[64];
    // Must come before the definedness test, since a proxy's own flags need not reflect the value
    // its magic would deliver. SvPV runs the get magic, and the plain copy has no magic, so the
    // recursion goes one level deep. A proxy therefore shows as a string even when it stands for a
    // number.
    if (SvGMAGICAL(sv)) {
        // a proxy: its value as its magic reads it
        STRLEN len;
        const char *p = SvPV(sv, len);
        SV *copy = Zarn_sv_2mortal(Zarn_newSVpvn_flags(p, len, SvUTF8(sv) ? SVf_UTF8 : 0));
        return show(copy);
    }
    if (sv == &ZN_sv_undef || !SvOK(sv))
        return "undef";
    // The string form wins when a value also carries a number, so a scalar that has been
    // stringified shows as "s:". Tests that care about the integer flag have to look at SvIOK
    // themselves.
    if (SvPOK(sv)) {
        std::string out = SvUTF8(sv) ? "U:" : "s:";
        // Runs to the stored length and not to a NUL, so zero bytes appear as \x00. A real
        // backslash is printable and is copied as it is, which makes it look the same as the start
        // of an escape.
        for (STRLEN i = 0; i < SvCUR(sv); i++) {
            const unsigned char c = (unsigned char)SvPVX(sv)[i];
            if (c >= 0x20 && c < 0x7f) {
                out += (char)c;
            } else {
                snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            }
        }
        return out;
    }
    if (SvIOK(sv)) {
        if (SvIsUV(sv))
            snprintf(buf, sizeof buf, "u:%lu", (unsigned long)SvUVX(sv));
        else
            snprintf(buf, sizeof buf, "i:%ld", (long)SvIVX(sv));
        return buf;
    }
    if (SvNOK(sv)) {
        // Seventeen significant digits are enough to tell any two doubles apart.
        snprintf(buf, sizeof buf, "n:%.17g", SvNVX(sv));
        return buf;
    }
    // Reached by a defined value that is neither string nor number, such as a plain reference.
    return "?";
}

// The ops a test made, freed when it ends (their pad targets go with the
// test's pad).
static std::vector<OP *> made_ops;

// Releases just the memory of each op. Whatever op_pv or op_sv points at is left alone, which
// matters because the transliteration tables belong to vectors in the tests. The list is cleared
// so that the next test does not free the same ops again.
static void free_made_ops()
{
    for (OP *o : made_ops)
        Zarn_safesysfree(o);
    made_ops.clear();
}


// Builds an op by hand, ready for run_all. The op's target comes from the current pad, so ob_fresh
// must have run first, and each op gets its own target, so the results of two ops do not overwrite
// each other.
OP *mkop(I32 type, U8 flags = 0, U8 priv = 0)
{
    // One size serves all the op types here: a LISTOP has room for the op_pv and op_sv fields that
    // the transliteration tests set through a cast. Zeroed memory leaves the fields not set below
    // as null.
    OP *o = (OP *)Zarn_safesyscalloc(1, sizeof(LISTOP));
    // Recorded at once, so the op is freed even when the test stops early on a failed assertion.
    made_ops.push_back(o);
    o->op_type = type;
    o->op_ppaddr = ZN_ppaddr[type];
    o->op_flags = flags;
    o->op_private = priv;
    o->op_targ = Zarn_pad_alloc(type, SVs_PADTMP);
    return o;
}

// Runs o on the values pushed (after a mark when marked); returns what it
// leaves on the stack.
std::vector<SV *> run_all(OP *o, const std::vector<SV *> &args, bool marked = false)
{
    // the stack may move while the operands are pushed: keep an index
    const I32 base = (I32)(ZN_stack_sp - ZN_stack_base);
    // The mark has to be set before the operands go on. It points at the entry below the first
    // operand, so a list operator takes everything above it as its list.
    if (marked)
        PUSHMARK(ZN_stack_sp);
    for (SV *a : args) {
        SV **sp = ZN_stack_sp;
        // EXTEND may move the stack and then updates the local sp, so the pointer is read afresh
        // for each operand and written back after each push.
        EXTEND(sp, 1);
        *++sp = a;
        ZN_stack_sp = sp;
    }
    // The run function takes no arguments and finds its flags, private bits and target through
    // ZN_op, so this must be set before the call.
    ZN_op = o;
    o->op_ppaddr();
    // Computed again from the index, as the op itself may have moved the stack. ZN_stack_sp points
    // at the top item, so the results are b[1] up to b[n], and a distance of 1 means one result.
    SV **const b = ZN_stack_base + base;
    std::vector<SV *> out(ZN_stack_sp - b);
    for (size_t i = 0; i < out.size(); i++)
        out[i] = b[1 + i];
    // Pops the results, leaving the stack as it was before the call. The vector holds plain
    // pointers without taking references; a result that is the op's target changes if the same op
    // runs again.
    ZN_stack_sp = b;
    return out;
}

SV *run(OP *o, const std::vector<SV *> &args, bool marked = false)
{
    std::vector<SV *> r = run_all(o, args, marked);
    // Expects exactly one result but does not abort on another count. Undef stands in when nothing
    // came back, so callers can pass the return value straight to show. Ops that may leave no
    // value or several go through run_all.
    EXPECT_EQ(r.size(), 1u) << ZN_op_name[o->op_type];
    return r.empty() ? &ZN_sv_undef : r[0];
}

// The die message of running o without its location, or "" when it did
// not die.
std::string run_die(OP *o, const std::vector<SV *> &args, bool marked = false)
{
    // A die leaves run_all before it resets the stack, so the operands and perhaps the mark are
    // still there. Both positions are saved here and put back below; otherwise a later op would
    // see leftovers.
    const I32 base = (I32)(ZN_stack_sp - ZN_stack_base);
    I32 *mbase = ZN_markstack_ptr;
    // Cleared first so that a message from an earlier die cannot be taken for this one.
    ob_last_die.clear();
    const int ret = ob_catch([&] { (void)run_all(o, args, marked); });
    ZN_stack_sp = ZN_stack_base + base;
    ZN_markstack_ptr = mbase;
    if (!ret)
        return std::string();
    // The location starts at the first " at ", so the text before it is compared in full. An
    // expected message must not contain " at " itself.
    const size_t at = ob_last_die.find(" at ");
    return at == std::string::npos ? ob_last_die : ob_last_die.substr(0, at);
}

// The private bits default to 1, the operand count, in the same way as the substr and index tests
// pass their number of operands there.
std::string un(I32 type, const std::string &v, U8 priv = 1)
{
    return show(run(mkop(type, 0, priv), {val(v)}));
}

// The left value is pushed first, which puts the right one on top of the stack, where a binary op
// expects it.
std::string bin(I32 type, const std::string &l, const std::string &r)
{
    return show(run(mkop(type), {val(l), val(r)}));
}

// Replaces the whole hint word of the current statement rather than adding to it. The ops read it
// while they run, so it must be called before un, bin or run.
void set_hints(U32 h)
{
    CopHINTS_set(ZN_curcop, h);
}

class PpStr : public ::testing::Test {
protected:
    void SetUp() override
    {
        ob_fresh();
        set_hints(0);
        ZN_rs = Zarn_newSVpvn("\n", 1);
    }
    void TearDown() override
    {
        // Several tests finish with a bytes or locale hint still set; clearing it here keeps it
        // from reaching later tests.
        set_hints(0);
        free_made_ops();
    }
};

// One input in the notation of val and the result in the notation of show. The two differ outside
// ASCII: val takes raw bytes, show writes them as \xHH.
struct Case {
    const char *in, *want;
};

// ---- concatenation, stringify, repeat, length, join, sprintf ----

TEST_F(PpStr, ConcatJoinsBytesAndCharacters)
{
    EXPECT_EQ(bin(OP_CONCAT, "s:ab", "s:cd"), "s:abcd");
    EXPECT_EQ(bin(OP_CONCAT, "i:12", "n:0.5"), "s:120.5");
    // the byte side's high bytes become two-byte characters
    EXPECT_EQ(bin(OP_CONCAT, "s:\xE9", "U:\xE2\x98\xBA"), "U:\\xC3\\xA9\\xE2\\x98\\xBA");
    EXPECT_EQ(bin(OP_CONCAT, "U:\xE2\x98\xBA", "s:\xE9"), "U:\\xE2\\x98\\xBA\\xC3\\xA9");
    // under the bytes hint both sides are bytes
    set_hints(HINT_BYTES);
    // The left E9 is kept as one byte and the right side contributes its three raw bytes, so the
    // result has four bytes and no UTF-8 flag.
    EXPECT_EQ(bin(OP_CONCAT, "s:\xE9", "U:\xE2\x98\xBA"), "s:\\xE9\\xE2\\x98\\xBA");
}

// With OPf_STACKED the op is the assignment form and stores into its left operand, so these checks
// read the variable and not the returned value.
TEST_F(PpStr, ConcatAssignForms)
{
    SV *x = val("undef");
    std::string err = ob_stderr([&] { run(mkop(OP_CONCAT, OPf_STACKED), {x, val("s:v")}); });
    EXPECT_EQ(show(x), "s:v");
    EXPECT_EQ(err, "");                         // another value appended to undef: silent

    SV *u = val("undef");
    // Here the undefined value is also the right operand, so the warning is due, and the variable
    // ends up as an empty string and no longer undef.
    err = ob_stderr([&] { run(mkop(OP_CONCAT, OPf_STACKED), {u, u}); });
    EXPECT_EQ(show(u), "s:");
    EXPECT_NE(err.find("uninitialized"), std::string::npos) << err;

    // Both operands are one scalar, so the append must cope with a source buffer that grows while
    // it is being copied from.
    SV *s = val("s:ab");
    run(mkop(OP_CONCAT, OPf_STACKED), {s, s});
    EXPECT_EQ(show(s), "s:abab");

    // the target is the right operand: $x = $y . $x
    OP *o = mkop(OP_CONCAT);
    // The op normally starts by copying the left side into its target. As the target is also the
    // right operand, its old bytes must be rescued first, or the result would be "newnew".
    SV *t = ZN_curpad[o->op_targ];
    Zarn_sv_setpvn(t, "old", 3);
    EXPECT_EQ(show(run(o, {val("s:new"), t})), "s:newold");
}

TEST_F(PpStr, StringifyKeepsTheUtf8Flag)
{
    EXPECT_EQ(un(OP_STRINGIFY, "i:42"), "s:42");
    EXPECT_EQ(un(OP_STRINGIFY, "U:\xC3\xA9"), "U:\\xC3\\xA9");
}

// The count is cut to an integer and a negative one counts as zero: 2.9 repeats twice, -0.5 and -1
// give the empty string. A number as the left operand is repeated as its string.
TEST_F(PpStr, RepeatString)
{
    static const struct { const char *s, *n, *want; } cases[] = {
        {"s:ab", "i:3", "s:ababab"}, {"s:ab", "i:1", "s:ab"}, {"s:ab", "i:0", "s:"},
        {"s:ab", "i:-1", "s:"}, {"s:ab", "n:2.9", "s:abab"}, {"s:ab", "n:-0.5", "s:"},
        {"i:7", "i:3", "s:777"}, {"U:\xC3\xA9", "i:2", "U:\\xC3\\xA9\\xC3\\xA9"},
        {"s:", "i:1000000", "s:"}, {"s:x", "s:2", "s:xx"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bin(OP_REPEAT, c.s, c.n), c.want) << c.s << " x " << c.n;
    // the length check is done in 64 bits: 3 x 1431655765 + 1 wraps 32
    EXPECT_EQ(run_die(mkop(OP_REPEAT), {val("s:abc"), val("i:1431655765")}),
              "Out of memory during string extend");
}

TEST_F(PpStr, RepeatList)
{
    // The count is the last operand and the items lie between it and the mark. The list form needs
    // both the DOLIST bit and the mark.
    std::vector<SV *> r = run_all(mkop(OP_REPEAT, OPf_WANT_LIST, OPpREPEAT_DOLIST),
                                  {val("s:a"), val("s:b"), val("i:2")}, true);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(show(r[0]) + show(r[1]) + show(r[2]) + show(r[3]), "s:as:bs:as:b");
    // The same pointer appears twice: the list form repeats references to these items and does not
    // copy them.
    EXPECT_EQ(r[0], r[2]);
    r = run_all(mkop(OP_REPEAT, OPf_WANT_LIST, OPpREPEAT_DOLIST), {val("s:a"), val("s:b"), val("i:0")}, true);
    EXPECT_EQ(r.size(), 0u);
    // scalar context: only the last item of the list is repeated
    r = run_all(mkop(OP_REPEAT, OPf_WANT_SCALAR, OPpREPEAT_DOLIST), {val("s:a"), val("s:b"), val("i:3")}, true);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(show(r[0]), "s:bbb");
    // an empty list: undef is repeated, not the value below the mark
    {
        // This value is pushed by hand before run_all sets its mark, so it lies just below the
        // empty list. An op that reached past the mark would return "s:belowbelow". It is popped
        // again after the run.
        SV **sp = ZN_stack_sp;
        EXTEND(sp, 1);
        *++sp = val("s:below");
        ZN_stack_sp = sp;
        (void)ob_stderr([&] { r = run_all(mkop(OP_REPEAT, OPf_WANT_SCALAR, OPpREPEAT_DOLIST), {val("i:2")}, true); });
        ZN_stack_sp--;
    }
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(show(r[0]), "s:");
    // 65537 items x 65537 wraps to 131073 in 32 bits
    std::vector<SV *> many(65537, &ZN_sv_undef);
    // All the items are the one shared undef value, so the long list costs only stack entries. The
    // count goes on last.
    many.push_back(val("i:65537"));
    EXPECT_EQ(run_die(mkop(OP_REPEAT, OPf_WANT_LIST, OPpREPEAT_DOLIST), many, true),
              "Out of memory during list extend");
}

// The length of undef is undef and not 0. A number is measured as its string, so -12 has length 3.
// The UTF-8 sample is two characters in five bytes, which shows the effect of the bytes hint.
TEST_F(PpStr, LengthCountsCharactersOrBytes)
{
    EXPECT_EQ(un(OP_LENGTH, "undef"), "undef");
    EXPECT_EQ(un(OP_LENGTH, "s:"), "i:0");
    EXPECT_EQ(un(OP_LENGTH, "s:abc"), "i:3");
    EXPECT_EQ(un(OP_LENGTH, "i:-12"), "i:3");
    EXPECT_EQ(un(OP_LENGTH, "U:\xE2\x98\xBA\xC3\xA9"), "i:2");
    set_hints(HINT_BYTES);
    EXPECT_EQ(un(OP_LENGTH, "U:\xE2\x98\xBA\xC3\xA9"), "i:5");
}

TEST_F(PpStr, JoinAndItsService)
{
    // The first operand is the separator. With no items the result is the empty string, and with
    // one item the separator does not appear.
    EXPECT_EQ(show(run(mkop(OP_JOIN), {val("s:, "), val("s:a"), val("i:1"), val("s:b")}, true)), "s:a, 1, b");
    EXPECT_EQ(show(run(mkop(OP_JOIN), {val("s:-")}, true)), "s:");
    EXPECT_EQ(show(run(mkop(OP_JOIN), {val("s:-"), val("s:x")}, true)), "s:x");
    EXPECT_EQ(show(run(mkop(OP_JOIN), {val("s:"), val("s:a"), val("s:b")}, true)), "s:ab");
    // One UTF-8 item makes the whole result UTF-8, so the separator byte E9 is written as C3 A9.
    // Items before the wide one are covered too.
    EXPECT_EQ(show(run(mkop(OP_JOIN), {val("s:\xE9"), val("s:a"), val("U:\xE2\x98\xBA")}, true)),
              "U:a\\xC3\\xA9\\xE2\\x98\\xBA");

    // a magical separator is fetched once for its length and once per
    // insertion; a magical item once
    static int gets;
    // The first slot is the get handler; it refills the separator with ":" and counts the call.
    // The counter is static because a lambda can be used as a plain function pointer only if it
    // captures nothing.
    static const MGVTBL counting = {[](SV *sv, MAGIC *) { gets++; Zarn_sv_setpvn(sv, ":", 1); return 0; },
                                    0, 0, 0, 0, 0, 0, 0};
    SV *msep = Zarn_newSV(0);
    Zarn_sv_magicext(msep, NULL, ZARN_MAGIC_ext, &counting, NULL, 0);
    gets = 0;
    EXPECT_EQ(show(run(mkop(OP_JOIN), {msep, val("s:a"), val("s:b"), val("s:c")}, true)), "s:a:b:c");
    // Three items need two insertions, plus one fetch for the length: 2 + 1 = 3.
    EXPECT_EQ(gets, 3);

    // an item that is the target itself keeps its value
    SV *t = Zarn_newSVpvn("t", 1);
    // Zarn_do_join takes a mark and a last item, with the items starting just after the mark. The
    // separator sits at the mark, slot 0 is unused, and the items are t and "u".
    SV *items[] = {NULL, Zarn_newSVpvn(",", 1), t, Zarn_newSVpvn("u", 1)};
    Zarn_do_join(t, items[1], &items[1], &items[3]);
    EXPECT_EQ(show(t), "s:t,u");
}

// The format is the first item of the list and the arguments follow. %05.1f pads 3.1 with zeros to
// five places, giving 003.1. A UTF-8 format makes the result UTF-8.
TEST_F(PpStr, SprintfFormatsItsList)
{
    EXPECT_EQ(show(run(mkop(OP_SPRINTF), {val("s:%05.1f|%-3s|"), val("n:3.14159"), val("s:x")}, true)),
              "s:003.1|x  |");
    EXPECT_EQ(show(run(mkop(OP_SPRINTF), {val("s:%d-%s"), val("i:7"), val("s:z")}, true)), "s:7-z");
    EXPECT_EQ(show(run(mkop(OP_SPRINTF), {val("U:\xC3\xA9%s"), val("s:a")}, true)), "U:\\xC3\\xA9a");
}

// ---- ord, chr, crypt ----

TEST_F(PpStr, OrdAndChr)
{
    // Ord looks at the first character only: E2 98 BA decodes to 0x263A, which is 9786, and the
    // "!" after it is ignored. The integer 7 is read as the string "7", whose code is 55.
    static const Case ords[] = {
        {"s:", "i:0"}, {"s:A", "i:65"}, {"s:\xFF", "i:255"}, {"U:\xE2\x98\xBA!", "i:9786"},
        {"U:", "i:0"}, {"i:7", "i:55"},
    };
    for (const Case &c : ords)
        EXPECT_EQ(un(OP_ORD, c.in), c.want) << c.in;
    // Up to 255 the result is a byte string, and from 256 on it is UTF-8. Negative input gives the
    // replacement character EF BF BD. The sign must be tested before truncation, since -0.5 would
    // otherwise become 0.
    static const Case chrs[] = {
        {"i:65", "s:A"}, {"i:255", "s:\\xFF"}, {"i:256", "U:\\xC4\\x80"}, {"i:9786", "U:\\xE2\\x98\\xBA"},
        {"i:-1", "U:\\xEF\\xBF\\xBD"}, {"n:-0.5", "U:\\xEF\\xBF\\xBD"}, {"s:-3", "U:\\xEF\\xBF\\xBD"},
        {"s:66", "s:B"}, {"i:0", "s:\\x00"},
    };
    for (const Case &c : chrs)
        EXPECT_EQ(un(OP_CHR, c.in), c.want) << c.in;
    set_hints(HINT_BYTES);
    // Under the bytes hint just the low eight bits are kept, so -1 gives FF and 256 gives 00.
    EXPECT_EQ(un(OP_CHR, "i:-1"), "s:\\xFF");
    EXPECT_EQ(un(OP_CHR, "i:256"), "s:\\x00");
}

TEST_F(PpStr, CryptUsesTheSystemRoutine)
{
    // Copied into a string at once, because crypt may reuse its result buffer and the op below
    // calls it again.
    const std::string want = crypt("secret", "ab");
    EXPECT_EQ(bin(OP_CRYPT, "s:secret", "s:ab"), "s:" + want);
    // characters that fit a byte are hashed as those bytes
    EXPECT_EQ(bin(OP_CRYPT, "U:\xC3\xA9", "s:ab"), "s:" + std::string(crypt("\xE9", "ab")));
    // U+263A has no single-byte form, so the op dies instead of hashing its UTF-8 bytes.
    EXPECT_NE(run_die(mkop(OP_CRYPT), {val("U:\xE2\x98\xBA"), val("s:ab")}).find("Wide character"),
              std::string::npos);
}

// ---- case changes and quotemeta ----

TEST_F(PpStr, CaseOfByteStringsByHint)
{
    struct HintCase {
        I32 op;
        U32 hints;
        const char *in, *want;
    };
    // Without a hint just the ASCII letters change. HINT_UNI_8_BIT applies the Latin-1 rules: DF
    // becomes "SS" under uc and "Ss" under ucfirst, still as a byte string. FF maps to U+0178,
    // which does not fit a byte, so everything already converted and everything after it must be
    // written as UTF-8.
    static const HintCase cases[] = {
        {OP_UC, 0, "s:abc xyz\xE9", "s:ABC XYZ\\xE9"},
        {OP_LC, 0, "s:ABC\xC0", "s:abc\\xC0"},
        {OP_UCFIRST, 0, "s:hello", "s:Hello"},
        {OP_LCFIRST, 0, "s:HELLO", "s:hELLO"},
        {OP_UC, HINT_UNI_8_BIT, "s:a\xE9", "s:A\\xC9"},
        {OP_LC, HINT_UNI_8_BIT, "s:\xC0Z", "s:\\xE0z"},
        {OP_UC, HINT_UNI_8_BIT, "s:a\xDF", "s:ASS"},
        {OP_UCFIRST, HINT_UNI_8_BIT, "s:\xDFx", "s:Ssx"},
        {OP_UC, 0, "s:\xDF\xFF", "s:\\xDF\\xFF"},
        {OP_UCFIRST, 0, "s:\xDF", "s:\\xDF"},
        // a character beyond Latin-1 turns the result into UTF-8
        {OP_UC, HINT_UNI_8_BIT, "s:a\xFF\xE9\xDF", "U:A\\xC5\\xB8\\xC3\\x89SS"},
        {OP_UC, HINT_UNI_8_BIT, "s:\xB5", "U:\\xCE\\x9C"},
        {OP_UCFIRST, HINT_UNI_8_BIT, "s:\xFF\xE9", "U:\\xC5\\xB8\\xC3\\xA9"},
        {OP_LCFIRST, HINT_UNI_8_BIT, "s:\xC9T", "s:\\xE9T"},
        {OP_UC, 0, "s:", "s:"},
        {OP_UCFIRST, 0, "s:", "s:"},
        {OP_UC, 0, "i:12", "s:12"},
    };
    for (const HintCase &c : cases) {
        // Set for each row, so a row does not inherit the hint of the row before.
        set_hints(c.hints);
        EXPECT_EQ(un(c.op, c.in), c.want) << ZN_op_name[c.op] << " " << c.in << " hints " << c.hints;
    }
}

TEST_F(PpStr, CaseOfUtf8Strings)
{
    // UTF-8 strings follow the Unicode mappings even with no hint set. Literals such as "\xC3\x9F"
    // "a" are split because a hex escape would otherwise swallow the following letter as another
    // digit. The U+01CD row checks that a character already in upper case stays unchanged.
    static const struct { I32 op; const char *in, *want; } cases[] = {
        {OP_UC, "U:a\xC3\xA9z", "U:A\\xC3\\x89Z"},
        {OP_LC, "U:\xC3\x89\xC3\x80X", "U:\\xC3\\xA9\\xC3\\xA0x"},
        {OP_UC, "U:\xC3\x9F", "U:SS"},                       // longer than its source
        {OP_UCFIRST, "U:\xC3\x9F" "a", "U:Ssa"},
        {OP_UC, "U:\xC3\xBF", "U:\\xC5\\xB8"},
        {OP_UC, "U:\xCE\xB1\xD0\xB4", "U:\\xCE\\x91\\xD0\\x94"},   // Greek alpha, Cyrillic de
        {OP_LC, "U:\xC4\x80\xC5\xB8", "U:\\xC4\\x81\\xC3\\xBF"},
        {OP_UC, "U:\xD5\xA1\xC7\x8E\xC7\x8D", "U:\\xD4\\xB1\\xC7\\x8D\\xC7\\x8D"},   // Armenian ayb, a with caron
        {OP_LC, "U:\xD4\xB1\xC7\x8D\xF0\x90\x90\x80", "U:\\xD5\\xA1\\xC7\\x8E\\xF0\\x90\\x90\\xA8"},
        {OP_LCFIRST, "U:\xC3\x89T", "U:\\xC3\\xA9T"},
        {OP_UC, "U:\xE2\x98\xBA", "U:\\xE2\\x98\\xBA"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(un(c.op, c.in), c.want) << ZN_op_name[c.op] << " " << c.in;
}

// Changing the case of undef warns and gives an empty string, not undef.
TEST_F(PpStr, CaseOfUndefWarnsAndTheLocaleTaints)
{
    std::string err = ob_stderr([&] { EXPECT_EQ(un(OP_UC, "undef"), "s:"); });
    EXPECT_NE(err.find("uninitialized"), std::string::npos) << err;
    err = ob_stderr([&] { EXPECT_EQ(un(OP_LCFIRST, "undef"), "s:"); });
    EXPECT_NE(err.find("uninitialized"), std::string::npos) << err;

    set_hints(HINT_LOCALE);
    // Cleared beforehand so that the flag seen below can only come from this op, and cleared again
    // at the end so that later tests do not start tainted.
    ZN_tainted = FALSE;
    EXPECT_EQ(un(OP_LC, "s:AbC"), "s:abc");
    EXPECT_TRUE(ZN_tainted);
    ZN_tainted = FALSE;
}

TEST_F(PpStr, CaseOpsChangeATemporaryInPlace)
{
    SV *tmp = Zarn_sv_2mortal(Zarn_newSVpvn("abc", 3));
    // This flag marks the value as a temporary that nobody else reads, which lets the op reuse its
    // buffer. The next check compares addresses: the operand itself comes back and not the op's
    // target.
    SvPADTMP_on(tmp);
    OP *o = mkop(OP_UC);
    EXPECT_EQ(run(o, {tmp}), tmp);
    EXPECT_EQ(show(tmp), "s:ABC");
    // a plain variable is left alone
    SV *var = val("s:abc");
    EXPECT_NE(run(mkop(OP_UC), {var}), var);
    EXPECT_EQ(show(var), "s:abc");
}

TEST_F(PpStr, QuotemetaEscapesNonWordBytes)
{
    EXPECT_EQ(un(OP_QUOTEMETA, "s:a.b_c9 *"), "s:a\\.b_c9\\ \\*");
    // The expected text is a real backslash followed by show's \xE9: a high byte of a byte string
    // is escaped. In the UTF-8 string below, the same character is left alone and the "-" is
    // escaped.
    EXPECT_EQ(un(OP_QUOTEMETA, "s:\xE9"), "s:\\\\xE9");
    EXPECT_EQ(un(OP_QUOTEMETA, "U:\xC3\xA9-"), "U:\\xC3\\xA9\\-");
    EXPECT_EQ(un(OP_QUOTEMETA, "s:"), "s:");
}

// ---- comparison ----

TEST_F(PpStr, StringComparisons)
{
    // Each row goes through seven ops. Numbers compare as strings, so 10 sorts before 9. Byte and
    // UTF-8 strings compare by character: E9 equals C3 A9, and U+263A is above FF.
    static const struct { const char *l, *r; const char *lt, *gt, *le, *ge, *eq, *ne, *cmp; } cases[] = {
        {"s:abc", "s:abc", "no", "no", "yes", "yes", "yes", "no", "i:0"},
        {"s:abc", "s:abd", "yes", "no", "yes", "no", "no", "yes", "i:-1"},
        {"s:b", "s:abc", "no", "yes", "no", "yes", "no", "yes", "i:1"},
        {"s:", "s:a", "yes", "no", "yes", "no", "no", "yes", "i:-1"},
        {"i:10", "i:9", "yes", "no", "yes", "no", "no", "yes", "i:-1"},
        {"s:\xE9", "U:\xC3\xA9", "no", "no", "yes", "yes", "yes", "no", "i:0"},
        {"U:\xE2\x98\xBA", "s:\xFF", "no", "yes", "no", "yes", "no", "yes", "i:1"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(bin(OP_SLT, c.l, c.r), c.lt) << c.l << " lt " << c.r;
        EXPECT_EQ(bin(OP_SGT, c.l, c.r), c.gt) << c.l << " gt " << c.r;
        EXPECT_EQ(bin(OP_SLE, c.l, c.r), c.le) << c.l << " le " << c.r;
        EXPECT_EQ(bin(OP_SGE, c.l, c.r), c.ge) << c.l << " ge " << c.r;
        EXPECT_EQ(bin(OP_SEQ, c.l, c.r), c.eq) << c.l << " eq " << c.r;
        EXPECT_EQ(bin(OP_SNE, c.l, c.r), c.ne) << c.l << " ne " << c.r;
        EXPECT_EQ(bin(OP_SCMP, c.l, c.r), c.cmp) << c.l << " cmp " << c.r;
    }
    // the locale hint collates (the C locale here: byte order)
    set_hints(HINT_LOCALE);
    // In byte order "B" (42 hex) comes before "a" (61 hex). The last check shows that equality
    // still goes by character under the locale hint.
    EXPECT_EQ(bin(OP_SCMP, "s:B", "s:a"), "i:-1");
    EXPECT_EQ(bin(OP_SLT, "s:abc", "s:abd"), "yes");
    EXPECT_EQ(bin(OP_SEQ, "s:\xE9", "U:\xC3\xA9"), "yes");
}

// ---- chop and chomp ----

TEST_F(PpStr, ChopRemovesOneCharacter)
{
    // The op returns the removed character and shortens its operand in place. Chopping the integer
    // 125 leaves the string "12".
    static const struct { const char *in, *left, *removed; } cases[] = {
        {"s:abc", "s:ab", "s:c"}, {"s:a", "s:", "s:a"}, {"s:", "s:", "s:"},
        {"U:a\xE2\x98\xBA", "U:a", "U:\\xE2\\x98\\xBA"}, {"i:125", "s:12", "s:5"},
    };
    for (const auto &c : cases) {
        SV *v = val(c.in);
        OP *o = mkop(OP_SCHOP);
        EXPECT_EQ(show(run(o, {v})), c.removed) << c.in;
        EXPECT_EQ(show(v), c.left) << c.in;
    }
    // a malformed last character removes nothing
    SV *bad = val("U:ab\x80");
    OP *o = mkop(OP_SCHOP);
    // The target is filled beforehand, so getting "keep" back proves that the op wrote nothing to
    // it.
    Zarn_sv_setpvn(ZN_curpad[o->op_targ], "keep", 4);
    EXPECT_EQ(show(run(o, {bad})), "s:keep");
    EXPECT_EQ(show(bad), "U:ab\\x80");

    // an array: every element, the result from the last
    AV *av = Zarn_newAV();
    Zarn_av_push(av, val("s:ab"));
    Zarn_av_push(av, val("s:cd"));
    // The array itself is pushed, not its elements; the op walks it. Both elements are shortened,
    // and "d", cut from the last one, is the result.
    EXPECT_EQ(show(run(mkop(OP_CHOP), {(SV *)av}, true)), "s:d");
    EXPECT_EQ(show(*Zarn_av_fetch(av, 0, 0)) + show(*Zarn_av_fetch(av, 1, 0)), "s:as:c");

    SV *ro = val("s:x");
    SvREADONLY_on(ro);
    EXPECT_EQ(run_die(mkop(OP_SCHOP), {ro}), "Modification of a read-only value attempted");
}

TEST_F(PpStr, ChompFollowsTheRecordSeparatorModes)
{
    struct ChompCase {
        // "ref:N" makes the separator a reference to the number N, the fixed-size record mode, in
        // which chomp removes nothing.
        const char *rs;     // "undef", "ref:N", or a value spec
        const char *in, *left;
        IV count;
    };
    // The count is in characters, so the wide character plus "!" counts 2 though it takes four
    // bytes. An empty separator removes the whole run of trailing newlines. Separator and string
    // may differ in form: C3 A9 as UTF-8 matches the byte E9 and the other way round.
    static const ChompCase cases[] = {
        {"s:\n", "s:line\n", "s:line", 1}, {"s:\n", "s:line", "s:line", 0},
        {"s:\n", "s:a\n\n", "s:a\n", 1}, {"s:\n", "s:", "s:", 0},
        {"undef", "s:line\n", "s:line\n", 0}, {"ref:2", "s:line\n", "s:line\n", 0},
        {"s:", "s:p\n\n\n", "s:p", 3}, {"s:", "s:p\nq", "s:p\nq", 0}, {"s:", "s:\n\n", "s:", 2},
        {"s:ab", "s:xab", "s:x", 2}, {"s:ab", "s:xb", "s:xb", 0},
        {"U:\xE2\x98\xBA", "s:x\xE2\x98\xBA", "s:x\xE2\x98\xBA", 0},   // never matches bytes
        {"U:\xC3\xA9", "s:x\xE9", "s:x", 1},
        {"s:\xE9", "U:x\xC3\xA9", "U:x", 1},
        {"U:\xE2\x98\xBA!", "U:x\xE2\x98\xBA!", "U:x", 2},
    };
    for (const ChompCase &c : cases) {
        const std::string rs = c.rs;
        if (rs == "undef")
            ZN_rs = Zarn_newSV(0);
        else if (rs.rfind("ref:", 0) == 0)
            ZN_rs = Zarn_newRV_noinc(Zarn_newSViv(atoi(rs.c_str() + 4)));
        else
            ZN_rs = val(rs);
        SV *v = val(c.in);
        EXPECT_EQ(show(run(mkop(OP_SCHOMP), {v})), "i:" + std::to_string(c.count)) << c.rs << " / " << c.in;
        // The expected value goes through val and show as well, so the table can hold raw bytes in
        // both columns.
        EXPECT_EQ(show(v), show(val(c.left))) << c.rs << " / " << c.in;
    }
    // the list form adds up, and aggregates count every element
    ZN_rs = val("s:\n");
    HV *hv = Zarn_newHV();
    (void)Zarn_hv_store(hv, "a", 1, val("s:1\n"), 0);
    (void)Zarn_hv_store(hv, "b", 1, val("s:2\n"), 0);
    // Two hash values and "x\n" lose one newline each, and "y" loses none, which adds up to 3.
    EXPECT_EQ(show(run(mkop(OP_CHOMP), {(SV *)hv, val("s:x\n"), val("s:y")}, true)), "i:3");
    EXPECT_EQ(show(*Zarn_hv_fetch(hv, "a", 1, 0)), "s:1");
}

// ---- vec ----

TEST_F(PpStr, VecReadsFieldsBigEndian)
{
    // The offset counts fields of the given width, so offset 1 at 16 bits is bytes 2 and 3,
    // 0x5678. Fields narrower than a byte count from the low bit: in 0x12, field 0 of 4 bits is 2
    // and field 1 is 1. Bytes past the end read as zero, so three bytes give 0x12345600. A
    // negative offset yields 0 even with a width of 3, which dies at offset 0.
    static const struct { const char *s; IV off, bits; UV want; } cases[] = {
        {"s:\x12\x34\x56\x78", 0, 8, 0x12}, {"s:\x12\x34\x56\x78", 1, 16, 0x5678},
        {"s:\x12\x34\x56\x78", 0, 32, 0x12345678}, {"s:\x12", 0, 4, 0x2}, {"s:\x12", 1, 4, 0x1},
        {"s:\x02", 1, 1, 1}, {"s:\x02", 0, 1, 0}, {"s:\xC0", 3, 2, 3},
        {"s:", 0, 32, 0}, {"s:", 0, 1, 0}, {"s:abcdefgh", 0, 64, 0},
        {"s:\x12\x34\x56", 0, 32, 0x12345600}, {"s:\x12", 0, 16, 0x1200}, {"s:\x12", 1, 8, 0},
        {"s:\x12", -1, 8, 0}, {"s:\x12", -1, 3, 0},
        {"U:\xC3\xA9", 0, 8, 0xE9},     // downgraded first
    };
    for (const auto &c : cases)
        EXPECT_EQ(show(run(mkop(OP_VEC), {val(c.s), Zarn_newSViv(c.off), Zarn_newSViv(c.bits)})),
                  "i:" + std::to_string(c.want))
            << c.s << " " << c.off << " " << c.bits;
    EXPECT_EQ(run_die(mkop(OP_VEC), {val("s:a"), val("i:0"), val("i:3")}), "Illegal number of bits in vec");
    EXPECT_EQ(run_die(mkop(OP_VEC), {val("s:a"), val("i:0"), val("i:0")}), "Illegal number of bits in vec");
}

TEST_F(PpStr, VecStoresThroughTheLvalueProxy)
{
    // Bit 9 is bit 1 of byte 1, so the empty string grows to 00 02. Storing 16 bits at offset 1
    // fills bytes 2 and 3 and pads byte 1 with zero; the second stored byte, 0x34, shows as "4".
    // The integer 7 becomes the string "7" before its byte is replaced.
    static const struct { const char *s; IV off, bits; UV v; const char *want; } cases[] = {
        {"s:", 9, 1, 1, "s:\\x00\\x02"},
        {"s:a", 1, 16, 0x1234, "s:a\\x00\\x124"},
        {"s:\xFF", 1, 4, 0, "s:\\x0F"},
        {"s:", 0, 32, 0x41424344, "s:ABCD"},
        {"s:", 1, 64, 5, "s:\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"},
        {"i:7", 0, 8, 0x41, "s:A"},
    };
    for (const auto &c : cases) {
        SV *s = val(c.s);
        SV *proxy = run(mkop(OP_VEC, OPf_MOD), {s, Zarn_newSViv(c.off), Zarn_newSViv(c.bits)});
        ASSERT_EQ(SvTYPE(proxy), SVt_PVLV);
        // Setting the proxy changes only the proxy. Zarn_mg_set is what writes the field into the
        // string, so both calls are needed, in this order.
        Zarn_sv_setuv(proxy, c.v);
        Zarn_mg_set(proxy);
        EXPECT_EQ(show(s), c.want) << c.s << " " << c.off << " " << c.bits;
    }
    SV *s = val("s:x");
    SV *proxy = run(mkop(OP_VEC, OPf_MOD), {s, val("i:-1"), val("i:8")});
    // A negative offset is accepted while the proxy is made and read; it dies at the store. That
    // happens outside an op run, so ob_catch is used here directly instead of run_die.
    EXPECT_EQ(SvUV(proxy), 0u);
    Zarn_sv_setuv(proxy, 1);
    ob_last_die.clear();
    EXPECT_NE(ob_catch([&] { Zarn_mg_set(proxy); }), 0);
    EXPECT_EQ(ob_last_die.substr(0, ob_last_die.find(" at ")), "Negative offset to vec in lvalue context");
}

// ---- substr, index, rindex ----

TEST_F(PpStr, SubstrRanges)
{
    struct SubCase {
        const char *s;
        IV pos;
        bool has_len;
        IV len;
        const char *want;   // "warn" for undef with the warning
    };
    // Position -5 in "abc" starts two before the string. With length 2 the range ends exactly at
    // the start and gives an empty string; with length 1 it ends before it and warns. Likewise
    // position 3 is the end and is allowed, while 4 is outside. A negative length leaves
    // characters off the end.
    static const SubCase cases[] = {
        {"s:abc", 0, false, 0, "s:abc"}, {"s:abc", 1, false, 0, "s:bc"}, {"s:abc", 3, false, 0, "s:"},
        {"s:abc", 4, false, 0, "warn"}, {"s:abc", -5, true, 2, "s:"}, {"s:abc", -5, true, 1, "warn"},
        {"s:abc", 1, true, -1, "s:b"}, {"s:abc", 2, true, -2, "s:"}, {"s:abc", -2, false, 0, "s:bc"},
        {"s:abc", 1, true, 100, "s:bc"}, {"s:abc", 0, true, 0, "s:"}, {"s:", 0, false, 0, "s:"},
        {"U:a\xE2\x98\xBA" "b", 1, true, 1, "U:\\xE2\\x98\\xBA"}, {"U:a\xE2\x98\xBA" "b", -1, false, 0, "U:b"},
        {"U:abc", 1, false, 0, "s:bc"},     // all ASCII: a byte string comes back
        {"i:12345", 1, true, 2, "s:23"},
    };
    for (const SubCase &c : cases) {
        std::vector<SV *> args = {val(c.s), Zarn_newSViv(c.pos)};
        if (c.has_len)
            args.push_back(Zarn_newSViv(c.len));
        // The private bits carry the operand count, which is how the op knows whether a length was
        // given.
        OP *o = mkop(OP_SUBSTR, 0, (U8)args.size());
        std::string got;
        // The value is shown inside the capture, so one run provides both the result and its
        // warnings. Rows that do not expect a warning must be silent.
        const std::string err = ob_stderr([&] { got = show(run(o, args)); });
        if (std::string(c.want) == "warn") {
            EXPECT_EQ(got, "undef") << c.s << " " << c.pos;
            EXPECT_NE(err.find("substr outside of string"), std::string::npos) << err;
        } else {
            EXPECT_EQ(got, c.want) << c.s << " " << c.pos << " " << c.len;
            EXPECT_EQ(err, "");
        }
    }
}

TEST_F(PpStr, SubstrReplacementAndLvalue)
{
    SV *s = val("s:Hello world");
    // With four operands the op returns the old text of the range and replaces it in the string.
    EXPECT_EQ(show(run(mkop(OP_SUBSTR, 0, 4), {s, val("i:0"), val("i:5"), val("s:Howdy")})), "s:Hello");
    EXPECT_EQ(show(s), "s:Howdy world");
    // a UTF-8 replacement upgrades the string; a byte one is upgraded to fit
    s = val("s:\xE9t\xE9");
    run(mkop(OP_SUBSTR, 0, 4), {s, val("i:1"), val("i:1"), val("U:\xE2\x98\xBA")});
    EXPECT_EQ(show(s), "U:\\xC3\\xA9\\xE2\\x98\\xBA\\xC3\\xA9");
    // Positions count characters of the now upgraded string, so 0 and 2 cover E9 and U+263A. The
    // byte FF goes in as C3 BF.
    run(mkop(OP_SUBSTR, 0, 4), {s, val("i:0"), val("i:2"), val("s:\xFF")});
    EXPECT_EQ(show(s), "U:\\xC3\\xBF\\xC3\\xA9");
    // With a replacement, a range outside the string is fatal, where the reading form just warns.
    EXPECT_EQ(run_die(mkop(OP_SUBSTR, 0, 4), {val("s:abc"), val("i:5"), val("i:1"), val("s:x")}),
              "substr outside of string");
    SV *self = val("s:ab");
    // The replacement is the string itself: "ab" inserted at position 1 of "ab" gives a + ab + b.
    // Its bytes must survive the string being changed.
    run(mkop(OP_SUBSTR, 0, 4), {self, val("i:1"), val("i:0"), self});
    EXPECT_EQ(show(self), "s:aabb");

    // assigning through the proxy replaces the range
    s = val("s:abcdef");
    SV *proxy = run(mkop(OP_SUBSTR, OPf_MOD, 3), {s, val("i:1"), val("i:2")});
    ASSERT_EQ(SvTYPE(proxy), SVt_PVLV);
    EXPECT_EQ(show(proxy), "s:bc");
    Zarn_sv_setpvn(proxy, "XYZ", 3);
    Zarn_mg_set(proxy);
    EXPECT_EQ(show(s), "s:aXYZdef");
    // Unlike vec, the lvalue form dies as soon as the op runs, before anything is assigned.
    EXPECT_EQ(run_die(mkop(OP_SUBSTR, OPf_MOD, 2), {val("s:abc"), val("i:4")}), "substr outside of string");
    // a number becomes its string
    SV *n = val("i:123");
    proxy = run(mkop(OP_SUBSTR, OPf_MOD, 3), {n, val("i:0"), val("i:1")});
    Zarn_sv_setpvn(proxy, "9", 1);
    Zarn_mg_set(proxy);
    EXPECT_EQ(show(n), "s:923");
}

TEST_F(PpStr, IndexAndRindex)
{
    struct IdxCase {
        I32 op;
        const char *big, *little;
        bool has_pos;
        IV pos, want;
    };
    // For index the position is clamped to the string: -5 acts as 0 and 99 as the end. For rindex
    // it is the latest allowed start, so -3 finds nothing and 0 can still match at 0. An empty
    // needle matches at that limit. In UTF-8 strings, positions and results count characters.
    static const IdxCase cases[] = {
        {OP_INDEX, "s:hello", "s:l", false, 0, 2}, {OP_RINDEX, "s:hello", "s:l", false, 0, 3},
        {OP_INDEX, "s:hello", "s:z", false, 0, -1}, {OP_INDEX, "s:hello", "s:", false, 0, 0},
        {OP_RINDEX, "s:hello", "s:", false, 0, 5}, {OP_INDEX, "s:hello", "s:l", true, 3, 3},
        {OP_INDEX, "s:hello", "s:l", true, 4, -1}, {OP_INDEX, "s:hello", "s:h", true, -5, 0},
        {OP_INDEX, "s:hello", "s:", true, 99, 5}, {OP_RINDEX, "s:hello", "s:l", true, 2, 2},
        {OP_RINDEX, "s:hello", "s:l", true, 1, -1}, {OP_RINDEX, "s:hello", "s:h", true, -3, -1},
        {OP_RINDEX, "s:hello", "s:h", true, 0, 0},
        {OP_INDEX, "U:\xE2\x98\xBA" "ab\xE2\x98\xBA", "s:b", false, 0, 2},
        {OP_RINDEX, "U:\xE2\x98\xBA" "ab\xE2\x98\xBA", "U:\xE2\x98\xBA", false, 0, 3},
        {OP_INDEX, "U:\xE2\x98\xBA" "ab\xE2\x98\xBA", "U:\xE2\x98\xBA", true, 1, 3},
        {OP_INDEX, "U:\xE2\x98\xBA" "ab", "s:", true, 99, 3},
        {OP_RINDEX, "U:\xE2\x98\xBA" "ab", "s:b", true, 99, 2},
        {OP_RINDEX, "U:\xE2\x98\xBA" "ab", "U:\xE2\x98\xBA", true, 0, 0},
        {OP_INDEX, "s:x\xE9y", "U:\xC3\xA9", false, 0, 1},      // little downgraded
        {OP_INDEX, "s:x\xE9y", "U:\xE2\x98\xBA", false, 0, -1},   // cannot be in bytes
        {OP_INDEX, "U:\xE2\x98\xBAx\xC3\xA9", "s:\xE9", false, 0, 2},   // little upgraded
    };
    for (const IdxCase &c : cases) {
        std::vector<SV *> args = {val(c.big), val(c.little)};
        if (c.has_pos)
            args.push_back(Zarn_newSViv(c.pos));
        EXPECT_EQ(show(run(mkop(c.op, 0, (U8)args.size()), args)), "i:" + std::to_string(c.want))
            << ZN_op_name[c.op] << " " << c.big << " " << c.little << " " << c.pos;
    }
}

TEST_F(PpStr, ArrayBaseShiftsPositions)
{
    // Sets the array base to 1 for the current statement. Results of index move up by one, so a
    // match at the start gives 1 and the -1 of no match becomes 0; substr takes 1 as the first
    // character.
    ZN_curcop->cop_hints_hash = Zarn_refcounted_he_new(NULL, Zarn_newSVpvn("$[", 2), Zarn_newSViv(1));
    set_hints(HINT_ARYBASE_USED);
    EXPECT_EQ(show(run(mkop(OP_INDEX, 0, 2), {val("s:abc"), val("s:a")})), "i:1");
    EXPECT_EQ(show(run(mkop(OP_INDEX, 0, 2), {val("s:abc"), val("s:z")})), "i:0");
    EXPECT_EQ(show(run(mkop(OP_SUBSTR, 0, 3), {val("s:abc"), val("i:1"), val("i:1")})), "s:a");
    set_hints(0);
    // The hash is released and the pointer cleared together, so that the statement does not keep a
    // freed hash for later tests.
    Zarn_refcounted_he_free(ZN_curcop->cop_hints_hash);
    ZN_curcop->cop_hints_hash = NULL;
}

// ---- transliteration ----

// a byte table from search and replacement lists, the way the compiler
// builds it (first occurrence wins; short replacement: its last, or
// deleted under d)
std::vector<short> table(const std::string &from, const std::string &to, bool del, bool complement = false)
{
    // The value -1 means the byte is not in the list and -2 means delete it. A complement table
    // has two more slots after the 256 bytes; the last one holds the final replacement byte, or -1
    // if there is none.
    std::vector<short> t(complement ? 258 : 256, -1);
    if (complement) {
        std::vector<bool> in(256, false);
        for (unsigned char c : from)
            in[c] = true;
        size_t j = 0;
        for (int c = 0; c < 256; c++) {
            if (in[c])
                continue;
            // Bytes missing from the list take the replacements in byte order, and j moves on just
            // for those bytes. Once they run out, deletion comes first, then identity for an empty
            // list, then the last replacement.
            if (j < to.size())
                t[c] = (unsigned char)to[j++];
            else
                t[c] = del ? -2 : to.empty() ? (short)c : (unsigned char)to.back();
        }
        t[256] = 1;
        t[257] = to.empty() ? -1 : (unsigned char)to.back();
        return t;
    }
    for (size_t i = 0; i < from.size(); i++) {
        // Unsigned, so that bytes above 127 index the upper half of the table and not a negative
        // position.
        const unsigned char c = from[i];
        if (t[c] != -1)
            continue;
        // For example "abc" to "x" with deletion maps a to x and marks b and c with -2. Without
        // deletion, b and c would become x as well.
        if (i < to.size())
            t[c] = (unsigned char)to[i];
        else
            t[c] = del ? -2 : to.empty() ? (short)c : (unsigned char)to.back();
    }
    return t;
}

std::string az(char a, char z)
{
    std::string s;
    for (char c = a; c <= z; c++)
        s += c;
    return s;
}

struct TrResult {
    std::string count, value;
};

// Returns both the op's result, which is the count, and the operand after the change. The op holds
// only a pointer to the table, so the vector must outlive the run; it is passed by reference for
// that reason. OPf_STACKED makes the op take its operand from the stack.
TrResult tr(SV *sv, std::vector<short> &tbl, U8 priv)
{
    OP *o = mkop(OP_TRANS, OPf_STACKED, priv);
    cPVOPx(o)->op_pv = (char *)tbl.data();
    SV *r = run(o, {sv});
    return {show(r), show(sv)};
}

TEST_F(PpStr, TransWithByteTables)
{
    std::vector<short> count = table(az('a', 'z'), "", false);
    TrResult r = tr(val("s:Hello"), count, OPpTRANS_IDENTICAL);
    EXPECT_EQ(r.count + " " + r.value, "i:4 s:Hello");
    r = tr(val("s:"), count, OPpTRANS_IDENTICAL);
    EXPECT_EQ(r.count, "i:0");

    std::vector<short> shift = table(az('a', 'y'), az('b', 'z'), false);
    r = tr(val("s:abc"), shift, 0);
    EXPECT_EQ(r.count + " " + r.value, "i:3 s:bcd");

    std::vector<short> del = table("abc", "", true);
    // Deleted characters are counted too: three are removed and the count is 3.
    r = tr(val("s:abcdef"), del, OPpTRANS_DELETE);
    EXPECT_EQ(r.count + " " + r.value, "i:3 s:def");
    std::vector<short> del2 = table("abc", "x", true);
    r = tr(val("s:abcd"), del2, OPpTRANS_DELETE);
    EXPECT_EQ(r.value, "s:xd");

    std::vector<short> sq = table(az('a', 'z'), "", false);
    // The count covers all six matched characters though three remain. In the next case every
    // letter becomes x, and the unmatched "1" separates two runs, giving "x1x".
    r = tr(val("s:aabbcc"), sq, OPpTRANS_SQUASH);
    EXPECT_EQ(r.count + " " + r.value, "i:6 s:abc");
    std::vector<short> sqx = table(az('a', 'z'), "x", false);
    r = tr(val("s:ab1cd"), sqx, OPpTRANS_SQUASH);
    EXPECT_EQ(r.value, "s:x1x");
    // deleted characters do not break a run of a byte string
    std::vector<short> sqd = table("ab-", "xx", true);
    r = tr(val("s:a-b"), sqd, OPpTRANS_SQUASH | OPpTRANS_DELETE);
    EXPECT_EQ(r.count + " " + r.value, "i:3 s:x");

    // numbers: a changing list stringifies, counting leaves the number
    SV *n = val("i:123");
    std::vector<short> up = table(az('a', 'z'), az('A', 'Z'), false);
    r = tr(n, up, 0);
    EXPECT_EQ(r.value, "s:123");
    // Checked directly, since show prefers the string form and would not reveal a leftover
    // integer. No digit is in the list, yet a changing table still turns the number into a string.
    EXPECT_FALSE(SvIOK(n));
    SV *m = val("i:123");
    r = tr(m, count, OPpTRANS_IDENTICAL);
    EXPECT_TRUE(SvIOK(m) && SvIVX(m) == 123);

    SV *ro = val("s:abc");
    SvREADONLY_on(ro);
    // Counting does not modify, so a read-only value is accepted. The changing table below dies on
    // the same value.
    r = tr(ro, count, OPpTRANS_IDENTICAL);
    EXPECT_EQ(r.count, "i:3");
    OP *o = mkop(OP_TRANS, OPf_STACKED, 0);
    cPVOPx(o)->op_pv = (char *)up.data();
    EXPECT_EQ(run_die(o, {ro}), "Modification of a read-only value attempted");
}

TEST_F(PpStr, TransComplementAndUtf8Strings)
{
    const std::string letters = az('a', 'z') + az('A', 'Z');
    std::vector<short> cnt = table(letters, "", false, true);
    TrResult r = tr(val("s:a1 b2!"), cnt, OPpTRANS_IDENTICAL | OPpTRANS_COMPLEMENT);
    EXPECT_EQ(r.count, "i:4");
    // characters above 255 are outside every byte list
    r = tr(val("U:a\xE2\x98\xBA" "b"), cnt, OPpTRANS_IDENTICAL | OPpTRANS_COMPLEMENT);
    EXPECT_EQ(r.count, "i:1");

    std::vector<short> blank = table(letters, " ", false, true);
    r = tr(val("U:a\xE2\x98\xBA" "b1"), blank, OPpTRANS_COMPLEMENT);
    EXPECT_EQ(r.count + " " + r.value, "i:2 U:a b ");

    std::vector<short> up = table(az('a', 'z'), az('A', 'Z'), false);
    // Without complement, a character above 255 has no entry in the table and passes through
    // uncounted.
    r = tr(val("U:a\xE2\x98\xBA" "b"), up, 0);
    EXPECT_EQ(r.count + " " + r.value, "i:2 U:A\\xE2\\x98\\xBAB");
    // a replacement whose UTF-8 form is longer works in a new buffer
    std::vector<short> wide = table("a", "\xE9", false);
    // E9 is one byte in the table but C3 A9 in the string, so each "a" doubles in size.
    // OPpTRANS_GROWS announces this to the op.
    r = tr(val("U:aa\xE2\x98\xBA"), wide, OPpTRANS_GROWS);
    EXPECT_EQ(r.value, "U:\\xC3\\xA9\\xC3\\xA9\\xE2\\x98\\xBA");
    std::vector<short> sq = table(az('a', 'z'), "x", false);
    // The wide character is not in the list, so it ends the first run, and "cd" begins a new x.
    r = tr(val("U:ab\xE2\x98\xBA" "cd"), sq, OPpTRANS_SQUASH);
    EXPECT_EQ(r.count + " " + r.value, "i:4 U:x\\xE2\\x98\\xBAx");
}

// a swash of the lookup above
SV *swash(UV none, std::initializer_list<std::pair<UV, UV>> map, bool has_final = false, UV final = 0)
{
    HV *hv = Zarn_newHV();
    (void)Zarn_hv_store(hv, "NONE", 4, Zarn_newSVuv(none), 0);
    if (has_final)
        (void)Zarn_hv_store(hv, "FINAL", 5, Zarn_newSVuv(final), 0);
    // The keys must have the same decimal form that Zarn_swash_fetch prints, or the lookup would
    // miss them.
    for (const auto &m : map) {
        const std::string k = std::to_string(m.first);
        (void)Zarn_hv_store(hv, k.c_str(), (I32)k.size(), Zarn_newSVuv(m.second), 0);
    }
    // The reference takes over the hash's only count, so the hash lives as long as the reference.
    return Zarn_newRV_noinc((SV *)hv);
}

TrResult trs(SV *sv, SV *sw, U8 priv)
{
    // The two UTF bits make the op read a swash from op_sv instead of a byte table from op_pv,
    // whatever else the caller asks for.
    OP *o = mkop(OP_TRANS, OPf_STACKED, priv | OPpTRANS_FROM_UTF | OPpTRANS_TO_UTF);
    cSVOPx(o)->op_sv = sw;
    SV *r = run(o, {sv});
    return {show(r), show(sv)};
}

TEST_F(PpStr, TransWithSwashes)
{
    // tr/\x{263A}a/xy/ : none 0x110000
    const UV none = 0x110000;
    SV *sw = swash(none, {{0x263A, 'x'}, {'a', 'y'}});
    TrResult r = trs(val("U:a\xE2\x98\xBA" "b"), sw, 0);
    EXPECT_EQ(r.count + " " + r.value, "i:2 U:yxb");
    // a byte string with high bytes comes back as UTF-8
    SV *sw2 = swash(none, {{0xE9, 0x263A}});
    r = trs(val("s:\xE9z"), sw2, OPpTRANS_GROWS);
    EXPECT_EQ(r.count + " " + r.value, "i:1 U:\\xE2\\x98\\xBAz");
    // growth beyond the first reservation
    std::string many(100, 'a');
    // Each one-byte "a" becomes a four-byte character, so 100 bytes grow to 400 and the op has to
    // enlarge its buffer on the way.
    SV *sw3 = swash(none, {{'a', 0x10000}});
    r = trs(val("s:" + many), sw3, OPpTRANS_GROWS);
    EXPECT_EQ(r.count, "i:100");
    EXPECT_EQ(show(run(mkop(OP_LENGTH), {val("s:" + many)})), "i:100");
    // counting: extra counts too
    SV *sw4 = swash(none, {{'a', none + 1}, {'b', 'b'}});
    r = trs(val("s:abc"), sw4, OPpTRANS_IDENTICAL);
    EXPECT_EQ(r.count + " " + r.value, "i:2 s:abc");
    // extra without d takes FINAL; with d it is deleted
    SV *sw5 = swash(none, {{'a', 'x'}, {'b', none + 1}, {'c', none + 1}}, true, 'z');
    r = trs(val("U:abcd"), sw5, 0);
    EXPECT_EQ(r.count + " " + r.value, "i:3 U:xzzd");
    r = trs(val("U:abcd"), sw5, OPpTRANS_DELETE);
    EXPECT_EQ(r.count + " " + r.value, "i:3 U:xd");
    // The two b's and the c all take FINAL, and the resulting three z's are squeezed into one. All
    // four mapped characters are still counted.
    r = trs(val("U:abbcd"), sw5, OPpTRANS_SQUASH);
    EXPECT_EQ(r.count + " " + r.value, "i:4 U:xzd");
    // in place, a replacement longer than its source is an internal fault
    SV *sw6 = swash(none, {{'a', 0x263A}});
    // Without OPpTRANS_GROWS the op works in place, where a three-byte replacement cannot fit over
    // a one-byte "a". The op is built by hand because trs does not catch a die.
    OP *o = mkop(OP_TRANS, OPf_STACKED, OPpTRANS_FROM_UTF | OPpTRANS_TO_UTF);
    cSVOPx(o)->op_sv = sw6;
    EXPECT_NE(run_die(o, {val("U:aa")}).find("panic: do_trans_simple_utf8"), std::string::npos);
}

} // namespace

// Messages: the location suffix, croak, warn and the category warners, and
// the tests of the lexical warnings mask.
#include <gtest/gtest.h>
#include <string.h>

#include "numbers_test_support.h"

namespace {

struct MsgTest : ::testing::Test {
    void SetUp() override
    {
        nt_boot();
        nt_set_mask(pWARN_STD);
        nt_set_location("prog", 3);
        ZN_op = NULL;
        ZN_dowarn = 0;
        ZN_last_in_gv = NULL;
        ZN_warnhook = NULL;
        ZN_diehook = NULL;
    }
    void TearDown() override
    {
        nt_set_location(NULL, 0);
        nt_set_mask(pWARN_STD);
        // NamesTheStatementTheOpBelongsTo links its own ops in here. Left linked, they could still
        // be searched for the current op when a later test builds a message.
        nt_cop.op_sibling = NULL;
        ZN_op = NULL;
        ZN_dirty = FALSE;
        ZN_last_in_gv = NULL;
        ZN_warnhook = NULL;
        ZN_rs = NULL;
        ZN_argvgv = NULL;
    }
};

// Formats through Zarn_vmess and returns a copy. The copy matters during global destruction, when
// the next message overwrites the same scalar. The length comes from SvCUR, not from a search for
// the terminator.
std::string mess(const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    SV *sv = Zarn_vmess(pat, &args);
    va_end(args);
    return std::string(SvPVX(sv), SvCUR(sv));
}

// a glob named `name` whose handle has read `lines` lines
GV *handle_glob(const char *name, IV lines)
{
    GV *gv = (GV *)Zarn_newSV_type(SVt_PVGV);
    GP *gp = (GP *)Zarn_safesyscalloc(1, sizeof(GP));
    gp->gp_refcnt = 1;
    gp->gp_egv = gv;
    GvGP_set(gv, gp);
    isGV_with_GP_on(gv);
    const size_t len = strlen(name);
    // Room for the header, the name and two bytes more. For "STDIN" the memcpy moves 5 bytes and
    // no terminator, and hek_len records the 5.
    HEK *hek = (HEK *)Zarn_safesyscalloc(1, sizeof(HEK) + len + 2);
    hek->hek_len = (I32)len;
    memcpy(hek->hek_key, name, len);
    GvNAME_HEK(gv) = hek;
    IO *io = (IO *)Zarn_newSV_type(SVt_PVIO);
    // This count is the number a message prints after "line" or "chunk"; at 0 the whole handle
    // part is dropped.
    IoLINES(io) = lines;
    GvIOp(gv) = io;
    return gv;
}

TEST_F(MsgTest, LocationSuffix)
{
    EXPECT_EQ("msg at prog line 3.\n", mess("msg"));
    EXPECT_EQ("msg\n", mess("msg\n"));
    EXPECT_EQ(" at prog line 3.\n", mess(""));
    EXPECT_EQ("7 apples at prog line 3.\n", mess("%d %s", 7, "apples"));
    nt_set_location("prog", 0);
    EXPECT_EQ("msg.\n", mess("msg"));
}

TEST_F(MsgTest, HandlePart)
{
    GV *in = handle_glob("STDIN", 2);
    ZN_last_in_gv = in;
    SV *nl = nt_sv("\n");
    // The word is "line" only when the separator is the one-character string "\n". No separator,
    // an empty one, a longer one, another character, and a reference even to "\n" all give
    // "chunk".
    struct { SV *rs; const char *word; } cases[] = {
        { nl, "line" },
        { NULL, "chunk" },
        { nt_sv(""), "chunk" },
        { nt_sv("ab"), "chunk" },
        { nt_sv("x"), "chunk" },
        { Zarn_sv_2mortal(Zarn_newRV_noinc(Zarn_newSVpvn("\n", 1))), "chunk" },
    };
    for (const auto &c : cases) {
        ZN_rs = c.rs;
        EXPECT_EQ(std::string("msg at prog line 3, <STDIN> ") + c.word + " 2.\n", mess("msg"));
    }
    // The loop ends with a reference as separator, so newline is put back before "line" is
    // expected again. The same glob then becomes the ARGV handle, which replaces STDIN by an empty
    // name in the brackets.
    ZN_rs = nl;
    ZN_argvgv = in;
    EXPECT_EQ("msg at prog line 3, <> line 2.\n", mess("msg"));
    // no part before the first line is read
    IoLINES(GvIOp(in)) = 0;
    EXPECT_EQ("msg at prog line 3.\n", mess("msg"));
}

TEST_F(MsgTest, GlobalDestruction)
{
    ZN_dirty = TRUE;
    EXPECT_EQ("bye at prog line 3 during global destruction.\n", mess("bye"));
    // every later message reuses the one scalar: nothing new is made
    const I32 before = ZN_sv_count;
    // The count was taken after the "bye" message, so a scalar created for that first message is
    // already included in it. From here two more messages must leave the count as it is and return
    // the same pointer.
    SV *a = Zarn_mess("one");
    SV *b = Zarn_mess("two");
    EXPECT_EQ(before, ZN_sv_count);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ZN_mess_sv, a);
    int code = 0;
    std::string err = nt_stderr_of([] { Zarn_croak("late"); }, &code);
    EXPECT_EQ("late at prog line 3 during global destruction.\n", err);
}

TEST_F(MsgTest, NamesTheStatementTheOpBelongsTo)
{
    // curcop's sibling holds a statement optimised into a null op, then
    // the op being run
    static COP inner;
    // The ops are static because ZN_op and nt_cop still point at them after the body returns,
    // until TearDown clears both pointers.
    static LISTOP parent;
    static OP running;
    // Statics keep their contents if the test is repeated in one process, so links and fields from
    // an earlier round are wiped first.
    memset(&inner, 0, sizeof inner);
    memset(&parent, 0, sizeof parent);
    memset(&running, 0, sizeof running);
    // A null op that keeps OP_NEXTSTATE in op_targ still carries its file and line, so the search
    // must accept it as a statement.
    inner.op_type = OP_NULL;
    inner.op_targ = OP_NEXTSTATE;
    inner.cop_line = 7;
    inner.cop_filegv = nt_cop.cop_filegv;
    inner.op_sibling = &running;
    parent.op_type = OP_NULL;
    parent.op_flags = OPf_KIDS;
    parent.op_first = (OP *)&inner;
    nt_cop.op_sibling = (OP *)&parent;

    ZN_op = &running;
    EXPECT_EQ("m at prog line 7.\n", mess("m"));
    // an op elsewhere: the current statement
    static OP stray;
    ZN_op = &stray;
    EXPECT_EQ("m at prog line 3.\n", mess("m"));
    ZN_op = (OP *)&parent;
    EXPECT_EQ("m at prog line 3.\n", mess("m"));
}

TEST_F(MsgTest, CroakAndWarn)
{
    int code = 0;
    // The exit code tells the two outcomes apart: it stays 0 when the lambda runs to its end and
    // is nonzero when the call dies.
    std::string err = nt_stderr_of([] { Zarn_warn("careful %s", "now"); }, &code);
    EXPECT_EQ(0, code);
    EXPECT_EQ("careful now at prog line 3.\n", err);
    err = nt_stderr_of([] { Zarn_croak("panic: %s", "broken"); }, &code);
    EXPECT_NE(0, code);
    EXPECT_EQ("panic: broken at prog line 3.\n", err);
    err = nt_stderr_of([] { Zarn_die("%s", "dead\n"); }, &code);
    EXPECT_EQ("dead\n", err);
    // Zarn_form only formats: the result gets no location although the text lacks a newline.
    EXPECT_EQ("1-a", std::string(Zarn_form("%d-%s", 1, "a")));
}

TEST_F(MsgTest, QueuedErrorsComeFirst)
{
    SV *saved = ZN_errors;
    // The length 28 includes the final newline, so the queued text is already a complete message
    // and is printed without a location of its own.
    ZN_errors = Zarn_newSVpvn("syntax error at prog line 1\n", 28);
    int code = 0;
    std::string err = nt_stderr_of([] { Zarn_croak("too many errors"); }, &code);
    EXPECT_EQ("syntax error at prog line 1\ntoo many errors at prog line 3.\n", err);
    // Dying prints the queue and empties it, so the same errors are not shown again with the next
    // message.
    EXPECT_EQ(0u, SvCUR(ZN_errors));
    SvREFCNT_dec(ZN_errors);
    ZN_errors = saved;
}

TEST_F(MsgTest, CategoryTests)
{
    STRLEN *misc = nt_mask({ WARN_MISC });
    STRLEN *closed = nt_mask({ WARN_CLOSED });
    // The two answers differ only under pWARN_STD with ZN_dowarn clear: off for Zarn_ckwarn, on
    // for Zarn_ckwarn_d. With any other mask G_WARN_ON has no say. A packed word holding several
    // categories is on as soon as one of them is, in whatever position it stands.
    struct { STRLEN *mask; U8 dowarn; U32 w; bool on; bool on_d; } cases[] = {
        { pWARN_STD, 0, packWARN(WARN_MISC), false, true },
        { pWARN_STD, G_WARN_ON, packWARN(WARN_MISC), true, true },
        { pWARN_ALL, 0, packWARN(WARN_MISC), true, true },
        { pWARN_NONE, G_WARN_ON, packWARN(WARN_MISC), false, false },
        { misc, 0, packWARN(WARN_MISC), true, true },
        { misc, G_WARN_ON, packWARN(WARN_NUMERIC), false, false },
        { closed, 0, packWARN2(WARN_UNOPENED, WARN_CLOSED), true, true },
        { closed, 0, packWARN2(WARN_CLOSED, WARN_UNOPENED), true, true },
        { misc, 0, packWARN4(1, 2, 3, WARN_MISC), true, true },
        { closed, 0, packWARN2(WARN_UNOPENED, WARN_MISC), false, false },
    };
    for (const auto &c : cases) {
        nt_set_mask(c.mask);
        ZN_dowarn = c.dowarn;
        EXPECT_EQ(c.on, Zarn_ckwarn(c.w)) << std::hex << c.w;
        EXPECT_EQ(c.on_d, Zarn_ckwarn_d(c.w)) << std::hex << c.w;
    }
    // The current statement must stop pointing at a mask before it is freed, or the next warning
    // check would read freed memory.
    nt_set_mask(pWARN_STD);
    free(misc);
    free(closed);
}

TEST_F(MsgTest, ShortMaskCountsAsOff)
{
    // a one-byte mask names categories 0 to 3 only; the rest read as off
    STRLEN *mask = Zarn_new_warnings_bitfield(pWARN_STD, "\x55", 1);
    // The first word of a mask holds its length in bytes; the bits follow it. One byte serves four
    // categories, so each takes two bits.
    EXPECT_EQ(1u, mask[0]);
    nt_set_mask(mask);
    EXPECT_TRUE(Zarn_ckwarn(packWARN(WARN_DEPRECATED)));
    EXPECT_FALSE(Zarn_ckwarn(packWARN(WARN_UTF8)));
    EXPECT_FALSE(Zarn_warnings_fatal_in(mask, WARN_UTF8));
    int code = 0;
    // Zarn_warner does not ask whether the category is on: UTF8 reads as off here and the text
    // still appears. The mask only decides whether the call returns.
    std::string err = nt_stderr_of([] { Zarn_warner(packWARN(WARN_UTF8), "soft"); }, &code);
    EXPECT_EQ(0, code);
    EXPECT_EQ("soft at prog line 3.\n", err);
    // resizing keeps the block and takes the new bytes
    mask = Zarn_new_warnings_bitfield(mask, WARN_ALLstring, WARNsize);
    EXPECT_EQ((STRLEN)WARNsize, mask[0]);
    // The statement is given the pointer that came back from the resize, since the one it was
    // given before belongs to the shorter mask.
    nt_set_mask(mask);
    EXPECT_TRUE(Zarn_ckwarn(packWARN(WARN_ILLEGALPROTO)));
    nt_set_mask(pWARN_STD);
    free(mask);
}

TEST_F(MsgTest, FatalWarnings)
{
    STRLEN *fatal_misc = nt_mask({ WARN_MISC }, { WARN_MISC });
    // The fatal bit is set for WARN_ALL alone, yet a NUMERIC warning must die as well: a fatal
    // WARN_ALL covers categories that were not listed.
    STRLEN *fatal_all = nt_mask({ WARN_MISC, WARN_ALL }, { WARN_ALL });
    struct { STRLEN *mask; U32 w; bool fatal; } cases[] = {
        { fatal_misc, packWARN(WARN_MISC), true },
        { fatal_misc, packWARN(WARN_NUMERIC), false },
        { fatal_misc, packWARN2(WARN_NUMERIC, WARN_MISC), true },
        { fatal_all, packWARN(WARN_NUMERIC), true },
        { pWARN_ALL, packWARN(WARN_MISC), false },
    };
    for (const auto &c : cases) {
        nt_set_mask(c.mask);
        int code = 0;
        bool returned = false;
        // The message is the same whether or not the warning is fatal. What differs is control: a
        // fatal one leaves the lambda before returned is set.
        std::string err = nt_stderr_of([&] {
            Zarn_warner(c.w, "boom");
            returned = true;
        }, &code);
        EXPECT_EQ(c.fatal, code != 0) << std::hex << c.w;
        EXPECT_EQ(!c.fatal, returned);
        EXPECT_EQ("boom at prog line 3.\n", err);
    }
    // the placeholder hook turns every category warning into a die
    nt_set_mask(pWARN_ALL);
    ZN_warnhook = &ZN_sv_placeholder;
    int code = 0;
    nt_stderr_of([] { Zarn_warner(packWARN(WARN_MISC), "folded"); }, &code);
    EXPECT_NE(0, code);
    ZN_warnhook = NULL;
    nt_set_mask(pWARN_STD);
    free(fatal_misc);
    free(fatal_all);
}

TEST_F(MsgTest, CheckedWarners)
{
    struct { STRLEN *mask; U8 dowarn; bool ck; bool ck_d; } cases[] = {
        { pWARN_ALL, 0, true, true },
        { pWARN_NONE, G_WARN_ON, false, false },
        { pWARN_STD, 0, false, true },
        { pWARN_STD, G_WARN_ON, true, true },
    };
    for (const auto &c : cases) {
        nt_set_mask(c.mask);
        ZN_dowarn = c.dowarn;
        // Unlike Zarn_warner, the two checked forms ask the mask first and print nothing when the
        // category is off. They follow Zarn_ckwarn and Zarn_ckwarn_d, so a standard mask without
        // G_WARN_ON silences "plain" but not "default".
        std::string a = nt_stderr_of([] { Zarn_ck_warner(packWARN(WARN_MISC), "plain"); });
        std::string b = nt_stderr_of([] { Zarn_ck_warner_d(packWARN(WARN_MISC), "default"); });
        EXPECT_EQ(c.ck ? "plain at prog line 3.\n" : "", a);
        EXPECT_EQ(c.ck_d ? "default at prog line 3.\n" : "", b);
    }
    nt_set_mask(pWARN_STD);
    ZN_dowarn = 0;
}

} // namespace

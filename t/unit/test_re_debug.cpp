// The tracing engine of the re module: the position columns of the match
// trace, the node descriptions, and its results beside the core engine's.
#define ZARN_RE_DEBUG 1
#include "re_debug.h"
#define ZARN_REGCOMP_INTERNAL
#include "test_foundation_support.h"
#include "regexec.h"
#include "re_trace.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// what fn writes to standard error (a croak's message included)
std::string stderr_of(const std::function<void()> &fn)
{
    // Text still buffered, in Zarn's own handle or in C stdio, has to reach the real standard
    // error before descriptor 2 is switched, or it would be counted as output of fn.
    Zarn_ZarnIO_flush(Zarn_ZarnIO_stderr());
    fflush(stderr);
    FILE *tmp = tmpfile();
    const int saved = dup(2);
    dup2(fileno(tmp), 2);
    // The lines that restore descriptor 2 depend on control coming back here after a croak;
    // otherwise the rest of the run would write into the temporary file.
    zn_catch([&] { fn(); });
    // The same two buffers are emptied again while descriptor 2 still leads to the temporary file,
    // so that the last text of fn is not lost to the terminal.
    Zarn_ZarnIO_flush(Zarn_ZarnIO_stderr());
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    // Descriptor 2 was a duplicate of this file's descriptor and shares its offset, which now
    // stands after the written text.
    rewind(tmp);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, tmp)) > 0)
        out.append(buf, n);
    fclose(tmp);
    return out;
}

void set_flags(UV v)
{
    // The name begins with the control-R character. An octal escape ends after three digits, so
    // the E after it is a letter of the name.
    Zarn_sv_setuv(Zarn_get_sv("\022E_DEBUG_FLAGS", GV_ADD), v);
}

void set_colors(const char *const c[6])
{
    // This array owns the copies made by the latest call. ZN_colors points at the same memory, so
    // its strings last until the next call replaces them.
    static char *keep[6];
    for (int i = 0; i < 6; i++) {
        Safefree(keep[i]);
        keep[i] = Zarn_savepvn(c[i], (I32)strlen(c[i]));
        ZN_colors[i] = keep[i];
    }
    ZN_colorset = 1;
}

// These are empty strings and not nulls, because set_colors takes the length of each one.
const char *const kNoColors[6] = {"", "", "", "", "", ""};

// Flags and colours are global and some tests leave them changed, so every test starts again from
// no colours and no tracing.
class ReDebug : public ::testing::Test {
protected:
    void SetUp() override
    {
        zn_boot();
        // The default variable and the debug pads are created when missing and then kept for the
        // tests that follow.
        if (!ZN_defgv)
            ZN_defgv = gv_fetchpvs("_", GV_ADD | GV_NOTQUAL, SVt_PV);
        for (int i = 0; i < 3; i++)
            if (!ZN_debug_pad[i])
                ZN_debug_pad[i] = Zarn_newSVpvn("", 0);
        set_colors(kNoColors);
        set_flags(0);
    }
};

// Both pos and starttry are byte offsets into subj, turned into pointers here; the result is the
// column text exactly as printed.
std::string exec_pos(const std::string &subj, size_t pos, size_t starttry, bool utf8 = false)
{
    const char *const b = subj.data();
    return stderr_of([&] {
        S_dump_exec_pos(b + pos, NULL, b + subj.size(), b, b + starttry, utf8);
    });
}

TEST_F(ReDebug, PositionColumns)
{
    // The blanks bring the two excerpts to 19 characters together: 2 and 4 leave 13 blanks, 4 and
    // 7 leave 8. At position 20 of the alphabet the tail has only 6 letters, so 6 instead of 5 may
    // stand before it.
    struct Case {
        const char *subj;
        size_t pos, starttry;
        const char *want;
    } cases[] = {
        {"abcdef", 2, 0, "   2 <ab> <cdef>             |"},
        {"abcdef", 0, 0, "   0 <> <abcdef>             |"},
        {"abcdef", 6, 0, "   6 <abcdef> <>             |"},
        // a tail of seven at most; before the position at most twelve less it
        {"abcdefghijklmnopqrstuvwxyz", 20, 3, "  20 <opqrst> <uvwxyz>       |"},
        {"abcdefghijklmnopqrstuvwxyz", 4, 0, "   4 <abcd> <efghijk>        |"},
        {"abcdefghijklmnopqrstuvwxyz", 12, 0, "  12 <hijkl> <mnopqrs>       |"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exec_pos(c.subj, c.pos, c.starttry), c.want) << c.subj << " @" << c.pos;
}

TEST_F(ReDebug, PositionColumnsInColour)
{
    const char *const colors[6] = {"(", ")", "{", "}", "<", ">"};
    set_colors(colors);
    // try start 1: one byte before it (pair 4/5), one after (2/3), ten
    // after the position (0/1), and no separator
    EXPECT_EQ(exec_pos("abcdefghijklmnop", 2, 1), "   2 <<a>{b}(cdefghijkl)> |");
    // colour 2 alone is colour mode too
    const char *const only2[6] = {"", "", "*", "", "", ""};
    set_colors(only2);
    EXPECT_EQ(exec_pos("abcdef", 2, 0), "   2 <*abcdef>            |");
    // excerpts longer than 19 with their colours leave no blanks
    const char *const wide[6] = {"[[[", "]]]", "{{{", "}}}", "<<<", ">>>"};
    // The six letters and eighteen mark characters make 24, so the bar follows at once.
    set_colors(wide);
    EXPECT_EQ(exec_pos("abcdef", 2, 1), "   2 <<<<a>>>{{{b}}}[[[cdef]]]>|");
}

TEST_F(ReDebug, PositionColumnsKeepCharactersWhole)
{
    // "\xc3\xa9" is one character: the part before the position starts on
    // its first byte, never inside it
    const std::string s = "xx\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9yz";
    const std::string got = exec_pos(s, s.size() - 2, 0, true);
    const size_t lt = got.find('<');
    ASSERT_NE(lt, std::string::npos);
    const unsigned char first = (unsigned char)got[lt + 1];
    // A UTF-8 continuation byte has 10 as its top two bits: A9 masked with C0 gives 80, while the
    // lead byte C3 gives C0.
    EXPECT_NE(first & 0xC0, 0x80) << got;
}

TEST_F(ReDebug, CorruptOpcodeCroaks)
{
    regnode n[4];
    memset(n, 0, sizeof n);
    // The highest node number is 90, RN_PSEUDO, so 91 is the first value that has to be refused
    // and 90 the last that has to pass.
    n[0].type = 91;
    SV *const sv = Zarn_newSVpvn("", 0);
    const std::string err = stderr_of([&] { my_regprop(NULL, sv, n); });
    EXPECT_NE(err.find("Corrupted regexp opcode 91 > 90"), std::string::npos) << err;
    n[0].type = RN_PSEUDO;
    EXPECT_EQ(stderr_of([&] { my_regprop(NULL, sv, n); }), "");
    // The scalar was already handed to the call that croaked, yet it must now hold this
    // description and nothing else.
    EXPECT_STREQ(SvPVX(sv), "PSEUDO");
    SvREFCNT_dec(sv);
}

// Compiles with the tracing engine and discards what it prints. The caller owns the returned
// reference; a croak leaves rx unassigned, so the result is then NULL.
REGEXP *traced(const std::string &pat, U32 flags = 0)
{
    SV *const p = Zarn_newSVpvn(pat.data(), pat.size());
    REGEXP *rx = NULL;
    stderr_of([&] { rx = my_re_compile(p, flags); });
    SvREFCNT_dec(p);
    return rx;
}

TEST_F(ReDebug, FirstNodeDescriptions)
{
    // Four neighbouring members are spelled out, as in abcd, while five are shortened to a-e.
    // Members come in code order, so the newline, octal 12, precedes the hyphen, which is escaped
    // to tell it from a range sign.
    struct Case {
        const char *pat;
        const char *want;
    } cases[] = {
        {"[a-d]", "ANYOF[abcd][]"},
        {"[a-e]", "ANYOF[a-e][]"},
        {"[a-e\\n-]", "ANYOF[\\12\\-a-e][]"},
        {"[\\]\\\\^]", "ANYOF[\\\\\\]\\^][]"},
        {"b", "EXACT <b>"},
        {"a{2,5}", "CURLY {2,5}"},
        {"(a)", "OPEN1"},
        {"\\d", "DIGIT"},
    };
    for (const Case &c : cases) {
        REGEXP *const rx = traced(c.pat);
        ASSERT_NE(rx, nullptr) << c.pat;
        const reg_program *const ri = ReANY(rx)->pprivate;
        SV *const sv = Zarn_newSVpvn("", 0);
        // Unit 0 of a program is its header, so the first real node is one further on.
        my_regprop(rx, sv, RXi_PROGRAM(ri) + 1);
        EXPECT_STREQ(SvPVX(sv), c.want) << c.pat;
        SvREFCNT_dec(sv);
        SvREFCNT_dec((SV *)rx);
    }
}

// a pattern compiled by the tracing build carries its record, and every
// operation on it goes there
TEST_F(ReDebug, PatternKeepsItsEngine)
{
    REGEXP *const rx = traced("(b+)c");
    ASSERT_NE(rx, nullptr);
    EXPECT_EQ(RX_ENGINE(rx), &my_reg_engine);
    // Tracing goes on only after compiling, and stays on so that the release of the pattern is
    // traced too.
    set_flags(RE_DEBUG_DEFAULT);
    SV *const s = Zarn_newSVpvn("abbcd", 5);
    char *const b = SvPVX(s);
    I32 ok = 0;
    const std::string trace = stderr_of([&] {
        ok = RX_ENGINE(rx)->exec(rx, b, b + 5, b, 0, s, NULL, 0);
    });
    EXPECT_EQ(ok, 1);
    EXPECT_NE(trace.find("Matching REx \"(b+)c\" against \"abbcd\""), std::string::npos) << trace;
    EXPECT_NE(trace.find("Match successful!"), std::string::npos) << trace;
    // Offsets count bytes from the start of the subject and the end is exclusive: in "abbcd" the
    // two b's take 1 up to 3.
    EXPECT_EQ(ReANY(rx)->offs[1].start, 1);
    EXPECT_EQ(ReANY(rx)->offs[1].end, 3);
    const std::string freed = stderr_of([&] { SvREFCNT_dec((SV *)rx); });
    EXPECT_EQ(freed, "Freeing REx: \"(b+)c\"\n");
    SvREFCNT_dec(s);
}

// A precheck that cannot use its text here (folding may change the
// text's length in a UTF-8 subject) lets the match start where asked,
// and its verdict says it gave up rather than guessed.
TEST_F(ReDebug, PrecheckGivesUp)
{
    // The literal is split because a and b are hexadecimal digits and would otherwise be read as
    // part of the escape before them.
    SV *const p = Zarn_newSVpvn("\xc4\x80" "ab", 4);
    SvUTF8_on(p);
    REGEXP *rx = NULL;
    stderr_of([&] { rx = my_re_compile(p, RXf_PMf_FOLD); });
    SvREFCNT_dec(p);
    ASSERT_NE(rx, nullptr);
    SV *const s = Zarn_newSVpvn("x\xc4\x80" "AB", 5);
    SvUTF8_on(s);
    char *const b = SvPVX(s);
    set_flags(0x100);
    char *got = NULL;
    const std::string trace = stderr_of([&] {
        got = RX_ENGINE(rx)->intuit(rx, s, b, b + 5, 0, NULL);
    });
    // The text could begin at b + 1 at the earliest, so getting b back shows that no position was
    // worked out.
    EXPECT_EQ(got, b);
    EXPECT_EQ(trace, "Guessing start of match in sv for REx \"%x{100}ab\" against \"x%x{100}AB\"\n"
                     "UTF-8 pattern and string...\n"
                     "Giving up: match at offset 0\n");
    set_flags(0);
    SvREFCNT_dec(s);
    SvREFCNT_dec((SV *)rx);
}

struct Outcome {
    I32 ok;
    std::vector<std::pair<I32, I32>> offs;
    // Two runs agree only when the return value and every recorded pair of offsets agree.
    bool operator==(const Outcome &o) const { return ok == o.ok && offs == o.offs; }
};

Outcome run_with(REGEXP *(*comp)(SV *, U32), const std::string &pat, const std::string &subj,
                 U32 flags)
{
    // The value -1 stands until exec returns, so a failed compile cannot be taken for a plain
    // mismatch, which gives 0.
    Outcome out = {-1, {}};
    SV *const p = Zarn_newSVpvn(pat.data(), pat.size());
    REGEXP *rx = NULL;
    stderr_of([&] { rx = comp(p, flags); });
    SvREFCNT_dec(p);
    if (!rx)
        return out;
    SV *const s = Zarn_newSVpvn(subj.data(), subj.size());
    char *const b = SvPVX(s);
    // The engine is taken from the compiled pattern, so the choice of comp also decides which
    // matcher runs.
    stderr_of([&] { out.ok = RX_ENGINE(rx)->exec(rx, b, b + subj.size(), b, 0, s, NULL, 0); });
    // Offsets mean something only after a match. For a group numbered above lastparen the end is
    // reported as -1 in place of the stored value, and group 0, the whole match, is always taken
    // as it is.
    if (out.ok > 0)
        for (U32 i = 0; i <= ReANY(rx)->nparens; i++)
            out.offs.push_back({ReANY(rx)->offs[i].start,
                                i <= ReANY(rx)->lastparen || i == 0 ? ReANY(rx)->offs[i].end : -1});
    SvREFCNT_dec(s);
    // With flags set, releasing a pattern prints a line as well, so this output is captured and
    // dropped.
    stderr_of([&] { SvREFCNT_dec((SV *)rx); });
    return out;
}

TEST_F(ReDebug, SameResultsAsTheCoreEngine)
{
    struct Case {
        const char *pat, *subj;
        U32 flags;
    } cases[] = {
        {"(a|ab)(c|bcd)(d*)", "abcd", 0},
        {"^(?:(a)|b)*$", "abab", 0},
        {"foo|bar|baz", "xxbazfoo", 0},
        {"(\\w+)\\s*=\\s*(\\S+)", "  key = value ", 0},
        {"a{2,3}?b", "aaab", 0},
        {"(?i)STRASSE", "strasse", 0},
        {"(?<=a)b(?!c)", "abcab", 0},
        {"(a)|\\1x", "x", 0},
        {"^b", "a\nb", RXf_PMf_MULTILINE},
        {"x(?:ab){2,5}y", "xabababy", 0},
        {"(?>a+)b", "aaab", 0},
        {"(a(?1)?b)", "aabb", 0},
    };
    // The comparison runs once silent and once with all 32 flag bits set, which shows that
    // printing the trace does not disturb the match.
    for (UV fl : {(UV)0, (UV)0xFFFFFFFF}) {
        for (const Case &c : cases) {
            set_flags(fl);
            const Outcome t = run_with(my_re_compile, c.pat, c.subj, c.flags);
            const Outcome k = run_with(ZN_core_reg_engine.comp, c.pat, c.subj, c.flags);
            EXPECT_TRUE(t == k) << c.pat << " flags " << fl;
        }
    }
}

}  // namespace

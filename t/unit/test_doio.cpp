// The handle engines at C level: records, opens in every form, pipes and
// their status, readline and print ops, select, getc, eof, printf, warn
// and die, and the exec engines' command parsing.
#include "doio_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Doio : public ::testing::Test {
protected:
    void SetUp() override
    {
        dt_boot();
        dt_warnings(true);
        // RecordsBySeparatorMode ends with $/ set to "END" and ReadlineScalarListAndLineNumbers
        // leaves it undefined. Without this line a later test would read its records under that
        // leftover mode.
        Zarn_sv_setpvn(ZN_rs, "\n", 1);
        SvREFCNT_dec(ZN_ors_sv);
        ZN_ors_sv = NULL;
        SvOK_off(GvSVn(ZN_ofsgv));
        ZN_last_in_gv = NULL;
        Zarn_setdefout(dt_gv("STDOUT"));
    }
};

// Opens a file for reading straight at the stream level, with no glob or IO involved. The name
// goes in as a one-element argument array, and NULL for layers asks for the default stack. The
// caller owns the returned stream and has to close it.
ZarnIO *open_read(const std::string &name, const char *layers = NULL)
{
    SV *n = dt_pv(name.c_str());
    return ZarnIO_openn(layers, "r", -1, 0, 0, NULL, 1, &n);
}

// every record of a file under the current $/
std::vector<std::string> records(const std::string &content, const char *layers = NULL)
{
    const std::string name = dt_tmpname("rec");
    dt_write_file(name, content);
    ZarnIO *f = open_read(name, layers);
    std::vector<std::string> out;
    SV *sv = Zarn_newSV(0);
    // Offset 0 replaces the target on each call, and the null return at end of file ends the loop.
    // The bytes are taken by SvCUR, so a NUL inside a record would not cut it short.
    while (Zarn_sv_gets(sv, f, 0))
        out.push_back(std::string(SvPVX(sv), SvCUR(sv)));
    SvREFCNT_dec(sv);
    Zarn_ZarnIO_close(f);
    unlink(name.c_str());
    return out;
}

using Strs = std::vector<std::string>;

// Record modes, each through the buffer-scanning path and the chunked
// path of an unbuffered handle.
TEST_F(Doio, RecordsBySeparatorMode)
{
    // Long enough that a record cannot come from a single small read. The cases built on it check
    // that pieces are joined, and that a separator is found after 20000 other bytes.
    std::string big(20000, 'x');
    // The separator is set by a function because $/ takes different kinds of value: a string, a
    // reference to a number for fixed-size records, or undef for the whole file. In paragraph mode
    // "\n\n\nA\nB\n\n\n\nC" loses its three leading newlines, the run of four after B shrinks to
    // two, and the result is "A\nB\n\n" and "C". With "\r\n" a lone "\n" is ordinary data, so
    // "a\nb\r\n" is one record.
    struct Case {
        const char *what;
        std::function<void()> set_rs;
        std::string input;
        Strs want;
    } cases[] = {
        { "lines", [] { Zarn_sv_setpvn(ZN_rs, "\n", 1); }, "a\nbb\n\nc", { "a\n", "bb\n", "\n", "c" } },
        { "crlf", [] { Zarn_sv_setpvn(ZN_rs, "\r\n", 2); }, "a\nb\r\nc\r\n", { "a\nb\r\n", "c\r\n" } },
        { "paragraphs", [] { Zarn_sv_setpvn(ZN_rs, "", 0); }, "\n\n\nA\nB\n\n\n\nC",
          { "A\nB\n\n", "C" } },
        { "records of 3", [] { Zarn_sv_setsv_flags(ZN_rs, Zarn_sv_2mortal(Zarn_newRV_noinc(Zarn_newSViv(3))), 0); },
          "abcdefg", { "abc", "def", "g" } },
        { "slurp", [] { SvOK_off(ZN_rs); }, "one\ntwo\n", { "one\ntwo\n" } },
        { "slurp empty", [] { SvOK_off(ZN_rs); }, "", {} },
        { "long lines", [] { Zarn_sv_setpvn(ZN_rs, "\n", 1); }, big + "\n" + big + "y\nz",
          { big + "\n", big + "y\n", "z" } },
        { "long separator across refills", [] { Zarn_sv_setpvn(ZN_rs, "END", 3); }, big + "ENDtail",
          { big + "END", "tail" } },
    };
    for (auto &c : cases) {
        // NULL gives the default buffered stack and ":unix" the bare descriptor layer. Both passes
        // must produce the same records, so a change to one reading path is checked against the
        // other.
        for (const char *layers : { (const char *)NULL, ":unix" }) {
            c.set_rs();
            EXPECT_EQ(records(c.input, layers), c.want) << c.what << (layers ? " unbuffered" : "");
        }
    }
}

TEST_F(Doio, AppendKeepsTheFrontAndEndOfFileKeepsTheTarget)
{
    const std::string name = dt_tmpname("app");
    dt_write_file(name, "tail\n");
    ZarnIO *f = open_read(name);
    SV *sv = Zarn_newSVpvn("head:", 5);
    // The 5 is the length of "head:", the part of the target that is kept. The record is written
    // from that offset on.
    ASSERT_NE(Zarn_sv_gets(sv, f, 5), nullptr);
    EXPECT_EQ(std::string(SvPVX(sv), SvCUR(sv)), "head:tail\n");
    // At end of file the return is null, but the target is still cut back to the kept front. The
    // "tail\n" of the previous call is gone and "head:" remains.
    EXPECT_EQ(Zarn_sv_gets(sv, f, 5), nullptr);
    EXPECT_EQ(std::string(SvPVX(sv), SvCUR(sv)), "head:");
    SvREFCNT_dec(sv);
    Zarn_ZarnIO_close(f);
    unlink(name.c_str());
}

// The target starts as two Latin-1 bytes, while the handle delivers UTF-8. The target has to be
// upgraded before the record is added, and each \xe9 then becomes \xc3\xa9. An offset of 2
// characters therefore means 4 bytes, and the result is 4 + 3 = 7 bytes long. Taking the 2 as a
// byte offset would overwrite the second character.
TEST_F(Doio, AppendFromUtf8HandleCountsTheOffsetInCharacters)
{
    const std::string name = dt_tmpname("u8");
    dt_write_file(name, "\xc4\x80\n");
    ZarnIO *f = open_read(name, ":utf8");
    SV *sv = Zarn_newSVpvn("\xe9\xe9", 2);
    ASSERT_NE(Zarn_sv_gets(sv, f, 2), nullptr);
    EXPECT_TRUE(SvUTF8(sv));
    EXPECT_EQ(std::string(SvPVX(sv), SvCUR(sv)), "\xc3\xa9\xc3\xa9\xc4\x80\n");
    SvREFCNT_dec(sv);
    Zarn_ZarnIO_close(f);
    unlink(name.c_str());
}

TEST_F(Doio, WideSeparatorOnByteHandleCroaks)
{
    const std::string name = dt_tmpname("wide");
    dt_write_file(name, "x");
    ZarnIO *f = open_read(name);
    Zarn_sv_setpvn(ZN_rs, "\xc4\x80", 2);
    // The flag turns the two bytes into the one character U+0100. That has no single-byte form, so
    // it cannot be looked for in a stream of bytes, and the read croaks instead of missing it
    // silently.
    SvUTF8_on(ZN_rs);
    SV *sv = Zarn_newSV(0);
    // dt_dies catches the croak, so the release of the scalar, the close and the unlink below
    // still run.
    EXPECT_TRUE(dt_dies([&] { Zarn_sv_gets(sv, f, 0); }));
    EXPECT_NE(dt_last_die.find("Wide character in $/"), std::string::npos);
    SvREFCNT_dec(sv);
    Zarn_ZarnIO_close(f);
    unlink(name.c_str());
}

// The two-argument form: mode and name share one string, and the argument array is absent with a
// count of 0. The engine has to parse the mode, the blanks and any pipe bar out of the text.
bool open2(GV *gv, const std::string &text)
{
    return Zarn_do_openn(gv, text.c_str(), (I32)text.size(), FALSE, 0, 0, NULL, NULL, 0);
}

// by reference: a croak jumps over this frame and would leak a copy
bool open3(GV *gv, const std::string &mode, const std::vector<SV *> &args)
{
    // The mode is passed alone and the operands travel as an array with a count, so a name or
    // command word given here is not parsed for mode characters.
    return Zarn_do_openn(gv, mode.c_str(), (I32)mode.size(), FALSE, 0, 0, NULL,
                         const_cast<SV **>(args.data()), (I32)args.size());
}

// Reads from the current position to end of file, record by record, and joins the pieces. With a
// plain string or undef in $/ the result does not depend on how the text was split. The handle is
// left open at its end.
std::string slurp_handle(GV *gv)
{
    std::string out;
    SV *sv = Zarn_newSV(0);
    while (Zarn_sv_gets(sv, IoIFP(GvIOp(gv)), 0))
        out.append(SvPVX(sv), SvCUR(sv));
    SvREFCNT_dec(sv);
    return out;
}

// Takes one glob through the open modes in turn. The IO behind the glob stays the same through
// closes and reopens, so the pointer fetched once is used to look at type and streams after each
// step.
TEST_F(Doio, OpenModesTwoAndThreeArguments)
{
    const std::string name = dt_tmpname("modes");
    GV *gv = dt_gv("FH");
    IO *io;

    // The blanks before the mode, between mode and name, and after the name are not part of the
    // file name. The later opens and reads by the bare name depend on that.
    ASSERT_TRUE(open2(gv, " > " + name + " "));
    io = GvIOp(gv);
    EXPECT_EQ(IoTYPE(io), '>');
    // A write-only handle has its one stream in both slots, which is why code elsewhere can ask
    // IoIFP for the descriptor of an output handle.
    EXPECT_EQ(IoOFP(io), IoIFP(io));
    EXPECT_TRUE(Zarn_do_print(dt_pv("one\n"), IoOFP(io)));
    EXPECT_TRUE(Zarn_do_close(gv, TRUE));
    // A blank type marks a handle that has been closed, and a failed open leaves the same mark
    // further down.
    EXPECT_EQ(IoTYPE(io), ' ');

    ASSERT_TRUE(open3(gv, ">>", { dt_pv(name.c_str()) }));
    EXPECT_EQ(IoTYPE(io), 'a');
    Zarn_do_print(dt_pv("two\n"), IoOFP(io));
    Zarn_do_close(gv, TRUE);

    ASSERT_TRUE(open2(gv, "< " + name + " "));
    EXPECT_EQ(IoTYPE(io), '<');
    // A read-only handle has no output stream. The null here contrasts with the "+<" handle below,
    // which fills both slots.
    EXPECT_EQ(IoOFP(io), nullptr);
    EXPECT_EQ(slurp_handle(gv), "one\ntwo\n");

    // a plain name reads; the reopen closes the previous stream
    ASSERT_TRUE(open2(gv, name));
    EXPECT_EQ(IoTYPE(io), '<');

    // "+<" neither creates nor truncates, and writing starts at offset 0. "ONE" replaces the first
    // three bytes of "one\ntwo\n" and the rest survives. "+>" below empties the file at open.
    ASSERT_TRUE(open3(gv, "+<", { dt_pv(name.c_str()) }));
    EXPECT_EQ(IoTYPE(io), '+');
    EXPECT_NE(IoOFP(io), nullptr);
    Zarn_do_print(dt_pv("ONE"), IoOFP(io));
    Zarn_do_close(gv, TRUE);
    EXPECT_EQ(dt_read_file(name), "ONE\ntwo\n");

    ASSERT_TRUE(open3(gv, "+>", { dt_pv(name.c_str()) }));
    Zarn_do_close(gv, TRUE);
    EXPECT_EQ(dt_read_file(name), "");

    ASSERT_TRUE(open3(gv, "<:raw", { dt_pv(name.c_str()) }));
    Zarn_do_close(gv, TRUE);

    // descriptors above $^F get close-on-exec
    ASSERT_TRUE(open3(gv, "<", { dt_pv(name.c_str()) }));
    const int fd = Zarn_ZarnIO_fileno(IoIFP(io));
    EXPECT_GT(fd, 2);
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    Zarn_do_close(gv, TRUE);

    // Zeroed first, so that the ENOENT seen afterwards must come from this open and not from an
    // earlier call.
    errno = 0;
    EXPECT_FALSE(open3(gv, "<", { dt_pv("/nonexistent/doio") }));
    EXPECT_EQ(errno, ENOENT);
    // A failed open does not bring the old stream back: type and input slot show a closed handle.
    EXPECT_EQ(IoTYPE(io), ' ');
    EXPECT_EQ(IoIFP(io), nullptr);
    unlink(name.c_str());
}

TEST_F(Doio, NumericOpenAndNewlineWarning)
{
    const std::string name = dt_tmpname("sys");
    GV *gv = dt_gv("SYS");
    // With the mask at 0 the file gets exactly the permissions asked for. Under a common mask of
    // 027 or 077, part of 0640 could be lost and the check below would depend on who runs the
    // tests.
    const mode_t old = umask(0);
    // TRUE selects the numeric form: the name is taken literally and the O_ flags decide the
    // handle type. O_WRONLY gives '>' and O_RDWR gives '+'.
    ASSERT_TRUE(Zarn_do_openn(gv, name.c_str(), (I32)name.size(), TRUE, O_WRONLY | O_CREAT, 0640,
                              NULL, NULL, 0));
    umask(old);
    IO *io = GvIOp(gv);
    EXPECT_EQ(IoTYPE(io), '>');
    EXPECT_EQ(IoOFP(io), IoIFP(io));
    Zarn_do_print(dt_pv("abc"), IoOFP(io));
    Zarn_do_close(gv, TRUE);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The fresh descriptor starts at offset 0, and O_APPEND is what sends "def" behind "abc".
    // Without the flag the file would end up as "def".
    ASSERT_TRUE(Zarn_do_openn(gv, name.c_str(), (I32)name.size(), TRUE, O_RDWR | O_APPEND, 0,
                              NULL, NULL, 0));
    EXPECT_EQ(IoTYPE(io), '+');
    Zarn_do_print(dt_pv("def"), IoOFP(io));
    Zarn_do_close(gv, TRUE);
    EXPECT_EQ(dt_read_file(name), "abcdef");
    EXPECT_TRUE(dt_dies([&] {
        SV *arg = dt_pv("x");
        Zarn_do_openn(gv, "n", 1, TRUE, O_RDONLY, 0, NULL, &arg, 1);
    }));
    EXPECT_EQ(dt_last_die, "panic: sysopen with multiple args at -e line 1.\n");

    // The newline warning belongs to a failed open whose name contains a newline, a usual sign of
    // an input line that was not chomped. The name also leads to a missing directory, so the open
    // is sure to fail.
    std::string err = dt_stderr_of([&] { EXPECT_FALSE(open2(gv, "/nonexistent/a\nb")); });
    EXPECT_EQ(err, "Unsuccessful open on filename containing newline at -e line 1.\n");
    unlink(name.c_str());
}

TEST_F(Doio, StandardStreamsAndDuplicates)
{
    GV *gv = dt_gv("DUPS");
    IO *io;
    // The three spellings must all give the process's own standard input stream, not a new stream
    // on descriptor 0. The third one checks blanks around the dash.
    for (const char *text : { "-", "<-", "< - " }) {
        ASSERT_TRUE(open2(gv, text)) << text;
        io = GvIOp(gv);
        EXPECT_EQ(IoIFP(io), Zarn_ZarnIO_stdin()) << text;
        EXPECT_EQ(IoTYPE(io), '-') << text;
    }
    // One operand after ">-" is accepted and does not change the target, which is still standard
    // output. Two operands croak, as OpenCroaks shows.
    ASSERT_TRUE(open3(gv, ">-", { dt_pv("x") }));
    EXPECT_EQ(IoOFP(io), Zarn_ZarnIO_stdout());
    // closing a borrowed standard stream leaves it open
    EXPECT_TRUE(Zarn_do_close(gv, TRUE));
    EXPECT_GE(fcntl(1, F_GETFD), 0);

    const std::string name = dt_tmpname("dup");
    GV *src = dt_gv("SRC");
    ASSERT_TRUE(open2(src, ">" + name));
    const int srcfd = Zarn_ZarnIO_fileno(IoIFP(GvIOp(src)));
    // ">&" duplicates: the new handle has a descriptor of its own on the same open file, so
    // closing it leaves SRC usable. ">&=" below takes over the given number itself, and fileno
    // then reports srcfd.
    ASSERT_TRUE(open2(gv, ">&SRC"));
    EXPECT_NE(Zarn_ZarnIO_fileno(IoIFP(io)), srcfd);
    Zarn_do_print(dt_pv("via dup\n"), IoOFP(io));
    Zarn_do_close(gv, TRUE);
    ASSERT_TRUE(open3(gv, ">&=", { Zarn_sv_2mortal(Zarn_newSViv(srcfd)) }));
    EXPECT_EQ(Zarn_ZarnIO_fileno(IoIFP(io)), srcfd);
    Zarn_do_close(gv, TRUE);
    Zarn_do_close(src, TRUE);
    EXPECT_EQ(dt_read_file(name), "via dup\n");

    // An unknown handle name after "<&" is an ordinary failure with EINVAL and not a croak, so the
    // caller can test the result.
    errno = 0;
    EXPECT_FALSE(open2(gv, "<&NOSUCHHANDLE"));
    EXPECT_EQ(errno, EINVAL);
    unlink(name.c_str());
}

// A mode that cannot be understood, or one with too many operands, is a programming error and
// croaks, unlike a file that cannot be opened. The table stays outside the lambdas because the
// croak jumps over their frames, and the vectors would not be released there.
TEST_F(Doio, OpenCroaks)
{
    GV *gv = dt_gv("BAD");
    struct {
        std::string mode;
        std::vector<SV *> args;
        std::string msg;
    } cases[] = {
        { "+<|", { dt_pv("x") }, "Unknown open() mode '+<|'" },
        { "<<", { dt_pv("/nonexistent/x") }, "Unknown open() mode '<<'" },
        { "<-", { dt_pv("a"), dt_pv("b") }, "More than one argument to '<-' open" },
        { ">-", { dt_pv("a"), dt_pv("b") }, "More than one argument to '>-' open" },
        { ">&", { dt_pv("a"), dt_pv("b") }, "More than one argument to '>&' open" },
        { "|x", { dt_pv("a") }, "Unknown open() mode '|x'" },
        { "foo", { dt_pv("a") }, "Unknown open() mode 'foo'" },
    };
    for (auto &c : cases) {
        // the layer parser also complains about "<" before the croak
        dt_stderr_of([&] {
            EXPECT_TRUE(dt_dies([&] { open3(gv, c.mode, c.args); })) << c.mode;
            // Only the front of the message is compared, since the text goes on with the script
            // position.
            EXPECT_EQ(dt_last_die.substr(0, c.msg.size()), c.msg) << c.mode;
        });
    }
}

TEST_F(Doio, OpenOpResultsAndLexicalHandles)
{
    const std::string name = dt_tmpname("opop");
    dt_write_file(name, "x\n");
    // An undefined scalar as first operand is turned into a reference to a new glob. The SvROK and
    // isGV_with_GP checks below follow that reference to the handle.
    SV *lex = Zarn_sv_2mortal(Zarn_newSV(0));
    std::vector<SV *> r = dt_run(OP_OPEN, 0, 0, { lex, dt_pv("<"), dt_pv(name.c_str()) }, true);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(SvIV(r[0]), 1);  // no fork
    ASSERT_TRUE(SvROK(lex));
    GV *gv = (GV *)SvRV(lex);
    ASSERT_TRUE(isGV_with_GP(gv));
    EXPECT_EQ(slurp_handle(gv), "x\n");
    // The failed reopen returns undef and has also closed the stream that was open on the
    // lexical's glob, as the null input slot shows.
    r = dt_run(OP_OPEN, 0, 0, { lex, dt_pv("<"), dt_pv("/nonexistent/q") }, true);
    EXPECT_FALSE(SvOK(r[0]));
    EXPECT_EQ(IoIFP(GvIOp(gv)), nullptr);
    // a one-operand open takes the mode from the glob's scalar
    GV *one = dt_gv("ONE");
    // Stands for a scalar with the same name as the handle. It holds a plain file name here, which
    // is parsed like a two-argument text and so opens for reading.
    Zarn_sv_setpvn(GvSVn(one), name.c_str(), name.size());
    r = dt_run(OP_OPEN, 0, 0, { (SV *)one }, true);
    EXPECT_TRUE(SvTRUE(r[0]));
    EXPECT_EQ(slurp_handle(one), "x\n");
    Zarn_do_close(one, TRUE);
    unlink(name.c_str());
}

// Closing a pipe handle waits for the child and puts its wait status in ZN_statusvalue. The close
// succeeds only with status 0 in the cases here. An exit code sits in the high byte and a signal
// number in the low bits, so "exit 3" gives 3 * 256 = 768.
TEST_F(Doio, PipesReadWriteAndStatus)
{
    GV *gv = dt_gv("PIPE");
    IO *io;
    ASSERT_TRUE(open2(gv, "echo hi; echo there |"));
    io = GvIOp(gv);
    EXPECT_EQ(IoTYPE(io), '|');
    EXPECT_EQ(slurp_handle(gv), "hi\nthere\n");
    EXPECT_TRUE(Zarn_do_close(gv, TRUE));
    EXPECT_EQ(ZN_statusvalue, 0);

    ASSERT_TRUE(open2(gv, "sh -c 'exit 3' |"));
    EXPECT_FALSE(Zarn_do_close(gv, TRUE));
    EXPECT_EQ(ZN_statusvalue, 768);

    // The shell replaces $$ with its own process id and so ends itself by SIGTERM, signal 15. With
    // no exit code in the high byte, the status is plain 15.
    ASSERT_TRUE(open2(gv, "kill -TERM $$ |"));
    EXPECT_FALSE(Zarn_do_close(gv, TRUE));
    EXPECT_EQ(ZN_statusvalue, 15);

    const std::string name = dt_tmpname("wpipe");
    ASSERT_TRUE(open2(gv, "| cat > " + name));
    Zarn_do_print(dt_pv("through cat\n"), IoOFP(io));
    // The close sends buffered text, ends cat's input and waits for cat to finish. Reading the
    // file before that could find it empty or partly written.
    EXPECT_TRUE(Zarn_do_close(gv, TRUE));
    EXPECT_EQ(dt_read_file(name), "through cat\n");

    // the list form runs the program without a shell
    ASSERT_TRUE(open3(gv, "-|", { dt_pv("printf"), dt_pv("%s-%s"), dt_pv("a b"), dt_pv("c") }));
    // "a b" arrives as a single argument and fills the first %s. A shell would have split it into
    // two words, giving "a-b" and then "c-".
    EXPECT_EQ(slurp_handle(gv), "a b-c");
    EXPECT_TRUE(Zarn_do_close(gv, TRUE));

    // a program that cannot run fails the open with its errno
    std::string err = dt_stderr_of([&] {
        errno = 0;
        EXPECT_FALSE(open3(gv, "-|", { dt_pv("/nonexistent/prog"), dt_pv("x") }));
        // The exec fails after the fork, in the child, yet the open in the parent must fail with
        // the child's errno. FailedExecReportsAndKeepsStderr shows the errno being written to a
        // pipe for that purpose.
        EXPECT_EQ(errno, ENOENT);
    });
    EXPECT_NE(err.find("Can't exec \"/nonexistent/prog\": No such file or directory"),
              std::string::npos);
    unlink(name.c_str());
}

TEST_F(Doio, PipeOpenWarnings)
{
    GV *gv = dt_gv("PW");
    // The second member picks the form: 0 passes a lone "|" as two-argument text, 1 passes "-|"
    // with an empty command. Both must end in the same warning and EPIPE without starting
    // anything.
    for (auto c : { std::make_pair(std::string("|"), 0), std::make_pair(std::string("-|"), 1) }) {
        std::string err = dt_stderr_of([&] {
            errno = 0;
            bool ok = c.second ? open3(gv, c.first, { dt_pv("") }) : open2(gv, c.first);
            EXPECT_FALSE(ok);
            EXPECT_EQ(errno, EPIPE);
        });
        EXPECT_EQ(err, "Missing command in piped open at -e line 1.\n") << c.first;
    }
    const std::string name = dt_tmpname("bidi");
    // With a bar at both ends the leading one wins. The trailing bar is dropped with a warning,
    // and the handle still opens as a pipe that writes to cat.
    std::string err = dt_stderr_of([&] { EXPECT_TRUE(open2(gv, "| cat > " + name + " |")); });
    EXPECT_EQ(err, "Can't open bidirectional pipe at -e line 1.\n");
    EXPECT_EQ(IoTYPE(GvIOp(gv)), '|');
    Zarn_do_close(gv, TRUE);
    unlink(name.c_str());
}

// A forking open with "-": the child gets 0 and runs on.
TEST_F(Doio, ForkingOpen)
{
    GV *gv = dt_gv("KID");
    // The open returns in two processes. The parent gets a true result, while the child gets 0,
    // which would fail the assertion without the second condition.
    ASSERT_TRUE(open2(gv, "-|") || ZN_forkprocess == 0);
    if (ZN_forkprocess == 0) {
        write(1, "from child\n", 11);
        // The child holds a copy of the whole test program. _exit ends it without running the
        // remaining tests or flushing output buffers it inherited.
        _exit(0);
    }
    EXPECT_GT(ZN_forkprocess, 1);
    EXPECT_EQ(slurp_handle(gv), "from child\n");
    EXPECT_TRUE(Zarn_do_close(gv, TRUE));
}

// Programs started later expect standard output on descriptor 1, so reopening STDOUT must move the
// new file onto that number and keep the existing stream object, not install a stream with another
// descriptor.
TEST_F(Doio, ReopenedStandardHandleKeepsItsDescriptor)
{
    const std::string name = dt_tmpname("std");
    GV *out = dt_gv("STDOUT");
    IO *io = GvIOp(out);
    ZarnIO *const before = IoIFP(io);
    // Keeps the runner's real standard output, since the open below points descriptor 1 at the
    // file.
    const int saved = dup(1);
    ASSERT_TRUE(open2(out, ">" + name));
    EXPECT_EQ(IoIFP(io), before);
    EXPECT_EQ(Zarn_ZarnIO_fileno(IoIFP(io)), 1);
    Zarn_do_print(dt_pv("to the file\n"), IoOFP(io));
    // The text has to leave the buffer while descriptor 1 still means the file. Flushed after the
    // dup2, it would go to the runner's output and the file would stay empty.
    Zarn_ZarnIO_flush(IoOFP(io));
    dup2(saved, 1);
    close(saved);
    IoTYPE(io) = '>';
    EXPECT_EQ(dt_read_file(name), "to the file\n");
    unlink(name.c_str());
}

TEST_F(Doio, CloseOfUnopenedHandle)
{
    // The glob is fetched as a plain scalar one that has not been opened. The close must cope with
    // that and report false, EBADF and a warning with the handle's name.
    GV *gv = Zarn_gv_fetchpvn_flags("NEVER", 5, GV_ADD | GV_NOTQUAL, SVt_PV);
    std::string err = dt_stderr_of([&] {
        errno = 0;
        std::vector<SV *> r = dt_run(OP_CLOSE, OPf_KIDS, 0, { (SV *)gv }, false);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_FALSE(SvTRUE(r[0]));
        EXPECT_EQ(errno, EBADF);
    });
    EXPECT_EQ(err, "close() on unopened filehandle NEVER at -e line 1.\n");
}

TEST_F(Doio, PipeFilenoAndUmask)
{
    GV *r = dt_gv("PR_R"), *w = dt_gv("PR_W");
    std::vector<SV *> res = dt_run(OP_PIPE_OP, 0, 0, { (SV *)r, (SV *)w }, false);
    ASSERT_TRUE(SvTRUE(res[0]));
    EXPECT_EQ(IoTYPE(GvIOp(r)), '<');
    EXPECT_EQ(IoTYPE(GvIOp(w)), '>');
    const int rfd = Zarn_ZarnIO_fileno(IoIFP(GvIOp(r)));
    EXPECT_EQ(fcntl(rfd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    Zarn_do_print(dt_pv("down the pipe\n"), IoOFP(GvIOp(w)));
    // End of file on a pipe comes when no write end is open. With this one left open, slurp_handle
    // below would wait forever; closing also flushes the buffered text.
    Zarn_do_close(w, TRUE);
    EXPECT_EQ(slurp_handle(r), "down the pipe\n");

    res = dt_run(OP_FILENO, OPf_KIDS, 0, { (SV *)r }, false);
    EXPECT_EQ(SvIV(res[0]), rfd);
    Zarn_do_close(r, TRUE);
    std::string err = dt_stderr_of([&] {
        res = dt_run(OP_FILENO, OPf_KIDS, 0, { (SV *)r }, false);
        EXPECT_FALSE(SvOK(res[0]));
    });
    EXPECT_EQ(err, "");  // a closed handle is undef without a warning
    res = dt_run(OP_FILENO, OPf_KIDS, 0, { (SV *)dt_gv("STDERR") }, false);
    EXPECT_EQ(SvIV(res[0]), 2);

    // The operator without an operand has to report the mask, though the system call can only swap
    // masks. The second umask call returns 027, which shows that the operator put the value back,
    // and it restores the original mask at the same time.
    const mode_t old = umask(027);
    res = dt_run(OP_UMASK, 0, 0, {}, false);
    EXPECT_EQ(SvIV(res[0]), 027);
    EXPECT_EQ(umask(old), (mode_t)027);
}

TEST_F(Doio, ReadlineScalarListAndLineNumbers)
{
    const std::string name = dt_tmpname("rl");
    dt_write_file(name, "a\nb\nc\n");
    GV *gv = dt_gv("RL");
    ASSERT_TRUE(open2(gv, name));
    IO *io = GvIOp(gv);
    // Scalar context takes one record and list context takes the rest, while the line counter runs
    // on across both: 1 after the first call, 3 after the second.
    std::vector<SV *> r = dt_run(OP_READLINE, OPf_WANT_SCALAR, 0, { (SV *)gv }, false);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(dt_str(r[0]), "a\n");
    EXPECT_EQ(IoLINES(io), 1);
    EXPECT_EQ(ZN_last_in_gv, gv);
    r = dt_run(OP_READLINE, OPf_WANT_LIST, 0, { (SV *)gv }, false);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(dt_str(r[0]), "b\n");
    EXPECT_EQ(dt_str(r[1]), "c\n");
    EXPECT_EQ(IoLINES(io), 3);
    r = dt_run(OP_READLINE, OPf_WANT_SCALAR, 0, { (SV *)gv }, false);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(SvOK(r[0]));
    EXPECT_TRUE(Zarn_do_eof(gv));
    // die messages name the last handle read
    EXPECT_TRUE(dt_dies([] { Zarn_croak("oops"); }));
    EXPECT_EQ(dt_last_die, "oops at -e line 1, <RL> line 3.\n");
    Zarn_do_close(gv, TRUE);
    EXPECT_EQ(IoLINES(io), 0);

    // slurp of an empty file: "" once, then undef
    dt_write_file(name, "");
    ASSERT_TRUE(open2(gv, name));
    SvOK_off(ZN_rs);
    r = dt_run(OP_READLINE, OPf_WANT_SCALAR, 0, { (SV *)gv }, false);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(SvOK(r[0]));
    EXPECT_EQ(dt_str(r[0]), "");
    EXPECT_EQ(IoLINES(io), 1);
    r = dt_run(OP_READLINE, OPf_WANT_SCALAR, 0, { (SV *)gv }, false);
    EXPECT_FALSE(SvOK(r[0]));
    Zarn_do_close(gv, TRUE);
    unlink(name.c_str());
}

// Uses one glob in three states, each with its own text: not opened yet, opened and closed again,
// and open for output only.
TEST_F(Doio, ReadlineOnClosedAndWriteOnlyHandles)
{
    GV *gv = dt_gv("CL");
    std::string err = dt_stderr_of([&] {
        std::vector<SV *> r = dt_run(OP_READLINE, OPf_WANT_SCALAR, 0, { (SV *)gv }, false);
        EXPECT_FALSE(SvOK(r[0]));
    });
    EXPECT_EQ(err, "readline() on unopened filehandle CL at -e line 1.\n");
    const std::string name = dt_tmpname("wo");
    ASSERT_TRUE(open2(gv, ">" + name));
    Zarn_do_close(gv, TRUE);
    err = dt_stderr_of([&] { dt_run(OP_READLINE, OPf_WANT_SCALAR, 0, { (SV *)gv }, false); });
    EXPECT_EQ(err, "readline() on closed filehandle CL at -e line 1.\n");
    ASSERT_TRUE(open2(gv, ">" + name));
    err = dt_stderr_of([&] { dt_run(OP_READLINE, OPf_WANT_SCALAR, 0, { (SV *)gv }, false); });
    EXPECT_EQ(err, "Filehandle CL opened only for output at -e line 1.\n");
    Zarn_do_close(gv, TRUE);
    unlink(name.c_str());
}

TEST_F(Doio, DiamondWalksArgvAndSkipsUnopenable)
{
    const std::string a = dt_tmpname("a"), b = dt_tmpname("b");
    dt_write_file(a, "1\n2\n");
    dt_write_file(b, "3\n");
    // The names are read from the @ARGV array. It is emptied first so that entries from elsewhere
    // do not join the walk.
    AV *argv = GvAVn(ZN_argvgv);
    Zarn_av_clear(argv);
    Zarn_av_push(argv, Zarn_newSVpvn(a.c_str(), a.size()));
    Zarn_av_push(argv, Zarn_newSVpvn("/nonexistent/zz", 15));
    Zarn_av_push(argv, Zarn_newSVpvn(b.c_str(), b.size()));
    std::vector<SV *> r;
    std::string err = dt_stderr_of([&] {
        r = dt_run(OP_READLINE, OPf_WANT_LIST, 0, { (SV *)ZN_argvgv }, false);
    });
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(dt_str(r[0]) + dt_str(r[1]) + dt_str(r[2]), "1\n2\n3\n");
    EXPECT_EQ(err, "Can't open /nonexistent/zz: No such file or directory at -e line 1, <> line 2.\n");
    EXPECT_EQ(dt_str(GvSVn(ZN_argvgv)), b);
    // The start flag is raised again once the names are used up, so the next <> begins a new walk.
    EXPECT_TRUE(IoFLAGS(GvIOp(ZN_argvgv)) & IOf_START);
    unlink(a.c_str());
    unlink(b.c_str());
}

// With @ARGV empty, <> and eof() read standard input as "-".
TEST_F(Doio, EmptyArgvReadsStandardInput)
{
    const std::string name = dt_tmpname("stdin");
    dt_write_file(name, "s1\ns2\n");
    // Descriptor 0 is swapped for the file and put back at the end. The interpreter's stdin stream
    // stays the same object and simply reads from what the descriptor now means.
    const int saved = dup(0);
    const int fd = open(name.c_str(), O_RDONLY);
    dup2(fd, 0);
    close(fd);
    IO *io = GvIOp(ZN_argvgv);
    Zarn_av_clear(GvAVn(ZN_argvgv));
    // Requests a new walk. With the array empty, that walk has to fall back to "-" instead of
    // ending at once.
    IoFLAGS(io) |= IOf_START;
    // The form without a handle has to open the first input to answer, hence the changes to $ARGV
    // and the input slot. It must not consume data: both lines still arrive in the readline below.
    std::vector<SV *> r = dt_run(OP_EOF, OPf_SPECIAL, 0, {}, false);
    EXPECT_FALSE(SvTRUE(r[0]));
    EXPECT_EQ(dt_str(GvSVn(ZN_argvgv)), "-");
    EXPECT_EQ(IoIFP(io), Zarn_ZarnIO_stdin());
    r = dt_run(OP_READLINE, OPf_WANT_LIST, 0, { (SV *)ZN_argvgv }, false);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(dt_str(r[0]) + dt_str(r[1]), "s1\ns2\n");
    r = dt_run(OP_EOF, OPf_SPECIAL, 0, {}, false);
    EXPECT_TRUE(SvTRUE(r[0]));
    dup2(saved, 0);
    close(saved);
    // The stream remembers that it reached the end of the file. Without clearing this, a later
    // reader of standard input would see end of file although the descriptor has been restored.
    Zarn_ZarnIO_clearerr(Zarn_ZarnIO_stdin());
    IoFLAGS(io) |= IOf_START;
    unlink(name.c_str());
}

// print with $, and $\ into a file
std::string print_to_file(std::vector<SV *> vals, I32 type = OP_PRINT)
{
    const std::string name = dt_tmpname("pr");
    GV *gv = dt_gv("PR");
    open2(gv, ">" + name);
    // The handle has to come first among the operands, and OPf_STACKED tells the operator that it
    // is there. The vector is taken by value, so the caller's list is not changed by the insert.
    vals.insert(vals.begin(), (SV *)gv);
    std::vector<SV *> r = dt_run(type, OPf_STACKED, 0, vals, true);
    EXPECT_EQ(r.size(), 1u);
    EXPECT_TRUE(r.size() == 1 && SvTRUE(r[0]));
    // Closing flushes the buffered output; the file is read back only after that.
    Zarn_do_close(gv, TRUE);
    std::string out = dt_read_file(name);
    unlink(name.c_str());
    return out;
}

TEST_F(Doio, PrintSeparatorsAndSay)
{
    SV *n = Zarn_sv_2mortal(Zarn_newSViv(-42));
    EXPECT_EQ(print_to_file({ dt_pv("a"), n, dt_pv("b") }), "a-42b");
    Zarn_sv_setpvn(GvSVn(ZN_ofsgv), ",", 1);
    ZN_ors_sv = Zarn_newSVpvn("!\n", 2);
    EXPECT_EQ(print_to_file({ dt_pv("a"), dt_pv("b"), dt_pv("c") }), "a,b,c!\n");
    EXPECT_EQ(print_to_file({ dt_pv("a"), dt_pv("b") }, OP_SAY), "a,b\n");
    // The value lies above 2147483647, the largest signed 32-bit number. Formatted as a signed
    // 32-bit integer it would come out as -294967296.
    SV *u = Zarn_sv_2mortal(Zarn_newSVuv(4000000000u));
    SvOK_off(GvSVn(ZN_ofsgv));
    SvREFCNT_dec(ZN_ors_sv);
    ZN_ors_sv = NULL;
    EXPECT_EQ(print_to_file({ u }), "4000000000");
}

TEST_F(Doio, PrintMisuseAndWideCharacters)
{
    GV *nosuch = Zarn_gv_fetchpvn_flags("NOSUCH", 6, GV_ADD | GV_NOTQUAL, SVt_PV);
    std::string err = dt_stderr_of([&] {
        errno = 0;
        std::vector<SV *> r = dt_run(OP_PRINT, OPf_STACKED, 0, { (SV *)nosuch, dt_pv("x") }, true);
        EXPECT_FALSE(SvOK(r[0]));
        EXPECT_EQ(errno, EBADF);
    });
    EXPECT_EQ(err, "print() on unopened filehandle NOSUCH at -e line 1.\n");

    const std::string name = dt_tmpname("ro");
    dt_write_file(name, "");
    GV *gv = dt_gv("RO");
    ASSERT_TRUE(open2(gv, name));
    err = dt_stderr_of([&] {
        std::vector<SV *> r = dt_run(OP_PRINT, OPf_STACKED, 0, { (SV *)gv, dt_pv("x") }, true);
        EXPECT_FALSE(SvOK(r[0]));
    });
    EXPECT_EQ(err, "Filehandle RO opened only for input at -e line 1.\n");
    Zarn_do_close(gv, TRUE);

    SV *wide = dt_pv("\xc4\x80z");
    SvUTF8_on(wide);
    SV *latin = dt_pv("\xc3\xa9");
    SvUTF8_on(latin);
    // Each value is converted by itself for the byte handle. U+00E9 fits in one byte and is
    // written as \xe9. The other string contains U+0100, which does not fit, so its UTF-8 bytes go
    // out unchanged with a single warning.
    err = dt_stderr_of([&] { EXPECT_EQ(print_to_file({ latin, wide }), "\xe9\xc4\x80z"); });
    EXPECT_EQ(err, "Wide character in print at -e line 1.\n");
    EXPECT_TRUE(SvUTF8(latin));  // the value itself is not changed
    unlink(name.c_str());
}

TEST_F(Doio, SelectReportsAndChangesTheOutputHandle)
{
    std::vector<SV *> r = dt_run(OP_SELECT, 0, 0, {}, true);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(dt_str(r[0]), "main::STDOUT");
    // Fetched as a plain scalar glob and not opened, so select itself has to provide the IO that
    // the check below looks for.
    GV *fh = Zarn_gv_fetchpvn_flags("SEL", 3, GV_ADD | GV_NOTQUAL, SVt_PV);
    // The result names the handle that was selected before the call. Selecting STDOUT again
    // afterwards therefore reports SEL.
    r = dt_run(OP_SELECT, 0, 1, { (SV *)fh }, true);
    EXPECT_EQ(dt_str(r[0]), "main::STDOUT");
    EXPECT_EQ(ZN_defoutgv, fh);
    EXPECT_NE(GvIO(fh), nullptr);  // so that $| has a handle to go to
    r = dt_run(OP_SELECT, 0, 1, { (SV *)dt_gv("STDOUT") }, true);
    EXPECT_EQ(dt_str(r[0]), "main::SEL");
}

TEST_F(Doio, FourArgumentSelect)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // The vector built below is one byte long and has bits for descriptors 0 to 7 only.
    ASSERT_LT(p[0], 8);
    // The waiting byte makes the read end ready at once, so the call returns without using up its
    // 1.5 seconds.
    write(p[1], "x", 1);
    // Bit n of the vector stands for descriptor n, counted from the low end: descriptor 5 gives 1
    // << 5 = 32.
    char bits = (char)(1 << p[0]);
    SV *rvec = Zarn_sv_2mortal(Zarn_newSVpvn(&bits, 1));
    SV *empty = dt_pv("");
    // An empty string and an undef both mean that nothing is watched in that set. In list context
    // the result is the number of ready descriptors followed by the time left, which cannot exceed
    // the timeout.
    std::vector<SV *> r = dt_run(OP_SSELECT, OPf_WANT_LIST, 0,
                                 { rvec, empty, &ZN_sv_undef, Zarn_sv_2mortal(Zarn_newSVnv(1.5)) },
                                 false);
    ASSERT_GE(r.size(), 1u);
    EXPECT_EQ(SvIV(r[0]), 1);
    EXPECT_EQ(SvCUR(rvec), 1u);
    EXPECT_EQ(SvPVX(rvec)[0], bits);
    EXPECT_EQ(SvPVX(rvec)[1], 0);  // padded to the set size
    ASSERT_EQ(r.size(), 2u);
    EXPECT_LE(SvNV(r[1]), 1.5);
    close(p[0]);
    close(p[1]);

    SV *ro = Zarn_sv_2mortal(Zarn_newSVpvn("\1", 1));
    SvFLAGS(ro) |= SVf_READONLY;
    // Built outside the lambda, because the croak would jump over a vector created inside it. The
    // vectors are also results, so a read-only one has to be refused.
    const std::vector<SV *> ro_args = { ro, &ZN_sv_undef, &ZN_sv_undef, &ZN_sv_undef };
    EXPECT_TRUE(dt_dies([&] { dt_run(OP_SSELECT, 0, 0, ro_args, false); }));
    EXPECT_EQ(dt_last_die, "Modification of a read-only value attempted at -e line 1.\n");
    // The die left the operator half way, with its operands still on the stack. The pointer is
    // reset by hand so that later runs start from an empty stack.
    ZN_stack_sp = ZN_stack_base;
}

TEST_F(Doio, GetcAndEof)
{
    const std::string name = dt_tmpname("getc");
    dt_write_file(name, "a\xc4\x80");
    GV *gv = dt_gv("GC");
    ASSERT_TRUE(open2(gv, name));
    std::vector<SV *> r = dt_run(OP_GETC, OPf_KIDS | OPf_WANT_SCALAR, 0, { (SV *)gv }, false);
    EXPECT_EQ(dt_str(r[0]), "a");
    // The layer changes in the middle of the stream. The two bytes left unread then count as one
    // character, so the next getc returns both with the UTF-8 flag on, and the file is at its end.
    ZarnIO_binmode(IoIFP(GvIOp(gv)), '<', 0, ":utf8");
    r = dt_run(OP_GETC, OPf_KIDS | OPf_WANT_SCALAR, 0, { (SV *)gv }, false);
    EXPECT_EQ(dt_str(r[0]), "\xc4\x80");
    EXPECT_TRUE(SvUTF8(r[0]));
    r = dt_run(OP_EOF, OPf_KIDS, 0, { (SV *)gv }, false);
    EXPECT_TRUE(SvTRUE(r[0]));
    errno = 0;
    std::string err = dt_stderr_of([&] {
        r = dt_run(OP_GETC, OPf_KIDS | OPf_WANT_SCALAR, 0, { (SV *)gv }, false);
    });
    EXPECT_FALSE(SvOK(r[0]));
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(err, "");  // a plain end of file says nothing
    Zarn_do_close(gv, TRUE);
    err = dt_stderr_of([&] { dt_run(OP_GETC, OPf_KIDS | OPf_WANT_SCALAR, 0, { (SV *)gv }, false); });
    EXPECT_EQ(err, "getc() on closed filehandle GC at -e line 1.\n");
    unlink(name.c_str());
}

TEST_F(Doio, Printf)
{
    const std::string name = dt_tmpname("printf");
    GV *gv = dt_gv("PF");
    ASSERT_TRUE(open2(gv, ">" + name));
    std::vector<SV *> r = dt_run(OP_PRTF, OPf_STACKED, 0,
                                 { (SV *)gv, dt_pv("%s=%03d|"), dt_pv("n"), Zarn_sv_2mortal(Zarn_newSViv(7)) },
                                 true);
    EXPECT_TRUE(SvTRUE(r[0]));
    Zarn_do_close(gv, TRUE);
    EXPECT_EQ(dt_read_file(name), "n=007|");
    errno = 0;
    dt_stderr_of([&] {
        // The handle was closed above. The result must be undef with EBADF, and the warning is
        // captured only to keep it out of the test output.
        r = dt_run(OP_PRTF, OPf_STACKED, 0, { (SV *)gv, dt_pv("x") }, true);
    });
    EXPECT_FALSE(SvOK(r[0]));
    EXPECT_EQ(errno, EBADF);
    unlink(name.c_str());
}

// Text that ends in a newline is used as it is; other text gets the script position added. With
// nothing to say, the operators fall back to $@, and then to a fixed text if that is empty too.
TEST_F(Doio, WarnAndDieTexts)
{
    SV *errsv = GvSVn(ZN_errgv);
    Zarn_sv_setpvn(errsv, "", 0);
    struct {
        std::vector<SV *> args;
        const char *err_before;
        std::string want;
        const char *err_after;
    } warns[] = {
        { {}, "", "Warning: something's wrong at -e line 1.\n", "" },
        { { dt_pv("a"), dt_pv("b") }, "", "ab at -e line 1.\n", "" },
        { { dt_pv("done\n") }, "", "done\n", "" },
        { {}, "oops at x line 1.\n", "oops at x line 1.\n\t...caught at -e line 1.\n",
          "oops at x line 1.\n\t...caught" },
    };
    for (auto &w : warns) {
        Zarn_sv_setpv(errsv, w.err_before);
        std::string err = dt_stderr_of([&] {
            std::vector<SV *> r = dt_run(OP_WARN, 0, 0, w.args, true);
            EXPECT_TRUE(r.size() == 1 && SvTRUE(r[0]));
        });
        EXPECT_EQ(err, w.want);
        EXPECT_EQ(dt_str(errsv), w.err_after);
    }
    struct {
        std::vector<SV *> args;
        const char *err_before;
        std::string want;
    } dies[] = {
        { {}, "", "Died at -e line 1.\n" },
        { { dt_pv("x\n") }, "", "x\n" },
        { { dt_pv("") }, "first at y line 2.\n", "first at y line 2.\n\t...propagated at -e line 1.\n" },
    };
    for (auto &d : dies) {
        Zarn_sv_setpv(errsv, d.err_before);
        EXPECT_TRUE(dt_dies([&] { dt_run(OP_DIE, 0, 0, d.args, true); }));
        EXPECT_EQ(dt_last_die, d.want);
        // Each die abandons the operator with its operands on the stack, so the stack is emptied
        // before the next case.
        ZN_stack_sp = ZN_stack_base;
    }
    Zarn_sv_setpvn(errsv, "", 0);
}

// The exec engines run in a child; the output shows what ran.
std::string exec_output(const std::function<void()> &fn)
{
    int p[2];
    if (pipe(p) < 0)
        return "pipe";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(p[1], 1);
        // Both original ends are closed after the dup2. The command then holds the pipe only as
        // descriptor 1, and the pipe ends when the command does.
        close(p[0]);
        close(p[1]);
        fn();
        // Reached only if the exec returned, which means that it failed. The child must not fall
        // back into the test program.
        _exit(99);
    }
    // The parent's own write end would keep the pipe open, and the read loop below would never see
    // end of file.
    close(p[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(p[0]);
    int status;
    waitpid(pid, &status, 0);
    return out;
}

// A simple command is split at blanks and run directly, and shell syntax sends the text to a
// shell. In the first case echo gets two separate words and joins them with one blank, so the
// extra blanks vanish. A leading "exec" and a trailing "2>&1" are also accepted.
TEST_F(Doio, ExecChoosesShellOrDirectRun)
{
    struct {
        const char *cmd;
        std::string want;
    } cases[] = {
        { "echo  direct   run\n", "direct run\n" },  // words split, no shell
        { "echo $((1+2))", "3\n" },                   // metacharacters: the shell
        { "FOO=bar; echo $FOO", "bar\n" },
        { "exec echo via exec", "via exec\n" },
        { "sh -c 'echo err >&2' 2>&1", "err\n" },     // standard error joined, no shell
    };
    for (auto &c : cases)
        EXPECT_EQ(exec_output([&] { Zarn_do_exec3(c.cmd, -1, 0); }), c.want) << c.cmd;

    const std::string script = dt_tmpname("script");
    // The kernel refuses an executable text file without a "#!" line, so the engine has to fall
    // back to running it with a shell.
    dt_write_file(script, "echo from a script without interpreter line\n");
    chmod(script.c_str(), 0755);
    EXPECT_EQ(exec_output([&] { Zarn_do_exec3(script.c_str(), -1, 0); }),
              "from a script without interpreter line\n");
    unlink(script.c_str());

    SV *args[] = { dt_pv("printf"), dt_pv("[%s]"), dt_pv("a b") };
    // The range follows the argument stack convention: the first pointer is the mark just before
    // the first word, the second is the last word itself. "[a b]" shows that the third word is not
    // split.
    EXPECT_EQ(exec_output([&] { Zarn_do_aexec5(NULL, args - 1, args + 2, -1, 0); }), "[a b]");
}

TEST_F(Doio, FailedExecReportsAndKeepsStderr)
{
    struct stat before, after;
    fstat(2, &before);
    std::string err = dt_stderr_of([&] {
        struct stat inner;
        fstat(2, &inner);
        // The "2>&1" is carried out in this process before the exec is tried. When the exec fails,
        // descriptor 2 must be put back, or this process would go on writing its errors to
        // standard output.
        EXPECT_FALSE(Zarn_do_exec3("/nonexistent/cmd 2>&1", -1, 0));
        struct stat now;
        fstat(2, &now);
        EXPECT_EQ(now.st_ino, inner.st_ino);  // descriptor 2 was given back
    });
    fstat(2, &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(err, "Can't exec \"/nonexistent/cmd\": No such file or directory at -e line 1.\n");
    EXPECT_EQ(ZN_Argv, nullptr);

    int p[2];
    ASSERT_EQ(pipe(p), 0);
    SV *args[] = { dt_pv("/nonexistent/prog") };
    // With a descriptor and a true last argument, the failed exec also writes its errno to that
    // descriptor as a raw int. This is how a forked child can tell its parent why a program did
    // not start.
    dt_stderr_of([&] { EXPECT_FALSE(Zarn_do_aexec5(NULL, args - 1, args, p[1], 1)); });
    int e = 0;
    EXPECT_EQ(read(p[0], &e, sizeof e), (ssize_t)sizeof e);
    EXPECT_EQ(e, ENOENT);
    close(p[0]);
}

// A tied handle's methods, written as native subs: PRINT keeps what it
// is given, READLINE hands out two records.
std::string tied_printed;
// Counts the READLINE calls. It is a global because a native sub has a fixed signature and cannot
// be handed test state, so the test resets it before use.
int tied_reads;

extern "C" void XS_TieH_PRINT(CV *)
{
    dXSARGS;
    // ST(0) holds the object the method is called on, so the printed values begin at 1.
    for (I32 i = 1; i < items; i++)
        tied_printed += dt_str(ST(i));
    tied_printed += "|" + (ZN_ors_sv && SvOK(ZN_ors_sv) ? dt_str(ZN_ors_sv) : std::string("-"));
    // An unusual value, so the test can see that the print operator hands back the method's own
    // result.
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(42));
    XSRETURN(1);
}

extern "C" void XS_TieH_READLINE(CV *)
{
    dXSARGS;
    (void)items;
    // The first two calls return a record and the later ones undef. One value comes back per call
    // whatever the context, so the list read in the test yields one element.
    ST(0) = tied_reads++ < 2 ? Zarn_sv_2mortal(Zarn_newSVpvn("rec\n", 4)) : &ZN_sv_undef;
    XSRETURN(1);
}

// Enable once method calls run (the call-in interface needs the method op).
TEST_F(Doio, DISABLED_TiedHandlesCallTheirMethods)
{
    Zarn_newXS("TieH::PRINT", XS_TieH_PRINT, __FILE__);
    Zarn_newXS("TieH::READLINE", XS_TieH_READLINE, __FILE__);
    HV *stash = Zarn_gv_stashpvn("TieH", 4, GV_ADD);
    SV *obj = Zarn_sv_bless(Zarn_newRV_noinc((SV *)Zarn_newHV()), stash);
    GV *gv = dt_gv("TIED");
    // The tie is attached to the IO, not to the glob or its scalar, so it is the handle that
    // answers to the methods.
    Zarn_sv_magic((SV *)GvIOn(gv), obj, ZARN_MAGIC_tiedscalar, NULL, 0);

    tied_printed.clear();
    std::vector<SV *> r;
    std::string err = dt_stderr_of([&] {
        r = dt_run(OP_PRINT, OPf_STACKED, 0, { (SV *)gv, dt_pv("a"), dt_pv("b") }, true);
    });
    ASSERT_EQ(r.size(), 1u) << err << dt_last_die;
    EXPECT_EQ(SvIV(r[0]), 42);
    EXPECT_EQ(tied_printed, "ab|-");
    tied_printed.clear();
    r = dt_run(OP_SAY, OPf_STACKED, 0, { (SV *)gv, dt_pv("c") }, true);
    EXPECT_EQ(tied_printed, "c|\n");  // say gives PRINT a newline $\ for the call
    EXPECT_EQ(ZN_ors_sv, nullptr);

    tied_reads = 0;
    r = dt_run(OP_READLINE, OPf_WANT_LIST, 0, { (SV *)gv }, false);
    EXPECT_EQ(r.size(), 1u);  // READLINE's list, as it returned it
    r = dt_run(OP_READLINE, OPf_WANT_SCALAR, 0, { (SV *)gv }, false);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(dt_str(r[0]), "rec\n");
    SvREFCNT_dec(obj);
}

}  // namespace

namespace {

// The permission classes of the file tests: exactly one of owner, group
// and other decides, the super-user reads and writes everything and runs
// what has an execute bit (or is a directory).  The ids are the
// interpreter's copies, so no privileges need to change.
TEST_F(Doio, PermissionClassesAreExclusive)
{
    const int saved[4] = {ZN_uid, ZN_euid, ZN_gid, ZN_egid};
    // The bit is always given in its owner position, and Zarn_cando has to move it to the class
    // that applies: S_IRUSR, 0400, is checked as 0040 for the group and 0004 for others. A user
    // who owns a file with mode 0070 may not read it, even as a member of its group, because the
    // owner class has already decided.
    struct Case {
        int euid, uid;        // the interpreter's effective and real user ids
        uid_t owner;
        bool own_group;       // the file's group is the effective group
        mode_t mode, bit;
        bool effective, want;
    } cases[] = {
        {0, 0, 5, false, S_IFREG | 0000, S_IRUSR, true, true},
        {0, 0, 5, false, S_IFREG | 0000, S_IWUSR, true, true},
        {0, 0, 5, false, S_IFREG | 0000, S_IXUSR, true, false},
        {0, 0, 5, false, S_IFREG | 0001, S_IXUSR, true, true},
        {0, 0, 5, false, S_IFDIR | 0000, S_IXUSR, true, true},
        {1000, 1000, 1000, true, S_IFREG | 0070, S_IRUSR, true, false},
        {1000, 1000, 1000, false, S_IFREG | 0400, S_IRUSR, true, true},
        {1000, 1000, 2000, true, S_IFREG | 0040, S_IRUSR, true, true},
        {1000, 1000, 2000, true, S_IFREG | 0004, S_IRUSR, true, false},
        {1000, 1000, 2000, false, S_IFREG | 0004, S_IRUSR, true, true},
        {1000, 1000, 2000, false, S_IFREG | 0040, S_IRUSR, true, false},
        {1000, 1000, 2000, false, S_IFREG | 0002, S_IWUSR, true, true},
        // real ids: the real user owns it although the effective one does not
        {1000, 3000, 3000, false, S_IFREG | 0100, S_IXUSR, false, true},
        {1000, 3000, 3000, false, S_IFREG | 0100, S_IXUSR, true, false},
    };
    for (const Case &c : cases) {
        ZN_euid = c.euid;
        ZN_uid = c.uid;
        // 4242 is the process's group in each case and 4343 below is a different one, so own_group
        // alone decides whether the group class can match.
        ZN_egid = ZN_gid = 4242;
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_uid = c.owner;
        st.st_gid = c.own_group ? 4242 : 4343;
        st.st_mode = c.mode;
        // The stat record is filled in by hand, so owners and modes can be tried that the test
        // user could not create on disk.
        EXPECT_EQ(Zarn_cando(c.bit, c.effective, &st), c.want)
            << "euid " << c.euid << " owner " << c.owner << " mode " << std::oct << c.mode
            << " bit " << c.bit;
    }
    // The ids belong to the interpreter shared with the other tests and must not stay at the
    // values of the last case.
    ZN_uid = saved[0];
    ZN_euid = saved[1];
    ZN_gid = saved[2];
    ZN_egid = saved[3];
}

} // namespace

namespace {

// The external glob expands in a child of its own, never through a shell:
// quotes group, braces expand as text, unmatched words come back as they
// are, and a pattern full of shell syntax runs nothing.
TEST_F(Doio, ExternalGlobExpandsWithoutAShell)
{
    char dir[] = "/tmp/zarn-glob-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    // The names include a blank, a quote and a semicolon. A shell given such a name unquoted would
    // split it or run the touch.
    for (const char *n : {"a.c", "b.c", "q'uote;touch PWNED.c", "sp ace.c", "c.h"})
        dt_write_file(d + "/" + n, "");
    char oldcwd[4096];
    ASSERT_NE(getcwd(oldcwd, sizeof oldcwd), nullptr);
    // The patterns are relative to this directory, and a stray "touch PWNED" would leave its file
    // here, where the check at the end looks.
    ASSERT_EQ(chdir(dir), 0);

    // Words are expanded from left to right and only the matches within one word are sorted, so
    // "*.h a.*" gives c.h before a.c. Nested braces multiply out: x{a,b{c,d}}y becomes xay, xbcy
    // and xbdy. Brace results need no matching file, so zz.c is returned as text. Quoted parts
    // lose their quotes and are not expanded.
    struct Case {
        const char *pattern;
        std::vector<std::string> want;
    } cases[] = {
        {"*.c", {"a.c", "b.c", "q'uote;touch PWNED.c", "sp ace.c"}},
        {"*.h a.*", {"c.h", "a.c"}},
        {"{b,zz}.c", {"b.c", "zz.c"}},
        {"x{a,b{c,d}}y", {"xay", "xbcy", "xbdy"}},
        {"nosuch*", {"nosuch*"}},
        {"'sp ace.c' \"q'uote;touch PWNED.c\"", {"sp ace.c", "q'uote;touch PWNED.c"}},
        {"'*.c'", {"*.c"}},
        {"x'; touch PWNED; '", {"x; touch PWNED; "}},
        {"$(touch PWNED) `touch PWNED`", {"$(touch", "PWNED)", "`touch", "PWNED`"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        IO *io = GvIOn(dt_gv("GLOBBER"));
        ENTER;
        ZarnIO *fp = Zarn_start_glob(dt_pv(c.pattern), io);
        LEAVE;
        ASSERT_NE(fp, nullptr) << c.pattern;
        std::string all;
        char buf[256];
        SSize_t got;
        while ((got = Zarn_ZarnIO_read(fp, buf, sizeof buf)) > 0)
            all.append(buf, (size_t)got);
        // Waits for the child that did the expansion. Its status must be 0 even when nothing
        // matched or the pattern was empty.
        EXPECT_EQ(Zarn_my_pclose(fp), 0) << c.pattern;
        // The stream has just been closed by Zarn_my_pclose, so the IO must not keep a pointer to
        // it and close it again later.
        IoIFP(io) = NULL;
        std::vector<std::string> names;
        for (size_t at = 0; at < all.size();) {
            // Names are separated by NUL bytes because a file name may contain blanks or newlines
            // but not a NUL. The NUL is required after the last name too, so output that was cut
            // off fails the assertion below.
            const size_t nul = all.find('\0', at);
            ASSERT_NE(nul, std::string::npos) << "names end in a NUL: " << c.pattern;
            names.push_back(all.substr(at, nul - at));
            at = nul + 1;
        }
        EXPECT_EQ(names, c.want) << c.pattern;
    }
    struct stat st;
    EXPECT_NE(stat("PWNED", &st), 0) << "a pattern ran a command";
    ASSERT_EQ(chdir(oldcwd), 0);
    std::string rm = "rm -rf " + d;
    ASSERT_EQ(system(rm.c_str()), 0);
}

} // namespace

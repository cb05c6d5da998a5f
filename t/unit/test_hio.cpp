// write at C level: formats are built by hand as a text-emitting op
// followed by leavewrite, so page breaks, top-of-page lookup and the
// failures run without the format compiler.
#include "doio_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

extern "C" OP *Zarn_pp_enterwrite(void);
extern "C" OP *Zarn_pp_leavewrite(void);
extern "C" int Zarn_runops_standard(void);

namespace {

struct EmitOp {
    OP op;
    const char *text;
    int lines;
};

GV *seen_defout;

// stands in for a format's formline ops
OP *emit(void)
{
    const EmitOp *const e = (const EmitOp *)ZN_op;
    if (!SvPOK(ZN_formtarget))
        Zarn_sv_setpvn(ZN_formtarget, "", 0);
    Zarn_sv_catpvn_flags(ZN_formtarget, e->text, strlen(e->text), 0);
    FmLINES(ZN_formtarget) += e->lines;
    seen_defout = ZN_defoutgv;
    return ZN_op->op_next;
}

struct Format {
    EmitOp body;
    OP leave;
    CV *cv;
};

// a format whose every run appends text (lines newlines)
CV *make_format(const char *text)
{
    Format *const f = new Format();
    int lines = 0;
    for (const char *p = text; *p; p++)
        lines += *p == '\n';
    f->body.op.op_ppaddr = emit;
    f->body.op.op_next = &f->leave;
    f->body.text = text;
    f->body.lines = lines;
    f->leave.op_type = OP_LEAVEWRITE;
    f->leave.op_ppaddr = Zarn_pp_leavewrite;
    f->cv = (CV *)Zarn_newSV_type(SVt_PVFM);
    CvSTART(f->cv) = &f->body.op;
    return f->cv;
}

class Write : public ::testing::Test {
protected:
    std::string name;
    GV *gv = NULL;

    void SetUp() override
    {
        dt_boot();
        dt_warnings(true);
        if (!ZN_bodytarget) {
            ZN_toptarget = Zarn_newSV_type(SVt_PVFM);
            ZN_bodytarget = Zarn_newSV_type(SVt_PVFM);
        }
        ZN_formtarget = ZN_bodytarget;
        if (!ZN_formfeed)
            ZN_formfeed = Zarn_newSVpvn("\f", 1);
        Zarn_setdefout(dt_gv("STDOUT"));
    }

    // a fresh handle open for writing on a scratch file
    GV *handle(const char *hname)
    {
        name = dt_tmpname("write");
        gv = dt_gv(hname);
        const std::string how = ">" + name;
        EXPECT_TRUE(Zarn_do_open(gv, how.c_str(), (I32)how.size(), FALSE, 0, 0, NULL));
        return gv;
    }

    std::string output()
    {
        Zarn_do_close(gv, TRUE);
        const std::string s = dt_read_file(name);
        unlink(name.c_str());
        return s;
    }

    // a die inside a format run leaves its frames for an eval to unwind
    template <class F> bool dies_in_write(F fn)
    {
        const I32 cxix = cxstack_ix;
        const I32 scix = ZN_scopestack_ix;
        SV **const sp0 = ZN_stack_sp;
        const bool died = dt_dies(fn);
        cxstack_ix = cxix;
        ZN_scopestack_ix = scix;
        ZN_stack_sp = sp0;
        ZN_formtarget = ZN_bodytarget;
        Zarn_setdefout(dt_gv("STDOUT"));
        return died;
    }

    // runs write(handle) through the run loop; its result
    std::string write(GV *h)
    {
        static UNOP op;
        memset(&op, 0, sizeof op);
        op.op_type = OP_ENTERWRITE;
        op.op_flags = OPf_KIDS;
        op.op_ppaddr = Zarn_pp_enterwrite;
        SV **const base = ZN_stack_sp;
        dSP;
        XPUSHs((SV *)h);
        PUTBACK;
        OP *const saved = ZN_op;
        ZN_op = (OP *)&op;
        Zarn_runops_standard();
        ZN_op = saved;
        EXPECT_EQ(ZN_stack_sp, base + 1);
        const std::string r = ZN_stack_sp > base ? (SvTRUE(*ZN_stack_sp) ? "yes" : "no") : "none";
        ZN_stack_sp = base;
        return r;
    }
};

TEST_F(Write, RecordsWithoutATopNeverBreakPages)
{
    GV *h = handle("PLAIN");
    GvFORM(h) = make_format("a\nb\n");
    IoPAGE_LEN(GvIOp(h)) = 3;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(write(h), "yes");
    EXPECT_EQ(IoPAGE(GvIOp(h)), 0);
    // the format ran with the handle selected, and the selection came back
    EXPECT_EQ(seen_defout, h);
    EXPECT_EQ(ZN_defoutgv, dt_gv("STDOUT"));
    EXPECT_EQ(output(), "a\nb\na\nb\na\nb\n");
}

// $= 10, a 3-line top and 4-line records: one record per page, a form feed
// before every page but the first
TEST_F(Write, TopOfPageAndFormFeeds)
{
    GV *h = handle("PAGED");
    GvFORM(h) = make_format("r1\nr2\nr3\nr4\n");
    GvFORM(dt_gv("PAGED_TOP")) = make_format("T1\nT2\nT3\n");
    IO *io = GvIOp(h);
    IoPAGE_LEN(io) = 10;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(write(h), "yes");
    EXPECT_EQ(IoPAGE(io), 3);
    EXPECT_EQ(IoLINES_LEFT(io), 3);
    EXPECT_STREQ(IoTOP_NAME(io), "PAGED_TOP");
    EXPECT_EQ(ZN_formtarget, ZN_bodytarget);
    const std::string page = "T1\nT2\nT3\nr1\nr2\nr3\nr4\n";
    EXPECT_EQ(output(), page + "\f" + page + "\f" + page);
}

// a record taller than the page is split at line boundaries, the top
// repeated on each page
TEST_F(Write, TallRecordSplitsAcrossPages)
{
    GV *h = handle("TALL");
    GvFORM(h) = make_format("1\n2\n3\n4\n5\n6\n7\n");
    GvFORM(dt_gv("TALL_TOP")) = make_format("T\nT\n");
    IoPAGE_LEN(GvIOp(h)) = 5;
    EXPECT_EQ(write(h), "yes");
    EXPECT_EQ(output(), "T\nT\n1\n2\n3\n\fT\nT\n4\n5\n6\n\fT\nT\n7\n");
}

// without NAME_TOP a glob named "top" serves; a top bigger than the page
// leaves no room, the record is printed whole with "page overflow"
TEST_F(Write, TopFallbackAndPageOverflow)
{
    GV *h = handle("FALLBACK");
    GvFORM(h) = make_format("rec\n");
    GvFORM(dt_gv("top")) = make_format("t1\nt2\nt3\n");
    IoPAGE_LEN(GvIOp(h)) = 2;
    std::string r;
    const std::string err = dt_stderr_of([&] { r = write(h); });
    EXPECT_EQ(r, "yes");
    EXPECT_STREQ(IoTOP_NAME(GvIOp(h)), "top");
    EXPECT_NE(err.find("page overflow"), std::string::npos) << err;
    EXPECT_EQ(output(), "t1\nt2\nt3\nrec\n");
    GvFORM(dt_gv("top")) = NULL;
}

TEST_F(Write, Failures)
{
    // no IO value: false at once
    EXPECT_EQ(write(Zarn_gv_fetchpvn_flags("NOIO", 4, GV_ADD, SVt_PV)), "no");

    GV *h = handle("NOFMT");
    EXPECT_TRUE(dies_in_write([&] { write(h); }));
    EXPECT_EQ(dt_last_die, "Undefined format \"NOFMT\" called at -e line 1.\n");

    GvFORM(h) = make_format("x\n");
    IO *io = GvIOp(h);
    IoTOP_GV(io) = dt_gv("EMPTYTOP");
    IoLINES_LEFT(io) = 0;
    EXPECT_TRUE(dies_in_write([&] { write(h); }));
    EXPECT_EQ(dt_last_die, "Undefined top format \"EMPTYTOP\" called at -e line 1.\n");
    IoTOP_GV(io) = NULL;
    IoTOP_NAME(io) = Zarn_savepv("NOSUCHTOP");
    SvCUR_set(ZN_bodytarget, 0);
    FmLINES(ZN_bodytarget) = 0;
    EXPECT_EQ(write(h), "yes");   // a top that does not exist prints none
    EXPECT_EQ(ZN_defoutgv, dt_gv("STDOUT"));
    EXPECT_EQ(ZN_formtarget, ZN_bodytarget);
    output();

    // a closed handle: false with the closed-handle warning
    std::string r;
    const std::string err = dt_stderr_of([&] { r = write(h); });
    EXPECT_EQ(r, "no");
    EXPECT_NE(err.find("write() on closed filehandle NOFMT"), std::string::npos) << err;

    // the record that could not be printed does not leak into the next write
    GV *next = handle("NEXT");
    GvFORM(next) = make_format("mine\n");
    EXPECT_EQ(write(next), "yes");
    EXPECT_EQ(output(), "mine\n");
}

TEST_F(Write, AutoflushReachesTheFile)
{
    GV *h = handle("FLUSHED");
    GvFORM(h) = make_format("now\n");
    IoFLAGS(GvIOp(h)) |= IOf_FLUSH;
    EXPECT_EQ(write(h), "yes");
    EXPECT_EQ(dt_read_file(name), "now\n");
    output();
}

} // namespace

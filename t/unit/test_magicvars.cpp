// The special variables: each reads and writes the interpreter state it
// names, through the magic attached when its glob is created.
#include <gtest/gtest.h>
#include "vars_support.h"
#include <grp.h>
#include <vector>
#include <algorithm>

namespace {

class Special : public ::testing::Test {
protected:
    void SetUp() override { spt_init(); }
};

SV *get(const char *name)
{
    SV *const sv = spt_special(name);
    // Runs the get hook, which refreshes the scalar from interpreter state; without it the caller
    // would see whatever was stored last.
    SvGETMAGIC(sv);
    return sv;
}

void set(const char *name, SV *val)
{
    SV *const sv = spt_special(name);
    Zarn_sv_setsv_flags(sv, val, 0);
    // The copy leaves the interpreter alone; this hook carries the value over, or croaks, after
    // the scalar has already changed.
    SvSETMAGIC(sv);
}

void set_iv(const char *name, IV v)
{
    SV *const val = Zarn_sv_2mortal(Zarn_newSViv(v));
    set(name, val);
}

// The length is passed in, so a value may hold NUL bytes.
void set_pv(const char *name, const char *s, STRLEN len)
{
    SV *const val = Zarn_sv_2mortal(Zarn_newSVpvn(s, len));
    set(name, val);
}

std::string str(SV *sv)
{
    STRLEN len;
    // Flags of 0 skip the get hook, so this shows what get() left and does not fetch the value
    // anew.
    const char *const p = Zarn_sv_2pv_flags(sv, &len, 0);
    return std::string(p, len);
}

TEST_F(Special, ErrnoIsBothNumberAndMessageAndReadingKeepsErrno)
{
    errno = ENOENT;
    SV *const sv = get("!");
    // Checked at once, because producing the message text must not disturb errno.
    EXPECT_EQ(errno, ENOENT);
    // read through magic, both forms are kept (as private flags)
    EXPECT_TRUE(SvNOKp(sv) && SvPOKp(sv));
    EXPECT_EQ(SvNVX(sv), (NV)ENOENT);
    EXPECT_EQ(spt_pv(sv), std::string(strerror(ENOENT)));

    set_iv("!", EACCES);
    EXPECT_EQ(errno, EACCES);
    set_iv("!", 0);
    EXPECT_EQ(errno, 0);
    SV *const z = get("!");
    // For errno 0 the text is empty, not the system's message for 0.
    EXPECT_EQ(SvNVX(z), 0.0);
    EXPECT_EQ(spt_pv(z), "");

    // undef sets 0
    errno = EPERM;
    set("!", &ZN_sv_undef);
    EXPECT_EQ(errno, 0);
}

TEST_F(Special, RecordSeparatorsAreCopiedAndLocalRestoresThem)
{
    set_pv("/", "--", 2);
    ASSERT_TRUE(ZN_rs);
    EXPECT_EQ(str(ZN_rs), "--");

    GV *const rsgv = Zarn_gv_fetchpvn_flags("/", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    GV *const orsgv = Zarn_gv_fetchpvn_flags("\\", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    set_pv("\\", "!\n", 2);
    // One scope holds both localized separators, so a single LEAVE undoes them.
    ENTER;
    SV *const lrs = Zarn_save_scalar(rsgv);
    Zarn_sv_setpvn(lrs, "", 0);
    SvSETMAGIC(lrs);
    SV *const lors = Zarn_save_scalar(orsgv);
    EXPECT_EQ(ZN_ors_sv, nullptr) << "local $\\ starts undefined";
    Zarn_sv_setpvn(lors, "#", 1);
    SvSETMAGIC(lors);
    EXPECT_EQ(str(ZN_rs), "");
    EXPECT_EQ(str(ZN_ors_sv), "#");
    LEAVE;
    // Leaving the scope must restore the interpreter's own copies as well as the variables: ZN_rs
    // goes from empty back to "--", and ZN_ors_sv from "#" back to "!" and a newline.
    EXPECT_EQ(str(ZN_rs), "--");
    ASSERT_TRUE(ZN_ors_sv);
    EXPECT_EQ(str(ZN_ors_sv), "!\n");

    // reading $\ gives a copy of the output separator; undef clears it
    EXPECT_EQ(str(get("\\")), "!\n");
    set("\\", &ZN_sv_undef);
    EXPECT_EQ(ZN_ors_sv, nullptr);
    // ZN_rs belongs to the whole interpreter, so the usual newline is put back for later tests.
    set_pv("/", "\n", 1);
}

TEST_F(Special, FormatVariablesActOnTheSelectedHandle)
{
    GV *const out = Zarn_gv_fetchpvn_flags("SPTOUT", 6, GV_ADD, SVt_PVIO);
    if (!GvIOp(out))
        GvIOp(out) = (IO *)Zarn_newSV_type(SVt_PVIO);
    GV *const saved = ZN_defoutgv;
    // These variables hold no state of their own: they read and write the fields of whichever
    // handle is selected here.
    ZN_defoutgv = out;
    IO *const io = GvIOp(out);

    set_iv("-", -5);
    EXPECT_EQ(IoLINES_LEFT(io), 0) << "a negative $- becomes 0";
    set_iv("=", 42);
    EXPECT_EQ(IoPAGE_LEN(io), 42);
    EXPECT_EQ(SvIV(get("=")), 42);
    set_iv("%", 3);
    EXPECT_EQ(SvIV(get("%")), 3);

    // Any non-zero value only switches the flush flag on, so 7 reads back as 1.
    set_iv("|", 7);
    EXPECT_TRUE(IoFLAGS(io) & IOf_FLUSH);
    EXPECT_EQ(SvIV(get("|")), 1);
    set_iv("|", 0);
    EXPECT_FALSE(IoFLAGS(io) & IOf_FLUSH);
    EXPECT_EQ(SvIV(get("|")), 0);

    // $^ and $~ default to the handle's name
    EXPECT_EQ(str(get("^")), "SPTOUT_TOP");
    EXPECT_EQ(str(get("~")), "SPTOUT");
    set_pv("~", "OTHER", 5);
    EXPECT_STREQ(IoFMT_NAME(io), "OTHER");
    // Besides the name, the assignment looks up the glob of that name, and both must agree.
    ASSERT_TRUE(IoFMT_GV(io));
    EXPECT_STREQ(GvNAME(IoFMT_GV(io)), "OTHER");
    EXPECT_EQ(str(get("~")), "OTHER");

    ZN_defoutgv = saved;
}

TEST_F(Special, InputLineNumberFollowsTheLastReadHandleAndLocalSavesIt)
{
    GV *const a = Zarn_gv_fetchpvn_flags("SPTA", 4, GV_ADD, SVt_PVIO);
    GV *const b = Zarn_gv_fetchpvn_flags("SPTB", 4, GV_ADD, SVt_PVIO);
    GvIOp(a) = (IO *)Zarn_newSV_type(SVt_PVIO);
    GvIOp(b) = (IO *)Zarn_newSV_type(SVt_PVIO);
    IoLINES(GvIOp(a)) = 10;
    IoLINES(GvIOp(b)) = 20;
    // $. reads and writes the line count of the handle in ZN_last_in_gv. The counts 10 and 20 show
    // which handle was used.
    ZN_last_in_gv = a;
    EXPECT_EQ(SvIV(get(".")), 10);
    set_iv(".", 11);
    EXPECT_EQ(IoLINES(GvIOp(a)), 11);

    GV *const dot = Zarn_gv_fetchpvn_flags(".", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    ENTER;
    (void)Zarn_save_scalar(dot);
    ZN_last_in_gv = b;    // reading another handle
    EXPECT_EQ(SvIV(get(".")), 20);
    LEAVE;
    // The local saved which handle was last read, not just a number, so $. is 11 again through the
    // first handle.
    EXPECT_EQ(ZN_last_in_gv, a);
    EXPECT_EQ(SvIV(get(".")), 11);
    ZN_last_in_gv = NULL;
}

TEST_F(Special, StatusAndTimeAndOsName)
{
    // Only the low 16 bits are kept, so 0x12345 becomes 0x2345. The value -1 is an exception and
    // stays whole; cut to 16 bits it would read as 65535.
    set_iv("?", 0x12345);
    EXPECT_EQ(ZN_statusvalue, 0x2345);
    set_iv("?", -1);
    EXPECT_EQ(ZN_statusvalue, -1);
    EXPECT_EQ(SvIV(get("?")), -1);
    ZN_statusvalue = 0;

    // Names with a caret are spelled with the control character in octal: \024 is 20, Ctrl-T, so
    // this is $^T. In the same way \017 is $^O and \027 is $^W.
    set_iv("\024", 123456);
    EXPECT_EQ((IV)ZN_basetime, 123456);
    EXPECT_EQ(SvIV(get("\024")), 123456);

    set_pv("\017", "solaris", 7);
    EXPECT_STREQ(ZN_osname, "solaris");
    EXPECT_EQ(str(get("\017")), "solaris");

    // tainted data cannot name the system under taint checks
    ZN_tainting = TRUE;
    // Both flags are needed: ZN_tainting turns the checks on, and ZN_tainted marks the data at
    // hand.
    ZN_tainted = TRUE;
    std::string msg;
    EXPECT_TRUE(spt_croaks([] { set_pv("\017", "evil", 4); }, &msg));
    EXPECT_EQ(msg.rfind("Insecure dependency in assigning to $^O", 0), 0u) << msg;
    ZN_tainted = FALSE;
    ZN_tainting = FALSE;
    // set() copies the value before the hook croaks, so the variable is given its old name again.
    set_pv("\017", "solaris", 7);
}

TEST_F(Special, WarningSwitchIgnoredUnderMinusWAndMinusX)
{
    const U8 saved = ZN_dowarn;
    ZN_dowarn = 0;
    set_iv("\027", 1);
    EXPECT_EQ(ZN_dowarn & G_WARN_ON, G_WARN_ON);
    EXPECT_EQ(SvIV(get("\027")), 1);
    set_iv("\027", 0);
    EXPECT_EQ(ZN_dowarn & G_WARN_ON, 0);
    for (U8 forced : {(U8)G_WARN_ALL_ON, (U8)G_WARN_ALL_OFF}) {
        ZN_dowarn = forced;
        set_iv("\027", 1);
        // The whole byte is compared, so under either forced setting the assignment must not
        // change a single bit.
        EXPECT_EQ(ZN_dowarn, forced);
    }
    ZN_dowarn = saved;
}

TEST_F(Special, WarningBitsReadAndWriteTheCompilingMask)
{
    const U8 saved = ZN_dowarn;
    ZN_dowarn = 0;
    // The special settings are markers, not masks; reading the variable expands them to 12 bytes.
    ZN_compiling.cop_warnings = pWARN_NONE;
    EXPECT_EQ(str(get("\027ARNING_BITS")), std::string(12, '\0'));
    ZN_compiling.cop_warnings = pWARN_STD;
    EXPECT_EQ(str(get("\027ARNING_BITS")), std::string(12, '\0'));
    // The standard marker follows the global switch: all zero bytes while it is off, and with it
    // on 12 times "U", which is 0x55, every second bit set.
    ZN_dowarn = G_WARN_ON;
    EXPECT_EQ(str(get("\027ARNING_BITS")), std::string(12, 'U'));
    ZN_dowarn = 0;

    // the all bit without a fatal bit is the whole mask, whatever follows
    set_pv("\027ARNING_BITS", "\x01\x00\x04", 3);
    // The three bytes are not kept; the marker takes their place, and the G_WARN_ONCE bit is
    // switched on as well.
    EXPECT_EQ(ZN_compiling.cop_warnings, pWARN_ALL);
    EXPECT_TRUE(ZN_dowarn & G_WARN_ONCE);
    set_pv("\027ARNING_BITS", std::string(12, '\0').data(), 12);
    EXPECT_EQ(ZN_compiling.cop_warnings, pWARN_NONE);

    // a plain bit field is kept as given
    const char bits[3] = { 0x00, 0x10, 0x00 };
    set_pv("\027ARNING_BITS", bits, 3);
    // A marker is not a pointer to a mask, so this has to hold before the field is treated as one.
    ASSERT_FALSE(specialWARN(ZN_compiling.cop_warnings));
    EXPECT_EQ(str(get("\027ARNING_BITS")), std::string(bits, 3));

    ZN_dowarn = G_WARN_ALL_OFF;   // -X: assignments are ignored
    set_pv("\027ARNING_BITS", "\x01", 1);
    // If the assignment had been taken, a set all bit would have turned the field into pWARN_ALL;
    // it still holds the mask from above.
    EXPECT_FALSE(specialWARN(ZN_compiling.cop_warnings));
    ZN_dowarn = saved;
    // The field holds an allocated mask at this point, so it is freed, and the marker is stored
    // right away so that no stale pointer stays behind.
    free(ZN_compiling.cop_warnings);
    ZN_compiling.cop_warnings = pWARN_ALL;
}

// A stand-in engine: group n reads as "g<n>", with lengths it reports.
std::vector<std::string> stores;
// 0 lets each group report its number plus 100; any other value is reported for every group.
I32 fake_len = 0;

void fake_fetch(REGEXP *, I32 paren, SV *sv) { Zarn_sv_setpvf(sv, "g%d", (int)paren); }
void fake_store(REGEXP *, I32 paren, SV const *) { stores.push_back(std::to_string(paren)); }
I32 fake_length(REGEXP *, const SV *, I32 paren) { return fake_len ? fake_len : paren + 100; }

// The regexp and ZN_curpm point into this object, so it must outlive every read of a match
// variable. The destructor takes the match away from the interpreter again.
struct FakeMatch {
    struct reg_engine eng {};
    PMOP pm {};
    REGEXP *rx;
    struct paren_pair offs[4];
    FakeMatch()
    {
        eng.numbered_buff_FETCH = fake_fetch;
        eng.numbered_buff_STORE = fake_store;
        eng.numbered_buff_LENGTH = fake_length;
        rx = (REGEXP *)Zarn_newSV_type(SVt_REGEXP);
        struct regexp *const r = ReANY(rx);
        r->engine = &eng;
        // Three groups, of which the third did not take part. The last matched group is 2 but the
        // last closed one is 1, so a mix-up of $+ and $^N shows as g2 against g1.
        r->nparens = 3;
        r->lastparen = 2;
        r->lastcloseparen = 1;
        // Start and end of each group, with the whole match at index 0; -1 marks a group that is
        // not set.
        offs[0] = {0, 6};
        offs[1] = {1, 3};
        offs[2] = {4, 5};
        offs[3] = {-1, -1};
        r->offs = offs;
        pm.op_pmpattern = rx;
        ZN_curpm = &pm;
    }
    ~FakeMatch() { ZN_curpm = NULL; }
};

TEST_F(Special, MatchVariablesReadTheirGroupThroughTheEngine)
{
    FakeMatch m;
    // The text before the match is asked for as group -2 and the text after it as -1. Group 12 is
    // beyond the three groups and is still passed to the engine.
    struct { const char *name; const char *want; } cases[] = {
        { "&", "g0" }, { "`", "g-2" }, { "'", "g-1" }, { "1", "g1" }, { "12", "g12" },
        { "+", "g2" }, { "\016", "g1" }, { "\015ATCH", "g0" }, { "\020REMATCH", "g-2" },
        { "\020OSTMATCH", "g-1" },
    };
    for (auto &c : cases)
        EXPECT_EQ(str(get(c.name)), c.want) << c.name;

    stores.clear();
    set_pv("3", "x", 1);
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0], "3");

    // lengths come from the engine without building the value
    SV *const one = spt_special("1");
    // Group 1 reports 1 + 100 = 101; had the length been taken from the text "g1" it would be 2.
    EXPECT_EQ(Zarn_mg_length(one), 101u);
    // A negative length from the engine cannot be used and must end in a panic that shows the
    // number.
    fake_len = -3;
    std::string msg;
    EXPECT_TRUE(spt_croaks([&] { (void)Zarn_mg_length(one); }, &msg));
    EXPECT_EQ(msg, "panic: magic_len: -3");
    fake_len = 0;
}

TEST_F(Special, MatchVariablesWithoutAMatch)
{
    ZN_curpm = NULL;
    SV *const one = get("1");
    // Without a match the variables are undefined, not empty.
    EXPECT_FALSE(SvOK(one));
    EXPECT_FALSE(SvOK(get("+")));
    std::string msg;
    EXPECT_TRUE(spt_croaks([] { set_pv("1", "x", 1); }, &msg));
    EXPECT_EQ(msg, "Modification of a read-only value attempted");
    // local $1 without a match changes nothing and does not croak
    ZN_localizing = 1;
    EXPECT_FALSE(spt_croaks([] { set_pv("1", "x", 1); }));
    ZN_localizing = 0;
    // the length of an unset group warns, naming it, and is 0
    SVOP gvsv {};
    gvsv.op_type = OP_GVSV;
    gvsv.op_sv = (SV *)Zarn_gv_fetchpvn_flags("2", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    // A small op tree for length($2): the warning finds the variable's name by looking from the
    // running op to its operand.
    UNOP len {};
    len.op_type = OP_LENGTH;
    len.op_flags = OPf_KIDS;
    len.op_first = (OP *)&gvsv;
    OP *const oldop = ZN_op;
    ZN_op = (OP *)&len;
    std::string err = spt_stderr([&] {
        EXPECT_EQ(Zarn_mg_length(spt_special("2")), 0u);
    });
    // The ops live in this function's frame, so ZN_op must not point to them after it returns.
    ZN_op = oldop;
    EXPECT_NE(err.find("Use of uninitialized value $2"), std::string::npos) << err;
}

TEST_F(Special, MatchOffsetArrays)
{
    FakeMatch m;
    GV *const minus = Zarn_gv_fetchpvn_flags("-", 1, GV_ADD | GV_NOTQUAL, SVt_PVAV);
    GV *const plus = Zarn_gv_fetchpvn_flags("+", 1, GV_ADD | GV_NOTQUAL, SVt_PVAV);
    AV *const starts = GvAVn(minus);
    AV *const ends = GvAVn(plus);
    // Zarn_av_len gives the highest index, not a count: 3 comes from nparens, and 2 below from
    // lastparen.
    EXPECT_EQ(Zarn_av_len(ends), 3) << "@+ runs to nparens";
    EXPECT_EQ(Zarn_av_len(starts), 2) << "@- stops at the last set group";
    SV **svp = Zarn_av_fetch(starts, 2, FALSE);
    ASSERT_TRUE(svp);
    // An element gets its offset from the match only when its get hook runs: start 4 of group 2
    // here, end 3 of group 1 below.
    SvGETMAGIC(*svp);
    EXPECT_EQ(SvIV(*svp), 4);
    svp = Zarn_av_fetch(ends, 1, FALSE);
    ASSERT_TRUE(svp);
    SvGETMAGIC(*svp);
    EXPECT_EQ(SvIV(*svp), 3);
    std::string msg;
    EXPECT_TRUE(spt_croaks([&] {
        Zarn_sv_setiv(*svp, 9);
        // Storing into the scalar itself works; the hook is what refuses the change.
        SvSETMAGIC(*svp);
    }, &msg));
    EXPECT_EQ(msg, "Modification of a read-only value attempted");
    ZN_curpm = NULL;
    // -1 is the highest index of an empty array.
    EXPECT_EQ(Zarn_av_len(ends), -1);
}

TEST_F(Special, DollarZeroRewritesTheArgumentArea)
{
    // Three strings packed as a process gets them: 5 + 5 + 5 = 15 bytes with their NULs, starting
    // at offsets 0, 5 and 10.
    char area[16] = "prog\0arg1\0arg2";
    char *argv[4] = { area, area + 5, area + 10, NULL };
    char **const saved_argv = ZN_origargv;
    ZN_origargv = argv;
    ZN_origargc = 3;
    ZN_origalen = 15;

    set_pv("0", "xy", 2);
    // "xy" and its NUL take bytes 0 to 2, blanks fill 3 to 13, and byte 14 stays NUL.
    EXPECT_EQ(std::string(area, 15), std::string("xy\0           ", 14) + '\0');
    // The argument strings have been overwritten, so the pointers to them are cleared.
    EXPECT_EQ(argv[1], nullptr);
    EXPECT_EQ(argv[2], nullptr);

    set_pv("0", "a-very-long-program-name", 24);
    // The 24 characters are cut to 14, which leaves the last of the 15 bytes for the NUL.
    EXPECT_EQ(std::string(area), "a-very-long-pr");
    EXPECT_EQ(area[14], '\0');

    // after a second parse only the variable changes
    ZN_origalen = 1;
    set_pv("0", "zz", 2);
    // With a length of 1 there is no room to write in, so the area keeps its old text while the
    // variable takes the new one.
    EXPECT_EQ(std::string(area), "a-very-long-pr");
    EXPECT_EQ(str(get("0")), "zz");
    // The array is local to this test, so the interpreter must not keep pointing at it.
    ZN_origargv = saved_argv;
    ZN_origargc = 0;
    ZN_origalen = 0;
}

TEST_F(Special, GroupListsReadAsNumberAndList)
{
    // The group list comes from the system, so the interpreter's ids are set to the real ones
    // first.
    ZN_gid = (int)getgid();
    ZN_egid = (int)getegid();
    SV *const sv = get("(");
    EXPECT_EQ(SvIVX(sv), (IV)getgid());
    std::string s = str(sv);
    EXPECT_EQ(s.substr(0, s.find(' ')), std::to_string(getgid()));
    int n = getgroups(0, NULL);
    // The text is the group id followed by each supplementary group with a blank in front, so
    // blanks and groups are equal in number. Group id 100 with the groups 100 and 200 reads "100
    // 100 200".
    EXPECT_EQ((int)std::count(s.begin(), s.end(), ' '), n);
}

TEST_F(Special, IdAssignmentsWaitForTheListAssignment)
{
    const int uid = ZN_uid, euid = ZN_euid;
    // While this flag is set, an assignment only records the new id and adds a bit saying which
    // one changed.
    ZN_delaymagic = DM_DELAY;
    set_iv("<", 4242);
    set_iv(">", 4343);
    EXPECT_EQ(ZN_delaymagic, DM_DELAY | DM_RUID | DM_EUID);
    EXPECT_EQ(ZN_uid, 4242);
    EXPECT_EQ(ZN_euid, 4343);
    // The flags are dropped before anything acts on them, and the ids are restored directly, since
    // assigning through $< and $> would run the hooks.
    ZN_delaymagic = 0;
    ZN_uid = uid;
    ZN_euid = euid;
}

TEST_F(Special, OpenLayersRoundTripThroughTheHints)
{
    const U32 saved = ZN_compiling.cop_hints;
    ZN_compiling.cop_hints = 0;
    ZN_compiling.cop_hints_hash = NULL;
    EXPECT_FALSE(SvOK(get("\017PEN")));
    // The value is two layer lists joined by a NUL, input first: 4 + 1 + 5 = 10 bytes.
    set_pv("\017PEN", ":raw\0:utf8", 10);
    EXPECT_TRUE(ZN_compiling.cop_hints & HINT_LEXICAL_IO_IN);
    EXPECT_TRUE(ZN_hints & HINT_LEXICAL_IO_OUT);
    EXPECT_EQ(str(get("\017PEN")), std::string(":raw\0:utf8", 10));
    // The input half is kept in the hints chain under "open<", without the NUL and what follows
    // it.
    SV *const in = Zarn_refcounted_he_fetch(ZN_compiling.cop_hints_hash, NULL, "open<", 5, 0, 0);
    ASSERT_TRUE(in);
    EXPECT_EQ(str(in), ":raw");
    Zarn_magic_clearhints(NULL, NULL);
    EXPECT_EQ(ZN_compiling.cop_hints_hash, nullptr);
    ZN_compiling.cop_hints = saved;
}

TEST_F(Special, ArrayBaseGoesThroughTheHintsHash)
{
    ZN_compiling.cop_hints = 0;
    ZN_compiling.cop_hints_hash = NULL;
    set_iv("[", 0);
    EXPECT_FALSE(ZN_compiling.cop_hints & HINT_ARYBASE_USED) << "0 leaves the hint off";
    set_iv("[", 1);
    EXPECT_TRUE(ZN_hints & HINT_ARYBASE_USED);
    SV *const b = Zarn_refcounted_he_fetch(ZN_compiling.cop_hints_hash, NULL, "$[", 2, 0, 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(SvIV(b), 1);
    // a statement compiled with it reads the base back
    COP *const c = spt_cop();
    // Reading $[ looks at the current statement, not at the one being compiled, and it needs both
    // the hint flag and the chain.
    c->cop_hints = HINT_ARYBASE_USED;
    c->cop_hints_hash = ZN_compiling.cop_hints_hash;
    EXPECT_EQ(SvIV(get("[")), 1);
    c->cop_hints = 0;
    // The statement borrowed the chain without taking a reference, so it lets go before the chain
    // is cleared below.
    c->cop_hints_hash = NULL;
    EXPECT_EQ(SvIV(get("[")), 0);
    EXPECT_TRUE(ZN_hints & HINT_LOCALIZE_HH) << "%^H is in use and must be localized";

    // deleting the key from %^H marks it deleted in the chain
    SV *const gone = Zarn_hv_delete(GvHVn(ZN_hintgv), "$[", 2, 0);
    (void)gone;
    SV *const after = Zarn_refcounted_he_fetch(ZN_compiling.cop_hints_hash, NULL, "$[", 2, 0, 0);
    // A deleted key may show up as no entry, as the placeholder or as an undefined value; all
    // three mean that it is gone.
    EXPECT_TRUE(!after || after == &ZN_sv_placeholder || !SvOK(after));
    Zarn_magic_clearhints(NULL, NULL);
    ZN_compiling.cop_hints = 0;
    ZN_hints = 0;
}

TEST_F(Special, CaretVariablesOfInterpreterState)
{
    set_iv("\010", 0x123);
    EXPECT_EQ(ZN_hints, 0x123u);
    EXPECT_EQ(SvIV(get("\010")), 0x123);
    ZN_hints = 0;

    set_iv("\004", 5);
    // The top bit is set along with the value, 5 giving 0x80000005, and it is left out again when
    // the variable is read.
    EXPECT_EQ(ZN_debug, 0x80000005u);
    EXPECT_EQ(SvIV(get("\004")), 5);
    ZN_debug = 0;

    set_pv("\011", ".bak", 4);
    ASSERT_TRUE(ZN_inplace);
    EXPECT_STREQ(ZN_inplace, ".bak");
    set("\011", &ZN_sv_undef);
    // undef turns the setting off with a null pointer, which is not the same as an empty suffix.
    EXPECT_EQ(ZN_inplace, nullptr);
    EXPECT_FALSE(SvOK(get("\011")));

    set_iv("\025TF8CACHE", -1);
    EXPECT_EQ(ZN_utf8cache, -1);
    set_iv("\025TF8CACHE", 1);

    ZN_tainting = FALSE;
    EXPECT_EQ(SvIV(get("\024AINT")), 0);
    ZN_tainting = TRUE;
    ZN_taint_warn = TRUE;
    // Three states are told apart: 0 for off, -1 when violations only warn, and 1 when they are
    // fatal.
    EXPECT_EQ(SvIV(get("\024AINT")), -1);
    ZN_taint_warn = FALSE;
    EXPECT_EQ(SvIV(get("\024AINT")), 1);
    ZN_tainting = FALSE;

    // $^S: inside a require does not count as inside an eval
    const U8 in_eval = ZN_in_eval;
    // Two bits are set, 9 in all, yet the variable reads as plain 1.
    ZN_in_eval = 1 | 8;
    EXPECT_EQ(SvIV(get("\023")), 1);
    ZN_in_eval = 0;
    EXPECT_EQ(SvIV(get("\023")), 0);
    ZN_in_eval = in_eval;
}

} // namespace

namespace {

// Shows which function ran last: the getter leaves the index, 5, and the setter the index plus
// 100, 105. The starting -1 means that neither has run.
IV uvar_seen = -1;
I32 uv_get(IV idx, SV *sv) { uvar_seen = idx; Zarn_sv_setiv(sv, 77); return 0; }
I32 uv_set(IV idx, SV *sv) { uvar_seen = idx + 100; return 0; }

TEST_F(Special, UvarMagicCallsTheNativeFunctionsWithTheirIndex)
{
    static struct ufuncs uf = { uv_get, uv_set, 5 };
    SV *const sv = Zarn_sv_2mortal(Zarn_newSV(0));
    Zarn_sv_magic(sv, NULL, ZARN_MAGIC_uvar, (const char *)&uf, sizeof uf);
    // the record keeps its own copy of the function table
    SvGETMAGIC(sv);
    EXPECT_EQ(uvar_seen, 5);
    EXPECT_EQ(SvIV(sv), 77);
    // Plain store without magic: uvar_seen is still 5 until the set hook runs on the next line.
    Zarn_sv_setiv(sv, 1);
    SvSETMAGIC(sv);
    EXPECT_EQ(uvar_seen, 105);
}

} // namespace

// Magic records: attaching, finding, removing, and the dispatchers that run
// their callbacks; the catalogue of core tables.
#include "magic_support.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Tests hang records with small callback tables on a fresh value, call a dispatcher, and compare
// the log that the callbacks wrote with the expected order. The log, the flags snapshot and the
// value to be dropped are file-wide variables because a callback gets no context beyond the value
// and its record. Chains grow at the front, so the record attached last runs first and the
// expected order reads backwards from the order of attaching. Zarn_sv_magicext takes its table
// from the caller, while Zarn_sv_magic picks one by letter and applies the duplicate and read-only
// checks. The last test pins that letter-to-table mapping.
std::vector<std::string> trace;
U32 flags_seen;

// Besides logging, this keeps the flags as they stand in mid-dispatch, which the caller cannot see
// once Zarn_mg_get has put them back.
int get_a(SV *sv, MAGIC *mg) { trace.push_back("getA"); flags_seen = SvFLAGS(sv); return 0; }
int get_b(SV *sv, MAGIC *mg) { trace.push_back("getB"); return 0; }
int set_a(SV *sv, MAGIC *mg) { trace.push_back("setA"); return 0; }
int clear_a(SV *sv, MAGIC *mg) { trace.push_back("clearA"); return 0; }
int free_a(SV *sv, MAGIC *mg) { trace.push_back("free"); return 0; }
U32 len_7(SV *sv, MAGIC *mg) { return 7; }
// Writes to the value from inside its own get, so the integer flag it raises is public until the
// dispatcher makes it private.
int get_sets_int(SV *sv, MAGIC *mg) { Zarn_sv_setiv(sv, 42); return 0; }
int get_unties(SV *sv, MAGIC *mg)
{
    trace.push_back("untie");
    // Removes the record whose callback is running, along with any other '~' record on the value,
    // so the walk has nothing valid left to follow.
    Zarn_sv_unmagic(sv, '~');
    return 0;
}
// Slots are filled by position: get, set, len, clear, free, copy, then two left empty here. A
// missing zero would move a callback into the wrong slot.
MGVTBL vt_a = { get_a, set_a, 0, clear_a, free_a, 0, 0, 0 };
MGVTBL vt_b = { get_b, 0, 0, 0, 0, 0, 0, 0 };
MGVTBL vt_len = { 0, 0, len_7, 0, 0, 0, 0, 0 };
MGVTBL vt_int = { get_sets_int, 0, 0, 0, 0, 0, 0, 0 };
MGVTBL vt_untie = { get_unties, 0, 0, 0, 0, 0, 0, 0 };

int get_adds_head(SV *sv, MAGIC *mg)
{
    trace.push_back("adder");
    // The size is 1 only if this callback made the first entry in the log. A second run would see
    // a larger log and add nothing, so the chain cannot keep growing.
    if (trace.size() == 1)
        Zarn_sv_magicext(sv, NULL, '~', &vt_b, NULL, 0);
    return 0;
}
MGVTBL vt_adder = { get_adds_head, 0, 0, 0, 0, 0, 0, 0 };

int get_dies(SV *sv, MAGIC *mg)
{
    // Control leaves by a jump here, so the dispatcher never reaches its own closing steps and the
    // return below only satisfies the signature.
    Zarn_croak("died in get");
    return 0;
}
MGVTBL vt_dies = { get_dies, 0, 0, 0, 0, 0, 0, 0 };

// Must be set before Zarn_mg_get runs on a value that carries vt_drop, since the callback releases
// whatever this points to.
SV *dropped;
int get_drops_last(SV *sv, MAGIC *mg)
{
    SvREFCNT_dec(dropped);   // the only outside reference
    return 0;
}
MGVTBL vt_drop = { get_drops_last, 0, 0, 0, 0, 0, 0, 0 };

// Returns 3 because copying a tie counts as 1, so a total of 3 can only have come from this hook.
// It attaches nothing to the new value.
int copy_hook(SV *sv, MAGIC *mg, SV *nsv, const char *name, I32 namlen) { return 3; }
MGVTBL vt_copy = { 0, 0, 0, 0, 0, copy_hook, 0, 0 };

struct Mg : ::testing::Test {
    void SetUp() override
    {
        // Runs before each test. Only the log is emptied: flags_seen and dropped keep their old
        // contents, so a test must produce them itself before reading them.
        mgt_init();
        trace.clear();
    }
};

TEST_F(Mg, MagicextStoresPointersByLength)
{
    SV *sv = mgt_str("x");
    char name[] = "hello";
    // A positive length makes the record copy that many bytes, so it owns its text and does not
    // depend on the local array.
    MAGIC *owned = Zarn_sv_magicext(sv, NULL, '~', &vt_b, name, 5);
    EXPECT_EQ(SvTYPE(sv), SVt_PVMG);
    ASSERT_NE(owned->mg_ptr, name);
    EXPECT_EQ(std::string(owned->mg_ptr, 5), "hello");
    MAGIC *borrowed = Zarn_sv_magicext(sv, NULL, '~', &vt_b, name, 0);
    EXPECT_EQ(borrowed->mg_ptr, name);
    EXPECT_EQ(SvMAGIC(sv), borrowed);   // new records go in front
    EXPECT_EQ(borrowed->mg_moremagic, owned);

    SV *key = mgt_str("k");
    // HEf_SVKEY in the length argument says that the pointer is really a value. The record then
    // holds a reference, taking the count from 1 to 2, and removal brings it back to 1.
    MAGIC *keyed = Zarn_sv_magicext(sv, NULL, '~', &vt_b, (const char *)key, HEf_SVKEY);
    EXPECT_EQ(keyed->mg_ptr, (char *)key);
    EXPECT_EQ(SvREFCNT(key), 2u);
    // The three records share the letter '~', so one call empties the chain.
    Zarn_sv_unmagic(sv, '~');
    EXPECT_EQ(SvREFCNT(key), 1u);
    EXPECT_EQ(SvMAGIC(sv), nullptr);
    SvREFCNT_dec(key);
    SvREFCNT_dec(sv);
}

TEST_F(Mg, ObjectIsCountedUnlessThatMakesALoop)
{
    SV *sv = mgt_str("x");
    SV *obj = mgt_str("o");
    // The object's count goes from 1 to 2, and the flag on the record notes that removal has to
    // give that reference back.
    MAGIC *mg = Zarn_sv_magicext(sv, obj, '~', &vt_b, NULL, 0);
    EXPECT_TRUE(mg->mg_flags & MGf_REFCOUNTED);
    EXPECT_EQ(SvREFCNT(obj), 2u);
    // If the record counted its own value, the value would hold itself and its count could never
    // fall to zero.
    MAGIC *self = Zarn_sv_magicext(sv, sv, '~', &vt_b, NULL, 0);
    EXPECT_FALSE(self->mg_flags & MGf_REFCOUNTED);
    EXPECT_EQ(SvREFCNT(sv), 1u);

    // the glob that holds the value in a slot is not counted
    GV *gv = Zarn_gv_fetchpvn_flags("mg_loop", 7, GV_ADD, SVt_PV);
    SV *slot = GvSV(gv);
    // Read after the glob and its slot exist, so that only the attach below could change it.
    const U32 before = SvREFCNT(gv);
    MAGIC *loop = Zarn_sv_magicext(slot, (SV *)gv, ZARN_MAGIC_sv, &ZN_vtbl_sv, NULL, 0);
    EXPECT_FALSE(loop->mg_flags & MGf_REFCOUNTED);
    EXPECT_EQ(SvREFCNT(gv), before);

    // Removes both '~' records. Only obj loses a reference, since the record pointing at sv itself
    // never took one.
    Zarn_sv_unmagic(sv, '~');
    EXPECT_EQ(SvREFCNT(obj), 1u);
    SvREFCNT_dec(obj);
    SvREFCNT_dec(sv);

    // a handle tied to its own glob must not keep the glob alive
    GV *fh = Zarn_gv_fetchpvn_flags("TIEDFH", 6, GV_ADD, SVt_PVIO);
    IO *io = GvIOp(fh);
    SV *tie = Zarn_newRV((SV *)fh);
    // Taken after the reference was made, so it includes the count held by tie. Attaching weakens
    // tie, which gives that count back and leaves fh_refs - 1.
    const U32 fh_refs = SvREFCNT(fh);
    Zarn_sv_magic((SV *)io, tie, ZARN_MAGIC_tiedscalar, NULL, 0);
    EXPECT_TRUE(SvWEAKREF(tie));
    EXPECT_EQ(SvREFCNT(fh), fh_refs - 1);
}

TEST_F(Mg, CoreMagicRefusesDuplicatesAndRemarksTaint)
{
    SV *sv = mgt_str("x");
    SV *tie = mgt_str("t");
    Zarn_sv_magic(sv, tie, ZARN_MAGIC_tiedscalar, NULL, 0);
    // The same letter a second time is accepted without a croak but adds no record, as the walk
    // below confirms.
    Zarn_sv_magic(sv, tie, ZARN_MAGIC_tiedscalar, NULL, 0);
    int n = 0;
    for (MAGIC *mg = SvMAGIC(sv); mg; mg = mg->mg_moremagic)
        n++;
    EXPECT_EQ(n, 1);
    EXPECT_EQ(SvMAGIC(sv)->mg_virtual, &ZN_vtbl_packelem);

    SV *t = mgt_str("tainted");
    Zarn_sv_magic(t, NULL, ZARN_MAGIC_taint, NULL, 0);
    MAGIC *mg = Zarn_mg_find(t, ZARN_MAGIC_taint);
    ASSERT_NE(mg, nullptr);
    EXPECT_EQ(mg->mg_len, 1);
    EXPECT_TRUE(Zarn_sv_tainted(t));
    // Untainting changes the state but keeps the record: the later lookup finds the same mg,
    // marked again and not replaced.
    Zarn_sv_untaint(t);
    EXPECT_FALSE(Zarn_sv_tainted(t));
    // Raised by hand so that the check after the next call proves that marking takes the public
    // flag away, and not that it was already off.
    SvFLAGS(t) |= SVf_POK;
    Zarn_sv_magic(t, NULL, ZARN_MAGIC_taint, NULL, 0);
    EXPECT_EQ(Zarn_mg_find(t, ZARN_MAGIC_taint), mg);
    EXPECT_TRUE(Zarn_sv_tainted(t));
    EXPECT_FALSE(SvPOK(t));   // the next read goes through get-magic
    EXPECT_TRUE(SvPOKp(t));
}

TEST_F(Mg, UnknownAndRefusedLettersCroak)
{
    // The message gives the letter in octal: 'N' is 78, which is 116 in base eight, and 'Z' is 90,
    // which is 132. The doubled backslash is one character in the text.
    struct { int how; const char *msg; } cases[] = {
        { 'N', "Don't know how to handle magic of type \\116" },
        { 'n', "Don't know how to handle magic of type \\156" },
        { 'u', "Don't know how to handle magic of type \\165" },
        { 'Z', "Don't know how to handle magic of type \\132" },
    };
    for (const auto &c : cases) {
        SV *sv = mgt_str("x");
        std::string msg;
        EXPECT_TRUE(mgt_croaks([&] { Zarn_sv_magic(sv, NULL, c.how, NULL, 0); }, &msg));
        EXPECT_EQ(msg, c.msg);
    }
}

TEST_F(Mg, ReadOnlyValuesTakeOnlySomeMagic)
{
    SV *ro = mgt_str("ro");
    SvREADONLY_on(ro);
    std::string msg;
    EXPECT_TRUE(mgt_croaks([&] { Zarn_sv_magic(ro, NULL, ZARN_MAGIC_taint, NULL, 0); }, &msg));
    EXPECT_EQ(msg, "Modification of a read-only value attempted");
    // These four letters are accepted on the same read-only value that has just refused taint.
    for (int how : { ZARN_MAGIC_backref, ZARN_MAGIC_sv, ZARN_MAGIC_bm, ZARN_MAGIC_regex_global })
        EXPECT_FALSE(mgt_croaks([&] { Zarn_sv_magic(ro, NULL, how, NULL, 0); })) << how;

    // while compiling anything goes
    SV *ro2 = mgt_str("ro2");
    SvREADONLY_on(ro2);
    // The read-only check looks at the current op to tell compile time from run time. The pointer
    // is global, so it has to be put back or later tests would run as if compiling.
    ZN_curcop = &ZN_compiling;
    EXPECT_FALSE(mgt_croaks([&] { Zarn_sv_magic(ro2, NULL, ZARN_MAGIC_taint, NULL, 0); }));
    ZN_curcop = mgt_runtime_cop();
}

TEST_F(Mg, RemovingTheLastRecordMakesPrivateFlagsPublic)
{
    SV *sv = mgt_str("abc");
    Zarn_sv_magicext(sv, NULL, '~', &vt_a, NULL, 0);
    // vt_a has get, set and clear callbacks, which together raise all three flags. The public
    // string flag is hidden so that a reader has to go through the get.
    EXPECT_TRUE(SvGMAGICAL(sv) && SvSMAGICAL(sv) && SvRMAGICAL(sv));
    EXPECT_FALSE(SvPOK(sv));
    EXPECT_TRUE(SvPOKp(sv));
    Zarn_sv_unmagic(sv, '~');
    // The log holds only the free callback: attaching and removing run neither get nor set.
    EXPECT_EQ(trace, std::vector<std::string>({ "free" }));
    EXPECT_FALSE(SvMAGICAL(sv));
    EXPECT_TRUE(SvPOK(sv));
}

TEST_F(Mg, RemovalReleasesPointersByType)
{
    // regex_global keeps its pointer (it is not owned); utf8 frees it whatever the length
    static char borrowed[] = "borrowed";
    SV *sv = mgt_str("x");
    MAGIC *g = Zarn_sv_magicext(sv, NULL, ZARN_MAGIC_regex_global, &ZN_vtbl_mglob, borrowed, 0);
    // Removal must not take a positive mg_len as a sign of ownership for this letter, or it would
    // free a static array.
    g->mg_len = 3;   // a pos, not a length of PTR
    MAGIC *w = Zarn_sv_magicext(sv, NULL, ZARN_MAGIC_utf8, &ZN_vtbl_utf8, NULL, 0);
    Newxz(w->mg_ptr, 4, char);
    // The opposite case: the buffer is on the heap but the length is negative, so freeing only
    // when the length is positive would leak it.
    w->mg_len = -1;
    Zarn_sv_unmagic(sv, ZARN_MAGIC_regex_global);
    Zarn_sv_unmagic(sv, ZARN_MAGIC_utf8);   // the sanitizer build catches a leak or double free
    EXPECT_EQ(SvMAGIC(sv), nullptr);
    EXPECT_STREQ(borrowed, "borrowed");
}

TEST_F(Mg, MagicalRecomputesFlagsFromTheChain)
{
    SV *sv = mgt_str("x");
    // With neither a get nor a set callback the value is still marked magical, through SVs_RMG
    // alone.
    Zarn_sv_magicext(sv, NULL, '~', &vt_len, NULL, 0);   // len only
    EXPECT_EQ(SvFLAGS(sv) & SVs_MAGICAL, (U32)SVs_RMG);
    MAGIC *mg = Zarn_sv_magicext(sv, NULL, '~', &vt_b, NULL, 0);
    EXPECT_TRUE(SvGMAGICAL(sv));
    // Setting the flag on the record does not touch the value's own flags. They change only when
    // Zarn_mg_magical walks the chain again, and a skipped get no longer counts as one.
    mg->mg_flags |= MGf_GSKIP;
    Zarn_mg_magical(sv);
    EXPECT_EQ(SvFLAGS(sv) & SVs_MAGICAL, (U32)SVs_RMG);
}

TEST_F(Mg, GetRunsCallbacksWithoutMagicAndRestoresReadOnly)
{
    SV *sv = mgt_str("x");
    Zarn_sv_magicext(sv, NULL, '~', &vt_b, NULL, 0);
    Zarn_sv_magicext(sv, NULL, '~', &vt_a, NULL, 0);
    SvREADONLY_on(sv);
    // Remembered so that the test can show that the dispatcher leaves the save stack at the depth
    // where it found it.
    const I32 ss = ZN_savestack_ix;
    Zarn_mg_get(sv);
    EXPECT_EQ(trace, std::vector<std::string>({ "getA", "getB" }));
    // Callbacks see the value with its magic and read-only flags off, so they can read or write it
    // without starting the dispatch again or being refused.
    EXPECT_EQ(flags_seen & (SVs_MAGICAL | SVf_READONLY), 0u);
    EXPECT_TRUE(SvREADONLY(sv));
    EXPECT_TRUE(SvGMAGICAL(sv) && SvSMAGICAL(sv));
    EXPECT_EQ(ZN_savestack_ix, ss);   // the dispatch record is gone again
    EXPECT_EQ(SvREFCNT(sv), 2u);      // one mortal reference until the temporaries go
    FREETMPS;
    EXPECT_EQ(SvREFCNT(sv), 1u);
}

TEST_F(Mg, GetLeavesPublicFlagsPrivate)
{
    // Starts empty, so the integer and its flag can only come from the callback.
    SV *sv = Zarn_newSV(0);
    Zarn_sv_magicext(sv, NULL, '~', &vt_int, NULL, 0);
    Zarn_mg_get(sv);
    EXPECT_EQ(SvIVX(sv), 42);
    // If the flag stayed public, the next read could take 42 straight from the value and never run
    // the get.
    EXPECT_FALSE(SvIOK(sv));
    EXPECT_TRUE(SvIOKp(sv));
    FREETMPS;
}

TEST_F(Mg, GetStopsWhenACallbackUnties)
{
    SV *sv = mgt_str("x");
    // Attached first, so it sits behind the untying record. It would show up in the log if the
    // walk carried on after the chain was removed.
    Zarn_sv_magicext(sv, NULL, '~', &vt_b, NULL, 0);
    Zarn_sv_magicext(sv, NULL, '~', &vt_untie, NULL, 0);
    Zarn_mg_get(sv);
    EXPECT_EQ(trace, std::vector<std::string>({ "untie" }));
    EXPECT_EQ(SvMAGIC(sv), nullptr);
    // The flags saved at the start of the dispatch must not be put back once the chain is gone, or
    // the value would claim magic it does not have.
    EXPECT_FALSE(SvMAGICAL(sv));
    FREETMPS;
}

TEST_F(Mg, GetRunsRecordsAddedAtTheHeadThenResumes)
{
    SV *sv = mgt_str("x");
    Zarn_sv_magicext(sv, NULL, 'X', &vt_a, NULL, 0);
    // The chain is adder then A, and becomes B, adder, A during the walk. The adder is now behind
    // the new head, yet it must not run twice.
    Zarn_sv_magicext(sv, NULL, 'X', &vt_adder, NULL, 0);
    Zarn_mg_get(sv);
    // adder runs, adds B at the head; B runs, then the walk resumes at A
    EXPECT_EQ(trace, std::vector<std::string>({ "adder", "getB", "getA" }));
    FREETMPS;
}

TEST_F(Mg, DieInsideGetIsUndoneByUnwinding)
{
    SV *sv = mgt_str("x");
    Zarn_sv_magicext(sv, NULL, '~', &vt_dies, NULL, 0);
    // Set so that the test can see it come back: the get switches it off, and after a die only the
    // unwinding of the save stack can restore it.
    SvREADONLY_on(sv);
    std::string msg;
    EXPECT_TRUE(mgt_croaks([&] { Zarn_mg_get(sv); }, &msg));
    EXPECT_EQ(msg, "died in get");
    EXPECT_TRUE(SvREADONLY(sv));
    EXPECT_TRUE(SvGMAGICAL(sv));
    FREETMPS;
}

TEST_F(Mg, ValueDroppedByItsOwnGetComesOutUndefined)
{
    dropped = mgt_str("gone");
    Zarn_sv_magicext(dropped, NULL, '~', &vt_drop, NULL, 0);
    // Together with the next line this leaves the count at 1. Zarn_mg_get adds its own temporary
    // reference, making 2, and the callback takes it down to 1 instead of freeing the value in
    // mid-dispatch.
    SvREFCNT_inc(dropped);   // the reference the callback drops
    SvREFCNT_dec(dropped);
    Zarn_mg_get(dropped);
    EXPECT_EQ(SvREFCNT(dropped), 1u);
    EXPECT_FALSE(SvOK(dropped));
    // The temporary reference was the last one, so dropped points at freed memory from here on.
    FREETMPS;   // frees it
}

TEST_F(Mg, SetClearsGskipAndSkipsNonContainersWhileRestoring)
{
    SV *sv = mgt_str("x");
    MAGIC *mg = Zarn_sv_magicext(sv, NULL, '~', &vt_a, NULL, 0);
    // A skip mark set earlier is no longer valid once the value is written. The set clears it, and
    // the get flag is raised again.
    mg->mg_flags |= MGf_GSKIP;
    Zarn_mg_set(sv);
    EXPECT_EQ(trace, std::vector<std::string>({ "setA" }));
    EXPECT_FALSE(mg->mg_flags & MGf_GSKIP);
    EXPECT_TRUE(SvGMAGICAL(sv));

    trace.clear();
    SV *t = mgt_str("y");
    Zarn_sv_magicext(t, NULL, ZARN_MAGIC_taint, &vt_a, NULL, 0);   // not container magic
    // With 2 here, set callbacks of letters that do not belong to containers are passed over. It
    // is reset before the second call, which shows that the same record does run in normal use.
    ZN_localizing = 2;
    Zarn_mg_set(t);
    ZN_localizing = 0;
    EXPECT_TRUE(trace.empty());
    Zarn_mg_set(t);
    EXPECT_EQ(trace, std::vector<std::string>({ "setA" }));
}

TEST_F(Mg, LengthAndSize)
{
    SV *sv = mgt_str("x");
    // The string is one character long, so a 7 can only come from the callback.
    Zarn_sv_magicext(sv, NULL, '~', &vt_len, NULL, 0);
    EXPECT_EQ(Zarn_mg_length(sv), 7u);
    EXPECT_EQ(Zarn_mg_size(sv), 7);

    SV *u = mgt_str("a\xc3\xa9z");   // three characters, four bytes
    SvUTF8_on(u);
    Zarn_sv_magicext(u, NULL, '~', &vt_b, NULL, 0);
    // Attaching a table with a get made the string flag private, so it is made public again before
    // measuring.
    SvPOK_on(u);
    EXPECT_EQ(Zarn_mg_length(u), 3u);
    // The bytes stay the same and only their reading changes: the two-byte character now counts as
    // two, giving 4 in place of 3.
    SvUTF8_off(u);
    EXPECT_EQ(Zarn_mg_length(u), 4u);

    std::string msg;
    // A plain value without a len callback has no size to fall back on, so this croaks.
    EXPECT_TRUE(mgt_croaks([&] { Zarn_mg_size(u); }, &msg));
    EXPECT_EQ(msg, "Size magic not implemented");

    AV *av = Zarn_newAV();
    Zarn_av_push(av, mgt_str("a"));
    Zarn_av_push(av, mgt_str("b"));
    Zarn_sv_magicext((SV *)av, NULL, '~', &vt_b, NULL, 0);
    // For an array the size is the highest index, so two elements give 1.
    EXPECT_EQ(Zarn_mg_size((SV *)av), 1);
}

TEST_F(Mg, ClearAndFree)
{
    SV *sv = mgt_str("x");
    Zarn_sv_magicext(sv, NULL, '~', &vt_a, NULL, 0);
    Zarn_sv_magicext(sv, NULL, '~', &vt_a, (const char *)"abc", 3);
    // Clearing calls each record but leaves the chain in place, which is why both free callbacks
    // still run afterwards.
    Zarn_mg_clear(sv);
    EXPECT_EQ(trace, std::vector<std::string>({ "clearA", "clearA" }));
    trace.clear();
    Zarn_mg_free(sv);
    EXPECT_EQ(trace, std::vector<std::string>({ "free", "free" }));
    EXPECT_EQ(SvMAGIC(sv), nullptr);
    EXPECT_FALSE(SvMAGICAL(sv));
    EXPECT_EQ(Zarn_mg_find(NULL, 'q'), nullptr);
}

TEST_F(Mg, CopyGivesElementsTheLowerCaseLetter)
{
    HV *tied = Zarn_newHV();
    SV *obj = mgt_str("tieobj");
    Zarn_sv_magic((SV *)tied, obj, ZARN_MAGIC_tied, NULL, 0);
    SV *elem = Zarn_newSV(0);
    // The result counts the records passed on: the one tie on the container becomes one element
    // record that carries the key.
    EXPECT_EQ(Zarn_mg_copy((SV *)tied, elem, "key", 3), 1);
    MAGIC *mg = Zarn_mg_find(elem, ZARN_MAGIC_tiedelem);
    ASSERT_NE(mg, nullptr);
    EXPECT_EQ(mg->mg_obj, obj);
    EXPECT_EQ(std::string(mg->mg_ptr, 3), "key");

    // a tie without an object refers to the container itself
    HV *selftied = Zarn_newHV();
    Zarn_sv_magic((SV *)selftied, NULL, ZARN_MAGIC_tied, NULL, 0);
    SV *e2 = Zarn_newSV(0);
    Zarn_mg_copy((SV *)selftied, e2, "k", 1);
    MAGIC *m2 = Zarn_mg_find(e2, ZARN_MAGIC_tiedelem);
    ASSERT_NE(m2, nullptr);
    // Checked with ASSERT because the next line follows the reference.
    ASSERT_TRUE(m2->mg_obj && SvROK(m2->mg_obj));
    EXPECT_EQ(SvRV(m2->mg_obj), (SV *)selftied);

    // a copy hook decides its own count; uvar and lower-case letters copy nothing
    SV *c = Zarn_newSV(0);
    Zarn_sv_magicext(c, NULL, 'U', &ZN_vtbl_uvar, NULL, 0);
    Zarn_sv_magicext(c, NULL, 'x', &ZN_vtbl_substr, NULL, 0);
    MAGIC *hook = Zarn_sv_magicext(c, NULL, '~', &vt_copy, NULL, 0);
    // The dispatcher goes by this flag on the record, which the test sets by hand. The total is
    // then 0 for 'U', 0 for 'x' and 3 from the hook.
    hook->mg_flags |= MGf_COPY;
    SV *e3 = Zarn_newSV(0);
    EXPECT_EQ(Zarn_mg_copy(c, e3, "k", 1), 3);
    // The type is tested first because a value below SVt_PVMG has no chain to read.
    EXPECT_EQ(SvTYPE(e3) < SVt_PVMG || !SvMAGIC(e3), true);
}

TEST_F(Mg, LocalizeCopiesOnlyContainerMagic)
{
    SV *old = mgt_str("old");
    Zarn_sv_magicext(old, NULL, ZARN_MAGIC_envelem, &vt_a, NULL, 0);
    Zarn_sv_magicext(old, NULL, ZARN_MAGIC_taint, &ZN_vtbl_taint, NULL, 0);
    SvREADONLY_on(old);
    SV *nsv = Zarn_newSV(0);
    // Neither 0 nor 1, so a set callback that never ran would make the check below fail.
    U8 seen_localizing = 0xff;
    // Static because a lambda that captures something cannot become a plain function pointer. It
    // points at a local, so it is good only while this test runs.
    static U8 *seen;
    seen = &seen_localizing;
    static MGVTBL vt_seen = { 0, [](SV *, MAGIC *) { *seen = ZN_localizing; return 0; }, 0, 0, 0, 0, 0, 0 };
    // The value is already read-only, but Zarn_sv_magicext does not make the check that
    // Zarn_sv_magic does.
    Zarn_sv_magicext(old, NULL, ZARN_MAGIC_sigelem, &vt_seen, NULL, 0);
    // The last argument asks for the set callbacks to run on the new value. They see ZN_localizing
    // at 1, and it is back at 0 afterwards.
    Zarn_mg_localize(old, nsv, true);
    EXPECT_NE(Zarn_mg_find(nsv, ZARN_MAGIC_envelem), nullptr);
    EXPECT_NE(Zarn_mg_find(nsv, ZARN_MAGIC_sigelem), nullptr);
    EXPECT_EQ(Zarn_mg_find(nsv, ZARN_MAGIC_taint), nullptr);
    EXPECT_TRUE(SvREADONLY(nsv));
    EXPECT_TRUE(SvSMAGICAL(nsv));
    EXPECT_EQ(seen_localizing, 1);
    EXPECT_EQ(ZN_localizing, 0);
}

TEST_F(Mg, CatalogueTablesAndIds)
{
    // A null table means that the letter is accepted and gets a record, but the record has no
    // callbacks.
    struct { int how; const MGVTBL *vtbl; } letters[] = {
        { ZARN_MAGIC_sv, &ZN_vtbl_sv }, { ZARN_MAGIC_arylen, &ZN_vtbl_arylen },
        { ZARN_MAGIC_rhash, nullptr }, { ZARN_MAGIC_pos, &ZN_vtbl_pos },
        { ZARN_MAGIC_symtab, nullptr }, { ZARN_MAGIC_backref, &ZN_vtbl_backref },
        { ZARN_MAGIC_arylen_p, nullptr }, { ZARN_MAGIC_overload, &ZN_vtbl_amagic },
        { ZARN_MAGIC_bm, &ZN_vtbl_bm }, { ZARN_MAGIC_regdata, &ZN_vtbl_regdata },
        { ZARN_MAGIC_env, &ZN_vtbl_env }, { ZARN_MAGIC_hints, &ZN_vtbl_hints },
        { ZARN_MAGIC_isa, &ZN_vtbl_isa }, { ZARN_MAGIC_dbfile, nullptr },
        { ZARN_MAGIC_tied, &ZN_vtbl_pack }, { ZARN_MAGIC_sig, &ZN_vtbl_sig },
        { ZARN_MAGIC_uvar, &ZN_vtbl_uvar }, { ZARN_MAGIC_overload_elem, &ZN_vtbl_amagicelem },
        { ZARN_MAGIC_overload_table, &ZN_vtbl_ovrld }, { ZARN_MAGIC_regdatum, &ZN_vtbl_regdatum },
        { ZARN_MAGIC_envelem, &ZN_vtbl_envelem }, { ZARN_MAGIC_fm, &ZN_vtbl_fm },
        { ZARN_MAGIC_regex_global, &ZN_vtbl_mglob }, { ZARN_MAGIC_hintselem, &ZN_vtbl_hintselem },
        { ZARN_MAGIC_isaelem, &ZN_vtbl_isaelem }, { ZARN_MAGIC_nkeys, &ZN_vtbl_nkeys },
        { ZARN_MAGIC_dbline, &ZN_vtbl_dbline }, { ZARN_MAGIC_collxfrm, &ZN_vtbl_collxfrm },
        { ZARN_MAGIC_tiedelem, &ZN_vtbl_packelem }, { ZARN_MAGIC_tiedscalar, &ZN_vtbl_packelem },
        { ZARN_MAGIC_qr, &ZN_vtbl_regexp }, { ZARN_MAGIC_sigelem, &ZN_vtbl_sigelem },
        { ZARN_MAGIC_taint, &ZN_vtbl_taint }, { ZARN_MAGIC_vec, &ZN_vtbl_vec },
        { ZARN_MAGIC_vstring, nullptr }, { ZARN_MAGIC_utf8, &ZN_vtbl_utf8 },
        { ZARN_MAGIC_substr, &ZN_vtbl_substr }, { ZARN_MAGIC_defelem, &ZN_vtbl_defelem },
        { ZARN_MAGIC_ext, nullptr },
    };
    for (const auto &l : letters) {
        // A fresh value for each letter keeps the lookup below from finding a record left by an
        // earlier one.
        SV *sv = Zarn_newSV(0);
        ASSERT_FALSE(mgt_croaks([&] { Zarn_sv_magic(sv, NULL, l.how, NULL, 0); })) << l.how;
        MAGIC *mg = Zarn_mg_find(sv, l.how);
        ASSERT_NE(mg, nullptr) << l.how;
        EXPECT_EQ(mg->mg_virtual, l.vtbl) << (char)l.how;
    }
    // ext and dbfile carry no table but still count as magical
    SV *ext = Zarn_newSV(0);
    Zarn_sv_magic(ext, NULL, ZARN_MAGIC_ext, NULL, 0);
    EXPECT_TRUE(SvRMAGICAL(ext));

    // the one table with every slot empty, and the shapes of a few others
    const MGVTBL empty = {};
    EXPECT_EQ(memcmp(&ZN_vtbl_sig, &empty, sizeof empty), 0);
    EXPECT_TRUE(ZN_vtbl_sv.svt_get && ZN_vtbl_sv.svt_set && ZN_vtbl_sv.svt_len);
    EXPECT_TRUE(ZN_vtbl_amagic.svt_set && ZN_vtbl_amagic.svt_free);
    EXPECT_TRUE(ZN_vtbl_backref.svt_free && !ZN_vtbl_backref.svt_get);
    EXPECT_TRUE(ZN_vtbl_pack.svt_len && ZN_vtbl_pack.svt_clear && !ZN_vtbl_pack.svt_get);

    EXPECT_EQ(Zarn_get_vtbl(0), &ZN_vtbl_sv);
    EXPECT_EQ(Zarn_get_vtbl(6), &ZN_vtbl_packelem);
    // Id 11 lies between ids that have tables and still gives null. The values 30 and -1, just
    // beyond ids that work, must give null as well and not read past the table.
    EXPECT_EQ(Zarn_get_vtbl(11), nullptr);
    EXPECT_EQ(Zarn_get_vtbl(18), &ZN_vtbl_bm);
    EXPECT_EQ(Zarn_get_vtbl(29), &ZN_vtbl_utf8);
    EXPECT_EQ(Zarn_get_vtbl(30), nullptr);
    EXPECT_EQ(Zarn_get_vtbl(-1), nullptr);
}

} // namespace

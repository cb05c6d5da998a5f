/* pad.cpp: lexical pads, name lookup across nested subs, closures.
 *
 * Names are declared (LOW open, HIGH 0), introduced by the next statement
 * (LOW = its sequence, HIGH open) and closed at block end (HIGH = the
 * sequence then).  A name found in an enclosing sub is entered here as a
 * FAKE name: captured at once for a sub that runs once per compile, or
 * noted by parent slot for an anonymous sub, which is cloned each time its
 * definition runs.
 */
#include "zarn.h"
#include "op_int.h"

// Builds and manages the pads that hold a sub's variables and temporaries, while code is compiled
// and later when subs are cloned, recurse or are freed. During compilation Zarn_pad_alloc hands
// out slots in the current pad, names are entered beside them, and a lookup walks outward through
// CvOUTSIDE, leaving a FAKE entry in the subs it passes that are still being compiled. The
// functions share the ZN_ globals, and ZN_curpad must equal AvARRAY(ZN_comppad) whenever a slot is
// allocated or released. Zarn_pad_tidy finishes a pad, after which Zarn_cv_clone and Zarn_pad_push
// build new pads from it.
ZN_START_EXTERN_C

CV *ZN_compcv;
// Name array of the pad now being filled; it may be shorter than ZN_comppad until Zarn_pad_tidy
// evens them out, so compare an index with its fill before reading.
AV *ZN_comppad_name;
// Highest slot whose name belongs to an enclosing block; Zarn_pad_leavemy closes the open names
// above it.
I32 ZN_comppad_name_fill;
// Last name slot in use when the current block began. S_pad_check_dup treats names above it as
// belonging to the same scope.
I32 ZN_comppad_name_floor;
// Last slot tried for a temporary. The search goes on from the slot after it, so releasing a lower
// slot must also pull this back.
I32 ZN_padix;
I32 ZN_padix_floor;
// First and last slot of the names declared but not yet introduced. A minimum of 0 means none are
// pending, which works because slot 0 never holds a name.
I32 ZN_min_intro_pending;
I32 ZN_max_intro_pending;
// Sequence number the next introduction or block end will use; it only grows, so ranges of
// different scopes can be compared.
U32 ZN_cop_seqmax;
bool ZN_pad_reset_pending;
// When set, Zarn_pad_tidy marks the anonymous subs around the current code as needing a clone.
bool ZN_cv_has_eval;

/* Part of the sub definitions; until they land a constant sub is never
 * recognised in a clone. */
SV *Zarn_op_const_sv(const OP *o, CV *cv);
CV *Zarn_newCONSTSUB(HV *stash, const char *name, SV *sv);
/* the dump code's indentation */
void Zarn_dump_indent(I32 level, ZarnIO *file, const char *pat, ...);

// The op tree is attached only once compilation has finished, so a null root means the sub is
// still being compiled and its pad can take new names.
#define CvCOMPILED(cv)  (CvROOT(cv) != NULL)
// Subs whose outer variables are bound when the definition runs, not when it is compiled. Formats
// count here as well as anonymous subs.
#define CvLATE(cv)      (CvANON(cv) || SvTYPE(cv) == SVt_PVFM)

// A name slot can be NULL or hold the immortal undef where the pad slot has no name, so test with
// this before reading a name's string or range.
static bool S_is_name(const SV *sv)
{
    return sv && sv != &ZN_sv_undef;
}

// Creates a name array and a first pad and makes them current. With PADNEW_SAVE the old state goes
// on the save stack, so the caller needs an enclosing ENTER and LEAVE. With PADNEW_CLONE the
// compile counters are neither saved nor reset, since cloning happens at run time and allocates no
// slots by search.
PADLIST *Zarn_pad_new(int flags)
{
    if (flags & PADNEW_SAVE) {
        SAVECOMPPAD();
        SAVEVPTR(ZN_comppad_name);
        if (!(flags & PADNEW_CLONE)) {
            SAVEI32(ZN_padix);
            SAVEI32(ZN_comppad_name_fill);
            SAVEI32(ZN_min_intro_pending);
            SAVEI32(ZN_max_intro_pending);
            SAVEBOOL(ZN_cv_has_eval);
            if (flags & PADNEW_SAVESUB)
                SAVEBOOL(ZN_pad_reset_pending);
        }
    }

    AV *const padlist = Zarn_newAV();
    // The list does not own its elements, so freeing it does not release the pads; Zarn_pad_undef
    // does that by hand.
    AvREAL_off(padlist);
    AV *const padname = Zarn_newAV();
    AV *const pad = Zarn_newAV();
    if (flags & PADNEW_CLONE) {
        // Slot 0 of a pad is the argument array. A clone gets it here, while a sub being compiled
        // gets it from Zarn_pad_tidy or, for deeper recursion, from Zarn_pad_push.
        AV *const a0 = Zarn_newAV();
        Zarn_av_extend(a0, 0);
        Zarn_av_store(pad, 0, (SV *)a0);
        AvREIFY_only(a0);
    } else {
        Zarn_av_store(pad, 0, NULL);
    }
    Zarn_av_store(padlist, 0, (SV *)padname);
    Zarn_av_store(padlist, 1, (SV *)pad);

    ZN_comppad_name = padname;
    ZN_comppad = pad;
    ZN_curpad = AvARRAY(pad);
    if (!(flags & PADNEW_CLONE)) {
        ZN_comppad_name_fill = 0;
        ZN_min_intro_pending = 0;
        ZN_padix = 0;
        ZN_cv_has_eval = FALSE;
    }
    return padlist;
}

// Returns a free slot in the current pad and sets the flags in tmptype on its value. Variables are
// appended at the end, while temporaries may reuse a released slot.
PADOFFSET Zarn_pad_alloc(I32 optype, U32 tmptype)
{
    (void)optype;
    SV *sv;
    PADOFFSET retval;

    if (!ZN_comppad || AvARRAY(ZN_comppad) != ZN_curpad)
        Zarn_croak("panic: pad_alloc");
    if (ZN_pad_reset_pending)
        ZN_pad_reset_pending = FALSE;   /* temporaries are not reused from the start */
    if (tmptype & SVs_PADMY) {
        // A variable gets a new slot past the end, so its slot is never one that an earlier op
        // uses as a temporary.
        sv = *Zarn_av_fetch(ZN_comppad, (I32)AvFILLp(ZN_comppad) + 1, TRUE);
        retval = (PADOFFSET)AvFILLp(ZN_comppad);
    } else {
        // Skips slots that have a name or whose value is still marked in use. With ZN_padix at 2,
        // a name in slot 3 and a busy temporary in slot 4, the result is slot 5, created if the
        // pad is shorter.
        for (;;) {
            ++ZN_padix;
            if (ZN_comppad_name && ZN_padix <= AvFILLp(ZN_comppad_name)
                && S_is_name(AvARRAY(ZN_comppad_name)[ZN_padix]))
                continue;
            sv = *Zarn_av_fetch(ZN_comppad, ZN_padix, TRUE);
            if (sv == &ZN_sv_undef) {
                /* a swiped slot: never mark the immortal as a target */
                sv = Zarn_newSV(0);
                Zarn_av_store(ZN_comppad, ZN_padix, sv);
            }
            if (!(SvFLAGS(sv) & (SVs_PADTMP | SVs_PADMY)))
                break;
        }
        retval = (PADOFFSET)ZN_padix;
    }
    SvFLAGS(sv) |= tmptype;
    // Fetching with create may have moved the array, so the cached pointer is taken again before
    // anyone indexes through it.
    ZN_curpad = AvARRAY(ZN_comppad);
    return retval;
}

/* Enter a name in the current pad; a FAKE name gets no visibility range
 * and keeps the plain scalar the slot was created with. */
static PADOFFSET S_pad_add_name_sv(SV *namesv, bool fake, HV *typestash, HV *ourstash,
                                   bool state)
{
    // The slot comes first because the name must be stored at the same index in the name array.
    // Both stash links below take their own reference.
    const PADOFFSET offset = Zarn_pad_alloc(OP_PADSV, SVs_PADMY);
    if (typestash) {
        SvPAD_TYPED_on(namesv);
        SvSTASH_set(namesv, (HV *)SvREFCNT_inc((SV *)typestash));
    }
    if (ourstash) {
        SvPAD_OUR_on(namesv);
        SvOURSTASH(namesv) = (HV *)SvREFCNT_inc((SV *)ourstash);
    } else if (state) {
        SvPAD_STATE_on(namesv);
    }
    Zarn_av_store(ZN_comppad_name, (I32)offset, namesv);
    if (fake)
        SvFAKE_on(namesv);
    return offset;
}

static SV *S_new_padname(const char *name, STRLEN len, HV *typestash, HV *ourstash)
{
    SV *const namesv = Zarn_newSV_type((typestash || ourstash) ? SVt_PVMG : SVt_PVNV);
    Zarn_sv_setpvn(namesv, name, len);
    return namesv;
}

static bool S_same_name(const SV *a, const SV *b)
{
    return SvCUR(a) == SvCUR(b) && memcmp(SvPVX(a), SvPVX(b), SvCUR(a)) == 0;
}

// Only warns and never blocks the declaration. Names count as live while their HIGH is
// PAD_SEQ_OPEN (introduced) or 0 (declared in this same statement); names of closed blocks and
// captured names are skipped.
static void S_pad_check_dup(SV *name, U32 flags, const HV *ourstash)
{
    const bool is_our = (flags & PADADD_OUR) != 0;
    if (!ZN_comppad_name || AvFILLp(ZN_comppad_name) < 0 || !ckWARN(WARN_MISC))
        return;
    SV **const svp = AvARRAY(ZN_comppad_name);
    I32 off = (I32)AvFILLp(ZN_comppad_name);
    // Searches only the current block, from the newest name down to the floor, so hiding a name of
    // an outer block gives no warning here.
    for (; off > ZN_comppad_name_floor; off--) {
        SV *const sv = svp[off];
        if (S_is_name(sv) && !SvFAKE(sv)
            && (COP_SEQ_RANGE_HIGH(sv) == PAD_SEQ_OPEN || COP_SEQ_RANGE_HIGH(sv) == 0)
            && S_same_name(name, sv)) {
            if (is_our && SvPAD_OUR(sv)) {
                --off;          /* "our" masking "our": look only further out */
                break;
            }
            Zarn_warner(packWARN(WARN_MISC),
                        "\"%s\" variable %-p masks earlier declaration in same %s",
                        is_our ? "our" : (flags & PADADD_STATE) ? "state" : "my", sv,
                        COP_SEQ_RANGE_HIGH(sv) == PAD_SEQ_OPEN ? "scope" : "statement");
            --off;
            break;
        }
    }
    // An our name is an alias to a package variable, so a second one for the same package is
    // reported even when the first is in an outer block.
    if (is_our) {
        for (; off > 0; off--) {
            SV *const sv = svp[off];
            if (S_is_name(sv) && !SvFAKE(sv) && SvPAD_OUR(sv)
                && (COP_SEQ_RANGE_HIGH(sv) == PAD_SEQ_OPEN || COP_SEQ_RANGE_HIGH(sv) == 0)
                && PadnameOURSTASH(sv) == ourstash && S_same_name(name, sv)) {
                Zarn_warner(packWARN(WARN_MISC), "\"our\" variable %-p redeclared", sv);
                if (off <= ZN_comppad_name_floor)
                    Zarn_warner(packWARN(WARN_MISC),
                                "\t(Did you mean \"local\" instead of \"our\"?)\n");
                break;
            }
        }
    }
}

// Declares a variable and returns its slot. The name stays invisible to normal lookup until
// Zarn_intro_my runs, so in "my $x = $x" the right side still finds the outer $x.
PADOFFSET Zarn_pad_add_name(const char *name, STRLEN len, U32 flags, HV *typestash,
                            HV *ourstash)
{
    if (flags & ~7U)
        Zarn_croak("panic: pad_add_name illegal flag bits 0x%lx", (unsigned long)flags);
    SV *const namesv = S_new_padname(name, len, typestash, ourstash);
    if (!(flags & PADADD_NODUPCHECK)) {
        /* its warning may be fatal: the new name goes with the scope */
        ENTER;
        SAVEFREESV(namesv);
        S_pad_check_dup(namesv, flags, ourstash);
        // This extra reference survives the LEAVE, which drops the one given to SAVEFREESV; the
        // name array then takes it over.
        SvREFCNT_inc_simple_void_NN(namesv);
        LEAVE;
    }
    const PADOFFSET offset = S_pad_add_name_sv(namesv, FALSE, typestash, ourstash,
                                               (flags & PADADD_STATE) != 0);
    // LOW is the open mark and HIGH is 0, so no sequence number falls in the range yet.
    // Zarn_intro_my recognises a pending name by the zero HIGH.
    COP_SEQ_RANGE_LOW(namesv) = PAD_SEQ_OPEN;
    COP_SEQ_RANGE_HIGH(namesv) = 0;
    // Keeps the pending range. Two names declared in slots 4 and 5 by one statement give a minimum
    // of 4 and a maximum of 5; a FAKE name entered between them is skipped when the range is
    // walked.
    if (!ZN_min_intro_pending)
        ZN_min_intro_pending = (I32)offset;
    ZN_max_intro_pending = (I32)offset;
    if (*name == '@')
        Zarn_av_store(ZN_comppad, (I32)offset, (SV *)Zarn_newAV());
    else if (*name == '%')
        Zarn_av_store(ZN_comppad, (I32)offset, (SV *)Zarn_newHV());
    ZN_curpad = AvARRAY(ZN_comppad);
    // An array or hash has just replaced the scalar that Zarn_pad_alloc flagged, so the variable
    // flag has to be set again on the new value.
    SvPADMY_on(ZN_curpad[offset]);
    return offset;
}

// Stores a nested sub or format in a slot of its own under the name "&", which is how the other
// functions recognise it. The pad takes over the caller's reference to sv.
PADOFFSET Zarn_pad_add_anon(SV *sv, I32 op_type)
{
    SV *const name = Zarn_newSV_type(SVt_PVNV);
    Zarn_sv_setpvn(name, "&", 1);
    COP_SEQ_RANGE_LOW(name) = 1;
    // This HIGH is neither 0 nor PAD_SEQ_OPEN, so Zarn_intro_my does not open the entry and
    // Zarn_pad_leavemy does not close it.
    COP_SEQ_RANGE_HIGH(name) = 0xffffffffU;
    const PADOFFSET ix = Zarn_pad_alloc(op_type, SVs_PADMY);
    Zarn_av_store(ZN_comppad_name, (I32)ix, name);
    Zarn_av_store(ZN_comppad, (I32)ix, sv);
    ZN_curpad = AvARRAY(ZN_comppad);
    SvPADMY_on(sv);
    /* parent and child never hold references to each other at once: a
     * format in a sub is kept here too */
    if ((SvTYPE(sv) == SVt_PVCV || SvTYPE(sv) == SVt_PVFM) && CvOUTSIDE((CV *)sv)) {
        CV *const outside = CvOUTSIDE((CV *)sv);
        // The pointer to the parent stays but is no longer counted; without this, parent and child
        // would keep each other alive. Zarn_pad_undef must therefore relink or clear it before the
        // parent goes away.
        CvFLAGS((CV *)sv) |= CVf_WEAKOUTSIDE;
        SvREFCNT_dec((SV *)outside);
    }
    return ix;
}

// Makes an empty value of the kind the sigil asks for. It is mortal, so whoever stores it in a pad
// must take a reference.
static SV *S_new_capture(const char *name)
{
    if (*name == '@')
        return Zarn_sv_2mortal((SV *)Zarn_newAV());
    if (*name == '%')
        return Zarn_sv_2mortal((SV *)Zarn_newHV());
    return Zarn_sv_newmortal();
}

// Looks for name in cv as seen from sequence seq, then recursively in the enclosing subs, and
// returns its slot in cv's pad or NOT_IN_PAD. A null out_capture asks for the slot only; otherwise
// the live value is returned as well, still owned by its pad or mortal.
static PADOFFSET S_pad_findlex(const char *name, const CV *cv, U32 seq, int warn,
                               SV **out_capture, SV **out_name_sv, int *out_flags)
{
    PADOFFSET offset = 0;
    PADOFFSET new_offset;
    SV *new_capture;
    SV **new_capturep;
    const AV *const padlist = CvPADLIST(cv);

    *out_flags = 0;
    if (padlist) {
        const AV *const nameav = (AV *)AvARRAY(padlist)[0];
        SV *const *const name_svp = AvARRAY(nameav);
        PADOFFSET fake_offset = 0;
        I32 off;
        // Goes from the newest name back, so the innermost declaration wins. A variable of this
        // sub whose range covers seq beats a FAKE entry, which has no range and is only
        // remembered. With LOW 10 and HIGH 14, the name is seen from 11 to 14.
        for (off = (I32)AvFILLp(nameav); off > 0; off--) {
            const SV *const namesv = name_svp[off];
            if (S_is_name(namesv) && strcmp(SvPVX(namesv), name) == 0) {
                if (SvFAKE(namesv))
                    fake_offset = (PADOFFSET)off;
                else if (seq > COP_SEQ_RANGE_LOW(namesv) && seq <= COP_SEQ_RANGE_HIGH(namesv))
                    break;
            }
        }
        offset = off > 0 ? (PADOFFSET)off : 0;
        if (offset > 0 || fake_offset > 0) {
            // A variable found in its own sub gets flags that say how many instances it can have;
            // a FAKE entry passes on the flags recorded when it was captured.
            if (offset > 0) {
                *out_flags = CvANON(cv) ? PAD_FAKELEX_ANON
                           : (!CvUNIQUE(cv) && !CvCOMPILED(cv)) ? PAD_FAKELEX_MULTI : 0;
            } else {
                offset = fake_offset;
                *out_flags = (int)PARENT_FAKELEX_FLAGS(name_svp[offset]);
            }
            *out_name_sv = name_svp[offset];
            if (!out_capture)
                return offset;
            // An our name has no value in the pad, so there is nothing to capture.
            if (SvPAD_OUR(*out_name_sv)) {
                *out_capture = NULL;
                return offset;
            }
            // An anonymous sub that is still being compiled, or is only a prototype, has no
            // running instance whose variable could be taken.
            if (CvCOMPILED(cv) ? (CvANON(cv) && CvCLONE(cv) && !CvCLONED(cv))
                               : (*out_flags & PAD_FAKELEX_ANON)) {
                if (warn)
                    Zarn_ck_warner(packWARN(WARN_CLOSURE), "Variable \"%s\" is not available", name);
                *out_capture = NULL;
            } else {
                int newwarn = warn;
                if (!CvCOMPILED(cv) && (*out_flags & PAD_FAKELEX_MULTI)
                    && !SvPAD_STATE(name_svp[offset]) && ckWARN(WARN_CLOSURE)) {
                    Zarn_warner(packWARN(WARN_CLOSURE), "Variable \"%s\" will not stay shared", name);
                    newwarn = 0;
                }
                // A prototype's FAKE slot holds only the parent's slot number, not a value, so the
                // value is sought further out. The name found here is put back afterwards because
                // the returned offset refers to this pad.
                if (fake_offset && CvANON(cv) && CvCLONE(cv) && !CvCLONED(cv)) {
                    SV *const n = *out_name_sv;
                    if (CvOUTSIDE(cv))
                        (void)S_pad_findlex(name, CvOUTSIDE(cv), CvOUTSIDE_SEQ(cv), newwarn,
                                            out_capture, out_name_sv, out_flags);
                    else
                        *out_capture = NULL;
                    *out_name_sv = n;
                    if (!*out_capture)
                        *out_capture = S_new_capture(name);
                    return offset;
                }
                // Takes the value of the innermost active call; a sub that is not running uses its
                // first pad.
                const I32 depth = CvDEPTH(cv) ? CvDEPTH(cv) : 1;
                *out_capture = AvARRAY((AV *)AvARRAY(padlist)[depth])[offset];
                // A stale value belongs to a variable whose declaration has not run in this call.
                // State variables are exempt, since they carry the mark until first initialised.
                if (*out_capture && SvPADSTALE(*out_capture) && !SvPAD_STATE(name_svp[offset])) {
                    Zarn_ck_warner(packWARN(WARN_CLOSURE), "Variable \"%s\" is not available", name);
                    *out_capture = NULL;
                }
            }
            // The caller asked for a value and stores it without checking, so it gets a fresh
            // empty one instead of NULL.
            if (!*out_capture)
                *out_capture = S_new_capture(name);
            return offset;
        }
    }

    /* not here: look outside */
    if (!CvOUTSIDE(cv))
        return NOT_IN_PAD;
    // A late sub needs only the parent's slot number, so no value is asked for, which also avoids
    // the availability warnings. A sub that runs once must have the value now, even if its own
    // caller did not want it.
    new_capturep = out_capture ? out_capture : CvLATE(cv) ? NULL : &new_capture;
    // The outer sub is searched from the point where this one was defined, so names declared there
    // later stay invisible.
    offset = S_pad_findlex(name, CvOUTSIDE(cv), CvOUTSIDE_SEQ(cv), 1, new_capturep,
                           out_name_sv, out_flags);
    if (offset == NOT_IN_PAD)
        return NOT_IN_PAD;
    /* code compiled without the name gets no fake entry */
    if (CvCOMPILED(cv) || !padlist)
        return 0;

    {
        // The helpers work on the current pad, but the name belongs in cv's pad, and cv may be a
        // sub further out than the one being compiled. The three globals are switched here and
        // must be restored before returning.
        AV *const ocomppad_name = ZN_comppad_name;
        PAD *const ocomppad = ZN_comppad;
        SV *const outer = *out_name_sv;
        ZN_comppad_name = (AV *)AvARRAY(padlist)[0];
        ZN_comppad = (AV *)AvARRAY(padlist)[1];
        ZN_curpad = AvARRAY(ZN_comppad);

        HV *const typestash = SvPAD_TYPED(outer) ? SvSTASH(outer) : NULL;
        HV *const ourstash = SvPAD_OUR(outer) ? PadnameOURSTASH(outer) : NULL;
        SV *const new_namesv = S_new_padname(SvPVX(outer), SvCUR(outer), typestash, ourstash);
        new_offset = S_pad_add_name_sv(new_namesv, TRUE, typestash, ourstash,
                                       SvPAD_STATE(outer));
        PARENT_FAKELEX_FLAGS(new_namesv) = (U32)*out_flags;
        PARENT_PAD_INDEX(new_namesv) = 0;
        if (SvPAD_OUR(new_namesv)) {
            /* an our name captures nothing */
        } else if (CvLATE(cv)) {
            /* noted now, captured when the definition runs */
            PARENT_PAD_INDEX(new_namesv) = (U32)offset;
            // For "my $x" in slot 3 of the parent, the entry here records 3 and leaves the slot's
            // value alone. The clone flag makes sure a real instance is built that fetches it.
            CvFLAGS((CV *)cv) |= CVf_CLONE;
        } else {
            // Replaces the plain scalar made with the slot by the outer variable itself, so both
            // subs see the same value.
            Zarn_av_store(ZN_comppad, (I32)new_offset, SvREFCNT_inc(*new_capturep));
        }
        *out_name_sv = new_namesv;
        *out_flags = (int)PARENT_FAKELEX_FLAGS(new_namesv);

        ZN_comppad_name = ocomppad_name;
        ZN_comppad = ocomppad;
        ZN_curpad = ocomppad ? AvARRAY(ocomppad) : NULL;
    }
    return new_offset;
}

// Resolves a name for the code being compiled. NOT_IN_PAD from the search is turned into
// PAD_NOT_FOUND for callers, after one more look for an our name still pending in this statement.
PADOFFSET Zarn_pad_findmy(const char *name, STRLEN len, U32 flags)
{
    SV *out_sv;
    int out_flags;

    if (flags)
        Zarn_croak("panic: pad_findmy illegal flag bits 0x%lx", (unsigned long)flags);
    // A usable name is a sigil and at least one more character.
    if (len < 2)
        return PAD_NOT_FOUND;
    if (!ZN_compcv)
        return PAD_NOT_FOUND;
    const PADOFFSET offset = S_pad_findlex(name, ZN_compcv, ZN_cop_seqmax, 1, NULL, &out_sv,
                                           &out_flags);
    if (offset != NOT_IN_PAD)
        return offset;

    /* an our being declared in this statement: our $x = ... unless defined $x */
    if (ZN_comppad_name) {
        SV *const *const svp = AvARRAY(ZN_comppad_name);
        for (I32 off = (I32)AvFILLp(ZN_comppad_name); off > 0; off--) {
            const SV *const namesv = svp[off];
            if (S_is_name(namesv) && !SvFAKE(namesv) && SvPAD_OUR(namesv)
                && strcmp(SvPVX(namesv), name) == 0
                && COP_SEQ_RANGE_LOW(namesv) == PAD_SEQ_OPEN)
                return (PADOFFSET)off;
        }
    }
    return PAD_NOT_FOUND;
}

// Finds a lexical "$_" for the running sub, seen from the statement now being executed.
PADOFFSET Zarn_find_rundefsvoffset(void)
{
    SV *out_sv;
    int out_flags;
    CV *const cv = Zarn_find_runcv(NULL);
    if (!cv)
        return PAD_NOT_FOUND;
    return S_pad_findlex("$_", cv, ZN_curcop ? CopSEQ(ZN_curcop) : 0, 1, NULL, &out_sv,
                         &out_flags);
}

// Opens a block. The saved values come back when the caller's save scope is left, which has to
// happen before Zarn_pad_leavemy works out which names are ending.
void Zarn_pad_block_start(int full)
{
    SAVEI32(ZN_comppad_name_floor);
    ZN_comppad_name_floor = ZN_comppad_name ? (I32)AvFILLp(ZN_comppad_name) : 0;
    if (full)
        ZN_comppad_name_fill = ZN_comppad_name_floor;
    if (ZN_comppad_name_floor < 0)
        ZN_comppad_name_floor = 0;
    SAVEI32(ZN_min_intro_pending);
    SAVEI32(ZN_max_intro_pending);
    // Names still pending in the outer statement must not be introduced by the first statement
    // inside the block.
    ZN_min_intro_pending = 0;
    SAVEI32(ZN_comppad_name_fill);
    SAVEI32(ZN_padix_floor);
    ZN_padix_floor = ZN_padix;
    ZN_pad_reset_pending = FALSE;
}

// Makes the pending names visible and returns the sequence number for the statement. With
// ZN_cop_seqmax at 10, the names get LOW 10, 10 is returned and the counter becomes 11, so lookups
// at 11 or later see them. With nothing pending, the counter does not move.
U32 Zarn_intro_my(void)
{
    if (!ZN_min_intro_pending)
        return ZN_cop_seqmax;
    SV **const svp = AvARRAY(ZN_comppad_name);
    for (I32 i = ZN_min_intro_pending; i <= ZN_max_intro_pending; i++) {
        SV *const sv = svp[i];
        if (S_is_name(sv) && !SvFAKE(sv) && !COP_SEQ_RANGE_HIGH(sv)) {
            COP_SEQ_RANGE_HIGH(sv) = PAD_SEQ_OPEN;
            COP_SEQ_RANGE_LOW(sv) = ZN_cop_seqmax;
        }
    }
    ZN_min_intro_pending = 0;
    // Raises the fill over the new names; only the value restored at block end puts them above it
    // again.
    ZN_comppad_name_fill = ZN_max_intro_pending;
    return ZN_cop_seqmax++;
}

// Closes the names of the block that is ending. At sequence 14 they get HIGH 14 and the counter
// moves to 15, so code after the block no longer finds them, while their slots and names remain in
// the pad.
void Zarn_pad_leavemy(void)
{
    ZN_pad_reset_pending = FALSE;
    if (!ZN_comppad_name) {
        ZN_cop_seqmax++;
        return;
    }
    SV **const svp = AvARRAY(ZN_comppad_name);
    if (ZN_min_intro_pending && ZN_comppad_name_fill < ZN_min_intro_pending) {
        for (I32 off = ZN_max_intro_pending; off >= ZN_min_intro_pending; off--) {
            SV *const sv = svp[off];
            if (S_is_name(sv) && !SvFAKE(sv))
                Zarn_ck_warner_d(packWARN(WARN_INTERNAL), "%-p never introduced", sv);
        }
    }
    for (I32 off = (I32)AvFILLp(ZN_comppad_name); off > ZN_comppad_name_fill; off--) {
        SV *const sv = svp[off];
        if (S_is_name(sv) && !SvFAKE(sv) && COP_SEQ_RANGE_HIGH(sv) == PAD_SEQ_OPEN)
            COP_SEQ_RANGE_HIGH(sv) = ZN_cop_seqmax;
    }
    ZN_cop_seqmax++;
}

// Takes the value out of a slot, for an op that is giving it up. With refadjust the pad's
// reference is dropped; without it the caller must already have taken that reference over.
void Zarn_pad_swipe(PADOFFSET po, bool refadjust)
{
    if (!ZN_curpad)
        return;
    if (AvARRAY(ZN_comppad) != ZN_curpad)
        Zarn_croak("panic: pad_swipe curpad");
    if (!po)
        Zarn_croak("panic: pad_swipe po");
    SV *const sv = ZN_curpad[po];
    if (sv) {
        SvPADTMP_off(sv);
        if (refadjust)
            SvREFCNT_dec(sv);
    }
    ZN_curpad[po] = &ZN_sv_undef;
    // The next search starts one past ZN_padix, so stepping to po - 1 makes this slot the first
    // candidate. Swiping slot 5 when ZN_padix is 9 sets it to 4.
    if ((I32)po < ZN_padix)
        ZN_padix = (I32)po - 1;
}

// Marks a temporary as reusable but leaves its value in place, unlike Zarn_pad_swipe.
void Zarn_pad_free(PADOFFSET po)
{
    if (!ZN_curpad)
        return;
    if (AvARRAY(ZN_comppad) != ZN_curpad)
        Zarn_croak("panic: pad_free curpad");
    if (!po)
        Zarn_croak("panic: pad_free po");
    /* an op thrown away by error recovery may have got its target in the
     * pad of a block that is gone by now: nothing of this pad to free */
    if ((SSize_t)po > AvFILLp(ZN_comppad))
        return;
    if (ZN_curpad[po] && ZN_curpad[po] != &ZN_sv_undef)
        SvPADTMP_off(ZN_curpad[po]);
    if ((I32)po < ZN_padix)
        ZN_padix = (I32)po - 1;
}

// Finishes the pad once a sub, prototype or format has been compiled. Run it after the last slot
// is allocated, since it sets the final flags and evens out the two arrays.
void Zarn_pad_tidy(padtidy_type type)
{
    if (ZN_cv_has_eval || ZN_zarndb) {
        // Code evaluated at run time may ask for any outer variable, so each anonymous sub being
        // compiled must become a real instance linked to its running parent. The walk stops at the
        // first outer sub that is already compiled.
        for (CV *cv = ZN_compcv; cv; cv = CvOUTSIDE(cv)) {
            if (cv != ZN_compcv && CvCOMPILED(cv))
                break;
            if (CvANON(cv))
                CvFLAGS(cv) |= CVf_CLONE;
        }
    }

    // Extends the name array to the pad's length so the loops below can index both with ix. The
    // array pointers are read only after this, because the store may move them.
    if (AvFILLp(ZN_comppad_name) < AvFILLp(ZN_comppad))
        Zarn_av_store(ZN_comppad_name, (I32)AvFILLp(ZN_comppad), NULL);
    ZN_curpad = AvARRAY(ZN_comppad);
    SV **const namep = AvARRAY(ZN_comppad_name);

    if (type == PADTIDY_SUBCLONE) {
        for (I32 ix = (I32)AvFILLp(ZN_comppad); ix > 0; ix--) {
            SV *const sv = ZN_curpad[ix];
            if (!sv || SvIMMORTAL(sv))
                continue;
            // Each clone makes its own variables and temporaries, so the prototype needs to keep
            // just its nested subs.
            if (!(S_is_name(namep[ix]) && *SvPVX(namep[ix]) == '&')) {
                SvREFCNT_dec(sv);
                ZN_curpad[ix] = NULL;
            }
        }
    } else if (type == PADTIDY_SUB) {
        AV *const av = Zarn_newAV();
        Zarn_av_store(ZN_comppad, 0, (SV *)av);
        AvREIFY_only(av);
        ZN_curpad = AvARRAY(ZN_comppad);
    }

    if (type == PADTIDY_SUB || type == PADTIDY_FORMAT) {
        for (I32 ix = (I32)AvFILLp(ZN_comppad); ix > 0; ix--) {
            SV *const sv = ZN_curpad[ix];
            if (!sv || SvIMMORTAL(sv))
                continue;
            // Everything that is not a variable is marked as a temporary of the finished sub.
            if (!SvPADMY(sv))
                SvPADTMP_on(sv);
        }
    }
    ZN_curpad = AvARRAY(ZN_comppad);
}

// Creates a running instance from a prototype: ops, start and name strings are shared, but the pad
// is new and outer variables are taken from the parent's current call.
CV *Zarn_cv_clone(CV *proto)
{
    CV *outside = CvOUTSIDE(proto);
    // If the recorded parent is itself just a prototype, its pad has no live variables, so the sub
    // now running is taken as the parent.
    if (outside && CvCLONE(outside) && !CvCLONED(outside))
        outside = Zarn_find_runcv(NULL);
    I32 depth = outside ? CvDEPTH(outside) : 0;
    if (!depth)
        depth = 1;

    AV *const protopadlist = CvPADLIST(proto);
    AV *const protopad_name = (AV *)AvARRAY(protopadlist)[0];
    AV *const protopad = (AV *)AvARRAY(protopadlist)[1];
    SV **const pname = AvARRAY(protopad_name);
    SV **const ppad = AvARRAY(protopad);
    const I32 fname = (I32)AvFILLp(protopad_name);
    const I32 fpad = (I32)AvFILLp(protopad);

    ENTER;
    SAVEVPTR(ZN_compcv);
    CV *const cv = (CV *)Zarn_newSV_type(SvTYPE(proto));
    ZN_compcv = cv;
    // The weak flag is cleared because the clone takes a counted reference to its parent below;
    // leaving it would unbalance that count.
    CvFLAGS(cv) = (cv_flags_t)((CvFLAGS(proto) & ~(CVf_CLONE | CVf_WEAKOUTSIDE)) | CVf_CLONED);
    CvFILE(cv) = CvFILE(proto);
    CvGV(cv) = CvGV(proto);
    CvSTASH(cv) = CvSTASH(proto);
    Zarn_op_refcnt_lock();
    CvROOT(cv) = OpREFCNT_inc(CvROOT(proto));
    Zarn_op_refcnt_unlock();
    CvSTART(cv) = CvSTART(proto);
    CvOUTSIDE(cv) = outside ? (CV *)SvREFCNT_inc((SV *)outside) : NULL;
    CvOUTSIDE_SEQ(cv) = CvOUTSIDE_SEQ(proto);
    if (SvPOK(proto))
        Zarn_sv_setpvn((SV *)cv, SvPVX(proto), SvCUR(proto));

    CvPADLIST(cv) = Zarn_pad_new(PADNEW_CLONE | PADNEW_SAVE);
    // The clone has its own name array, but the names in it are shared with the prototype by
    // reference.
    for (I32 ix = fname; ix >= 0; ix--)
        Zarn_av_store(ZN_comppad_name, ix, pname[ix] ? SvREFCNT_inc(pname[ix]) : NULL);

    /* the parent may be gone (its pad undone while the prototype lived
     * on): then every captured name starts fresh */
    SV **outpad = NULL;
    if (outside && CvPADLIST(outside) && depth <= AvFILLp(CvPADLIST(outside)))
        outpad = AvARRAY((AV *)AvARRAY(CvPADLIST(outside))[depth]);

    // Stops above slot 0, which already holds the argument array made by Zarn_pad_new.
    for (I32 ix = fpad; ix > 0; ix--) {
        SV *const namesv = ix <= fname ? pname[ix] : NULL;
        SV *sv = NULL;
        if (S_is_name(namesv)) {
            if (SvFAKE(namesv)) {
                // A recorded parent slot of 3 takes outpad[3], the variable of the parent's active
                // call. Sharing the value itself is what lets closure and parent see each other's
                // changes.
                sv = outpad ? outpad[PARENT_PAD_INDEX(namesv)] : NULL;
                if (!sv || (SvPADSTALE(sv) && !SvPAD_STATE(namesv))) {
                    Zarn_ck_warner(packWARN(WARN_CLOSURE), "Variable \"%s\" is not available",
                                   SvPVX(namesv));
                    sv = NULL;
                } else {
                    SvREFCNT_inc_simple_void_NN(sv);
                }
            }
            if (!sv) {
                const char sigil = SvPVX(namesv)[0];
                // Nested prototypes are shared, while variables start empty so that two closures
                // from one definition do not share their own variables.
                if (sigil == '&')
                    sv = ppad[ix] ? SvREFCNT_inc(ppad[ix]) : Zarn_newSV(0);
                else if (sigil == '@')
                    sv = (SV *)Zarn_newAV();
                else if (sigil == '%')
                    sv = (SV *)Zarn_newHV();
                else
                    sv = Zarn_newSV(0);
                SvPADMY_on(sv);
                // The stale mark records that a state variable has not been initialised yet in
                // this closure.
                if (SvPAD_STATE(namesv))
                    SvPADSTALE_on(sv);
            }
        } else {
            sv = Zarn_newSV(0);
            SvPADTMP_on(sv);
        }
        Zarn_av_store(ZN_comppad, ix, sv);
    }
    ZN_curpad = AvARRAY(ZN_comppad);
    LEAVE;

    // Done only after the pad is filled, since the constant may be a captured value that the
    // prototype does not hold.
    if (CvCONST(cv)) {
        SV *const const_sv = Zarn_op_const_sv(CvSTART(cv), cv);
        if (const_sv) {
            SvREFCNT_dec((SV *)cv);
            return Zarn_newCONSTSUB(CvSTASH(proto), NULL, const_sv);
        }
        CvFLAGS(cv) &= ~CVf_CONST;
    }
    return cv;
}

// Makes the pad for recursion level depth, unless an earlier call left one. The pad for depth - 1
// must exist, because shared values are copied from it by reference.
void Zarn_pad_push(PADLIST *padlist, int depth)
{
    if (depth <= AvFILLp(padlist))
        return;
    SV **const svp = AvARRAY(padlist);
    AV *const newpad = Zarn_newAV();
    SV **const oldpad = AvARRAY((AV *)svp[depth - 1]);
    AV *const names = (AV *)svp[0];
    const I32 names_fill = (I32)AvFILLp(names);
    SV **const namep = AvARRAY(names);

    for (I32 ix = (I32)AvFILLp((AV *)svp[1]); ix > 0; ix--) {
        SV *sv;
        // Slots past the end of the name array, or without a name, are temporaries and get a fresh
        // value at each level so that calls do not overwrite each other's results.
        if (names_fill >= ix && S_is_name(namep[ix])) {
            const char sigil = SvPVX(namep[ix])[0];
            if (SvFAKE(namep[ix]) || SvPAD_STATE(namep[ix]) || sigil == '&') {
                /* captured and state variables are shared by every depth */
                sv = oldpad[ix] ? SvREFCNT_inc(oldpad[ix]) : NULL;
            } else {
                if (sigil == '@')
                    sv = (SV *)Zarn_newAV();
                else if (sigil == '%')
                    sv = (SV *)Zarn_newHV();
                else
                    sv = Zarn_newSV(0);
                SvPADMY_on(sv);
            }
        } else {
            sv = Zarn_newSV(0);
            SvPADTMP_on(sv);
        }
        Zarn_av_store(newpad, ix, sv);
    }
    // Each level needs its own argument array, or an inner call would replace the caller's
    // arguments.
    AV *const av = Zarn_newAV();
    Zarn_av_extend(av, 0);
    Zarn_av_store(newpad, 0, (SV *)av);
    AvREIFY_only(av);
    Zarn_av_store(padlist, depth, (SV *)newpad);
    AvFILLp(padlist) = depth;
}

// Releases a sub's pads. Nested subs that outlive it are first linked to its parent, since their
// uncounted link would otherwise point to a freed sub.
void Zarn_pad_undef(CV *cv)
{
    PADLIST *const padlist = CvPADLIST(cv);
    if (!padlist || SvIS_FREED(padlist))
        return;

    // At global destruction everything is going away, so relinking is skipped.
    if (!ZN_dirty) {
        AV *const comppad_name = (AV *)AvARRAY(padlist)[0];
        SV **const namepad = AvARRAY(comppad_name);
        AV *const comppad = AvFILLp(padlist) > 0 ? (AV *)AvARRAY(padlist)[1] : NULL;
        SV **const curpad = comppad ? AvARRAY(comppad) : NULL;
        for (I32 ix = (I32)AvFILLp(comppad_name); ix > 0; ix--) {
            SV *const namesv = namepad[ix];
            if (!(S_is_name(namesv) && *SvPVX(namesv) == '&'))
                continue;
            CV *const innercv = curpad && ix <= AvFILLp(comppad) ? (CV *)curpad[ix] : NULL;
            // The count is read before the pad's reference is dropped and then adjusted by hand,
            // because innercv may no longer exist afterwards. A count of 1 falls to 0 and the sub
            // is not touched again.
            U32 inner_rc = innercv ? SvREFCNT(innercv) : 0;
            namepad[ix] = NULL;
            SvREFCNT_dec(namesv);
            // If something else also holds this pad, its slots are left filled.
            if (innercv && SvREFCNT(comppad) < 2) {
                curpad[ix] = NULL;
                SvREFCNT_dec((SV *)innercv);
                inner_rc--;
            }
            if (inner_rc && SvTYPE(innercv) >= SVt_PVCV && CvOUTSIDE(innercv) == cv) {
                CV *const outercv = CvOUTSIDE(cv);
                if (outercv && SvREFCNT(outercv)) {
                    // The new link is a counted one, so the weak flag goes. The sequence moves
                    // along with it, so lookups see the grandparent as it was where the freed sub
                    // was defined.
                    CvFLAGS(innercv) &= ~CVf_WEAKOUTSIDE;
                    CvOUTSIDE(innercv) = (CV *)SvREFCNT_inc((SV *)outercv);
                    CvOUTSIDE_SEQ(innercv) = CvOUTSIDE_SEQ(cv);
                } else {
                    CvOUTSIDE(innercv) = NULL;
                }
            }
        }
    }

    // The list does not own its elements, so each is released here. Globals that point to one are
    // cleared first, so they do not refer to a freed pad.
    for (I32 ix = (I32)AvFILLp(padlist); ix >= 0; ix--) {
        SV *const sv = AvARRAY(padlist)[ix];
        if (!sv)
            continue;
        if (sv == (SV *)ZN_comppad_name) {
            ZN_comppad_name = NULL;
        } else if (sv == (SV *)ZN_comppad) {
            ZN_comppad = NULL;
            ZN_curpad = NULL;
        }
        AvARRAY(padlist)[ix] = NULL;
        SvREFCNT_dec(sv);
    }
    SvREFCNT_dec((SV *)padlist);
    CvPADLIST(cv) = NULL;
}

// Points the nested subs at new_cv after a pad list has moved to another sub. No counts change.
void Zarn_pad_fixup_inner_anons(PADLIST *padlist, CV *old_cv, CV *new_cv)
{
    AV *const comppad_name = (AV *)AvARRAY(padlist)[0];
    AV *const comppad = (AV *)AvARRAY(padlist)[1];
    SV **const namepad = AvARRAY(comppad_name);
    SV **const curpad = AvARRAY(comppad);
    (void)old_cv;
    for (I32 ix = (I32)AvFILLp(comppad_name); ix > 0; ix--) {
        const SV *const namesv = namepad[ix];
        if (S_is_name(namesv) && *SvPVX(namesv) == '&' && ix <= AvFILLp(comppad)
            && curpad[ix] && SvTYPE(curpad[ix]) >= SVt_PVCV)
            CvOUTSIDE((CV *)curpad[ix]) = new_cv;   /* the link is weak */
    }
}

// Returns the class a variable was declared with, or NULL. It reads the name array now current, so
// it is meant for the code being compiled.
HV *Zarn_pad_compname_type(PADOFFSET po)
{
    SV *const av = PAD_COMPNAME_SV(po);
    if (S_is_name(av) && SvPAD_TYPED(av))
        return SvSTASH(av);
    return NULL;
}

// Prints the names with the slots of the first pad; deeper recursion levels are not shown. Unnamed
// slots appear only when full is set.
void Zarn_do_dump_pad(I32 level, ZarnIO *file, PADLIST *padlist, int full)
{
    if (!padlist)
        return;
    AV *const pad_name = (AV *)AvARRAY(padlist)[0];
    AV *const pad = (AV *)AvARRAY(padlist)[1];
    SV **const pname = AvARRAY(pad_name);
    SV **const ppad = AvARRAY(pad);
    Zarn_dump_indent(level, file, "PADNAME = 0x%lx(0x%lx) PAD = 0x%lx(0x%lx)\n",
                     (unsigned long)(UV)pad_name, (unsigned long)(UV)pname,
                     (unsigned long)(UV)pad, (unsigned long)(UV)ppad);
    for (I32 ix = 1; ix <= AvFILLp(pad_name); ix++) {
        const SV *namesv = pname[ix];
        // Only an entry with a string is a name; the immortal undef is treated as unnamed.
        if (namesv && !SvPOK(namesv))
            namesv = NULL;
        SV *const val = ix <= AvFILLp(pad) ? ppad[ix] : NULL;
        const unsigned long rc = val ? (unsigned long)SvREFCNT(val) : 0;
        if (namesv) {
            // The two number fields have different meanings, so a FAKE name is printed with
            // capture flags and parent slot, another name with its visibility range.
            if (SvFAKE(namesv))
                Zarn_dump_indent(level + 1, file,
                                 "%2d. 0x%lx<%lu> FAKE \"%s\" flags=0x%lx index=%lu\n", (int)ix,
                                 (unsigned long)(UV)val, rc, SvPVX(namesv),
                                 (unsigned long)PARENT_FAKELEX_FLAGS(namesv),
                                 (unsigned long)PARENT_PAD_INDEX(namesv));
            else
                Zarn_dump_indent(level + 1, file, "%2d. 0x%lx<%lu> (%lu,%lu) \"%s\"\n", (int)ix,
                                 (unsigned long)(UV)val, rc,
                                 (unsigned long)COP_SEQ_RANGE_LOW(namesv),
                                 (unsigned long)COP_SEQ_RANGE_HIGH(namesv), SvPVX(namesv));
        } else if (full) {
            Zarn_dump_indent(level + 1, file, "%2d. 0x%lx<%lu>\n", (int)ix,
                             (unsigned long)(UV)val, rc);
        }
    }
}

ZN_END_EXTERN_C

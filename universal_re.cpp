/* universal_re.cpp: the re:: questions about compiled patterns and the tie
 * methods behind %+ and %-.  Neither knows how a pattern keeps its names:
 * both forward to the named-buffer operations of the engine of the last
 * successful match.
 */
#include "zarn.h"
#include "regexec.h"

#include <string.h>

// Reads arguments off the interpreter stack from mark upwards and leaves the results in the same
// slots. The functions about names take their regexp from ZN_curpm through S_last_rx, so an answer
// can change with the next successful match, while re::is_regexp and re::regexp_pattern look at
// the regexp they are passed. S_TIE_METHOD generates the tie entry points: each checks its
// argument count and hands mark and args to an S_tie_ function, where S_view supplies both the
// regexp and the view bits to be ORed with the action.
ZN_START_EXTERN_C

#define S_ARGS dSP; dMARK; const I32 items = (I32)(sp - mark); SV **const args = mark + 1
#define S_RETURN(n) do { ZN_stack_sp = mark + (n); return; } while (0)
#define S_RET1(v) do { SV *const r_ = (v); sp = mark; EXTEND(sp, 1); sp[1] = r_;  \
                           ZN_stack_sp = sp + 1; return; } while (0)

/* provided by another area: the pattern op of the last successful match */
extern PMOP *ZN_curpm;

static const char S_no_modify[] = "Modification of a read-only value attempted";

// NULL means there is no match to ask about. Callers turn it into undef, a view of 0 or an error
// before any engine is reached.
static REGEXP *S_last_rx(void)
{
    return ZN_curpm ? ZN_curpm->op_pmpattern : NULL;
}

// Takes over the reference that comes with the engine's answer: the mortal gives it up later, so
// callers must not release the SV themselves. A NULL answer becomes the shared undef, which is not
// made mortal.
static SV *S_mortal_or_undef(SV *sv)
{
    return sv ? Zarn_sv_2mortal(sv) : &ZN_sv_undef;
}

void XS_re_is_regexp(CV *cv)
{
    S_ARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    S_RET1(Zarn_get_re_arg(args[0]) ? &ZN_sv_yes : &ZN_sv_no);
}

void XS_re_regname(CV *cv)
{
    S_ARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "name[, all ]");
    REGEXP *const rx = S_last_rx();
    if (!rx)
        S_RET1(&ZN_sv_undef);
    // && binds tighter than ?:, so the ALL view needs a second argument that is also true; with
    // one argument args[1] is not read.
    const U32 view = items == 2 && SvTRUE(args[1]) ? NBUFF_ALL : NBUFF_ONE;
    SV *const r = RX_ENGINE(rx)->named_buff(rx, args[0], NULL, NBUFF_FETCH | NBUFF_REGNAME | view);
    S_RET1(S_mortal_or_undef(r));
}

void XS_re_regnames(CV *cv)
{
    S_ARGS;
    if (items > 1)
        Zarn_croak_xs_usage(cv, "[all]");
    REGEXP *const rx = S_last_rx();
    if (!rx)
        S_RET1(&ZN_sv_undef);
    const U32 view = items == 1 && SvTRUE(args[0]) ? NBUFF_ALL : NBUFF_ONE;
    SV *const r = RX_ENGINE(rx)->named_buff(rx, NULL, NULL, NBUFF_REGNAMES | view);
    if (!r)
        S_RET1(&ZN_sv_undef);
    // Made mortal at once, so that the early return and the croak below both leave the array to be
    // freed with the other temporaries.
    Zarn_sv_2mortal(r);
    if (!SvROK(r) || SvTYPE(SvRV(r)) != SVt_PVAV)
        S_RET1(&ZN_sv_undef);
    AV *const av = (AV *)SvRV(r);
    const I32 top = AvFILLp(av);
    sp = mark;
    // An empty array has top -1: nothing is reserved, the loop does not run and the caller gets an
    // empty list, which differs from the undef returned without a match.
    EXTEND(sp, top + 1);
    for (I32 i = 0; i <= top; i++) {
        // The element is borrowed from a mortal array that drops it later. The increment below
        // gives the stack a reference of its own; without it the SV would be released twice.
        SV *const e = AvARRAY(av)[i];
        if (!e)
            Zarn_croak("NULL array element in re::regnames()");
        *++sp = Zarn_sv_2mortal(SvREFCNT_inc(e));
    }
    // The pushes moved a local copy of the stack pointer; the caller sees them once it is written
    // back.
    PUTBACK;
}

void XS_re_regnames_count(CV *cv)
{
    S_ARGS;
    (void)args;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    REGEXP *const rx = S_last_rx();
    if (!rx)
        S_RET1(&ZN_sv_undef);
    S_RET1(S_mortal_or_undef(RX_ENGINE(rx)->named_buff(rx, NULL, NULL, NBUFF_REGNAMES_COUNT)));
}

void XS_re_regexp_pattern(CV *cv)
{
    S_ARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    const I32 gimme = GIMME_V;
    REGEXP *const rx = Zarn_get_re_arg(args[0]);
    // Something that is not a regexp gives one undef in list context and the false value
    // elsewhere.
    if (!rx) {
        S_RET1(gimme == G_ARRAY ? &ZN_sv_undef : &ZN_sv_no);
    }
    // Outside list context the result is a copy of the regexp SV, not its source text and flags.
    if (gimme != G_ARRAY)
        S_RET1(Zarn_sv_2mortal(Zarn_newSVsv((SV *)rx)));
    // Room for five letters and the closing NUL.
    char mods[6];
    size_t n = 0;
    // A letter's position is its bit number in the flags: bits 0 and 2 set, value 5, pick m and i
    // and give "mi" with n at 2. Reordering the letters would mislabel the flags.
    static const char letters[] = "msixp";
    for (int i = 0; i < 5; i++)
        if (RX_EXTFLAGS(rx) & (1U << i))
            mods[n++] = letters[i];
    mods[n] = '\0';
    SV *const pat = Zarn_newSVpvn(RX_PRECOMP(rx), RX_PRELEN(rx));
    // The new SV is built from bare bytes and a length, so the UTF-8 mark has to be carried over,
    // or a wide character would read as several bytes.
    if (SvUTF8((SV *)rx))
        SvUTF8_on(pat);
    sp = mark;
    EXTEND(sp, 2);
    *++sp = Zarn_sv_2mortal(pat);
    *++sp = Zarn_sv_2mortal(Zarn_newSVpvn(mods, n));
    PUTBACK;
}

/* the view flag of a tie object, or 0 when there is nothing to ask */
static U32 S_view(SV *obj, REGEXP **rxp)
{
    *rxp = S_last_rx();
    // *rxp may be NULL here, so callers test the returned view before they use it. An object that
    // is not a reference gives 0 as well.
    if (!*rxp || !SvROK(obj))
        return 0;
    // The object refers to an integer that holds the view bits. SvIVX reads it directly when the
    // integer flag is set; SvIV converts it otherwise.
    SV *const ref = SvRV(obj);
    return (U32)(SvIOK(ref) ? SvIVX(ref) : SvIV(ref));
}

// The counts include the tie object: STORE gets object, key and value, hence 3. The helper works
// with the mark already taken here.
#define S_TIE_METHOD(name, nargs, usage)                                              \
    void XS_Tie_Hash_NamedCapture_##name(CV *cv)                                      \
    {                                                                                 \
        S_ARGS;                                                                       \
        if (items != (nargs))                                                         \
            Zarn_croak_xs_usage(cv, usage);                                           \
        S_tie_##name(mark, args);                                                     \
    }

static void S_tie_FETCH(SV **mark, SV **args)
{
    dSP;
    REGEXP *rx;
    const U32 view = S_view(args[0], &rx);
    // Reading without a match answers undef, where the writing methods croak.
    if (!view)
        S_RET1(&ZN_sv_undef);
    S_RET1(S_mortal_or_undef(RX_ENGINE(rx)->named_buff(rx, args[1], NULL, view | NBUFF_FETCH)));
}

static void S_tie_STORE(SV **mark, SV **args)
{
    dSP;
    (void)sp;
    REGEXP *rx;
    const U32 view = S_view(args[0], &rx);
    /* local $+{name} sets up and restores an element of a read-only view:
     * nothing to do either way, with or without a match */
    if (ZN_localizing)
        S_RET1(&ZN_sv_undef);
    // Without a view there is no engine to pass the write to, so the error is raised here;
    // otherwise the engine decides what a store does.
    if (!view)
        Zarn_croak("%s", S_no_modify);
    (void)RX_ENGINE(rx)->named_buff(rx, args[1], args[2], view | NBUFF_STORE);
    S_RETURN(0);
}

static void S_tie_DELETE(SV **mark, SV **args)
{
    REGEXP *rx;
    const U32 view = S_view(args[0], &rx);
    /* the scope exit of local $+{name} deletes the element it saw missing */
    if (ZN_localizing)
        S_RETURN(0);
    if (!view)
        Zarn_croak("%s", S_no_modify);
    (void)RX_ENGINE(rx)->named_buff(rx, args[1], NULL, view | NBUFF_DELETE);
    S_RETURN(0);
}

static void S_tie_CLEAR(SV **mark, SV **args)
{
    REGEXP *rx;
    const U32 view = S_view(args[0], &rx);
    // ZN_localizing is not consulted here, unlike in STORE and DELETE, so clearing without a match
    // croaks in that state too.
    if (!view)
        Zarn_croak("%s", S_no_modify);
    (void)RX_ENGINE(rx)->named_buff(rx, NULL, NULL, view | NBUFF_CLEAR);
    S_RETURN(0);
}

static void S_tie_EXISTS(SV **mark, SV **args)
{
    dSP;
    REGEXP *rx;
    const U32 view = S_view(args[0], &rx);
    if (!view)
        S_RET1(&ZN_sv_undef);
    SV *const r = RX_ENGINE(rx)->named_buff(rx, args[1], NULL, view | NBUFF_EXISTS);
    S_RET1(S_mortal_or_undef(r));
}

static void S_tie_FIRSTKEY(SV **mark, SV **args)
{
    dSP;
    REGEXP *rx;
    const U32 view = S_view(args[0], &rx);
    if (!view)
        S_RET1(&ZN_sv_undef);
    S_RET1(S_mortal_or_undef(RX_ENGINE(rx)->named_buff_iter(rx, NULL, view | NBUFF_FIRSTKEY)));
}

static void S_tie_NEXTKEY(SV **mark, SV **args)
{
    dSP;
    REGEXP *rx;
    const U32 view = S_view(args[0], &rx);
    if (!view)
        S_RET1(&ZN_sv_undef);
    // No position is kept in the tie object: the previous key arrives as args[1] and the engine
    // finds the one after it. A NULL answer becomes undef, which ends the iteration.
    S_RET1(S_mortal_or_undef(RX_ENGINE(rx)->named_buff_iter(rx, args[1], view | NBUFF_NEXTKEY)));
}

static void S_tie_SCALAR(SV **mark, SV **args)
{
    dSP;
    REGEXP *rx;
    const U32 view = S_view(args[0], &rx);
    if (!view)
        S_RET1(&ZN_sv_undef);
    S_RET1(S_mortal_or_undef(RX_ENGINE(rx)->named_buff(rx, NULL, NULL, view | NBUFF_SCALAR)));
}

S_TIE_METHOD(FETCH, 2, "$key, $flags")
S_TIE_METHOD(STORE, 3, "$key, $value, $flags")
S_TIE_METHOD(DELETE, 2, "$key, $flags")
S_TIE_METHOD(CLEAR, 1, "$flags")
S_TIE_METHOD(EXISTS, 2, "$key, $flags")
S_TIE_METHOD(FIRSTKEY, 1, "")
S_TIE_METHOD(NEXTKEY, 2, "$lastkey")
S_TIE_METHOD(SCALAR, 1, "")

void XS_Tie_Hash_NamedCapture_flags(CV *cv)
{
    S_ARGS;
    (void)args;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    // The order is part of the result: the flag for the single view first, the one for the ALL
    // view second.
    sp = mark;
    EXTEND(sp, 2);
    *++sp = Zarn_sv_2mortal(Zarn_newSVuv(NBUFF_ONE));
    *++sp = Zarn_sv_2mortal(Zarn_newSVuv(NBUFF_ALL));
    PUTBACK;
}

ZN_END_EXTERN_C

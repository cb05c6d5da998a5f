/* universal_utf8.cpp: the built-in utf8:: conversions, the Internals::
 * peeks at value flags, counts and hash seeds, and ZarnIO::get_layers.
 * Each is a thin layer over a core operation; what matters here is the
 * argument checking and the shape of the results.
 */
#include "zarn.h"

#include <string.h>

// Takes arguments from the interpreter stack, calls a core operation or reads an SV's header, and
// writes the answer back from mark onwards. The utf8:: conversions pass on the caller's own SV and
// not a copy, so a change made by the core call shows in the argument. SvREADONLY and SvREFCNT
// work on what their first argument refers to: one argument asks, two set, and a call they cannot
// use gets undef instead of a usage error. ZarnIO::get_layers first parses its options, then finds
// the handle, and last turns the layer array into a list.
ZN_START_EXTERN_C

#define S_ARGS dSP; dMARK; const I32 items = (I32)(sp - mark); SV **const args = mark + 1
#define S_RETURN(n) do { ZN_stack_sp = mark + (n); return; } while (0)
#define S_RET1(v) do { SV *const r_ = (v); sp = mark; EXTEND(sp, 1); sp[1] = r_;  \
                           ZN_stack_sp = sp + 1; return; } while (0)

void XS_utf8_is_utf8(CV *cv)
{
    S_ARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    // Magic runs first, because fetching a tied or otherwise magical value is what brings its flag
    // up to date.
    SvGETMAGIC(args[0]);
    S_RET1(SvUTF8(args[0]) ? &ZN_sv_yes : &ZN_sv_no);
}

void XS_utf8_valid(CV *cv)
{
    S_ARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = args[0];
    STRLEN len;
    // The string is fetched before the flag is read, as making a string of the argument can change
    // SvUTF8. A value without the flag is plain bytes and counts as valid whatever it holds.
    const char *const s = SvPV_const(sv, len);
    S_RET1(!SvUTF8(sv) || Zarn_is_utf8_string((const U8 *)s, len) ? &ZN_sv_yes : &ZN_sv_no);
}

void XS_utf8_encode(CV *cv)
{
    S_ARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    Zarn_sv_utf8_encode(args[0]);
    // Nothing is pushed; the outcome is in the argument itself.
    S_RETURN(0);
}

void XS_utf8_decode(CV *cv)
{
    S_ARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    S_RET1(Zarn_sv_utf8_decode(args[0]) ? &ZN_sv_yes : &ZN_sv_no);
}

void XS_utf8_upgrade(CV *cv)
{
    S_ARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    const STRLEN len = Zarn_sv_utf8_upgrade_flags_grow(args[0], SV_GMAGIC, 0);
    // Reuses the calling op's pad slot when the op has one reserved, which saves a new SV per
    // call. A call with no op, no such flag or no pad gets a mortal instead.
    SV *const targ = ZN_op && (ZN_op->op_private & OPpENTERSUB_HASTARG) && ZN_curpad
        ? PAD_SV(ZN_op->op_targ) : sv_newmortal();
    Zarn_sv_setiv(targ, (IV)len);
    SvSETMAGIC(targ);
    S_RET1(targ);
}

void XS_utf8_downgrade(CV *cv)
{
    S_ARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "sv, failok=0");
    // A missing second argument leaves failok false, in line with the failok=0 of the usage text.
    const bool failok = items > 1 && SvIV(args[1]) != 0;
    S_RET1(Zarn_sv_utf8_downgrade(args[0], failok) ? &ZN_sv_yes : &ZN_sv_no);
}

static void S_same_number(CV *cv)
{
    S_ARGS;
    // The value is read before the count is checked, so the test of items keeps args[0] from being
    // read off an empty list. No argument gives 0; two or more croak.
    const UV uv = items ? SvUV(args[0]) : 0;
    if (items > 1)
        Zarn_croak_xs_usage(cv, "sv");
    S_RET1(Zarn_sv_2mortal(Zarn_newSViv((IV)uv)));
}

/* code points and native characters are the same here */
void XS_utf8_native_to_unicode(CV *cv) { S_same_number(cv); }
void XS_utf8_unicode_to_native(CV *cv) { S_same_number(cv); }

void XS_Internals_SvREADONLY(CV *cv)
{
    (void)cv;
    S_ARGS;
    if (items < 1 || !SvROK(args[0]))
        S_RET1(&ZN_sv_undef);
    SV *const sv = SvRV(args[0]);
    if (items == 1)
        S_RET1(SvREADONLY(sv) ? &ZN_sv_yes : &ZN_sv_no);
    if (items == 2) {
        if (SvTRUE(args[1])) {
            SvREADONLY_on(sv);
            S_RET1(&ZN_sv_yes);
        }
        /* the immortals stay read-only: writing to them would change undef,
         * true and false for everyone */
        if (sv == &ZN_sv_undef || sv == &ZN_sv_yes || sv == &ZN_sv_no
            || sv == &ZN_sv_placeholder)
            S_RET1(&ZN_sv_yes);
        SvREADONLY_off(sv);
        S_RET1(&ZN_sv_no);
    }
    S_RET1(&ZN_sv_undef);
}

void XS_Internals_SvREFCNT(CV *cv)
{
    (void)cv;
    S_ARGS;
    if (items < 1 || !SvROK(args[0]))
        S_RET1(&ZN_sv_undef);
    SV *const sv = SvRV(args[0]);
    // The reference passed in holds a count of its own, which is left out: a scalar with one other
    // owner has a count of 2 and reports 1.
    if (items == 1)
        S_RET1(Zarn_sv_2mortal(Zarn_newSViv((IV)SvREFCNT(sv) - 1)));
    if (items == 2) {
        // Overwrites the count without taking or dropping a reference. A number below the real
        // count of owners frees the value early, and one above it keeps the value alive. The
        // answer is the count as stored, without the subtraction above: setting 3 returns 3.
        SvREFCNT(sv) = (U32)SvIV(args[1]);
        S_RET1(Zarn_sv_2mortal(Zarn_newSViv((IV)SvREFCNT(sv))));
    }
    S_RET1(&ZN_sv_undef);
}

void XS_Internals_hv_clear_placeholders(CV *cv)
{
    S_ARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "hv");
    // Anything but a hash reference is passed over in silence; only a wrong argument count croaks.
    if (SvROK(args[0]) && SvTYPE(SvRV(args[0])) == SVt_PVHV)
        Zarn_hv_clear_placeholders((HV *)SvRV(args[0]));
    S_RETURN(0);
}

void XS_Internals_hash_seed(CV *cv)
{
    (void)cv;
    S_ARGS;
    (void)items;
    (void)args;
    // Built from an unsigned value, since a seed with its top bit set would come out negative as
    // an IV.
    S_RET1(Zarn_sv_2mortal(Zarn_newSVuv(ZN_hash_seed)));
}

void XS_Internals_rehash_seed(CV *cv)
{
    (void)cv;
    S_ARGS;
    (void)items;
    (void)args;
    S_RET1(Zarn_sv_2mortal(Zarn_newSVuv(ZN_rehash_seed)));
}

void XS_Internals_HvREHASH(CV *cv)
{
    (void)cv;
    S_ARGS;
    if (items != 1 || !SvROK(args[0]) || SvTYPE(SvRV(args[0])) != SVt_PVHV)
        Zarn_croak("Internals::HvREHASH $hashref");
    // The rehash state is read from the SvFAKE bit, which need not mean this on other kinds of SV,
    // so the type test above has to come first.
    S_RET1(SvFAKE(SvRV(args[0])) ? &ZN_sv_yes : &ZN_sv_no);
}

void XS_ZarnIO_get_layers(CV *cv)
{
    S_ARGS;
    // A handle followed by key and value pairs makes an odd count: 1, 3, 5. With 4 arguments the
    // last key would have no value.
    if (items == 0 || items % 2 == 0)
        Zarn_croak_xs_usage(cv, "filehandle[,args]");
    bool input = TRUE, details = FALSE;
    // Later pairs override earlier ones: input => 1 followed by output => 1 ends with input false.
    // Comparing the length before the bytes keeps memcmp inside the key and stops a prefix from
    // matching.
    for (I32 i = 1; i + 1 < items; i += 2) {
        STRLEN klen;
        const char *const key = SvPV_const(args[i], klen);
        SV *const val = args[i + 1];
        if (klen == 5 && memcmp(key, "input", 5) == 0)
            input = SvTRUE(val);
        else if (klen == 6 && memcmp(key, "output", 6) == 0)
            input = !SvTRUE(val);
        else if (klen == 7 && memcmp(key, "details", 7) == 0)
            details = SvTRUE(val);
        else
            Zarn_croak("get_layers: unknown argument '%s'", key);
    }

    // Three forms are accepted: a glob, a reference to a glob, and a string that names one.
    SV *const h = args[0];
    GV *gv = NULL;
    if (SvTYPE(h) == SVt_PVGV && isGV_with_GP(h))
        gv = (GV *)h;
    else if (SvROK(h) && SvTYPE(SvRV(h)) == SVt_PVGV && isGV_with_GP(SvRV(h)))
        gv = (GV *)SvRV(h);
    else if (SvPOKp(h))
        gv = Zarn_gv_fetchsv(h, 0, SVt_PVIO);
    IO *const io = gv && isGV_with_GP(gv) ? GvIOp(gv) : NULL;
    // A handle that cannot be found or has no IO body gives an empty list, not an error.
    if (!io)
        S_RETURN(0);

    AV *const av = ZarnIO_get_layers(input ? IoIFP(io) : IoOFP(io));
    const I32 last = AvFILLp(av);
    // From here on results overwrite the argument slots, so the arguments must all have been read
    // by now.
    sp = mark;
    // The array holds name, argument and flags for each layer. Six entries give last 5, so i is 3
    // and then 0, and the last layer comes out first. An empty array starts i at -3 and yields
    // nothing.
    for (I32 i = last - 2; i >= 0; i -= 3) {
        SV **const ary = AvARRAY(av);
        SV *const name = ary[i], *const arg = ary[i + 1], *const flags = ary[i + 2];
        const bool namok = name && SvPOK(name);
        const bool argok = arg && SvPOK(arg);
        const bool flgok = flags && SvIOK(flags);
        if (details) {
            EXTEND(sp, 3);
            *++sp = namok ? Zarn_sv_2mortal(SvREFCNT_inc(name)) : &ZN_sv_undef;
            *++sp = argok ? Zarn_sv_2mortal(Zarn_newSVsv(arg)) : &ZN_sv_undef;
            *++sp = flgok ? Zarn_sv_2mortal(SvREFCNT_inc(flags)) : &ZN_sv_undef;
        } else {
            // One or two slots per layer: the name "encoding" with the argument "UTF-8" becomes
            // encoding(UTF-8), and a set UTF-8 flag adds a separate "utf8" entry after it.
            EXTEND(sp, 2);
            if (namok && argok)
                *++sp = Zarn_sv_2mortal(Zarn_newSVpvf("%-p(%-p)", name, arg));
            else if (namok)
                *++sp = Zarn_sv_2mortal(SvREFCNT_inc(name));
            else
                *++sp = &ZN_sv_undef;
            if (flgok && (SvIVX(flags) & ZARNIO_FLAG_UTF8))
                *++sp = Zarn_sv_2mortal(Zarn_newSVpvn("utf8", 4));
        }
    }
    // Released after the loop, because name, arg and flags are borrowed from the array. What was
    // pushed has a reference of its own or is a new SV, so it outlives the array.
    SvREFCNT_dec(av);
    PUTBACK;
}

ZN_END_EXTERN_C

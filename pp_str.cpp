/* pp_str.cpp: the string ops: concatenation, stringify, join, repeat,
 * length, sprintf, ord, chr, crypt, the case changes and quotemeta, string
 * comparison, chop and chomp, vec, substr, index and rindex, and the
 * transliteration op.  The services they share with other areas (join,
 * sprintf, chop, chomp, vec fields, the transliteration workers) are in
 * doop.cpp.
 */
#include "zarn.h"
#include "op_int.h"
#include "doop.h"
#include <crypt.h>
#include <ctype.h>

// Implements string operators as functions that the interpreter runs on a shared stack. A typical
// op takes a local copy of the stack pointer, reads its operands, builds the result in the scalar
// reserved for the op in the current pad, puts that on the stack and hands back the next op.
// Overloaded operands are offered to their own method before the local copy is taken, because that
// step moves the global stack pointer. Get magic is run once and the value then read through the
// nomg forms where an op reads it repeatedly. Operands that must change encoding or would be
// overwritten are first copied to mortal scalars, which are freed without further code here.
ZN_START_EXTERN_C

/* ---- provided by another area ---- */
void Zarn_report_uninit(const SV *uninit_sv);
UV Zarn_to_utf8_upper(const U8 *p, U8 *ustrp, STRLEN *lenp);
UV Zarn_to_utf8_lower(const U8 *p, U8 *ustrp, STRLEN *lenp);
UV Zarn_to_utf8_title(const U8 *p, U8 *ustrp, STRLEN *lenp);
extern SV *ZN_encoding;

static void S_setmagic(SV *sv)
{
    if (SvSMAGICAL(sv))
        Zarn_mg_set(sv);
}

// Types are ordered, so a scalar already at or above t is left as it is. Callers need this before
// they grow or write a string buffer, which the types below SVt_PV do not have.
static void S_upgrade(SV *sv, svtype t)
{
    if (SvTYPE(sv) < t)
        Zarn_sv_upgrade(sv, t);
}

// This only reports; the callers then carry on with an empty string in place of the undefined
// value.
static void S_uninit(SV *sv)
{
    if (ckWARN(WARN_UNINITIALIZED))
        Zarn_report_uninit(sv);
}

static bool S_overloaded(SV *sv)
{
    return SvAMAGIC(sv);
}

/* the in-place candidate of the case ops: nobody else can see it */
static bool S_inplace_ok(SV *sv)
{
    // All the tests must hold: a temporary that is also a pad temporary, writable, and not
    // overloaded, since the text of an overloaded value comes from a method and not from its own
    // buffer. The case ops add their own condition that the result fits the bytes of the source.
    return SvPADTMP(sv) && !SvREADONLY(sv) && SvTEMP(sv) && !S_overloaded(sv);
}

/* ---- concatenation and stringify ---- */

OP *Zarn_pp_stringify(void)
{
    dSP;
    dTARGET;
    Zarn_sv_copypv(targ, TOPs);
    S_setmagic(targ);
    SETs(targ);
    RETURN;
}

/* Appending plain bytes to a plain byte string: the general path's result
 * (the same growth steps, so the same buffer sizes) without its cases of
 * magic, characters, references and shared or offset buffers.  The right
 * side is a byte string or a number, whose string form is made as the
 * general path makes it.  False when the case is not this one. */
static inline bool S_concat_bytes(SV *targ, SV *left, SV *right)
{
    // One of these flags on the target is enough to refuse it: magic would have to run, a
    // think-first scalar cannot be written directly, an offset buffer does not start where it was
    // allocated, and characters need encoding work.
    const U32 plain_mask = SVs_GMG | SVs_SMG | SVs_RMG | SVf_THINKFIRST | SVf_OOK | SVf_UTF8 | SVf_AMAGIC;
    // The tests before the first write leave targ untouched, so after a false result the general
    // path can start again from the same operands. A right side that is the target itself is
    // refused because writing the target would change it.
    if (right == targ || ZN_tainting || (SvFLAGS(targ) & plain_mask) || SvTYPE(targ) < SVt_PV
        || SvTYPE(targ) == SVt_BIND || (SvFLAGS(right) & (SVs_GMG | SVf_ROK | SVf_UTF8 | SVf_AMAGIC)))
        return false;
    STRLEN llen = 0;
    const char *lpv = NULL;
    if (targ != left) {
        if ((SvFLAGS(left) & (SVf_POK | SVs_GMG | SVf_UTF8)) != SVf_POK)
            return false;
        lpv = SvPVX_const(left);
        llen = SvCUR(left);
    } else if (!SvPOK(targ)) {
        // Appending to a target that holds no string, such as an undefined one, is left to the
        // general path, which turns it into an empty string first.
        return false;
    }
    STRLEN rlen;
    const char *rpv;
    if (SvPOK(right)) {
        rpv = SvPVX_const(right);
        rlen = SvCUR(right);
    } else if (SvFLAGS(right) & (SVf_IOK | SVf_NOK)) {
        rpv = SvPV_const(right, rlen);   /* a number's string form is bytes */
        // The flags were tested before the conversion to a string, so the character flag is looked
        // at again on the result.
        if (SvUTF8(right))
            return false;
    } else {
        return false;
    }
    if (targ != left) {
        /* as setting the left side and then appending: one growth to the
         * end size leaves the buffer as large as those two would */
        if (llen + 1 > SvLEN(targ))
            Zarn_sv_grow(targ, llen + 1);
        // A left side of 3 bytes and a right side of 4 ask for 8 here: 7 bytes of text and the
        // closing NUL.
        if (llen + rlen + 1 > SvLEN(targ))
            Zarn_sv_grow(targ, llen + rlen + 1);
        // The buffer address is fetched after the growth, which may have moved it.
        char *const d = SvPVX(targ);
        Move(lpv, d, llen, char);
        Move(rpv, d + llen, rlen, char);
        SvCUR_set(targ, llen + rlen);
    } else {
        const STRLEN dlen = SvCUR(targ);
        if (dlen + rlen + 1 > SvLEN(targ)) {
            const char *const dstr = SvPVX_const(targ);
            // The right side is another scalar here, yet its bytes may lie inside the target's
            // buffer. Growing can move that buffer, so the distance from its start is kept and the
            // pointer rebuilt afterwards; without this the append could read released memory.
            const bool own = rpv >= dstr && rpv <= dstr + dlen;
            const STRLEN roff = own ? (STRLEN)(rpv - dstr) : 0;
            Zarn_sv_grow(targ, dlen + rlen + 1);
            if (own)
                rpv = SvPVX_const(targ) + roff;
        }
        Move(rpv, SvPVX(targ) + dlen, rlen, char);
        SvCUR_set(targ, dlen + rlen);
    }
    *SvEND(targ) = '\0';
    (void)SvPOK_only(targ);
    return true;
}

// Tries overloading, then the plain byte path, then the general path. The general path first puts
// the left side into the target, then reads the right side, brings both to one encoding and
// appends.
OP *Zarn_pp_concat(void)
{
    /* only a reference can carry overloading: no call for plain operands */
    if ((SvROK(ZN_stack_sp[0]) || SvROK(ZN_stack_sp[-1])) && Zarn_try_amagic_bin(ZN_concat_amg, 0))
        return NORMAL;
    dSP;
    SV *right = TOPs;
    SV *const left = TOPm1s;
    // In the assigning form the left operand is the target and is extended where it stands;
    // otherwise the result goes to the op's own pad scalar.
    SV *const targ = (ZN_op->op_flags & OPf_STACKED) ? left : ZN_curpad[ZN_op->op_targ];
    // No set magic is run on this path, since S_concat_bytes turns down a target that has any.
    if (S_concat_bytes(targ, left, right)) {
        --sp;
        SETs(targ);
        RETURN;
    }
    const char *rpv = NULL;
    STRLEN rlen = 0;
    bool rbyte = FALSE, lbyte;
    bool rcopy = FALSE;

    // When all three are one scalar this is skipped: the left side is then not overwritten but
    // extended, so the right side can still be read afterwards.
    if (targ == right && right != left) {
        /* $x = $y . $x: keep the old right side before the target changes */
        rpv = SvPV_const(right, rlen);
        rbyte = !DO_UTF8(right);
        right = Zarn_newSVpvn_flags(rpv, rlen, SVs_TEMP | (rbyte ? 0 : SVf_UTF8));
        rpv = SvPVX_const(right);
        rcopy = TRUE;
    }
    if (targ != left) {
        STRLEN llen;
        const char *const lpv = SvPV_const(left, llen);
        lbyte = !DO_UTF8(left);
        Zarn_sv_setpvn(targ, lpv, llen);
        // The call above is given bytes without their encoding, so the flag is set by hand in both
        // directions. A flag left over from an earlier use of the target would make the new bytes
        // be misread.
        if (lbyte)
            SvUTF8_off(targ);
        else
            SvUTF8_on(targ);
    } else {
        STRLEN llen;
        SvGETMAGIC(left);
        // An undefined left side of the assigning form becomes an empty string without a warning.
        // If it is also the right side, the warning has to come now, because by the time the right
        // side is read it is already defined.
        if (!SvOK(left)) {
            if (left == right)
                S_uninit(right);
            Zarn_sv_setpvn(left, "", 0);
        }
        (void)SvPV_force_nomg(left, llen);
        lbyte = !DO_UTF8(left);
        if (IN_BYTES)
            SvUTF8_off(left);
    }
    if (!rcopy) {
        /* $x . $x runs the magic twice: a tied value may differ */
        rpv = SvPV_const(right, rlen);
        rbyte = !DO_UTF8(right);
    }
    // Mixed encodings are settled by raising the byte side to UTF-8. The one mixed case that needs
    // no work is an empty byte string after a character string. An empty character string after
    // bytes still raises the target, so the result is a character string.
    if (lbyte != rbyte && (rlen || lbyte)) {
        if (lbyte) {
            // The target already holds the left side. The extra room asked for covers the right
            // side and the NUL, so the append need not grow it again.
            Zarn_sv_utf8_upgrade_flags_grow(targ, 0, rlen + 1);
        } else {
            // The upgrade is done on a copy so that the operand keeps its encoding; a copy made
            // earlier can be upgraded directly.
            if (!rcopy) {
                right = Zarn_newSVpvn_flags(rpv, rlen, SVs_TEMP);
                rcopy = TRUE;
            }
            Zarn_sv_utf8_upgrade_flags_grow(right, 0, 0);
            // Both pointer and length are read again, since the upgrade can change them: the byte
            // 0xE9 becomes two bytes.
            rpv = SvPV_nomg_const(right, rlen);
        }
    }
    Zarn_sv_catpvn_flags(targ, rpv, rlen, 0);
    S_setmagic(targ);
    --sp;
    SETs(targ);
    RETURN;
}

/* ---- join, repeat, length, sprintf ---- */

OP *Zarn_pp_join(void)
{
    dSP;
    dMARK;
    dTARGET;
    // MARK now points at the separator and the items to join lie above it. Setting SP to MARK
    // afterwards makes the separator's slot the place of the result.
    MARK++;
    Zarn_do_join(targ, *MARK, MARK, SP);
    SP = MARK;
    SETs(targ);
    RETURN;
}

// Works out a count first, then either repeats the pointers of a list on the stack or repeats the
// text of one value inside the target.
OP *Zarn_pp_repeat(void)
{
    if (Zarn_try_amagic_bin(ZN_repeat_amg, 0))
        return NORMAL;
    dSP;
    SV *const targ = (ZN_op->op_flags & OPf_STACKED) ? sp[-1] : ZN_curpad[ZN_op->op_targ];
    SV *const csv = POPs;
    IV count;
    SvGETMAGIC(csv);
    // The count is brought into range by kind: an unsigned value above IV_MAX becomes IV_MAX, a
    // negative number becomes 0, and a fraction such as 3.7 is cut to 3.
    if (SvIOKp(csv)) {
        if (SvIsUV(csv)) {
            const UV uv = SvUVX(csv);
            count = uv > (UV)IV_MAX ? IV_MAX : (IV)uv;
        } else {
            const IV iv = SvIVX(csv);
            count = iv < 0 ? 0 : iv;
        }
    } else if (SvNOKp(csv)) {
        const NV nv = SvNVX(csv);
        count = nv < 0.0 ? 0 : nv >= (NV)IV_MAX ? IV_MAX : (IV)nv;
    } else {
        // A string such as "-3" can leave count negative, so the tests further down ask for less
        // than 1 and not for 0.
        count = SvIV_nomg(csv);
    }

    const bool dolist = (ZN_op->op_private & OPpREPEAT_DOLIST) != 0;
    if (dolist && GIMME == G_ARRAY) {
        SV **const mark = ZN_stack_base + POPMARK;
        const I32 items = (I32)(SP - mark);
        /* 64 bits: the product of two 32-bit counts must not wrap */
        const uint64_t total = (uint64_t)(items > 0 ? items : 0) * (uint64_t)(count > 0 ? count : 0);
        // The limit is checked before total is narrowed to int and used as a stack distance.
        if (total > 1073741823u)
            Zarn_croak("%s", "Out of memory during list extend");
        if (count > 1 && items > 0) {
            I32 i;
            // EXTEND may move the whole stack, so the mark is kept as an offset and turned back
            // into a pointer afterwards.
            const I32 off = (I32)(mark - ZN_stack_base);
            EXTEND(SP, (int)(total - (uint64_t)items));
            SV **const m = ZN_stack_base + off;
            // These scalars are about to appear several times in the list. With the TEMP flag
            // still on, a later assignment could take the buffer of one entry and so empty its
            // other appearances.
            for (i = 1; i <= items; i++)
                SvTEMP_off(m[i]);
            // The original items stay in place and the copies go behind them: 2 items repeated 3
            // times add 4 pointers and leave 6. Only pointers are copied, so the repeats are the
            // same scalars.
            Zarn_repeatcpy((char *)(m + items + 1), (const char *)(m + 1),
                           (I32)(items * sizeof(SV *)), (I32)(count - 1));
            SP = m + total;
        } else if (count < 1) {
            // A count below 1 gives an empty list; a count of 1 falls through both branches and
            // leaves the stack as it was.
            SP = mark;
        }
        RETURN;
    }

    /* an empty list in scalar context repeats undef, not what lies below
     * its mark */
    SV *const src = dolist && SP == ZN_stack_base + TOPMARK ? &ZN_sv_undef : TOPs;
    STRLEN len;
    // The target starts as one copy of the source, and the repeats are then made within its own
    // buffer. In the assigning form it already holds that text.
    if (targ != src)
        Zarn_sv_setsv_flags(targ, src, SV_GMAGIC);
    (void)SvPV_force_nomg(targ, len);
    const bool isutf = DO_UTF8(targ);
    if (count != 1) {
        if (count < 1) {
            SvCUR_set(targ, 0);
        } else if (len) {
            // With a length of 3 and a count of 4, total is 12, the buffer is grown to 13 for the
            // NUL, and 3 copies are laid behind the first. The size is checked before it is
            // narrowed to STRLEN.
            const uint64_t total = (uint64_t)len * (uint64_t)count;
            if (total + 1 > 0xFFFFFFFFu)
                Zarn_croak("%s", "Out of memory during string extend");
            SvGROW(targ, (STRLEN)total + 1);
            Zarn_repeatcpy(SvPVX(targ) + len, SvPVX_const(targ), (I32)len, (I32)(count - 1));
            SvCUR_set(targ, (STRLEN)total);
        }
        *SvEND(targ) = '\0';
    }
    // SvPOK_only clears the character flag, so the encoding noted before the repeat decides which
    // form is used.
    if (isutf)
        (void)SvPOK_only_UTF8(targ);
    else
        (void)SvPOK_only(targ);
    // The list form in scalar context drops the whole list and its mark, the plain form only the
    // source; either way the push below fills the slot that is freed.
    if (dolist)
        SP = ZN_stack_base + POPMARK;
    else
        --SP;
    S_setmagic(targ);
    PUSHs(targ);
    RETURN;
}

// Counts characters, or bytes for a byte string, and gives undef and not 0 for an undefined value.
// U+0100 followed by "a" occupies 3 bytes and has length 2.
OP *Zarn_pp_length(void)
{
    dSP;
    dTARGET;
    SV *const sv = TOPs;

    /* a glob learns whether its name is UTF-8 only as it is stringified */
    if (SvGMAGICAL(sv) || S_overloaded(sv) || isGV_with_GP(sv)) {
        SvGETMAGIC(sv);
        if (!SvOK(sv) && !SvROK(sv)) {
            Zarn_sv_setsv_flags(targ, &ZN_sv_undef, 0);
        } else {
            STRLEN len;
            const char *const p = SvPV_nomg_const(sv, len);
            // The flag is tested after the conversion, and the count is taken from the bytes just
            // fetched, so a magical value is measured as it was read.
            if (DO_UTF8(sv))
                Zarn_sv_setiv(targ, (IV)Zarn_utf8_length((const U8 *)p, (const U8 *)p + len));
            else
                Zarn_sv_setiv(targ, (IV)len);
        }
    } else if (SvOK(sv)) {
        Zarn_sv_setiv(targ, (IV)(DO_UTF8(sv) ? Zarn_sv_len_utf8(sv) : Zarn_sv_len(sv)));
    } else {
        Zarn_sv_setsv_flags(targ, &ZN_sv_undef, 0);
    }
    S_setmagic(targ);
    SETs(targ);
    RETURN;
}

OP *Zarn_pp_sprintf(void)
{
    dSP;
    dMARK;
    dTARGET;
    if (SP == MARK) {
        Zarn_sv_setpvn(targ, "", 0);
    } else {
        if (ZN_tainting && Zarn_sv_tainted(MARK[1])) {
            ZN_tainted = TRUE;
            Zarn_taint_proper(NULL, "sprintf");
        }
        // MARK[1] is the format, and the count passed includes it. An empty argument list has no
        // format to read and was answered above with an empty string.
        Zarn_do_sprintf(targ, (I32)(SP - MARK), MARK + 1);
        if (ZN_tainting && Zarn_sv_tainted(targ))
            ZN_tainted = TRUE;
    }
    SP = MARK;
    S_setmagic(targ);
    PUSHs(targ);
    RETURN;
}

/* ---- ord, chr, crypt ---- */

OP *Zarn_pp_ord(void)
{
    dSP;
    dTARGET;
    SV *argsv = TOPs;
    STRLEN len;
    const U8 *s = (const U8 *)SvPV_const(argsv, len);
    bool utf8 = DO_UTF8(argsv);
    UV v;

    // Recoding is done on a copy, so the operand keeps its bytes; s, len and utf8 are then all
    // taken from the copy.
    if (ZN_encoding && SvPOK(argsv) && !utf8) {
        SV *const tmp = Zarn_newSVpvn_flags((const char *)s, len, SVs_TEMP);
        s = (const U8 *)Zarn_sv_recode_to_utf8(tmp, ZN_encoding);
        len = SvCUR(tmp);
        utf8 = SvUTF8(tmp) != 0;
    }
    // Only the first character is decoded, so the length is capped at the longest encoding. An
    // empty byte string gives 0.
    if (utf8)
        v = Zarn_utf8n_to_uvuni(s, len > UTF8_MAXBYTES ? UTF8_MAXBYTES : len, 0, 0x69);
    else
        v = len ? (UV)s[0] : 0;
    Zarn_sv_setuv(targ, v);
    S_setmagic(targ);
    SETs(targ);
    RETURN;
}

OP *Zarn_pp_chr(void)
{
    dSP;
    dTARGET;
    SV *const top = TOPs;
    UV value;
    char *p;

    SvGETMAGIC(top);
    if (!SvNIOKp(top) && SvPOKp(top))
        (void)SvIV_nomg(top);     /* learn whether the string is negative */
    if ((SvIOK(top) && !SvIsUV(top) && SvIVX(top) < 0) || (SvNOK(top) && SvNVX(top) < 0.0)) {
        if (IN_BYTES)
            value = (UV)SvIV_nomg(top);
        else
            value = 0xFFFD;
    } else {
        value = SvUV_nomg(top);
    }

    S_upgrade(targ, SVt_PV);
    // Values up to 255 stay one byte without the character flag. A larger one such as 300 takes
    // two bytes in UTF-8, and UNISKIP supplies that length so the buffer is right before the
    // encoder writes into it.
    if (value > 255 && !IN_BYTES) {
        p = SvGROW(targ, (STRLEN)UNISKIP(value) + 1);
        char *const e = (char *)Zarn_uvchr_to_utf8_flags((U8 *)p, value, 0);
        SvCUR_set(targ, (STRLEN)(e - p));
        *e = '\0';
        (void)SvPOK_only(targ);
        SvUTF8_on(targ);
        SETs(targ);
        RETURN;
    }
    p = SvGROW(targ, 2);
    SvCUR_set(targ, 1);
    p[0] = (char)(value & 0xFF);
    p[1] = '\0';
    (void)SvPOK_only(targ);
    if (ZN_encoding && !IN_BYTES) {
        Zarn_sv_recode_to_utf8(targ, ZN_encoding);
        p = SvPVX(targ);
        // If recoding yields nothing, malformed UTF-8 or the replacement character, the single
        // original byte is put back and the character flag cleared. The buffer is sized again
        // because recoding may have changed it.
        if (SvCUR(targ) == 0 || !Zarn_is_utf8_string((const U8 *)p, SvCUR(targ))
            || Zarn_utf8n_to_uvuni((const U8 *)p, SvCUR(targ), NULL, 0x69) == 0xFFFD) {
            p = SvGROW(targ, 2);
            p[0] = (char)(value & 0xFF);
            p[1] = '\0';
            SvCUR_set(targ, 1);
            SvUTF8_off(targ);
        }
    }
    SETs(targ);
    RETURN;
}

OP *Zarn_pp_crypt(void)
{
    dSP;
    dTARGET;
    SV *const saltsv = TOPs;
    SV *const textsv = TOPm1s;
    STRLEN len;
    const char *text = SvPV_const(textsv, len);

    if (DO_UTF8(textsv)) {
        /* the system routine wants bytes; a wide character dies here */
        SV *const tsv = Zarn_newSVpvn_flags(text, len, SVs_TEMP | SVf_UTF8);
        (void)Zarn_sv_utf8_downgrade(tsv, FALSE);
        // The downgrade works on a copy, leaving the operand's encoding alone, and changes the
        // bytes, so the pointer is fetched again.
        text = SvPV_const(tsv, len);
    }
    const char *const salt = SvPV_nolen_const(saltsv);
    // The library returns a pointer to storage that a later call can overwrite, so the result is
    // copied at once. A null return, meaning failure, becomes undef.
    const char *const r = crypt(text, salt);
    if (r)
        Zarn_sv_setpvn(targ, r, strlen(r));
    else
        Zarn_sv_setsv_flags(targ, &ZN_sv_undef, 0);
    S_setmagic(targ);
    --sp;
    SETs(targ);
    RETURN;
}

/* ---- case changes ---- */

/* The Latin-1 case tables: upper case with the marker 0xFF for the three
 * bytes whose upper case is not one Latin-1 byte, and lower case. */
struct S_latin1_tables {
    U8 uc[256];
    U8 lc[256];
    constexpr S_latin1_tables() : uc(), lc()
    {
        // Bytes start out mapped to themselves, and the letters are then moved by 0x20: 0xE9 goes
        // to 0xC9 and back. 0xD7 and 0xF7 lie within the letter ranges but are the multiplication
        // and division signs, so they are left out.
        for (int c = 0; c < 256; c++) {
            uc[c] = (U8)c;
            lc[c] = (U8)c;
            if ((c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
                uc[c] = (U8)(c - 0x20);
            if ((c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
                lc[c] = (U8)(c + 0x20);
        }
        // These have the upper cases U+039C, "SS" and U+0178. The marker cannot be confused with a
        // real result, because no other byte has 0xFF as its upper case.
        uc[0xB5] = uc[0xDF] = uc[0xFF] = 0xFF;
    }
};
static constexpr S_latin1_tables S_l1;

enum { S_UPPER, S_LOWER, S_TITLE };

/* Maps the character at p (at most avail bytes) into buf; returns the
 * number of source bytes taken and sets *outlen. */
static STRLEN S_map_char(int kind, const U8 *p, STRLEN avail, U8 *buf, STRLEN *outlen)
{
    STRLEN clen = UTF8SKIP(p);
    // The length is compared first, so the validity test does not read past the available bytes.
    // Returning 1 for a bad byte lets the caller move on to the next one.
    if (clen > avail || !Zarn_is_utf8_string(p, clen)) {
        /* a malformed or cut character is copied as it stands */
        buf[0] = *p;
        *outlen = 1;
        return 1;
    }
    if (kind == S_UPPER)
        (void)Zarn_to_utf8_upper(p, buf, outlen);
    else if (kind == S_LOWER)
        (void)Zarn_to_utf8_lower(p, buf, outlen);
    else
        (void)Zarn_to_utf8_title(p, buf, outlen);
    return clen;
}

static void S_locale_taint(SV *dest)
{
    // Locale rules come from outside the program, so a result that depends on them counts as
    // tainted. The scalar itself is marked only when taint checking is on.
    ZN_tainted = TRUE;
    if (ZN_tainting)
        Zarn_sv_taint(dest);
}

/* The byte rules for one byte: locale, Latin-1 or ASCII. */
static U8 S_byte_lower(U8 c)
{
    // Locale rules win over Latin-1 rules, and ASCII is the fallback. The byte 0xC9 becomes 0xE9
    // under Latin-1 rules and stays 0xC9 under ASCII rules.
    if (IN_LOCALE_RUNTIME)
        return (U8)tolower(c);
    if (IN_UNI_8_BIT)
        return S_l1.lc[c];
    return (U8)toLOWER(c);
}

// Serves both directions, chosen by the op type. The first character is mapped into tmpbuf and the
// result size computed before anything is written; then the character is either stored over the
// source or joined with the untouched tail in the target.
OP *Zarn_pp_ucfirst(void)
{
    dSP;
    SV *source = TOPs;
    const bool is_uc = ZN_op->op_type == OP_UCFIRST;
    // ulen is the number of source bytes the first character takes, tculen the number its mapping
    // takes, and need the size of the result with its NUL.
    STRLEN slen, ulen = 0, tculen = 0, need;
    const U8 *s;
    U8 tmpbuf[UTF8_MAXBYTES * 3 + 1];
    bool inplace, doing_utf8 = FALSE, convert_to_utf8 = FALSE;
    SV *dest;
    U8 *d;

    SvGETMAGIC(source);
    if (SvOK(source) || SvROK(source)) {
        s = (const U8 *)SvPV_nomg_const(source, slen);
    } else {
        S_uninit(source);
        s = (const U8 *)"";
        slen = 0;
    }
    inplace = S_inplace_ok(source);

    if (!slen) {
        need = 1;
    } else if (DO_UTF8(source)) {
        ulen = S_map_char(is_uc ? S_TITLE : S_LOWER, s, slen, tmpbuf, &tculen);
        // In-place work only overwrites the first character, so a mapping of another length would
        // require the tail to be shifted.
        if (tculen != ulen)
            inplace = FALSE;
        // For 5 source bytes whose first character goes from 2 bytes to 3, this is 5 - 2 + 3 + 1 =
        // 7.
        need = slen - ulen + tculen + 1;
        doing_utf8 = TRUE;
    } else {
        ulen = tculen = 1;
        need = slen + 1;
        if (!is_uc) {
            tmpbuf[0] = S_byte_lower(s[0]);
        } else if (IN_LOCALE_RUNTIME) {
            tmpbuf[0] = (U8)toupper(s[0]);
        } else if (!IN_UNI_8_BIT) {
            tmpbuf[0] = (U8)toUPPER(s[0]);
        } else {
            tmpbuf[0] = S_l1.uc[s[0]];
            if (tmpbuf[0] == 0xFF) {
                inplace = FALSE;
                tculen = 2;
                // Only the first letter of the pair is a capital here, unlike in uc. The result
                // remains a byte string, one byte longer than the source.
                if (s[0] == 0xDF) {
                    tmpbuf[0] = 'S';
                    tmpbuf[1] = 's';
                    need = slen + 2;
                } else {
                    (void)Zarn_uvuni_to_utf8_flags(tmpbuf, s[0] == 0xB5 ? 0x39C : 0x178, 0);
                    // The two other marked bytes map above 255, so the whole result turns to
                    // UTF-8. No Latin-1 byte needs more than two bytes there, hence twice the
                    // length plus the NUL.
                    convert_to_utf8 = TRUE;
                    need = 2 * slen + 1;
                }
            }
        }
    }

    if (inplace && slen) {
        STRLEN n;
        dest = source;
        d = (U8 *)SvPV_force_nomg(source, n);
        if (!doing_utf8 && IN_LOCALE_RUNTIME)
            S_locale_taint(dest);
        Copy(tmpbuf, d, tculen, U8);
    } else if (inplace) {
        dest = source;
    } else {
        dTARGET;
        dest = targ;
        // When the target is also the source, growing and writing it would destroy the text still
        // to be copied, so the text is moved to a temporary first.
        if (dest == source) {
            source = Zarn_newSVpvn_flags((const char *)s, slen, SVs_TEMP | (SvUTF8(source) ? SVf_UTF8 : 0));
            s = (const U8 *)SvPVX_const(source);
        }
        S_upgrade(dest, SVt_PV);
        d = (U8 *)SvGROW(dest, need);
        (void)SvPOK_only(dest);
        SETs(dest);
        if (!slen) {
            *d = '\0';
            SvCUR_set(dest, 0);
            if (SvUTF8(source))
                SvUTF8_on(dest);
        } else if (doing_utf8) {
            Copy(tmpbuf, d, tculen, U8);
            Copy(s + ulen, d + tculen, slen - ulen, U8);
            SvCUR_set(dest, need - 1);
            d[need - 1] = '\0';
            SvUTF8_on(dest);
        } else if (convert_to_utf8) {
            STRLEN i;
            U8 *w = d;
            Copy(tmpbuf, w, tculen, U8);
            w += tculen;
            // The tail keeps its case and only changes encoding, starting at 1 because the first
            // byte has already been mapped.
            for (i = 1; i < slen; i++)
                w = Zarn_uvuni_to_utf8_flags(w, s[i], 0);
            *w = '\0';
            SvCUR_set(dest, (STRLEN)(w - d));
            SvUTF8_on(dest);
        } else {
            if (IN_LOCALE_RUNTIME)
                S_locale_taint(dest);
            Copy(tmpbuf, d, tculen, U8);
            Copy(s + ulen, d + tculen, slen - ulen, U8);
            d[need - 1] = '\0';
            SvCUR_set(dest, need - 1);
            if (SvUTF8(source))
                SvUTF8_on(dest);
        }
    }
    S_setmagic(dest);
    RETURN;
}

/* the destination of uc and lc when they cannot work in place */
static SV *S_case_dest(SV **sp, SV **sourcep, const U8 **sp_s, STRLEN *lenp)
{
    SV *source = *sourcep;
    SV *const dest = ZN_curpad[ZN_op->op_targ];
    if (SvOK(source) || SvROK(source)) {
        *sp_s = (const U8 *)SvPV_nomg_const(source, *lenp);
    } else {
        S_uninit(source);
        *sp_s = (const U8 *)"";
        *lenp = 0;
    }
    // The text is saved before the destination is resized. Handing the copy back through sourcep
    // also makes dest differ from source in the caller, which decides there whether the NUL and
    // the length are written at the end.
    if (dest == source) {
        source = Zarn_newSVpvn_flags((const char *)*sp_s, *lenp, SVs_TEMP | (SvUTF8(source) ? SVf_UTF8 : 0));
        *sp_s = (const U8 *)SvPVX_const(source);
        *sourcep = source;
    }
    // The buffer starts with room for a result as long as the source; mappings that get longer are
    // handled by the caller's loops. Clearing the flags also removes a character flag from an
    // earlier use.
    S_upgrade(dest, SVt_PV);
    (void)SvGROW(dest, *lenp + 1);
    (void)SvPOK_only(dest);
    *sp = dest;
    return dest;
}

/* The UTF-8 loop of uc and lc: one mapped character at a time, growing
 * the destination when a mapping is longer than its source. */
static U8 *S_case_utf8(int kind, SV *dest, const U8 *s, STRLEN len)
{
    const U8 *const send = s + len;
    // This is an upper bound on the bytes the result needs. It rises when a mapping is longer than
    // its source and is not lowered for shorter ones, so what is written, what remains and the NUL
    // all fit.
    STRLEN min = len + 1;
    U8 *d = (U8 *)SvPVX(dest);
    U8 tmpbuf[UTF8_MAXBYTES * 3 + 1];
    /* the mappings cannot change during one call: a small cache of the
     * characters already mapped saves the table lookups of repeats */
    struct { U32 key; U8 clen, ulen; U8 out[UTF8_MAXBYTES * 3 + 1]; } cache[64];
    // A length of 0 marks an empty entry, since a stored character has at least one byte.
    for (int i = 0; i < 64; i++)
        cache[i].clen = 0;
    while (s < send) {
        if (*s < 0x80) {
            /* ASCII maps by itself; runs of it are copied in a loop */
            do {
                const U8 c = *s++;
                *d++ = kind == S_LOWER ? (U8)toLOWER(c) : (U8)toUPPER(c);
            } while (s < send && *s < 0x80);
            continue;
        }
        STRLEN ulen, clen = UTF8SKIP(s);
        U32 key = 0;
        const U8 *out = tmpbuf;
        // Up to four bytes are packed into the 32-bit key; longer characters and ones cut off by
        // the end of the string bypass the cache.
        if (clen <= 4 && clen <= (STRLEN)(send - s)) {
            for (STRLEN i = 0; i < clen; i++)
                key = (key << 8) | s[i];
            // The key is folded to a slot from 0 to 63: the bytes C3 A9 give the key 0xC3A9 and
            // slot 46. Two characters that share a slot replace one another, so the key and length
            // are compared before an entry is used.
            const unsigned slot = (key ^ (key >> 7)) & 63;
            if (cache[slot].clen == clen && cache[slot].key == key) {
                ulen = cache[slot].ulen;
                out = cache[slot].out;
            } else {
                clen = S_map_char(kind, s, (STRLEN)(send - s), tmpbuf, &ulen);
                // A malformed character comes back with a length of 1 and not its announced
                // length, so it is normally kept out of the cache.
                if (clen == UTF8SKIP(s) && ulen <= sizeof(cache[0].out)) {
                    cache[slot].key = key;
                    cache[slot].clen = (U8)clen;
                    cache[slot].ulen = (U8)ulen;
                    Copy(tmpbuf, cache[slot].out, ulen, U8);
                }
            }
        } else {
            clen = S_map_char(kind, s, (STRLEN)(send - s), tmpbuf, &ulen);
        }
        if (ulen > clen) {
            min += ulen - clen;
            if (SvLEN(dest) < min) {
                // The growth may move the buffer, so the write position is carried over as an
                // offset.
                const STRLEN off = (STRLEN)(d - (U8 *)SvPVX(dest));
                d = (U8 *)SvGROW(dest, min) + off;
            }
        }
        if (ulen <= 4) {
            for (STRLEN i = 0; i < ulen; i++)
                d[i] = out[i];
        } else {
            Copy(out, d, ulen, U8);
        }
        d += ulen;
        s += clen;
    }
    // Neither the closing NUL nor the string length is set here; the caller does both from the
    // returned end pointer.
    SvUTF8_on(dest);
    return d;
}

OP *Zarn_pp_uc(void)
{
    dSP;
    SV *source = TOPs;
    SV *dest;
    const U8 *s;
    U8 *d;
    STRLEN len;

    SvGETMAGIC(source);
    // In-place work needs one output byte for one input byte. UTF-8 mappings can change length,
    // and Latin-1 rules turn 0xDF into "SS", so both go to a separate destination.
    if (S_inplace_ok(source) && !DO_UTF8(source) && !IN_UNI_8_BIT) {
        dest = source;
        // Source and destination are the same buffer, which works as a byte is read before its own
        // position is written. Length and NUL stay as they were.
        s = d = (U8 *)SvPV_force_nomg(source, len);
    } else {
        dest = S_case_dest(sp, &source, &s, &len);
        d = (U8 *)SvPVX(dest);
    }

    if (DO_UTF8(source)) {
        d = S_case_utf8(S_UPPER, dest, s, len);
    } else if (len) {
        const U8 *const send = s + len;
        if (IN_LOCALE_RUNTIME) {
            S_locale_taint(dest);
            for (; s < send; s++)
                *d++ = (U8)toupper(*s);
        } else if (!IN_UNI_8_BIT) {
            for (; s < send; s++)
                *d++ = (U8)toUPPER(*s);
        } else {
            STRLEN min = len + 1;
            for (; s < send; s++) {
                const U8 u = S_l1.uc[*s];
                if (u != 0xFF) {
                    *d++ = u;
                } else if (*s == 0xDF) {
                    // Each 0xDF adds one byte to the size needed. The check comes before the two
                    // letters are written, and the write position is restored from its offset if
                    // the buffer moves.
                    if (SvLEN(dest) < ++min) {
                        const STRLEN off = (STRLEN)(d - (U8 *)SvPVX(dest));
                        d = (U8 *)SvGROW(dest, min) + off;
                    }
                    *d++ = 'S';
                    *d++ = 'S';
                } else {
                    // The loop stops at 0xB5 or 0xFF with s still on that byte, so the conversion
                    // below starts with it.
                    break;
                }
            }
            if (s < send) {
                /* a character beyond Latin-1: the rest goes to UTF-8, with
                 * room for two bytes per remaining byte reserved once */
                *d = '\0';
                // The length has to be current before the upgrade, which converts the text written
                // so far and would otherwise not know where it ends.
                SvCUR_set(dest, (STRLEN)(d - (U8 *)SvPVX(dest)));
                (void)Zarn_sv_utf8_upgrade_flags_grow(dest, SV_GMAGIC | SV_FORCE_UTF8_UPGRADE,
                                                       (STRLEN)(send - s) * 2 + 1);
                // Bytes above 0x7F in the finished part have become two bytes each, so the write
                // position is taken from the new length.
                d = (U8 *)SvPVX(dest) + SvCUR(dest);
                for (; s < send; s++) {
                    const U8 c = *s;
                    if (c == 0xDF) {
                        *d++ = 'S';
                        *d++ = 'S';
                    } else if (c == 0xB5) {
                        d = Zarn_uvuni_to_utf8_flags(d, 0x39C, 0);
                    } else if (c == 0xFF) {
                        d = Zarn_uvuni_to_utf8_flags(d, 0x178, 0);
                    } else {
                        d = Zarn_uvuni_to_utf8_flags(d, S_l1.uc[c], 0);
                    }
                }
                SvUTF8_on(dest);
            }
        }
    }
    // An in-place result has the same length and the same NUL, so only a separate destination
    // needs them written.
    if (dest != source) {
        *d = '\0';
        SvCUR_set(dest, (STRLEN)(d - (U8 *)SvPVX(dest)));
    }
    S_setmagic(dest);
    RETURN;
}

OP *Zarn_pp_lc(void)
{
    dSP;
    SV *source = TOPs;
    SV *dest;
    const U8 *s;
    U8 *d;
    STRLEN len;

    SvGETMAGIC(source);
    // Latin-1 rules need no exclusion here, unlike in uc, because lc maps a byte to exactly one
    // byte.
    if (S_inplace_ok(source) && !DO_UTF8(source)) {
        dest = source;
        s = d = (U8 *)SvPV_force_nomg(source, len);
    } else {
        dest = S_case_dest(sp, &source, &s, &len);
        d = (U8 *)SvPVX(dest);
    }

    if (DO_UTF8(source)) {
        d = S_case_utf8(S_LOWER, dest, s, len);
    } else if (len) {
        const U8 *const send = s + len;
        if (IN_LOCALE_RUNTIME) {
            S_locale_taint(dest);
            for (; s < send; s++)
                *d++ = (U8)tolower(*s);
        } else if (!IN_UNI_8_BIT) {
            for (; s < send; s++)
                *d++ = (U8)toLOWER(*s);
        } else {
            for (; s < send; s++)
                *d++ = S_l1.lc[*s];
        }
    }
    if (dest != source) {
        *d = '\0';
        SvCUR_set(dest, (STRLEN)(d - (U8 *)SvPVX(dest)));
    }
    S_setmagic(dest);
    RETURN;
}

OP *Zarn_pp_quotemeta(void)
{
    dSP;
    dTARGET;
    SV *const sv = TOPs;
    STRLEN len;
    const U8 *s = (const U8 *)SvPV_const(sv, len);

    SvUTF8_off(targ);
    if (!len) {
        Zarn_sv_setpvn(targ, "", 0);
    } else {
        const bool utf8 = DO_UTF8(sv);
        U8 *d;
        if (sv == targ) {
            SV *const copy = Zarn_newSVpvn_flags((const char *)s, len, SVs_TEMP);
            s = (const U8 *)SvPVX_const(copy);
        }
        S_upgrade(targ, SVt_PV);
        d = (U8 *)SvGROW(targ, len * 2 + 1);   /* the worst case, reserved once */
        U8 *const d0 = d;
        const U8 *const s_end = s + len;
        while (s < s_end) {
            // A character beyond ASCII in a UTF-8 string is copied whole, as a backslash between
            // its bytes would break it. The count is limited to what remains, in case the last
            // character is cut.
            if (utf8 && (*s & 0x80)) {
                STRLEN n = UTF8SKIP(s);
                if (n > (STRLEN)(s_end - s))
                    n = (STRLEN)(s_end - s);
                while (n--)
                    *d++ = *s++;
            } else {
                // For "a.b" the dot gets a backslash and the result has 4 bytes, within the 7
                // reserved.
                if (!isALNUM(*s))
                    *d++ = '\\';
                *d++ = *s++;
            }
        }
        *d = '\0';
        SvCUR_set(targ, (STRLEN)(d - d0));
        (void)SvPOK_only_UTF8(targ);
        if (utf8)
            SvUTF8_on(targ);
    }
    S_setmagic(targ);
    SETs(targ);
    RETURN;
}

/* ---- string comparison ---- */

/* The overload step of the boolean comparisons: the method's result
 * replaces the operands as it is. */
static bool S_amagic_cmp(int slot)
{
    // Works on the global stack pointer because callers have not yet taken their local copy. With
    // FALSE the operands are still in place for the ordinary comparison; with TRUE one result
    // stands where two operands were.
    SV **sp = ZN_stack_sp;
    SV *const right = TOPs;
    SV *const left = TOPm1s;
    if (!(S_overloaded(left) || S_overloaded(right)))
        return FALSE;
    SV *const r = Zarn_amagic_call(left, right, slot, 0);
    if (!r)
        return FALSE;
    --sp;
    SETs(r);
    ZN_stack_sp = sp;
    return TRUE;
}

// Handles four ops through a bit mask: 1 stands for less, 2 for equal and 4 for greater. For
// OP_SGE want is 6, so an equal pair, which gives 2, makes the result true.
OP *Zarn_pp_sle(void)
{
    int slot;
    int want;   /* the comparison results that make the op true */
    switch (ZN_op->op_type) {
    case OP_SLT: slot = ZN_slt_amg; want = 1; break;
    case OP_SGT: slot = ZN_sgt_amg; want = 4; break;
    case OP_SGE: slot = ZN_sge_amg; want = 2 | 4; break;
    default:     slot = ZN_sle_amg; want = 1 | 2; break;
    }
    if (S_amagic_cmp(slot))
        return NORMAL;
    // The local stack pointer is taken only now, after the overload step that may have changed the
    // global one.
    dSP;
    SV *const right = POPs;
    SV *const left = TOPs;
    const I32 c = IN_LOCALE_RUNTIME ? Zarn_sv_cmp_locale(left, right) : Zarn_sv_cmp(left, right);
    SETs(boolSV(want & (c < 0 ? 1 : c == 0 ? 2 : 4)));
    RETURN;
}

OP *Zarn_pp_seq(void)
{
    if (S_amagic_cmp(ZN_seq_amg))
        return NORMAL;
    dSP;
    SV *const right = POPs;
    SV *const left = TOPs;
    // Equality has no locale branch, in contrast to the ordering ops.
    SETs(boolSV(Zarn_sv_eq(left, right)));
    RETURN;
}

OP *Zarn_pp_sne(void)
{
    if (S_amagic_cmp(ZN_sne_amg))
        return NORMAL;
    dSP;
    SV *const right = POPs;
    SV *const left = TOPs;
    SETs(boolSV(!Zarn_sv_eq(left, right)));
    RETURN;
}

OP *Zarn_pp_scmp(void)
{
    if (Zarn_try_amagic_bin(ZN_scmp_amg, 0))
        return NORMAL;
    dSP;
    dTARGET;
    SV *const right = POPs;
    SV *const left = TOPs;
    // Here the ordering itself is the result, stored as a number in the target, and not a truth
    // value.
    const I32 c = IN_LOCALE_RUNTIME ? Zarn_sv_cmp_locale(left, right) : Zarn_sv_cmp(left, right);
    SETi(c);
    RETURN;
}

/* ---- chop and chomp ---- */

OP *Zarn_pp_schop(void)
{
    dSP;
    dTARGET;
    Zarn_do_chop(targ, TOPs);
    SETTARG;
    RETURN;
}

OP *Zarn_pp_chop(void)
{
    dSP;
    dMARK;
    dTARGET;
    dORIGMARK;
    // The items are taken from left to right with the same target, so what it finally holds comes
    // from the last one. MARK has moved by then, which is why the stack is reset from ORIGMARK.
    while (MARK < SP)
        Zarn_do_chop(targ, *++MARK);
    SP = ORIGMARK;
    XPUSHTARG;
    RETURN;
}

OP *Zarn_pp_schomp(void)
{
    dSP;
    dTARGET;
    SETi(Zarn_do_chomp(TOPs));
    RETURN;
}

OP *Zarn_pp_chomp(void)
{
    dSP;
    dMARK;
    dTARGET;
    IV count = 0;
    // Popping takes the items from last to first, and the result is the sum of the counts. The
    // push makes sure of a slot, since an empty list leaves none to reuse.
    while (SP > MARK)
        count += Zarn_do_chomp(POPs);
    XPUSHi(count);
    RETURN;
}

/* ---- vec ---- */

static bool S_lvalue_op(void)
{
    // The result must be assignable either when the op itself is marked so, or when it may be the
    // value of an lvalue sub and the current call wants one.
    return (ZN_op->op_flags & OPf_MOD)
           || ((ZN_op->op_private & OPpMAYBE_LVSUB) && Zarn_is_lvalue_sub());
}

OP *Zarn_pp_vec(void)
{
    dSP;
    dTARGET;
    const IV size = POPi;
    const IV offset = POPi;
    SV *const src = POPs;
    const bool lvalue = S_lvalue_op();

    if (ZN_tainting)
        Zarn_sv_untaint(targ);
    // An assignable result is a proxy that remembers the source, offset and size, with magic
    // attached to carry out a later assignment. A target still referenced elsewhere may be an
    // earlier proxy in use, so a new scalar is taken.
    if (lvalue) {
        if (SvREFCNT(targ) > 1)
            targ = Zarn_sv_newmortal();
        if (SvTYPE(targ) < SVt_PVLV) {
            Zarn_sv_upgrade(targ, SVt_PVLV);
            Zarn_sv_magic(targ, NULL, ZARN_MAGIC_vec, NULL, 0);
        }
        LvTYPE(targ) = 'v';
        if (LvTARG(targ) != src) {
            SV *const old = LvTARG(targ);
            // The reference to the new source is taken before the old one is released.
            LvTARG(targ) = SvREFCNT_inc_simple(src);
            SvREFCNT_dec(old);
        }
        LvTARGOFF(targ) = (STRLEN)offset;
        LvTARGLEN(targ) = (STRLEN)size;
    }
    // This loads the current field value and is not an assignment through the proxy, so no set
    // magic follows.
    Zarn_sv_setuv(targ, Zarn_do_vecget(src, (I32)offset, (I32)size));
    PUSHs(targ);
    RETURN;
}

/* ---- substr, index, rindex ---- */

static I32 S_arybase(void)
{
    // The array base is looked up only where the current code is marked as having changed it;
    // otherwise positions count from 0.
    if (ZN_curcop && (CopHINTS_get(ZN_curcop) & HINT_ARYBASE_USED)) {
        SV *const b = Zarn_refcounted_he_fetch(ZN_curcop->cop_hints_hash, NULL, "$[", 2, 0, 0);
        if (b && SvOK(b))
            return (I32)SvIV_nomg(b);
    }
    return 0;
}

static OP *S_substr_fail(bool fatal)
{
    // Reads the global stack pointer, so the caller must have popped its operands and stored the
    // pointer first. A read warns and gives undef, while an assignable or replacing call dies.
    dSP;
    if (fatal)
        Zarn_croak("substr outside of string");
    Zarn_ck_warner(packWARN(WARN_SUBSTR), "substr outside of string");
    PUSHs(&ZN_sv_undef);
    RETURN;
}

OP *Zarn_pp_substr(void)
{
    dSP;
    dTARGET;
    /* The commonest read, substr($s, $pos, $len) of a plain byte string
     * with both numbers plain and inside it: the general path's result
     * without its cases of magic, characters, array base and lvalues. */
    if ((ZN_op->op_private & 7) == 3 && !(ZN_op->op_flags & OPf_MOD)
        && !(ZN_op->op_private & OPpMAYBE_LVSUB) && !ZN_tainting
        && !(ZN_curcop && (CopHINTS_get(ZN_curcop) & HINT_ARYBASE_USED))) {
        SV *const lsv = sp[0];
        SV *const psv = sp[-1];
        SV *const sv = sp[-2];
        if ((SvFLAGS(lsv) & (SVf_IOK | SVf_IVisUV | SVs_GMG)) == SVf_IOK
            && (SvFLAGS(psv) & (SVf_IOK | SVf_IVisUV | SVs_GMG)) == SVf_IOK
            && (SvFLAGS(sv) & (SVf_POK | SVf_UTF8 | SVs_GMG)) == SVf_POK
            && SvTYPE(targ) <= SVt_PVNV && SvTYPE(targ) != SVt_BIND) {
            const IV pos = SvIVX(psv);
            const IV len = SvIVX(lsv);
            const STRLEN cur = SvCUR(sv);
            if (pos >= 0 && len >= 0 && (STRLEN)pos <= cur) {
                // The length is cut to what remains: 5 bytes, position 3 and length 10 give 2. A
                // position equal to the string length gives an empty string and not a failure.
                const STRLEN n = cur - (STRLEN)pos < (STRLEN)len ? cur - (STRLEN)pos : (STRLEN)len;
                SvUTF8_off(targ);
                const U32 tf = SvFLAGS(targ);
                if ((tf & SVTYPEMASK) >= SVt_PV && !(tf & (SVf_THINKFIRST | SVf_OOK))
                    && SvLEN(targ) > n && n <= 32) {
                    /* into the target's own buffer: forwards is safe even
                     * when the target is the string itself, as pos >= 0 */
                    char *const d = SvPVX(targ);
                    const char *const src = SvPVX_const(sv) + pos;
                    for (STRLEN i = 0; i < n; i++)
                        d[i] = src[i];
                    d[n] = '\0';
                    SvCUR_set(targ, n);
                    (void)SvPOK_only(targ);
                } else {
                    Zarn_sv_setpvn(targ, SvPVX_const(sv) + pos, n);
                }
                // Three operands are replaced by one result. Nothing was popped before this point,
                // so a case that fails the tests reaches the general path with its stack intact.
                sp -= 2;
                SETs(targ);
                RETURN;
            }
        }
    }
    const I32 num_args = ZN_op->op_private & 7;
    const bool lvalue = S_lvalue_op();
    const int64_t base = S_arybase();
    SV *repl_sv = NULL;
    const char *repl = NULL;
    STRLEN repl_len = 0;
    bool repl_is_utf8 = FALSE, repl_need_utf8_upgrade = FALSE;
    int64_t len_arg = 0, pos;

    if (ZN_tainting)
        Zarn_sv_untaint(targ);
    SvUTF8_off(targ);
    // Operands come off in reverse order: replacement, length, position, string.
    if (num_args > 3) {
        repl_sv = POPs;
        repl = SvPV_const(repl_sv, repl_len);
        repl_is_utf8 = DO_UTF8(repl_sv) && repl_len;
    }
    if (num_args > 2) {
        SV *const lsv = POPs;
        const IV iv = SvIV(lsv);
        len_arg = SvIOK(lsv) && SvIsUV(lsv) ? (int64_t)(UV)iv : (int64_t)iv;
    }
    {
        SV *const psv = POPs;
        const IV iv = SvIV(psv);
        pos = SvIOK(psv) && SvIsUV(psv) ? (int64_t)(UV)iv : (int64_t)iv;
    }
    SV *const sv = POPs;
    // The pointer is stored now because S_substr_fail reads it and the calls below may use the
    // stack.
    PUTBACK;

    if (repl_sv) {
        // String and replacement must share an encoding before the splice. The string is raised if
        // only the replacement has characters; in the opposite case a copy of the replacement is
        // raised later. This precedes reading the string's bytes, which the upgrade can change.
        if (repl_is_utf8) {
            if (!DO_UTF8(sv))
                (void)Zarn_sv_utf8_upgrade_flags_grow(sv, SV_GMAGIC, 0);
        } else if (DO_UTF8(sv)) {
            repl_need_utf8_upgrade = TRUE;
        }
    }
    STRLEN bytelen;
    const char *tmps = SvPV_const(sv, bytelen);
    int64_t curlen = (int64_t)bytelen;
    bool utf8_curlen = FALSE;
    if (DO_UTF8(sv)) {
        const STRLEN ul = SvGMAGICAL(sv)
                              ? Zarn_utf8_length((const U8 *)tmps, (const U8 *)tmps + bytelen)
                              : Zarn_sv_len_utf8(sv);
        // If characters and bytes are equally many, each character is one byte, and positions can
        // be used without conversion.
        if (ul != bytelen) {
            curlen = (int64_t)ul;
            utf8_curlen = TRUE;
        }
    }

    /* start and end in characters, in 64 bits so that nothing wraps */
    int64_t start, end;
    const bool fatal = lvalue || repl_sv;
    // With base 0 and a string of 6, position -4 gives start 2. Position -8 gives -2, which is
    // kept for now because the length is counted from that point.
    if (pos >= base)
        start = pos - base;
    else if (pos > 0)
        return S_substr_fail(fatal);
    else if (pos == 0)
        start = curlen;
    else
        start = curlen > 0 ? pos + curlen : pos;
    if (start > curlen)
        return S_substr_fail(fatal);
    // In "abcdef", position -8 with length 4 runs from -2 to 2 and yields "ab", and with length -1
    // it ends at 5 and yields "abcde". A length larger than the rest is cut before it is added.
    if (num_args <= 2)
        end = curlen;
    else if (len_arg < 0)
        end = curlen + len_arg;
    else if (start < 0)
        end = start + len_arg;
    else
        end = len_arg > curlen - start ? curlen : start + len_arg;
    // A range wholly before the string, such as position -8 with length 1, fails. If the start is
    // inside and only a negative length reaches too far back, the result is empty.
    if (end < 0) {
        if (start < 0)
            return S_substr_fail(fatal);
        end = 0;
    } else if (start < 0) {
        start = 0;
    }
    // From here on 0 <= start <= end <= curlen holds, which the byte conversion and the copy rely
    // on.
    if (end < start)
        end = start;
    if (end > curlen)
        end = curlen;

    STRLEN byte_pos = (STRLEN)start, byte_len = (STRLEN)(end - start);
    // byte_len goes in as a number of characters and comes back as a number of bytes.
    if (utf8_curlen)
        byte_pos = Zarn_sv_pos_u2b_flags(sv, byte_pos, &byte_len, SV_CONST_RETURN);

    // A plain result must not reuse an old proxy, and a proxy must not be built on a target that
    // was used as a plain value.
    if (SvTYPE(targ) > SVt_NULL
        && ((SvTYPE(targ) == SVt_PVLV && (!lvalue || SvREFCNT(targ) > 1))
            || (SvTYPE(targ) != SVt_PVLV && lvalue)))
        targ = Zarn_sv_newmortal();   /* an earlier proxy may still be in use */

    // The old text is copied out before the replacement changes the string, so the four-argument
    // form returns what was there.
    Zarn_sv_setpvn(targ, tmps + byte_pos, byte_len);
    if (SvMAGICAL(targ))
        (void)Zarn_sv_unmagic(targ, ZARN_MAGIC_collxfrm);
    if (utf8_curlen)
        SvUTF8_on(targ);

    if (repl_sv) {
        // A copy is also needed when the string replaces part of itself, since the splice would
        // alter the bytes being inserted.
        if (repl_need_utf8_upgrade || repl_sv == sv) {
            SV *const copy = Zarn_newSVpvn_flags(repl, repl_len, SVs_TEMP | (DO_UTF8(repl_sv) ? SVf_UTF8 : 0));
            if (repl_need_utf8_upgrade)
                (void)Zarn_sv_utf8_upgrade_flags_grow(copy, 0, 0);
            repl = SvPV_nomg_const(copy, repl_len);
            repl_is_utf8 = SvUTF8(copy) && repl_len;
        }
        if (!SvOK(sv))
            Zarn_sv_setpvn(sv, "", 0);
        Zarn_sv_insert_flags(sv, byte_pos, byte_len, repl, repl_len, 0);
        if (repl_is_utf8)
            SvUTF8_on(sv);
    } else if (lvalue) {
        // The string is made a real string now, so that the proxy's positions refer to stored
        // text. Undefined values become empty, and a reference is flattened with a warning.
        if (!SvGMAGICAL(sv)) {
            STRLEN n;
            if (SvROK(sv)) {
                (void)SvPV_force_nomg(sv, n);
                Zarn_ck_warner(packWARN(WARN_SUBSTR), "Attempt to use reference as lvalue in substr");
            } else if (isGV_with_GP(sv)) {
                (void)SvPV_force_nomg(sv, n);
            } else if (SvOK(sv)) {
                if (!SvPOK(sv))
                    (void)SvPV_force_nomg(sv, n);
                (void)SvPOK_only_UTF8(sv);
            } else {
                Zarn_sv_setpvn(sv, "", 0);
            }
        }
        if (SvTYPE(targ) < SVt_PVLV) {
            Zarn_sv_upgrade(targ, SVt_PVLV);
            Zarn_sv_magic(targ, NULL, ZARN_MAGIC_substr, NULL, 0);
        }
        LvTYPE(targ) = 'x';
        if (LvTARG(targ) != sv) {
            SV *const old = LvTARG(targ);
            LvTARG(targ) = SvREFCNT_inc_simple(sv);
            SvREFCNT_dec(old);
        }
        // Position and length are stored in characters, not as the byte values used for the copy
        // above.
        LvTARGOFF(targ) = (STRLEN)start;
        LvTARGLEN(targ) = (STRLEN)(end - start);
    }
    // Magic or overloading run since the pointer was stored may have moved the stack, so it is
    // read again before the push.
    SPAGAIN;
    PUSHs(targ);
    RETURN;
}

OP *Zarn_pp_index(void)
{
    dSP;
    dTARGET;
    const bool is_index = ZN_op->op_type == OP_INDEX;
    const bool has_pos = (ZN_op->op_private & 15) >= 3;
    const I32 base = S_arybase();
    int64_t offset = 0;
    I32 retval;

    if (has_pos)
        offset = (int64_t)POPi - base;
    SV *little = POPs;
    SV *big = POPs;
    PUTBACK;
    STRLEN biglen, llen;
    const char *big_p = SvPV_const(big, biglen);
    const char *little_p = SvPV_const(little, llen);
    bool big_utf8 = DO_UTF8(big);
    const bool little_utf8 = DO_UTF8(little);

    if (big_utf8 != little_utf8) {
        // The search string is lowered to bytes where possible, so the larger string need not be
        // converted.
        if (little_utf8 && !ZN_encoding) {
            STRLEN n = llen;
            bool is_utf8 = TRUE;
            U8 *const q = Zarn_bytes_from_utf8((const U8 *)little_p, &n, &is_utf8);
            if (is_utf8) {
                /* a character above 255 is in no byte string */
                retval = -1;
                goto push_result;
            }
            little = Zarn_newSVpvn_flags((const char *)q, n, SVs_TEMP);
            // The conversion may return its input pointer unchanged, which is not ours to free.
            if ((const char *)q != little_p)
                Safefree(q);
            little_p = SvPVX_const(little);
            llen = n;
        } else {
            // Whichever side holds bytes is converted as a copy and then takes that operand's
            // place, so the operands keep their encoding.
            SV *const copy = little_utf8 ? Zarn_newSVpvn_flags(big_p, biglen, SVs_TEMP)
                                         : Zarn_newSVpvn_flags(little_p, llen, SVs_TEMP);
            if (ZN_encoding)
                Zarn_sv_recode_to_utf8(copy, ZN_encoding);
            else
                (void)Zarn_sv_utf8_upgrade_flags_grow(copy, 0, 0);
            if (little_utf8) {
                big = copy;
                big_p = SvPV_nomg_const(big, biglen);
                big_utf8 = TRUE;
            } else {
                little = copy;
                little_p = SvPV_nomg_const(little, llen);
            }
        }
    }
    /* the search must not run magic or overloading again */
    if (SvGMAGICAL(big) || S_overloaded(big)) {
        big = Zarn_newSVpvn_flags(big_p, biglen, SVs_TEMP | (big_utf8 ? SVf_UTF8 : 0));
        big_p = SvPVX_const(big);
    }
    // The forward search is given the scalar and not just its bytes, so the scalar itself has to
    // be plain; an undefined one becomes an empty string.
    if (SvGMAGICAL(little) || S_overloaded(little) || (is_index && !SvOK(little))) {
        little = Zarn_newSVpvn_flags(little_p, llen, SVs_TEMP);
        little_p = SvPVX_const(little);
    }

    if (!has_pos) {
        offset = is_index ? 0 : (int64_t)biglen;
    } else {
        if (big_utf8 && offset > 0) {
            /* a position past the last character is the end: it is not
             * handed to the position cache */
            if ((uint64_t)offset >= (uint64_t)Zarn_sv_len_utf8(big)) {
                offset = (int64_t)biglen;
            } else {
                I32 o = (I32)offset;
                Zarn_sv_pos_u2b(big, &o, NULL);
                offset = o;
            }
        }
        // The backward search wants the end of the region, while the position names the last
        // allowed start. Looking for "abc" in "abcabc" from position 2 searches 5 bytes and finds
        // 0; from position 3 it searches 6 and finds 3.
        if (!is_index)
            offset += (int64_t)llen;
    }
    // The offset is held within the string, so a position before the start or past the end still
    // gives a valid search range.
    if (offset < 0)
        offset = 0;
    else if (offset > (int64_t)biglen)
        offset = (int64_t)biglen;
    {
        const char *found;
        if (is_index)
            found = Zarn_fbm_instr((unsigned char *)big_p + offset, (unsigned char *)big_p + biglen, little, 0);
        else
            found = Zarn_rninstr(big_p, big_p + offset, little_p, little_p + llen);
        retval = found ? (I32)(found - big_p) : -1;
        // Offset 0 and the failure value -1 are the same in bytes and characters, so only positive
        // offsets are converted.
        if (retval > 0 && big_utf8)
            Zarn_sv_pos_b2u(big, &retval);
    }
push_result:
    SPAGAIN;
    // The array base is added to a failure as well: -1 with base 0, and 0 with base 1.
    PUSHi((IV)retval + base);
    RETURN;
}

/* ---- transliteration ---- */

OP *Zarn_pp_trans(void)
{
    dSP;
    SV *sv;
    // The string comes from the stack, from the op's pad slot, or from the default variable. In
    // the last two cases nothing was popped, so room for the result has to be made.
    if (ZN_op->op_flags & OPf_STACKED) {
        sv = POPs;
    } else if (ZN_op->op_private & OPpTARGET_MY) {
        sv = ZN_curpad[ZN_op->op_targ];
        EXTEND(SP, 1);
    } else {
        sv = GvSVn(ZN_defgv);
        EXTEND(SP, 1);
    }
    PUTBACK;
    const I32 count = Zarn_do_trans(sv);
    SPAGAIN;
    // The count goes into a new scalar because the op's pad slot may hold the very string that was
    // changed.
    SV *const r = Zarn_sv_newmortal();
    Zarn_sv_setiv(r, count);
    S_setmagic(r);
    PUSHs(r);
    RETURN;
}

ZN_END_EXTERN_C

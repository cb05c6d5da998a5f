/* doop.cpp: string services of the ops: join, sprintf, chop and chomp,
 * vec fields and transliteration.
 */
#include "zarn.h"
#include "doop.h"

ZN_START_EXTERN_C

extern SV *ZN_encoding;

static const char S_no_modify[] = "Modification of a read-only value attempted";

static void S_setmagic(SV *sv)
{
    if (SvSMAGICAL(sv))
        Zarn_mg_set(sv);
}

/* ---- join ---- */

/* One piece of a join.  A plain string in the target's encoding is copied
 * straight into the buffer sized beforehand; everything else (magic,
 * references, a change of encoding, taint) goes through the general
 * append. */
static void S_join_append(SV *sv, SV *item, bool bytes)
{
    if ((SvFLAGS(item) & (SVf_POK | SVs_GMG | SVf_ROK)) == SVf_POK
        && (SvFLAGS(sv) & (SVf_POK | SVf_THINKFIRST | SVs_GMG)) == SVf_POK
        && (!SvUTF8(item) == !SvUTF8(sv) || bytes) && !(ZN_tainting && ZN_tainted)) {
        const STRLEN n = SvCUR(item), cur = SvCUR(sv);
        char *const d = SvGROW(sv, cur + n + 1);
        Copy(SvPVX_const(item), d + cur, n, char);
        SvCUR_set(sv, cur + n);
        d[cur + n] = '\0';
        return;
    }
    Zarn_sv_catsv_flags(sv, item, SV_GMAGIC);
}

/* n bytes to d, short ones without a call; returns the end */
static inline char *S_put(char *d, const char *s, STRLEN n)
{
    if (n <= 8) {
        for (STRLEN i = 0; i < n; i++)
            d[i] = s[i];
    } else
        memcpy(d, s, n);
    return d + n;
}

void Zarn_do_join(SV *sv, SV *delim, SV **mark, SV **sp)
{
    I32 items = (I32)(sp - mark);
    STRLEN delimlen;
    SV **p;

    (void)SvPV_const(delim, delimlen);
    /* the target is emptied before anything is appended: an operand that
     * is the target itself is read from a copy */
    if (delim == sv)
        delim = Zarn_sv_mortalcopy(delim);
    for (p = mark + 1; p <= sp; p++)
        if (*p == sv)
            *p = Zarn_sv_mortalcopy(sv);

    if (SvTYPE(sv) < SVt_PV)
        Zarn_sv_upgrade(sv, SVt_PV);
    uint64_t est = items > 0 ? (uint64_t)delimlen * (uint64_t)(items - 1) : 0;
    if ((uint64_t)SvLEN(sv) < est + (uint64_t)items) {
        for (p = mark + 1; p <= sp; p++) {
            SV *const item = *p;
            if (item && !SvGMAGICAL(item) && !SvAMAGIC(item) && SvOK(item)) {
                STRLEN l;
                (void)SvPV_const(item, l);
                est += l;
            }
        }
        if (est + 1 < 0xFFFFFFFFu)
            (void)SvGROW(sv, (STRLEN)est + 1);
    }
    Zarn_sv_setpvn(sv, "", 0);
    SvUTF8_off(sv);
    if (ZN_tainting && SvMAGICAL(sv))
        Zarn_sv_untaint(sv);

    const bool bytes = IN_BYTES;
    /* plain byte strings throughout: their lengths summed, then one pass
     * of copies into the buffer */
    const U32 plainmask = SVf_POK | SVs_GMG | SVf_ROK | (bytes ? 0 : SVf_UTF8);
    if (!ZN_tainting && items > 0 && (SvFLAGS(delim) & plainmask) == SVf_POK
        && (SvFLAGS(sv) & (SVf_POK | SVf_THINKFIRST | SVs_GMG)) == SVf_POK) {
        uint64_t total = (uint64_t)delimlen * (uint64_t)(items - 1);
        for (p = mark + 1; p <= sp; p++) {
            if (!*p)
                continue;
            if ((SvFLAGS(*p) & plainmask) != SVf_POK)
                break;
            total += SvCUR(*p);
        }
        if (p > sp && total + 1 < 0xFFFFFFFFu) {
            char *const buf = SvGROW(sv, (STRLEN)total + 1);
            const char *const dl = SvPVX_const(delim);
            char *d = buf;
            for (p = mark + 1; p <= sp; p++) {
                if (p > mark + 1)
                    d = S_put(d, dl, delimlen);
                if (*p)
                    d = S_put(d, SvPVX_const(*p), SvCUR(*p));
            }
            *d = '\0';
            SvCUR_set(sv, (STRLEN)(d - buf));
            S_setmagic(sv);
            return;
        }
    }
    p = mark + 1;
    if (items-- > 0) {
        if (*p)
            S_join_append(sv, *p, bytes);
        p++;
    }
    for (; items > 0; items--, p++) {
        if (delimlen)
            S_join_append(sv, delim, bytes);
        if (*p)
            S_join_append(sv, *p, bytes);
    }
    S_setmagic(sv);
}

/* ---- sprintf ---- */

void Zarn_do_sprintf(SV *sv, I32 len, SV **sarg)
{
    STRLEN patlen;
    const char *const pat = SvPV_const(*sarg, patlen);
    bool do_taint = FALSE;

    SvUTF8_off(sv);
    if (DO_UTF8(*sarg))
        SvUTF8_on(sv);
    Zarn_sv_vsetpvfn(sv, pat, patlen, NULL, sarg + 1, len - 1, &do_taint);
    S_setmagic(sv);
    if (do_taint && ZN_tainting)
        Zarn_sv_taint(sv);
}

/* ---- chop and chomp ---- */

static void S_check_modifiable(SV *sv)
{
    if (SvREADONLY(sv)) {
        if (SvFAKE(sv))
            Zarn_sv_force_normal_flags(sv, 0);
        if (SvREADONLY(sv))
            Zarn_croak("%s", S_no_modify);
    }
}

void Zarn_do_chop(SV *astr, SV *sv)
{
    STRLEN len;
    char *s;

    if (SvTYPE(sv) == SVt_PVAV) {
        AV *const av = (AV *)sv;
        const I32 max = Zarn_av_len(av);
        I32 i;
        for (i = 0; i <= max; i++) {
            SV **const svp = Zarn_av_fetch(av, i, FALSE);
            if (svp && *svp != &ZN_sv_undef)
                Zarn_do_chop(astr, *svp);
        }
        return;
    }
    if (SvTYPE(sv) == SVt_PVHV) {
        HV *const hv = (HV *)sv;
        HE *entry;
        (void)Zarn_hv_iterinit(hv);
        while ((entry = Zarn_hv_iternext_flags(hv, 0)))
            Zarn_do_chop(astr, Zarn_hv_iterval(hv, entry));
        return;
    }
    S_check_modifiable(sv);
    if (ZN_encoding && !SvUTF8(sv))
        (void)Zarn_sv_recode_to_utf8(sv, ZN_encoding);

    s = SvPV(sv, len);
    if (len && !SvPOK(sv))
        s = SvPV_force_nomg(sv, len);
    if (!len) {
        Zarn_sv_setpvn(astr, "", 0);
        SvUTF8_off(astr);
    } else if (DO_UTF8(sv)) {
        STRLEN start = len - 1;
        while (start > 0 && UTF8_IS_CONTINUATION(s[start]))
            start--;
        if (Zarn_is_utf8_string((const U8 *)s + start, len - start)) {
            Zarn_sv_setpvn(astr, s + start, len - start);
            SvUTF8_on(astr);
            s[start] = '\0';
            SvCUR_set(sv, start);
            SvNIOK_off(sv);
        }
    } else {
        Zarn_sv_setpvn(astr, s + len - 1, 1);
        SvUTF8_off(astr);
        s[len - 1] = '\0';
        SvCUR_set(sv, len - 1);
        SvUTF8_off(sv);
        SvNIOK_off(sv);
    }
    S_setmagic(sv);
}

I32 Zarn_do_chomp(SV *sv)
{
    SV *const rs = ZN_rs;
    I32 count = 0;
    STRLEN len;
    char *s;

    if (!rs || !SvOK(rs))
        return 0;                           /* slurp mode */
    if (SvROK(rs) && SvIV(SvRV(rs)) > 0)
        return 0;                           /* fixed-length records */

    if (SvTYPE(sv) == SVt_PVAV) {
        AV *const av = (AV *)sv;
        const I32 max = Zarn_av_len(av);
        I32 i;
        for (i = 0; i <= max; i++) {
            SV **const svp = Zarn_av_fetch(av, i, FALSE);
            if (svp && *svp != &ZN_sv_undef)
                count += Zarn_do_chomp(*svp);
        }
        return count;
    }
    if (SvTYPE(sv) == SVt_PVHV) {
        HV *const hv = (HV *)sv;
        HE *entry;
        (void)Zarn_hv_iterinit(hv);
        while ((entry = Zarn_hv_iternext_flags(hv, 0)))
            count += Zarn_do_chomp(Zarn_hv_iterval(hv, entry));
        return count;
    }
    S_check_modifiable(sv);
    if (ZN_encoding && !SvUTF8(sv))
        (void)Zarn_sv_recode_to_utf8(sv, ZN_encoding);

    s = SvPV(sv, len);
    if (!s || !len)
        return 0;

    STRLEN rslen;
    const char *rsptr = SvPV_const(rs, rslen);
    if (rslen == 0) {
        /* paragraph mode: every trailing newline */
        if (s[len - 1] != '\n')
            return 0;
        while (len && s[len - 1] == '\n') {
            len--;
            count++;
        }
    } else {
        U8 *temp = NULL;
        STRLEN rs_charlen = SvUTF8(rs) ? Zarn_utf8_length((const U8 *)rsptr, (const U8 *)rsptr + rslen) : rslen;
        if (!SvUTF8(rs) != !SvUTF8(sv)) {
            if (SvUTF8(rs)) {
                STRLEN n = rslen;
                bool is_utf8 = TRUE;
                temp = Zarn_bytes_from_utf8((const U8 *)rsptr, &n, &is_utf8);
                if (is_utf8) {
                    /* a character above 255 ends no byte string */
                    if (temp != (const U8 *)rsptr)
                        Safefree(temp);
                    return 0;
                }
                if (temp == (const U8 *)rsptr)
                    temp = NULL;
                else
                    rsptr = (const char *)temp;
                rslen = n;
            } else if (ZN_encoding) {
                SV *const recoded = Zarn_newSVpvn_flags(rsptr, rslen, SVs_TEMP);
                (void)Zarn_sv_recode_to_utf8(recoded, ZN_encoding);
                rsptr = SvPV_nomg_const(recoded, rslen);
                rs_charlen = Zarn_utf8_length((const U8 *)rsptr, (const U8 *)rsptr + rslen);
            } else {
                STRLEN n = rslen;
                temp = Zarn_bytes_to_utf8((const U8 *)rsptr, &n);
                rsptr = (const char *)temp;
                rslen = n;
            }
        }
        bool match;
        if (rslen == 1)
            match = s[len - 1] == *rsptr;
        else
            match = len >= rslen && memEQ(s + len - rslen, rsptr, rslen);
        if (temp)
            Safefree(temp);
        if (!match)
            return 0;
        len -= rslen;
        count = rslen == 1 ? 1 : (I32)rs_charlen;
    }
    STRLEN n;
    s = SvPV_force_nomg(sv, n);
    SvCUR_set(sv, len);
    s[len] = '\0';
    SvNIOK_off(sv);
    S_setmagic(sv);
    return count;
}

/* ---- vec ---- */

/* where a field lies: its first byte, the shift inside it (widths below 8)
 * and the bytes it needs; 64 bits so that large offsets do not wrap */
static void S_vec_place(I32 offset, I32 size, uint64_t *byte, int *shift, uint64_t *need)
{
    if (size < 8) {
        *byte = (uint64_t)offset / (uint64_t)(8 / size);
        *shift = (int)(((offset % 8) * size) % 8);
        *need = *byte + 1;
    } else {
        *byte = (uint64_t)offset * (uint64_t)(size / 8);
        *shift = 0;
        *need = *byte + (uint64_t)(size / 8);
    }
}

UV Zarn_do_vecget(SV *sv, I32 offset, I32 size)
{
    STRLEN srclen;
    const U8 *s;
    uint64_t byte, need;
    int shift;

    if (offset < 0)
        return 0;
    if (size < 1 || (size & (size - 1)))
        Zarn_croak("Illegal number of bits in vec");
    if (SvUTF8(sv))
        (void)Zarn_sv_utf8_downgrade(sv, TRUE);
    s = (const U8 *)SvPV_const(sv, srclen);
    if (size > 32)
        return 0;
    S_vec_place(offset, size, &byte, &shift, &need);
    if (need > srclen) {
        UV r = 0;
        int i;
        if (size <= 8 || byte >= srclen)
            return 0;
        /* the bytes that exist, in their big-endian places */
        for (i = 0; i < size / 8; i++)
            r = (r << 8) | (byte + (uint64_t)i < srclen ? s[byte + (uint64_t)i] : 0);
        return r;
    }
    if (size < 8)
        return (UV)((s[byte] >> shift) & ((1u << size) - 1));
    if (size == 8)
        return s[byte];
    if (size == 16)
        return ((UV)s[byte] << 8) | s[byte + 1];
    return ((UV)s[byte] << 24) | ((UV)s[byte + 1] << 16) | ((UV)s[byte + 2] << 8) | s[byte + 3];
}

void Zarn_do_vecset(SV *sv)
{
    SV *const targ = LvTARG(sv);
    STRLEN targlen;
    U8 *s;
    uint64_t byte, need;
    int shift;

    if (!targ)
        return;
    s = (U8 *)SvPV_force_flags(targ, targlen, SV_GMAGIC);
    if (SvUTF8(targ)) {
        (void)Zarn_sv_utf8_downgrade(targ, TRUE);
        s = (U8 *)SvPV_force_nomg(targ, targlen);
    }
    (void)SvPOK_only(targ);
    const UV lval = SvUV_nomg(sv);
    const I32 offset = (I32)LvTARGOFF(sv);
    const I32 size = (I32)LvTARGLEN(sv);
    if (offset < 0)
        Zarn_croak("Negative offset to vec in lvalue context");
    if (size < 1 || (size & (size - 1)))
        Zarn_croak("Illegal number of bits in vec");

    S_vec_place(offset, size, &byte, &shift, &need);
    if (need > targlen) {
        if (need >= 0xFFFFFFFFu)
            Zarn_croak("Out of memory during vec in lvalue context");
        s = (U8 *)SvGROW(targ, (STRLEN)need + 1);
        memset(s + targlen, 0, (size_t)(need - targlen) + 1);
        SvCUR_set(targ, (STRLEN)need);
    }
    if (size < 8) {
        const U8 mask = (U8)((1u << size) - 1);
        s[byte] = (U8)((s[byte] & ~(mask << shift)) | ((lval & mask) << shift));
    } else if (size == 8) {
        s[byte] = (U8)lval;
    } else if (size == 16) {
        s[byte] = (U8)(lval >> 8);
        s[byte + 1] = (U8)lval;
    } else if (size == 32) {
        s[byte] = (U8)(lval >> 24);
        s[byte + 1] = (U8)(lval >> 16);
        s[byte + 2] = (U8)(lval >> 8);
        s[byte + 3] = (U8)lval;
    }
    S_setmagic(targ);
}

/* ---- transliteration ---- */

#define S_TBL ((const short *)cPVOP->op_pv)

/* the decoder flags for characters of a UTF-8 string */
static U32 S_decode_flags(void)
{
    return ckWARN(WARN_UTF8) ? 0 : 0x69;
}

/* one character of a UTF-8 string: its value and byte length (1 for a
 * malformed one, which is then taken as its first byte) */
static inline UV S_next_char(const U8 *s, const U8 *send, STRLEN *ulen, U32 flags)
{
    if (*s < 0x80) {
        *ulen = 1;
        return *s;
    }
    STRLEN n = 0;
    UV c = Zarn_utf8n_to_uvuni(s, (STRLEN)(send - s), &n, flags);
    if (n == 0 || n == (STRLEN)-1 || n > (STRLEN)(send - s)) {
        n = 1;
        c = *s;
    }
    *ulen = n;
    return c;
}

/* one character of n bytes copied from s to d (one byte, the commonest,
 * without a call); the output's next place returned */
static inline U8 *S_copy_char(U8 *d, const U8 *s, STRLEN n)
{
    if (n == 1)
        *d = *s;
    else
        Move(s, d, n, U8);
    return d + n;
}

/* the output of a table worker on a UTF-8 string: a new buffer when the
 * result may grow, else the string itself */
static U8 *S_out_start(SV *sv, U8 *s, STRLEN len, bool grows)
{
    U8 *d;
    if (!grows)
        return s;
    Newx(d, len * 2 + 1, U8);
    return d;
}

static void S_out_finish(SV *sv, U8 *dstart, U8 *d, bool grows)
{
    if (grows) {
        Zarn_sv_setpvn(sv, (const char *)dstart, (STRLEN)(d - dstart));
        Safefree(dstart);
    } else {
        *d = '\0';
        SvCUR_set(sv, (STRLEN)(d - dstart));
    }
    SvUTF8_on(sv);
}

static I32 S_do_trans_simple(SV *sv)
{
    const short *const tbl = S_TBL;
    STRLEN len;
    U8 *s = (U8 *)SvPV(sv, len);
    U8 *const send = s + len;
    I32 matches = 0;

    if (!tbl)
        Zarn_croak("panic: do_trans_simple line %d", __LINE__);
    if (!SvUTF8(sv)) {
        for (; s < send; s++) {
            const short ch = tbl[*s];
            if (ch >= 0) {
                *s = (U8)ch;
                matches++;
            }
        }
    } else {
        const bool grows = (ZN_op->op_private & OPpTRANS_GROWS) != 0;
        const U32 flags = S_decode_flags();
        U8 *const dstart = S_out_start(sv, s, len, grows);
        U8 *d = dstart;
        while (s < send) {
            STRLEN ulen;
            const UV c = S_next_char(s, send, &ulen, flags);
            short ch;
            if (c < 0x100 && (ch = tbl[c]) >= 0) {
                if (!grows && UNISKIP((UV)ch) > ulen + (STRLEN)(s - d))
                    Zarn_croak("panic: do_trans_simple line %d", __LINE__);
                d = Zarn_uvuni_to_utf8_flags(d, (UV)ch, 0);
                matches++;
            } else {
                d = S_copy_char(d, s, ulen);
            }
            s += ulen;
        }
        S_out_finish(sv, dstart, d, grows);
    }
    S_setmagic(sv);
    return matches;
}

static I32 S_do_trans_count(SV *sv)
{
    const short *const tbl = S_TBL;
    STRLEN len;
    const U8 *s = (const U8 *)SvPV(sv, len);
    const U8 *const send = s + len;
    I32 matches = 0;

    if (!tbl)
        Zarn_croak("panic: do_trans_count line %d", __LINE__);
    if (!SvUTF8(sv)) {
        for (; s < send; s++)
            if (tbl[*s] >= 0)
                matches++;
    } else {
        const bool complement = (ZN_op->op_private & OPpTRANS_COMPLEMENT) != 0;
        const U32 flags = S_decode_flags();
        while (s < send) {
            STRLEN ulen;
            const UV c = S_next_char(s, send, &ulen, flags);
            if (c < 0x100) {
                if (tbl[c] >= 0)
                    matches++;
            } else if (complement) {
                matches++;
            }
            s += ulen;
        }
    }
    return matches;
}

static I32 S_do_trans_complex(SV *sv)
{
    const short *const tbl = S_TBL;
    const U8 priv = ZN_op->op_private;
    const bool squash = (priv & OPpTRANS_SQUASH) != 0;
    STRLEN len;
    U8 *s = (U8 *)SvPV(sv, len);
    U8 *const send = s + len;
    I32 matches = 0;

    if (!tbl)
        Zarn_croak("panic: do_trans_complex line %d", __LINE__);
    if (!SvUTF8(sv)) {
        U8 *const dstart = s;
        U8 *d = s;
        U8 *p = NULL;       /* the last written replacement */
        for (; s < send; s++) {
            const short ch = tbl[*s];
            if (ch >= 0) {
                matches++;
                *d = (U8)ch;
                if (!squash || !(p && p + 1 == d && *p == (U8)ch))
                    p = d++;
            } else if (ch == -1) {
                *d++ = *s;
            } else {
                matches++;
            }
        }
        *d = '\0';
        SvCUR_set(sv, (STRLEN)(d - dstart));
    } else {
        const bool grows = (priv & OPpTRANS_GROWS) != 0;
        const bool complement = (priv & OPpTRANS_COMPLEMENT) != 0;
        const bool del = (priv & OPpTRANS_DELETE) != 0;
        const U32 flags = S_decode_flags();
        const UV n = complement && !del ? (UV)tbl[256] : 0;
        const UV none_seen = 0xfeedface;
        UV pch = none_seen;
        U8 *const dstart = S_out_start(sv, s, len, grows);
        U8 *d = dstart;
        while (s < send) {
            STRLEN ulen;
            const UV c = S_next_char(s, send, &ulen, flags);
            bool write = FALSE, copy = FALSE;
            UV r = 0;
            if (c > 0xFF) {
                if (!complement) {
                    copy = TRUE;
                } else {
                    matches++;
                    if (del)
                        pch = none_seen;
                    else {
                        r = c - 256 < n ? (UV)tbl[c + 1] : n ? (UV)tbl[256 + n] : c;
                        write = TRUE;
                    }
                }
            } else {
                const short ch = tbl[c];
                if (ch >= 0) {
                    matches++;
                    r = (UV)ch;
                    write = TRUE;
                } else if (ch == -1) {
                    copy = TRUE;
                } else {
                    matches++;
                    pch = none_seen;
                }
            }
            if (copy) {
                d = S_copy_char(d, s, ulen);
                pch = none_seen;
            } else if (write && !(squash && r == pch)) {
                if (!grows && UNISKIP(r) > ulen + (STRLEN)(s - d))
                    Zarn_croak("panic: do_trans_complex line %d", __LINE__);
                d = Zarn_uvuni_to_utf8_flags(d, r, 0);
                if (squash)
                    pch = r;
            }
            s += ulen;
        }
        S_out_finish(sv, dstart, d, grows);
    }
    S_setmagic(sv);
    return matches;
}

/* ---- the swash workers ---- */

struct S_swash_state {
    SV *rv;
    UV none, extra, final;
    bool has_final;
    U8 *copy;           /* a UTF-8 copy of a byte string, or null */
    U8 *s, *send;
    /* the swash's answers for ASCII characters, the commonest in most
     * texts, once asked: the swash does not change during one call */
    bool known[128];
    UV ascii[128];
};

static inline UV S_swash_char(struct S_swash_state *st, const U8 *s)
{
    const U8 c = *s;
    if (c < 0x80) {
        if (!st->known[c]) {
            st->ascii[c] = Zarn_swash_fetch(st->rv, s, TRUE);
            st->known[c] = true;
        }
        return st->ascii[c];
    }
    return Zarn_swash_fetch(st->rv, s, TRUE);
}

static void S_swash_begin(SV *sv, struct S_swash_state *st, bool want_final)
{
    SV *const rv = cSVOP->op_sv;
    HV *const hv = rv && SvROK(rv) && SvTYPE(SvRV(rv)) == SVt_PVHV ? (HV *)SvRV(rv) : NULL;
    SV **svp;
    STRLEN len;

    if (!hv)
        Zarn_croak("panic: transliteration without its swash");
    st->rv = rv;
    svp = Zarn_hv_fetch(hv, "NONE", 4, FALSE);
    st->none = svp ? SvUV(*svp) : 0x7fffffff;
    st->extra = st->none + 1;
    st->final = 0;
    st->has_final = FALSE;
    if (want_final) {
        svp = Zarn_hv_fetch(hv, "FINAL", 5, FALSE);
        if (svp) {
            st->final = SvUV(*svp);
            st->has_final = TRUE;
        }
    }
    st->copy = NULL;
    memset(st->known, 0, sizeof st->known);
    st->s = (U8 *)SvPV(sv, len);
    if (!SvUTF8(sv) && !Zarn_is_ascii_string(st->s, len)) {
        st->copy = Zarn_bytes_to_utf8(st->s, &len);
        st->s = st->copy;
    }
    st->send = st->s + len;
}

static STRLEN S_skip(const U8 *s, const U8 *send)
{
    const STRLEN n = UTF8SKIP(s);
    return n > (STRLEN)(send - s) ? (STRLEN)(send - s) : n;
}

/* The output of a rewriting swash worker: a growing buffer, or the
 * string (or its copy) rewritten in place. */
struct S_swash_out {
    U8 *start, *d, *dend;
    bool grows;
    STRLEN len;
};

static void S_out_begin(struct S_swash_out *o, struct S_swash_state *st)
{
    o->grows = (ZN_op->op_private & OPpTRANS_GROWS) != 0;
    o->len = (STRLEN)(st->send - st->s);
    if (o->grows) {
        Newx(o->start, o->len * 3 + 13, U8);
        o->dend = o->start + o->len * 3;
    } else {
        o->start = st->s;
        o->dend = st->send;
    }
    o->d = o->start;
}

/* after a write: grow past the end mark, or stop before the writer
 * overtakes what is still to be read */
static void S_out_check(struct S_swash_out *o, const U8 *s, const char *who)
{
    if (o->grows) {
        if (o->d > o->dend) {
            const STRLEN off = (STRLEN)(o->d - o->start);
            const STRLEN mark = (STRLEN)(o->dend - o->start) + o->len + 13;
            Renew(o->start, mark + 13, U8);
            o->d = o->start + off;
            o->dend = o->start + mark;
        }
    } else if (o->d > s) {
        Zarn_croak("panic: %s line %d", who, __LINE__);
    }
}

static void S_out_end(SV *sv, struct S_swash_out *o, struct S_swash_state *st)
{
    if (o->grows || st->copy) {
        Zarn_sv_setpvn(sv, (const char *)o->start, (STRLEN)(o->d - o->start));
        if (o->grows)
            Safefree(o->start);
        if (st->copy)
            Safefree(st->copy);
    } else {
        *o->d = '\0';
        SvCUR_set(sv, (STRLEN)(o->d - o->start));
    }
    SvUTF8_on(sv);
    S_setmagic(sv);
}

static I32 S_do_trans_simple_utf8(SV *sv)
{
    struct S_swash_state st;
    struct S_swash_out o;
    I32 matches = 0;

    S_swash_begin(sv, &st, TRUE);
    S_out_begin(&o, &st);
    U8 *s = st.s;
    while (s < st.send) {
        const STRLEN n = S_skip(s, st.send);
        const UV uv = S_swash_char(&st, s);
        if (uv < st.none) {
            s += n;
            matches++;
            o.d = Zarn_uvuni_to_utf8_flags(o.d, uv, 0);
        } else if (uv == st.none) {
            o.d = S_copy_char(o.d, s, n);
            s += n;
        } else if (uv == st.extra) {
            s += n;
            matches++;
            o.d = Zarn_uvuni_to_utf8_flags(o.d, st.final, 0);
        } else {
            s += n;
        }
        S_out_check(&o, s, "do_trans_simple_utf8");
    }
    S_out_end(sv, &o, &st);
    return matches;
}

static I32 S_do_trans_count_utf8(SV *sv)
{
    struct S_swash_state st;
    I32 matches = 0;

    S_swash_begin(sv, &st, FALSE);
    for (U8 *s = st.s; s < st.send; s += S_skip(s, st.send)) {
        const UV uv = S_swash_char(&st, s);
        if (uv < st.none || uv == st.extra)
            matches++;
    }
    if (st.copy)
        Safefree(st.copy);
    return matches;
}

static I32 S_do_trans_complex_utf8(SV *sv)
{
    struct S_swash_state st;
    struct S_swash_out o;
    const bool squash = (ZN_op->op_private & OPpTRANS_SQUASH) != 0;
    const bool del = (ZN_op->op_private & OPpTRANS_DELETE) != 0;
    const UV none_seen = 0xfeedface;
    const U32 flags = S_decode_flags();
    UV pv = none_seen;
    I32 matches = 0;

    S_swash_begin(sv, &st, TRUE);
    S_out_begin(&o, &st);
    U8 *s = st.s;
    while (s < st.send) {
        S_out_check(&o, s, "do_trans_complex_utf8");
        const STRLEN n = S_skip(s, st.send);
        const UV uv = S_swash_char(&st, s);
        if (uv < st.none) {
            matches++;
            if (!squash || uv != pv)
                o.d = Zarn_uvuni_to_utf8_flags(o.d, uv, 0);
            pv = uv;
        } else if (uv == st.none) {
            o.d = S_copy_char(o.d, s, n);
            pv = none_seen;
        } else if (uv == st.extra && !del) {
            matches++;
            if (!squash) {
                o.d = Zarn_uvuni_to_utf8_flags(o.d, st.final, 0);
            } else if (st.has_final) {
                if (st.final != pv)
                    o.d = Zarn_uvuni_to_utf8_flags(o.d, st.final, 0);
                pv = st.final;
            } else {
                STRLEN ulen;
                const UV c = S_next_char(s, st.send, &ulen, flags);
                if (c != pv)
                    o.d = Zarn_uvuni_to_utf8_flags(o.d, c, 0);
                pv = c;
            }
        } else {
            matches++;
        }
        s += n;
    }
    S_out_check(&o, s, "do_trans_complex_utf8");
    S_out_end(sv, &o, &st);
    return matches;
}

I32 Zarn_do_trans(SV *sv)
{
    const U8 priv = ZN_op->op_private;
    STRLEN len;

    if (SvREADONLY(sv) && !(priv & OPpTRANS_IDENTICAL))
        S_check_modifiable(sv);
    (void)SvPV_const(sv, len);
    if (!len)
        return 0;
    if (!(priv & OPpTRANS_IDENTICAL)) {
        /* a number is turned into its string before it is changed */
        if (!SvPOKp(sv) || SvTHINKFIRST(sv))
            (void)SvPV_force(sv, len);
        (void)SvPOK_only_UTF8(sv);
    }

    /* the modifiers alone: without the two UTF bits, the lexical-target
     * bit and the growth hint */
    const U8 w = priv & 0xac;
    const bool utf = (priv & (OPpTRANS_FROM_UTF | OPpTRANS_TO_UTF)) != 0;
    if (w == 0)
        return utf ? S_do_trans_simple_utf8(sv) : S_do_trans_simple(sv);
    if (w == OPpTRANS_IDENTICAL || w == (OPpTRANS_IDENTICAL | OPpTRANS_COMPLEMENT))
        return utf ? S_do_trans_count_utf8(sv) : S_do_trans_count(sv);
    return utf ? S_do_trans_complex_utf8(sv) : S_do_trans_complex(sv);
}

ZN_END_EXTERN_C

/* mg_vars.cpp: the get, set and length callbacks of the punctuation and
 * caret variables, of @- and @+, of uvar magic and of %^H.
 *
 * Each variable is a plain scalar whose magic record names it; the get
 * callback refreshes it from interpreter state, the set callback writes the
 * assigned value back.
 */
#include "zarn.h"
#include <grp.h>

#define S_no_modify "Modification of a read-only value attempted"

/* $/ */
ZN_START_EXTERN_C
SV *ZN_rs;
ZN_END_EXTERN_C

/* a long caret name: the control character, then this suffix */
#define S_SUFFIX_IS(lit) (namlen == (I32)sizeof(lit) && memEQ(name + 1, lit, sizeof(lit) - 1))

/* the compiled pattern of the last successful match, or none */
static REGEXP *S_curpm_rx(void)
{
    return ZN_curpm ? ZN_curpm->op_pmpattern : NULL;
}

static void S_fetch_group(SV *sv, I32 paren)
{
    REGEXP *const rx = S_curpm_rx();
    if (rx && ReANY(rx)->engine)
        ReANY(rx)->engine->numbered_buff_FETCH(rx, paren, sv);
    else
        Zarn_sv_setsv_flags(sv, &ZN_sv_undef, 0);
}

static void S_store_group(SV *sv, I32 paren)
{
    REGEXP *const rx = S_curpm_rx();
    if (rx && ReANY(rx)->engine)
        ReANY(rx)->engine->numbered_buff_STORE(rx, paren, sv);
    else if (!ZN_localizing)
        Zarn_croak("%s", S_no_modify);
}

/* IV of the assigned value: the integer slot when IOK, else converted */
static IV S_iv(SV *sv)
{
    return SvIOK(sv) ? SvIVX(sv) : Zarn_sv_2iv_flags(sv, 0);
}

static bool S_defined(SV *sv)
{
    if (SvTYPE(sv) == SVt_BIND && SvROK(sv))
        return SvOK(SvRV(sv)) != 0;
    return SvOK(sv) != 0;
}

/* the match group a name stands for; false when it is none */
static bool S_match_group(const char *name, I32 namlen, I32 *paren)
{
    switch (*name) {
    case '&': *paren = 0; return namlen == 1;
    case '`': *paren = -2; return namlen == 1;
    case '\'': *paren = -1; return namlen == 1;
    case '\015':
        if (S_SUFFIX_IS("ATCH")) { *paren = 0; return true; }
        return false;
    case '\020':
        if (S_SUFFIX_IS("REMATCH")) { *paren = -2; return true; }
        if (S_SUFFIX_IS("OSTMATCH")) { *paren = -1; return true; }
        return false;
    default:
        if (*name >= '1' && *name <= '9') {
            I32 n = 0, i;
            for (i = 0; i < namlen; i++) {
                if (!isDIGIT(name[i]))
                    return false;
                if (n > (I32_MAX - 9) / 10)
                    return false;
                n = n * 10 + (name[i] - '0');
            }
            *paren = n;
            return true;
        }
        return false;
    }
}

/* the handle's IO record, when it has one */
static IO *S_gv_io(GV *gv)
{
    if (!gv || SvTYPE(gv) != SVt_PVGV || !GvGP(gv))
        return NULL;
    return GvIOp(gv);
}

static void S_append_groups(SV *sv)
{
    int n = getgroups(0, NULL);
    if (n > 0) {
        gid_t *gary;
        int i;
        if ((size_t)n > ((size_t)-1) / sizeof(gid_t))
            Zarn_croak("%s", ZN_memory_wrap);
        Newx(gary, n, gid_t);
        n = getgroups(n, gary);
        for (i = 0; i < n; i++)
            Zarn_sv_catpvf(sv, " %ld", (long)gary[i]);
        Safefree(gary);
    }
    SvFLAGS(sv) |= SVf_IOK | SVp_IOK;
}

static void S_errno_value(SV *sv, bool with_flagstep)
{
    const int saved = errno;
    Zarn_sv_setnv(sv, (NV)saved);
    if (saved) {
        const char *msg = Zarn_strerror(saved);
        Zarn_sv_setpv(sv, msg ? msg : "");
    } else {
        Zarn_sv_setpvn(sv, "", 0);
    }
    if (with_flagstep && SvPOKp(sv))
        SvPOK_on(sv);
    errno = saved;
    {
        /* trailing white space goes: the value is the bare message */
        STRLEN len = SvCUR(sv);
        const char *p = SvPVX(sv);
        while (len && (p[len - 1] == '\t' || p[len - 1] == '\n' || p[len - 1] == '\f'
                       || p[len - 1] == '\r' || p[len - 1] == ' '))
            len--;
        SvCUR_set(sv, len);
        SvPVX(sv)[len] = '\0';
    }
    SvNV_set(sv, (NV)saved);
    SvFLAGS(sv) |= SVf_NOK | SVp_NOK;
}

static void S_warning_bits_get(SV *sv)
{
    STRLEN *const w = ZN_compiling.cop_warnings;
    if (w == pWARN_NONE) {
        Zarn_sv_setpvn(sv, "\0\0\0\0\0\0\0\0\0\0\0\0", 12);
    } else if (w == pWARN_STD) {
        if (ZN_dowarn & G_WARN_ON)
            Zarn_sv_setpvn(sv, "UUUUUUUUUUUU", 12);
        else
            Zarn_sv_setpvn(sv, "\0\0\0\0\0\0\0\0\0\0\0\0", 12);
    } else if (w == pWARN_ALL) {
        HV *const bits = Zarn_get_hv("warnings::Bits", 0);
        if (bits) {
            SV **const all = Zarn_hv_fetch(bits, "all", 3, 0);
            if (all)
                Zarn_sv_setsv_flags(sv, *all, 0);
        } else {
            Zarn_sv_setpvn(sv, "UUUUUUUUUUUU", 12);
        }
    } else {
        Zarn_sv_setpvn(sv, (const char *)(w + 1), *w);
    }
    SvFLAGS(sv) &= ~(SVf_OK | SVf_UTF8 | SVf_IVisUV);
    SvFLAGS(sv) |= SVf_POK | SVp_POK;
}

static void S_free_mask(void)
{
    if (!specialWARN(ZN_compiling.cop_warnings))
        Safefree(ZN_compiling.cop_warnings);
}

static void S_warning_bits_set(SV *sv)
{
    if (ZN_dowarn & (G_WARN_ALL_ON | G_WARN_ALL_OFF))
        return;
    if (!SvPOK(sv) && ZN_localizing) {
        Zarn_sv_setpvn(sv, "\0\0\0\0\0\0\0\0\0\0\0\0", 12);
        S_free_mask();
        ZN_compiling.cop_warnings = pWARN_NONE;
        return;
    }
    {
        STRLEN len, i;
        const char *const p = SvPV_nomg_const(sv, len);
        U8 any = 0, fatal = 0;
        for (i = 0; i < len; i++) {
            any |= (U8)p[i];
            fatal |= (U8)p[i] & 0xAA;
        }
        if (!any) {
            S_free_mask();
            ZN_compiling.cop_warnings = pWARN_NONE;
        } else if (((U8)p[0] & 1) && !fatal) {
            S_free_mask();
            ZN_compiling.cop_warnings = pWARN_ALL;
            ZN_dowarn |= G_WARN_ONCE;
        } else {
            ZN_compiling.cop_warnings
                = Zarn_new_warnings_bitfield(ZN_compiling.cop_warnings, p, len);
            if (Zarn_warnings_on_in(ZN_compiling.cop_warnings, WARN_ONCE))
                ZN_dowarn |= G_WARN_ONCE;
        }
    }
}

/* store under a key of %^H and run its set-magic, so that the entry
 * reaches the hints chain */
static void S_store_hint(const char *key, STRLEN klen, const char *val, STRLEN vlen, bool utf8)
{
    HV *const hh = GvHVn(ZN_hintgv);
    SV *const v = Zarn_newSVpvn(val, vlen);
    SV **svp;
    if (utf8)
        SvUTF8_on(v);
    svp = Zarn_hv_fetch(hh, key, (I32)klen, 1);
    if (svp) {
        Zarn_sv_setsv_flags(*svp, v, 0);
        SvSETMAGIC(*svp);
    }
    SvREFCNT_dec(v);
}

void Zarn_emulate_cop_io(const COP *c, SV *sv)
{
    const U32 hints = CopHINTS_get(c);
    if (!(hints & (HINT_LEXICAL_IO_IN | HINT_LEXICAL_IO_OUT))) {
        Zarn_sv_setsv_flags(sv, &ZN_sv_undef, 0);
        return;
    }
    Zarn_sv_setpvn(sv, "", 0);
    SvUTF8_off(sv);
    if (hints & HINT_LEXICAL_IO_IN) {
        SV *const in = Zarn_refcounted_he_fetch(c->cop_hints_hash, NULL, "open<", 5, 0, 0);
        if (in && SvOK(in))
            Zarn_sv_catsv_flags(sv, in, 0);
    }
    Zarn_sv_catpvn_flags(sv, "", 1, 0);
    if (hints & HINT_LEXICAL_IO_OUT) {
        SV *const out = Zarn_refcounted_he_fetch(c->cop_hints_hash, NULL, "open>", 5, 0, 0);
        if (out && SvOK(out))
            Zarn_sv_catsv_flags(sv, out, 0);
    }
}

static void S_open_set(SV *sv)
{
    STRLEN len;
    const char *const p = SvPV_nomg_const(sv, len);
    const char *const nul = (const char *)memchr(p, '\0', len);
    const bool utf8 = SvUTF8(sv) != 0;
    ZN_compiling.cop_hints |= HINT_LEXICAL_IO_IN | HINT_LEXICAL_IO_OUT;
    ZN_hints |= HINT_LEXICAL_IO_IN | HINT_LEXICAL_IO_OUT;
    /* output first, so that the input entry is nearer the chain's head */
    if (nul)
        S_store_hint("open>", 5, nul + 1, len - (STRLEN)(nul + 1 - p), utf8);
    else
        S_store_hint("open>", 5, "", 0, utf8);
    S_store_hint("open<", 5, p, nul ? (STRLEN)(nul - p) : len, utf8);
}

static void S_fmt_name_get(SV *sv, bool top)
{
    IO *const io = S_gv_io(ZN_defoutgv);
    const char *name;
    if (!io)
        return;
    name = top ? IoTOP_NAME(io) : IoFMT_NAME(io);
    if (name) {
        Zarn_sv_setpv(sv, name);
    } else {
        GV *const gv = GvEGV(ZN_defoutgv) ? GvEGV(ZN_defoutgv) : ZN_defoutgv;
        Zarn_sv_setpvn(sv, GvNAME(gv), GvNAMELEN(gv));
        if (top)
            Zarn_sv_catpvn_flags(sv, "_TOP", 4, 0);
    }
}

static void S_fmt_name_set(SV *sv, bool top)
{
    IO *const io = S_gv_io(ZN_defoutgv);
    STRLEN len;
    const char *s;
    GV *gv;
    if (!io)
        return;
    s = SvPV_nomg_const(sv, len);
    if (top) {
        Safefree(IoTOP_NAME(io));
        IoTOP_NAME(io) = Zarn_savepvn(s, len);
    } else {
        Safefree(IoFMT_NAME(io));
        IoFMT_NAME(io) = Zarn_savepvn(s, len);
    }
    gv = Zarn_gv_fetchsv(sv, GV_ADD, SVt_PVIO);
    if (top)
        IoTOP_GV(io) = gv;
    else
        IoFMT_GV(io) = gv;
}

static void S_check_tainting(void)
{
    if (ZN_uid && (ZN_euid != ZN_uid || ZN_egid != ZN_gid))
        ZN_tainting = TRUE;
}

static void S_set_egid_list(SV *sv)
{
    STRLEN len;
    const char *p = SvPV_nomg_const(sv, len);
    const char *const e = p + len;
    long maxgrp = sysconf(_SC_NGROUPS_MAX);
    gid_t *gary = NULL;
    I32 n = 0, room = 0;

    if (maxgrp < 0)
        maxgrp = 32;
    while (p < e && isSPACE(*p))
        p++;
    ZN_egid = (int)atol(p);
    while (n < maxgrp) {
        while (p < e && !isSPACE(*p))
            p++;
        while (p < e && isSPACE(*p))
            p++;
        if (p >= e)
            break;
        if (n == room) {
            if (room > (I32)(((size_t)I32_MAX / sizeof(gid_t)) / 2))
                Zarn_croak("%s", ZN_memory_wrap);
            room = room ? room * 2 : 8;
            Renew(gary, room, gid_t);
        }
        gary[n++] = (gid_t)atol(p);
    }
    if (n && !Zarn_ids_fixed())
        (void)setgroups((size_t)n, gary);
    Safefree(gary);
}

static void S_set_dollar0(SV *sv)
{
    STRLEN len;
    const char *s;
    I32 i;
    if (ZN_origalen <= 1 || !ZN_origargv || !ZN_origargv[0])
        return;
    if (SvPOK(sv) && !(SvFLAGS(sv) & (SVf_ROK | SVf_FAKE | SVf_READONLY))) {
        s = SvPVX(sv);
        len = SvCUR(sv);
    } else {
        s = SvPV_force_nomg(sv, len);
    }
    if (len >= ZN_origalen - 1) {
        Copy(s, ZN_origargv[0], ZN_origalen - 1, char);
    } else {
        Copy(s, ZN_origargv[0], len, char);
        ZN_origargv[0][len] = '\0';
        if (len + 1 < ZN_origalen - 1)
            memset(ZN_origargv[0] + len + 1, ' ', ZN_origalen - 1 - len - 1);
    }
    ZN_origargv[0][ZN_origalen - 1] = '\0';
    for (i = 1; i < ZN_origargc; i++)
        ZN_origargv[i] = NULL;
}

int Zarn_magic_get(SV *sv, MAGIC *mg)
{
    const char *const name = mg->mg_ptr;
    const I32 namlen = mg->mg_len;
    I32 paren;
    IO *io;

    if (!name)
        return 0;
    if (S_match_group(name, namlen, &paren)) {
        S_fetch_group(sv, paren);
        return 0;
    }
    switch (*name) {
    case '\001':   /* ^A */
        Zarn_sv_setsv_flags(sv, ZN_bodytarget ? ZN_bodytarget : &ZN_sv_undef, 0);
        break;
    case '\003':   /* ^C, ^CHILD_ERROR_NATIVE */
        if (namlen == 1)
            Zarn_sv_setiv(sv, (IV)ZN_minus_c);
        else if (S_SUFFIX_IS("HILD_ERROR_NATIVE"))
            Zarn_sv_setiv(sv, (IV)ZN_statusvalue_posix);
        break;
    case '\004':   /* ^D */
        Zarn_sv_setiv(sv, (IV)(ZN_debug & 0x03FEEFFF));
        break;
    case '\005':   /* ^E, ^ENCODING */
        if (namlen == 1)
            S_errno_value(sv, false);
        else if (S_SUFFIX_IS("NCODING"))
            Zarn_sv_setsv_flags(sv, ZN_encoding ? ZN_encoding : &ZN_sv_undef, 0);
        break;
    case '\006':   /* ^F */
        Zarn_sv_setiv(sv, (IV)ZN_maxsysfd);
        break;
    case '\010':   /* ^H */
        Zarn_sv_setiv(sv, (IV)ZN_hints);
        break;
    case '\011':   /* ^I */
        if (ZN_inplace)
            Zarn_sv_setpv(sv, ZN_inplace);
        else
            Zarn_sv_setsv_flags(sv, &ZN_sv_undef, 0);
        break;
    case '\016':   /* ^N */
    case '+': {
        REGEXP *const rx = S_curpm_rx();
        const U32 n = rx ? (*name == '+' ? ReANY(rx)->lastparen : ReANY(rx)->lastcloseparen) : 0;
        if (n)
            S_fetch_group(sv, (I32)n);
        else
            Zarn_sv_setsv_flags(sv, &ZN_sv_undef, 0);
        break;
    }
    case '\017':   /* ^O, ^OPEN */
        if (namlen == 1) {
            Zarn_sv_setpv(sv, ZN_osname);
            if (ZN_tainting)
                Zarn_sv_untaint(sv);
        } else if (S_SUFFIX_IS("PEN")) {
            Zarn_emulate_cop_io(&ZN_compiling, sv);
        }
        break;
    case '\020':   /* ^P */
        if (namlen == 1)
            Zarn_sv_setiv(sv, (IV)ZN_zarndb);
        break;
    case '\023':   /* ^S */
        if (ZN_parser && ZN_parser->lex_state != 11)
            Zarn_sv_setsv_flags(sv, &ZN_sv_undef, 0);
        else
            Zarn_sv_setiv(sv, (IV)(ZN_in_eval & ~8));   /* 8: a require, not an eval */
        break;
    case '\024':   /* ^T, ^TAINT */
        if (namlen == 1)
            Zarn_sv_setiv(sv, (IV)ZN_basetime);
        else if (S_SUFFIX_IS("AINT"))
            Zarn_sv_setiv(sv, ZN_tainting ? ((ZN_taint_warn || ZN_unsafe) ? -1 : 1) : 0);
        break;
    case '\025':   /* ^UNICODE, ^UTF8LOCALE, ^UTF8CACHE */
        if (S_SUFFIX_IS("NICODE"))
            Zarn_sv_setuv(sv, (UV)ZN_unicode);
        else if (S_SUFFIX_IS("TF8LOCALE")) {
            ZARN_NEED_LOCALE();
            Zarn_sv_setuv(sv, (UV)ZN_utf8locale);
        }
        else if (S_SUFFIX_IS("TF8CACHE"))
            Zarn_sv_setiv(sv, (IV)ZN_utf8cache);
        break;
    case '\027':   /* ^W, ^WARNING_BITS */
        if (namlen == 1)
            Zarn_sv_setiv(sv, (IV)((ZN_dowarn & G_WARN_ON) ? 1 : 0));
        else if (S_SUFFIX_IS("ARNING_BITS"))
            S_warning_bits_get(sv);
        break;
    case '!':
        S_errno_value(sv, true);
        break;
    case '%':
        if ((io = S_gv_io(ZN_defoutgv)))
            Zarn_sv_setiv(sv, (IV)IoPAGE(io));
        break;
    case '=':
        if ((io = S_gv_io(ZN_defoutgv)))
            Zarn_sv_setiv(sv, (IV)IoPAGE_LEN(io));
        break;
    case '-':
        if ((io = S_gv_io(ZN_defoutgv)))
            Zarn_sv_setiv(sv, (IV)IoLINES_LEFT(io));
        break;
    case '|':
        if ((io = S_gv_io(ZN_defoutgv)))
            Zarn_sv_setiv(sv, (IV)((IoFLAGS(io) & IOf_FLUSH) != 0));
        break;
    case '^':
        S_fmt_name_get(sv, true);
        break;
    case '~':
        S_fmt_name_get(sv, false);
        break;
    case '(':
        Zarn_sv_setiv(sv, (IV)ZN_gid);
        S_append_groups(sv);
        break;
    case ')':
        Zarn_sv_setiv(sv, (IV)ZN_egid);
        S_append_groups(sv);
        break;
    case '<':
        Zarn_sv_setiv(sv, (IV)ZN_uid);
        break;
    case '>':
        Zarn_sv_setiv(sv, (IV)ZN_euid);
        break;
    case '?':
        Zarn_sv_setiv(sv, (IV)ZN_statusvalue);
        break;
    case '.':
        if ((io = S_gv_io(ZN_last_in_gv)))
            Zarn_sv_setiv(sv, (IV)IoLINES(io));
        break;
    case '\\':
        if (ZN_ors_sv)
            Zarn_sv_copypv(sv, ZN_ors_sv);
        break;
    case '[':
        if (ZN_curcop && (CopHINTS_get(ZN_curcop) & HINT_ARYBASE_USED)) {
            SV *const base = Zarn_refcounted_he_fetch(ZN_curcop->cop_hints_hash, NULL, "$[", 2, 0, 0);
            Zarn_sv_setiv(sv, base && SvOK(base) ? SvIV_nomg(base) : 0);
        } else {
            Zarn_sv_setiv(sv, 0);
        }
        break;
    default:
        break;
    }
    return 0;
}

int Zarn_magic_set(SV *sv, MAGIC *mg)
{
    const char *const name = mg->mg_ptr;
    const I32 namlen = mg->mg_len;
    I32 paren;
    IO *io;

    if (!name)
        return 0;
    if (S_match_group(name, namlen, &paren)) {
        S_store_group(sv, paren);
        return 0;
    }
    switch (*name) {
    case '\001':   /* ^A */
        if (!ZN_bodytarget)
            ZN_bodytarget = Zarn_newSV(0);
        Zarn_sv_setsv_flags(ZN_bodytarget, sv, 0);
        break;
    case '\003':
        if (namlen == 1)
            ZN_minus_c = (bool)(S_iv(sv) & 0xFF);
        break;
    case '\004':
        ZN_debug = (U32)S_iv(sv) | 0x80000000u;
        break;
    case '\005':
        if (namlen == 1) {
            errno = (int)S_iv(sv);
        } else if (S_SUFFIX_IS("NCODING")) {
            SV *const old = ZN_encoding;
            ZN_encoding = (SvOK(sv) || SvGMAGICAL(sv)) ? Zarn_newSVsv(sv) : NULL;
            SvREFCNT_dec(old);
        }
        break;
    case '\006':
        ZN_maxsysfd = (I32)S_iv(sv);
        break;
    case '\010':
        ZN_hints = (U32)S_iv(sv);
        if (ZN_hints & HINT_LOCALE)   /* code under `use locale' follows */
            ZARN_NEED_LOCALE();
        break;
    case '\011': {
        char *const old = ZN_inplace;
        ZN_inplace = NULL;
        if (S_defined(sv)) {
            STRLEN len;
            const char *const s = SvPV_nomg_const(sv, len);
            ZN_inplace = Zarn_savepvn(s, len);
        }
        Safefree(old);
        break;
    }
    case '\017':
        if (namlen == 1) {
            Safefree(ZN_osname);
            ZN_osname = NULL;
            if (S_defined(sv)) {
                STRLEN len;
                const char *s;
                Zarn_taint_proper(NULL, "assigning to $^O");
                s = SvPV_nomg_const(sv, len);
                ZN_osname = Zarn_savepvn(s, len);
            }
        } else if (S_SUFFIX_IS("PEN")) {
            S_open_set(sv);
        }
        break;
    case '\020':
        if (namlen == 1) {
            ZN_zarndb = (U32)S_iv(sv);
            if (ZN_zarndb && !ZN_DBsingle)
                Zarn_init_debugger();
        }
        break;
    case '\024':
        if (namlen == 1)
            ZN_basetime = (time_t)S_iv(sv);
        break;
    case '\025':
        if (S_SUFFIX_IS("TF8CACHE"))
            ZN_utf8cache = (I8)Zarn_sv_2iv_flags(sv, 0);
        break;
    case '\027':
        if (namlen == 1) {
            if (!(ZN_dowarn & (G_WARN_ALL_ON | G_WARN_ALL_OFF))) {
                if (S_iv(sv))
                    ZN_dowarn |= G_WARN_ON;
                else
                    ZN_dowarn &= ~G_WARN_ON;
            }
        } else if (S_SUFFIX_IS("ARNING_BITS")) {
            S_warning_bits_set(sv);
        }
        break;
    case '!':
        if (SvIOK(sv))
            errno = (int)SvIVX(sv);
        else
            errno = S_defined(sv) ? (int)Zarn_sv_2iv_flags(sv, 0) : 0;
        break;
    case '%':
        if ((io = S_gv_io(ZN_defoutgv)))
            IoPAGE(io) = S_iv(sv);
        break;
    case '=':
        if ((io = S_gv_io(ZN_defoutgv)))
            IoPAGE_LEN(io) = S_iv(sv);
        break;
    case '-':
        if ((io = S_gv_io(ZN_defoutgv))) {
            const IV v = S_iv(sv);
            IoLINES_LEFT(io) = v < 0 ? 0 : v;
        }
        break;
    case '|':
        if ((io = S_gv_io(ZN_defoutgv))) {
            if (S_iv(sv) == 0) {
                IoFLAGS(io) &= ~IOf_FLUSH;
            } else if (!(IoFLAGS(io) & IOf_FLUSH)) {
                if (IoOFP(io))
                    (void)Zarn_ZarnIO_flush(IoOFP(io));
                IoFLAGS(io) |= IOf_FLUSH;
            }
        }
        break;
    case '^':
        S_fmt_name_set(sv, true);
        break;
    case '~':
        S_fmt_name_set(sv, false);
        break;
    case '<':
        ZN_uid = (int)S_iv(sv);
        if (ZN_delaymagic) {
            ZN_delaymagic |= DM_RUID;
            break;
        }
        if (!Zarn_ids_fixed())
            (void)setreuid((uid_t)ZN_uid, (uid_t)-1);
        ZN_uid = (int)getuid();
        S_check_tainting();
        break;
    case '>':
        ZN_euid = (int)S_iv(sv);
        if (ZN_delaymagic) {
            ZN_delaymagic |= DM_EUID;
            break;
        }
        if (!Zarn_ids_fixed())
            (void)seteuid((uid_t)ZN_euid);
        ZN_euid = (int)geteuid();
        S_check_tainting();
        break;
    case '(':
        ZN_gid = (int)S_iv(sv);
        if (ZN_delaymagic) {
            ZN_delaymagic |= DM_RGID;
            break;
        }
        if (!Zarn_ids_fixed())
            (void)setregid((gid_t)ZN_gid, (gid_t)-1);
        ZN_gid = (int)getgid();
        S_check_tainting();
        break;
    case ')':
        S_set_egid_list(sv);
        if (ZN_delaymagic) {
            ZN_delaymagic |= DM_EGID;
            break;
        }
        if (!Zarn_ids_fixed())
            (void)setegid((gid_t)ZN_egid);
        ZN_egid = (int)getegid();
        S_check_tainting();
        break;
    case '?': {
        const IV v = S_iv(sv);
        ZN_statusvalue = (I32)(v == -1 ? -1 : (v & 0xFFFF));
        break;
    }
    case '.':
        if (ZN_localizing == 1) {
            Zarn_save_sptr((SV **)&ZN_last_in_gv);
        } else if (ZN_localizing == 2) {
            /* restored by the save entry */
        } else if (S_defined(sv) && (io = S_gv_io(ZN_last_in_gv))) {
            IoLINES(io) = S_iv(sv);
        }
        break;
    case '/': {
        SV *const old = ZN_rs;
        ZN_rs = Zarn_newSVsv(sv);
        SvREFCNT_dec(old);
        break;
    }
    case '\\': {
        SV *const old = ZN_ors_sv;
        ZN_ors_sv = (S_defined(sv) || SvGMAGICAL(sv)) ? Zarn_newSVsv(sv) : NULL;
        SvREFCNT_dec(old);
        break;
    }
    case '[': {
        const IV base = S_iv(sv);
        if (base || (CopHINTS_get(&ZN_compiling) & HINT_ARYBASE_USED)) {
            HV *const hh = GvHVn(ZN_hintgv);
            SV **svp;
            ZN_compiling.cop_hints |= HINT_ARYBASE_USED;
            svp = Zarn_hv_fetch(hh, "$[", 2, 1);
            if (svp) {
                Zarn_sv_setiv(*svp, base);
                SvSETMAGIC(*svp);
            }
            ZN_hints |= HINT_ARYBASE_USED;
        }
        break;
    }
    case '0':
        S_set_dollar0(sv);
        break;
    default:
        break;
    }
    return 0;
}

U32 Zarn_magic_len(SV *sv, MAGIC *mg)
{
    const char *const name = mg->mg_ptr;
    I32 paren;

    if (name && S_match_group(name, mg->mg_len, &paren)) {
        REGEXP *const rx = S_curpm_rx();
        if (rx && ReANY(rx)->engine) {
            const I32 len = ReANY(rx)->engine->numbered_buff_LENGTH(rx, sv, paren);
            if (len < 0)
                Zarn_croak("panic: magic_len: %ld", (long)len);
            return (U32)len;
        }
        if (Zarn_ckwarn(packWARN(WARN_UNINITIALIZED)))
            Zarn_report_uninit(sv);
        return 0;
    }
    if (name && (*name == '+' || *name == '\016') && mg->mg_len == 1) {
        REGEXP *const rx = S_curpm_rx();
        const U32 n = rx ? (*name == '+' ? ReANY(rx)->lastparen : ReANY(rx)->lastcloseparen) : 0;
        if (n) {
            const I32 len = ReANY(rx)->engine->numbered_buff_LENGTH(rx, sv, (I32)n);
            if (len < 0)
                Zarn_croak("panic: magic_len: %ld", (long)len);
            return (U32)len;
        }
        return 0;
    }
    Zarn_magic_get(sv, mg);
    if (!SvPOK(sv) && SvNIOK(sv)) {
        STRLEN len;
        (void)Zarn_sv_2pv_flags(sv, &len, SV_GMAGIC);
    }
    return SvPOK(sv) ? (U32)SvCUR(sv) : 0;
}

/* ---- @- and @+ ---- */

U32 Zarn_magic_regdata_cnt(SV *sv, MAGIC *mg)
{
    REGEXP *const rx = S_curpm_rx();
    (void)sv;
    if (!rx)
        return (U32)-1;
    if (mg->mg_obj)
        return ReANY(rx)->nparens;
    {
        I32 paren;
        const struct regexp *const r = ReANY(rx);
        for (paren = (I32)r->lastparen; paren >= 0; paren--)
            if (r->offs[paren].start != -1 && r->offs[paren].end != -1)
                return (U32)paren;
    }
    return (U32)-1;
}

int Zarn_magic_regdatum_get(SV *sv, MAGIC *mg)
{
    REGEXP *const rx = S_curpm_rx();
    if (rx) {
        const struct regexp *const r = ReANY(rx);
        const I32 paren = mg->mg_len;
        if (paren >= 0 && (U32)paren <= r->nparens
            && r->offs[paren].start != -1 && r->offs[paren].end != -1) {
            I32 i = mg->mg_obj ? r->offs[paren].end : r->offs[paren].start;
            if (i > 0 && (r->extflags & RXf_MATCH_UTF8) && r->subbeg)
                i = (I32)Zarn_utf8_length((const U8 *)r->subbeg, (const U8 *)r->subbeg + i);
            Zarn_sv_setiv(sv, i);
        }
    }
    return 0;
}

int Zarn_magic_regdatum_set(SV *sv, MAGIC *mg)
{
    (void)sv; (void)mg;
    Zarn_croak("%s", S_no_modify);
    return 0;
}

/* ---- uvar ---- */

int Zarn_magic_getuvar(SV *sv, MAGIC *mg)
{
    const struct ufuncs *const uf = (const struct ufuncs *)mg->mg_ptr;
    if (uf && uf->uf_val)
        (void)uf->uf_val(uf->uf_index, sv);
    return 0;
}

int Zarn_magic_setuvar(SV *sv, MAGIC *mg)
{
    const struct ufuncs *const uf = (const struct ufuncs *)mg->mg_ptr;
    if (uf && uf->uf_set)
        (void)uf->uf_set(uf->uf_index, sv);
    return 0;
}

/* ---- %^H ---- */

static SV *S_hint_key(const MAGIC *mg)
{
    if (mg->mg_len == HEf_SVKEY)
        return (SV *)mg->mg_ptr;
    return Zarn_sv_2mortal(Zarn_newSVpvn(mg->mg_ptr, mg->mg_len > 0 ? (STRLEN)mg->mg_len : 0));
}

int Zarn_magic_sethint(SV *sv, MAGIC *mg)
{
    SV *const key = S_hint_key(mg);
    ZN_hints |= HINT_LOCALIZE_HH;
    ZN_compiling.cop_hints_hash = Zarn_refcounted_he_new(ZN_compiling.cop_hints_hash, key, sv);
    return 0;
}

int Zarn_magic_clearhint(SV *sv, MAGIC *mg)
{
    SV *const key = S_hint_key(mg);
    (void)sv;
    ZN_hints |= HINT_LOCALIZE_HH;
    ZN_compiling.cop_hints_hash
        = Zarn_refcounted_he_new(ZN_compiling.cop_hints_hash, key, &ZN_sv_placeholder);
    return 0;
}

int Zarn_magic_clearhints(SV *sv, MAGIC *mg)
{
    (void)sv; (void)mg;
    if (ZN_compiling.cop_hints_hash) {
        Zarn_refcounted_he_free(ZN_compiling.cop_hints_hash);
        ZN_compiling.cop_hints_hash = NULL;
    }
    return 0;
}

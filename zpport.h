/* zpport.h: the portability layer for extension sources.
 *
 * Extensions include it after zarn.h to reach the interpreter's extension
 * interface under one stable set of short names.  Names the core already
 * gives are used as they are; every definition here is guarded, so a core
 * header that grows one of them later wins.
 *
 * The parser variables (ZN_expect, ZN_bufptr, ...) are fields of the active
 * parser record.  Outside compilation there is none; what an access does
 * then is chosen per unit by ZPPORT_PARSER_MODE, set before the include:
 *   ZPPORT_PARSER_DUMMY (default)  a zero-filled record of the unit's own
 *   ZPPORT_PARSER_PANIC            croak "panic: ZN_parser == NULL in f:l"
 *   ZPPORT_PARSER_WARN             warn, then the unit's own record
 */
#ifndef ZARN_ZPPORT_H
#define ZARN_ZPPORT_H

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

ZN_START_EXTERN_C

/* ---- context macros: one interpreter per process, so all are empty ---- */
#ifndef pTHX
#  define pTHX void
#  define pTHX_
#  define aTHX
#  define aTHX_
#  define dTHX     dNOOP
#  define dTHXa(a) dNOOP
#  define dTHXoa(a) dNOOP
#  define aTHXR
#  define aTHXR_
#  define dTHR     dNOOP
#endif
#ifndef dNOOP
#  define dNOOP (void)0
#endif
#ifndef NOOP
#  define NOOP (void)0
#endif

/* ---- integer types ---- */
#ifndef IVTYPE
#  define IVTYPE I32
#endif
#ifndef UVTYPE
#  define UVTYPE U32
#endif
#ifndef ZARN_ABS
#  define ZARN_ABS(x) ((x) < 0 ? -(x) : (x))
#endif

/* ---- bounded string copies ----
 * The C library here has no strlcpy/strlcat: these give their results (the
 * length of the string they tried to make) and never write past size. */
static inline size_t Zarn_my_strlcpy(char *dst, const char *src, size_t size)
{
    size_t len = strlen(src);
    if (size) {
        size_t n = len < size - 1 ? len : size - 1;
        memcpy(dst, src, n);
        dst[n] = '\0';
    }
    return len;
}

static inline size_t Zarn_my_strlcat(char *dst, const char *src, size_t size)
{
    size_t dlen = strnlen(dst, size);
    size_t slen = strlen(src);
    if (dlen < size) {
        size_t room = size - dlen - 1;
        size_t n = slen < room ? slen : room;
        memcpy(dst + dlen, src, n);
        dst[dlen + n] = '\0';
    }
    return dlen + slen;
}
#ifndef my_strlcpy
#  define my_strlcpy Zarn_my_strlcpy
#endif
#ifndef my_strlcat
#  define my_strlcat Zarn_my_strlcat
#endif
#ifndef HAS_STRLCPY
#  define strlcpy Zarn_my_strlcpy
#  define strlcat Zarn_my_strlcat
#endif

/* sprintf that returns the length written whatever the C library says */
static inline int Zarn_my_sprintf(char *buffer, const char *pat, ...)
{
    va_list args;
    int n;
    va_start(args, pat);
    n = vsprintf(buffer, pat, args);
    va_end(args);
    return n < 0 ? (int)strlen(buffer) : n;
}
#ifndef my_sprintf
#  define my_sprintf Zarn_my_sprintf
#endif
#ifndef my_snprintf
#  define my_snprintf Zarn_my_snprintf
#endif

/* ---- string buffer accessors: test the flags in place, convert only when
 * they say so ---- */
#ifndef SvPV_flags_const_nolen
#  define SvPV_flags_const_nolen(sv, flags) \
     ((const char *)SvPV_nolen_flags(sv, (flags) | SV_CONST_RETURN))
#endif
#ifndef SvPV_flags_mutable
#  define SvPV_flags_mutable(sv, lp, flags) SvPV_flags(sv, lp, (flags) | SV_MUTABLE_RETURN)
#endif
#ifndef SvPV_force_flags_nolen
#  define SvPV_force_flags_nolen(sv, flags) Zarn_SvPV_force_nolen_inline(sv, flags)
#endif
#ifndef SvPV_force_flags_mutable
#  define SvPV_force_flags_mutable(sv, lp, flags) \
     SvPV_force_flags(sv, lp, (flags) | SV_MUTABLE_RETURN)
#endif
#ifndef SvPV_force_mutable
#  define SvPV_force_mutable(sv, lp) SvPV_force_flags_mutable(sv, lp, SV_GMAGIC)
#endif
#ifndef SvPV_force_nomg_nolen
#  define SvPV_force_nomg_nolen(sv) SvPV_force_flags_nolen(sv, 0)
#endif
#ifndef SvPV_nomg_const_nolen
#  define SvPV_nomg_const_nolen(sv) SvPV_flags_const_nolen(sv, 0)
#endif

/* ---- value creation, hashes by literal key ---- */
#ifndef SVs_TEMP
#  define SVs_TEMP 0x00080000
#endif
#ifndef newSVpvn_flags
#  define newSVpvn_flags(s, len, flags) Zarn_newSVpvn_flags(s, len, flags)
#endif
#ifndef hv_fetchs
#  define hv_fetchs(hv, key, lval) \
     ((SV **)Zarn_hv_common((hv), NULL, ("" key ""), sizeof(key) - 1, 0, \
                            (lval) ? (HV_ACT_WANT_SVP | HV_ACT_LVALUE) : HV_ACT_WANT_SVP, \
                            NULL, 0))
#endif
#ifndef hv_stores
#  define hv_stores(hv, key, val) \
     ((SV **)Zarn_hv_common((hv), NULL, ("" key ""), sizeof(key) - 1, 0, \
                            (HV_ACT_WANT_SVP | HV_ACT_STORE), (val), 0))
#endif

/* ---- native subs ---- */
#ifndef ix
#  define dXSI32_ix dXSI32
#endif
#ifndef mPUSHs
#  define mPUSHs(s) PUSHs(Zarn_sv_2mortal(s))
#endif
#ifndef mXPUSHs
#  define mXPUSHs(s) XPUSHs(Zarn_sv_2mortal(s))
#endif
#ifndef mPUSHp
#  define mPUSHp(p, l) PUSHs(Zarn_newSVpvn_flags((p), (l), SVs_TEMP))
#endif
#ifndef mXPUSHp
#  define mXPUSHp(p, l) do { EXTEND(sp, 1); mPUSHp(p, l); } while (0)
#endif
#ifndef mPUSHn
#  define mPUSHn(n) do { SV *zp_m_ = Zarn_sv_newmortal(); Zarn_sv_setnv(zp_m_, (NV)(n)); \
                         PUSHs(zp_m_); } while (0)
#endif
#ifndef mXPUSHn
#  define mXPUSHn(n) do { EXTEND(sp, 1); mPUSHn(n); } while (0)
#endif
#ifndef mPUSHu
#  define mPUSHu(u) do { SV *zp_m_ = Zarn_sv_newmortal(); Zarn_sv_setuv(zp_m_, (UV)(u)); \
                         PUSHs(zp_m_); } while (0)
#endif
#ifndef mXPUSHu
#  define mXPUSHu(u) do { EXTEND(sp, 1); mPUSHu(u); } while (0)
#endif
#ifndef croak_xs_usage
#  define croak_xs_usage Zarn_croak_xs_usage
#endif

/* ---- special variables and statements ---- */
#ifndef DEFSV
#  define DEFSV GvSVn(ZN_defgv)
#endif
#ifndef DEFSV_set
#  define DEFSV_set(sv) (GvSV(ZN_defgv) = (sv))
#endif
#ifndef SAVE_DEFSV
#  define SAVE_DEFSV Zarn_save_sptr(&GvSV(ZN_defgv))
#endif
#ifndef ERRSV
#  define ERRSV GvSVn(ZN_errgv)
#endif
#ifndef dUNDERBAR
#  define dUNDERBAR PADOFFSET padoff_du = Zarn_find_rundefsvoffset()
#endif
#ifndef UNDERBAR
#  define UNDERBAR \
     ((padoff_du == NOT_IN_PAD \
       || (PAD_COMPNAME_FLAGS_isOUR(padoff_du))) ? DEFSV : ZN_curpad[padoff_du])
#endif
#ifndef PAD_COMPNAME_FLAGS_isOUR
#  define PAD_COMPNAME_FLAGS_isOUR(po) \
     ((SvFLAGS(*Zarn_av_fetch(ZN_comppad_name, (I32)(po), FALSE)) & 0x40040000u) == 0x40040000u)
#endif
#ifndef NOT_IN_PAD
#  define NOT_IN_PAD ((PADOFFSET)-1)
#endif
#ifndef CopSTASHPV
#  define CopSTASHPV(c) (CopSTASH(c) ? HvNAME_get(CopSTASH(c)) : (char *)0)
#endif

/* ---- per-module context: a plain static record ---- */
#ifndef START_MY_CXT
#  define START_MY_CXT     static my_cxt_t my_cxt;
#  define dMY_CXT_SV       dNOOP
#  define dMY_CXT          dNOOP
#  define MY_CXT_INIT      NOOP
#  define MY_CXT_CLONE     NOOP
#  define MY_CXT           my_cxt
#  define pMY_CXT          void
#  define pMY_CXT_
#  define aMY_CXT
#  define aMY_CXT_
#  define _pMY_CXT
#  define _aMY_CXT
#endif

/* ---- call-in and module loading ---- */
#ifndef call_sv
#  define call_sv     Zarn_call_sv
#  define call_pv     Zarn_call_pv
#  define call_method Zarn_call_method
#  define call_argv   Zarn_call_argv
#  define eval_sv     Zarn_eval_sv
#  define eval_pv     Zarn_eval_pv
#  define load_module Zarn_load_module
#endif
#ifndef ZARN_LOADMOD_DENY
#  define ZARN_LOADMOD_DENY      0x1
#  define ZARN_LOADMOD_NOIMPORT  0x2
#  define ZARN_LOADMOD_IMPORT_OPS 0x4
#endif

/* ---- setters that run set-magic, formatted text, warnings ----
 * The core has no _nocontext spellings: they are the plain functions. */
#ifndef sv_setiv_mg
#  define sv_setiv_mg  Zarn_sv_setiv_mg
#  define sv_setnv_mg  Zarn_sv_setnv_mg
#  define sv_setuv_mg  Zarn_sv_setuv_mg
#  define sv_setpv_mg  Zarn_sv_setpv_mg
#  define sv_setpvn_mg Zarn_sv_setpvn_mg
#  define sv_setsv_mg  Zarn_sv_setsv_mg
#  define sv_catpv_mg  Zarn_sv_catpv_mg
#  define sv_catpvn_mg(sv, p, l) Zarn_sv_catpvn_flags(sv, p, l, SV_GMAGIC | SV_SMAGIC)
#  define sv_catsv_mg(d, s)      Zarn_sv_catsv_flags(d, s, SV_GMAGIC | SV_SMAGIC)
#  define sv_usepvn_mg(sv, p, l) Zarn_sv_usepvn_flags(sv, p, l, SV_SMAGIC)
#endif
#ifndef SV_SMAGIC
#  define SV_SMAGIC 128
#endif
#ifndef vnewSVpvf
#  define vnewSVpvf  Zarn_vnewSVpvf
#  define sv_vcatpvf Zarn_sv_vcatpvf
#  define sv_vsetpvf Zarn_sv_vsetpvf
#  define sv_catpvf_mg Zarn_sv_catpvf_mg
#  define sv_setpvf_mg Zarn_sv_setpvf_mg
#  define sv_vcatpvf_mg Zarn_sv_vcatpvf_mg
#  define sv_vsetpvf_mg Zarn_sv_vsetpvf_mg
#  define Zarn_sv_catpvf_mg_nocontext Zarn_sv_catpvf_mg
#  define Zarn_sv_setpvf_mg_nocontext Zarn_sv_setpvf_mg
#  define sv_catpvf_mg_nocontext Zarn_sv_catpvf_mg
#  define sv_setpvf_mg_nocontext Zarn_sv_setpvf_mg
#  define Zarn_sv_catpvf_nocontext Zarn_sv_catpvf
#  define Zarn_sv_setpvf_nocontext Zarn_sv_setpvf
#  define Zarn_newSVpvf_nocontext Zarn_newSVpvf
#  define Zarn_croak_nocontext Zarn_croak
#  define Zarn_warn_nocontext Zarn_warn
#  define Zarn_warner_nocontext Zarn_warner
#  define Zarn_form_nocontext Zarn_form
#endif
#ifndef warner
#  define warner  Zarn_warner
#  define vwarner Zarn_vwarner
#endif

/* ---- display ---- */
#ifndef pv_pretty
#  define pv_pretty  Zarn_pv_pretty
#  define pv_display Zarn_pv_display
#  define pv_escape  Zarn_pv_escape
#endif

/* ---- number parsers ---- */
#ifndef grok_bin
#  define grok_bin Zarn_grok_bin
#  define grok_hex Zarn_grok_hex
#  define grok_oct Zarn_grok_oct
#endif
#ifndef ZARN_SCAN_ALLOW_UNDERSCORES
#  define ZARN_SCAN_ALLOW_UNDERSCORES SCAN_UNDERSCORES
#  define ZARN_SCAN_DISALLOW_PREFIX   SCAN_NO_PREFIX
#  define ZARN_SCAN_SILENT_ILLDIGIT   SCAN_QUIET_BAD_DIGIT
#  define ZARN_SCAN_GREATER_THAN_UV_MAX SCAN_ABOVE_UV_MAX
#endif

/* ---- magic ---- */
#ifndef SvVSTRING_mg
#  define SvVSTRING_mg(sv) (SvMAGICAL(sv) ? Zarn_mg_find(sv, 'V') : (MAGIC *)0)
#endif
/* The name pointer is kept as given only with a length of 0. */
#ifndef sv_magic_portable
#  define sv_magic_portable(sv, obj, how, name, namlen) \
     Zarn_sv_magic(sv, obj, how, name, namlen)
#endif

/* ---- parser variables ---- */
#define ZPPORT_PARSER_DUMMY 0
#define ZPPORT_PARSER_PANIC 1
#define ZPPORT_PARSER_WARN  2
#ifndef ZPPORT_PARSER_MODE
#  define ZPPORT_PARSER_MODE ZPPORT_PARSER_DUMMY
#endif

#if ZPPORT_PARSER_MODE != ZPPORT_PARSER_PANIC
/* one per unit: the fields written are only ever the ones just read */
static parser_state Zarn_zpport_dummy_parser;
#endif

static inline parser_state *Zarn_zpport_parser(const char *var, const char *file, int line)
{
    if (ZN_parser)
        return ZN_parser;
#if ZPPORT_PARSER_MODE == ZPPORT_PARSER_PANIC
    (void)var;
    Zarn_croak("panic: ZN_parser == NULL in %s:%d", file, line);
#else
#  if ZPPORT_PARSER_MODE == ZPPORT_PARSER_WARN
    Zarn_warn("warning: dummy %s used in %s:%d", var, file, line);
#  else
    (void)var; (void)file; (void)line;
#  endif
    return &Zarn_zpport_dummy_parser;
#endif
}
#define ZPPORT_PARSER_FIELD(var, field) \
    (Zarn_zpport_parser(var, __FILE__, __LINE__)->field)

#undef ZN_bufptr
#undef ZN_tokenbuf
#define ZN_expect         ZPPORT_PARSER_FIELD("ZN_expect", expecting)
#define ZN_copline        ZPPORT_PARSER_FIELD("ZN_copline", statement_line)
#define ZN_rsfp           ZPPORT_PARSER_FIELD("ZN_rsfp", source_handle)
#define ZN_rsfp_filters   ZPPORT_PARSER_FIELD("ZN_rsfp_filters", source_filters)
#define ZN_linestr        ZPPORT_PARSER_FIELD("ZN_linestr", line_buffer)
#define ZN_bufptr         ZPPORT_PARSER_FIELD("ZN_bufptr", bufptr)
#define ZN_bufend         ZPPORT_PARSER_FIELD("ZN_bufend", buffer_end)
#define ZN_lex_state      ZPPORT_PARSER_FIELD("ZN_lex_state", lex_state)
#define ZN_lex_stuff      ZPPORT_PARSER_FIELD("ZN_lex_stuff", quote_text)
#define ZN_error_count    ZPPORT_PARSER_FIELD("ZN_error_count", syntax_error_count)
#define ZN_in_my          ZPPORT_PARSER_FIELD("ZN_in_my", declarator)
#define ZN_in_my_stash    ZPPORT_PARSER_FIELD("ZN_in_my_stash", declared_class)
#define ZN_tokenbuf       ZPPORT_PARSER_FIELD("ZN_tokenbuf", tokenbuf)

ZN_END_EXTERN_C

#endif /* ZARN_ZPPORT_H */

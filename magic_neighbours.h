/* magic_neighbours.h: functions and globals of other areas that the magic,
 * glob, reference, locale and taint code calls.
 *
 * Provided by another area.  Included only by this area's sources; each
 * group stands aside once the owner's header exists.  magic_neighbours.cpp
 * holds weak stand-ins so that the core links before the owners land.
 */
#ifndef ZARN_MAGIC_NEIGHBOURS_H
#define ZARN_MAGIC_NEIGHBOURS_H

ZN_START_EXTERN_C

#if !__has_include("warnings.h")
void Zarn_ck_warner(U32 err, const char *pat, ...);
void Zarn_ck_warner_d(U32 err, const char *pat, ...);
SV *Zarn_mess(const char *pat, ...);
#endif
#ifndef packWARN
#  define packWARN(a)          ((U32)(a))
#  define packWARN2(a, b)      ((U32)(a) | ((U32)(b) << 8))
#endif
#ifndef WARN_DEPRECATED
#  define WARN_DEPRECATED 2
#  define WARN_MISC       12
#  define WARN_ONCE       14
#  define WARN_REDEFINE   19
#  define WARN_SYNTAX     28
#  define WARN_TAINT      39
#endif

#if !__has_include("av.h")
void Zarn_av_push(AV *av, SV *val);
#endif

#if !__has_include("hv.h")
void Zarn_hv_name_set(HV *hv, const char *name, U32 len, U32 flags);
AV **Zarn_hv_backreferences_p(HV *hv);
void Zarn_mro_isa_changed_in(HV *stash);
#endif

#if !__has_include("utf8.h")
STRLEN Zarn_utf8_length(const U8 *s, const U8 *e);
extern const U8 ZN_utf8skip[];
#endif

/* compiler, method lookup, modules, versions, messages of other areas */
void Zarn_qerror(SV *err);
CV *Zarn_newCONSTSUB(HV *stash, const char *name, SV *sv);
I32 Zarn_start_subparse(I32 is_format, U32 flags);
GV *Zarn_gv_fetchmethod_autoload(HV *stash, const char *name, I32 autoload);
void Zarn_load_module(U32 flags, SV *name, SV *ver, ...);
SV *Zarn_upg_version(SV *ver, bool qv);
SV *Zarn_vnumify(SV *vs);
SV *Zarn_new_version(SV *ver);
SV *Zarn_cv_const_sv(const CV *cv);
void Zarn_cv_ckproto_len(const CV *cv, const GV *gv, const char *p, STRLEN len);
I32 Zarn_parse_unicode_opts(const char **popt);
int Zarn_Gv_AMupdate(HV *stash, bool destructing);

#ifndef ZARN_LOADMOD_NOIMPORT
#  define ZARN_LOADMOD_NOIMPORT 0x2
#endif
#ifndef HINT_BYTES
#  define HINT_BYTES        0x00000008
#endif
#ifndef HINT_LOCALE
#  define HINT_LOCALE       0x00000004
#endif
#ifndef HINT_STRICT_VARS
#  define HINT_STRICT_VARS  0x00000400
#endif
#ifndef HINT_UTF8
#  define HINT_UTF8         0x00800000
#endif

/* globals of other areas (weak definitions in magic_neighbours.cpp) */
extern COP ZN_compiling;
extern HV *ZN_curstash;
extern CV *ZN_compcv;
extern SV *ZN_patchlevel;
extern const char *ZN_chopset;
extern U32 ZN_zarndb;
extern I32 *ZN_screamfirst;
extern I32 *ZN_screamnext;
extern GV *ZN_envgv;
extern I32 ZN_amagic_generation;
extern int ZN_uid, ZN_euid, ZN_gid, ZN_egid;
extern const char *const ZN_sig_name[];

ZN_END_EXTERN_C

#endif /* ZARN_MAGIC_NEIGHBOURS_H */

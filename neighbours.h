/* neighbours.h: functions of other areas that the value layer, the stacks
 * and the memory wrappers call.
 *
 * Provided by another area.  Each group stands aside as soon as the owning
 * header exists, so the owner's declaration is the one in force.
 * neighbours.cpp gives a weak stand-in for each, enough for the value layer
 * to run alone; the real definitions override them as they land.
 */
#ifndef ZARN_NEIGHBOURS_H
#define ZARN_NEIGHBOURS_H

ZN_START_EXTERN_C

/* messages: universal forms, safe to repeat beside the owner's */
ZN_NORETURN void Zarn_croak(const char *pat, ...);
ZN_NORETURN void Zarn_die(const char *pat, ...);
ZN_NORETURN void Zarn_my_exit(U32 status);
void Zarn_warn(const char *pat, ...);

#if !__has_include("warnings.h")
void Zarn_warner(U32 err, const char *pat, ...);
bool Zarn_ckwarn(U32 w);
bool Zarn_ckwarn_d(U32 w);
#endif
#ifndef WARN_INTERNAL
#  define WARN_INTERNAL 24
#endif

#if !__has_include("av.h")
AV *Zarn_newAV(void);
void Zarn_av_extend(AV *av, I32 key);
SV **Zarn_av_fetch(AV *av, I32 key, I32 lval);
void Zarn_av_clear(AV *av);
void Zarn_av_undef(AV *av);
SV *Zarn_av_delete(AV *av, I32 key, I32 flags);
void Zarn_av_reify(AV *av);
#endif

#if !__has_include("hv.h")
struct refcounted_he;
HV *Zarn_newHV(void);
void *Zarn_hv_common(HV *hv, SV *keysv, const char *key, STRLEN klen, int flags, int action, SV *val, U32 hash);
void *Zarn_hv_common_key_len(HV *hv, const char *key, I32 klen_i32, const int action, SV *val, const U32 hash);
void Zarn_hv_clear(HV *hv);
void Zarn_hv_undef(HV *hv);
void Zarn_hv_kill_backrefs(HV *hv);
HEK *Zarn_share_hek(const char *str, I32 len, U32 hash);
void Zarn_unshare_hek(HEK *hek);
HV *Zarn_hv_copy_hints_hv(HV *ohv);
void Zarn_refcounted_he_free(struct refcounted_he *he);
struct refcounted_he *Zarn_refcounted_he_new(struct refcounted_he *parent, SV *key, SV *value);
#endif
#ifndef HV_ACT_NO_UVAR
#  define HV_ACT_NO_UVAR   0x01
#  define HV_ACT_STORE     0x04
#  define HV_ACT_EXISTS    0x08
#  define HV_ACT_LVALUE    0x10
#  define HV_ACT_WANT_SVP  0x20
#  define HV_ACT_DELETE    0x40
#endif
#ifndef G_DISCARD
#  define G_DISCARD 0x4
#endif

#if !__has_include("utf8.h")
U8 *Zarn_bytes_to_utf8(const U8 *s, STRLEN *len);
U8 *Zarn_bytes_from_utf8(const U8 *s, STRLEN *len, bool *is_utf8);
#endif

#if !__has_include("gv.h")
HV *Zarn_gv_stashpvn(const char *name, U32 namelen, I32 flags);
GV *Zarn_gv_add_by_type(GV *gv, svtype type);
GP *Zarn_newGP(GV *gv);
GP *Zarn_gp_ref(GP *gp);
void Zarn_gp_free(GV *gv);
#endif
void Zarn_mro_method_changed_in(HV *stash);

#if !__has_include("mg.h")
int Zarn_mg_get(SV *sv);
int Zarn_mg_set(SV *sv);
int Zarn_mg_free(SV *sv);
void Zarn_mg_localize(SV *sv, SV *nsv, bool setmagic);
#endif

#if !__has_include("zarnio.h")
ZarnIO *Zarn_ZarnIO_stdin(void);
ZarnIO *Zarn_ZarnIO_stdout(void);
ZarnIO *Zarn_ZarnIO_stderr(void);
int Zarn_ZarnIO_fileno(ZarnIO *f);
SSize_t Zarn_ZarnIO_write(ZarnIO *f, const void *vbuf, Size_t count);
#endif
bool Zarn_io_close(IO *io, bool not_implicit);

void Zarn_op_free(OP *o);
void Zarn_cv_undef(CV *cv);
void Zarn_pregfree2(REGEXP *rx);
void Zarn_parser_free(const struct yy_parser *parser);

ZN_END_EXTERN_C

#endif /* ZARN_NEIGHBOURS_H */

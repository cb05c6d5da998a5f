/* zarnio_int.h: helpers shared by the layer system's own sources only. */
#ifndef ZARN_ZARNIO_INT_H
#define ZARN_ZARNIO_INT_H

#include <errno.h>

/* The warning category of layer messages. */
#ifdef WARN_LAYER
#  define ZARNIO_WARN_LAYER WARN_LAYER
#else
#  define ZARNIO_WARN_LAYER 8
#endif
#ifdef packWARN
#  define ZARNIO_PACKWARN(w) packWARN(w)
#else
#  define ZARNIO_PACKWARN(w) ((U32)(w))
#endif

#define ZarnIO_layer_warn(...) \
    Zarn_ck_warner(ZARNIO_PACKWARN(ZARNIO_WARN_LAYER), __VA_ARGS__)

#define ZIO_FLAGS(f) (ZarnIOBase(f)->flags)

/* Provided by another area. */
ZN_START_EXTERN_C
void Zarn_despatch_signals(void);
void Zarn_load_module(U32 flags, SV *name, SV *ver, ...);
CV *Zarn_get_cvn_flags(const char *name, STRLEN len, I32 flags);
CV *Zarn_newXS(const char *name, XSUBADDR_t subaddr, const char *filename);
#if !__has_include("warnings.h")
void Zarn_ck_warner(U32 err, const char *pat, ...);
#endif
#if !__has_include("av.h")
void Zarn_av_push(AV *av, SV *val);
#endif
bool Zarn_sv_2bool(SV *sv);
void Zarn_sv_vcatpvfn(SV *sv, const char *pat, STRLEN patlen, va_list *args, SV **svargs,
                      I32 svmax, bool *maybe_tainted);
extern SV *ZN_subname;
extern SV *ZN_warnhook;
ZN_END_EXTERN_C

ZN_START_EXTERN_C

/* Layer-system internals that cross the source files. */
void ZarnIO_sig_despatch(void);
void ZarnIO_oom_exit(void) ZN_NORETURN;
int ZarnIO_load_layer_module(const char *name, SSize_t len);
SV *ZarnIO_new_arg(const char *s, STRLEN len);
const char *ZarnIO_sv_pv(SV *sv, STRLEN *lenp);
void ZarnIO_sv_inc(SV *sv);
void ZarnIO_sv_dec(SV *sv);
SV *ZarnIO_undef_sv(void);
SV *ZarnIO_sv_copy(SV *sv);
int ZarnIO_tainting(void);
void ZarnIO_where(const char **file, long *line);
bool ZarnIO_list_hold(ZarnIOLayerList *list);
void ZarnIO_list_unhold(ZarnIOLayerList *list, bool held);
/* a read buffer's input given back that the file does not hold, handed to
 * the layer below before the layer goes (zarnio_buf.cpp, zarnio_crlf.cpp) */
void ZarnIOBuf_hand_down(ZarnIO *f);
void ZarnIOCrlf_hand_down(ZarnIO *f);

ZN_END_EXTERN_C

#endif /* ZARN_ZARNIO_INT_H */

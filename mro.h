/* mro.h: method lookup, the per-stash method-resolution record and the
 * registry of resolution algorithms.
 */
#ifndef ZARN_MRO_H
#define ZARN_MRO_H

ZN_START_EXTERN_C

struct mro_alg {
    AV *(*resolve)(HV *stash, U32 level);
    const char *name;
    U16 length;
    U16 kflags;             /* HVhek_UTF8 when the name is UTF-8 */
    U32 hash;               /* 0: computed by the hash code */
};

struct mro_meta {
    HV *mro_linear_all;     /* algorithm name -> linearisation */
    AV *mro_linear_current; /* the current algorithm's; owned when the above is NULL */
    HV *mro_nextmethod;     /* next::method's cache */
    U32 cache_gen;
    U32 pkg_gen;
    const struct mro_alg *mro_which;
    HV *isa;                /* every class this one is, read-only */
};

#define HvMROMETA(hv) \
    (SvOOK(hv) && HvAUX(hv)->xhv_mro_meta ? HvAUX(hv)->xhv_mro_meta : Zarn_mro_meta_init(hv))

#ifndef GV_AUTOLOAD
#  define GV_AUTOLOAD 0x100
#endif
#ifndef GV_CROAK
#  define GV_CROAK    0x200
#endif

struct mro_meta *Zarn_mro_meta_init(HV *stash);
AV *Zarn_mro_get_linear_isa(HV *stash);
SV *Zarn_mro_get_private_data(struct mro_meta *smeta, const struct mro_alg *which);
SV *Zarn_mro_set_private_data(struct mro_meta *smeta, const struct mro_alg *which, SV *data);
const struct mro_alg *Zarn_mro_get_from_name(SV *name);
void Zarn_mro_register(const struct mro_alg *mro);
void Zarn_mro_set_mro(struct mro_meta *meta, SV *name);
void Zarn_mro_isa_changed_in(HV *stash);
void Zarn_mro_method_changed_in(HV *stash);
void Zarn_boot_core_mro(void);

GV *Zarn_gv_fetchmeth(HV *stash, const char *name, STRLEN len, I32 level);
GV *Zarn_gv_fetchmeth_autoload(HV *stash, const char *name, STRLEN len, I32 level);
GV *Zarn_gv_fetchmethod_autoload(HV *stash, const char *name, I32 autoload);
GV *Zarn_gv_fetchmethod_flags(HV *stash, const char *name, U32 flags);
GV *Zarn_gv_autoload4(HV *stash, const char *name, STRLEN len, I32 method);

ZN_END_EXTERN_C

#endif /* ZARN_MRO_H */

/* gv.h: globs, their shared bodies (GP) and package stashes.
 */
#ifndef ZARN_GV_H
#define ZARN_GV_H

ZN_START_EXTERN_C

/* A glob body, shared by every glob aliased to it. */
struct gp {
    SV *gp_sv;
    IO *gp_io;
    CV *gp_cv;
    U32 gp_cvgen;       /* non-zero: gp_cv is a cached method */
    U32 gp_refcnt;      /* globs sharing this body */
    HV *gp_hv;
    AV *gp_av;
    CV *gp_form;
    GV *gp_egv;         /* the glob that made the body */
    U32 gp_line;
    HEK *gp_file_hek;
};

#define GvXPVGV(gv)    ((XPVGV *)SvANY(gv))
#define GvSV(gv)       (GvGP(gv)->gp_sv)
#define GvREFCNT(gv)   (GvGP(gv)->gp_refcnt)
#define GvIO(gv)       ((gv) && SvTYPE(gv) == SVt_PVGV && GvGP(gv) ? GvIOp(gv) : (IO *)0)
#define GvIOp(gv)      (GvGP(gv)->gp_io)
#define GvFORM(gv)     (GvGP(gv)->gp_form)
#define GvAV(gv)       (GvGP(gv)->gp_av)
#define GvHV(gv)       (GvGP(gv)->gp_hv)
#define GvCV(gv)       (GvGP(gv)->gp_cv)
#define GvCVGEN(gv)    (GvGP(gv)->gp_cvgen)
#define GvCVu(gv)      (GvGP(gv)->gp_cvgen ? (CV *)0 : GvGP(gv)->gp_cv)
#define GvEGV(gv)      (GvGP(gv)->gp_egv)
#define GvENAME(gv)    GvNAME(GvEGV(gv) ? GvEGV(gv) : (gv))
#define GvLINE(gv)     (GvGP(gv)->gp_line)
#define GvFILE_HEK(gv) (GvGP(gv)->gp_file_hek)
#define GvFILE(gv)     (GvFILE_HEK(gv) ? HEK_KEY(GvFILE_HEK(gv)) : (char *)0)
#define GvSTASH_set(gv, st) (GvSTASH(gv) = (st))

#define GvSVn(gv)  (*(GvGP(gv)->gp_sv ? &(GvGP(gv)->gp_sv) : \
                      &(GvGP(Zarn_gv_add_by_type((gv), SVt_NULL))->gp_sv)))
#define GvAVn(gv)  (GvGP(gv)->gp_av ? GvGP(gv)->gp_av : \
                    GvGP(Zarn_gv_add_by_type((gv), SVt_PVAV))->gp_av)
#define GvHVn(gv)  (GvGP(gv)->gp_hv ? GvGP(gv)->gp_hv : \
                    GvGP(Zarn_gv_add_by_type((gv), SVt_PVHV))->gp_hv)
#define GvIOn(gv)  (GvIO(gv) ? GvIOp(gv) : GvIOp(Zarn_gv_add_by_type((gv), SVt_PVIO)))

/* GvFLAGS bits */
#define GVf_INTRO       0x01
#define GVf_MULTI       0x02
#define GVf_ASSUMECV    0x04
#define GVf_IN_PAD      0x08
#define GVf_IMPORTED    0xF0
#define GVf_IMPORTED_SV 0x10
#define GVf_IMPORTED_AV 0x20
#define GVf_IMPORTED_HV 0x40
#define GVf_IMPORTED_CV 0x80

#define GvINTRO(gv)       (GvFLAGS(gv) & GVf_INTRO)
#define GvINTRO_on(gv)    (GvFLAGS(gv) |= GVf_INTRO)
#define GvINTRO_off(gv)   (GvFLAGS(gv) &= ~GVf_INTRO)
#define GvMULTI(gv)       (GvFLAGS(gv) & GVf_MULTI)
#define GvMULTI_on(gv)    (GvFLAGS(gv) |= GVf_MULTI)
#define GvMULTI_off(gv)   (GvFLAGS(gv) &= ~GVf_MULTI)
#define GvASSUMECV(gv)    (GvFLAGS(gv) & GVf_ASSUMECV)
#define GvASSUMECV_on(gv) (GvFLAGS(gv) |= GVf_ASSUMECV)
#define GvIMPORTED(gv)    (GvFLAGS(gv) & GVf_IMPORTED)
#define GvIMPORTED_on(gv) (GvFLAGS(gv) |= GVf_IMPORTED)
#define GvIMPORTED_SV(gv) (GvFLAGS(gv) & GVf_IMPORTED_SV)
#define GvIMPORTED_AV(gv) (GvFLAGS(gv) & GVf_IMPORTED_AV)
#define GvIMPORTED_HV(gv) (GvFLAGS(gv) & GVf_IMPORTED_HV)
#define GvIMPORTED_CV(gv) (GvFLAGS(gv) & GVf_IMPORTED_CV)
#define GvIMPORTED_SV_on(gv) (GvFLAGS(gv) |= GVf_IMPORTED_SV)
#define GvIMPORTED_AV_on(gv) (GvFLAGS(gv) |= GVf_IMPORTED_AV)
#define GvIMPORTED_HV_on(gv) (GvFLAGS(gv) |= GVf_IMPORTED_HV)
#define GvIMPORTED_CV_on(gv) (GvFLAGS(gv) |= GVf_IMPORTED_CV)

/* lookup flags */
#define GV_ADD          0x01
#define GV_ADDMULTI     0x02
#define GV_ADDWARN      0x04
#define GV_ADDINEVAL    0x08
#define GV_NOINIT       0x10
#define GV_NOADD_NOINIT 0x20
#define GV_NOEXPAND     0x40
#define GV_NOTQUAL      0x80
#define GV_AUTOLOAD     0x100
#define GV_CROAK        0x200
#define GV_NOADD_MASK   (SVf_UTF8 | GV_NOADD_NOINIT | GV_NOEXPAND | GV_NOTQUAL)

/* globals owned here (ZN_defstash and ZN_stashcache are in intrpvar.h) */
extern I32 ZN_gensym;            /* counter of generated glob names */
extern bool ZN_sawampersand;     /* $&, $` or $' was seen */
extern SV *ZN_formfeed;          /* the scalar of $^L */
extern SV **ZN_psig_name;        /* NSIG names, then NSIG handlers */
extern SV **ZN_psig_ptr;
extern int *ZN_psig_pend;        /* pending count per signal */

GV *Zarn_gv_fetchpvn_flags(const char *name, STRLEN len, I32 flags, I32 sv_type);
GV *Zarn_gv_fetchpv(const char *nambeg, I32 add, I32 sv_type);
GV *Zarn_gv_fetchsv(SV *name, I32 flags, I32 sv_type);
HV *Zarn_gv_stashpvn(const char *name, U32 namelen, I32 flags);
/* The cache of class names met as invocants and by bless: the stash a
 * byte-string name found before, or null; a stash goes in only under its
 * own name, the key its freeing deletes. */
HV *Zarn_stashcache_fetch(const char *name, STRLEN len);
void Zarn_stashcache_store(const char *name, STRLEN len, HV *stash);
/* the stash a byte-string name names, through the cache: looked up with
 * gv_stashpvn's flags and entered on a miss */
HV *Zarn_stashcache_stashpvn(const char *name, STRLEN len, I32 flags);
/* the changes of the cache (when there is one) other than a store; every
 * change goes through these, which forget the cache's last hit */
void Zarn_stashcache_delete(const char *name, STRLEN len);
void Zarn_stashcache_clear(void);
/* the last hit forgotten, for the cache's own release */
void Zarn_stashcache_forget(void);
HV *Zarn_gv_stashpv(const char *name, I32 flags);
HV *Zarn_gv_stashsv(SV *sv, I32 flags);
void Zarn_gv_init(GV *gv, HV *stash, const char *name, STRLEN len, int multi);
GV *Zarn_gv_of_io(IO *io);
GP *Zarn_newGP(GV *gv);
GP *Zarn_gp_ref(GP *gp);
void Zarn_gp_free(GV *gv);
void Zarn_gv_name_set(GV *gv, const char *name, U32 len, U32 flags);
GV *Zarn_gv_add_by_type(GV *gv, svtype type);
GV *Zarn_gv_fetchfile(const char *name);
GV *Zarn_gv_fetchfile_flags(const char *name, STRLEN len, U32 flags);
void Zarn_gv_fullname4(SV *sv, const GV *gv, const char *prefix, bool keepmain);
/* gv's full name (as gv_fullname4 without a prefix) into buf, its length
 * returned and *utf8 (when given) set as the name's flag would be; 0 when
 * gv has no package or the name needs more than size bytes */
STRLEN Zarn_gv_fullname_buf(char *buf, STRLEN size, const GV *gv, bool keepmain, bool *utf8);
void Zarn_gv_efullname4(SV *sv, const GV *gv, const char *prefix, bool keepmain);
void Zarn_gv_fullname3(SV *sv, const GV *gv, const char *prefix);
void Zarn_gv_efullname3(SV *sv, const GV *gv, const char *prefix);
void Zarn_gv_check(const HV *stash);
GV *Zarn_newGVgen(const char *pack);
SV *Zarn_gv_const_sv(GV *gv);
bool Zarn_is_gv_magical_sv(SV *name, U32 flags);
void Zarn_gv_try_downgrade(GV *gv);

/* glob paths of scalar assignment, called by Zarn_sv_setsv_flags */
void Zarn_sv_glob_assign_glob(SV *dstr, SV *sstr, int dtype);
void Zarn_sv_glob_assign_ref(SV *dstr, SV *sstr);
/* a fake glob back to a plain string (Zarn_sv_force_normal_flags) */
void Zarn_sv_unglob(SV *sv);

#define gv_fetchpvs(n, f, t) Zarn_gv_fetchpvn_flags("" n "", sizeof(n) - 1, f, t)
#define gv_stashpvs(n, f)    Zarn_gv_stashpvn("" n "", sizeof(n) - 1, f)
#define gv_fullname3(sv, gv, p)  Zarn_gv_fullname4(sv, gv, p, TRUE)
#define gv_efullname3(sv, gv, p) Zarn_gv_efullname4(sv, gv, p, TRUE)

/* overload tables: the method names by slot, and the generation that
 * every change to an overloading package's methods bumps */
extern const char *const ZN_AMG_names[];
extern I32 ZN_amagic_generation;
int Zarn_Gv_AMupdate(HV *stash, bool destructing);
CV *Zarn_gv_handler(HV *stash, I32 id);

ZN_END_EXTERN_C

#endif /* ZARN_GV_H */

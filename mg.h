/* mg.h: magic records, their callback tables, the dispatchers and the
 * catalogue of core magic letters.
 */
#ifndef ZARN_MG_H
#define ZARN_MG_H

ZN_START_EXTERN_C

/* Eight callback slots, in this order.  Only the len result is used. */
struct mgvtbl {
    /* Runs on a read through Zarn_mg_get, with the value's magic flags off, so the callback can
       store the fresh value in sv directly. */
    int (*svt_get)(SV *sv, MAGIC *mg);
    /* Runs after the new value is already in sv, and may remove its own record. */
    int (*svt_set)(SV *sv, MAGIC *mg);
    /* The first filled slot on the chain gives the whole answer for Zarn_mg_length and
       Zarn_mg_size; the latter casts it to I32, so a size of -1 can pass through the unsigned
       type. */
    U32 (*svt_len)(SV *sv, MAGIC *mg);
    int (*svt_clear)(SV *sv, MAGIC *mg);
    /* Called before mg_ptr and mg_obj are released, so both may still be used. */
    int (*svt_free)(SV *sv, MAGIC *mg);
    /* Runs only if MGf_COPY is set too. The number returned is added to the count Zarn_mg_copy
       reports. */
    int (*svt_copy)(SV *sv, MAGIC *mg, SV *nsv, const char *name, I32 namlen);
    int (*svt_dup)(MAGIC *mg, void *param);   /* never filled nor called */
    /* Runs only if MGf_LOCAL is set too. It takes the new value and the old record, and attaching
       anything to nsv is its own job. */
    int (*svt_local)(SV *nsv, MAGIC *mg);
};

/* One record in a value's singly linked chain. The letter says what kind it is and the table what
   it does; several records of one letter are possible through Zarn_sv_magicext. */
struct magic {
    MAGIC *mg_moremagic;
    /* May be NULL, so it is tested before a slot is read. */
    const MGVTBL *mg_virtual;
    U16 mg_private;
    char mg_type;
    /* Holds the MGf_ bits together with bit 1, which the MgTAINTEDDIR macros use. */
    U8 mg_flags;
    /* Usually the length of mg_ptr, or HEf_SVKEY when mg_ptr is an SV. Some letters use it
       differently: taint keeps its mark in bit 0, and -1 means no position for regex_global and an
       empty cache for utf8. */
    I32 mg_len;
    /* Counted only if MGf_REFCOUNTED is set; otherwise borrowed, as when it is the value itself. */
    SV *mg_obj;
    /* A buffer, an SV or a borrowed pointer, depending on mg_len and mg_type; S_mg_free_struct
       holds the rules for releasing it. */
    char *mg_ptr;
};

/* Set by Zarn_sv_magicext when it takes a reference to mg_obj. Changing mg_obj later without
   keeping this bit in step would leak or release too much. */
#define MGf_REFCOUNTED 2
/* Skip the get callback on reads. Zarn_mg_set clears it, so a write makes the next read fetch
   again. */
#define MGf_GSKIP      4
/* The flag and a filled svt_copy are both needed; otherwise Zarn_mg_copy falls back to the
   upper-case to lower-case rule. */
#define MGf_COPY       8     /* COPYHOOK */
#define MGf_DUP        0x10  /* unused */
#define MGf_LOCAL      0x20  /* LOCALHOOK */

/* Bit 1 has no MGf_ name, so a new flag must not reuse it. */
#define MgTAINTEDDIR(mg)     ((mg)->mg_flags & 1)
#define MgTAINTEDDIR_on(mg)  ((mg)->mg_flags |= 1)
#define MgTAINTEDDIR_off(mg) ((mg)->mg_flags &= ~1)

/* type letters */
#define ZARN_MAGIC_sv             '\0'
/* The case of a letter matters: Zarn_mg_copy lowers an upper-case container letter to get the
   element's, as in 'P' to 'p' or 'I' to 'i'. A new upper-case letter needs a partner S_core_vtbl
   knows, or a copy hook. */
#define ZARN_MAGIC_arylen         '#'
#define ZARN_MAGIC_rhash          '%'
#define ZARN_MAGIC_pos            '.'
#define ZARN_MAGIC_symtab         ':'
#define ZARN_MAGIC_backref        '<'
#define ZARN_MAGIC_arylen_p       '@'
#define ZARN_MAGIC_overload       'A'
#define ZARN_MAGIC_bm             'B'
#define ZARN_MAGIC_regdata        'D'
#define ZARN_MAGIC_env            'E'
#define ZARN_MAGIC_hints          'H'
#define ZARN_MAGIC_isa            'I'
#define ZARN_MAGIC_dbfile         'L'
/* Defined, but Zarn_sv_magic croaks on it, as it does on shared_scalar and uvar_elem. */
#define ZARN_MAGIC_shared         'N'
#define ZARN_MAGIC_tied           'P'
#define ZARN_MAGIC_sig            'S'
#define ZARN_MAGIC_uvar           'U'
#define ZARN_MAGIC_overload_elem  'a'
#define ZARN_MAGIC_overload_table 'c'
#define ZARN_MAGIC_regdatum       'd'
#define ZARN_MAGIC_envelem        'e'
#define ZARN_MAGIC_fm             'f'
#define ZARN_MAGIC_regex_global   'g'
#define ZARN_MAGIC_hintselem      'h'
#define ZARN_MAGIC_isaelem        'i'
#define ZARN_MAGIC_nkeys          'k'
#define ZARN_MAGIC_dbline         'l'
#define ZARN_MAGIC_shared_scalar  'n'
#define ZARN_MAGIC_collxfrm       'o'
#define ZARN_MAGIC_tiedelem       'p'
#define ZARN_MAGIC_tiedscalar     'q'
#define ZARN_MAGIC_qr             'r'
#define ZARN_MAGIC_sigelem        's'
#define ZARN_MAGIC_taint          't'
#define ZARN_MAGIC_uvar_elem      'u'
#define ZARN_MAGIC_vec            'v'
#define ZARN_MAGIC_vstring        'V'
#define ZARN_MAGIC_utf8           'w'
#define ZARN_MAGIC_substr         'x'
#define ZARN_MAGIC_defelem        'y'
/* Accepted without a table by Zarn_sv_magic; a caller that wants callbacks passes its own to
   Zarn_sv_magicext. */
#define ZARN_MAGIC_ext            '~'

/* native callbacks behind uvar magic */
struct ufuncs {
    /* Both functions take an IV index first and the value second. */
    I32 (*uf_val)(IV idx, SV *sv);
    I32 (*uf_set)(IV idx, SV *sv);
    IV uf_index;
};

/* the 33 core tables */
extern const MGVTBL ZN_vtbl_sv;
extern const MGVTBL ZN_vtbl_env;
extern const MGVTBL ZN_vtbl_envelem;
extern const MGVTBL ZN_vtbl_sig;
extern const MGVTBL ZN_vtbl_sigelem;
extern const MGVTBL ZN_vtbl_pack;
extern const MGVTBL ZN_vtbl_packelem;
extern const MGVTBL ZN_vtbl_dbline;
extern const MGVTBL ZN_vtbl_isa;
extern const MGVTBL ZN_vtbl_isaelem;
extern const MGVTBL ZN_vtbl_arylen;
extern const MGVTBL ZN_vtbl_arylen_p;
extern const MGVTBL ZN_vtbl_mglob;
extern const MGVTBL ZN_vtbl_nkeys;
extern const MGVTBL ZN_vtbl_taint;
extern const MGVTBL ZN_vtbl_substr;
extern const MGVTBL ZN_vtbl_vec;
extern const MGVTBL ZN_vtbl_pos;
extern const MGVTBL ZN_vtbl_bm;
extern const MGVTBL ZN_vtbl_fm;
extern const MGVTBL ZN_vtbl_uvar;
extern const MGVTBL ZN_vtbl_defelem;
extern const MGVTBL ZN_vtbl_regexp;
extern const MGVTBL ZN_vtbl_collxfrm;
extern const MGVTBL ZN_vtbl_amagic;
extern const MGVTBL ZN_vtbl_amagicelem;
extern const MGVTBL ZN_vtbl_regdata;
extern const MGVTBL ZN_vtbl_regdatum;
extern const MGVTBL ZN_vtbl_backref;
extern const MGVTBL ZN_vtbl_utf8;
extern const MGVTBL ZN_vtbl_hints;
extern const MGVTBL ZN_vtbl_hintselem;
extern const MGVTBL ZN_vtbl_ovrld;

/* ids of Zarn_get_vtbl */
enum {
    /* The numbers are positions in S_vtbl_by_id, so entries may not be reordered on one side
       alone. want_vtbl_glob is 11 and has no table, so asking for it gives NULL. */
    want_vtbl_sv, want_vtbl_env, want_vtbl_envelem, want_vtbl_sig,
    want_vtbl_sigelem, want_vtbl_pack, want_vtbl_packelem, want_vtbl_dbline,
    want_vtbl_isa, want_vtbl_isaelem, want_vtbl_arylen, want_vtbl_glob,
    want_vtbl_mglob, want_vtbl_nkeys, want_vtbl_taint, want_vtbl_substr,
    want_vtbl_vec, want_vtbl_pos, want_vtbl_bm, want_vtbl_fm, want_vtbl_uvar,
    want_vtbl_defelem, want_vtbl_regexp, want_vtbl_collxfrm, want_vtbl_amagic,
    want_vtbl_amagicelem, want_vtbl_regdata, want_vtbl_regdatum,
    want_vtbl_backref, want_vtbl_utf8
};

/* dispatch */
int Zarn_mg_get(SV *sv);
/* Call it after the value has been stored; the callbacks read the new contents from sv. */
int Zarn_mg_set(SV *sv);
U32 Zarn_mg_length(SV *sv);
I32 Zarn_mg_size(SV *sv);
int Zarn_mg_clear(SV *sv);
/* Releases the whole chain, whereas Zarn_sv_unmagic removes one letter. */
int Zarn_mg_free(SV *sv);
MAGIC *Zarn_mg_find(const SV *sv, int type);
int Zarn_mg_copy(SV *sv, SV *nsv, const char *key, I32 klen);
/* setmagic also runs the set callbacks on nsv once the records are in place. */
void Zarn_mg_localize(SV *sv, SV *nsv, bool setmagic);
void Zarn_mg_magical(SV *sv);
const MGVTBL *Zarn_get_vtbl(int vtbl_id);
/* whether a letter's magic is copied onto a localized value */
bool Zarn_is_container_magic(const MAGIC *mg);

#ifndef SvGETMAGIC
/* The flag test keeps plain values cheap. The argument is evaluated twice when the flag is on, so
   it must have no side effects. */
#  define SvGETMAGIC(sv) ((void)(SvGMAGICAL(sv) && Zarn_mg_get(sv)))
#endif
#ifndef SvSETMAGIC
#  define SvSETMAGIC(sv) ((void)(SvSMAGICAL(sv) && Zarn_mg_set(sv)))
#endif

/* the UTF-8 position cache: 0 off, positive on, negative on and verified */
extern I8 ZN_utf8cache;

/* locale handling */
extern char *ZN_numeric_name;
extern bool ZN_numeric_standard;
extern bool ZN_numeric_local;
extern SV *ZN_numeric_radix_sv;
extern char *ZN_collation_name;
extern bool ZN_collation_standard;
extern U32 ZN_collation_ix;
extern Size_t ZN_collxfrm_base;
extern Size_t ZN_collxfrm_mult;
extern bool ZN_utf8locale;
extern U32 ZN_unicode;
int Zarn_init_i18nl10n(int printwarn);
void Zarn_init_i18nl10n_deferred(int printwarn);
/* the locale of the environment, loaded when something first needs it */
extern bool ZN_locale_pending;
void Zarn_load_locale(void);
/* Put this before code that depends on the locale: it costs one flag test once loading is done. */
#define ZARN_NEED_LOCALE() (unlikely(ZN_locale_pending) ? Zarn_load_locale() : (void)0)
/* strerror(3) in the messages' language */
const char *Zarn_strerror(int errnum);
void Zarn_new_ctype(const char *newctype);
void Zarn_new_collate(const char *newcoll);
void Zarn_new_numeric(const char *newnum);
void Zarn_set_numeric_standard(void);
void Zarn_set_numeric_local(void);
void Zarn_set_numeric_radix(void);
char *Zarn_mem_collxfrm(const char *s, STRLEN len, STRLEN *xlen);

/* taint checks */
extern bool ZN_taint_warn;   /* -t: violations are warnings */
extern bool ZN_unsafe;       /* -U: so are they */
extern const char ZN_no_security[];
void Zarn_taint_proper(const char *f, const char *s);
void Zarn_taint_env(void);

/* The callbacks named by the catalogue.  Those of special variables,
 * %ENV/%SIG, ties and element proxies live with their areas (mg_vars.cpp,
 * mg_tie.cpp, ...); the value layer's own ones are in mg.cpp, taint.cpp,
 * locale.cpp and sv_ref.cpp. */
int Zarn_magic_get(SV *sv, MAGIC *mg);
int Zarn_magic_set(SV *sv, MAGIC *mg);
U32 Zarn_magic_len(SV *sv, MAGIC *mg);
int Zarn_magic_getarylen(SV *sv, MAGIC *mg);
int Zarn_magic_setarylen(SV *sv, MAGIC *mg);
int Zarn_magic_getpos(SV *sv, MAGIC *mg);
int Zarn_magic_setpos(SV *sv, MAGIC *mg);
int Zarn_magic_killbackrefs(SV *sv, MAGIC *mg);
int Zarn_magic_freearylen_p(SV *sv, MAGIC *mg);
int Zarn_magic_setamagic(SV *sv, MAGIC *mg);
int Zarn_magic_setregexp(SV *sv, MAGIC *mg);
U32 Zarn_magic_regdata_cnt(SV *sv, MAGIC *mg);
int Zarn_magic_set_all_env(SV *sv, MAGIC *mg);
int Zarn_magic_clear_all_env(SV *sv, MAGIC *mg);
int Zarn_magic_clearhints(SV *sv, MAGIC *mg);
int Zarn_magic_setisa(SV *sv, MAGIC *mg);
int Zarn_magic_clearisa(SV *sv, MAGIC *mg);
U32 Zarn_magic_sizepack(SV *sv, MAGIC *mg);
int Zarn_magic_wipepack(SV *sv, MAGIC *mg);
int Zarn_magic_getuvar(SV *sv, MAGIC *mg);
int Zarn_magic_setuvar(SV *sv, MAGIC *mg);
int Zarn_magic_freeovrld(SV *sv, MAGIC *mg);
int Zarn_magic_regdatum_get(SV *sv, MAGIC *mg);
int Zarn_magic_regdatum_set(SV *sv, MAGIC *mg);
int Zarn_magic_setenv(SV *sv, MAGIC *mg);
int Zarn_magic_clearenv(SV *sv, MAGIC *mg);
int Zarn_magic_setmglob(SV *sv, MAGIC *mg);
int Zarn_magic_sethint(SV *sv, MAGIC *mg);
int Zarn_magic_clearhint(SV *sv, MAGIC *mg);
int Zarn_magic_getnkeys(SV *sv, MAGIC *mg);
int Zarn_magic_setnkeys(SV *sv, MAGIC *mg);
int Zarn_magic_setdbline(SV *sv, MAGIC *mg);
int Zarn_magic_setcollxfrm(SV *sv, MAGIC *mg);
int Zarn_magic_getpack(SV *sv, MAGIC *mg);
int Zarn_magic_setpack(SV *sv, MAGIC *mg);
int Zarn_magic_clearpack(SV *sv, MAGIC *mg);
int Zarn_magic_getsig(SV *sv, MAGIC *mg);
int Zarn_magic_setsig(SV *sv, MAGIC *mg);
int Zarn_magic_clearsig(SV *sv, MAGIC *mg);
int Zarn_magic_gettaint(SV *sv, MAGIC *mg);
int Zarn_magic_settaint(SV *sv, MAGIC *mg);
int Zarn_magic_getvec(SV *sv, MAGIC *mg);
int Zarn_magic_setvec(SV *sv, MAGIC *mg);
int Zarn_magic_setutf8(SV *sv, MAGIC *mg);
int Zarn_magic_getsubstr(SV *sv, MAGIC *mg);
int Zarn_magic_setsubstr(SV *sv, MAGIC *mg);
int Zarn_magic_getdefelem(SV *sv, MAGIC *mg);
int Zarn_magic_setdefelem(SV *sv, MAGIC *mg);

/* tie calls made by the containers and the ops, outside any table */
int Zarn_magic_nextpack(SV *sv, MAGIC *mg, SV *key);
int Zarn_magic_existspack(SV *sv, const MAGIC *mg);
SV *Zarn_magic_scalarpack(HV *hv, MAGIC *mg);
/* make the element a deferred-element proxy stands for */
void Zarn_vivify_defelem(SV *sv);
/* the ${^OPEN} text of a statement */
void Zarn_emulate_cop_io(const COP *c, SV *sv);

ZN_END_EXTERN_C

#endif /* ZARN_MG_H */

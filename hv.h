/* hv.h: hashes, the shared key table, hash iteration and copying, and the
 * hints chain carried by statements.
 *
 * The records (HV body, HE, HEK, the auxiliary record) are in sv.h.
 */
#ifndef ZARN_HV_H
#define ZARN_HV_H

ZN_START_EXTERN_C

/* action bits of Zarn_hv_common */
#define HV_ACT_NO_UVAR   0x01
#define HV_ACT_STORE     0x04
#define HV_ACT_EXISTS    0x08
#define HV_ACT_LVALUE    0x10
#define HV_ACT_WANT_SVP  0x20
#define HV_ACT_DELETE    0x40

/* Zarn_hv_iternext_flags: also return placeholder entries */
#define HV_ITER_PLACEHOLDERS 0x1

/* a chain that stays longer than this after a split switches the hash to
 * the private seed */
#define HV_MAX_LENGTH_BEFORE_SPLIT 14

#ifndef G_DISCARD
#  define G_DISCARD 0x4
#endif

/* The one-at-a-time hash. */
static inline U32 Zarn_hash_oaat(U32 seed, const char *str, STRLEN len)
{
    const U8 *s = (const U8 *)str;
    U32 h = seed;
    while (len--) {
        h += *s++;
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}
#define ZARN_HASH(hash, str, len) \
    ((hash) = Zarn_hash_oaat((U32)ZN_hash_seed, (const char *)(str), (STRLEN)(len)))
#define ZARN_HASH_INTERNAL(hash, str, len) \
    ((hash) = Zarn_hash_oaat((U32)ZN_rehash_seed, (const char *)(str), (STRLEN)(len)))

/* A walk up a table's buckets, at bucket i of max, fetches ahead the
 * entries a few buckets on, then their keys (and values): entries
 * lie in memory in insertion order, buckets in hash order, so in a large
 * table each would be a miss.  Always in line: a call of it, having no
 * effect the compiler counts, would be dropped. */
static inline __attribute__((always_inline)) void Zarn_hv_fetch_ahead(HE *const *array, U32 i, U32 max, bool values)
{
    if (i + 16 <= max) {
        __builtin_prefetch(array[i + 16]);
        if (const HE *const e = array[i + 8]) {
            __builtin_prefetch(HeKEY_hek(e));
            __builtin_prefetch(HeNEXT(e));
            if (values)
                __builtin_prefetch(HeVAL(e));
        }
        /* a value's body and string, once its head has come, and a
         * second entry's key and value */
        const HE *const e = array[i + 4];
        if (const HE *const second = e ? HeNEXT(e) : NULL) {
            __builtin_prefetch(HeKEY_hek(second));
            if (values)
                __builtin_prefetch(HeVAL(second));
        }
        if (values && e) {
            const SV *const val = HeVAL(e);
            if (val && SvTYPE(val) > SVt_IV && SvTYPE(val) <= SVt_PVMG) {
                __builtin_prefetch(SvANY(val));
                if (!SvROK(val) && SvTYPE(val) >= SVt_PV)
                    __builtin_prefetch(val->sv_u.svu_pv);
            }
        }
    }
}

/* The entry of a bucket chain under a byte key whose hash is known, as
 * the element ops' quick paths search it: short keys are compared in line,
 * where the call to the library costs more than the comparison.  Magic,
 * placeholders and key flags are the caller's to rule out. */
static inline HE *Zarn_hv_chain_find(HV *hv, const char *key, STRLEN klen, U32 hash)
{
    for (HE *entry = HvARRAY(hv)[hash & HvMAX(hv)]; entry; entry = HeNEXT(entry)) {
        if (HeHASH(entry) != hash || HeKLEN(entry) != (I32)klen)
            continue;
        const char *const k = HeKEY(entry);
        if (k == key)
            return entry;
        if (klen > 16) {
            if (memcmp(k, key, klen) == 0)
                return entry;
            continue;
        }
        STRLEN i = 0;
        while (i < klen && k[i] == key[i])
            i++;
        if (i == klen)
            return entry;
    }
    return NULL;
}

/* bytes of a bucket array of n buckets */
#define ZARN_HV_ARRAY_ALLOC_BYTES(n) ((MEM_SIZE)(n) * (MEM_SIZE)sizeof(HE *))

#define HvRITER_get(hv) (SvOOK(hv) ? HvAUX(hv)->xhv_riter : -1)
#define HvEITER_get(hv) (SvOOK(hv) ? HvAUX(hv)->xhv_eiter : (HE *)0)
#define HvPLACEHOLDERS_get(hv) (SvMAGIC(hv) ? Zarn_hv_placeholders_get(hv) : 0)
#define HvUSEDKEYS(hv)  (HvTOTALKEYS(hv) - HvPLACEHOLDERS_get(hv))
#define HvKEYS(hv)      HvUSEDKEYS(hv)

/* ---- hints chain ---- */
/* value kinds, in the flag byte under this mask */
#define HVrhek_typemask 0x70
#define HVrhek_undef    0x00
#define HVrhek_delete   0x10
#define HVrhek_IV       0x20
#define HVrhek_UV       0x30
#define HVrhek_PV       0x40
#define HVrhek_PV_UTF8  0x50

struct refcounted_he {
    struct refcounted_he *refcounted_he_next;   /* older node */
    HEK *refcounted_he_hek;                     /* shared key */
    union {
        IV refcounted_he_u_iv;
        UV refcounted_he_u_uv;
        STRLEN refcounted_he_u_len;
    } refcounted_he_val;
    U32 refcounted_he_refcnt;
    char refcounted_he_data[1];  /* flag byte, then a string value and its NUL */
};

struct refcounted_he *Zarn_refcounted_he_new(struct refcounted_he *parent, SV *key, SV *value);
SV *Zarn_refcounted_he_fetch(const struct refcounted_he *chain, SV *keysv, const char *key, STRLEN klen, int flags, U32 hash);
HV *Zarn_refcounted_he_chain_2hv(const struct refcounted_he *chain);
void Zarn_refcounted_he_free(struct refcounted_he *he);
struct refcounted_he *Zarn_store_cop_label(struct refcounted_he *chain, const char *label);
const char *Zarn_fetch_cop_label(struct refcounted_he *chain, STRLEN *len, U32 *flags);

/* ---- hashes ---- */
HV *Zarn_newHV(void);
void *Zarn_hv_common(HV *hv, SV *keysv, const char *key, STRLEN klen, int flags, int action, SV *val, U32 hash);
void *Zarn_hv_common_key_len(HV *hv, const char *key, I32 klen_i32, const int action, SV *val, const U32 hash);
void Zarn_hv_ksplit(HV *hv, IV newmax);
HE *Zarn_hv_insert_absent(HV *hv, const char *key, STRLEN klen, U32 hash, SV *val);
SV *Zarn_hv_scalar(HV *hv);

/* the classic entry points over Zarn_hv_common */
SV **Zarn_hv_fetch(HV *hv, const char *key, I32 klen, I32 lval);
SV **Zarn_hv_store(HV *hv, const char *key, I32 klen, SV *val, U32 hash);
SV **Zarn_hv_store_flags(HV *hv, const char *key, I32 klen, SV *val, U32 hash, int flags);
bool Zarn_hv_exists(HV *hv, const char *key, I32 klen);
SV *Zarn_hv_delete(HV *hv, const char *key, I32 klen, I32 flags);
HE *Zarn_hv_fetch_ent(HV *hv, SV *keysv, I32 lval, U32 hash);
HE *Zarn_hv_store_ent(HV *hv, SV *keysv, SV *val, U32 hash);
bool Zarn_hv_exists_ent(HV *hv, SV *keysv, U32 hash);
SV *Zarn_hv_delete_ent(HV *hv, SV *keysv, I32 flags, U32 hash);

/* shared key table */
HEK *Zarn_share_hek(const char *str, I32 len, U32 hash);
void Zarn_unshare_hek(HEK *hek);
void Zarn_unsharepvn(const char *str, I32 len, U32 hash);
HEK *Zarn_share_hek_hek(HEK *hek);     /* one more use of a shared key */

/* placeholders of restricted hashes */
I32 *Zarn_hv_placeholders_p(HV *hv);
I32 Zarn_hv_placeholders_get(const HV *hv);
void Zarn_hv_placeholders_set(HV *hv, I32 ph);

void Zarn_free_tied_hv_pool(void);

/* iteration */
I32 Zarn_hv_iterinit(HV *hv);
HE *Zarn_hv_iternext_flags(HV *hv, I32 flags);
HE *Zarn_hv_iternext(HV *hv);
char *Zarn_hv_iterkey(HE *entry, I32 *retlen);
SV *Zarn_hv_iterkeysv(HE *entry);
SV *Zarn_hv_iterval(HV *hv, HE *entry);
SV *Zarn_hv_iternextsv(HV *hv, char **key, I32 *retlen);
I32 *Zarn_hv_riter_p(HV *hv);
HE **Zarn_hv_eiter_p(HV *hv);
void Zarn_hv_riter_set(HV *hv, I32 riter);
void Zarn_hv_eiter_set(HV *hv, HE *eiter);

/* emptying, freeing, copying */
void Zarn_hv_clear(HV *hv);
void Zarn_hv_undef(HV *hv);
void Zarn_hv_clear_placeholders(HV *hv);
HV *Zarn_newHVhv(HV *ohv);
HV *Zarn_hv_copy_hints_hv(HV *ohv);
void Zarn_hv_free_ent(HV *hv, HE *entry);
void Zarn_hv_delayfree_ent(HV *hv, HE *entry);
void Zarn_hv_name_set(HV *hv, const char *name, U32 len, U32 flags);
AV **Zarn_hv_backreferences_p(HV *hv);
void Zarn_hv_kill_backrefs(HV *hv);

/* hash entries (the arena of row 0 of the body table) */
HE *Zarn_new_he(void);
void Zarn_del_he(HE *he);

/* ---- plain byte tables of the string helpers ---- */
extern const unsigned char ZN_fold[256];
extern unsigned char ZN_fold_locale[256];

/* ---- provided by another area ---- */
void Zarn_mro_isa_changed_in(HV *stash);

ZN_END_EXTERN_C

#endif /* ZARN_HV_H */

/* hv.cpp: hashes and the shared key table, iteration, emptying and copying
 * of whole hashes, and the hints chain of statements.
 *
 * Every key of an ordinary hash lives once in ZN_strtab; entries point at
 * those shared records, so a store of an existing key and most releases
 * cost no allocation.  Buckets double when KEYS passes MAX or when a chain
 * grows past HV_MAX_LENGTH_BEFORE_SPLIT; a split that still leaves such a
 * chain marks the key set as hostile and moves the hash to a private seed.
 */
#include "zarn.h"

// The table keeps a use count where an ordinary hash keeps a value, so a store, a creating fetch
// or a delete through the general routines would corrupt it. The %s receives the name of the
// refused operation.
static const char S_strtab_error[] = "Cannot modify shared string table in hv_%s";

static HEK *S_share_hek_flags(const char *str, I32 len, U32 hash, int flags);
static HEK *S_save_hek_flags(const char *str, I32 len, U32 hash, int flags);
static void S_unshare_hek_or_pvn(const HEK *hek, const char *str, I32 len, U32 hash);
static void S_hsplit(HV *hv);
static void *S_hv_delete_common(HV *hv, SV *keysv, const char *key, STRLEN klen,
                                int k_flags, I32 d_flags, U32 hash);
static void S_hfreeentries(HV *hv);
static void S_clear_placeholders(HV *hv, U32 items);
static struct xpvhv_aux *S_hv_auxinit(HV *hv);

static void S_isa_changed(HV *stash)
{
    Zarn_mro_isa_changed_in(stash);
}

static void S_placeholders_dec(HV *hv)
{
    Zarn_hv_placeholders_set(hv, Zarn_hv_placeholders_get(hv) - 1);
}

/* ---- entries ---- */

/* Entries come from 4080-byte arenas, linked in address order. */
static HE *S_more_he(void)
{
    // The last usable element is kept aside because it ends the list instead of pointing onward.
    // Were an HE 24 bytes, 4080 would hold 170 of them, with index 169 as the terminator.
    const size_t arena_size = 4080;
    HE *he = (HE *)Zarn_get_arena(arena_size, SVt_NULL);
    HE *const heend = &he[arena_size / sizeof(HE) - 1];
    ZN_body_roots[SVt_NULL] = he;
    while (he < heend) {
        HeNEXT(he) = he + 1;
        he++;
    }
    HeNEXT(he) = 0;
    return (HE *)ZN_body_roots[SVt_NULL];
}

extern "C" HE *Zarn_new_he(void)
{
    // Pops the head of the free list. The fields are whatever the last user or the arena left, so
    // the caller must set next, key and value before linking the entry.
    HE *he = (HE *)ZN_body_roots[SVt_NULL];
    if (!he)
        he = S_more_he();
    ZN_body_roots[SVt_NULL] = HeNEXT(he);
    return he;
}

// Pushes the entry back, overwriting its next link: a caller walking a chain has to read the
// successor first. Key and value must already have been released, since nothing here touches them.
extern "C" void Zarn_del_he(HE *he)
{
    HeNEXT(he) = (HE *)ZN_body_roots[SVt_NULL];
    ZN_body_roots[SVt_NULL] = he;
}

#define new_HE() Zarn_new_he()
#define del_HE(p) Zarn_del_he(p)

/* ---- key records ---- */

/* A private key record: hash, length, bytes, NUL, flag byte. */
static HEK *S_save_hek_flags(const char *str, I32 len, U32 hash, int flags)
{
    const int flags_masked = flags & HVhek_MASK;
    char *k;
    // The two extra bytes are the terminating NUL and the flag byte that follows it, so a 3-byte
    // key takes HEK_BASESIZE + 5.
    Newx(k, HEK_BASESIZE + len + 2, char);
    HEK *const hek = (HEK *)k;
    Copy(str, HEK_KEY(hek), len, char);
    HEK_KEY(hek)[len] = 0;
    HEK_LEN(hek) = len;
    HEK_HASH(hek) = hash;
    HEK_FLAGS(hek) = (unsigned char)flags_masked | HVhek_UNSHARED;
    // With HVhek_FREEKEY the caller's buffer is consumed here, after the bytes were copied out of
    // it. The caller must not use or free str again.
    if (flags & HVhek_FREEKEY)
        Safefree(str);
    return hek;
}

static SV *S_key_as_sv(const char *key, STRLEN klen, int flags)
{
    // Under HVhek_FREEKEY the scalar adopts the key buffer instead of copying it. The croak that
    // follows does not return to free it, so it has to go with the mortal.
    SV *const sv = Zarn_sv_newmortal();
    if (flags & HVhek_FREEKEY)
        Zarn_sv_usepvn(sv, (char *)key, klen);
    else
        Zarn_sv_setpvn(sv, key, klen);
    if (flags & HVhek_UTF8)
        SvUTF8_on(sv);
    return sv;
}

ZN_NORETURN static void S_hv_notallowed(int flags, const char *key, I32 klen, const char *msg)
{
    Zarn_croak(msg, S_key_as_sv(key, (STRLEN)klen, flags));
}

/* Downgrade a UTF-8 key to bytes when every character fits in one.
 * Returns the key to use and updates the flags, length and state. */
static const char *S_downgrade_key(const char *key, STRLEN *klen, bool *is_utf8,
                                   int *flags)
{
    const char *const keysave = key;
    // The length and the UTF-8 state are updated through the pointers. The bytes C3 A9 with length
    // 2 become the single byte E9 with length 1 and is_utf8 false, so both spellings of that
    // character meet in one entry.
    key = (const char *)Zarn_bytes_from_utf8((const U8 *)key, klen, is_utf8);
    if (*is_utf8)
        *flags |= HVhek_UTF8;
    else
        *flags &= ~HVhek_UTF8;
    // A changed pointer means a newly allocated buffer. The old one is freed if it was owned, and
    // from here on the new one carries HVhek_FREEKEY, so each later exit has to release it or hand
    // it on.
    if (key != keysave) {
        if (*flags & HVhek_FREEKEY)
            Safefree(keysave);
        *flags |= HVhek_WASUTF8 | HVhek_FREEKEY;
    }
    return key;
}

static void S_hv_alloc_array(HV *hv)
{
    // HvMAX is the highest bucket index, one less than the count, and serves as the bit mask for
    // hashes. The array must start out zeroed, because a null pointer is what marks an empty
    // bucket; memory taken from the small pools is therefore cleared by hand.
    const MEM_SIZE bytes = ZARN_HV_ARRAY_ALLOC_BYTES(HvMAX(hv) + 1);
    char *array;
    if (bytes <= ZN_SMALL_MAX) {
        /* a new hash's first buckets (an object, a record) from the small
         * pools: freeing and growing them knows those */
        array = (char *)Zarn_small_take(bytes);
        memset(array, 0, bytes);
    } else {
        Newxz(array, bytes, char);
    }
    HvARRAY(hv) = (HE **)array;
}

/* Which magic of a hash matters to a store: container magic (an
 * upper-case letter) is copied onto the value; a tie keeps the value out
 * of the buckets. */
static void S_hv_magic_check(HV *hv, bool *needs_copy, bool *needs_store)
{
    const MAGIC *mg = SvMAGIC(hv);
    *needs_copy = FALSE;
    *needs_store = TRUE;
    // The walk goes on after the first container magic, because a tie may come later in the list.
    // Only the tie ends it early: by then both answers are settled.
    while (mg) {
        if (mg->mg_type >= 'A' && mg->mg_type <= 'Z') {
            *needs_copy = TRUE;
            if (mg->mg_type == ZARN_MAGIC_tied) {
                *needs_store = FALSE;
                return;
            }
        }
        mg = mg->mg_moremagic;
    }
}

/* ---- the one routine behind fetch, store, exists and delete ---- */

extern "C" HV *Zarn_newHV(void)
{
    return (HV *)Zarn_newSV_type(SVt_PVHV);
}

extern "C" void *
Zarn_hv_common_key_len(HV *hv, const char *key, I32 klen_i32, const int action,
                       SV *val, const U32 hash)
{
    STRLEN klen;
    int flags;
    // A negative length marks the key as UTF-8: -3 means three bytes of UTF-8, 3 means three plain
    // bytes.
    if (klen_i32 < 0) {
        klen = (STRLEN)(-klen_i32);
        flags = HVhek_UTF8;
    } else {
        klen = (STRLEN)klen_i32;
        flags = 0;
    }
    return Zarn_hv_common(hv, NULL, key, klen, flags, action, val, hash);
}

/* A new entry at the head of its chain counted, and the array split when
 * the hash or that chain has grown too long. */
static inline void S_count_inserted(HV *hv, const HE *entry)
{
    // The entry must already be linked, because its successor tells whether the bucket was empty.
    // In that case the fill count rises and no split is considered, even if the key count has
    // passed HvMAX.
    const HE *counter = HeNEXT(entry);
    HvTOTALKEYS(hv)++;
    if (!counter) {
        HvFILL(hv)++;
    } else if ((STRLEN)HvTOTALKEYS(hv) > HvMAX(hv)) {
        S_hsplit(hv);
    } else if (!HvREHASH(hv)) {
        // The count leaves out the new entry itself: for a chain of three it ends at 2. A rehashed
        // hash skips this test, since it has already moved to the private seed, and grows by key
        // count alone.
        U32 n_links = 1;
        while ((counter = HeNEXT(counter)))
            n_links++;
        if (n_links > HV_MAX_LENGTH_BEFORE_SPLIT)
            S_hsplit(hv);
    }
}

// The steps run in a fixed order: key hook, key extraction, delete, magic, downgrade, hash,
// search, insert. Each relies on the ones before it, so the hash is computed over the final bytes
// of the key. Ownership of key travels in HVhek_FREEKEY. A plain fetch returns NULL for a missing
// key, and HV_ACT_WANT_SVP selects the address of the value slot instead of the entry.
extern "C" void *
Zarn_hv_common(HV *hv, SV *keysv, const char *key, STRLEN klen, int flags,
               int action, SV *val, U32 hash)
{
    HE *entry;
    HE **oentry;
    bool is_utf8;
    int masked_flags;
    const int return_svp = action & HV_ACT_WANT_SVP;

    if (!hv || SvIS_FREED(hv))
        return NULL;

    /* user-variable key hook: lets the magic choose the real key */
    if (SvSMAGICAL(hv) && SvGMAGICAL(hv) && !(action & HV_ACT_NO_UVAR)) {
        MAGIC *const mg = Zarn_mg_find((SV *)hv, ZARN_MAGIC_uvar);
        if (mg && mg->mg_ptr) {
            struct ufuncs *const uf = (struct ufuncs *)mg->mg_ptr;
            if (uf->uf_set == NULL) {
                SV *const obj = mg->mg_obj;
                if (!keysv) {
                    keysv = Zarn_newSVpvn_flags(key, klen, SVs_TEMP |
                                                ((flags & HVhek_UTF8) ? SVf_UTF8 : 0));
                }
                // The magic's object slot is lent out to pass the key in and read the possibly
                // replaced key back; its own object is restored afterwards. Any hash value the
                // caller supplied belonged to the former key, so it is reset to 0, which means
                // "compute it".
                mg->mg_obj = keysv;
                uf->uf_index = action;
                Zarn_magic_getuvar((SV *)hv, mg);
                keysv = mg->mg_obj;
                mg->mg_obj = obj;
                hash = 0;
            }
        }
    }

    // A key scalar takes precedence over the key and klen arguments. An owned buffer is released
    // before key is pointed at the scalar's text, and flags are rebuilt from the scalar, dropping
    // HVhek_FREEKEY because that text is not ours to free.
    if (keysv) {
        if (flags & HVhek_FREEKEY)
            Safefree(key);
        key = SvPV_const(keysv, klen);
        is_utf8 = SvUTF8(keysv) != 0;
        if (SvIsCOW_shared_hash(keysv) && SvLEN(keysv) == 0)
            flags = HVhek_SHARED_KEYSV | (is_utf8 ? HVhek_UTF8 : 0);
        else
            flags = 0;
    } else {
        is_utf8 = (flags & HVhek_UTF8) != 0;
    }

    // Delete leaves before the magic handling below, because S_hv_delete_common makes its own
    // magic check.
    if (action & HV_ACT_DELETE) {
        return S_hv_delete_common(hv, keysv, key, klen,
                                  flags | (is_utf8 ? HVhek_UTF8 : 0), action, hash);
    }

    if (SvMAGICAL(hv)) {
        // Covers plain and lvalue fetches alike. A hash whose magic is neither a tie nor get
        // magic, such as one that merely counts placeholders, falls through to the ordinary
        // buckets.
        if (SvRMAGICAL(hv) && !(action & (HV_ACT_STORE | HV_ACT_EXISTS))) {
            if (Zarn_mg_find((SV *)hv, ZARN_MAGIC_tied) || SvGMAGICAL(hv)) {
                /* a fresh element proxy each time; the entry comes from the
                 * spare pool and returns there when the proxy is freed */
                SV *sv;
                if (!keysv)
                    keysv = newSVpvn_utf8(key, klen, is_utf8);
                else
                    keysv = Zarn_newSVsv(keysv);
                sv = Zarn_sv_newmortal();
                Zarn_mg_copy((SV *)hv, sv, (char *)keysv, HEf_SVKEY);

                entry = ZN_hv_fetch_ent_mh;
                if (entry)
                    ZN_hv_fetch_ent_mh = HeNEXT(entry);
                else {
                    char *k;
                    entry = new_HE();
                    Newx(k, HEK_BASESIZE + sizeof(const SV *), char);
                    HeKEY_hek(entry) = (HEK *)k;
                }
                // The borrowed entry is outside every bucket. The HEf_SVKEY length says that its
                // key record holds a scalar pointer instead of text, and LvTARG lets the proxy
                // find the entry again when it is freed.
                HeNEXT(entry) = NULL;
                HeKLEN(entry) = HEf_SVKEY;
                HeKEY_sv(entry) = keysv;
                HeVAL(entry) = sv;
                Zarn_sv_upgrade(sv, SVt_PVLV);
                LvTYPE(sv) = 'T';
                LvTARG(sv) = (SV *)entry;

                if (flags & HVhek_FREEKEY)
                    Safefree(key);
                if (return_svp)
                    return (void *)&HeVAL(entry);
                return (void *)entry;
            }
        }
        else if (SvRMAGICAL(hv) && (action & HV_ACT_EXISTS)) {
            if (Zarn_mg_find((SV *)hv, ZARN_MAGIC_tied) || SvGMAGICAL(hv)) {
                SV *const svret = Zarn_sv_newmortal();
                SV *const sv = Zarn_sv_newmortal();
                if (keysv || is_utf8) {
                    if (!keysv)
                        keysv = newSVpvn_utf8(key, klen, TRUE);
                    else
                        keysv = Zarn_newSVsv(keysv);
                    Zarn_mg_copy((SV *)hv, sv, (char *)Zarn_sv_2mortal(keysv), HEf_SVKEY);
                } else {
                    Zarn_mg_copy((SV *)hv, sv, key, (I32)klen);
                }
                if (flags & HVhek_FREEKEY)
                    Safefree(key);
                Zarn_magic_existspack(svret, Zarn_mg_find(sv, ZARN_MAGIC_tiedelem));
                /* hv itself stands for "true": there is no entry to give */
                return SvTRUE(svret) ? (void *)hv : NULL;
            }
        }
        else if (action & HV_ACT_STORE) {
            bool needs_copy;
            bool needs_store;
            S_hv_magic_check(hv, &needs_copy, &needs_store);
            if (needs_copy) {
                // While the magic is copied, the global taint flag reflects the key alone. The
                // earlier state is then merged back by raising the flag only, so taint that was
                // present before is not lost.
                const bool save_taint = ZN_tainted;
                if (keysv || is_utf8) {
                    if (!keysv)
                        keysv = Zarn_newSVpvn_flags(key, klen, SVs_TEMP | SVf_UTF8);
                    if (ZN_tainting)
                        ZN_tainted = Zarn_sv_tainted(keysv);
                    keysv = Zarn_sv_2mortal(Zarn_newSVsv(keysv));
                    Zarn_mg_copy((SV *)hv, val, (char *)keysv, HEf_SVKEY);
                } else {
                    Zarn_mg_copy((SV *)hv, val, key, (I32)klen);
                }
                if (save_taint)
                    ZN_tainted = TRUE;
                // For a tie the value has received its element magic but does not enter the
                // buckets. NULL tells the caller that the hash took no reference to val.
                if (!needs_store) {
                    if (flags & HVhek_FREEKEY)
                        Safefree(key);
                    return NULL;
                }
            }
        }
    }

    // Buckets are created on the first store. A fetch or exists on a hash that never held a key
    // ends here without allocating anything.
    if (!HvARRAY(hv)) {
        if (action & (HV_ACT_LVALUE | HV_ACT_STORE))
            S_hv_alloc_array(hv);
        else {
            if (flags & HVhek_FREEKEY)
                Safefree(key);
            return NULL;
        }
    }

    if (is_utf8 && !(flags & HVhek_SHARED_KEYSV)) {
        const char *const before = key;
        key = S_downgrade_key(key, &klen, &is_utf8, &flags);
        if (key != before)
            hash = 0;   /* it was computed over the UTF-8 form */
    }

    // A rehashed hash ignores the hash the caller passed, since that was computed with the
    // ordinary seed and would select the wrong bucket.
    if (HvREHASH(hv)) {
        ZARN_HASH_INTERNAL(hash, key, klen);
        flags |= HVhek_REHASH;
    } else if (!hash) {
        if (keysv && (flags & HVhek_SHARED_KEYSV))
            hash = SvSHARED_HASH(keysv);
        else
            ZARN_HASH(hash, key, klen);
    }

    masked_flags = flags & HVhek_MASK;

    oentry = &(HvARRAY(hv))[hash & HvMAX(hv)];
    // The tests run from cheap to costly: hash, length, then the key text. Equal pointers skip the
    // memcmp, which is the usual outcome when both sides use the same shared record.
    for (entry = *oentry; entry; entry = HeNEXT(entry)) {
        if (HeHASH(entry) != hash)
            continue;
        if (HeKLEN(entry) != (I32)klen)
            continue;
        if (HeKEY(entry) != key && memNE(HeKEY(entry), key, klen))
            continue;
        // Only the UTF-8 bit must agree. A key that was downgraded and one that was bytes from the
        // start match, though their WASUTF8 flags differ; identical bytes with different UTF-8
        // state are different keys.
        if ((HeKFLAGS(entry) ^ masked_flags) & HVhek_UTF8)
            continue;

        if (action & (HV_ACT_LVALUE | HV_ACT_STORE)) {
            if (HeKFLAGS(entry) != masked_flags) {
                /* an assignment takes the new key flags (WASUTF8 above all) */
                if (HvSHAREKEYS(hv)) {
                    // The shared record cannot be edited, as other hashes may point at it, so a
                    // record with the new flags replaces it. It is taken before the old one is
                    // released, because key may be the text of that old record. Only the masked
                    // flags are passed on: key is still needed below.
                    HEK *const new_hek = S_share_hek_flags(key, (I32)klen, hash, masked_flags);
                    Zarn_unshare_hek(HeKEY_hek(entry));
                    HeKEY_hek(entry) = new_hek;
                } else if (hv == ZN_strtab) {
                    if (flags & HVhek_FREEKEY)
                        Safefree(key);
                    Zarn_croak(S_strtab_error, action & HV_ACT_LVALUE ? "fetch" : "store");
                } else {
                    HeKFLAGS(entry) = (unsigned char)masked_flags;
                }
                if (masked_flags & HVhek_ENABLEHVKFLAGS)
                    HvHASKFLAGS_on(hv);
            }
            // A placeholder is a key without a value, so filling it lowers the placeholder count
            // and leaves the key count as it was. Storing a placeholder over a placeholder changes
            // neither.
            if (HeVAL(entry) == &ZN_sv_placeholder) {
                if (action & HV_ACT_LVALUE) {
                    // The break leaves entry non-null, which gets past the restricted-hash refusal
                    // below. The lvalue step then calls this routine again as a store, so the
                    // value receives the container magic before it fills the slot.
                    if (SvMAGICAL(hv))
                        break;   /* store through the magic below */
                    val = Zarn_newSV(0);
                    S_placeholders_dec(hv);
                } else if (val != &ZN_sv_placeholder) {
                    S_placeholders_dec(hv);
                }
                HeVAL(entry) = val;
            } else if (action & HV_ACT_STORE) {
                // The hash takes over the caller's reference to val and gives up the one it held
                // on the former value.
                SvREFCNT_dec(HeVAL(entry));
                HeVAL(entry) = val;
            }
        } else if (HeVAL(entry) == &ZN_sv_placeholder) {
            break;   /* deleted from a restricted hash: absent */
        }
        if (flags & HVhek_FREEKEY)
            Safefree(key);
        if (return_svp)
            return (void *)&HeVAL(entry);
        return entry;
    }

    // Reached with entry null only if the chain had no such key. A placeholder left the loop with
    // entry set, so a key that is known but empty reads as missing instead of croaking. Exists may
    // ask about any key.
    if (!entry && SvREADONLY(hv) && !(action & HV_ACT_EXISTS))
        S_hv_notallowed(flags, key, (I32)klen,
                        "Attempt to access disallowed key '%-p' in a restricted hash");

    if (!(action & (HV_ACT_LVALUE | HV_ACT_STORE))) {
        if (flags & HVhek_FREEKEY)
            Safefree(key);
        return NULL;
    }
    if (action & HV_ACT_LVALUE) {
        val = Zarn_newSV(0);
        if (SvMAGICAL(hv)) {
            // Goes through the store path so that the new value gets its magic. HV_ACT_NO_UVAR
            // stops the key hook from translating an already translated key a second time, and
            // flags hand ownership of key to the inner call.
            return Zarn_hv_common(hv, keysv, key, klen, flags,
                                  HV_ACT_STORE | HV_ACT_NO_UVAR | return_svp, val, hash);
        }
    }

    /* insert at the head of the chain */
    if (!HvARRAY(hv))
        S_hv_alloc_array(hv);
    oentry = &(HvARRAY(hv))[hash & HvMAX(hv)];

    entry = new_HE();
    if (HvSHAREKEYS(hv)) {
        /* a shared key's own entry of the string table, when the lookup
         * would find that one */
        HEK *const keyhek = (flags & HVhek_SHARED_KEYSV) && keysv && key == SvPVX_const(keysv)
                            ? SvSHARED_HEK_FROM_PV(key) : NULL;
        // The scalar's own record can be reused, for the price of a count, only if it matches what
        // the search would look for: same text, flags, hash and length. Otherwise the table is
        // searched, and that call also consumes an owned key.
        HeKEY_hek(entry) = keyhek && HEK_FLAGS(keyhek) == (flags & HVhek_MASK)
                           && HEK_HASH(keyhek) == hash && HEK_LEN(keyhek) == (I32)klen
                           ? Zarn_share_hek_hek(keyhek)
                           : S_share_hek_flags(key, (I32)klen, hash, flags);
    } else if (hv == ZN_strtab) {
        // The unused entry goes back to the free list first, as the croak does not return.
        del_HE(entry);
        if (flags & HVhek_FREEKEY)
            Safefree(key);
        Zarn_croak(S_strtab_error, action & HV_ACT_LVALUE ? "fetch" : "store");
    } else
        HeKEY_hek(entry) = S_save_hek_flags(key, (I32)klen, hash, flags);
    HeVAL(entry) = val;
    HeNEXT(entry) = *oentry;
    *oentry = entry;

    if (val == &ZN_sv_placeholder)
        Zarn_hv_placeholders_set(hv, Zarn_hv_placeholders_get(hv) + 1);
    if (masked_flags & HVhek_ENABLEHVKFLAGS)
        HvHASKFLAGS_on(hv);
    // Counting comes after linking, since it reads the new entry's next link. A split may happen
    // in here; it relinks entries without moving them, so the pointer returned below stays good.
    S_count_inserted(hv, entry);

    if (return_svp)
        return (void *)&HeVAL(entry);
    return entry;
}

/* A new entry of a plain shared-key hash (no magic, not restricted, no
 * rehash) under a byte key known to be absent and its hash: the insert
 * of Zarn_hv_common's lvalue fetch, without the search before it. */
extern "C" HE *
Zarn_hv_insert_absent(HV *hv, const char *key, STRLEN klen, U32 hash, SV *val)
{
    if (!HvARRAY(hv))
        S_hv_alloc_array(hv);
    // There is no duplicate check. If the key were present after all, the new entry would sit
    // ahead of the old one and hide it, and both would be counted.
    HE **const oentry = &(HvARRAY(hv))[hash & HvMAX(hv)];
    HE *const entry = new_HE();
    HeKEY_hek(entry) = S_share_hek_flags(key, (I32)klen, hash, 0);
    HeVAL(entry) = val;
    HeNEXT(entry) = *oentry;
    *oentry = entry;
    S_count_inserted(hv, entry);
    return entry;
}

static void *
S_hv_delete_common(HV *hv, SV *keysv, const char *key, STRLEN klen,
                   int k_flags, I32 d_flags, U32 hash)
{
    HE *entry;
    HE **oentry;
    HE **first_entry;
    bool is_utf8 = (k_flags & HVhek_UTF8) != 0;
    int masked_flags;

    if (SvRMAGICAL(hv)) {
        bool needs_copy;
        bool needs_store;
        S_hv_magic_check(hv, &needs_copy, &needs_store);
        // With container magic the element is first fetched as an lvalue, so that clearing its
        // magic performs the deletion on the underlying object. HVhek_FREEKEY is masked out
        // because key is used again afterwards. Without a tie, control goes on to remove the entry
        // from the buckets too.
        if (needs_copy) {
            SV *sv;
            entry = (HE *)Zarn_hv_common(hv, keysv, key, klen, k_flags & ~HVhek_FREEKEY,
                                         HV_ACT_LVALUE | HV_ACT_NO_UVAR, NULL, hash);
            sv = entry ? HeVAL(entry) : NULL;
            if (sv) {
                if (SvMAGICAL(sv))
                    Zarn_mg_clear(sv);
                if (!needs_store) {
                    if (Zarn_mg_find(sv, ZARN_MAGIC_tiedelem)) {
                        /* no longer an element */
                        Zarn_sv_unmagic(sv, ZARN_MAGIC_tiedelem);
                        return sv;
                    }
                    return NULL;
                }
            }
        }
    }

    if (!HvARRAY(hv)) {
        if (k_flags & HVhek_FREEKEY)
            Safefree(key);
        return NULL;
    }

    if (is_utf8) {
        key = S_downgrade_key(key, &klen, &is_utf8, &k_flags);
        HvHASKFLAGS_on(hv);
    }

    if (HvREHASH(hv)) {
        ZARN_HASH_INTERNAL(hash, key, klen);
    } else if (!hash) {
        if (keysv && SvIsCOW_shared_hash(keysv) && SvLEN(keysv) == 0)
            hash = SvSHARED_HASH(keysv);
        else
            ZARN_HASH(hash, key, klen);
    }

    masked_flags = k_flags & HVhek_MASK;

    // Two links are tracked: oentry is the pointer to patch when the entry is taken out, while
    // first_entry stays at the bucket head to show afterwards whether the bucket became empty.
    first_entry = oentry = &(HvARRAY(hv))[hash & HvMAX(hv)];
    for (entry = *oentry; entry; oentry = &HeNEXT(entry), entry = *oentry) {
        SV *sv;
        if (HeHASH(entry) != hash)
            continue;
        if (HeKLEN(entry) != (I32)klen)
            continue;
        if (HeKEY(entry) != key && memNE(HeKEY(entry), key, klen))
            continue;
        if ((HeKFLAGS(entry) ^ masked_flags) & HVhek_UTF8)
            continue;

        if (hv == ZN_strtab) {
            if (k_flags & HVhek_FREEKEY)
                Safefree(key);
            Zarn_croak(S_strtab_error, "delete");
        }

        // The key was deleted before and its slot kept, so there is nothing to return. A
        // restricted hash does not croak here; that is left for keys it has no slot for.
        if (HeVAL(entry) == &ZN_sv_placeholder) {
            if (k_flags & HVhek_FREEKEY)
                Safefree(key);
            return NULL;
        }
        if (SvREADONLY(hv) && HeVAL(entry) && SvREADONLY(HeVAL(entry)))
            S_hv_notallowed(k_flags, key, (I32)klen,
                            "Attempt to delete readonly key '%-p' from a restricted hash");
        if (k_flags & HVhek_FREEKEY)
            Safefree(key);

        // With G_DISCARD the value stays in the entry and is released along with it. Otherwise the
        // hash's reference passes to the mortal that is returned, and the placeholder takes its
        // place so that freeing the entry does not drop that reference a second time.
        if (d_flags & G_DISCARD)
            sv = NULL;
        else {
            sv = Zarn_sv_2mortal(HeVAL(entry));
            HeVAL(entry) = &ZN_sv_placeholder;
        }

        if (SvREADONLY(hv)) {
            /* the key stays known: later stores to it are allowed */
            if (HeVAL(entry) != &ZN_sv_placeholder)
                SvREFCNT_dec(HeVAL(entry));
            HeVAL(entry) = &ZN_sv_placeholder;
            // The entry remains linked, so the key count stays and only the placeholder count
            // rises. The number of visible keys is the difference of the two.
            Zarn_hv_placeholders_set(hv, Zarn_hv_placeholders_get(hv) + 1);
        } else {
            *oentry = HeNEXT(entry);
            if (!*first_entry)
                HvFILL(hv)--;
            // The iterator is standing on this entry and will need its next link. It is unlinked
            // now but freed only when the iterator moves on or is reset, which the LAZYDEL flag
            // requests.
            if (SvOOK(hv) && entry == HvAUX(hv)->xhv_eiter)
                HvLAZYDEL_on(hv);
            else
                Zarn_hv_free_ent(hv, entry);
            HvTOTALKEYS(hv)--;
            if (HvTOTALKEYS(hv) == 0)
                HvHASKFLAGS_off(hv);
        }
        return sv;
    }
    if (SvREADONLY(hv))
        S_hv_notallowed(k_flags, key, (I32)klen,
                        "Attempt to delete disallowed key '%-p' from a restricted hash");
    if (k_flags & HVhek_FREEKEY)
        Safefree(key);
    return NULL;
}

/* ---- growth ---- */

static void S_release_old_array(char *old, STRLEN oldsize, bool ook)
{
    // The size has to match what was allocated, including the auxiliary record behind the buckets.
    // Arrays of 64 buckets or more are offered for reuse as a chunk instead of being freed.
    const MEM_SIZE bytes = ZARN_HV_ARRAY_ALLOC_BYTES(oldsize) +
                           (ook ? sizeof(struct xpvhv_aux) : 0);
    if (oldsize >= 64)
        Zarn_offer_nice_chunk(old, bytes);
    else
        Safefree(old);
}

/* A new array of newsize buckets holding the old ones (and the auxiliary
 * record), or null when memory is short: growing is optional. */
/* The bytes of a bucket array of n buckets (and the auxiliary record),
 * false when they do not fit in an allocation size */
static bool S_array_bytes(STRLEN n, bool ook, MEM_SIZE *bytes)
{
    // Computed in 64 bits so that the product cannot wrap before it is tested. The limit is half
    // the MEM_SIZE range, 2147483647: with 8-byte pointers, 2^27 buckets (2^30 bytes) pass and
    // 2^28 (2^31 bytes) are refused.
    const uint64_t b = (uint64_t)n * sizeof(HE *) + (ook ? sizeof(struct xpvhv_aux) : 0);
    if (b > (uint64_t)(MEM_SIZE)~(MEM_SIZE)0 / 2)
        return false;
    *bytes = (MEM_SIZE)b;
    return true;
}

static char *S_grow_array(HV *hv, STRLEN oldsize, STRLEN newsize)
{
    const bool ook = SvOOK(hv) != 0;
    char *a;
    char *const old = (char *)HvARRAY(hv);
    MEM_SIZE bytes;
    if (!S_array_bytes(newsize, ook, &bytes))
        return NULL;
    // The flag announces that a null result is acceptable here; it is lowered again on both ways
    // out, or a later allocation elsewhere could return null to code that does not test for it.
    ZN_nomemok = TRUE;
    a = (char *)Zarn_safesysmalloc(bytes);
    if (!a) {
        ZN_nomemok = FALSE;
        return NULL;
    }
    // The auxiliary record lives right behind the last bucket, so its offset changes with the size
    // and it is copied separately. Pointers into the old record are invalid once the array is
    // released.
    if (ook)
        Copy(&old[ZARN_HV_ARRAY_ALLOC_BYTES(oldsize)], &a[ZARN_HV_ARRAY_ALLOC_BYTES(newsize)],
             1, struct xpvhv_aux);
    Copy(old, a, ZARN_HV_ARRAY_ALLOC_BYTES(oldsize), char);
    S_release_old_array(old, oldsize, ook);
    ZN_nomemok = FALSE;
    // Clears only the added buckets, the upper part that the copy did not fill.
    Zero(&a[ZARN_HV_ARRAY_ALLOC_BYTES(oldsize)],
         ZARN_HV_ARRAY_ALLOC_BYTES(newsize - oldsize), char);
    return a;
}

static void S_hsplit(HV *hv)
{
    const STRLEN oldsize = HvMAX(hv) + 1;
    STRLEN newsize = oldsize * 2;
    STRLEN i;
    char *a;
    HE **aep;
    int longest_chain = 0;

    // In an unrestricted hash placeholders serve no purpose, so they are dropped rather than
    // carried along. A restricted hash needs them as its list of permitted keys.
    if (HvPLACEHOLDERS_get(hv) && !SvREADONLY(hv))
        Zarn_hv_clear_placeholders(hv);

    // If no larger array can be had, the hash stays as it is: chains get longer, but every key can
    // still be found.
    a = S_grow_array(hv, oldsize, newsize);
    if (!a)
        return;
    HvMAX(hv) = newsize - 1;
    HvARRAY(hv) = (HE **)a;

    aep = (HE **)a;
    for (i = 0; i < oldsize; i++, aep++) {
        int left_length = 0;
        int right_length = 0;
        HE **oentry = aep;
        HE *entry = *aep;
        HE **bep;

        /* the keys hold the hashes */
        Zarn_hv_fetch_ahead((HE **)a, (U32)i, (U32)(oldsize - 1), false);
        if (!entry)
            continue;
        bep = aep + oldsize;
        for (; entry; entry = *oentry) {
            // Doubling adds one bit to the mask, so an entry either stays in bucket i or moves to
            // i + oldsize. Going from 8 to 16 buckets, hash 27 was in bucket 3 (27 & 7) and now
            // belongs in 11 (27 & 15).
            if ((HeHASH(entry) & (newsize - 1)) != i) {
                *oentry = HeNEXT(entry);
                // Moved entries are pushed at the head of the upper bucket, which reverses their
                // order; those that stay keep theirs. oentry is not advanced after a move, because
                // it already points at the next candidate.
                HeNEXT(entry) = *bep;
                if (!*bep)
                    HvFILL(hv)++;
                *bep = entry;
                right_length++;
                continue;
            }
            oentry = &HeNEXT(entry);
            left_length++;
        }
        // All entries of this bucket moved up, so it no longer counts as filled. The upper bucket
        // was counted when it received its first entry.
        if (!*aep)
            HvFILL(hv)--;
        if (left_length > longest_chain)
            longest_chain = left_length;
        if (right_length > longest_chain)
            longest_chain = right_length;
    }

    // A hash that already uses the private seed has nothing further to switch to, and the string
    // table must keep the ordinary hash values because its records are found by them.
    if (longest_chain <= HV_MAX_LENGTH_BEFORE_SPLIT || HvREHASH(hv) || hv == ZN_strtab)
        return;

    /* Still a long chain after doubling: the keys were chosen to collide.
     * Rehash everything with the private seed and keep keys unshared. */
    {
        const bool was_shared = HvSHAREKEYS(hv) != 0;
        const bool ook = SvOOK(hv) != 0;
        Newxz(a, ZARN_HV_ARRAY_ALLOC_BYTES(newsize) + (ook ? sizeof(struct xpvhv_aux) : 0), char);
        if (ook)
            Copy(HvAUX(hv), &a[ZARN_HV_ARRAY_ALLOC_BYTES(newsize)], 1, struct xpvhv_aux);
        // Each entry is placed afresh below, so the fill count restarts from zero. The key count
        // does not change.
        HvFILL(hv) = 0;
        HvSHAREKEYS_off(hv);
        HvREHASH_on(hv);

        aep = HvARRAY(hv);
        for (i = 0; i < newsize; i++, aep++) {
            HE *entry = *aep;
            while (entry) {
                HE *const next = HeNEXT(entry);
                U32 hash;
                HE **bep;
                ZARN_HASH_INTERNAL(hash, HeKEY(entry), HeKLEN(entry));
                // A shared record carries the ordinary hash for all its users and cannot take the
                // private one. The entry gets its own copy before the shared record is let go,
                // since the copy reads its text. A private record is simply updated in place.
                if (was_shared) {
                    HEK *const new_hek = S_save_hek_flags(HeKEY(entry), HeKLEN(entry),
                                                          hash, HeKFLAGS(entry));
                    Zarn_unshare_hek(HeKEY_hek(entry));
                    HeKEY_hek(entry) = new_hek;
                } else {
                    HeHASH(entry) = hash;
                }
                HeKFLAGS(entry) |= HVhek_REHASH;
                bep = ((HE **)a) + (hash & HvMAX(hv));
                if (!*bep)
                    HvFILL(hv)++;
                HeNEXT(entry) = *bep;
                *bep = entry;
                entry = next;
            }
        }
        Safefree(HvARRAY(hv));
        HvARRAY(hv) = (HE **)a;
    }
}

extern "C" void Zarn_hv_ksplit(HV *hv, IV newmax)
{
    const STRLEN oldsize = HvMAX(hv) + 1;
    U32 newsize;
    STRLEN i;
    char *a;
    HE **aep;

    if (newmax <= 0 || (STRLEN)newmax <= oldsize)
        return;
    newsize = (U32)newmax;
    // x & (1 + ~x) isolates the lowest set bit, and clearing such bits until one remains leaves
    // the highest power of two. A request for 100 goes to 64 and is then doubled to 128. Doubling
    // 2^31 wraps to 0, which the second comparison catches.
    while ((newsize & (1 + ~newsize)) != newsize)
        newsize &= ~(newsize & (1 + ~newsize));   /* keep the top bit */
    if (newsize < (U32)newmax)
        newsize *= 2;
    if (newsize < (U32)newmax)
        return;   /* overflow */

    if (HvARRAY(hv)) {
        a = S_grow_array(hv, oldsize, newsize);
        if (!a)
            return;
    } else {
        /* presizing is a hint: one that cannot be had is not taken */
        MEM_SIZE bytes;
        if (!S_array_bytes(newsize, false, &bytes))
            return;
        ZN_nomemok = TRUE;
        a = (char *)Zarn_safesyscalloc(bytes, 1);
        ZN_nomemok = FALSE;
        if (!a)
            return;
    }
    HvMAX(hv) = newsize - 1;
    HvARRAY(hv) = (HE **)a;
    // With no entries there is nothing to redistribute. That also covers the freshly allocated
    // array.
    if (!HvFILL(hv))
        return;

    aep = (HE **)a;
    for (i = 0; i < oldsize; i++, aep++) {
        HE **oentry = aep;
        HE *entry = *aep;
        if (!entry)
            continue;
        for (; entry; entry = *oentry) {
            // The size may have grown by more than a factor of two, so the target is computed in
            // full. It equals i or lies at oldsize or beyond, as the lower bits are unchanged; the
            // loop therefore does not meet a moved entry again.
            const STRLEN j = HeHASH(entry) & (newsize - 1);
            if (j != i) {
                *oentry = HeNEXT(entry);
                if (!(HeNEXT(entry) = ((HE **)a)[j]))
                    HvFILL(hv)++;
                ((HE **)a)[j] = entry;
                continue;
            }
            oentry = &HeNEXT(entry);
        }
        if (!*aep)
            HvFILL(hv)--;
    }
}

extern "C" SV *Zarn_hv_scalar(HV *hv)
{
    SV *sv;
    if (SvRMAGICAL(hv)) {
        MAGIC *const mg = Zarn_mg_find((SV *)hv, ZARN_MAGIC_tied);
        if (mg)
            {
            return Zarn_magic_scalarpack(hv, mg);
        }
    }
    sv = Zarn_sv_newmortal();
    // Reports used and total buckets, not keys: three filled buckets of eight give "3/8". An empty
    // hash gives the number 0, so the result is false in a boolean test.
    if (HvFILL(hv)) {
        char buf[32];
        const int n = snprintf(buf, sizeof buf, "%ld/%ld", (long)HvFILL(hv),
                               (long)HvMAX(hv) + 1);
        Zarn_sv_setpvn(sv, buf, (STRLEN)n);
    } else
        Zarn_sv_setiv(sv, 0);
    return sv;
}

/* ---- the shared key table ---- */

static HEK *S_share_hek_flags(const char *str, I32 len, U32 hash, int flags)
{
    HE *entry;
    const int flags_masked = flags & HVhek_MASK;
    HV *const tab = ZN_strtab;
    STRLEN hindex;

    // The table's buckets too are created on first use.
    if (!HvARRAY(tab))
        S_hv_alloc_array(tab);
    hindex = hash & HvMAX(tab);
    for (entry = HvARRAY(tab)[hindex]; entry; entry = HeNEXT(entry)) {
        if (HeHASH(entry) != hash)
            continue;
        if (HeKLEN(entry) != len)
            continue;
        if (HeKEY(entry) != str && memNE(HeKEY(entry), str, len))
            continue;
        // All stored flags must agree, not just the UTF-8 bit as in a hash lookup. A downgraded
        // key and the same bytes without that history therefore have separate records.
        if (HeKFLAGS(entry) != flags_masked)
            continue;
        break;
    }

    if (!entry) {
        /* entry and key in one block: the count sits just before the key */
        HE **const head = &HvARRAY(tab)[hindex];
        HE *const next = *head;
        struct shared_he *new_entry;
        HEK *hek;
        char *k;
        // The offset already covers the entry and the fixed part of the key record; the two added
        // bytes are the NUL and the flag byte. One allocation means that one free releases both.
        Newx(k, offsetof(struct shared_he, shared_he_hek.hek_key[0]) + len + 2, char);
        new_entry = (struct shared_he *)k;
        entry = &new_entry->shared_he_he;
        hek = &new_entry->shared_he_hek;
        Copy(str, HEK_KEY(hek), len, char);
        HEK_KEY(hek)[len] = 0;
        HEK_LEN(hek) = len;
        HEK_HASH(hek) = hash;
        HEK_FLAGS(hek) = (unsigned char)flags_masked;
        HeKEY_hek(entry) = hek;
        // Starts at zero because the common path below adds the reference for new and existing
        // records alike.
        entry->he_valu.hent_refcount = 0;
        HeNEXT(entry) = next;
        *head = entry;

        // The table splits only on its key count, and just when the bucket was already occupied.
        // The split moves links and not records, so entry is still valid afterwards.
        HvTOTALKEYS(tab)++;
        if (!next)
            HvFILL(tab)++;
        else if ((STRLEN)HvTOTALKEYS(tab) > HvMAX(tab))
            S_hsplit(tab);
    }

    // Each successful call owes one release through Zarn_unshare_hek or Zarn_unsharepvn. An owned
    // str is freed only now, after its bytes were compared and copied.
    ++entry->he_valu.hent_refcount;
    if (flags & HVhek_FREEKEY)
        Safefree(str);
    return HeKEY_hek(entry);
}

extern "C" HEK *Zarn_share_hek(const char *str, I32 len, U32 hash)
{
    int flags = 0;
    // A negative length marks UTF-8 text, as in the hash calls. If the downgrade produced a new
    // buffer, HVhek_FREEKEY leaves its release to S_share_hek_flags.
    if (len < 0) {
        STRLEN tmplen = (STRLEN)(-len);
        bool is_utf8 = TRUE;
        const char *const save = str;
        str = (const char *)Zarn_bytes_from_utf8((const U8 *)str, &tmplen, &is_utf8);
        len = (I32)tmplen;
        if (is_utf8)
            flags = HVhek_UTF8;
        else if (str != save)
            flags = HVhek_WASUTF8 | HVhek_FREEKEY;
    }
    return S_share_hek_flags(str, len, hash, flags);
}

extern "C" HEK *Zarn_share_hek_hek(HEK *hek)
{
    // Valid only for a record from the shared table: the count is found by its position in front
    // of the key, and a private record has none there.
    ++HEK_REFCOUNT(hek);
    return hek;
}

// Works from a record or from text. With a record, str, len and hash may be dummies, because hash
// and flags are read from the record itself.
static void S_unshare_hek_or_pvn(const HEK *hek, const char *str, I32 len, U32 hash)
{
    HE *entry;
    HE **oentry;
    HE **first;
    int k_flags = 0;
    struct shared_he *he = NULL;
    HV *const tab = ZN_strtab;

    if (hek) {
        he = HEK_SHARED_HE(hek);
        // While others hold the record, dropping one count is enough and the table is not
        // searched. The last reference goes on to find the link that has to be patched.
        if (he->shared_he_he.he_valu.hent_refcount > 1) {
            --he->shared_he_he.he_valu.hent_refcount;
            return;
        }
        hash = HEK_HASH(hek);
        k_flags = HEK_FLAGS(hek);
    } else if (len < 0) {
        STRLEN tmplen = (STRLEN)(-len);
        bool is_utf8 = TRUE;
        const char *const save = str;
        str = (const char *)Zarn_bytes_from_utf8((const U8 *)str, &tmplen, &is_utf8);
        len = (I32)tmplen;
        if (is_utf8)
            k_flags = HVhek_UTF8;
        if (str != save)
            k_flags |= HVhek_WASUTF8 | HVhek_FREEKEY;
    }

    entry = NULL;
    if (tab && HvARRAY(tab)) {
        first = oentry = &HvARRAY(tab)[hash & HvMAX(tab)];
        if (he) {
            const HE *const he_he = &he->shared_he_he;
            // Compares addresses, not text: the record is known, and the walk is needed only to
            // find the pointer leading to it.
            for (entry = *oentry; entry; oentry = &HeNEXT(entry), entry = *oentry) {
                if (entry == he_he)
                    break;
            }
        } else {
            const int flags_masked = k_flags & HVhek_MASK;
            for (entry = *oentry; entry; oentry = &HeNEXT(entry), entry = *oentry) {
                if (HeHASH(entry) != hash)
                    continue;
                if (HeKLEN(entry) != len)
                    continue;
                if (HeKEY(entry) != str && memNE(HeKEY(entry), str, len))
                    continue;
                if (HeKFLAGS(entry) != flags_masked)
                    continue;
                break;
            }
        }
        if (entry) {
            if (--entry->he_valu.hent_refcount == 0) {
                *oentry = HeNEXT(entry);
                if (!*first)
                    HvFILL(tab)--;
                // Frees the entry and its key text in one go. Nothing after this may read the
                // record.
                Safefree(entry);
                HvTOTALKEYS(tab)--;
            }
        }
    }

    // Nothing in the table matched, so the caller released a key more often than it shared it, or
    // used other flags. The downgraded copy is freed after this message, which may still print it.
    if (!entry && Zarn_ckwarn_d(WARN_INTERNAL))
        Zarn_warner(WARN_INTERNAL, "Attempt to free non-existent shared string '%s'%s",
                    hek ? HEK_KEY(hek) : str,
                    (k_flags & HVhek_UTF8) ? " (utf8)" : "");
    if (k_flags & HVhek_FREEKEY)
        Safefree(str);
}

extern "C" void Zarn_unshare_hek(HEK *hek)
{
    S_unshare_hek_or_pvn(hek, NULL, 0, 0);
}

extern "C" void Zarn_unsharepvn(const char *str, I32 len, U32 hash)
{
    S_unshare_hek_or_pvn(NULL, str, len, hash);
}

/* ---- placeholders ---- */

extern "C" I32 *Zarn_hv_placeholders_p(HV *hv)
{
    // The number of placeholders is kept in the length field of an rhash magic. This variant
    // attaches that magic if needed, because it must return an address that can be written to; the
    // getter below answers 0 without creating anything.
    MAGIC *mg = Zarn_mg_find((SV *)hv, ZARN_MAGIC_rhash);
    if (!mg) {
        mg = Zarn_sv_magicext((SV *)hv, NULL, ZARN_MAGIC_rhash, NULL, NULL, 0);
        if (!mg)
            Zarn_die("panic: hv_placeholders_p");
    }
    return &mg->mg_len;
}

extern "C" I32 Zarn_hv_placeholders_get(const HV *hv)
{
    MAGIC *const mg = SvMAGIC(hv) ? Zarn_mg_find((const SV *)hv, ZARN_MAGIC_rhash) : NULL;
    return mg ? mg->mg_len : 0;
}

extern "C" void Zarn_hv_placeholders_set(HV *hv, I32 ph)
{
    MAGIC *const mg = SvMAGIC(hv) ? Zarn_mg_find((SV *)hv, ZARN_MAGIC_rhash) : NULL;
    // Setting 0 on a hash without the magic does nothing, so hashes that never had a placeholder
    // do not become magical through clearing or freeing.
    if (mg)
        mg->mg_len = ph;
    else if (ph) {
        if (!Zarn_sv_magicext((SV *)hv, NULL, ZARN_MAGIC_rhash, NULL, NULL, ph))
            Zarn_die("panic: hv_placeholders_set");
    }
}

extern "C" void Zarn_free_tied_hv_pool(void)
{
    HE *he = ZN_hv_fetch_ent_mh;
    while (he) {
        HE *const ohe = he;
        // The pooled pairs own their key blocks, so each block is freed together with its entry.
        // The successor is read before del_HE, which reuses the link for the free list.
        Safefree(HeKEY_hek(he));
        he = HeNEXT(he);
        del_HE(ohe);
    }
    ZN_hv_fetch_ent_mh = NULL;
}

/* ---- the auxiliary record ---- */

static struct xpvhv_aux *S_hv_auxinit(HV *hv)
{
    struct xpvhv_aux *iter;
    char *array;
    // The record is appended to the bucket array in the same block, and SVf_OOK says that it
    // exists. Renew may move the array, so HvARRAY is updated before HvAUX computes the record's
    // address from it.
    const MEM_SIZE bytes = ZARN_HV_ARRAY_ALLOC_BYTES(HvMAX(hv) + 1) + sizeof(struct xpvhv_aux);
    if (!HvARRAY(hv)) {
        Newxz(array, bytes, char);
    } else {
        array = (char *)HvARRAY(hv);
        Renew(array, bytes, char);
    }
    HvARRAY(hv) = (HE **)array;
    SvFLAGS(hv) |= SVf_OOK;
    iter = HvAUX(hv);
    // The field is -1 before the first bucket, so the first step of an iteration lands on bucket
    // 0.
    iter->xhv_riter = -1;
    iter->xhv_eiter = NULL;
    iter->xhv_name = NULL;
    iter->xhv_backreferences = NULL;
    iter->xhv_mro_meta = NULL;
    return iter;
}

extern "C" I32 *Zarn_hv_riter_p(HV *hv)
{
    if (!hv)
        Zarn_croak("Bad hash");
    struct xpvhv_aux *const iter = SvOOK(hv) ? HvAUX(hv) : S_hv_auxinit(hv);
    // The address lies inside the block of the bucket array. It becomes invalid as soon as the
    // hash grows.
    return &iter->xhv_riter;
}

extern "C" HE **Zarn_hv_eiter_p(HV *hv)
{
    if (!hv)
        Zarn_croak("Bad hash");
    struct xpvhv_aux *const iter = SvOOK(hv) ? HvAUX(hv) : S_hv_auxinit(hv);
    return &iter->xhv_eiter;
}

extern "C" void Zarn_hv_riter_set(HV *hv, I32 riter)
{
    struct xpvhv_aux *iter;
    if (!hv)
        Zarn_croak("Bad hash");
    if (SvOOK(hv))
        iter = HvAUX(hv);
    else {
        // A hash without the record already counts as being at -1, so none is allocated just to
        // say so.
        if (riter == -1)
            return;
        iter = S_hv_auxinit(hv);
    }
    iter->xhv_riter = riter;
}

extern "C" void Zarn_hv_eiter_set(HV *hv, HE *eiter)
{
    struct xpvhv_aux *iter;
    if (!hv)
        Zarn_croak("Bad hash");
    if (SvOOK(hv))
        iter = HvAUX(hv);
    else {
        if (!eiter)
            return;
        iter = S_hv_auxinit(hv);
    }
    iter->xhv_eiter = eiter;
}

extern "C" void Zarn_hv_name_set(HV *hv, const char *name, U32 len, U32 flags)
{
    struct xpvhv_aux *iter;
    HEK *old = NULL;
    // Key records store their length as an I32, which a longer name would not fit.
    if (len > I32_MAX)
        Zarn_croak("panic: hv name too long (%lu)", (unsigned long)len);
    if (SvOOK(hv)) {
        iter = HvAUX(hv);
        old = iter->xhv_name;
    } else {
        if (name == NULL)
            return;
        iter = S_hv_auxinit(hv);
    }
    if (name) {
        /* the name keeps its bytes (stashes are found by them) and only
         * records whether they are UTF-8: never for a pure ASCII name, nor
         * for bytes that do not read as UTF-8 */
        int kflags = 0;
        U32 hash;
        if ((flags & SVf_UTF8) && !Zarn_is_ascii_string((const U8 *)name, len)
            && Zarn_is_utf8_string((const U8 *)name, len))
            kflags = HVhek_UTF8;
        ZARN_HASH(hash, name, len);
        /* shared before the old one goes: the new name may be its text */
        iter->xhv_name = S_share_hek_flags(name, (I32)len, hash, kflags);
    } else
        iter->xhv_name = NULL;
    // The former name gives back its table reference only after the new one holds its own.
    if (old)
        S_unshare_hek_or_pvn(old, NULL, 0, 0);
}

extern "C" AV **Zarn_hv_backreferences_p(HV *hv)
{
    struct xpvhv_aux *const iter = SvOOK(hv) ? HvAUX(hv) : S_hv_auxinit(hv);
    return &iter->xhv_backreferences;
}

extern "C" void Zarn_hv_kill_backrefs(HV *hv)
{
    AV *av;
    if (!SvOOK(hv))
        return;
    av = HvAUX(hv)->xhv_backreferences;
    if (av) {
        // The list is detached before the references are processed, so code reached from there
        // does not find it on the hash again. The final decrement gives up the reference the
        // record held.
        HvAUX(hv)->xhv_backreferences = NULL;
        Zarn_sv_kill_backrefs((SV *)hv, av);
        SvREFCNT_dec(av);
    }
}

/* ---- iteration ---- */

extern "C" I32 Zarn_hv_iterinit(HV *hv)
{
    if (!hv)
        Zarn_croak("Bad hash");
    if (SvOOK(hv)) {
        struct xpvhv_aux *const iter = HvAUX(hv);
        HE *const entry = iter->xhv_eiter;
        // An entry deleted under the iterator is already out of its chain, and this pointer is the
        // last one to it. Clearing the iterator without freeing it here would leak it.
        if (entry && HvLAZYDEL(hv)) {
            HvLAZYDEL_off(hv);
            Zarn_hv_free_ent(hv, entry);
        }
        iter->xhv_riter = -1;
        iter->xhv_eiter = NULL;
    } else {
        S_hv_auxinit(hv);
    }
    // Placeholders are included, so for a restricted hash this can exceed the number of keys an
    // iteration returns.
    return HvTOTALKEYS(hv);
}

extern "C" HE *Zarn_hv_iternext_flags(HV *hv, I32 flags)
{
    struct xpvhv_aux *iter;
    HE *entry;
    HE *oldentry;
    MAGIC *mg;

    if (!hv)
        Zarn_croak("Bad hash");
    if (!SvOOK(hv))
        Zarn_hv_iterinit(hv);
    iter = HvAUX(hv);
    oldentry = entry = iter->xhv_eiter;

    // A tied hash has no entries to walk. One made-up entry stays in the iterator slot for the
    // whole traversal and just has its key scalar replaced at each step; the previous key is
    // handed to Zarn_magic_nextpack to find the one after it. When no key comes back, the entry is
    // taken apart and the slot cleared.
    if (SvRMAGICAL(hv) && (mg = Zarn_mg_find((SV *)hv, ZARN_MAGIC_tied))) {
        SV *const key = Zarn_sv_newmortal();
        if (entry) {
            Zarn_sv_setsv_flags(key, HeKEY_sv(entry), SV_DO_GET_MAGIC);
            SvREFCNT_dec(HeKEY_sv(entry));
        } else {
            char *k;
            iter->xhv_eiter = entry = new_HE();
            Zero(entry, 1, HE);
            Newxz(k, HEK_BASESIZE + sizeof(const SV *), char);
            HeKEY_hek(entry) = (HEK *)k;
            HeKLEN(entry) = HEf_SVKEY;
        }
        Zarn_magic_nextpack((SV *)hv, mg, key);
        if (SvOK(key)) {
            /* keep the key until the next step; the value is not set */
            HeKEY_sv(entry) = SvREFCNT_inc_simple_NN(key);
            return entry;
        }
        SvREFCNT_dec(HeVAL(entry));
        Safefree(HeKEY_hek(entry));
        del_HE(entry);
        iter->xhv_eiter = NULL;
        return NULL;
    }

    if (entry) {
        /* also right for a lazily deleted entry: its next is intact */
        entry = HeNEXT(entry);
        if (!(flags & HV_ITER_PLACEHOLDERS)) {
            while (entry && HeVAL(entry) == &ZN_sv_placeholder)
                entry = HeNEXT(entry);
        }
    }

    // If no entry would be visible, the bucket scan is skipped altogether.
    if ((flags & HV_ITER_PLACEHOLDERS) ? HvTOTALKEYS(hv) : HvUSEDKEYS(hv)) {
        while (!entry) {
            iter->xhv_riter++;
            // Past the last bucket the position returns to -1 and entry stays null. That result
            // ends the traversal, and the next call starts over from the first bucket.
            if (iter->xhv_riter > (I32)HvMAX(hv)) {
                iter->xhv_riter = -1;
                break;
            }
            Zarn_hv_fetch_ahead(HvARRAY(hv), (U32)iter->xhv_riter, (U32)HvMAX(hv), true);
            entry = HvARRAY(hv)[iter->xhv_riter];
            if (!(flags & HV_ITER_PLACEHOLDERS)) {
                while (entry && HeVAL(entry) == &ZN_sv_placeholder)
                    entry = HeNEXT(entry);
            }
        }
    }

    // The deleted entry can go only now, after its next link has been followed.
    if (oldentry && HvLAZYDEL(hv)) {
        HvLAZYDEL_off(hv);
        Zarn_hv_free_ent(hv, oldentry);
    }
    iter->xhv_eiter = entry;
    return entry;
}

extern "C" HE *Zarn_hv_iternext(HV *hv)
{
    return Zarn_hv_iternext_flags(hv, 0);
}

extern "C" char *Zarn_hv_iterkey(HE *entry, I32 *retlen)
{
    // For a tied entry the key is a scalar and its string form is returned; otherwise the pointer
    // leads into the key record. Either way the text belongs to the entry and lasts no longer than
    // it does.
    if (HeKLEN(entry) == HEf_SVKEY) {
        STRLEN len;
        char *const p = SvPV(HeKEY_sv(entry), len);
        *retlen = (I32)len;
        return p;
    }
    *retlen = HeKLEN(entry);
    return HeKEY(entry);
}

extern "C" SV *Zarn_hv_iterkeysv(HE *entry)
{
    return Zarn_sv_2mortal(Zarn_newSVhek(HeKEY_hek(entry)));
}

extern "C" SV *Zarn_hv_iterval(HV *hv, HE *entry)
{
    if (SvRMAGICAL(hv) && Zarn_mg_find((SV *)hv, ZARN_MAGIC_tied)) {
        // The result for a tied hash is a fresh mortal whose magic reads the element when it is
        // used. For an ordinary hash it is the stored value itself, without an extra reference.
        SV *const sv = Zarn_sv_newmortal();
        if (HeKLEN(entry) == HEf_SVKEY)
            Zarn_mg_copy((SV *)hv, sv, (char *)HeKEY_sv(entry), HEf_SVKEY);
        else
            Zarn_mg_copy((SV *)hv, sv, HeKEY(entry), HeKLEN(entry));
        return sv;
    }
    return HeVAL(entry);
}

extern "C" SV *Zarn_hv_iternextsv(HV *hv, char **key, I32 *retlen)
{
    HE *const he = Zarn_hv_iternext_flags(hv, 0);
    // At the end of the iteration key and retlen are left untouched.
    if (!he)
        return NULL;
    *key = Zarn_hv_iterkey(he, retlen);
    return Zarn_hv_iterval(hv, he);
}

/* ---- freeing entries ---- */

/* A sub whose own glob leaves its package is moved to STASH::__ANON__. */
static bool S_anonymise_cv(const HEK *stash, SV *val)
{
    if (val && isGV(val) && isGV_with_GP(val) && GvCV(val)) {
        CV *const cv = GvCV(val);
        // Only the glob that the sub names as its own counts. A sub imported from another package
        // keeps its home when this glob goes away.
        if (CvGV(cv) == (GV *)val) {
            GV *anongv;
            if (stash) {
                SV *const gvname = Zarn_sv_2mortal(Zarn_newSVpvn(HEK_KEY(stash), HEK_LEN(stash)));
                Zarn_sv_catpvn_flags(gvname, "::__ANON__", 10, 0);
                anongv = Zarn_gv_fetchsv(gvname, GV_ADDMULTI, SVt_PVCV);
            } else {
                anongv = Zarn_gv_fetchpvn_flags("__ANON__::__ANON__", 18, GV_ADDMULTI, SVt_PVCV);
            }
            // Without this the sub would go on pointing at a glob that is about to be freed. The
            // result tells the caller that a sub was affected.
            CvGV(cv) = anongv;
            CvFLAGS(cv) |= CVf_ANON;
            return TRUE;
        }
    }
    return FALSE;
}

// The entry must already be out of its chain and the counts adjusted: neither is done here. The
// hash is needed to tell whether the key is a table reference or a private block, so its SHAREKEYS
// flag has to agree with how the keys were made.
extern "C" void Zarn_hv_free_ent(HV *hv, HE *entry)
{
    SV *val;
    if (!entry)
        return;
    val = HeVAL(entry);
    // Has to come before the value is released, as it looks into the glob. When the glob still
    // held a usable sub, cached method lookups for this package are announced as out of date.
    if (HvNAME_HEK(hv) && S_anonymise_cv(HvNAME_HEK(hv), val) && GvCVu(val))
        Zarn_mro_method_changed_in(hv);
    SvREFCNT_dec(val);
    if (HeKLEN(entry) == HEf_SVKEY) {
        SvREFCNT_dec(HeKEY_sv(entry));
        Safefree(HeKEY_hek(entry));
    } else if (HvSHAREKEYS(hv))
        Zarn_unshare_hek(HeKEY_hek(entry));
    else
        Safefree(HeKEY_hek(entry));
    del_HE(entry);
}

extern "C" void Zarn_hv_delayfree_ent(HV *hv, HE *entry)
{
    if (!entry)
        return;
    /* keep value and key scalar alive until the next statement */
    Zarn_sv_2mortal(SvREFCNT_inc(HeVAL(entry)));
    if (HeKLEN(entry) == HEf_SVKEY)
        Zarn_sv_2mortal(SvREFCNT_inc(HeKEY_sv(entry)));
    Zarn_hv_free_ent(hv, entry);
}

/* ---- emptying ---- */

/* The fields of a stash's resolution data, in their fixed order; the
 * record itself is completed by the method-resolution code. */
struct S_mro_meta_fields {
    HV *mro_linear_all;
    AV *mro_linear_current;
    HV *mro_nextmethod;
    U32 cache_gen;
    U32 pkg_gen;
    const void *mro_which;
    HV *isa;
};

static void S_free_mro_meta(struct mro_meta *m)
{
    struct S_mro_meta_fields *const meta = (struct S_mro_meta_fields *)m;
    // Who owns the current list depends on the first field: with the collection present it is
    // borrowed from there, without it the record holds a reference of its own. Releasing it in
    // both cases would count one reference twice.
    if (meta->mro_linear_all) {
        SvREFCNT_dec(meta->mro_linear_all);
        meta->mro_linear_all = NULL;
        meta->mro_linear_current = NULL;   /* pointed into the above */
    } else if (meta->mro_linear_current) {
        SvREFCNT_dec(meta->mro_linear_current);
        meta->mro_linear_current = NULL;
    }
    if (meta->mro_nextmethod)
        SvREFCNT_dec(meta->mro_nextmethod);
    SvREFCNT_dec(meta->isa);
    Safefree(meta);
}

/* The stages of S_hfreeentries' fetching ahead, for the bucket i is at. */
static inline __attribute__((always_inline)) void S_free_ahead(HE **array, I32 i, HV *tab)
{
    // The caller must guarantee that i is at least 16, since the bucket array itself is read at
    // these offsets. Buckets are freed from the highest index down, so lower indices are the ones
    // still to come.
    __builtin_prefetch(array[i - 16]);
    if (const HE *const e = array[i - 12]) {
        __builtin_prefetch(HeVAL(e));
        __builtin_prefetch(HeKEY_hek(e));
        __builtin_prefetch(HeNEXT(e));
    }
    if (const HE *const e = array[i - 8]) {
        if (const HE *const second = HeNEXT(e)) {
            __builtin_prefetch(HeVAL(second));
            __builtin_prefetch(HeKEY_hek(second));
        }
        const SV *const val = HeVAL(e);
        if (val) {
            const svtype type = SvTYPE(val);
            if (type > SVt_IV && SvANY(val))
                __builtin_prefetch(SvANY(val));
            if (SvROK(val))
                __builtin_prefetch(SvRV(val));
            else if (type >= SVt_PV && type <= SVt_PVMG && val->sv_u.svu_pv)
                __builtin_prefetch(val->sv_u.svu_pv - 8);
        }
        if (tab && HvARRAY(tab))
            __builtin_prefetch(&HvARRAY(tab)[HeHASH(e) & HvMAX(tab)]);
    }
    if (const HE *const e = array[i - 4]) {
        const SV *const val = HeVAL(e);
        if (val && SvROK(val)) {
            const SV *const rv = SvRV(val);
            __builtin_prefetch(SvANY(rv));
            if (SvTYPE(rv) == SVt_PVAV || SvTYPE(rv) == SVt_PVHV)
                __builtin_prefetch(rv->sv_u.svu_array);
        }
        if (tab && HvARRAY(tab))
            __builtin_prefetch(HvARRAY(tab)[HeHASH(e) & HvMAX(tab)]);
    }
}

static void S_hfreeentries(HV *hv)
{
    int attempts = 100;
    HEK *name;
    // The original array is kept to the end and put back, so a caller that reuses the hash needs
    // no new allocation.
    HE **const orig_array = HvARRAY(hv);

    if (!orig_array)
        return;

    if (HvNAME_HEK(hv)) {
        /* the subs of a stash being emptied become anonymous */
        STRLEN i;
        for (i = 0; i <= HvMAX(hv); i++) {
            HE *entry;
            for (entry = HvARRAY(hv)[i]; entry; entry = HeNEXT(entry))
                S_anonymise_cv(NULL, HeVAL(entry));
        }
    }

    if (SvOOK(hv)) {
        struct xpvhv_aux *const iter = HvAUX(hv);
        // The name is taken off the hash while entries are freed, so Zarn_hv_free_ent sees an
        // unnamed hash and skips its per-entry package work.
        name = iter->xhv_name;
        iter->xhv_name = NULL;
    } else
        name = NULL;

    /* Destructors run by the frees below may re-create entries; the array
     * is detached while freeing, and whatever grew meanwhile is freed in
     * another round. */
    while (1) {
        HE **const array = HvARRAY(hv);
        I32 i = (I32)HvMAX(hv);

        if (SvOOK(hv)) {
            HE *entry;
            struct xpvhv_aux *const iter = HvAUX(hv);
            if (iter->xhv_backreferences) {
                /* keep the weak references visible while entries go */
                AV *const br = iter->xhv_backreferences;
                iter->xhv_backreferences = NULL;
                if (AvFILLp(br) == -1) {
                    /* the record's reference and the registration's */
                    SvREFCNT_dec(br);
                    SvREFCNT_dec(br);
                } else {
                    Zarn_sv_magic((SV *)hv, (SV *)br, ZARN_MAGIC_backref, NULL, 0);
                    SvREFCNT_dec(br);
                }
            }
            entry = iter->xhv_eiter;
            if (entry && HvLAZYDEL(hv)) {
                HvLAZYDEL_off(hv);
                Zarn_hv_free_ent(hv, entry);
            }
            iter->xhv_riter = -1;
            iter->xhv_eiter = NULL;
            if (iter->xhv_mro_meta) {
                S_free_mro_meta(iter->xhv_mro_meta);
                iter->xhv_mro_meta = NULL;
            }
            // The record is located through HvARRAY, which is about to become null, so the flag
            // announcing it has to be dropped first.
            SvFLAGS(hv) &= ~SVf_OOK;
        }

        // From here on the hash is empty and consistent to any code that the frees below run. What
        // that code stores goes into a new array, which the next round picks up.
        HvARRAY(hv) = NULL;
        HvTOTALKEYS(hv) = 0;
        HvFILL(hv) = 0;

        /* a large hash's entries lie in memory in insertion order, its
         * buckets in hash order: the first entry of a bucket a few ahead,
         * then its value, key, value's body and buffer and the key's slot
         * in the shared table are fetched in stages, each once the one
         * before it has had time to arrive */
        const bool ahead = i >= 64;
        HV *const tab = HvSHAREKEYS(hv) ? ZN_strtab : NULL;
        do {
            if (ahead && i >= 16)
                S_free_ahead(array, i, tab);
            HE *entry = array[i];
            while (entry) {
                HE *const oentry = entry;
                entry = HeNEXT(entry);
                Zarn_hv_free_ent(hv, oentry);
            }
        } while (--i >= 0);

        if (array != orig_array)
            Safefree(array);

        if (!HvARRAY(hv))
            break;

        // A name given to the hash in the meantime is released, because the saved one is put back
        // at the end.
        if (SvOOK(hv) && HvAUX(hv)->xhv_name) {
            S_unshare_hek_or_pvn(HvAUX(hv)->xhv_name, NULL, 0, 0);
            HvAUX(hv)->xhv_name = NULL;
        }

        // A destructor that stores into the hash each time it runs would keep this going forever;
        // after 100 rounds it is reported instead.
        if (--attempts == 0)
            Zarn_die("panic: hfreeentries failed to free hash - something is repeatedly re-creating entries");
    }

    // The restored buckets still contain the addresses of freed entries. Zarn_hv_clear zeroes them
    // and Zarn_hv_undef frees the array; any other caller has to do one or the other before the
    // hash is used.
    HvARRAY(hv) = orig_array;
    if (name) {
        /* the original array still carries its auxiliary record */
        SvFLAGS(hv) |= SVf_OOK;
        HvAUX(hv)->xhv_name = name;
    }
}

extern "C" void Zarn_hv_clear(HV *hv)
{
    if (!hv)
        return;

    if (SvREADONLY(hv) && HvARRAY(hv) != NULL) {
        /* a restricted hash keeps its key set: every value becomes a
         * placeholder */
        STRLEN i;
        for (i = 0; i <= HvMAX(hv); i++) {
            HE *entry;
            for (entry = HvARRAY(hv)[i]; entry; entry = HeNEXT(entry)) {
                if (HeVAL(entry) != &ZN_sv_placeholder) {
                    if (HeVAL(entry) && SvREADONLY(HeVAL(entry)))
                        Zarn_croak("Attempt to delete readonly key '%-p' from a restricted hash",
                                   Zarn_hv_iterkeysv(entry));
                    SvREFCNT_dec(HeVAL(entry));
                    // The key count is left alone and each converted value adds one placeholder,
                    // so the hash ends with no visible keys while its permitted keys remain.
                    HeVAL(entry) = &ZN_sv_placeholder;
                    Zarn_hv_placeholders_set(hv, Zarn_hv_placeholders_get(hv) + 1);
                }
            }
        }
    } else {
        S_hfreeentries(hv);
        Zarn_hv_placeholders_set(hv, 0);
        if (HvARRAY(hv))
            Zero(HvARRAY(hv), HvMAX(hv) + 1, HE *);
        if (SvRMAGICAL(hv))
            Zarn_mg_clear((SV *)hv);
        // No key with special flags is left, and an emptied hash returns to ordinary hash values
        // until its chains grow too long again.
        HvHASKFLAGS_off(hv);
        HvREHASH_off(hv);
    }

    if (SvOOK(hv)) {
        if (HvNAME_get(hv))
            S_isa_changed(hv);
        HvAUX(hv)->xhv_eiter = NULL;
    }
}

extern "C" void Zarn_hv_undef(HV *hv)
{
    HEK *name;
    if (!hv)
        return;
    // Announced while the package still has its contents and name. During global destruction
    // (ZN_dirty) this is skipped.
    if ((name = HvNAME_HEK(hv)) && !ZN_dirty)
        S_isa_changed(hv);
    S_hfreeentries(hv);
    if ((name = HvNAME_HEK(hv))) {
        // The cache entry is removed by the name's text, so it has to happen before the name is
        // released.
        Zarn_stashcache_delete(HEK_KEY(name), HEK_LEN(name));
        Zarn_hv_name_set(hv, NULL, 0, 0);
    }
    // The auxiliary record shares its block with the buckets and disappears with the array.
    // Highest index 7 stands for the eight buckets that the next store will allocate.
    SvFLAGS(hv) &= ~SVf_OOK;
    Safefree(HvARRAY(hv));
    HvMAX(hv) = 7;
    HvARRAY(hv) = NULL;
    Zarn_hv_placeholders_set(hv, 0);
    if (SvRMAGICAL(hv))
        Zarn_mg_clear((SV *)hv);
}

// items is the number of placeholders to expect and lets the scan stop at the last one. The key
// count is corrected by the number registered in the hash's magic, not by items, so a caller that
// never registered its placeholders has to subtract them itself.
static void S_clear_placeholders(HV *hv, U32 items)
{
    I32 i;
    if (items == 0 || !HvARRAY(hv))
        return;
    i = (I32)HvMAX(hv);
    do {
        bool first = TRUE;
        HE **oentry = &HvARRAY(hv)[i];
        HE *entry;
        while ((entry = *oentry)) {
            if (HeVAL(entry) == &ZN_sv_placeholder) {
                *oentry = HeNEXT(entry);
                // first remains true as long as no surviving entry has been passed, so oentry is
                // still the bucket head and a null there means that the bucket is now empty.
                if (first && !*oentry)
                    HvFILL(hv)--;
                if (entry == HvEITER_get(hv))
                    HvLAZYDEL_on(hv);
                else
                    Zarn_hv_free_ent(hv, entry);
                if (--items == 0)
                    goto done;
            } else {
                oentry = &HeNEXT(entry);
                first = FALSE;
            }
        }
    } while (--i >= 0);
done:
    HvTOTALKEYS(hv) -= Zarn_hv_placeholders_get(hv);
    if (HvTOTALKEYS(hv) == 0)
        HvHASKFLAGS_off(hv);
    Zarn_hv_placeholders_set(hv, 0);
}

extern "C" void Zarn_hv_clear_placeholders(HV *hv)
{
    const U32 items = (U32)Zarn_hv_placeholders_get(hv);
    if (items)
        S_clear_placeholders(hv, items);
}

/* ---- copies ---- */

static SV *S_copy_value(SV *val)
{
    // Immortal values are passed on by address and not duplicated. The placeholder depends on
    // this: it is recognized by its address, and a copy would turn a deleted key into a present
    // one.
    return SvIMMORTAL(val) ? val : Zarn_newSVsv(val);
}

extern "C" HV *Zarn_newHVhv(HV *ohv)
{
    HV *const hv = Zarn_newHV();
    STRLEN hv_max;
    STRLEN hv_fill;

    if (!ohv || (hv_fill = HvFILL(ohv)) == 0)
        return hv;
    hv_max = HvMAX(ohv);

    if (!SvMAGICAL(ohv)) {
        /* bucket by bucket, keeping chain order */
        STRLEN i;
        const bool shared = HvSHAREKEYS(ohv) != 0;
        HE **ents;
        HE **const oents = HvARRAY(ohv);
        char *a;
        // No clearing is needed, as each bucket head is set in the loop below. With the same
        // bucket count and the same hash values, every entry belongs in the bucket of the same
        // number.
        Newx(a, ZARN_HV_ARRAY_ALLOC_BYTES(hv_max + 1), char);
        ents = (HE **)a;
        for (i = 0; i <= hv_max; i++) {
            HE *prev = NULL;
            HE *oent = oents[i];
            ents[i] = NULL;
            for (; oent; oent = HeNEXT(oent)) {
                HE *const ent = new_HE();
                HeVAL(ent) = S_copy_value(HeVAL(oent));
                HeKEY_hek(ent) = shared
                    ? S_share_hek_flags(HeKEY(oent), HeKLEN(oent), HeHASH(oent), HeKFLAGS(oent))
                    : S_save_hek_flags(HeKEY(oent), HeKLEN(oent), HeHASH(oent), HeKFLAGS(oent));
                HeNEXT(ent) = NULL;
                if (prev)
                    HeNEXT(prev) = ent;
                else
                    ents[i] = ent;
                prev = ent;
            }
        }
        HvMAX(hv) = hv_max;
        // The counts can be taken over because the copy has the same shape as the source.
        HvFILL(hv) = hv_fill;
        HvTOTALKEYS(hv) = HvTOTALKEYS(ohv);
        HvARRAY(hv) = ents;
        /* the copy keeps the source's key scheme, or lookups and frees
         * would treat private keys as shared ones */
        if (!shared) {
            HvSHAREKEYS_off(hv);
            if (HvREHASH(ohv))
                HvREHASH_on(hv);
        }
        if (HvHASKFLAGS(ohv))
            HvHASKFLAGS_on(hv);
    } else {
        HE *entry;
        // Copying runs through the source's own iterator, so its position is saved here and put
        // back afterwards.
        const I32 riter = HvRITER_get(ohv);
        HE *const eiter = HvEITER_get(ohv);

        // Halves the size while the buckets number at least twice the filled ones. With 64 buckets
        // and 8 filled, the highest index goes 63, 31, 15, 7 and stops at eight buckets. Each
        // value stays of the form 2^n - 1, as the mask requires.
        while (hv_max && hv_max + 1 >= hv_fill * 2)
            hv_max = hv_max / 2;
        HvMAX(hv) = hv_max;

        Zarn_hv_iterinit(ohv);
        while ((entry = Zarn_hv_iternext_flags(ohv, 0))) {
            SV *const val = HeVAL(entry);
            (void)Zarn_hv_common(hv, NULL, HeKEY(entry), HeKLEN(entry), HeKFLAGS(entry),
                                 HV_ACT_STORE | HV_ACT_WANT_SVP, S_copy_value(val),
                                 HeHASH(entry));
        }
        Zarn_hv_riter_set(ohv, riter);
        Zarn_hv_eiter_set(ohv, eiter);
    }
    return hv;
}

extern "C" HV *Zarn_hv_copy_hints_hv(HV *ohv)
{
    HV *const hv = Zarn_newHV();
    if (ohv && HvTOTALKEYS(ohv)) {
        STRLEN hv_max = HvMAX(ohv);
        const STRLEN hv_fill = HvFILL(ohv);
        HE *entry;
        const I32 riter = HvRITER_get(ohv);
        HE *const eiter = HvEITER_get(ohv);

        while (hv_max && hv_max + 1 >= hv_fill * 2)
            hv_max = hv_max / 2;
        HvMAX(hv) = hv_max;

        Zarn_hv_iterinit(ohv);
        while ((entry = Zarn_hv_iternext_flags(ohv, 0))) {
            SV *const sv = Zarn_newSVsv(HeVAL(entry));
            // The magic on each copied value needs its key as a scalar. Zarn_sv_magic holds its
            // own reference to it, so the local one is dropped right after.
            SV *const heksv = Zarn_newSVhek(HeKEY_hek(entry));
            Zarn_sv_magic(sv, heksv, ZARN_MAGIC_hintselem, (char *)heksv, HEf_SVKEY);
            SvREFCNT_dec(heksv);
            (void)Zarn_hv_common(hv, NULL, HeKEY(entry), HeKLEN(entry), HeKFLAGS(entry),
                                 HV_ACT_STORE | HV_ACT_WANT_SVP, sv, HeHASH(entry));
        }
        Zarn_hv_riter_set(ohv, riter);
        Zarn_hv_eiter_set(ohv, eiter);
    }
    // Attached last, so the stores above do not run through it. An empty or missing source gets it
    // too.
    Zarn_sv_magic((SV *)hv, NULL, ZARN_MAGIC_hints, NULL, 0);
    return hv;
}

/* ---- the classic entry points ---- */

extern "C" SV **Zarn_hv_fetch(HV *hv, const char *key, I32 klen, I32 lval)
{
    // With lval a missing key is created with a new empty value. Without it the result is NULL, or
    // a croak if a restricted hash does not know the key.
    return (SV **)Zarn_hv_common_key_len(hv, key, klen,
                                         lval ? (HV_ACT_WANT_SVP | HV_ACT_LVALUE) : HV_ACT_WANT_SVP,
                                         NULL, 0);
}

extern "C" SV **Zarn_hv_store(HV *hv, const char *key, I32 klen, SV *val, U32 hash)
{
    // NULL means that the hash did not take val, as happens with a tie, and its reference is still
    // the caller's. Passing 0 as hash has it computed.
    return (SV **)Zarn_hv_common_key_len(hv, key, klen, HV_ACT_STORE | HV_ACT_WANT_SVP,
                                         val, hash);
}

extern "C" SV **Zarn_hv_store_flags(HV *hv, const char *key, I32 klen, SV *val,
                                            U32 hash, int flags)
{
    // Unlike the neighbouring calls, a UTF-8 key is announced by flags and not by a negative
    // length.
    return (SV **)Zarn_hv_common(hv, NULL, key, (STRLEN)klen, flags,
                                 HV_ACT_STORE | HV_ACT_WANT_SVP, val, hash);
}

extern "C" bool Zarn_hv_exists(HV *hv, const char *key, I32 klen)
{
    return Zarn_hv_common_key_len(hv, key, klen, HV_ACT_EXISTS, NULL, 0) != NULL;
}

extern "C" SV *Zarn_hv_delete(HV *hv, const char *key, I32 klen, I32 flags)
{
    // flags can carry G_DISCARD, in which case NULL comes back even if the key was there.
    return (SV *)Zarn_hv_common_key_len(hv, key, klen, flags | HV_ACT_DELETE, NULL, 0);
}

extern "C" HE *Zarn_hv_fetch_ent(HV *hv, SV *keysv, I32 lval, U32 hash)
{
    // A nonzero hash must have been computed from the key's text; it is used without being
    // verified.
    return (HE *)Zarn_hv_common(hv, keysv, NULL, 0, 0, lval ? HV_ACT_LVALUE : 0, NULL, hash);
}

extern "C" HE *Zarn_hv_store_ent(HV *hv, SV *keysv, SV *val, U32 hash)
{
    return (HE *)Zarn_hv_common(hv, keysv, NULL, 0, 0, HV_ACT_STORE, val, hash);
}

extern "C" bool Zarn_hv_exists_ent(HV *hv, SV *keysv, U32 hash)
{
    return Zarn_hv_common(hv, keysv, NULL, 0, 0, HV_ACT_EXISTS, NULL, hash) != NULL;
}

extern "C" SV *Zarn_hv_delete_ent(HV *hv, SV *keysv, I32 flags, U32 hash)
{
    return (SV *)Zarn_hv_common(hv, keysv, NULL, 0, 0, flags | HV_ACT_DELETE, NULL, hash);
}

/* ---- the hints chain ---- */

static struct refcounted_he *
S_refcounted_he_new_common(struct refcounted_he *parent, const char *key, STRLEN key_len,
                           char flags, char value_type, const void *value, STRLEN value_len)
{
    struct refcounted_he *he;
    U32 hash;
    const bool is_pv = value_type == HVrhek_PV || value_type == HVrhek_PV_UTF8;
    // The data starts with the flag byte, then the string and a NUL: "ab" takes 4 bytes. Nodes of
    // other types need the flag byte alone, since their value is in the union or implied by the
    // type.
    const STRLEN data_len = is_pv ? value_len + 2 : 1;

    he = (struct refcounted_he *)Zarn_safesysmalloc(
        offsetof(struct refcounted_he, refcounted_he_data) + data_len);
    // The node takes over the caller's reference to parent without raising its count, and starts
    // with a count of one for the caller.
    he->refcounted_he_next = parent;
    he->refcounted_he_val.refcounted_he_u_iv = 0;
    if (is_pv) {
        Copy((const char *)value, he->refcounted_he_data + 1, value_len, char);
        he->refcounted_he_data[1 + value_len] = '\0';
        he->refcounted_he_val.refcounted_he_u_len = value_len;
    } else if (value_type == HVrhek_IV) {
        he->refcounted_he_val.refcounted_he_u_iv = SvIVX((SV *)value);
    } else if (value_type == HVrhek_UV) {
        he->refcounted_he_val.refcounted_he_u_uv = SvUVX((SV *)value);
    }
    ZARN_HASH(hash, key, key_len);
    he->refcounted_he_hek = S_share_hek_flags(key, (I32)key_len, hash, (U8)flags);
    // HVhek_WASUTF8 here means that the key was converted into a buffer of its own, which is
    // finished with once its record exists.
    if (flags & HVhek_WASUTF8)
        Safefree(key);   /* the downgraded copy */
    he->refcounted_he_refcnt = 1;
    he->refcounted_he_data[0] = flags;
    return he;
}

extern "C" struct refcounted_he *
Zarn_refcounted_he_new(struct refcounted_he *parent, SV *key, SV *value)
{
    STRLEN value_len = 0;
    const char *value_p = NULL;
    char value_type;
    char flags;
    STRLEN key_len;
    const char *key_p;
    bool is_utf8;

    // The order decides. A value that is both string and number is kept as a string, and the
    // placeholder is recognized before the undefined test, so that it is recorded as a deletion.
    // Anything else that is defined, such as a reference, is stored in its string form.
    if (SvPOK(value))
        value_type = HVrhek_PV;
    else if (SvIOK(value))
        value_type = SvIsUV(value) ? HVrhek_UV : HVrhek_IV;
    else if (value == &ZN_sv_placeholder)
        value_type = HVrhek_delete;
    else if (!SvOK(value))
        value_type = HVrhek_undef;
    else
        value_type = HVrhek_PV;

    if (value_type == HVrhek_PV) {
        /* the UTF-8 test follows the conversion, which may set it */
        value_p = SvPV_const(value, value_len);
        if (SvUTF8(value))
            value_type = HVrhek_PV_UTF8;
    }
    flags = value_type;

    key_p = SvPV_const(key, key_len);
    is_utf8 = SvUTF8(key) != 0;
    if (is_utf8) {
        // May replace the key by a shorter downgraded buffer. The flag chosen next records which
        // case it was, and thereby whether the buffer has to be freed.
        key_p = (const char *)Zarn_bytes_from_utf8((const U8 *)key_p, &key_len, &is_utf8);
        flags |= is_utf8 ? HVhek_UTF8 : HVhek_WASUTF8;
    }

    return S_refcounted_he_new_common(parent, key_p, key_len, flags, value_type,
                                      (value_type == HVrhek_PV || value_type == HVrhek_PV_UTF8) ? (const void *)value_p
                                                             : (const void *)value,
                                      value_len);
}

static SV *S_refcounted_he_value(const struct refcounted_he *he)
{
    SV *value;
    switch (he->refcounted_he_data[0] & HVrhek_typemask) {
    case HVrhek_undef:
        value = Zarn_newSV(0);
        break;
    case HVrhek_delete:
        value = &ZN_sv_placeholder;
        break;
    case HVrhek_IV:
        value = Zarn_newSViv(he->refcounted_he_val.refcounted_he_u_iv);
        break;
    case HVrhek_UV:
        value = Zarn_newSVuv(he->refcounted_he_val.refcounted_he_u_uv);
        break;
    case HVrhek_PV:
    case HVrhek_PV_UTF8:
        /* the value borrows the node's bytes: LEN 0 and read-only */
        value = Zarn_newSV_type(SVt_PV);
        // No bytes are copied, so the scalar's string is good only while the node exists.
        SvPV_set(value, (char *)he->refcounted_he_data + 1);
        SvCUR_set(value, he->refcounted_he_val.refcounted_he_u_len);
        SvLEN_set(value, 0);
        SvPOK_on(value);
        SvREADONLY_on(value);
        if ((he->refcounted_he_data[0] & HVrhek_typemask) == HVrhek_PV_UTF8)
            SvUTF8_on(value);
        break;
    default:
        Zarn_croak("panic: refcounted_he_value bad flags %x",
                   (unsigned)(U8)he->refcounted_he_data[0]);
    }
    return value;
}

extern "C" SV *
Zarn_refcounted_he_fetch(const struct refcounted_he *chain, SV *keysv, const char *key,
                         STRLEN klen, int flags, U32 hash)
{
    bool is_utf8;
    SV *result = &ZN_sv_placeholder;

    // "Not found" and "deleted by a newer node" give the same answer, the placeholder, so the
    // caller tests for one address and not for NULL.
    if (!chain) {
        if (flags & HVhek_FREEKEY)
            Safefree(key);
        return &ZN_sv_placeholder;
    }
    if (keysv) {
        if (flags & HVhek_FREEKEY)
            Safefree(key);
        key = SvPV_const(keysv, klen);
        flags = 0;
        is_utf8 = SvUTF8(keysv) != 0;
    } else {
        is_utf8 = (flags & HVhek_UTF8) != 0;
    }

    if (!hash) {
        if (keysv && SvIsCOW_shared_hash(keysv) && SvLEN(keysv) == 0)
            hash = SvSHARED_HASH(keysv);
        else
            ZARN_HASH(hash, key, klen);
    }

    // The chain runs from newest to oldest and the first match wins, so a newer setting hides
    // older ones of the same key.
    for (; chain; chain = chain->refcounted_he_next) {
        const HEK *const hek = chain->refcounted_he_hek;
        if (HEK_HASH(hek) != hash)
            continue;
        if ((STRLEN)HEK_LEN(hek) != klen)
            continue;
        if (HEK_KEY(hek) != key && memNE(HEK_KEY(hek), key, klen))
            continue;
        if (!!HEK_UTF8(hek) != !!is_utf8)
            continue;
        result = Zarn_sv_2mortal(S_refcounted_he_value(chain));
        break;
    }

    if (flags & HVhek_FREEKEY)
        Safefree(key);
    return result;
}

extern "C" HV *Zarn_refcounted_he_chain_2hv(const struct refcounted_he *chain)
{
    HV *const hv = Zarn_newHV();
    U32 placeholders = 0;
    // The bucket count stays fixed during the build. Entries are linked by hand and no split takes
    // place, so this mask remains correct; a long chain of hints only lengthens the buckets.
    const STRLEN max = HvMAX(hv);

    if (!HvARRAY(hv))
        S_hv_alloc_array(hv);

    for (; chain; chain = chain->refcounted_he_next) {
        HEK *const chek = chain->refcounted_he_hek;
        const U32 hash = HEK_HASH(chek);
        HE **const oentry = &HvARRAY(hv)[hash & max];
        HE *entry;

        for (entry = *oentry; entry; entry = HeNEXT(entry)) {
            if (HeHASH(entry) != hash)
                continue;
            // Both sides use records of the shared table, so the same address settles most
            // matches. The text is still compared, because records that differ in other flags can
            // stand for the same key.
            if (HeKEY_hek(entry) == chek)
                break;
            if (HeKLEN(entry) == HEK_LEN(chek) && !!HeKUTF8(entry) == !!HEK_UTF8(chek) &&
                memEQ(HeKEY(entry), HEK_KEY(chek), HeKLEN(entry)))
                break;
        }
        if (entry)
            continue;   /* a newer node of this key won */

        entry = new_HE();
        HeKEY_hek(entry) = Zarn_share_hek_hek(chek);
        HeVAL(entry) = S_refcounted_he_value(chain);
        // A deletion is entered like a value at first, so that older nodes of the same key are
        // recognized and skipped. All such entries are removed once the walk is over.
        if (HeVAL(entry) == &ZN_sv_placeholder)
            placeholders++;
        HeNEXT(entry) = *oentry;
        if (!HeNEXT(entry))
            HvFILL(hv)++;
        *oentry = entry;
        HvTOTALKEYS(hv)++;
    }

    if (placeholders) {
        S_clear_placeholders(hv, placeholders);
        // These placeholders were counted locally and not in the hash's magic, so the call above
        // subtracted nothing for them from the key count.
        HvTOTALKEYS(hv) -= placeholders;
    }
    HvHASKFLAGS_on(hv);
    return hv;
}

extern "C" void Zarn_refcounted_he_free(struct refcounted_he *he)
{
    while (he) {
        struct refcounted_he *copy;
        // Stops at the first node that something else still holds: that node keeps its own
        // reference to its parent, so everything older must stay. Walking in a loop keeps long
        // chains from using up the stack.
        if (--he->refcounted_he_refcnt)
            return;
        S_unshare_hek_or_pvn(he->refcounted_he_hek, NULL, 0, 0);
        copy = he;
        he = he->refcounted_he_next;
        Safefree(copy);
    }
}

extern "C" struct refcounted_he *
Zarn_store_cop_label(struct refcounted_he *chain, const char *label)
{
    // The label becomes an ordinary string node under the key ":". It goes in front of the given
    // chain, whose reference it takes over.
    return S_refcounted_he_new_common(chain, ":", 1, HVrhek_PV, HVrhek_PV, label,
                                      strlen(label));
}

extern "C" const char *
Zarn_fetch_cop_label(struct refcounted_he *chain, STRLEN *len, U32 *flags)
{
    const HEK *hek;
    int kind;
    if (!chain)
        return NULL;
    hek = chain->refcounted_he_hek;
    // Only the newest node is examined, so a label is found just as long as nothing was added to
    // the chain after it.
    if (HEK_LEN(hek) != 1 || *HEK_KEY(hek) != ':')
        return NULL;
    kind = chain->refcounted_he_data[0] & HVrhek_typemask;
    if (kind != HVrhek_PV && kind != HVrhek_PV_UTF8)
        return NULL;
    // Both outputs are optional and are written only if a label was found. The returned text is
    // part of the node and lives as long as it does.
    if (len)
        *len = chain->refcounted_he_val.refcounted_he_u_len;
    if (flags)
        *flags = kind == HVrhek_PV_UTF8 ? SVf_UTF8 : 0;
    return chain->refcounted_he_data + 1;
}

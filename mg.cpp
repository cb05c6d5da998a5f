/* mg.cpp: attaching and removing magic records, the dispatchers that run
 * their callbacks, and the catalogue of core tables.
 */
#include "zarn.h"

/* ------------------------------------------------------------------ */
/* the catalogue                                                       */

const MGVTBL ZN_vtbl_sv = { Zarn_magic_get, Zarn_magic_set, Zarn_magic_len, 0, 0, 0, 0, 0 };
// The initializers are positional: get, set, len, clear, free, copy, dup, local. A zero slot sets
// no flag in Zarn_mg_magical and is passed over by the dispatchers, so shifting an entry by one
// place changes which event runs it.
const MGVTBL ZN_vtbl_env = { 0, Zarn_magic_set_all_env, 0, Zarn_magic_clear_all_env, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_envelem = { 0, Zarn_magic_setenv, 0, Zarn_magic_clearenv, 0, 0, 0, 0 };
// Even with no callbacks, a record using this table marks its value: Zarn_mg_magical turns
// RMAGICAL on when no record on the chain asks for get or set.
const MGVTBL ZN_vtbl_sig = { 0, 0, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_sigelem = { Zarn_magic_getsig, Zarn_magic_setsig, 0, Zarn_magic_clearsig, 0, 0, 0, 0 };
// This table has no get or set, because reads and writes happen on the elements: Zarn_mg_copy
// turns letter 'P' into 'p', and 'p' selects ZN_vtbl_packelem.
const MGVTBL ZN_vtbl_pack = { 0, 0, Zarn_magic_sizepack, Zarn_magic_wipepack, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_packelem = { Zarn_magic_getpack, Zarn_magic_setpack, 0, Zarn_magic_clearpack, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_dbline = { 0, Zarn_magic_setdbline, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_isa = { 0, Zarn_magic_setisa, 0, Zarn_magic_clearisa, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_isaelem = { 0, Zarn_magic_setisa, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_arylen = { Zarn_magic_getarylen, Zarn_magic_setarylen, 0, 0, 0, 0, 0, 0 };
// S_core_vtbl does not hand this table out, so a record only gets it when the caller passes it to
// Zarn_sv_magicext.
const MGVTBL ZN_vtbl_arylen_p = { 0, 0, 0, 0, Zarn_magic_freearylen_p, 0, 0, 0 };
const MGVTBL ZN_vtbl_mglob = { 0, Zarn_magic_setmglob, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_nkeys = { Zarn_magic_getnkeys, Zarn_magic_setnkeys, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_taint = { Zarn_magic_gettaint, Zarn_magic_settaint, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_substr = { Zarn_magic_getsubstr, Zarn_magic_setsubstr, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_vec = { Zarn_magic_getvec, Zarn_magic_setvec, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_pos = { Zarn_magic_getpos, Zarn_magic_setpos, 0, 0, 0, 0, 0, 0 };
// bm, fm and regexp share one set callback, which tells them apart by mg_type.
const MGVTBL ZN_vtbl_bm = { 0, Zarn_magic_setregexp, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_fm = { 0, Zarn_magic_setregexp, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_uvar = { Zarn_magic_getuvar, Zarn_magic_setuvar, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_defelem = { Zarn_magic_getdefelem, Zarn_magic_setdefelem, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_regexp = { 0, Zarn_magic_setregexp, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_collxfrm = { 0, Zarn_magic_setcollxfrm, 0, 0, 0, 0, 0, 0 };
// The same callback fills set and free, so releasing the record runs it just as a write does.
const MGVTBL ZN_vtbl_amagic = { 0, Zarn_magic_setamagic, 0, 0, Zarn_magic_setamagic, 0, 0, 0 };
const MGVTBL ZN_vtbl_amagicelem = { 0, Zarn_magic_setamagic, 0, 0, Zarn_magic_setamagic, 0, 0, 0 };
const MGVTBL ZN_vtbl_regdata = { 0, 0, Zarn_magic_regdata_cnt, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_regdatum = { Zarn_magic_regdatum_get, Zarn_magic_regdatum_set, 0, 0, 0, 0, 0, 0 };
// With only free filled, the callback runs when S_mg_free_struct releases the record, not on reads
// or writes.
const MGVTBL ZN_vtbl_backref = { 0, 0, 0, 0, Zarn_magic_killbackrefs, 0, 0, 0 };
const MGVTBL ZN_vtbl_utf8 = { 0, Zarn_magic_setutf8, 0, 0, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_hints = { 0, 0, 0, Zarn_magic_clearhints, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_hintselem = { 0, Zarn_magic_sethint, 0, Zarn_magic_clearhint, 0, 0, 0, 0 };
const MGVTBL ZN_vtbl_ovrld = { 0, 0, 0, 0, Zarn_magic_freeovrld, 0, 0, 0 };

/* The string changed: the cached character offsets no longer hold. */
int Zarn_magic_setutf8(SV *sv, MAGIC *mg)
{
    (void)sv;
    // The record stays attached with an empty cache. The pointer must become NULL, because
    // S_mg_free_struct frees mg_ptr of a utf8 record whatever its mg_len is.
    Safefree(mg->mg_ptr);
    mg->mg_ptr = NULL;
    mg->mg_len = -1;
    return 0;
}

/* A new value invalidates a compiled search table or format: drop it. */
int Zarn_magic_setregexp(SV *sv, MAGIC *mg)
{
    // Copy the letter first: Zarn_sv_unmagic below frees every record of this type, mg included,
    // so mg must not be read afterwards. Zarn_mg_set can go on because it fetched the next record
    // before this call.
    const char type = mg->mg_type;
    if (type == ZARN_MAGIC_bm)
        SvFLAGS(sv) &= ~(SVpbm_VALID | SVpbm_TAIL);
    else if (type == ZARN_MAGIC_fm)
        SvFLAGS(sv) &= ~SVpfm_COMPILED;
    return Zarn_sv_unmagic(sv, type);
}

/* Assignment resets pos() and the study of the old string. */
int Zarn_magic_setmglob(SV *sv, MAGIC *mg)
{
    // -1 stands for "no position"; 0 would be a real position at the start of the string.
    mg->mg_len = -1;
    if (!isGV_with_GP(sv))
        SvFLAGS(sv) &= ~SVp_SCREAM;
    return 0;
}

// Indexed by the want_vtbl_ ids, so the order must match that enum entry for entry. The NULL keeps
// place 11 for want_vtbl_glob; without it want_vtbl_mglob, which is 12, would return the nkeys
// table. The arylen_p, hints, hintselem and ovrld tables have no id.
static const MGVTBL *const S_vtbl_by_id[] = {
    &ZN_vtbl_sv, &ZN_vtbl_env, &ZN_vtbl_envelem, &ZN_vtbl_sig,
    &ZN_vtbl_sigelem, &ZN_vtbl_pack, &ZN_vtbl_packelem, &ZN_vtbl_dbline,
    &ZN_vtbl_isa, &ZN_vtbl_isaelem, &ZN_vtbl_arylen, NULL,
    &ZN_vtbl_mglob, &ZN_vtbl_nkeys, &ZN_vtbl_taint, &ZN_vtbl_substr,
    &ZN_vtbl_vec, &ZN_vtbl_pos, &ZN_vtbl_bm, &ZN_vtbl_fm,
    &ZN_vtbl_uvar, &ZN_vtbl_defelem, &ZN_vtbl_regexp, &ZN_vtbl_collxfrm,
    &ZN_vtbl_amagic, &ZN_vtbl_amagicelem, &ZN_vtbl_regdata, &ZN_vtbl_regdatum,
    &ZN_vtbl_backref, &ZN_vtbl_utf8,
};

const MGVTBL *Zarn_get_vtbl(int vtbl_id)
{
    // The sign is tested before the cast, since a negative id would turn into a huge size_t. NULL
    // therefore has two meanings for the caller: an id out of range, or the empty place 11.
    if (vtbl_id < 0 || (size_t)vtbl_id >= C_ARRAY_LENGTH(S_vtbl_by_id))
        return NULL;
    return S_vtbl_by_id[vtbl_id];
}

/* The table Zarn_sv_magic attaches for a letter.  *known is false for a
 * letter this build refuses (unknown, or shared/uvar_elem). */
static const MGVTBL *S_core_vtbl(int how, bool *known)
{
    *known = true;
    // NULL alone is not a refusal. Letters such as ext, dbfile and vstring are accepted without a
    // table, and only *known tells them from a letter that must be rejected.
    switch (how) {
    case ZARN_MAGIC_sv:            return &ZN_vtbl_sv;
    case ZARN_MAGIC_overload:      return &ZN_vtbl_amagic;
    case ZARN_MAGIC_overload_elem: return &ZN_vtbl_amagicelem;
    case ZARN_MAGIC_overload_table: return &ZN_vtbl_ovrld;
    case ZARN_MAGIC_bm:            return &ZN_vtbl_bm;
    case ZARN_MAGIC_regdata:       return &ZN_vtbl_regdata;
    case ZARN_MAGIC_regdatum:      return &ZN_vtbl_regdatum;
    case ZARN_MAGIC_env:           return &ZN_vtbl_env;
    case ZARN_MAGIC_fm:            return &ZN_vtbl_fm;
    case ZARN_MAGIC_envelem:       return &ZN_vtbl_envelem;
    case ZARN_MAGIC_regex_global:  return &ZN_vtbl_mglob;
    case ZARN_MAGIC_hints:         return &ZN_vtbl_hints;
    case ZARN_MAGIC_hintselem:     return &ZN_vtbl_hintselem;
    case ZARN_MAGIC_isa:           return &ZN_vtbl_isa;
    case ZARN_MAGIC_isaelem:       return &ZN_vtbl_isaelem;
    case ZARN_MAGIC_nkeys:         return &ZN_vtbl_nkeys;
    case ZARN_MAGIC_dbfile:        return NULL;
    case ZARN_MAGIC_dbline:        return &ZN_vtbl_dbline;
    case ZARN_MAGIC_collxfrm:      return &ZN_vtbl_collxfrm;
    case ZARN_MAGIC_tied:          return &ZN_vtbl_pack;
    // Elements of a tied container and tied scalars use the same get, set and clear callbacks.
    case ZARN_MAGIC_tiedelem:
    case ZARN_MAGIC_tiedscalar:    return &ZN_vtbl_packelem;
    case ZARN_MAGIC_qr:            return &ZN_vtbl_regexp;
    case ZARN_MAGIC_sig:           return &ZN_vtbl_sig;
    case ZARN_MAGIC_sigelem:       return &ZN_vtbl_sigelem;
    case ZARN_MAGIC_taint:         return &ZN_vtbl_taint;
    case ZARN_MAGIC_uvar:          return &ZN_vtbl_uvar;
    case ZARN_MAGIC_vec:           return &ZN_vtbl_vec;
    case ZARN_MAGIC_vstring:       return NULL;
    case ZARN_MAGIC_utf8:          return &ZN_vtbl_utf8;
    case ZARN_MAGIC_substr:        return &ZN_vtbl_substr;
    case ZARN_MAGIC_defelem:       return &ZN_vtbl_defelem;
    case ZARN_MAGIC_pos:           return &ZN_vtbl_pos;
    case ZARN_MAGIC_backref:       return &ZN_vtbl_backref;
    case ZARN_MAGIC_arylen_p:      return NULL;  /* the array code passes its own table */
    case ZARN_MAGIC_arylen:        return &ZN_vtbl_arylen;
    case ZARN_MAGIC_rhash:
    case ZARN_MAGIC_symtab:
    case ZARN_MAGIC_ext:           return NULL;
    default:
        *known = false;
        return NULL;
    }
}

// Listed letters belong to the value and stay behind when it is localized; any other letter counts
// as container magic. A new letter is thus copied by Zarn_mg_localize, and run by Zarn_mg_set
// while ZN_localizing is 2, unless it is added here.
bool Zarn_is_container_magic(const MAGIC *mg)
{
    switch (mg->mg_type) {
    case ZARN_MAGIC_arylen: case ZARN_MAGIC_rhash: case ZARN_MAGIC_pos:
    case ZARN_MAGIC_symtab: case ZARN_MAGIC_backref: case ZARN_MAGIC_arylen_p:
    case ZARN_MAGIC_bm: case ZARN_MAGIC_vstring: case ZARN_MAGIC_fm:
    case ZARN_MAGIC_regex_global: case ZARN_MAGIC_nkeys: case ZARN_MAGIC_collxfrm:
    case ZARN_MAGIC_qr: case ZARN_MAGIC_taint: case ZARN_MAGIC_vec:
    case ZARN_MAGIC_utf8: case ZARN_MAGIC_substr: case ZARN_MAGIC_defelem:
        return false;
    default:
        return true;
    }
}

/* ------------------------------------------------------------------ */
/* attaching and removing                                              */

MAGIC *Zarn_sv_magicext(SV *sv, SV *obj, int how, const MGVTBL *vtbl,
                        const char *name, I32 namlen)
{
    // Adds a record without looking for an existing one of the same letter; Zarn_sv_magic makes
    // that check. The record goes to the head of the chain, so Zarn_mg_find meets it, and the
    // dispatchers run it, before older ones.
    MAGIC *mg;

    // The chain needs a body of at least SVt_PVMG, which is why Zarn_mg_find and Zarn_sv_unmagic
    // give up early on smaller types.
    if (SvTYPE(sv) < SVt_PVMG)
        Zarn_sv_upgrade(sv, SVt_PVMG);
    Newxz(mg, 1, MAGIC);
    mg->mg_moremagic = SvMAGIC(sv);
    SvMAGIC_set(sv, mg);

    /* Counting a reference to the value itself, or to a glob that holds the
     * value in one of its slots, would make a loop that is never freed. */
    if (!obj || obj == sv || how == ZARN_MAGIC_arylen || how == ZARN_MAGIC_symtab
        || (SvTYPE(obj) == SVt_PVGV && isGV_with_GP(obj) && GvGP(obj)
            && (GvSV(obj) == sv || (SV *)GvHV(obj) == sv || (SV *)GvAV(obj) == sv
                || (SV *)GvCV(obj) == sv || (SV *)GvIOp(obj) == sv
                || (SV *)GvFORM(obj) == sv))) {
        // A borrowed pointer: MGf_REFCOUNTED stays off, so S_mg_free_struct will not drop a count
        // that was never taken.
        mg->mg_obj = obj;
    } else {
        mg->mg_obj = SvREFCNT_inc_simple(obj);
        mg->mg_flags |= MGf_REFCOUNTED;
    }

    /* A handle tied to its own glob must not keep that glob alive. */
    if (how == ZARN_MAGIC_tiedscalar && SvTYPE(sv) == SVt_PVIO && obj && SvROK(obj)
        && SvTYPE(SvRV(obj)) == SVt_PVGV && isGV_with_GP(SvRV(obj))
        && GvIOp((GV *)SvRV(obj)) == (IO *)sv)
        Zarn_sv_rvweaken(obj);

    mg->mg_type = (char)how;
    mg->mg_len = namlen;
    if (name) {
        // Ownership follows namlen. A positive length gives the record its own buffer, HEf_SVKEY
        // means name is really an SV and a reference is held, and anything else, such as 0, stores
        // the caller's pointer as it is. S_mg_free_struct decides from mg_len and mg_type how to
        // release it.
        if (namlen > 0)
            mg->mg_ptr = Zarn_savepvn(name, namlen);
        else if (namlen == HEf_SVKEY)
            mg->mg_ptr = (char *)SvREFCNT_inc_simple_NN((SV *)name);
        else
            mg->mg_ptr = (char *)name;
    }
    mg->mg_virtual = vtbl;

    // This has to wait until mg_virtual is set, because the flags are worked out from the
    // callbacks in the tables.
    Zarn_mg_magical(sv);
    // With get magic the public OK flags must be off, so that code testing them does not take the
    // stored value without running the callback. The private flags still record what is stored.
    if (SvGMAGICAL(sv))
        SvFLAGS(sv) &= ~(SVf_IOK | SVf_NOK | SVf_POK);
    return mg;
}

// The checked way to attach core magic: it refuses read-only values and unknown letters, keeps one
// record per letter, picks the table, and leaves the building to Zarn_sv_magicext.
void Zarn_sv_magic(SV *sv, SV *obj, int how, const char *name, I32 namlen)
{
    const MGVTBL *vtbl;
    MAGIC *mg;
    bool known;

    if (SvREADONLY(sv)) {
        // Read-only values are still accepted while compiling, for the letters listed here, and
        // for FAKE values below SVt_PVMG. The listed letters include caches such as bm and fm,
        // which do not alter the value itself.
        if (!(SvFAKE(sv) && SvTYPE(sv) < SVt_PVMG)
            && ZN_curcop != &ZN_compiling
            && how != ZARN_MAGIC_sv && how != ZARN_MAGIC_backref
            && how != ZARN_MAGIC_bm && how != ZARN_MAGIC_fm
            && how != ZARN_MAGIC_regex_global)
            Zarn_croak("%s", "Modification of a read-only value attempted");
    }
    // A second request for a letter already present adds nothing, and its obj and name are
    // ignored. Taint also looks when the magic flags are off, as they are during a dispatch, and
    // then only marks the existing record again.
    if (SvMAGICAL(sv) || (how == ZARN_MAGIC_taint && SvTYPE(sv) >= SVt_PVMG)) {
        if (SvMAGIC(sv) && (mg = Zarn_mg_find(sv, how))) {
            // Bit 0 of mg_len is the taint mark, so an old record is switched on again with an OR.
            // The public flags go off so that the next read passes through the get callback.
            if (how == ZARN_MAGIC_taint) {
                mg->mg_len |= 1;
                SvFLAGS(sv) &= ~(SVf_IOK | SVf_NOK | SVf_POK);
            }
            return;
        }
    }

    vtbl = S_core_vtbl(how, &known);
    // The refusal comes before Zarn_sv_magicext, so a bad letter leaves no half-built record on
    // the chain.
    if (!known)
        Zarn_croak("Don't know how to handle magic of type \\%o", (unsigned)(U8)how);

    mg = Zarn_sv_magicext(sv, obj, how, vtbl, name, namlen);
    switch (how) {
    case ZARN_MAGIC_taint:
        mg->mg_len = 1;
        break;
    case ZARN_MAGIC_ext:
    case ZARN_MAGIC_dbfile:
        // These letters have no table, so Zarn_mg_magical sets RMAGICAL for them only if nothing
        // on the chain has get or set. Here it is turned on even beside such records.
        SvRMAGICAL_on(sv);
        break;
    default:
        break;
    }
}

/* Release what a record owns, then the record itself. */
static void S_mg_free_struct(SV *sv, MAGIC *mg)
{
    // The free callback runs first, while mg_ptr and mg_obj are still valid for it to use.
    const MGVTBL *vtbl = mg->mg_virtual;
    if (vtbl && vtbl->svt_free)
        vtbl->svt_free(sv, mg);
    // A regex_global record keeps a position in mg_len, not a buffer length, so a position of 5
    // must not lead to freeing mg_ptr.
    if (mg->mg_ptr && mg->mg_type != ZARN_MAGIC_regex_global) {
        /* a collation buffer is owned even when the transform is empty */
        if (mg->mg_len > 0 || mg->mg_type == ZARN_MAGIC_utf8
            || (mg->mg_type == ZARN_MAGIC_collxfrm && mg->mg_len == 0))
            Safefree(mg->mg_ptr);
        else if (mg->mg_len == HEf_SVKEY)
            SvREFCNT_dec((SV *)mg->mg_ptr);
    }
    // Balances the reference Zarn_sv_magicext took; a borrowed mg_obj has no flag and is left
    // alone.
    if (mg->mg_flags & MGf_REFCOUNTED)
        SvREFCNT_dec(mg->mg_obj);
    Safefree(mg);
}

// Removes every record of the letter, not just the first, and returns 0 even when none was there.
int Zarn_sv_unmagic(SV *sv, int type)
{
    MAGIC *mg, **mgp;

    if (SvTYPE(sv) < SVt_PVMG || !SvMAGIC(sv))
        return 0;
    // mgp points at the link that leads to the current record, so the head and later records are
    // unlinked in the same way. Removing 'B' from B, g, B leaves g: mgp stays put after a removal
    // and advances only past a record that is kept.
    mgp = &SvMAGIC(sv);
    while ((mg = *mgp)) {
        if (mg->mg_type == type) {
            *mgp = mg->mg_moremagic;
            // The record is already off the chain here, so its free callback cannot find it again
            // through SvMAGIC.
            S_mg_free_struct(sv, mg);
        } else {
            mgp = &mg->mg_moremagic;
        }
    }
    if (SvMAGIC(sv)) {
        // During a dispatch S_save_magic has turned the magic flags off. Recomputing them then
        // would switch magic back on under the running callback, so that is left to
        // S_restore_magic.
        if (SvMAGICAL(sv))
            Zarn_mg_magical(sv);
    } else {
        SvMAGICAL_off(sv);
        // Without magic there is no reason to hide the value, so private flags become public
        // again: a string with only SVp_POK gets SVf_POK as well.
        SvFLAGS(sv) |= (SvFLAGS(sv) & (SVp_IOK | SVp_NOK | SVp_POK)) >> PRIVSHIFT;
    }
    return 0;
}

/* ------------------------------------------------------------------ */
/* dispatch                                                            */

/* Kept in the save stack for the length of one dispatch. */
struct magic_state {
    // The value whose flags are held; NULL means nothing is saved, or that it has already been
    // restored.
    SV *mgs_sv;
    U32 mgs_flags;      /* saved GMG|SMG|RMG; 0: recompute on restore */
    I32 mgs_ss_ix;      /* save stack index after the restore entry */
    I32 mgs_base_ix;    /* save stack index before the reservation */
    bool mgs_readonly;
};

// The state is addressed by byte offset rather than by a kept pointer, so it can still be found if
// the save stack moves. Fetch it anew after anything that may push entries.
#define MGS_AT(ix) ((struct magic_state *)((char *)ZN_savestack + (ix)))

static void S_restore_magic(void *p);

// Makes room before anything on the value is changed. Every dispatch goes through reserve,
// S_save_magic, callbacks and S_restore_magic, in that order.
static I32 S_reserve_magic_state(void)
{
    const I32 base = ZN_savestack_ix;
    const I32 ix = Zarn_save_alloc((I32)sizeof(struct magic_state), 0);
    // The index from before the allocation lets S_restore_magic give back the reservation too.
    MGS_AT(ix)->mgs_base_ix = base;
    MGS_AT(ix)->mgs_sv = NULL;
    return ix;
}

static void S_save_magic(I32 mgs_ix, SV *sv)
{
    struct magic_state *mgs;

    // This must come before READONLY is cleared below, as the READONLY and FAKE pair could not be
    // recognised afterwards.
    if ((SvFLAGS(sv) & (SVf_READONLY | SVf_FAKE)) == (SVf_READONLY | SVf_FAKE))
        Zarn_sv_force_normal_flags(sv, 0);

    // If a callback dies, unwinding the save stack runs this entry and the value gets its flags
    // back. It carries the offset, not an address.
    Zarn_save_destructor_x(S_restore_magic, INT2PTR(void *, (IV)mgs_ix));

    mgs = MGS_AT(mgs_ix);
    mgs->mgs_sv = sv;
    mgs->mgs_flags = SvMAGICAL(sv);
    // Taken after the destructor was pushed, so S_restore_magic can tell whether that entry is
    // still on top.
    mgs->mgs_ss_ix = ZN_savestack_ix;
    mgs->mgs_readonly = SvREADONLY(sv) != 0;

    // With the magic flags off, a callback can read or write the value without starting the
    // dispatch again, and with READONLY off it can store into it.
    SvFLAGS(sv) &= ~(SVs_MAGICAL | SVf_READONLY);
    // A get-magical value normally carries only private flags. Making them public lets the
    // callbacks see the stored value as an ordinary one.
    if (!(SvFLAGS(sv) & (SVf_IOK | SVf_NOK | SVf_POK)))
        SvFLAGS(sv) |= (SvFLAGS(sv) & (SVp_IOK | SVp_NOK | SVp_POK)) >> PRIVSHIFT;
}

static void S_restore_magic(void *p)
{
    const I32 mgs_ix = (I32)PTR2IV(p);
    struct magic_state *mgs = MGS_AT(mgs_ix);
    SV *sv = mgs->mgs_sv;

    // Reached either by a direct call or by unwinding; clearing mgs_sv at the end makes a second
    // run do nothing.
    if (!sv)
        return;
    if (SvTYPE(sv) >= SVt_PVMG && SvMAGIC(sv)) {
        if (mgs->mgs_readonly)
            SvREADONLY_on(sv);
        // Nonzero flags are put back as saved. Zero means a dispatcher saw the chain or a GSKIP
        // flag change, so the old flags may be stale and are worked out from the records.
        if (mgs->mgs_flags)
            SvFLAGS(sv) |= mgs->mgs_flags;
        else
            Zarn_mg_magical(sv);
        // Undoes the promotion made in S_save_magic. If a callback stored a string and left
        // SVf_POK on, the value ends with SVp_POK only; older private flags are dropped because
        // they may describe the previous value.
        if (SvGMAGICAL(sv)) {
            const U32 pub = SvFLAGS(sv) & (SVf_IOK | SVf_NOK | SVf_POK);
            if (pub) {
                SvFLAGS(sv) &= ~(SVf_IOK | SVf_NOK | SVf_POK | SVp_IOK | SVp_NOK | SVp_POK);
                SvFLAGS(sv) |= pub << PRIVSHIFT;
            }
        }
    }
    mgs->mgs_sv = NULL;

    /* Called directly rather than by unwinding: drop the destructor entry
     * and the reservation again. */
    if (ZN_savestack_ix == mgs->mgs_ss_ix)
        ZN_savestack_ix = mgs->mgs_base_ix;
}

int Zarn_mg_get(SV *sv)
{
    const I32 mgs_ix = S_reserve_magic_state();
    const bool was_temp = SvTEMP(sv) != 0;
    MAGIC *newmg, *head, *cur, *mg;
    bool have_new = false;

    // Holds a reference for the whole dispatch, since a callback may drop the last other one. The
    // TEMP flag is removed again unless it was set before, so the value does not look like a
    // temporary that may be stolen.
    SvREFCNT_inc_simple_void_NN(sv);
    Zarn_sv_2mortal(sv);
    if (!was_temp)
        SvTEMP_off(sv);

    S_save_magic(mgs_ix, sv);

    // Records are pushed at the head, so additions show up as SvMAGIC differing from head. cur
    // remembers where the older walk stopped, and newmg becomes the new head once the additions
    // have run.
    newmg = cur = head = mg = SvMAGIC(sv);
    while (mg) {
        const MGVTBL *const vtbl = mg->mg_virtual;
        MAGIC *const nextmg = mg->mg_moremagic;

        if (!(mg->mg_flags & MGf_GSKIP) && vtbl && vtbl->svt_get) {
            vtbl->svt_get(sv, mg);
            /* the callback may have freed every record, this one included */
            if (!SvMAGIC(sv)) {
                MGS_AT(mgs_ix)->mgs_flags = 0;
                break;
            }
            // The callback asked not to be run on later reads, so the get flag must be recomputed
            // rather than restored.
            if (mg->mg_flags & MGf_GSKIP)
                MGS_AT(mgs_ix)->mgs_flags = 0;
        }

        mg = nextmg;

        if (have_new) {
            /* finished the records added at the head: resume the old walk */
            if (mg == head) {
                have_new = false;
                mg = cur;
                head = newmg;
            }
        }
        /* records added at the head while walking are run too */
        if (!have_new && (newmg = SvMAGIC(sv)) != head) {
            have_new = true;
            cur = mg;
            mg = newmg;
            MGS_AT(mgs_ix)->mgs_flags = 0;
        }
    }

    S_restore_magic(INT2PTR(void *, (IV)mgs_ix));

    if (SvREFCNT(sv) == 1) {
        /* dropped by a callback: only the mortal reference is left */
        SvFLAGS(sv) &= ~(SVf_OK | SVf_UTF8 | SVf_IVisUV);
        SvOOK_off(sv);
    }
    return 0;
}

int Zarn_mg_set(SV *sv)
{
    const I32 mgs_ix = S_reserve_magic_state();
    MAGIC *mg, *nextmg;

    S_save_magic(mgs_ix, sv);
    // The next record is read before the callback, which may free its own record, as
    // Zarn_magic_setregexp does.
    for (mg = SvMAGIC(sv); mg; mg = nextmg) {
        const MGVTBL *vtbl = mg->mg_virtual;
        nextmg = mg->mg_moremagic;
        if (mg->mg_flags & MGf_GSKIP) {
            mg->mg_flags &= ~MGf_GSKIP;   /* a write calls for a fresh read */
            MGS_AT(mgs_ix)->mgs_flags = 0;
        }
        // While ZN_localizing is 2, magic tied to the old value is passed over and only container
        // magic runs.
        if (ZN_localizing == 2 && !Zarn_is_container_magic(mg))
            continue;
        if (vtbl && vtbl->svt_set)
            vtbl->svt_set(sv, mg);
    }
    S_restore_magic(INT2PTR(void *, (IV)mgs_ix));
    return 0;
}

static bool S_in_bytes(void)
{
    return ZN_curcop && (CopHINTS_get(ZN_curcop) & HINT_BYTES);
}

// The first record with a len callback decides the result. Without one the string's own length is
// used: characters for UTF-8 text, bytes otherwise or under the bytes hint, so a two-byte "é"
// counts as 1 or 2.
U32 Zarn_mg_length(SV *sv)
{
    MAGIC *mg;
    STRLEN len;
    const char *s;

    for (mg = SvMAGIC(sv); mg; mg = mg->mg_moremagic) {
        const MGVTBL *vtbl = mg->mg_virtual;
        if (vtbl && vtbl->svt_len) {
            const I32 mgs_ix = S_reserve_magic_state();
            U32 r;
            S_save_magic(mgs_ix, sv);
            r = vtbl->svt_len(sv, mg);
            S_restore_magic(INT2PTR(void *, (IV)mgs_ix));
            return r;
        }
    }
    if (SvPOK(sv)) {
        s = SvPVX(sv);
        len = SvCUR(sv);
    } else {
        s = Zarn_sv_2pv_flags(sv, &len, SV_GMAGIC);
    }
    if (SvUTF8(sv) && !S_in_bytes())
        return (U32)Zarn_utf8_length((const U8 *)s, (const U8 *)s + len);
    return (U32)len;
}

I32 Zarn_mg_size(SV *sv)
{
    MAGIC *mg;
    for (mg = SvMAGIC(sv); mg; mg = mg->mg_moremagic) {
        const MGVTBL *vtbl = mg->mg_virtual;
        if (vtbl && vtbl->svt_len) {
            const I32 mgs_ix = S_reserve_magic_state();
            I32 r;
            S_save_magic(mgs_ix, sv);
            r = (I32)vtbl->svt_len(sv, mg);
            S_restore_magic(INT2PTR(void *, (IV)mgs_ix));
            return r;
        }
    }
    // AvFILLp is the highest index, not a count: an array of three elements gives 2 and an empty
    // one -1.
    if (SvTYPE(sv) == SVt_PVAV)
        return AvFILLp((AV *)sv);
    Zarn_croak("Size magic not implemented");
    return 0;
}

int Zarn_mg_clear(SV *sv)
{
    const I32 mgs_ix = S_reserve_magic_state();
    MAGIC *mg, *nextmg;

    S_save_magic(mgs_ix, sv);
    for (mg = SvMAGIC(sv); mg; mg = nextmg) {
        const MGVTBL *vtbl = mg->mg_virtual;
        nextmg = mg->mg_moremagic;
        if (vtbl && vtbl->svt_clear)
            vtbl->svt_clear(sv, mg);
    }
    S_restore_magic(INT2PTR(void *, (IV)mgs_ix));
    return 0;
}

// Returns the most recently attached record of the letter, or NULL, also for a null sv or a type
// too small for magic. It runs no callbacks.
MAGIC *Zarn_mg_find(const SV *sv, int type)
{
    MAGIC *mg;
    if (!sv || SvTYPE(sv) < SVt_PVMG)
        return NULL;
    for (mg = SvMAGIC(sv); mg; mg = mg->mg_moremagic)
        if (mg->mg_type == type)
            return mg;
    return NULL;
}

// Passes a container's magic on to an element and returns how many records were handled. An
// upper-case letter becomes its lower-case partner: 'E' on the hash puts 'e' on the element.
int Zarn_mg_copy(SV *sv, SV *nsv, const char *key, I32 klen)
{
    int count = 0;
    MAGIC *mg;

    for (mg = SvMAGIC(sv); mg; mg = mg->mg_moremagic) {
        const MGVTBL *vtbl = mg->mg_virtual;
        if ((mg->mg_flags & MGf_COPY) && vtbl && vtbl->svt_copy) {
            count += vtbl->svt_copy(sv, mg, nsv, key, klen);
        } else {
            const char type = mg->mg_type;
            // uvar is left out because its lower-case letter 'u' is one that S_core_vtbl refuses,
            // which would croak.
            if (isUPPER(type) && type != ZARN_MAGIC_uvar) {
                SV *obj = mg->mg_obj;
                if (type == ZARN_MAGIC_tied) {
                    // A tie without an object of its own uses the container: a mortal reference is
                    // enough, since the new record takes its own count if it needs one.
                    if (!obj)
                        obj = Zarn_sv_2mortal(Zarn_newRV(sv));
                } else if (type == ZARN_MAGIC_regdata && obj) {
                    obj = sv;
                }
                Zarn_sv_magic(nsv, obj, toLOWER(type), key, klen);
                count++;
            }
        }
    }
    return count;
}

void Zarn_mg_localize(SV *sv, SV *nsv, bool setmagic)
{
    MAGIC *mg;

    // The shared undef must not be given magic, as every user of it would see the change.
    if (nsv == (SV *)&ZN_sv_undef)
        return;
    for (mg = SvMAGIC(sv); mg; mg = mg->mg_moremagic) {
        const MGVTBL *const vtbl = mg->mg_virtual;
        if (!Zarn_is_container_magic(mg))
            continue;
        // A record with its own local hook decides what to attach; otherwise it is rebuilt with
        // the same table, object and name.
        if ((mg->mg_flags & MGf_LOCAL) && vtbl && vtbl->svt_local)
            (void)vtbl->svt_local(nsv, mg);
        else
            Zarn_sv_magicext(nsv, mg->mg_obj, mg->mg_type, vtbl, mg->mg_ptr, mg->mg_len);
        /* read-only containers stay read-only across local */
        SvFLAGS(nsv) |= SvREADONLY(sv);
    }

    if (SvTYPE(nsv) >= SVt_PVMG && SvMAGIC(nsv)) {
        SvFLAGS(nsv) |= SvMAGICAL(sv);
        if (setmagic) {
            // The value 1 tells set callbacks that a local is in progress. Zarn_mg_set skips value
            // magic only at 2, so nothing is passed over here.
            ZN_localizing = 1;
            SvSETMAGIC(nsv);
            ZN_localizing = 0;
        }
    }
}

int Zarn_mg_free(SV *sv)
{
    MAGIC *mg, *moremagic;

    for (mg = SvMAGIC(sv); mg; mg = moremagic) {
        // The successor is saved before the record goes, and SvMAGIC moves on after each one, so
        // the next free callback starts from a chain headed by a live record.
        moremagic = mg->mg_moremagic;
        S_mg_free_struct(sv, mg);
        SvMAGIC_set(sv, moremagic);
    }
    SvMAGIC_set(sv, NULL);
    SvMAGICAL_off(sv);
    return 0;
}

// Derives the three magic flags from the records and must follow any change to the chain, a table
// or MGf_GSKIP made outside a dispatch. Get counts only while GSKIP is off.
void Zarn_mg_magical(SV *sv)
{
    const MAGIC *mg;

    SvMAGICAL_off(sv);
    if ((mg = SvMAGIC(sv))) {
        do {
            const MGVTBL *const vtbl = mg->mg_virtual;
            if (vtbl) {
                if (vtbl->svt_get && !(mg->mg_flags & MGf_GSKIP))
                    SvGMAGICAL_on(sv);
                if (vtbl->svt_set)
                    SvSMAGICAL_on(sv);
                if (vtbl->svt_clear)
                    SvRMAGICAL_on(sv);
            }
        } while ((mg = mg->mg_moremagic));
        // Keeps SvMAGICAL true for a value that has records but no get or set callbacks, such as
        // one with only a backref record; Zarn_sv_magic relies on that to find an existing letter.
        if (!(SvFLAGS(sv) & (SVs_GMG | SVs_SMG)))
            SvRMAGICAL_on(sv);
    }
}

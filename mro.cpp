/* mro.cpp: method lookup with its per-glob cache, SUPER:: and AUTOLOAD,
 * the depth-first linearisation of @ISA and the propagation of @ISA and
 * method changes to subclasses.
 */
#include "zarn.h"
#include "mro.h"

#include <string.h>

// Resolves a method name on a class to the glob holding its sub, walking a linearised list of
// ancestors and remembering the outcome in the starting class's own glob. Each stash has a lazily
// made mro_meta record with its linear order, its set of classes and a cache_gen counter;
// cache_gen plus the global ZN_sub_generation forms the stamp that tells whether a remembered
// outcome still holds. Changes to @ISA or to methods raise those counters for the subclasses
// listed in ZN_isarev, so stale entries are noticed at the next lookup and not hunted down. Lookup
// of a full method name is layered on this: it splits off a package, handles SUPER, and falls back
// to AUTOLOAD.
ZN_START_EXTERN_C

#define HV_FETCH_JUST_SV  HV_ACT_WANT_SVP
#define HV_FETCH_ISSTORE  HV_ACT_STORE
#define HV_FETCH_ISEXISTS HV_ACT_EXISTS

static AV *S_mro_get_linear_isa_dfs(HV *stash, U32 level);

// The address of this record identifies the algorithm: other code compares mro_which with
// &dfs_alg, not names. The hash of 0 leaves the key's hash to be computed on access.
static const struct mro_alg dfs_alg = {S_mro_get_linear_isa_dfs, "dfs", 3, 0, 0};

/* ---- the per-stash record ---- */

struct mro_meta *Zarn_mro_meta_init(HV *stash)
{
    // HvMROMETA comes here only when the stash has no record yet. The pointer is set
    // unconditionally, so a direct call on a stash that has one would lose the old record.
    if (!SvOOK(stash))
        (void)Zarn_hv_iterinit(stash);      /* makes the auxiliary record */
    struct xpvhv_aux *const aux = HvAUX(stash);
    struct mro_meta *meta;
    Newxz(meta, 1, struct mro_meta);
    // Starting at 1 keeps a fresh class's stamp from being 0 while ZN_sub_generation is 0. A
    // GvCVGEN of 0 means the glob holds its own sub, not a cached one.
    meta->cache_gen = 1;
    meta->pkg_gen = 1;
    meta->mro_which = &dfs_alg;
    aux->xhv_mro_meta = meta;
    return meta;
}

// Looks only in the table, so it returns NULL while a single result is held directly in
// mro_linear_current. The result is borrowed from the table.
SV *Zarn_mro_get_private_data(struct mro_meta *smeta, const struct mro_alg *which)
{
    if (!smeta->mro_linear_all)
        return NULL;
    SV **const svp = (SV **)Zarn_hv_common(smeta->mro_linear_all, NULL, which->name,
                                           which->length, which->kflags, HV_FETCH_JUST_SV,
                                           NULL, which->hash);
    if (!svp)
        return NULL;
    // Refreshes the shortcut, which mro_set_mro clears when the algorithm changes.
    if (smeta->mro_which == which)
        smeta->mro_linear_current = (AV *)*svp;
    return *svp;
}

// Takes over the caller's reference to data. With one algorithm in use, the result is held
// directly and no table exists; the table is made when a result for a second algorithm arrives.
// From then on the table owns the results and mro_linear_current is only a borrowed pointer into
// it.
SV *Zarn_mro_set_private_data(struct mro_meta *smeta, const struct mro_alg *which, SV *data)
{
    if (!smeta->mro_linear_all) {
        if (smeta->mro_which == which) {
            smeta->mro_linear_current = (AV *)data;
            return data;
        }
        HV *const hv = Zarn_newHV();
        HvMAX(hv) = 1;      /* two buckets to start with */
        smeta->mro_linear_all = hv;
        if (smeta->mro_linear_current) {
            /* the directly held one moves into the table */
            const struct mro_alg *const cur = smeta->mro_which;
            if (!Zarn_hv_common(hv, NULL, cur->name, cur->length, cur->kflags,
                                HV_FETCH_ISSTORE, (SV *)smeta->mro_linear_current, cur->hash))
                Zarn_croak("panic: hv_store() failed in set_mro_private_data() for '%.*s' %d",
                           (int)cur->length, cur->name, cur->kflags);
        }
    }
    if (smeta->mro_which == which)
        smeta->mro_linear_current = (AV *)data;
    if (!Zarn_hv_common(smeta->mro_linear_all, NULL, which->name, which->length,
                        which->kflags, HV_FETCH_ISSTORE, data, which->hash))
        Zarn_croak("panic: hv_store() failed in set_mro_private_data() for '%.*s' %d",
                   (int)which->length, which->name, which->kflags);
    return data;
}

// Reads back the descriptor's address, which mro_register stored as an unsigned integer. An
// unregistered name gives NULL.
const struct mro_alg *Zarn_mro_get_from_name(SV *name)
{
    HE *const he = Zarn_hv_fetch_ent(ZN_registered_mros, name, 0, 0);
    if (!he)
        return NULL;
    return (const struct mro_alg *)SvUVX(HeVAL(he));
}

// Only the address is stored, so the descriptor must live as long as the registry; dfs_alg is
// static for that reason. Registering a name again replaces the earlier entry.
void Zarn_mro_register(const struct mro_alg *mro)
{
    SV *const wrapper = Zarn_newSVuv((UV)(size_t)mro);
    if (!Zarn_hv_common(ZN_registered_mros, NULL, mro->name, mro->length, mro->kflags,
                        HV_FETCH_ISSTORE, wrapper, mro->hash)) {
        // A failed store does not take the reference, so it is dropped before the croak leaves the
        // function.
        SvREFCNT_dec(wrapper);
        Zarn_croak("panic: hv_store() failed in mro_register() for '%.*s' %d",
                   (int)mro->length, mro->name, mro->kflags);
    }
}

void Zarn_mro_set_mro(struct mro_meta *meta, SV *name)
{
    const struct mro_alg *const which = Zarn_mro_get_from_name(name);
    if (!which)
        Zarn_croak("Invalid mro name: '%-p'", name);
    if (meta->mro_which == which)
        return;
    if (meta->mro_linear_current && !meta->mro_linear_all) {
        /* keep the old algorithm's result under its name */
        SV *const cur = (SV *)meta->mro_linear_current;
        meta->mro_linear_current = NULL;
        Zarn_mro_set_private_data(meta, meta->mro_which, cur);
    }
    meta->mro_which = which;
    meta->mro_linear_current = NULL;
    // A new order can find a different sub, so the changed stamp makes this class's cached lookups
    // stale, and the next::method cache is emptied as well.
    meta->cache_gen++;
    if (meta->mro_nextmethod)
        Zarn_hv_clear(meta->mro_nextmethod);
}

/* ---- linearisation ---- */

AV *Zarn_mro_get_linear_isa(HV *stash)
{
    // The array returned below belongs to the stash's record and is read-only, so callers must
    // neither free nor change it. Its element 0 is the class itself, which is why loops over
    // ancestors start at 1.
    if (!SvOOK(stash) || !HvNAME_get(stash))
        Zarn_croak("Can't linearize anonymous symbol table");
    struct mro_meta *const meta = HvMROMETA(stash);
    if (!meta->mro_which)
        Zarn_croak("panic: invalid MRO!");
    return meta->mro_which->resolve(stash, 0);
}

/* the set is keyed by the bytes of the names, as stashes are */
static void S_isa_add(HV *set, SV *name)
{
    STRLEN len;
    const char *const pv = SvPV_const(name, len);
    (void)Zarn_hv_common(set, NULL, pv, len, 0, HV_FETCH_ISSTORE, &ZN_sv_undef, 0);
}

// The stored values are all undef, so only the presence of a key counts and no value is fetched.
static bool S_isa_has(HV *set, SV *name)
{
    STRLEN len;
    const char *const pv = SvPV_const(name, len);
    return Zarn_hv_common(set, NULL, pv, len, 0, HV_FETCH_ISEXISTS, NULL, 0) != NULL;
}

// Seeded with UNIVERSAL, since every class is one. The set is mortal: a caller that keeps it must
// take its own reference.
static HV *S_new_isa_set(void)
{
    HV *const set = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    (void)Zarn_hv_common(set, NULL, "UNIVERSAL", 9, 0, HV_FETCH_ISSTORE, &ZN_sv_undef, 0);
    return set;
}

// Builds the class's order as itself followed by each parent's full order, with repeats dropped,
// and fills meta->isa with the same names on the way. With C's @ISA (A, B), and both A and B
// inheriting from Z, the first parent gives C, A, Z; then B is added and its Z skipped, giving C,
// A, Z, B.
static AV *S_mro_get_linear_isa_dfs(HV *stash, U32 level)
{
    const char *const stashname = HvNAME_get(stash);
    if (!stashname)
        Zarn_croak("Can't linearize anonymous symbol table");
    const STRLEN stashname_len = HvNAMELEN_get(stash);
    // A cycle never meets a cached result, because each class stores its own only after its
    // parents are done. The depth therefore keeps growing, and level 101 croaks instead of
    // exhausting the C stack.
    if (level > 100)
        Zarn_croak("Recursive inheritance detected in package '%-p'",
                   Zarn_sv_2mortal(Zarn_newSVhek(HvNAME_HEK(stash))));

    struct mro_meta *const meta = HvMROMETA(stash);
    // When dfs is the class's current algorithm its result is at hand in mro_linear_current;
    // otherwise it can only be in the table under its name.
    if (meta->mro_which == &dfs_alg) {
        if (meta->mro_linear_current)
            return meta->mro_linear_current;
    } else {
        SV *const cached = Zarn_mro_get_private_data(meta, &dfs_alg);
        if (cached)
            return (AV *)cached;
    }

    /* temporaries until the end, so a croak half way stores nothing */
    AV *const retval = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    Zarn_av_push(retval, Zarn_newSVhek(HvNAME_HEK(stash)));

    SV **const gvp = Zarn_hv_fetch(stash, "ISA", 3, FALSE);
    // The stash entry may be a placeholder and not a full glob, so the glob body is checked before
    // the array is read. No @ISA and an empty one both end in the plain set below.
    AV *const av = (gvp && isGV_with_GP(*gvp) && GvGP((GV *)*gvp)) ? GvAV((GV *)*gvp) : NULL;
    HV *stored = NULL;

    if (av && AvFILLp(av) >= 0) {
        SV **svp = AvARRAY(av);
        I32 items = AvFILLp(av) + 1;
        while (items--) {
            SV *const sv = *svp++;
            if (!sv)
                continue;
            // The parent is not created when missing. Its name still goes into the order, so that
            // method lookup can warn about it and a package defined later takes its place.
            HV *const basestash = Zarn_gv_stashsv(sv, 0);
            AV *subrv = NULL;
            if (basestash)
                subrv = S_mro_get_linear_isa_dfs(basestash, level + 1);
            if (!stored) {
                /* the first parent's results are taken whole */
                if (basestash) {
                    // The recursive call may have returned a cached order, so the parent's set can
                    // be absent; the loop below adds the parent's names in either case.
                    HV *const parent_isa = HvMROMETA(basestash)->isa;
                    stored = parent_isa
                        ? (HV *)Zarn_sv_2mortal((SV *)Zarn_newHVhv(parent_isa))
                        : S_new_isa_set();
                    // Names are added to this copy, so it must be writable; it is locked again
                    // once complete.
                    SvREADONLY_off(stored);
                    for (I32 i = 0; i <= AvFILLp(subrv); i++) {
                        SV *const name = AvARRAY(subrv)[i];
                        S_isa_add(stored, name);
                        SV *const copy = Zarn_newSVsv(name);
                        SvREADONLY_on(copy);
                        Zarn_av_push(retval, copy);
                    }
                } else {
                    stored = S_new_isa_set();
                    S_isa_add(stored, sv);
                    SV *const copy = Zarn_newSVsv(sv);
                    SvREADONLY_on(copy);
                    Zarn_av_push(retval, copy);
                }
                continue;
            }
            /* later parents: only names not seen yet, in order */
            I32 n = subrv ? AvFILLp(subrv) + 1 : 1;
            // A missing parent is treated as a list of one. svp has already moved on, so svp[-1]
            // is the @ISA element just read.
            SV **names = subrv ? AvARRAY(subrv) : (SV **)&svp[-1];
            while (n--) {
                SV *const name = *names++;
                // Because the set starts with UNIVERSAL, a later parent of that name is not added
                // to the order. Method lookup still reaches it through its own fallback.
                if (S_isa_has(stored, name))
                    continue;
                S_isa_add(stored, name);
                SV *const copy = Zarn_newSVsv(name);
                SvREADONLY_on(copy);
                Zarn_av_push(retval, copy);
            }
        }
    } else {
        stored = S_new_isa_set();
    }

    (void)Zarn_hv_common(stored, NULL, stashname, stashname_len, 0, HV_FETCH_ISSTORE,
                         &ZN_sv_undef, 0);
    // The record needs its own reference, as the mortal one is released later. The order array
    // below gets the same treatment.
    SvREFCNT_inc_simple_void(stored);
    SvTEMP_off(stored);
    SvREADONLY_on(stored);
    if (meta->isa)
        SvREFCNT_dec(meta->isa);
    meta->isa = stored;

    SvREFCNT_inc_simple_void(retval);
    SvTEMP_off(retval);
    SvREADONLY_on(retval);
    return (AV *)Zarn_mro_set_private_data(meta, &dfs_alg, (SV *)retval);
}

/* ---- change propagation ---- */

static void S_drop_linear(struct mro_meta *meta)
{
    if (meta->mro_linear_all) {
        SvREFCNT_dec(meta->mro_linear_all);
        meta->mro_linear_all = NULL;
        meta->mro_linear_current = NULL;
    } else if (meta->mro_linear_current) {
        SvREFCNT_dec(meta->mro_linear_current);
        meta->mro_linear_current = NULL;
    }
}

// Gives the set of known subclasses, direct and indirect, of a class, or NULL when none is
// recorded.
static HV *S_isarev_of(const char *name, STRLEN len)
{
    if (!ZN_isarev)
        return NULL;
    SV **const svp = Zarn_hv_fetch(ZN_isarev, name, (I32)len, FALSE);
    return (svp && SvTYPE(*svp) == SVt_PVHV) ? (HV *)*svp : NULL;
}

// True also for a class that UNIVERSAL itself inherits from. A change there can affect every
// class, so callers raise the global counter instead of visiting subclasses one by one.
static bool S_is_universal(const char *name, STRLEN len, HV *isarev)
{
    if (len == 9 && memEQ(name, "UNIVERSAL", 9))
        return TRUE;
    return isarev && Zarn_hv_exists(isarev, "UNIVERSAL", 9);
}

void Zarn_mro_isa_changed_in(HV *stash)
{
    const char *const stashname = HvNAME_get(stash);
    if (!stashname)
        Zarn_croak("Can't call mro_isa_changed_in() on anonymous symbol table");
    const STRLEN stashname_len = HvNAMELEN_get(stash);

    struct mro_meta *const meta = HvMROMETA(stash);
    // The old order must go before mro_get_linear_isa is called below, or that call would return
    // it unchanged.
    S_drop_linear(meta);
    if (meta->isa) {
        SvREFCNT_dec(meta->isa);
        meta->isa = NULL;
    }
    meta->pkg_gen++;

    HV *const isarev = S_isarev_of(stashname, stashname_len);
    const bool is_universal = S_is_universal(stashname, stashname_len, isarev);
    if (is_universal)
        ZN_sub_generation++;
    else
        meta->cache_gen++;
    if (meta->mro_nextmethod)
        Zarn_hv_clear(meta->mro_nextmethod);

    if (isarev) {
        (void)Zarn_hv_iterinit(isarev);
        HE *iter;
        // The set already holds indirect subclasses, so this one pass reaches them all without
        // recursion. Names whose stash no longer exists are skipped.
        while ((iter = Zarn_hv_iternext(isarev))) {
            SV *const key = Zarn_hv_iterkeysv(iter);
            HV *const revstash = Zarn_gv_stashsv(key, 0);
            if (!revstash)
                continue;
            struct mro_meta *const revmeta = HvMROMETA(revstash);
            S_drop_linear(revmeta);
            // For UNIVERSAL the raised ZN_sub_generation has already changed every stamp, so the
            // separate counters can stay.
            if (!is_universal)
                revmeta->cache_gen++;
            if (revmeta->mro_nextmethod)
                Zarn_hv_clear(revmeta->mro_nextmethod);
            if (revmeta->isa) {
                SvREFCNT_dec(revmeta->isa);
                revmeta->isa = NULL;
            }
        }
    }

    /* every ancestor learns of this class and of its subclasses */
    AV *const linear = Zarn_mro_get_linear_isa(stash);
    if (!ZN_isarev)
        return;
    // Subclasses are passed on too, because they gain the same ancestors. If B has subclass C and
    // now inherits from A, A's set receives both B and C.
    for (I32 i = 1; i <= AvFILLp(linear); i++) {
        STRLEN namelen;
        const char *const name = SvPV_const(AvARRAY(linear)[i], namelen);
        SV **const slot = Zarn_hv_fetch(ZN_isarev, name, (I32)namelen, TRUE);
        // A slot just created by the fetch holds a plain scalar, which is swapped for a hash.
        if (SvTYPE(*slot) != SVt_PVHV) {
            SvREFCNT_dec(*slot);
            *slot = (SV *)Zarn_newHV();
        }
        HV *const mroisarev = (HV *)*slot;
        (void)Zarn_hv_common(mroisarev, NULL, stashname, stashname_len, 0, HV_FETCH_ISSTORE,
                             &ZN_sv_yes, 0);
        if (isarev) {
            (void)Zarn_hv_iterinit(isarev);
            HE *iter;
            while ((iter = Zarn_hv_iternext(isarev)))
                (void)Zarn_hv_common(mroisarev, Zarn_hv_iterkeysv(iter), NULL, 0, 0,
                                     HV_FETCH_ISSTORE, &ZN_sv_yes, 0);
        }
    }
}

// Orders and class sets stay valid here, since no @ISA changed; only cached lookups in subclasses
// are made stale. The class itself gets a new pkg_gen but keeps its cache_gen.
void Zarn_mro_method_changed_in(HV *stash)
{
    const char *const stashname = HvNAME_get(stash);
    if (!stashname)
        Zarn_croak("Can't call mro_method_changed_in() on anonymous symbol table");
    const STRLEN stashname_len = HvNAMELEN_get(stash);
    HV *const isarev = S_isarev_of(stashname, stashname_len);

    HvMROMETA(stash)->pkg_gen++;
    if (S_is_universal(stashname, stashname_len, isarev)) {
        ZN_sub_generation++;
        return;
    }
    if (isarev) {
        (void)Zarn_hv_iterinit(isarev);
        HE *iter;
        while ((iter = Zarn_hv_iternext(isarev))) {
            HV *const revstash = Zarn_gv_stashsv(Zarn_hv_iterkeysv(iter), 0);
            if (!revstash)
                continue;
            struct mro_meta *const mrometa = HvMROMETA(revstash);
            mrometa->cache_gen++;
            if (mrometa->mro_nextmethod)
                Zarn_hv_clear(mrometa->mro_nextmethod);
        }
    }
}

/* ---- method lookup ---- */

static bool S_has_body(const CV *cv)
{
    // A sub has a body when it has either an op tree or a native function; a mere declaration has
    // neither.
    return CvROOT(cv) || CvXSUB(cv);
}

/* the inherited sub goes into the starting glob with the class's stamp */
static void S_cache(GV *topgv, CV *cv, U32 stamp)
{
    // A glob with other references is left alone, since the cached sub would show up through them
    // too. A sub without a body is not cached either.
    if (!topgv || GvREFCNT(topgv) != 1 || !S_has_body(cv))
        return;
    CV *const old = GvCV(topgv);
    if (old)
        SvREFCNT_dec(old);
    GvCV(topgv) = (CV *)SvREFCNT_inc_simple((SV *)cv);
    GvCVGEN(topgv) = stamp;
}

// A level of 0 or more creates the name's glob in the stash, giving the cache a place to live; a
// negative level only uses one already there. Levels 0 and -1 also try UNIVERSAL. The result is
// the ancestor's glob on a first find, but the starting class's own glob on a cache hit.
GV *Zarn_gv_fetchmeth(HV *stash, const char *name, STRLEN len, I32 level)
{
    bool create = level >= 0;
    if (!stash) {
        create = FALSE;
        stash = Zarn_gv_stashpvn("UNIVERSAL", 9, 0);
        if (!stash)
            return NULL;
    }
    const char *const hvname = HvNAME_get(stash);
    if (!hvname)
        Zarn_croak("Can't use anonymous symbol table for method lookup");
    const STRLEN hvname_len = HvNAMELEN_get(stash);
    struct mro_meta *const meta = HvMROMETA(stash);
    // With cache_gen 3 and ZN_sub_generation 5 the stamp is 8. Raising either counter gives 9, and
    // entries stamped 8 no longer match.
    const U32 stamp = meta->cache_gen + ZN_sub_generation;

    GV *topgv = NULL;
    SV **gvp = Zarn_hv_fetch(stash, name, (I32)len, create);
    if (gvp) {
        topgv = (GV *)*gvp;
        if (SvTYPE(topgv) != SVt_PVGV)
            Zarn_gv_init(topgv, stash, name, len, TRUE);
        CV *const cand = GvCV(topgv);
        if (cand) {
            // A zero stamp marks the class's own sub, which is valid at any time; a matching one
            // marks an inherited sub that is still current. Anything else is stale, so it is
            // dropped and the search runs again.
            if (!GvCVGEN(topgv) || GvCVGEN(topgv) == stamp)
                return topgv;
            SvREFCNT_dec(cand);
            GvCV(topgv) = NULL;
            GvCVGEN(topgv) = 0;
        } else if (GvCVGEN(topgv) == stamp) {
            return NULL;    /* known not to exist */
        }
    }

    AV *linear;
    // For "Foo::SUPER" the order of Foo is used. As the loop skips element 0, Foo's own methods
    // are passed over and the search begins at its first parent, while the result is cached in the
    // Foo::SUPER stash.
    if (hvname_len >= 7 && memEQ(hvname + hvname_len - 7, "::SUPER", 7)) {
        HV *const basestash = Zarn_gv_stashpvn(hvname, (U32)(hvname_len - 7), GV_ADD);
        linear = Zarn_mro_get_linear_isa(basestash);
    } else {
        linear = Zarn_mro_get_linear_isa(stash);
    }

    for (I32 i = 1; i <= AvFILLp(linear); i++) {
        SV *const linear_sv = AvARRAY(linear)[i];
        HV *const cstash = Zarn_gv_stashsv(linear_sv, 0);
        if (!cstash) {
            if (Zarn_ckwarn(packWARN(WARN_SYNTAX)))
                Zarn_warner(packWARN(WARN_SYNTAX), "Can't locate package %-p for @%-p::ISA",
                            linear_sv, Zarn_sv_2mortal(Zarn_newSVhek(HvNAME_HEK(stash))));
            continue;
        }
        SV **const cgvp = Zarn_hv_fetch(cstash, name, (I32)len, FALSE);
        if (!cgvp)
            continue;
        GV *const candidate = (GV *)*cgvp;
        if (SvTYPE(candidate) != SVt_PVGV)
            Zarn_gv_init(candidate, cstash, name, len, TRUE);
        CV *cand_cv;
        // A stamped sub in an ancestor is only that class's cache and may be stale, so it is
        // ignored; the loop goes on to the class that defines the sub.
        if (SvTYPE(candidate) == SVt_PVGV && (cand_cv = GvCV(candidate)) && !GvCVGEN(candidate)) {
            S_cache(topgv, cand_cv, stamp);
            return candidate;
        }
    }

    if (level == 0 || level == -1) {
        // Level 1 keeps the nested call from trying UNIVERSAL again, which would never end.
        GV *const candidate = Zarn_gv_fetchmeth(NULL, name, len, 1);
        if (candidate) {
            CV *const cand_cv = GvCV(candidate);
            if (cand_cv)
                S_cache(topgv, cand_cv, stamp);
            return candidate;
        }
    }

    // The glob has no sub at this point, so the stamp alone records the failure and the next
    // lookup returns NULL at once, until a counter changes.
    if (topgv && GvREFCNT(topgv) == 1)
        GvCVGEN(topgv) = stamp;     /* negative cache entry */
    return NULL;
}

// Like gv_fetchmeth, but a method that only AUTOLOAD could serve yields the stash's own glob for
// the name, without a sub in it. The $AUTOLOAD variable is not set here.
GV *Zarn_gv_fetchmeth_autoload(HV *stash, const char *name, STRLEN len, I32 level)
{
    GV *gv = Zarn_gv_fetchmeth(stash, name, len, level);
    if (gv)
        return gv;
    if (!stash)
        return NULL;
    // AUTOLOAD never stands in for itself.
    if (len == 8 && memEQ(name, "AUTOLOAD", 8))
        return NULL;
    if (!(gv = Zarn_gv_fetchmeth(stash, "AUTOLOAD", 8, FALSE)))
        return NULL;
    CV *const cv = GvCV(gv);
    if (!cv || !S_has_body(cv))
        return NULL;
    /* the stash's own glob of the name, so the caller can call through it */
    if (level < 0)
        (void)Zarn_gv_fetchmeth(stash, name, len, 0);
    SV **const gvp = Zarn_hv_fetch(stash, name, (I32)len, level >= 0);
    if (!gvp)
        return NULL;
    return (GV *)*gvp;
}

/* SUPER:: of a package: a stash whose @ISA names that package */
static HV *S_gv_get_super_pkg(const char *name, STRLEN namelen)
{
    // An existing SUPER stash is returned as it is; the @ISA set-up below happens only on
    // creation.
    HV *stash = Zarn_gv_stashpvn(name, (U32)namelen, 0);
    if (stash)
        return stash;
    stash = Zarn_gv_stashpvn(name, (U32)namelen, GV_ADD);
    SV **const gvp = Zarn_hv_fetch(stash, "ISA", 3, TRUE);
    GV *const gv = (GV *)*gvp;
    Zarn_gv_init(gv, stash, "ISA", 3, TRUE);
    AV *const superisa = GvAVn(gv);
    GvMULTI_on(gv);
    Zarn_sv_magic((SV *)superisa, (SV *)gv, 'I', NULL, 0);
    const char *const curpkg = CopSTASH(ZN_curcop) ? HvNAME_get(CopSTASH(ZN_curcop)) : NULL;
    Zarn_av_push(superisa, curpkg
                 ? Zarn_newSVpvn(curpkg, HvNAMELEN_get(CopSTASH(ZN_curcop)))
                 : Zarn_newSVpvn("", 0));
    return stash;
}

// Accepts a plain or package-qualified name; the package in the name overrides the stash passed
// in. Without GV_CROAK a failure returns NULL. For import and unimport that are not found, the
// result is &ZN_sv_yes and not a glob, so callers must test for it before using the result as one.
GV *Zarn_gv_fetchmethod_flags(HV *stash, const char *name, U32 flags)
{
    const char *nend;
    const char *nsplit = NULL;
    const char *const origname = name;
    SV *const error_report = (SV *)stash;
    const bool do_croak = (flags & GV_CROAK) != 0;
    const bool autoload = (flags & GV_AUTOLOAD) != 0;

    if (stash && SvTYPE(stash) < SVt_PVHV)
        stash = NULL;       /* a class name, kept for the message */

    // Finds the last separator, so nested packages stay whole. In "Foo::Bar::baz" nsplit ends at
    // offset 8, which makes the package "Foo::Bar" and the method "baz".
    for (nend = name; *nend; nend++) {
        if (*nend == '\'') {
            nsplit = nend;
            name = nend + 1;
        } else if (*nend == ':' && nend[1] == ':') {
            nsplit = nend++;
            name = nend + 1;
        }
    }
    HV *ostash = stash;
    if (nsplit) {
        const STRLEN pkglen = (STRLEN)(nsplit - origname);
        // SUPER alone refers to the package being executed, not to the object's class:
        // "SUPER::new" run in package Foo looks in "Foo::SUPER".
        if (pkglen == 5 && memEQ(origname, "SUPER", 5)) {
            const char *const cur = CopSTASH(ZN_curcop) ? HvNAME_get(CopSTASH(ZN_curcop)) : "";
            SV *const tmp = Zarn_sv_2mortal(Zarn_newSVpvf("%s::SUPER", cur ? cur : ""));
            stash = S_gv_get_super_pkg(SvPVX(tmp), SvCUR(tmp));
        } else {
            /* the class-name cache of method calls on a name: a qualified
             * method (next::method, say) names its package at every call */
            stash = Zarn_stashcache_stashpvn(origname, pkglen, 0);
            // The SUPER stash is made on demand, but only if the package before the suffix exists,
            // so a mistyped package still ends in the error message.
            if (!stash && pkglen >= 7 && memEQ(nsplit - 7, "::SUPER", 7)
                && Zarn_gv_stashpvn(origname, (U32)(pkglen - 7), 0))
                stash = S_gv_get_super_pkg(origname, pkglen);
        }
        ostash = stash;
    }

    GV *gv = Zarn_gv_fetchmeth(stash, name, (STRLEN)(nend - name), 0);
    if (!gv) {
        if (strEQ(name, "import") || strEQ(name, "unimport"))
            gv = (GV *)&ZN_sv_yes;
        else if (autoload)
            gv = Zarn_gv_autoload4(ostash, name, (STRLEN)(nend - name), TRUE);
        if (!gv && do_croak) {
            /* the names as values, so that UTF-8 ones stay characters */
            SV *const methsv = Zarn_sv_2mortal(Zarn_newSVpvn(name, (STRLEN)(nend - name)));
            if (flags & SVf_UTF8)
                SvUTF8_on(methsv);
            if (stash) {
                SV *const pkgsv = Zarn_sv_2mortal(Zarn_newSVhek(HvNAME_HEK(stash)));
                if (!SvOK(pkgsv))
                    Zarn_sv_setpvn(pkgsv, "", 0);
                Zarn_croak("Can't locate object method \"%-p\" via package \"%-p\"",
                           methsv, pkgsv);
            } else {
                SV *pkgsv;
                // The message names the package from the method name if there was one, else the
                // class name passed in place of a stash.
                if (nsplit) {
                    pkgsv = Zarn_sv_2mortal(Zarn_newSVpvn(origname, (STRLEN)(nsplit - origname)));
                    if (flags & SVf_UTF8)
                        SvUTF8_on(pkgsv);
                } else if (error_report) {
                    STRLEN pkglen;
                    const char *const pkg = SvPV_const(error_report, pkglen);
                    pkgsv = Zarn_sv_2mortal(Zarn_newSVpvn(pkg, pkglen));
                    if (SvUTF8(error_report))
                        SvUTF8_on(pkgsv);
                } else {
                    pkgsv = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
                }
                Zarn_croak("Can't locate object method \"%-p\" via package \"%-p\""
                           " (perhaps you forgot to load \"%-p\"?)",
                           methsv, pkgsv, pkgsv);
            }
        }
    } else if (autoload) {
        CV *const cv = GvCV(gv);
        // The name was found but only declared. AUTOLOAD is then looked up from the package that
        // declared the stub, which for an imported stub differs from the class searched. If none
        // is found, the stub's glob is returned.
        if (cv && !S_has_body(cv)) {
            GV *stubgv;
            if (CvANON(cv)) {
                stubgv = gv;
            } else {
                stubgv = CvGV(cv);
                if (!stubgv || GvCV(stubgv) != cv)
                    stubgv = gv;    /* an orphaned import */
            }
            GV *const autogv = Zarn_gv_autoload4(GvSTASH(stubgv), GvNAME(stubgv),
                                                 GvNAMELEN(stubgv), TRUE);
            if (autogv)
                gv = autogv;
        }
    }
    return gv;
}

GV *Zarn_gv_fetchmethod_autoload(HV *stash, const char *name, I32 autoload)
{
    return Zarn_gv_fetchmethod_flags(stash, name, autoload ? GV_AUTOLOAD : 0);
}

// Finds a usable AUTOLOAD and tells it which sub was wanted. If Foo inherits AUTOLOAD from Base
// and "run" is called, $Base::AUTOLOAD becomes "Foo::run".
GV *Zarn_gv_autoload4(HV *stash, const char *name, STRLEN len, I32 method)
{
    if (len == 8 && memEQ(name, "AUTOLOAD", 8))
        return NULL;
    const char *packname = "";
    STRLEN packname_len = 0;
    if (stash) {
        // A class name without a stash leaves only UNIVERSAL to search, but the name is kept as
        // the prefix for the variable.
        if (SvTYPE(stash) < SVt_PVHV) {
            packname = SvPV_const((SV *)stash, packname_len);
            stash = NULL;
        } else {
            packname = HvNAME_get(stash) ? HvNAME_get(stash) : "";
            packname_len = HvNAMELEN_get(stash);
        }
    }
    GV *const gv = Zarn_gv_fetchmeth(stash, "AUTOLOAD", 8, 0);
    if (!gv)
        return NULL;
    CV *const cv = GvCV(gv);
    if (!cv || !S_has_body(cv))
        return NULL;

    // An inherited AUTOLOAD shows up either as another package's glob or, after a cache hit, as
    // this stash's own glob with a stamp, so both are tested.
    if (!method && (GvCVGEN(gv) || GvSTASH(gv) != stash))
        Zarn_ck_warner_d(packWARN(WARN_DEPRECATED),
                         "Use of inherited AUTOLOAD for non-method %s::%.*s() is deprecated",
                         packname, (int)len, name);

    if (CvISXSUB(cv)) {
        /* a native AUTOLOAD reads the request from its own record */
        CvSTASH(cv) = stash;
        // The name is handed over as a pointer and a length, so it must stay valid until the
        // native sub has read it.
        SvPV_set(cv, (char *)name);
        SvCUR_set(cv, len);
        return gv;
    }

    // The variable belongs to the package where the AUTOLOAD sub lives, not to the class of the
    // call, since that is the one the sub's code sees.
    HV *const varstash = GvSTASH(CvGV(cv));
    SV **const vargvp = Zarn_hv_fetch(varstash, "AUTOLOAD", 8, TRUE);
    GV *const vargv = (GV *)*vargvp;
    if (SvTYPE(vargv) != SVt_PVGV) {
        Zarn_gv_init(vargv, varstash, "AUTOLOAD", 8, FALSE);
        GvSV(vargv) = Zarn_newSV(0);
    }
    SV *const varsv = GvSVn(vargv);
    Zarn_sv_setpvn(varsv, packname, packname_len);
    Zarn_sv_catpvn(varsv, "::", 2);
    Zarn_sv_catpvn(varsv, name, len);
    return gv;
}

/* ---- the native sub ---- */

static void XS_mro_method_changed_in(CV *cv)
{
    dSP;
    dMARK;
    // The arguments lie above mark, so mark[1] is the first. Setting the stack pointer back to
    // mark at the end returns an empty list.
    const I32 items = (I32)(sp - mark);
    if (items != 1)
        Zarn_croak_xs_usage(cv, "classname");
    SV *const classname = mark[1];
    HV *const class_stash = Zarn_gv_stashsv(classname, 0);
    if (!class_stash)
        Zarn_croak("No such class: '%-p'!", classname);
    Zarn_mro_method_changed_in(class_stash);
    ZN_stack_sp = mark;
}

void Zarn_boot_core_mro(void)
{
    static const char file[] = __FILE__;
    // Puts dfs in the registry so that mro_set_mro can find it by name; new records use it without
    // this, through its address.
    Zarn_mro_register(&dfs_alg);
    Zarn_newXS_flags("mro::method_changed_in", XS_mro_method_changed_in, file, "$", 0);
}

ZN_END_EXTERN_C

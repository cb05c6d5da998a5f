/* sv.cpp: scalar heads, bodies and arenas; reference counts and the
 * destruction of values; the scalar constructors and temporaries.
 *
 * Creating a value is a pop from the head free list and freeing it a push:
 * heads and small bodies are carved from arenas in one allocation each and
 * are only returned to the C library by Zarn_sv_free_arenas at the very end.
 */
#include "zarn.h"
#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

/* ------------------------------------------------------------------ */
/* the body table                                                      */

#define ZN_ARENA_BYTES 4080

/* allocated bytes of a body that starts at field offset `from' */
#define BODY_FROM(t, from) ((U8)(sizeof(t) - (from)))
#define NV_PART ((U8)offsetof(XPV, xpv_cur))

extern "C" const struct body_details ZN_bodies_by_type[] = {
    /* NULL: row of the hash-entry arenas */
    { 0, 0, 0, SVt_NULL, 0, 0, 0, ZN_ARENA_BYTES },
    /* BIND */
    { 0, 0, 0, SVt_BIND, 1, 0, 0, 0 },
    /* IV: bodyless; row of the pointer-table entries */
    { 0, sizeof(IV), (U8)offsetof(XPVIV, xiv_u), SVt_IV, 0, 0, 0, ZN_ARENA_BYTES },
    /* NV */
    { sizeof(NV), sizeof(NV), 0, SVt_NV, 0, 0, 1, ZN_ARENA_BYTES },
    { BODY_FROM(XPV, NV_PART), BODY_FROM(XPV, NV_PART), NV_PART, SVt_PV, 0, 0, 1, 3944 },
    { BODY_FROM(XPVIV, NV_PART), BODY_FROM(XPVIV, NV_PART), NV_PART, SVt_PVIV, 0, 0, 1, 3944 },
    { sizeof(XPVNV), sizeof(XPVNV), 0, SVt_PVNV, 0, 0, 1, ZN_ARENA_BYTES },
    { sizeof(XPVMG), sizeof(XPVMG), 0, SVt_PVMG, 0, 0, 1, 4064 },
    { BODY_FROM(struct regexp, NV_PART), BODY_FROM(struct regexp, NV_PART), NV_PART, SVt_REGEXP, 0, 0, 1, 3256 },
    { sizeof(XPVGV), sizeof(XPVGV), 0, SVt_PVGV, 1, 0, 1, 4064 },
    { sizeof(XPVLV), sizeof(XPVLV), 0, SVt_PVLV, 1, 0, 1, ZN_ARENA_BYTES },
    { BODY_FROM(XPVAV, NV_PART), BODY_FROM(XPVAV, NV_PART), NV_PART, SVt_PVAV, 1, 0, 1, 3800 },
    { BODY_FROM(XPVHV, NV_PART), BODY_FROM(XPVHV, NV_PART), NV_PART, SVt_PVHV, 1, 0, 1, 3800 },
    { BODY_FROM(XPVCV, NV_PART), BODY_FROM(XPVCV, NV_PART), NV_PART, SVt_PVCV, 1, 0, 1, 3512 },
    /* PVFM: allocated alone, the leading NV part included */
    { sizeof(XPVFM), sizeof(XPVFM), 0, SVt_PVFM, 1, 0, 0, 1272 },
    { BODY_FROM(XPVIO, NV_PART), BODY_FROM(XPVIO, NV_PART), NV_PART, SVt_PVIO, 1, 0, 1, 1912 },
};

/* the old row of an IV holding a reference: nothing to copy */
extern "C" const struct body_details ZN_fake_rv_body = { 0, 0, 0, SVt_IV, 0, 0, 0, 0 };

static_assert(sizeof(SV) == 16, "a head is four 32-bit words");
static_assert(sizeof(ZN_bodies_by_type) / sizeof(ZN_bodies_by_type[0]) == SVt_LAST, "one row per type");

/* ------------------------------------------------------------------ */
/* arena sets: every body arena is recorded so that all can be freed   */

struct arena_desc {
    char *arena;
    size_t size;
    U32 misc;
};

#define ARENAS_PER_SET 339

struct arena_set {
    struct arena_set *next;
    U32 set_size;
    U32 curr;
    struct arena_desc set[ARENAS_PER_SET];
};
static_assert(sizeof(struct arena_set) == ZN_ARENA_BYTES, "an arena set fills 4080 bytes");

extern "C" void *
Zarn_get_arena(size_t arena_size, U32 misc)
{
    struct arena_set *aroot = ZN_body_arenas;
    if (!aroot || aroot->curr >= aroot->set_size) {
        struct arena_set *newroot = (struct arena_set *)Zarn_safesyscalloc(1, ZN_ARENA_BYTES);
        newroot->set_size = ARENAS_PER_SET;
        newroot->next = aroot;
        aroot = ZN_body_arenas = newroot;
    }
    struct arena_desc *adesc = &aroot->set[aroot->curr++];
    adesc->arena = (char *)Zarn_safesysmalloc((MEM_SIZE)arena_size);
    adesc->size = arena_size;
    adesc->misc = misc;
    return adesc->arena;
}

/* Carve a new arena into free bodies of body_size bytes for list `type'. */
static void *
S_more_bodies_sized(U32 type, size_t body_size, size_t arena_size)
{
    void **const root = &ZN_body_roots[type];
    char *start = (char *)Zarn_get_arena(arena_size, type);
    const char *const end = start + arena_size - 2 * body_size;

    *root = (void *)start;
    while (start <= end) {
        char *const next = start + body_size;
        *(void **)start = (void *)next;
        start = next;
    }
    *(void **)start = NULL;
    return *root;
}

static void *
S_more_bodies(svtype type)
{
    const struct body_details *bd = &ZN_bodies_by_type[type];
    return S_more_bodies_sized(type, bd->body_size, bd->arena_size);
}

/* Pop a body of list `type' (its allocation address, not the body pointer). */
static inline void *
S_new_body(svtype type)
{
    void **const root = &ZN_body_roots[type];
    void *xpv = *root ? *root : S_more_bodies(type);
    *root = *(void **)xpv;
    return xpv;
}

static inline void
S_del_body(svtype type, void *p)
{
    void **const root = &ZN_body_roots[type];
    *(void **)p = *root;
    *root = p;
}

extern "C" void *
Zarn_new_body(svtype type)
{
    return S_new_body(type);
}

extern "C" void
Zarn_del_body(svtype type, void *body)
{
    S_del_body(type, body);
}

/* entries of pointer tables share the row-2 list */
extern "C" void *
Zarn_new_ptr_tbl_ent(size_t size)
{
    void **const root = &ZN_body_roots[SVt_IV];
    void *e = *root ? *root
                    : S_more_bodies_sized(SVt_IV, size, ZN_bodies_by_type[SVt_IV].arena_size);
    *root = *(void **)e;
    return e;
}

extern "C" void
Zarn_del_ptr_tbl_ent(void *e)
{
    S_del_body(SVt_IV, e);
}

/* ------------------------------------------------------------------ */
/* head arenas                                                         */

static void
S_sv_add_arena(char *ptr, U32 size, U32 flags)
{
    SV *const sva = (SV *)ptr;
    SvANY(sva) = (void *)ZN_sv_arenaroot;
    SvREFCNT(sva) = size / sizeof(SV);
    SvFLAGS(sva) = flags;
    ZN_sv_arenaroot = sva;
    ZN_sv_root = sva + 1;

    SV *const svend = &sva[SvREFCNT(sva) - 1];
    SV *sv = sva + 1;
    while (sv < svend) {
        SvANY(sv) = (void *)(sv + 1);
        SvREFCNT(sv) = 0;
        SvFLAGS(sv) = SVTYPE_FREE;
        sv++;
    }
    SvANY(sv) = NULL;
    SvREFCNT(sv) = 0;
    SvFLAGS(sv) = SVTYPE_FREE;
}

/* A new head arena (the kept nice chunk when there is one); returns one
 * head taken off the refilled free list. */
static SV *
S_more_sv(void)
{
    char *chunk;
    U32 size;
    /* a kept chunk must hold the header and at least one head */
    if (ZN_nice_chunk && ZN_nice_chunk_size >= 2 * sizeof(SV)) {
        chunk = (char *)ZN_nice_chunk;
        size = ZN_nice_chunk_size;
        ZN_nice_chunk = NULL;
        ZN_nice_chunk_size = 0;
    } else {
        chunk = (char *)Zarn_safesysmalloc(ZN_ARENA_BYTES);
        size = ZN_ARENA_BYTES;
    }
    S_sv_add_arena(chunk, size, 0);
    SV *sv = ZN_sv_root;
    ZN_sv_root = (SV *)SvANY(sv);
    return sv;
}

/* a head off the free list, its fields for the caller to set */
static inline SV *
S_take_SV(void)
{
    SV *sv = ZN_sv_root;
    if (likely(sv))
        ZN_sv_root = (SV *)SvANY(sv);
    else
        sv = S_more_sv();
    ++ZN_sv_count;
    return sv;
}

static inline SV *
S_new_SV(void)
{
    SV *const sv = S_take_SV();
    SvANY(sv) = NULL;
    SvREFCNT(sv) = 1;
    SvFLAGS(sv) = 0;
    return sv;
}

/* Back on the free list; a head given up by a sweep (BREAK) is abandoned
 * until the arenas go. */
static inline void
S_del_SV(SV *sv, U32 old_flags)
{
    SvREFCNT(sv) = 0;
    SvFLAGS(sv) = SVTYPE_FREE;
    if (!(old_flags & SVf_BREAK)) {
        SvANY(sv) = (void *)ZN_sv_root;
        ZN_sv_root = sv;
    }
    --ZN_sv_count;
}

extern "C" void
Zarn_offer_nice_chunk(void *chunk, U32 chunk_size)
{
    if (chunk_size > ZN_nice_chunk_size) {
        Safefree(ZN_nice_chunk);
        ZN_nice_chunk = chunk;
        ZN_nice_chunk_size = chunk_size;
    } else {
        Safefree(chunk);
    }
}

/* ------------------------------------------------------------------ */
/* constructors of empty values, upgrade, growth                      */

/* Small bodies are zeroed with fixed-size stores: a variable-length
 * memset costs more than the rest of an upgrade. */
static inline void
S_zero_body(void *p, unsigned size)
{
    switch (size) {
    case 8: memset(p, 0, 8); break;
    case 12: memset(p, 0, 12); break;
    case 16: memset(p, 0, 16); break;
    case 20: memset(p, 0, 20); break;
    case 28: memset(p, 0, 28); break;
    default: memset(p, 0, size); break;
    }
}

extern "C" SV *
Zarn_newSV(STRLEN len)
{
    SV *sv = S_new_SV();
    if (len) {
        Zarn_sv_upgrade(sv, SVt_PV);
        /* len + 1 wraps only for len 0xFFFFFFFF, which grow refuses anyway */
        Zarn_sv_grow(sv, len + 1 ? len + 1 : len);
    }
    return sv;
}

/* n new values copied from src into dst (an empty slot as undef), as
 * av_make copies its list (get magic, no stealing, keys kept shared);
 * numbers, references and undef
 * are set in place on their new heads.  *filled follows the last slot
 * made, so that a copy dying in get magic leaves no unset slot counted. */
static inline __attribute__((always_inline)) void
S_new_copies(SV **dst, SV **src, I32 n, I32 *filled)
{
    for (I32 i = 0; i < n; i++) {
        SV *const nsv = S_take_SV();
        SV *const old = src[i] ? src[i] : &ZN_sv_undef;
        const U32 sf = SvFLAGS(old);
        SvREFCNT(nsv) = 1;
        dst[i] = nsv;
        if ((sf & (SVTYPEMASK | SVf_IOK)) == (SVt_IV | SVf_IOK)) {
            /* what Zarn_sv_setsv_bodyless does on a new head */
            SvANY(nsv) = ZN_BODYLESS_IV(nsv);
            nsv->sv_u.svu_iv = old->sv_u.svu_iv;
            SvFLAGS(nsv) = SVt_IV | SVf_IOK | SVp_IOK | (sf & SVf_IVisUV);
            continue;
        }
        if ((sf & (SVTYPEMASK | SVf_ROK)) == (SVt_IV | SVf_ROK)) {
            SvANY(nsv) = ZN_BODYLESS_IV(nsv);
            SV *const referent = old->sv_u.svu_rv;
            SvREFCNT(referent)++;
            nsv->sv_u.svu_rv = referent;
            SvFLAGS(nsv) = SVt_IV | SVf_ROK;
            continue;
        }
        SvANY(nsv) = NULL;
        SvFLAGS(nsv) = 0;
        if ((sf & SVTYPEMASK) == SVt_IV)
            continue;
        *filled = i;    /* the general copy may die in get magic */
        Zarn_sv_setsv_flags(nsv, old, SV_DO_GET_MAGIC | SV_NO_STEALING | SV_SHARE_KEYS | SV_SHARE_OTHER);
    }
    *filled = n - 1;
}

extern "C" void
Zarn_new_copies(SV **dst, SV **src, I32 n, I32 *filled)
{
    S_new_copies(dst, src, n, filled);
}

extern "C" SV *
Zarn_newSV_type(svtype type)
{
    SV *sv = S_new_SV();
    if (type == SVt_PVAV || type == SVt_PVHV) {
        /* a new container: the body of the upgrade from nothing, inline */
        const struct body_details *const nd = &ZN_bodies_by_type[type];
        char *const alloc = (char *)S_new_body(type);
        S_zero_body(alloc, nd->body_size);
        SvANY(sv) = (void *)(alloc - nd->offset);
        sv->sv_u.svu_array = NULL;
        if (type == SVt_PVAV) {
            SvFLAGS(sv) = SVt_PVAV | SVpav_REAL;
            AvMAX((AV *)sv) = -1;
            AvFILLp((AV *)sv) = -1;
        } else {
            SvFLAGS(sv) = SVt_PVHV | SVphv_SHAREKEYS;
            HvMAX((HV *)sv) = 7;
        }
        return sv;
    }
    Zarn_sv_upgrade(sv, type);
    return sv;
}


static void
S_bless_io_handle(SV *io)
{
    SvOBJECT_on(io);
    GV *iogv = Zarn_gv_fetchpvn_flags("IO::File::", 10, GV_ADD, SVt_PVHV);
    HV *stash = iogv ? GvHV(iogv) : NULL;
    SvSTASH_set(io, (HV *)SvREFCNT_inc(stash));
    /* a new handle may shadow a package name */
    Zarn_stashcache_clear();
    IoPAGE_LEN(io) = 60;
}

extern "C" void
Zarn_sv_upgrade(SV *sv, svtype new_type)
{
    const svtype old_type = SvTYPE(sv);
    if (old_type == new_type)
        return;

    /* from nothing to a scalar type: no old body, nothing to copy or free */
    if (old_type == SVt_NULL && new_type >= SVt_IV && new_type <= SVt_PVMG
        && (SvFLAGS(sv) & (SVf_READONLY | SVf_FAKE)) != (SVf_READONLY | SVf_FAKE)) {
        if (new_type == SVt_IV) {
            SvANY(sv) = ZN_BODYLESS_IV(sv);
            SvIV_set(sv, 0);
        } else if (new_type == SVt_NV) {
            void *const body = S_new_body(SVt_NV);
            SvANY(sv) = body;
            SvNV_set(sv, 0.0);
        } else {
            const struct body_details *const nd = &ZN_bodies_by_type[new_type];
            char *const alloc = (char *)S_new_body(new_type);
            S_zero_body(alloc, nd->body_size);
            SvANY(sv) = (void *)(alloc - nd->offset);
            sv->sv_u.svu_rv = NULL;
        }
        SvFLAGS(sv) = (SvFLAGS(sv) & ~(U32)SVTYPEMASK) | new_type;
        return;
    }

    /* a string given room for its number, the commonest upgrade of a
     * value that has a body: the string's two words move to the new one */
    if (old_type == SVt_PV && (new_type == SVt_PVIV || new_type == SVt_PVNV)
        && (SvFLAGS(sv) & (SVf_READONLY | SVf_FAKE)) != (SVf_READONLY | SVf_FAKE)) {
        XPV *const old_body = (XPV *)SvANY(sv);
        const struct body_details *const nd = &ZN_bodies_by_type[new_type];
        char *const alloc = (char *)S_new_body(new_type);
        S_zero_body(alloc, nd->body_size);
        XPVIV *const body = (XPVIV *)(alloc - nd->offset);
        body->xpv_cur = old_body->xpv_cur;
        body->xpv_len = old_body->xpv_len;
        SvFLAGS(sv) = (SvFLAGS(sv) & ~(U32)SVTYPEMASK) | new_type;
        SvANY(sv) = (void *)body;
        S_del_body(SVt_PV, (char *)old_body + ZN_bodies_by_type[SVt_PV].offset);
        return;
    }

    if (new_type != SVt_PV
        && (SvFLAGS(sv) & (SVf_READONLY | SVf_FAKE)) == (SVf_READONLY | SVf_FAKE)
        && old_type < SVt_PVAV)
        Zarn_sv_force_normal_flags(sv, 0);

    void *const old_body = SvANY(sv);
    const struct body_details *old_details = &ZN_bodies_by_type[old_type];
    SV *referent = NULL;

    switch (old_type) {
    case SVt_NULL:
    case SVt_PV:
    case SVt_PVIV:
    case SVt_PVNV:
    case SVt_PVMG:
        break;
    case SVt_IV:
        if (SvROK(sv)) {
            referent = SvRV(sv);
            old_details = &ZN_fake_rv_body;
            if (new_type == SVt_NV)
                new_type = SVt_PVNV;
        } else if (new_type == SVt_NV) {
            new_type = SVt_PVNV;
        } else if (new_type == SVt_PV) {
            new_type = SVt_PVIV;   /* the integer stays */
        }
        break;
    case SVt_NV:
        if (new_type < SVt_PVNV)
            new_type = SVt_PVNV;
        break;
    default:
        if (old_details->cant_upgrade)
            Zarn_croak("Can't upgrade %s (%lu) to %lu",
                       Zarn_sv_reftype(sv, 0), (unsigned long)old_type,
                       (unsigned long)new_type);
        break;
    }

    if (old_type > new_type)
        Zarn_croak("sv_upgrade from type %d down to type %d", (int)old_type, (int)new_type);

    const struct body_details *new_details = &ZN_bodies_by_type[new_type];

    /* Arrays and hashes use the value slot for their elements: a string the
     * old value owned is released while its old body still describes it,
     * so the slot can never point into it. */
    if ((new_type == SVt_PVHV || new_type == SVt_PVAV) && old_type >= SVt_PV && !SvROK(sv)) {
        if (SvOOK(sv))
            Zarn_sv_backoff(sv);
        if (SvPVX(sv) && SvLEN(sv))
            Safefree(SvPVX(sv));
        SvPV_set(sv, NULL);
    }

    /* the new type is set only once its body is there: an allocation that
     * fails must leave a value that its old type still describes */
#define ZN_SET_TYPE() (SvFLAGS(sv) = (SvFLAGS(sv) & ~(U32)SVTYPEMASK) | new_type)
    switch (new_type) {
    case SVt_IV:
        ZN_SET_TYPE();
        SvANY(sv) = ZN_BODYLESS_IV(sv);
        SvIV_set(sv, 0);
        return;
    case SVt_NV: {
        void *body = S_new_body(SVt_NV);
        ZN_SET_TYPE();
        SvANY(sv) = body;
        SvNV_set(sv, 0.0);
        return;
    }
    case SVt_PVAV:
    case SVt_PVHV: {
        char *alloc = (char *)S_new_body(new_type);
        S_zero_body(alloc, new_details->body_size);
        ZN_SET_TYPE();
        SvANY(sv) = (void *)(alloc - new_details->offset);
        if (new_type == SVt_PVAV) {
            AvMAX((AV *)sv) = -1;
            AvFILLp((AV *)sv) = -1;
            AvALLOC((AV *)sv) = NULL;
            AvREAL_only((AV *)sv);
        } else {
            SvFLAGS(sv) &= ~(SVf_OK | SVf_UTF8 | SVf_IVisUV | SVf_OOK);
            HvSHAREKEYS_on((HV *)sv);
            HvMAX((HV *)sv) = 7;
            HvFILL((HV *)sv) = 0;
        }
        if (old_type >= SVt_PVMG) {
            SvMAGIC(sv) = ((XPVMG *)old_body)->xmg_u.xmg_magic;
            SvSTASH(sv) = ((XPVMG *)old_body)->xmg_stash;
        } else {
            sv->sv_u.svu_array = NULL;
        }
        break;
    }
    case SVt_NULL:
    case SVt_BIND:
        Zarn_croak("panic: sv_upgrade to unknown type %lu", (unsigned long)new_type);
    default: {
        char *alloc;
        if (new_details->arena) {
            alloc = (char *)S_new_body(new_type);
            S_zero_body(alloc, new_details->body_size);
            ZN_SET_TYPE();
            SvANY(sv) = (void *)(alloc - new_details->offset);
        } else {
            /* PVFM: on its own, leading part included */
            alloc = (char *)Zarn_safesyscalloc(1, new_details->body_size);
            ZN_SET_TYPE();
            SvANY(sv) = (void *)alloc;
        }
        if (new_type == SVt_REGEXP)
            SvFAKE_on(sv);
        if (old_details->copy) {
            int start = old_details->offset;
            int length = old_details->copy;
            if (new_details->offset > old_details->offset) {
                const int diff = new_details->offset - old_details->offset;
                start += diff;
                length -= diff;
            }
            if (length > 0)
                memcpy((char *)SvANY(sv) + start, (char *)old_body + start, length);
        }
        if (new_type == SVt_PVIO)
            S_bless_io_handle(sv);
        if (old_type < SVt_PV)
            sv->sv_u.svu_rv = referent;
        break;
    }
    }

#undef ZN_SET_TYPE
    if (old_type > SVt_IV) {
        if (old_details->arena)
            S_del_body(old_type, (char *)old_body + old_details->offset);
        else
            Safefree(old_body);
    }
}

extern "C" int
Zarn_sv_backoff(SV *sv)
{
    STRLEN delta = 0;
    if (SvOOK(sv))
        SvOOK_offset(sv, delta);
    SvLEN_set(sv, SvLEN(sv) + delta);
    SvPV_set(sv, SvPVX(sv) - delta);
    memmove(SvPVX(sv), SvPVX(sv) + delta, SvCUR(sv) + 1);
    SvFLAGS(sv) &= ~SVf_OOK;
    return 0;
}

#define ZN_GROW_LIMIT 0xFFFFFFF7u

extern "C" char *
Zarn_sv_grow(SV *sv, STRLEN newlen)
{
    char *s;

    if (SvROK(sv))
        Zarn_sv_unref_flags(sv, 0);
    if (SvTYPE(sv) < SVt_PV) {
        Zarn_sv_upgrade(sv, SVt_PV);
        s = SvPVX(sv);
    } else if (SvOOK(sv)) {
        Zarn_sv_backoff(sv);
        s = SvPVX(sv);
        if (newlen <= SvLEN(sv))
            return s;
        /* grow by eleven times the request, so repeated chops and appends
         * do not copy each time; the extra is only a hint and is dropped
         * when it would pass the size limit */
        const U64 grown = (U64)newlen + 10 * (U64)(newlen - SvCUR(sv));
        if (grown <= ZN_GROW_LIMIT)
            newlen = (STRLEN)grown;
    } else {
        s = SvPVX(sv);
    }

    if (newlen > SvLEN(sv)) {
        if (newlen > ZN_GROW_LIMIT)
            Zarn_croak("%s", ZN_memory_wrap);
        newlen = (newlen + 3) & ~(STRLEN)3;
        if (SvLEN(sv) && s) {
            s = (char *)Zarn_safesysrealloc(s, newlen);
        } else {
            /* not ours (or none): copy, and leave the old buffer alone */
            s = (char *)Zarn_small_malloc(newlen);
            if (SvPVX(sv) && SvCUR(sv))
                memmove(s, SvPVX(sv), SvCUR(sv) > newlen ? newlen : SvCUR(sv));
        }
        SvPV_set(sv, s);
        SvLEN_set(sv, newlen);
    }
    return s;
}

/* ------------------------------------------------------------------ */
/* sweeps                                                              */

typedef void (*SVFUNC_t)(SV *);

static I32
S_visit(SVFUNC_t f, U32 flags, U32 mask)
{
    I32 visited = 0;
    for (SV *sva = ZN_sv_arenaroot; sva; sva = (SV *)SvANY(sva)) {
        const SV *const svend = &sva[SvREFCNT(sva)];
        for (SV *sv = sva + 1; sv < svend; ++sv) {
            if (SvTYPE(sv) != (svtype)SVTYPE_FREE
                && (SvFLAGS(sv) & mask) == flags
                && SvREFCNT(sv)) {
                f(sv);
                ++visited;
            }
        }
    }
    return visited;
}

static void
S_do_clean_objs(SV *ref)
{
    SV *const target = SvRV(ref);
    if (SvOBJECT(target)) {
        if (SvWEAKREF(ref)) {
            Zarn_sv_del_backref(target, ref);
            SvWEAKREF_off(ref);
            SvRV_set(ref, NULL);
        } else {
            SvROK_off(ref);
            SvRV_set(ref, NULL);
            SvREFCNT_dec(target);
        }
    }
}

/* Releases the objects a named glob holds.  The glob itself stays: its
 * stash still counts it, and dropping the glob here freed it under the
 * stash, which freed it a second time later.  Standard error and the
 * selected handle keep their handles for the messages still to come. */
static void
S_do_clean_named_objs(SV *sv)
{
    GV *const gv = (GV *)sv;
    if (!GvGP(gv))
        return;
    SvREFCNT_inc_simple_void_NN(sv);    /* a DESTROY may drop the glob */
    SV *obj;
    if ((obj = GvSV(gv)) && SvOBJECT(obj)) {
        GvSV(gv) = NULL;
        SvREFCNT_dec(obj);
    }
    if (GvGP(gv) && (obj = (SV *)GvAV(gv)) && SvOBJECT(obj)) {
        GvAV(gv) = NULL;
        SvREFCNT_dec(obj);
    }
    if (GvGP(gv) && (obj = (SV *)GvHV(gv)) && SvOBJECT(obj)) {
        GvHV(gv) = NULL;
        SvREFCNT_dec(obj);
    }
    if (GvGP(gv) && (obj = (SV *)GvCV(gv)) && SvOBJECT(obj)) {
        GvCV(gv) = NULL;
        GvCVGEN(gv) = 0;
        SvREFCNT_dec(obj);
    }
    if (GvGP(gv) && gv != ZN_stderrgv && gv != ZN_defoutgv && (obj = (SV *)GvIOp(gv))
        && SvOBJECT(obj)) {
        GvIOp(gv) = NULL;
        SvREFCNT_dec(obj);
    }
    SvREFCNT_dec(sv);
}

static void
S_do_clean_all(SV *sv)
{
    if (sv == (SV *)ZN_fdpid || sv == (SV *)ZN_strtab)
        return;
    SvFLAGS(sv) |= SVf_BREAK;
    SvREFCNT_dec(sv);
}

extern "C" I32
Zarn_sv_clean_objs(void)
{
    ZN_in_clean_objs = TRUE;
    I32 visited = S_visit(S_do_clean_objs, SVf_ROK, SVf_ROK);
    visited += S_visit(S_do_clean_named_objs, SVt_PVGV | SVpgv_GP,
                       SVTYPEMASK | SVp_POK | SVpgv_GP);
    ZN_in_clean_objs = FALSE;
    return visited;
}

extern "C" I32
Zarn_sv_clean_all(void)
{
    ZN_in_clean_all = TRUE;
    const I32 cleaned = S_visit(S_do_clean_all, 0, 0);
    ZN_in_clean_all = FALSE;
    return cleaned;
}

extern "C" void
Zarn_sv_free_arenas(void)
{
    SV *sva, *svanext;
    for (sva = ZN_sv_arenaroot; sva; sva = svanext) {
        svanext = (SV *)SvANY(sva);
        if (!(SvFLAGS(sva) & SVf_FAKE))
            Safefree(sva);
    }

    struct arena_set *aroot = ZN_body_arenas;
    while (aroot) {
        struct arena_set *next = aroot->next;
        for (I32 i = (I32)aroot->curr - 1; i >= 0; i--)
            Safefree(aroot->set[i].arena);
        Safefree(aroot);
        aroot = next;
    }
    ZN_body_arenas = NULL;

    for (int i = 0; i < SVt_LAST; i++)
        ZN_body_roots[i] = NULL;

    Safefree(ZN_nice_chunk);
    ZN_nice_chunk = NULL;
    ZN_nice_chunk_size = 0;
    ZN_sv_arenaroot = NULL;
    ZN_sv_root = NULL;
}

extern "C" void
Zarn_sv_report_used(void)
{
}

/* ------------------------------------------------------------------ */
/* reference counts and destruction                                    */

extern "C" SV *
Zarn_sv_newref(SV *sv)
{
    if (sv)
        SvREFCNT(sv)++;
    return sv;
}

extern "C" void
Zarn_sv_free(SV *sv)
{
    if (!sv)
        return;
    if (SvREFCNT(sv) == 0) {
        if (SvFLAGS(sv) & SVf_BREAK)
            return;
        if (ZN_in_clean_all)
            return;
        if (SvREADONLY(sv) && SvIMMORTAL(sv)) {
            SvREFCNT(sv) = ZN_IMMORTAL_REFCNT;
            return;
        }
        if (Zarn_ckwarn_d(WARN_INTERNAL))
            Zarn_warner(WARN_INTERNAL, "Attempt to free unreferenced scalar: SV 0x%lx",
                        (unsigned long)PTR2UV(sv));
        return;
    }
    if (--SvREFCNT(sv) > 0)
        return;
    Zarn_sv_free2(sv);
}

/* Freeing a value frees what it holds, so a long chain of nested
 * containers recurses once per level.  Near the end of the C stack the
 * value is queued instead, and the queue is emptied by the next free that
 * has room, so even a million-level structure is freed without overflow. */
static SV **S_free_queue;
static U32 S_free_queued, S_free_queue_max;
static char *S_stack_floor;     /* lowest safe address; NULL: unknown */
static bool S_stack_known, S_stack_asked;

/* The main thread's stack ends at the page holding the program's name
 * (the kernel copies it to the very top) and reaches down by the stack
 * limit: found without the thread library, which reads the whole memory
 * map for it and makes that a fifth of the work of a start.  Null when
 * this is not the main thread or the limit is not a plain size. */
static char *
S_main_stack_floor(void)
{
    if (getpid() != (pid_t)syscall(SYS_gettid))
        return NULL;
    struct rlimit rl;
    if (getrlimit(RLIMIT_STACK, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY
        || rl.rlim_cur <= 1024 * 1024)
        return NULL;
    const char *const name = (const char *)getauxval(AT_EXECFN);
    const unsigned long page = getauxval(AT_PAGESZ);
    if (!name || !page || (page & (page - 1)))
        return NULL;
    const uintptr_t top = ((uintptr_t)name + strlen(name) + page) & ~(uintptr_t)(page - 1);
    char probe;
    if (top <= (uintptr_t)&probe || rl.rlim_cur >= top
        || top - (uintptr_t)&probe >= rl.rlim_cur - 512 * 1024)
        return NULL;
    return (char *)(top - rl.rlim_cur + 512 * 1024);
}

__attribute__((noinline)) static void
S_find_stack_floor(void)
{
    S_stack_known = TRUE;
    S_stack_floor = S_main_stack_floor();
    if (!S_stack_floor && !S_stack_asked) {
        S_stack_asked = TRUE;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void *addr;
            size_t size;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0 && size > 1024 * 1024)
                S_stack_floor = (char *)addr + 512 * 1024;
            pthread_attr_destroy(&attr);
        }
    }
}

static inline bool
S_stack_is_low(void)
{
    if (unlikely(!S_stack_known))
        S_find_stack_floor();
    char probe;
    return S_stack_floor && &probe < S_stack_floor;
}

static void
S_free_now(SV *sv)
{
    Zarn_sv_clear(sv);
    if (SvREFCNT(sv))
        return;   /* a destructor kept it alive */
    S_del_SV(sv, SvFLAGS(sv));
}

__attribute__((noinline)) static void S_sv_free2_rest(SV *sv);
__attribute__((noinline)) static void S_free_ref(SV *sv);

/* A bodyless number or undef, the commonest free, in a frame of its own;
 * a plain strong reference (a temporary tree's root, say) goes to a free
 * of its own, anything else to the rest, neither keeping a frame here.
 * The reference's head adds no depth of its own, the referent's free
 * checks the stack. */
extern "C" void
Zarn_sv_free2(SV *sv)
{
    const U32 f = SvFLAGS(sv);
    const svtype type = (svtype)(f & SVTYPEMASK);
    if ((type == SVt_IV || type == SVt_NULL) && !S_free_queued
        && !(f & (SVf_ROK | SVf_OOK | SVf_READONLY | SVf_FAKE | SVs_OBJECT | SVs_GMG | SVs_SMG
                  | SVs_RMG))) {
        S_del_SV(sv, f);
        return;
    }
    /* (the queue's count read again: kept in a register it would cost the
     * path above a saved one) */
    if ((f & (SVTYPEMASK | SVf_ROK | SVprv_WEAKREF | SVf_READONLY | SVf_FAKE)) == (SVt_IV | SVf_ROK)
        && !*(volatile U32 *)&S_free_queued)
        S_free_ref(sv);
    else
        S_sv_free2_rest(sv);
}

static bool S_free_plain_av(SV *sv);

/* A head whose value is gone, as its free leaves it: back on the free
 * list with its count at nothing (S_del_SV's stores, done once), or kept,
 * marked freed, where a destructor took a count on it again or a sweep
 * gave it up.  A head whose body went back has none after. */
static inline void
S_release_head(SV *sv, bool had_body)
{
    const U32 brk = SvFLAGS(sv) & SVf_BREAK;
    if (!SvREFCNT(sv)) {
        SvFLAGS(sv) = SVTYPE_FREE;
        --ZN_sv_count;
        if (!brk) {
            SvANY(sv) = (void *)ZN_sv_root;
            ZN_sv_root = sv;
            return;
        }
    } else {
        SvFLAGS(sv) = brk | SVTYPE_FREE;
    }
    if (had_body)
        SvANY(sv) = NULL;
}

/* The head of a plain strong reference whose count fell to nothing: the
 * referent goes first, while the head still points at it, then the head
 * (unless a destructor took a new count on it).  A referent that is a
 * plain array is emptied here too, without the general free's calls:
 * trees of small arrays are freed through this pair. */
static inline void
S_free_ref_head(SV *sv)
{
    SV *const target = SvRV(sv);
    const U32 rc = SvREFCNT(target);
    if (rc > 1) {
        SvREFCNT(target) = rc - 1;
    } else if (rc == 1) {
        SvREFCNT(target) = 0;
        if (!S_free_plain_av(target))
            Zarn_sv_free2(target);
    } else {
        Zarn_sv_free(target);
    }
    S_release_head(sv, false);
}

/* A plain array (no magic, no class, its own elements) holds nothing but
 * its elements: emptied and freed as the full path does it, in the same
 * order, without the general steps; elements that are numbers, undef or
 * plain references are let go of in line, as Zarn_sv_free2 would.  False
 * when the case is not this. */
static bool
S_free_plain_av(SV *sv)
{
    const U32 f = SvFLAGS(sv);
    if ((f & SVTYPEMASK) != SVt_PVAV || S_free_queued
        || (f & (SVs_OBJECT | SVs_GMG | SVs_SMG | SVs_RMG | SVf_READONLY | SVf_FAKE | SVf_OOK))
        || !(f & SVpav_REAL) || SvMAGIC(sv) || SvSTASH(sv) || (AV *)sv == ZN_comppad)
        return false;
    AV *const av = (AV *)sv;
    I32 key = AvFILLp(av) + 1;
    if (key && S_stack_is_low())    /* (an empty array frees nothing more) */
        return false;
    while (key) {
        SV *const e = AvARRAY(av)[--key];
        if (!e)
            continue;
        const U32 rc = SvREFCNT(e);
        if (rc == 1 && !S_free_queued) {
            /* a number or undef (its type bits but SVt_IV's clear, nothing
             * held): one test; then a reference (a subtree) */
            const U32 ef = SvFLAGS(e);
            static_assert(SVt_NULL == 0 && (SVt_IV & (SVt_IV - 1)) == 0, "one type bit apart");
            if (!(ef & ((SVTYPEMASK & ~(U32)SVt_IV) | SVf_ROK | SVf_OOK | SVf_READONLY | SVf_FAKE
                        | SVs_OBJECT | SVs_GMG | SVs_SMG | SVs_RMG))) {
                S_del_SV(e, ef);
                continue;
            }
            if ((ef & (SVTYPEMASK | SVf_ROK | SVprv_WEAKREF | SVf_READONLY | SVf_FAKE))
                == (SVt_IV | SVf_ROK)) {
                SvREFCNT(e) = 0;
                S_free_ref_head(e);
                continue;
            }
        } else if (rc > 1) {
            SvREFCNT(e) = rc - 1;
            continue;
        }
        SvREFCNT_dec(e);
    }
    Zarn_small_give(AvALLOC(av));
    /* the body goes back whole: nothing reads its fields again */
    S_del_body(SVt_PVAV, (char *)SvANY(sv) + ZN_bodies_by_type[SVt_PVAV].offset);
    S_release_head(sv, true);
    while (S_free_queued && !S_stack_is_low())
        S_free_now(S_free_queue[--S_free_queued]);
    return true;
}

static void
S_free_ref(SV *sv)
{
    S_free_ref_head(sv);
}

static void
S_sv_free2_rest(SV *sv)
{
    /* A number, undef, a string with its own buffer or a shared key holds
     * no other value and runs no destructor: freed at once, with no stack
     * check.  Other read-only values (the immortals among them), offset
     * buffers and magic take the full path, as does any free while the
     * queue waits. */
    const U32 f = SvFLAGS(sv);
    const svtype type = (svtype)(f & SVTYPEMASK);
    if (type <= SVt_PVNV && type != SVt_BIND && !S_free_queued
        && !(f & (SVf_ROK | SVf_OOK | SVs_OBJECT | SVs_GMG | SVs_SMG | SVs_RMG))) {
        const U32 ro = f & (SVf_READONLY | SVf_FAKE);
        bool plain = !ro;
        if (plain) {
            if (type >= SVt_PV && SvPVX(sv) && SvLEN(sv))
                Safefree(SvPVX(sv));
        } else if (ro == (SVf_READONLY | SVf_FAKE) && type >= SVt_PV && !SvLEN(sv) && SvPVX(sv)
                   && !SvIMMORTAL(sv)) {
            /* a shared key: a copy of a hash key given out by keys or each */
            Zarn_unshare_hek(SvSHARED_HEK_FROM_PV(SvPVX(sv)));
            plain = TRUE;
        }
        if (plain) {
            if (type > SVt_IV) {
                S_del_body(type, (char *)SvANY(sv) + ZN_bodies_by_type[type].offset);
                SvANY(sv) = NULL;
            }
            S_del_SV(sv, f);
            return;
        }
    }
    if (SvIMMORTAL(sv)) {
        SvREFCNT(sv) = ZN_IMMORTAL_REFCNT;
        return;
    }
    if (S_free_plain_av(sv))
        return;
    if (S_stack_is_low()) {
        if (S_free_queued == S_free_queue_max) {
            S_free_queue_max = S_free_queue_max ? S_free_queue_max * 2 : 256;
            S_free_queue = (SV **)Zarn_safesysrealloc(S_free_queue, S_free_queue_max * sizeof(SV *));
        }
        S_free_queue[S_free_queued++] = sv;
        return;
    }
    S_free_now(sv);
    while (S_free_queued && !S_stack_is_low())
        S_free_now(S_free_queue[--S_free_queued]);
}

extern "C" bool
Zarn_sv_destroyable(SV *sv)
{
    return TRUE;
}

/* The string part of a value: an offset buffer goes back to its start
 * first, so that the whole allocation is released. */
static void
S_free_string_part(SV *sv)
{
    if (SvOOK(sv)) {
        STRLEN delta;
        SvOOK_offset(sv, delta);
        SvPV_set(sv, SvPVX(sv) - delta);
        SvLEN_set(sv, SvLEN(sv) + delta);
        SvFLAGS(sv) &= ~SVf_OOK;
    }
    if (SvROK(sv)) {
        SV *const target = SvRV(sv);
        if (SvWEAKREF(sv))
            Zarn_sv_del_backref(target, sv);
        else
            SvREFCNT_dec(target);
    } else if (SvPVX(sv)) {
        if (SvLEN(sv)) {
            Safefree(SvPVX(sv));
        } else if ((SvFLAGS(sv) & (SVf_READONLY | SVf_FAKE)) == (SVf_READONLY | SVf_FAKE)) {
            Zarn_unshare_hek(SvSHARED_HEK_FROM_PV(SvPVX(sv)));
            SvFAKE_off(sv);
        }
        /* a borrowed buffer is left alone */
    }
}

/* Calls the class's DESTROY (again after a re-bless); false when the
 * value is still referenced afterwards and must live on. */
static bool
S_call_destroy(SV *sv)
{
    HV *stash;
    do {
        stash = SvSTASH(sv);
        CV *const destructor = Zarn_gv_handler(stash, 68 /* DESTROY */);
        if (!destructor || CvCONST(destructor))
            continue;
        if (!CvISXSUB(destructor)) {
            const OP *const start = CvSTART(destructor);
            if (!start || (start->op_next && start->op_next->op_type == OP_LEAVESUB)
                || start->op_type == OP_LEAVESUB)
                continue;       /* an empty sub: nothing to call */
        }
        SV *const tmpref = Zarn_newRV(sv);
        SvREADONLY_on(tmpref);
        ENTER;
        PUSHSTACKi(ZARNSI_DESTROY);
        {
            dSP;
            EXTEND(sp, 2);
            PUSHMARK(sp);
            PUSHs(tmpref);
            PUTBACK;
        }
        (void)Zarn_call_sv((SV *)destructor, G_DISCARD | G_EVAL | G_KEEPERR | G_VOID);
        POPSTACK;
        LEAVE;
        if (SvREFCNT(tmpref) < 2) {
            /* no copy was kept: take back the count the reference added */
            --SvREFCNT(sv);
            SvRV_set(tmpref, NULL);
            SvROK_off(tmpref);
        }
        SvREFCNT_dec(tmpref);
    } while (SvOBJECT(sv) && SvSTASH(sv) != stash);

    if (SvREFCNT(sv)) {
        if (ZN_in_clean_objs)
            Zarn_croak("DESTROY created new reference to dead object '%s'",
                       HvNAME_get(stash) ? HvNAME_get(stash) : "");
        return FALSE;
    }
    return TRUE;
}

extern "C" void
Zarn_sv_clear(SV *sv)
{
    const svtype type = SvTYPE(sv);
    const struct body_details *const details = &ZN_bodies_by_type[type];

    if (type <= SVt_IV) {
        if (SvROK(sv)) {
            SV *const target = SvRV(sv);
            if (SvWEAKREF(sv))
                Zarn_sv_del_backref(target, sv);
            else
                SvREFCNT_dec(target);
        }
        SvFLAGS(sv) &= SVf_BREAK;
        SvFLAGS(sv) |= SVTYPE_FREE;
        return;
    }

    if (SvOBJECT(sv) && ZN_defstash && ZN_destroyhook(sv)) {
        if (!S_call_destroy(sv))
            return;     /* the destructor kept the value alive */
    }
    if (SvOBJECT(sv)) {
        SvREFCNT_dec(SvSTASH(sv));
        SvOBJECT_off(sv);
        if (type != SVt_PVIO)
            --ZN_sv_objcount;
    }

    if (type == SVt_PVMG) {
        if (SvPAD_OUR_NAME(sv)) {
            SvREFCNT_dec(SvOURSTASH(sv));
        } else if (SvMAGIC(sv)) {
            Zarn_mg_free(sv);
        }
        if (SvPAD_TYPED_NAME(sv))
            SvREFCNT_dec(SvSTASH(sv));
    } else if (type > SVt_PVMG && SvMAGIC(sv)) {
        Zarn_mg_free(sv);
    }

    switch (type) {
    case SVt_NV:
        break;
    case SVt_REGEXP:
        Zarn_pregfree2((REGEXP *)sv);
        S_free_string_part(sv);
        break;
    case SVt_PVCV:
    case SVt_PVFM:
        Zarn_cv_undef((CV *)sv);
        S_free_string_part(sv);
        break;
    case SVt_PVIO:
        if (IoIFP(sv)
            && IoIFP(sv) != Zarn_ZarnIO_stdin()
            && IoIFP(sv) != Zarn_ZarnIO_stdout()
            && IoIFP(sv) != Zarn_ZarnIO_stderr())
            Zarn_io_close((IO *)sv, FALSE);
        if (IoDIRP(sv) && !(IoFLAGS(sv) & IOf_FAKE_DIRP))
            closedir(IoDIRP(sv));
        IoDIRP(sv) = NULL;
        Safefree(IoTOP_NAME(sv));
        Safefree(IoFMT_NAME(sv));
        Safefree(IoBOTTOM_NAME(sv));
        S_free_string_part(sv);
        break;
    case SVt_PVLV:
        if (LvTYPE(sv) == 'T') {
            /* tied element: its target is a pool entry holding the key */
            HE *const entry = (HE *)LvTARG(sv);
            SvREFCNT_dec(HeKEY_sv(entry));
            HeNEXT(entry) = ZN_hv_fetch_ent_mh;
            ZN_hv_fetch_ent_mh = entry;
        } else if (LvTYPE(sv) != 't') {
            SvREFCNT_dec(LvTARG(sv));
        }
        /* FALLTHROUGH */
    case SVt_PVGV:
        if (isGV_with_GP(sv)) {
            HV *stash;
            if (GvGP(sv) && GvCVu((GV *)sv) && (stash = GvSTASH(sv)) && HvNAME_get(stash))
                Zarn_mro_method_changed_in(stash);
            Zarn_gp_free((GV *)sv);
            Zarn_unshare_hek(GvNAME_HEK(sv));
            /* a stash holds no count on its globs, only a back-reference */
            if (!SvVALID(sv) && (stash = GvSTASH(sv)))
                Zarn_sv_del_backref((SV *)stash, sv);
        }
        if ((GV *)sv == ZN_last_in_gv)
            ZN_last_in_gv = NULL;
        S_free_string_part(sv);
        break;
    case SVt_PVAV:
        if ((AV *)sv == ZN_comppad) {
            ZN_comppad = NULL;
            ZN_curpad = NULL;
        }
        Zarn_av_undef((AV *)sv);
        break;
    case SVt_PVHV:
        if ((HV *)sv == ZN_last_swash_hv)
            ZN_last_swash_hv = NULL;
        Zarn_hv_kill_backrefs((HV *)sv);
        Zarn_hv_undef((HV *)sv);
        break;
    default:   /* PV, PVIV, PVNV, PVMG */
        S_free_string_part(sv);
        break;
    }

    SvFLAGS(sv) &= SVf_BREAK;
    SvFLAGS(sv) |= SVTYPE_FREE;

    void *const body = SvANY(sv);
    if (details->arena)
        S_del_body(type, (char *)body + details->offset);
    else if (type == SVt_PVFM)
        Safefree(body);
    SvANY(sv) = NULL;
}

extern "C" void
Zarn_sv_replace(SV *sv, SV *nsv)
{
    const U32 refcnt = SvREFCNT(sv);
    if (SvTHINKFIRST(sv))
        Zarn_sv_force_normal_flags(sv, SV_DROP_SHARED_PV);
    if (SvREFCNT(nsv) != 1)
        Zarn_croak("panic: reference miscount on nsv in sv_replace() (%lu != 1)",
                   (unsigned long)SvREFCNT(nsv));
    if (SvMAGICAL(sv)) {
        if (SvMAGICAL(nsv))
            Zarn_mg_free(nsv);
        else
            Zarn_sv_upgrade(nsv, SVt_PVMG);
        SvMAGIC_set(nsv, SvMAGIC(sv));
        SvFLAGS(nsv) |= SvMAGICAL(sv);
        SvMAGICAL_off(sv);
        SvMAGIC_set(sv, NULL);
    }
    SvREFCNT(sv) = 0;
    Zarn_sv_clear(sv);

    SvANY(sv) = SvANY(nsv);
    SvREFCNT(sv) = SvREFCNT(nsv);
    SvFLAGS(sv) = SvFLAGS(nsv);
    sv->sv_u = nsv->sv_u;
    if (SvTYPE(sv) == SVt_IV)
        SvANY(sv) = ZN_BODYLESS_IV(sv);
    SvREFCNT(sv) = refcnt;

    S_del_SV(nsv, SvFLAGS(nsv));
}

/* ------------------------------------------------------------------ */
/* constructors and temporaries                                       */

static inline void
S_push_tmp(SV *sv)
{
    if (ZN_tmps_ix + 1 >= ZN_tmps_max)
        Zarn_tmps_grow(1);
    ZN_tmps_stack[++ZN_tmps_ix] = sv;
    SvTEMP_on(sv);
}

static inline void S_new_own_string(SV *sv, svtype type, const char *src, STRLEN len);

/* A new string value holding a copy of the bytes: the body and buffer are
 * made at once, as sv_setpvn on an empty head would make them (which still
 * serves no bytes, a bad length and a taint to pass on). */
static inline SV *
S_new_pvn(const char *s, STRLEN len)
{
    SV *const sv = S_new_SV();
    if (s && !ZN_tainting && (I32)len >= 0)
        S_new_own_string(sv, SVt_PV, s, len);
    else
        Zarn_sv_setpvn(sv, s, len);
    return sv;
}

extern "C" SV *
Zarn_newSVpvn(const char *s, STRLEN len)
{
    return S_new_pvn(s, len);
}

extern "C" SV *
Zarn_newSVpv(const char *s, STRLEN len)
{
    return S_new_pvn(s, (len || !s) ? len : (STRLEN)strlen(s));
}

extern "C" SV *
Zarn_newSVpvn_flags(const char *s, STRLEN len, U32 flags)
{
    SV *sv = S_new_pvn(s, len);
    SvFLAGS(sv) |= (flags & SVf_UTF8);
    if (flags & SVs_TEMP)
        S_push_tmp(sv);
    return sv;
}

/* The empty body of a string type on a new head, as an upgrade from
 * nothing makes it. */
static inline void
S_new_string_body(SV *sv, svtype type)
{
    const struct body_details *const nd = &ZN_bodies_by_type[type];
    char *const alloc = (char *)S_new_body(type);
    S_zero_body(alloc, nd->body_size);
    SvANY(sv) = (void *)(alloc - nd->offset);
    sv->sv_u.svu_pv = NULL;
    SvFLAGS(sv) = type;
}

/* A new string body of the given type holding its own copy of the bytes,
 * as the general copy makes it. */
static inline void
S_new_own_string(SV *sv, svtype type, const char *src, STRLEN len)
{
    S_new_string_body(sv, type);
    SvFLAGS(sv) |= SVf_POK | SVp_POK;
    char *d;
    if (len < ZN_SMALL_MAX) {
        /* the buffer Zarn_sv_grow gives an empty body, without its cases */
        const STRLEN size = (len + 1 + 3) & ~(STRLEN)3;
        d = (char *)Zarn_small_malloc(size);
        SvPV_set(sv, d);
        SvLEN_set(sv, size);
        STRLEN i = 0;
        for (; i + 4 <= len; i += 4)
            memcpy(d + i, src + i, 4);
        for (; i < len; i++)
            d[i] = src[i];
    } else {
        d = Zarn_sv_grow(sv, len + 1);
        Move(src, d, len, char);
    }
    SvCUR_set(sv, len);
    d[len] = '\0';
}

/* A shared-key string value pointing at the key record's bytes. */
static SV *
S_new_shared_key_sv(HEK *hek, bool utf8)
{
    SV *sv = S_new_SV();
    S_new_string_body(sv, SVt_PV);
    SvPV_set(sv, HEK_KEY(hek));
    SvCUR_set(sv, HEK_LEN(hek));
    SvLEN_set(sv, 0);
    SvFLAGS(sv) |= SVf_READONLY | SVf_FAKE | SVf_POK | SVp_POK;
    if (utf8)
        SvUTF8_on(sv);
    return sv;
}

extern "C" SV *
Zarn_newSVhek(const HEK *hek)
{
    if (!hek)
        return S_new_SV();

    if (HEK_LEN(hek) == HEf_SVKEY)
        return Zarn_newSVsv(*(SV *const *)HEK_KEY(hek));

    const int flags = HEK_FLAGS(hek);
    if (flags & HVhek_WASUTF8) {
        /* stored downgraded: give back the UTF-8 form */
        STRLEN utf8_len = HEK_LEN(hek);
        char *as_utf8 = (char *)Zarn_bytes_to_utf8((const U8 *)HEK_KEY(hek), &utf8_len);
        SV *sv = Zarn_newSVpvn(as_utf8, utf8_len);
        SvUTF8_on(sv);
        Safefree(as_utf8);
        return sv;
    }
    if (flags & (HVhek_REHASH | HVhek_UNSHARED)) {
        SV *sv = Zarn_newSVpvn(HEK_KEY(hek), HEK_LEN(hek));
        if (HEK_UTF8(hek))
            SvUTF8_on(sv);
        return sv;
    }
    HEK *shared = Zarn_share_hek_hek((HEK *)hek);
    return S_new_shared_key_sv(shared, HEK_UTF8(hek) != 0);
}

/* A copy of a key as newSVsv makes it of the key's value: a plain string
 * in a buffer of its own, without the shared-key value in between. */
extern "C" SV *
Zarn_newSVhek_copy(const HEK *hek)
{
    if (HEK_LEN(hek) == HEf_SVKEY || (HEK_FLAGS(hek) & HVhek_WASUTF8)) {
        SV *const tmp = Zarn_newSVhek(hek);
        SV *const sv = Zarn_newSVsv(tmp);
        SvREFCNT_dec(tmp);
        return sv;
    }
    SV *const sv = S_new_SV();
    S_new_own_string(sv, SVt_PV, HEK_KEY(hek), HEK_LEN(hek));
    if (HEK_UTF8(hek))
        SvUTF8_on(sv);
    return sv;
}

extern "C" SV *
Zarn_newSVpvn_share(const char *src, I32 len, U32 hash)
{
    bool is_utf8 = FALSE;
    const char *const orig_src = src;
    STRLEN blen;

    if (len < 0) {
        blen = (STRLEN)(-(IV)len);
        is_utf8 = TRUE;
        src = (const char *)Zarn_bytes_from_utf8((const U8 *)src, &blen, &is_utf8);
    } else {
        blen = (STRLEN)len;
    }
    if (!hash)
        ZARN_HASH(hash, src, blen);
    HEK *hek = Zarn_share_hek(src, is_utf8 ? -(I32)blen : (I32)blen, hash);
    SV *sv = S_new_shared_key_sv(hek, is_utf8);
    if (src != orig_src)
        Safefree(src);
    return sv;
}

extern "C" SV *
Zarn_vnewSVpvf(const char *pat, va_list *args)
{
    SV *sv = S_new_SV();
    Zarn_sv_vsetpvfn(sv, pat, (STRLEN)strlen(pat), args, NULL, 0, NULL);
    return sv;
}

extern "C" SV *
Zarn_newSVpvf(const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    SV *sv = Zarn_vnewSVpvf(pat, &args);
    va_end(args);
    return sv;
}

/* A new number is a head (and for a float a body) set in place; under
 * taint the general store adds the taint magic. */
extern "C" SV *
Zarn_newSViv(IV i)
{
    SV *sv = S_new_SV();
    if (unlikely(ZN_tainting && ZN_tainted)) {
        Zarn_sv_setiv(sv, i);
        return sv;
    }
    SvANY(sv) = ZN_BODYLESS_IV(sv);
    sv->sv_u.svu_iv = i;
    SvFLAGS(sv) = SVt_IV | SVf_IOK | SVp_IOK;
    return sv;
}

extern "C" SV *
Zarn_newSVuv(UV u)
{
    if (u <= (UV)IV_MAX)
        return Zarn_newSViv((IV)u);
    SV *sv = S_new_SV();
    Zarn_sv_setuv(sv, u);
    return sv;
}

extern "C" SV *
Zarn_newSVnv(NV n)
{
    SV *sv = S_new_SV();
    if (unlikely(ZN_tainting && ZN_tainted)) {
        Zarn_sv_setnv(sv, n);
        return sv;
    }
    SvANY(sv) = S_new_body(SVt_NV);
    SvNV_set(sv, n);
    SvFLAGS(sv) = SVt_NV | SVf_NOK | SVp_NOK;
    return sv;
}

extern "C" SV *
Zarn_newRV_noinc(SV *target)
{
    SV *sv = S_new_SV();
    SvANY(sv) = ZN_BODYLESS_IV(sv);
    SvTEMP_off(target);   /* the reference owns it now */
    sv->sv_u.svu_rv = target;
    SvFLAGS(sv) = SVt_IV | SVf_ROK;
    return sv;
}

extern "C" SV *
Zarn_newRV(SV *target)
{
    return Zarn_newRV_noinc(SvREFCNT_inc_NN(target));
}

/* old's string and numbers on the empty head sv, as the general copy
 * into a new value leaves them */
static inline void
S_copy_plain_string(SV *sv, SV *old, U32 sf, svtype st)
{
    S_new_own_string(sv, st, SvPVX_const(old), SvCUR(old));
    if (sf & SVp_NOK)
        SvNV_set(sv, SvNVX(old));
    U32 kept = SVf_IOK | SVp_IOK | SVf_NOK | SVp_NOK | SVf_UTF8;
    if (sf & SVp_IOK) {
        SvIV_set(sv, SvIVX(old));
        kept |= SVf_IVisUV;
    }
    SvFLAGS(sv) |= sf & kept;
}

extern "C" bool
Zarn_sv_setsv_fresh_string(SV *dstr, SV *sstr)
{
    const U32 sf = SvFLAGS(sstr);
    const svtype st = (svtype)(sf & SVTYPEMASK);
    if (SvFLAGS(dstr) || ZN_tainting || st < SVt_PV || st > SVt_PVNV
        || (sf & (SVp_POK | SVf_ROK | SVf_OOK | SVf_FAKE | SVs_TEMP | SVs_GMG | SVs_SMG | SVs_RMG))
               != SVp_POK)
        return false;
    S_copy_plain_string(dstr, sstr, sf, st);
    return true;
}

extern "C" SV *
Zarn_newSVsv(SV *old)
{
    if (!old)
        return NULL;
    if (SvIS_FREED(old)) {
        if (Zarn_ckwarn_d(WARN_INTERNAL))
            Zarn_warner(WARN_INTERNAL, "semi-panic: attempt to dup freed string");
        return NULL;
    }
    SV *sv = S_new_SV();
    const U32 sf = SvFLAGS(old);
    const svtype st = (svtype)(sf & SVTYPEMASK);
    if (st >= SVt_PV && st <= SVt_PVNV && (sf & (SVp_POK | SVf_ROK | SVf_OOK)) == SVp_POK) {
        /* a plain string, a shared key among them: its bytes in a buffer
         * of the new value's own, as the general copy makes it */
        S_copy_plain_string(sv, old, sf, st);
        return sv;
    }
    if (!Zarn_sv_setsv_bodyless(sv, old))
        Zarn_sv_setsv_flags(sv, old, SV_GMAGIC | SV_NOSTEAL);
    return sv;
}

extern "C" SV *
Zarn_sv_newmortal(void)
{
    SV *sv = S_new_SV();
    SvFLAGS(sv) = SVs_TEMP;
    if (ZN_tmps_ix + 1 >= ZN_tmps_max)
        Zarn_tmps_grow(1);
    ZN_tmps_stack[++ZN_tmps_ix] = sv;
    return sv;
}

extern "C" SV *
Zarn_sv_mortalcopy(SV *oldsv)
{
    SV *sv = S_new_SV();
    /* a temporary first: the copy runs get magic, which may die */
    S_push_tmp(sv);
    if (!oldsv || !Zarn_sv_setsv_bodyless(sv, oldsv))
        Zarn_sv_setsv_flags(sv, oldsv, SV_GMAGIC | SV_SHARE_KEYS | SV_SHARE_OTHER);
    return sv;
}

extern "C" SV *
Zarn_sv_2mortal(SV *sv)
{
    if (!sv || SvIMMORTAL(sv))
        return sv;
    S_push_tmp(sv);
    return sv;
}

/* A new empty array and the reference to it as a temporary, taken in
 * the order Zarn_newSV_type, a new head and Zarn_sv_2mortal take them */
static inline __attribute__((always_inline)) SV *
S_new_anon_ref(void)
{
    SV *av = ZN_sv_root, *rv;
    if (likely(av && (rv = (SV *)SvANY(av)) != NULL)) {
        ZN_sv_root = (SV *)SvANY(rv);
        ZN_sv_count += 2;
    } else {
        av = S_take_SV();
        rv = S_take_SV();
    }
    const struct body_details *const nd = &ZN_bodies_by_type[SVt_PVAV];
    char *const alloc = (char *)S_new_body(SVt_PVAV);
    S_zero_body(alloc, nd->body_size);
    SvANY(av) = (void *)(alloc - nd->offset);
    SvREFCNT(av) = 1;
    SvFLAGS(av) = SVt_PVAV | SVpav_REAL;
    av->sv_u.svu_array = NULL;
    AvMAX((AV *)av) = -1;
    AvFILLp((AV *)av) = -1;
    SvANY(rv) = ZN_BODYLESS_IV(rv);
    SvREFCNT(rv) = 1;
    rv->sv_u.svu_rv = av;
    SvFLAGS(rv) = SVt_IV | SVf_ROK | SVs_TEMP;
    I32 ix = ZN_tmps_ix + 1;
    if (unlikely(ix >= ZN_tmps_max)) {
        Zarn_tmps_grow(1);
        ix = ZN_tmps_ix + 1;
    }
    ZN_tmps_stack[ix] = rv;
    ZN_tmps_ix = ix;
    return rv;
}

/* `[ LIST ]` wanted as a reference, as the op's whole run: the new array,
 * its copies (undef for an empty slot), the reference and its mortal slot,
 * made in the order of the separate steps but in one frame (small trees
 * are built from little else).  False, with nothing done, for a list the
 * general way has to check the size of. */
static inline __attribute__((always_inline)) bool
S_anon_list_run(void)
{
    const I32 markix = TOPMARK;
    SV **sp = ZN_stack_sp;
    const I32 n = (I32)(sp - (ZN_stack_base + markix));
    if (n > 1024)
        return false;
    --ZN_markstack_ptr;
    /* the reference's mortal slot is taken first: a copy dying in get
     * magic (a tied FETCH) leaves the array, and the copies it already
     * holds, to the scope */
    SV *const rv = S_new_anon_ref();
    if (n) {
        AV *const av = (AV *)SvRV(rv);
        SV **const ary = (SV **)Zarn_small_take((MEM_SIZE)n * sizeof(SV *));
        AvALLOC(av) = ary;
        AvARRAY(av) = ary;
        AvMAX(av) = n - 1;
        S_new_copies(ary, ZN_stack_base + markix + 1, n, &AvFILLp(av));
    }
    sp = ZN_stack_base + markix;
    if (!n)
        EXTEND(sp, 1);
    *++sp = rv;
    ZN_stack_sp = sp;
    return true;
}

extern "C" bool
Zarn_anon_list_run(void)
{
    return S_anon_list_run();
}

/* the same as the list op's own run */
extern "C" OP *
Zarn_pp_anon_list_ref(void)
{
    if (S_anon_list_run())
        return ZN_op->op_next;
    return Zarn_pp_anonlist();
}

/* `[]` wanted as a reference, run from its list's mark */
extern "C" OP *
Zarn_pp_empty_anon_list(void)
{
    OP *const list = ZN_op->op_next;
    SV *const rv = S_new_anon_ref();
    SV **sp = ZN_stack_sp;
    EXTEND(sp, 1);
    *++sp = rv;
    ZN_stack_sp = sp;
    return list->op_next;
}

/* hooks of a build without threads */
extern "C" void Zarn_sv_nosharing(SV *sv) {}
extern "C" void Zarn_sv_nolocking(SV *sv) {}
extern "C" void Zarn_sv_nounlocking(SV *sv) {}

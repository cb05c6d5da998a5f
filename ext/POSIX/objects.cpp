/* objects.cpp: the allocated-record tables of the pointer classes. */
#include "posix.h"
#include <termios.h>

// Keeps, for each pointer class, a hash set of the record addresses it handed out, and ties those
// records to objects that store the address as an integer. posix_obj_setref creates record and
// object together; argument lookups take the integer back out and accept it only if the set
// contains it, so a record must be entered before use and leaves the set when freed.
struct posix_objtab posix_sigsets = {"POSIX::SigSet", sizeof(sigset_t), NULL, 0, 0};
struct posix_objtab posix_termios = {"POSIX::Termios", sizeof(struct termios), NULL, 0, 0};

#define TOMB ((void *)1)

static U32 S_hash(const void *p)
{
    UV v = (UV)p;
    v ^= v >> 15;
    v *= 0x2c1b3c6dU;
    v ^= v >> 12;
    return (U32)v;
}

static void S_insert(struct posix_objtab *t, void *p)
{
    // The mask works as a modulo only because cap is a power of two. The loop needs a free or
    // deleted slot to end, which posix_obj_new ensures by growing first.
    U32 i = S_hash(p) & (t->cap - 1);
    while (t->slots[i] && t->slots[i] != TOMB)
        i = (i + 1) & (t->cap - 1);
    t->slots[i] = p;
}

static void S_grow(struct posix_objtab *t)
{
    void **const old = t->slots;
    const U32 ocap = t->cap;
    U32 live = 0;
    for (U32 i = 0; i < ocap; i++)
        live += old[i] && old[i] != TOMB;
    /* sized by the live records: freed ones leave only tombstones */
    U32 cap = 16;
    // Five live records need 20 slots, so cap becomes 32. The table ends at most a quarter full.
    while (cap < live * 4)
        cap *= 2;
    t->cap = cap;
    Newxz(t->slots, t->cap, void *);
    t->used = 0;
    for (U32 i = 0; i < ocap; i++)
        if (old[i] && old[i] != TOMB) {
            S_insert(t, old[i]);
            t->used++;
        }
    Safefree(old);
}

void *posix_obj_new(struct posix_objtab *t)
{
    /* tombstones count as used, so a probe always ends at a free slot */
    if ((t->used + 1) * 2 > t->cap)
        S_grow(t);
    char *p;
    Newxz(p, t->size, char);
    S_insert(t, p);
    t->used++;
    return p;
}

bool posix_obj_known(const struct posix_objtab *t, const void *p)
{
    if (!t->cap || !p || p == TOMB)
        return false;
    // Deleted slots are walked over; only a NULL proves the address absent.
    for (U32 i = S_hash(p) & (t->cap - 1); t->slots[i]; i = (i + 1) & (t->cap - 1))
        if (t->slots[i] == p)
            return true;
    return false;
}

void posix_obj_free(struct posix_objtab *t, void *p)
{
    if (!t->cap || !p)
        return;
    for (U32 i = S_hash(p) & (t->cap - 1); t->slots[i]; i = (i + 1) & (t->cap - 1))
        if (t->slots[i] == p) {
            // Clearing the slot to NULL would cut the probe chain and hide records placed after
            // it. The slot still counts in used until the next S_grow.
            t->slots[i] = TOMB;
            Safefree(p);
            return;
        }
}

/* the integer of a reference's referent when that is a plain scalar: an
 * object of the class built on an array or hash holds no address */
static void *S_addr(SV *rv)
{
    SV *const sv = SvRV(rv);
    if (SvTYPE(sv) >= SVt_PVAV)
        return NULL;
    return INT2PTR(void *, SvIV(sv));
}

void *posix_obj_arg(struct posix_objtab *t, SV *arg, const char *func, const char *param)
{
    if (SvROK(arg) && Zarn_sv_derived_from(arg, t->cls)) {
        void *const p = S_addr(arg);
        if (posix_obj_known(t, p))
            return p;
    }
    Zarn_xs_croak_not_type(func, param, t->cls);
}

void *posix_obj_isa(struct posix_objtab *t, SV *sv)
{
    if (!Zarn_sv_isa(sv, t->cls))
        return NULL;
    void *const p = S_addr(sv);
    return posix_obj_known(t, p) ? p : NULL;
}

void *posix_obj_setref(struct posix_objtab *t, SV *rv)
{
    void *const p = posix_obj_new(t);
    Zarn_sv_setref_iv(rv, t->cls, PTR2IV(p));
    return p;
}

void posix_obj_destroy(struct posix_objtab *t, SV *arg, const char *func, const char *param)
{
    if (!SvROK(arg))
        Zarn_xs_croak_not_ref(func, param);
    void *const p = S_addr(arg);
    // An address already freed is no longer known, so a second destroy does nothing.
    if (posix_obj_known(t, p))
        posix_obj_free(t, p);
}

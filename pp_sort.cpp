/* pp_sort.cpp: the sort engine (a natural merge sort with galloping, and
 * a quicksort on request) and the sort op with its comparators.
 */
#include "zarn.h"
#include "op_int.h"
#include "cx.h"
#include "doop.h"

#include <stdlib.h>
#include <string.h>

ZN_START_EXTERN_C

SVCOMPARE_t ZN_sort_RealCmp = NULL;
OP *ZN_sortcop = NULL;
GV *ZN_firstgv = NULL;
GV *ZN_secondgv = NULL;
HV *ZN_sortstash = NULL;

#define S_SMALL 200             /* work areas up to this size live on the stack */
#define S_MAX_ELEMS 0x3FFFFFFF

static I32 S_cmp_desc(SV *a, SV *b)
{
    return -ZN_sort_RealCmp(a, b);
}

/* ---- merge sort ---- */

/* Runs are cut from the input: an ascending run continues while the next
 * element is not less than the last (so equal elements never start a
 * descending run), a descending one while it is strictly less.  A
 * descending run is reversed in place, which keeps equal elements in
 * order because none of them are neighbours in it. */
static void S_reverse(SV **a, size_t n)
{
    for (size_t i = 0, j = n - 1; i < j; i++, j--) {
        SV *const t = a[i];
        a[i] = a[j];
        a[j] = t;
    }
}

/* The first index in [lo, hi) of b[] at which the element stops being
 * "before" x: with strict, elements less than x come before it; without,
 * elements not greater than x.  Gallops from lo: single steps first, then
 * doubling steps, then a binary search between the last two probes. */
static size_t S_gallop(SV **b, size_t lo, size_t hi, SV *x, SVCOMPARE_t cmp, bool strict)
{
    size_t last = lo, probe = lo, step = 1;
    unsigned steps = 0;
    while (probe < hi) {
        const I32 c = cmp(b[probe], x);
        const bool before = strict ? c < 0 : c <= 0;
        if (!before)
            break;
        last = probe + 1;
        if (++steps > 6)
            step *= 2;
        probe = last + step - 1;
    }
    if (probe > hi)
        probe = hi;
    /* b[last-1] is before x; b[probe] (if < hi) is not */
    size_t l = last, h = probe;
    while (l < h) {
        const size_t m = l + (h - l) / 2;
        const I32 c = cmp(b[m], x);
        if (strict ? c < 0 : c <= 0)
            l = m + 1;
        else
            h = m;
    }
    return l;
}

/* Merges the adjacent runs a[0..na) and b[0..nb) (b follows a in the
 * input) into out.  Equal elements of the earlier run go first. */
static void S_merge(SV **a, size_t na, SV **b, size_t nb, SV **out, SVCOMPARE_t cmp)
{
    size_t i = 0, j = 0, k = 0;
    while (i < na && j < nb) {
        if (cmp(a[i], b[j]) <= 0) {
            /* everything of a not greater than b[j] goes first, then b[j] */
            const size_t e = S_gallop(a, i + 1, na, b[j], cmp, false);
            memcpy(out + k, a + i, (e - i) * sizeof(SV *));
            k += e - i;
            i = e;
            out[k++] = b[j++];
        } else {
            /* everything of b strictly less than a[i] goes first, then a[i] */
            const size_t e = S_gallop(b, j + 1, nb, a[i], cmp, true);
            memcpy(out + k, b + j, (e - j) * sizeof(SV *));
            k += e - j;
            j = e;
            out[k++] = a[i++];
        }
    }
    if (i < na)
        memcpy(out + k, a + i, (na - i) * sizeof(SV *));
    else if (j < nb)
        memcpy(out + k, b + j, (nb - j) * sizeof(SV *));
}

/* The runs' start offsets, ending with n; returns the number of runs. */
static size_t S_find_runs(SV **a, size_t n, size_t *starts, SVCOMPARE_t cmp)
{
    size_t runs = 0, i = 0;
    while (i < n) {
        starts[runs++] = i;
        size_t j = i + 1;
        if (j < n) {
            if (cmp(a[i], a[j]) > 0) {
                while (j + 1 < n && cmp(a[j], a[j + 1]) > 0)
                    j++;
                S_reverse(a + i, j - i + 1);
            } else {
                while (j + 1 < n && cmp(a[j], a[j + 1]) <= 0)
                    j++;
            }
            j++;
        }
        i = j;
    }
    starts[runs] = n;
    return runs;
}

static void S_mergesort_into(SV **a, SV **aux, const size_t *starts, size_t r0, size_t r1,
                             bool into_a, SVCOMPARE_t cmp);

static void S_mergesortsv(SV **base, size_t n, SVCOMPARE_t cmp, U32 flags)
{
    if (n <= 1)
        return;
    SVCOMPARE_t saved = ZN_sort_RealCmp;
    if (flags & SORT_FLAG_DESCENDING) {
        ZN_sort_RealCmp = cmp;
        cmp = S_cmp_desc;
    }
    SV *small_aux[S_SMALL];
    size_t small_starts[S_SMALL + 1];
    SV **aux = small_aux;
    size_t *starts = small_starts;
    if (n > S_SMALL) {
        if (n > S_MAX_ELEMS / 2)
            Zarn_croak("panic: memory wrap");
        /* one block for both work areas, owned by the save stack for the
         * sort's duration: a comparison that dies does not leak it */
        char *const blk = (char *)Zarn_safesysmalloc(n * sizeof(SV *) + (n + 1) * sizeof(size_t));
        ENTER;
        SAVEFREEPV(blk);
        aux = (SV **)blk;
        starts = (size_t *)(blk + n * sizeof(SV *));
    }
    const size_t runs = S_find_runs(base, n, starts, cmp);
    if (runs > 1)
        S_mergesort_into(base, aux, starts, 0, runs, TRUE, cmp);
    if (aux != small_aux)
        LEAVE;
    if (flags & SORT_FLAG_DESCENDING)
        ZN_sort_RealCmp = saved;
}

/* Sorts runs [r0, r1), whose elements are in a, so that the merged run
 * ends in a (into_a) or in aux.  The two halves are sorted into the area
 * the final merge reads from, so data moves once per level and a lone
 * run already in place is not copied. */
static void S_mergesort_into(SV **a, SV **aux, const size_t *starts, size_t r0, size_t r1,
                             bool into_a, SVCOMPARE_t cmp)
{
    const size_t lo = starts[r0], hi = starts[r1];
    if (r1 - r0 == 1) {
        if (!into_a)
            memcpy(aux + lo, a + lo, (hi - lo) * sizeof(SV *));
        return;
    }
    const size_t nruns = r1 - r0;
    const size_t rm = r0 + (nruns - nruns / 2);
    const size_t mid = starts[rm];
    S_mergesort_into(a, aux, starts, r0, rm, !into_a, cmp);
    S_mergesort_into(a, aux, starts, rm, r1, !into_a, cmp);
    SV **const from = into_a ? aux : a;
    SV **const to = into_a ? a : aux;
    S_merge(from + lo, mid - lo, from + mid, hi - mid, to + lo, cmp);
}

/* ---- quicksort ---- */

static void S_swap(SV **a, size_t i, size_t j)
{
    SV *const t = a[i];
    a[i] = a[j];
    a[j] = t;
}

static void S_insertion(SV **a, size_t l, size_t r, SVCOMPARE_t cmp)
{
    for (size_t i = l + 1; i <= r; i++) {
        SV *const x = a[i];
        size_t j = i;
        while (j > l && cmp(a[j - 1], x) > 0) {
            a[j] = a[j - 1];
            j--;
        }
        a[j] = x;
    }
}

static void S_qsortsvu(SV **a, size_t n, SVCOMPARE_t cmp)
{
    if (n < 2)
        return;
    if (n >= 256) {
        for (size_t k = n; k > 1;) {
            const size_t j = (size_t)((double)k * drand48());
            --k;
            S_swap(a, j, k);
        }
    }
    struct { size_t l, r; unsigned thr; } stack[64];
    int top = 0;
    size_t l = 0, r = n - 1;
    unsigned thr = 6;
    for (;;) {
        if (r - l < thr) {
            S_insertion(a, l, r, cmp);
            if (!top)
                break;
            --top;
            l = stack[top].l;
            r = stack[top].r;
            thr = stack[top].thr;
            continue;
        }
        const size_t mid = l + (r - l) / 2;
        unsigned swaps = 0;
        /* order the three middle elements */
        if (cmp(a[mid - 1], a[mid]) > 0) { S_swap(a, mid - 1, mid); swaps++; }
        if (cmp(a[mid], a[mid + 1]) > 0) {
            S_swap(a, mid, mid + 1); swaps++;
            if (cmp(a[mid - 1], a[mid]) > 0) { S_swap(a, mid - 1, mid); swaps++; }
        }
        /* three-way partition around a[mid] (Dijkstra's bands) */
        SV *const pivot = a[mid];
        size_t lt = l, i = l, gt = r;
        while (i <= gt) {
            const I32 c = cmp(a[i], pivot);
            if (c < 0) {
                if (i != lt) { S_swap(a, lt, i); swaps++; }
                lt++;
                i++;
            } else if (c > 0) {
                S_swap(a, i, gt);
                swaps++;
                if (gt == 0)
                    break;
                gt--;
            } else {
                i++;
            }
        }
        const unsigned nthr = swaps < 3 ? thr * 2 : 6;
        /* [l, lt) less, [lt, gt] equal, (gt, r] greater */
        const bool has_left = lt > l;
        const bool has_right = gt < r;
        size_t ll = l, lr = has_left ? lt - 1 : 0, rl = gt + 1, rr = r;
        if (has_left && has_right) {
            /* push the larger, process the smaller */
            if (lr - ll > rr - rl) {
                stack[top].l = ll; stack[top].r = lr; stack[top].thr = nthr; top++;
                l = rl; r = rr;
            } else {
                stack[top].l = rl; stack[top].r = rr; stack[top].thr = nthr; top++;
                l = ll; r = lr;
            }
            thr = nthr;
        } else if (has_left) {
            l = ll; r = lr; thr = nthr;
        } else if (has_right) {
            l = rl; r = rr; thr = nthr;
        } else {
            if (!top)
                break;
            --top;
            l = stack[top].l;
            r = stack[top].r;
            thr = stack[top].thr;
        }
    }
}

/* stable quicksort: compare through slot pointers, ties by address */
static I32 S_cmpindir(SV *a, SV *b)
{
    SV **const pa = (SV **)a, **const pb = (SV **)b;
    const I32 c = ZN_sort_RealCmp(*pa, *pb);
    if (c)
        return c;
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

static I32 S_cmpindir_desc(SV *a, SV *b)
{
    SV **const pa = (SV **)a, **const pb = (SV **)b;
    const I32 c = -ZN_sort_RealCmp(*pa, *pb);
    if (c)
        return c;
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

static void S_qsortsv(SV **base, size_t n, SVCOMPARE_t cmp, U32 flags)
{
    SVCOMPARE_t const saved = ZN_sort_RealCmp;
    if (!(flags & SORT_FLAG_STABLE)) {
        if (flags & SORT_FLAG_DESCENDING) {
            ZN_sort_RealCmp = cmp;
            S_qsortsvu(base, n, S_cmp_desc);
            ZN_sort_RealCmp = saved;
        } else {
            S_qsortsvu(base, n, cmp);
        }
        return;
    }
    if (n <= 1)
        return;
    SV **small[S_SMALL];
    SV ***ind = small;
    if (n > S_SMALL) {
        if (n > S_MAX_ELEMS)
            Zarn_croak("panic: memory wrap");
        ind = (SV ***)Zarn_safesysmalloc(n * sizeof(SV **));
        ENTER;              /* released on a die in a comparison too */
        SAVEFREEPV(ind);
    }
    for (size_t i = 0; i < n; i++)
        ind[i] = base + i;
    ZN_sort_RealCmp = cmp;
    S_qsortsvu((SV **)ind, n, (flags & SORT_FLAG_DESCENDING) ? S_cmpindir_desc : S_cmpindir);
    /* apply the permutation: ind[i] names the slot whose value goes to i;
     * follow each cycle from the last slot downwards */
    for (size_t i = n; i-- > 0;) {
        if (ind[i] == base + i)
            continue;
        SV *const held = base[i];
        size_t j = i;
        while (ind[j] != base + i) {
            const size_t k = (size_t)(ind[j] - base);
            base[j] = base[k];
            ind[j] = base + j;
            j = k;
        }
        base[j] = held;
        ind[j] = base + j;
    }
    if (ind != small)
        LEAVE;
    ZN_sort_RealCmp = saved;
}

void Zarn_sortsv_flags(SV **array, size_t nmemb, SVCOMPARE_t cmp, U32 flags)
{
    if (flags & SORT_FLAG_QUICKSORT)
        S_qsortsv(array, nmemb, cmp, flags);
    else
        S_mergesortsv(array, nmemb, cmp, flags);
}

void Zarn_sortsv(SV **array, size_t nmemb, SVCOMPARE_t cmp)
{
    Zarn_sortsv_flags(array, nmemb, cmp, 0);
}

/* ---- sorting by keys taken out first ---- */
ZN_END_EXTERN_C

/* A plain string or numeric sort of many elements compares keys copied
 * into one array, not the elements: each comparison of elements reads two
 * heads, two bodies and two buffers scattered in memory, a key comparison
 * mostly its first sixteen bytes held in the array.  Stable, as the merge
 * sort is, so the order is the same. */
struct S_strkey {
    /* the first sixteen bytes, big-endian, zero-padded: texts that share
     * a long start (paths, dates, addresses) mostly part in them, without
     * a visit to the strings themselves */
    U32 w[4];
    const char *pv;
    STRLEN len;
    SV *sv;
};

/* the key of len bytes at pv */
static inline void S_strkey_of_pv(const U8 *pv, STRLEN len, S_strkey *k)
{
    U8 b[16] = {0};
    memcpy(b, pv, len < 16 ? len : 16);
    for (int i = 0; i < 4; i++)
        k->w[i] = ((U32)b[4 * i] << 24) | ((U32)b[4 * i + 1] << 16) | ((U32)b[4 * i + 2] << 8) | b[4 * i + 3];
    k->pv = (const char *)pv;
    k->len = len;
}

/* the key of a string scalar's bytes */
static inline void S_strkey_of(const SV *sv, S_strkey *k)
{
    S_strkey_of_pv((const U8 *)SvPVX_const(sv), SvCUR(sv), k);
}

static inline int S_key_cmp(const S_strkey &a, const S_strkey &b)
{
    if (a.w[0] != b.w[0])
        return a.w[0] < b.w[0] ? -1 : 1;
    if (a.w[1] != b.w[1])
        return a.w[1] < b.w[1] ? -1 : 1;
    /* equal so far with one side ended: the shorter comes first */
    if (a.len > 8 && b.len > 8) {
        if (a.w[2] != b.w[2])
            return a.w[2] < b.w[2] ? -1 : 1;
        if (a.w[3] != b.w[3])
            return a.w[3] < b.w[3] ? -1 : 1;
        if (a.len > 16 && b.len > 16) {
            const int r = memcmp(a.pv + 16, b.pv + 16, (a.len < b.len ? a.len : b.len) - 16);
            if (r)
                return r;
        }
    }
    return a.len < b.len ? -1 : a.len > b.len ? 1 : 0;
}

template <typename K, bool DESC> static inline bool S_key_before(const K &a, const K &b)
{
    return DESC ? S_key_cmp(b, a) < 0 : S_key_cmp(a, b) < 0;
}

/* bottom-up: stable insertion sorts of short blocks, then merges of
 * blocks twice as long each pass, between a and tmp */
template <typename K, bool DESC> static K *S_keysort(K *a, K *tmp, size_t n)
{
    const size_t block = 16;
    for (size_t lo = 0; lo < n; lo += block) {
        const size_t hi = lo + block < n ? lo + block : n;
        for (size_t i = lo + 1; i < hi; i++) {
            const K x = a[i];
            size_t j = i;
            while (j > lo && S_key_before<K, DESC>(x, a[j - 1])) {
                a[j] = a[j - 1];
                j--;
            }
            a[j] = x;
        }
    }
    K *src = a, *dst = tmp;
    for (size_t width = block; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = lo + width < n ? lo + width : n;
            const size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            size_t i = lo, j = mid, k = lo;
            if (mid < hi && !S_key_before<K, DESC>(src[mid], src[mid - 1])) {
                /* already in order */
                memcpy(dst + lo, src + lo, (hi - lo) * sizeof(K));
                continue;
            }
            while (i < mid && j < hi)
                dst[k++] = S_key_before<K, DESC>(src[j], src[i]) ? src[j++] : src[i++];
            while (i < mid)
                dst[k++] = src[i++];
            while (j < hi)
                dst[k++] = src[j++];
        }
        K *const t = src;
        src = dst;
        dst = t;
    }
    return src;
}

template <typename K> static void S_keysort_back(SV **base, K *keys, size_t n, bool desc)
{
    K *tmp;
    Newx(tmp, n, K);
    const K *const sorted = desc ? S_keysort<K, true>(keys, tmp, n) : S_keysort<K, false>(keys, tmp, n);
    for (size_t i = 0; i < n; i++)
        base[i] = sorted[i].sv;
    Safefree(tmp);
}

struct S_numkey {
    NV nv;
    SV *sv;
};

static inline int S_num_cmp(NV a, NV b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

static inline int S_key_cmp(const S_numkey &a, const S_numkey &b)
{
    return S_num_cmp(a.nv, b.nv);
}

/* a plain number as the comparison would read it */
static bool S_plain_num(SV *v, bool integer, NV *out)
{
    const U32 f = SvFLAGS(v);
    if (f & (SVf_ROK | SVs_GMG | SVs_RMG))
        return false;
    if (f & SVf_IOK) {
        *out = integer || !SvIsUV(v) ? (NV)SvIVX(v) : (NV)SvUVX(v);
        return true;
    }
    if (integer || !(f & SVf_NOK) || SvNVX(v) != SvNVX(v))
        return false;
    *out = SvNVX(v);
    return true;
}

static bool S_plain_str(SV *v, U32 *utf8, S_strkey *out)
{
    const U32 f = SvFLAGS(v);
    if ((f & (SVf_POK | SVf_ROK | SVs_GMG | SVs_RMG)) != SVf_POK)
        return false;
    if (*utf8 == 2)
        *utf8 = SvUTF8(v) ? 1 : 0;
    else if ((SvUTF8(v) ? 1U : 0U) != *utf8)
        return false;
    S_strkey_of(v, out);
    return true;
}

/* The elements sorted by the keys take makes of them: false, the
 * elements untouched, as soon as take refuses one. */
template <typename K, typename F> static bool S_sort_by_own_keys(SV **base, size_t n, bool desc, F take)
{
    K *keys;
    Newx(keys, n, K);
    for (size_t i = 0; i < n; i++) {
        if (!take(base[i], &keys[i])) {
            Safefree(keys);
            return false;
        }
        keys[i].sv = base[i];
    }
    S_keysort_back(base, keys, n, desc);
    Safefree(keys);
    return true;
}

/* The default string order of plain strings alike in encoding: false,
 * the elements untouched, for anything else. */
static bool S_sort_by_strings(SV **base, size_t n, bool desc)
{
    U32 utf8 = 2;
    return S_sort_by_own_keys<S_strkey>(base, n, desc, [&utf8](SV *v, S_strkey *k) {
        return S_plain_str(v, &utf8, k);
    });
}

/* The numeric (or integer) order of elements that all hold a plain number
 * other than a NaN (which compares equal to everything, so that the order
 * would be the merge sort's own), as the comparison reads them. */
static bool S_sort_by_numbers(SV **base, size_t n, bool desc, bool integer)
{
    return S_sort_by_own_keys<S_numkey>(base, n, desc, [integer](SV *v, S_numkey *k) {
        return S_plain_num(v, integer, &k->nv);
    });
}

/* A comparison block of the commonest shapes, `$h{$a} <=> $h{$b}`,
 * `$a->[N] <=> $b->[N]`, `$a->{k} cmp $b->{k}`, `lc($a) cmp lc($b)`
 * (either way round), maybe
 * followed by `|| $a cmp $b` or the like: the compared values are looked
 * up once per element and the elements sorted by them, not looked up
 * twice per comparison.  Only while the lookups can run no code and every
 * value is a plain number (or string, for cmp), so that the block's
 * result would be the keys' comparison; anything else runs the block. */
enum { S_OPND_SELF, S_OPND_HKEY, S_OPND_AELEM, S_OPND_HELEM };

struct S_operand {
    int kind;
    bool b;                     /* $b, not $a */
    OP *src;                    /* the hash's op, for a lookup by the element */
    SV *konst;                  /* the subscript of ->[N] and ->{k} */
    U16 fold;                   /* OP_LC or OP_UC around $a itself, or 0 */
};

/* each key a number or a string, as its comparison reads it */
union S_numstr {
    NV num;
    S_strkey str;
};

struct S_blockkey {
    S_numstr main;
    S_numstr tie;
    SV *sv;
};

static struct {
    bool str, desc, tie, tiestr, tiedesc, invert;
} S_bk;

static inline int S_key_cmp(const S_blockkey &a, const S_blockkey &b)
{
    int c = S_bk.str ? S_key_cmp(a.main.str, b.main.str) : S_num_cmp(a.main.num, b.main.num);
    if (S_bk.desc)
        c = -c;
    if (!c && S_bk.tie) {
        c = S_bk.tiestr ? S_key_cmp(a.tie.str, b.tie.str) : S_num_cmp(a.tie.num, b.tie.num);
        if (S_bk.tiedesc)
            c = -c;
    }
    return S_bk.invert ? -c : c;
}

static int S_sort_var(const OP *o)
{
    if (o->op_type != OP_GVSV)
        return -1;
    const GV *const gv = cGVOPx_gv(o);
    return gv == ZN_firstgv ? 0 : gv == ZN_secondgv ? 1 : -1;
}

/* one side of the comparison from o; the op after it, or null */
static OP *S_match_operand(OP *o, S_operand *d)
{
    if (!o)
        return NULL;
    d->fold = 0;
    const int self = S_sort_var(o);
    if (self >= 0) {
        d->kind = S_OPND_SELF;
        d->b = self == 1;
        /* a case op straight after takes $a alone as its operand */
        OP *const c = o->op_next;
        if (c && (c->op_type == OP_LC || c->op_type == OP_UC) && c->op_ppaddr == ZN_ppaddr[c->op_type]) {
            d->fold = c->op_type;
            return c->op_next;
        }
        return o->op_next;
    }
    if (o->op_type == OP_GV && o->op_next && o->op_next->op_type == OP_RV2SV) {
        /* $a->[N], $a->{k} */
        const GV *const gv = cGVOPx_gv(o);
        if (gv != ZN_firstgv && gv != ZN_secondgv)
            return NULL;
        d->b = gv == ZN_secondgv;
        OP *const deref = o->op_next->op_next;
        if (!deref || (deref->op_type != OP_RV2AV && deref->op_type != OP_RV2HV))
            return NULL;
        OP *const k = deref->op_next;
        OP *const elem = k ? k->op_next : NULL;
        if (!elem || k->op_type != OP_CONST
            || elem->op_type != (deref->op_type == OP_RV2AV ? OP_AELEM : OP_HELEM)
            || (elem->op_private & (OPpLVAL_INTRO | OPpDEREF)) || (elem->op_flags & OPf_MOD))
            return NULL;
        d->kind = deref->op_type == OP_RV2AV ? S_OPND_AELEM : S_OPND_HELEM;
        d->konst = cSVOPx_sv(k);
        if (d->kind == S_OPND_AELEM ? !SvIOK(d->konst) : !SvPOK(d->konst))
            return NULL;
        return elem->op_next;
    }
    /* $h{$a}: the hash as a lexical, a package hash or a lexical's referent */
    OP *var;
    if (o->op_type == OP_PADHV)
        var = o->op_next;
    else if ((o->op_type == OP_GV || o->op_type == OP_PADSV) && o->op_next
             && o->op_next->op_type == OP_RV2HV)
        var = o->op_next->op_next;
    else
        return NULL;
    if (o->op_private & (OPpLVAL_INTRO | OPpDEREF))
        return NULL;
    const int which = var ? S_sort_var(var) : -1;
    OP *const elem = which >= 0 ? var->op_next : NULL;
    if (!elem || elem->op_type != OP_HELEM || (elem->op_private & (OPpLVAL_INTRO | OPpDEREF))
        || (elem->op_flags & OPf_MOD))
        return NULL;
    d->kind = S_OPND_HKEY;
    d->b = which == 1;
    d->src = o;
    return elem->op_next;
}

/* the hash an operand looks up in, when a plain one */
static HV *S_operand_hash(const S_operand *d)
{
    const OP *const o = d->src;
    SV *sv;
    if (o->op_type == OP_PADHV) {
        sv = ZN_curpad[o->op_targ];
    } else if (o->op_type == OP_GV) {
        sv = (SV *)GvHV(cGVOPx_gv(o));
    } else {
        SV *const ref = ZN_curpad[o->op_targ];
        if ((SvFLAGS(ref) & (SVf_ROK | SVs_GMG)) != SVf_ROK)
            return NULL;
        sv = SvRV(ref);
    }
    if (!sv || SvTYPE(sv) != SVt_PVHV || SvRMAGICAL(sv) || SvGMAGICAL(sv))
        return NULL;
    return (HV *)sv;
}

/* the value one side compares for element sv, or null */
static SV *S_operand_value(const S_operand *d, HV *hv, SV *sv)
{
    if (d->kind == S_OPND_SELF)
        return sv;
    if (d->kind == S_OPND_HKEY) {
        if ((SvFLAGS(sv) & (SVf_POK | SVf_ROK | SVs_GMG | SVs_RMG)) != SVf_POK)
            return NULL;
        HE *const he = Zarn_hv_fetch_ent(hv, sv, 0, 0);
        return he ? HeVAL(he) : NULL;
    }
    if ((SvFLAGS(sv) & (SVf_ROK | SVs_GMG)) != SVf_ROK)
        return NULL;
    SV *const rv = SvRV(sv);
    if (SvRMAGICAL(rv) || SvGMAGICAL(rv))
        return NULL;
    if (d->kind == S_OPND_AELEM) {
        if (SvTYPE(rv) != SVt_PVAV)
            return NULL;
        AV *const av = (AV *)rv;
        IV ix = SvIVX(d->konst);
        if (ix < 0)
            ix += AvFILLp(av) + 1;
        return ix >= 0 && ix <= AvFILLp(av) ? AvARRAY(av)[ix] : NULL;
    }
    if (SvTYPE(rv) != SVt_PVHV)
        return NULL;
    HE *const he = Zarn_hv_fetch_ent((HV *)rv, d->konst, 0, 0);
    return he ? HeVAL(he) : NULL;
}

static bool S_same_subscript(SV *a, SV *b)
{
    if (SvPOK(a) && SvPOK(b))
        return SvCUR(a) == SvCUR(b) && SvUTF8(a) == SvUTF8(b) && memcmp(SvPVX(a), SvPVX(b), SvCUR(a)) == 0;
    return SvIOK(a) && SvIOK(b) && SvIVX(a) == SvIVX(b);
}

/* `x($a) CMP x($b)` either way round, both sides alike, from o; *next is
 * the op after it (null at the block's end) */
struct S_pair {
    S_operand side;
    U16 cmp;
    HV *hv;
};

static bool S_match_pair(OP *o, S_pair *p, OP **next)
{
    S_operand l, r;
    o = S_match_operand(o, &l);
    o = S_match_operand(o, &r);
    if (!o || l.b == r.b || l.kind != r.kind || l.fold != r.fold)
        return false;
    p->hv = NULL;
    if (l.kind == S_OPND_HKEY) {
        if (l.src->op_type != r.src->op_type || !(p->hv = S_operand_hash(&l)) || S_operand_hash(&r) != p->hv)
            return false;
    } else if (l.kind != S_OPND_SELF && !S_same_subscript(l.konst, r.konst)) {
        return false;
    }
    p->cmp = o->op_type;
    if (p->cmp != OP_NCMP && p->cmp != OP_I_NCMP && p->cmp != OP_SCMP)
        return false;
    if (l.fold && p->cmp != OP_SCMP)
        return false;
    p->side = l;
    *next = o->op_next;
    return true;
}

/* the value a pair compares for element sv, as a key; false when not plain.
 * A case-changed element is written at *fold, which moves on past it: a
 * byte string's case outside locale and Latin-1 rules is its ASCII
 * letters' */
static bool S_pair_key(const S_pair *p, SV *sv, U32 *utf8, NV *num, S_strkey *str, U8 **fold)
{
    if (p->side.fold) {
        if ((SvFLAGS(sv) & (SVf_POK | SVf_ROK | SVs_GMG | SVs_RMG | SVf_UTF8)) != SVf_POK)
            return false;
        const U8 *s = (const U8 *)SvPVX_const(sv);
        const STRLEN len = SvCUR(sv);
        U8 *const d = *fold;
        if (p->side.fold == OP_LC)
            for (STRLEN i = 0; i < len; i++)
                d[i] = (U8)toLOWER(s[i]);
        else
            for (STRLEN i = 0; i < len; i++)
                d[i] = (U8)toUPPER(s[i]);
        *fold = d + len;
        S_strkey_of_pv(d, len, str);
        return true;
    }
    SV *const v = S_operand_value(&p->side, p->hv, sv);
    if (!v || SvGMAGICAL(v))
        return false;
    return p->cmp == OP_SCMP ? S_plain_str(v, utf8, str) : S_plain_num(v, p->cmp == OP_I_NCMP, num);
}

static bool S_sort_by_block_keys(SV **base, size_t n, bool invert)
{
    S_pair main, tie;
    OP *o;
    if (!S_match_pair(ZN_sortcop, &main, &o))
        return false;
    bool has_tie = false;
    if (o && o->op_type == OP_OR) {
        /* the second pair ends where the or goes on */
        OP *after;
        if (!S_match_pair(cLOGOPx(o)->op_other, &tie, &after) || after != o->op_next)
            return false;
        has_tie = true;
        o = o->op_next;
    }
    /* then only the block's end */
    if (o && (o->op_next || (o->op_type != OP_SCOPE && o->op_type != OP_NULL)))
        return false;
    if ((main.cmp == OP_SCMP || (has_tie && tie.cmp == OP_SCMP)) && (CopHINTS_get(ZN_curcop) & 0x4))
        return false;
    /* the case ops' Latin-1 rules */
    const int folds = (main.side.fold ? 1 : 0) + (has_tie && tie.side.fold ? 1 : 0);
    if (folds && (CopHINTS_get(ZN_curcop) & HINT_UNI_8_BIT))
        return false;
    /* room for the case-changed copies, taken in the elements' order */
    U8 *foldbuf = NULL, *fold = NULL;
    if (folds) {
        size_t total = 0;
        for (size_t i = 0; i < n; i++)
            total += SvPOK(base[i]) ? SvCUR(base[i]) : 0;
        Newx(foldbuf, total * folds + 1, U8);
        fold = foldbuf;
    }

    S_blockkey *keys;
    Newx(keys, n, S_blockkey);
    U32 utf8 = 2, tieutf8 = 2;
    size_t i = 0;
    for (; i < n; i++) {
        SV *const sv = base[i];
        S_blockkey *const k = &keys[i];
        if (!S_pair_key(&main, sv, &utf8, &k->main.num, &k->main.str, &fold)
            || (has_tie && !S_pair_key(&tie, sv, &tieutf8, &k->tie.num, &k->tie.str, &fold)))
            break;
        k->sv = sv;
    }
    if (i < n) {
        Safefree(keys);
        Safefree(foldbuf);
        return false;
    }
    S_bk.str = main.cmp == OP_SCMP;
    S_bk.desc = main.side.b;
    S_bk.tie = has_tie;
    S_bk.tiestr = has_tie && tie.cmp == OP_SCMP;
    S_bk.tiedesc = has_tie && tie.side.b;
    S_bk.invert = invert;
    S_keysort_back(base, keys, n, false);
    Safefree(keys);
    Safefree(foldbuf);
    return true;
}

ZN_START_EXTERN_C

/* ---- the sort op ---- */

#define S_SvNSIV(sv) (SvNOK(sv) ? SvNVX(sv) : (SvIOK(sv) && !SvIsUV(sv)) ? (NV)SvIVX(sv) : Zarn_sv_2nv(sv))

static I32 S_sv_ncmp(SV *a, SV *b)
{
    const NV nv1 = S_SvNSIV(a);
    const NV nv2 = S_SvNSIV(b);
    return nv1 < nv2 ? -1 : nv1 > nv2 ? 1 : 0;
}

static I32 S_sv_i_ncmp(SV *a, SV *b)
{
    const IV iv1 = SvIOK(a) ? SvIVX(a) : Zarn_sv_2iv_flags(a, SV_GMAGIC);
    const IV iv2 = SvIOK(b) ? SvIVX(b) : Zarn_sv_2iv_flags(b, SV_GMAGIC);
    return iv1 < iv2 ? -1 : iv1 > iv2 ? 1 : 0;
}

extern I32 ZN_amagic_generation;

static bool S_overloaded(SV *sv)
{
    return SvROK(sv) && SvOBJECT(SvRV(sv)) && (SvFLAGS(SvRV(sv)) & SVf_AMAGIC);
}

/* the sign of an overloaded comparison, or 2 when none applies */
static I32 S_amagic_sign(SV *a, SV *b, int slot)
{
    if (!ZN_amagic_generation || !(S_overloaded(a) || S_overloaded(b)))
        return 2;
    SV *const r = Zarn_amagic_call(a, b, slot, 0);
    if (!r)
        return 2;
    if (SvIOK(r)) {
        const IV i = SvIVX(r);
        return i > 0 ? 1 : i < 0 ? -1 : 0;
    }
    const NV d = SvNV(r);
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

static I32 S_amagic_ncmp(SV *a, SV *b)
{
    const I32 s = S_amagic_sign(a, b, ZN_ncmp_amg);
    return s != 2 ? s : S_sv_ncmp(a, b);
}

static I32 S_amagic_i_ncmp(SV *a, SV *b)
{
    const I32 s = S_amagic_sign(a, b, ZN_ncmp_amg);
    return s != 2 ? s : S_sv_i_ncmp(a, b);
}

static I32 S_amagic_cmp(SV *a, SV *b)
{
    const I32 s = S_amagic_sign(a, b, ZN_scmp_amg);
    return s != 2 ? s : Zarn_sv_cmp(a, b);
}

static I32 S_amagic_cmp_locale(SV *a, SV *b)
{
    const I32 s = S_amagic_sign(a, b, ZN_scmp_amg);
    return s != 2 ? s : Zarn_sv_cmp_locale(a, b);
}

/* the single value a comparison left, as an integer */
static I32 S_cmp_result(SV **base)
{
    if (ZN_stack_sp != base + 1)
        Zarn_croak("Sort subroutine didn't return single value");
    SV *const r = *ZN_stack_sp;
    return (I32)(SvIOK(r) ? SvIVX(r) : Zarn_sv_2iv_flags(r, SV_GMAGIC));
}

static void S_unwind_to(I32 oldsaveix, I32 oldscopeix)
{
    while (ZN_scopestack_ix > oldscopeix)
        LEAVE;
    LEAVE_SCOPE(oldsaveix);
}

static I32 S_sortcv(SV *a, SV *b)
{
    const I32 oldsaveix = ZN_savestack_ix;
    const I32 oldscopeix = ZN_scopestack_ix;
    GvSV(ZN_firstgv) = a;
    GvSV(ZN_secondgv) = b;
    ZN_stack_sp = ZN_stack_base;
    ZN_op = ZN_sortcop;
    ZN_runops();
    const I32 result = S_cmp_result(ZN_stack_base);
    S_unwind_to(oldsaveix, oldscopeix);
    return result;
}

static I32 S_sortcv_stacked(SV *a, SV *b)
{
    const I32 oldsaveix = ZN_savestack_ix;
    const I32 oldscopeix = ZN_scopestack_ix;
    AV *const av = GvAV(ZN_defgv);
    if (AvMAX(av) < 1) {
        SV **ary = AvALLOC(av);
        if (AvARRAY(av) != ary) {
            AvMAX(av) += (I32)(AvARRAY(av) - ary);
            AvARRAY_set(av, ary);
        }
        if (AvMAX(av) < 1) {
            AvMAX(av) = 1;
            Renew(ary, 2, SV *);
            AvALLOC(av) = ary;
            AvARRAY_set(av, ary);
        }
    }
    AvFILLp(av) = 1;
    AvARRAY(av)[0] = a;
    AvARRAY(av)[1] = b;
    ZN_stack_sp = ZN_stack_base;
    ZN_op = ZN_sortcop;
    ZN_runops();
    const I32 result = S_cmp_result(ZN_stack_base);
    S_unwind_to(oldsaveix, oldscopeix);
    return result;
}

static I32 S_sortcv_xsub(SV *a, SV *b)
{
    dSP;
    const I32 oldsaveix = ZN_savestack_ix;
    const I32 oldscopeix = ZN_scopestack_ix;
    CV *const cv = (CV *)ZN_sortcop;
    SP = ZN_stack_base;
    PUSHMARK(SP);
    EXTEND(SP, 2);
    *++SP = a;
    *++SP = b;
    PUTBACK;
    CvXSUB(cv)(cv);
    const I32 result = S_cmp_result(ZN_stack_base);
    S_unwind_to(oldsaveix, oldscopeix);
    return result;
}

OP *Zarn_pp_sort(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    SV **p1 = ORIGMARK + 1, **p2;
    I32 max;
    HV *stash;
    GV *gv;
    CV *cv = NULL;
    const I32 gimme = GIMME;
    OP *const nextop = ZN_op->op_next;
    I32 overloading = 0;
    bool hasargs = FALSE;
    I32 is_xsub = 0;
    I32 sorting_av = 0;
    const U8 priv = ZN_op->op_private;
    const U8 flags = ZN_op->op_flags;
    U32 sort_flags = 0;
    I32 all_SIVs = 1;
    AV *av = NULL;
    SVCOMPARE_t cmp;

    if ((priv & OPpSORT_DESCEND) != 0)
        sort_flags |= SORT_FLAG_DESCENDING;
    if ((priv & OPpSORT_QSORT) != 0)
        sort_flags |= SORT_FLAG_QUICKSORT;
    if ((priv & OPpSORT_STABLE) != 0)
        sort_flags |= SORT_FLAG_STABLE;

    if (gimme != G_ARRAY) {
        SP = MARK;
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }

    ENTER;
    Zarn_save_vptr((void *)&ZN_sortcop);
    if (flags & OPf_STACKED) {
        if (flags & OPf_SPECIAL) {
            /* the op after the block's entry: second child, then two
             * levels of first children */
            OP *const kid = cLISTOP->op_first->op_sibling;
            ZN_sortcop = cUNOPx(cUNOPx(kid)->op_first)->op_first->op_next;
            stash = CopSTASH(ZN_curcop);
        } else {
            cv = Zarn_sv_2cv(*++MARK, &stash, &gv, 0);
            if (cv && SvPOK(cv)) {
                const char *const proto = SvPV_nolen_const((SV *)cv);
                if (proto && strEQ(proto, "$$"))
                    hasargs = TRUE;
            }
            if (!(cv && CvROOT(cv))) {
                if (cv && CvISXSUB(cv)) {
                    is_xsub = 1;
                } else if (gv) {
                    SV *const tmpstr = Zarn_sv_newmortal();
                    Zarn_gv_efullname3(tmpstr, gv, NULL);
                    Zarn_die("Undefined sort subroutine \"%-p\" called", tmpstr);
                } else {
                    Zarn_die("Undefined subroutine in sort");
                }
            }
            if (is_xsub)
                ZN_sortcop = (OP *)cv;
            else
                ZN_sortcop = CvSTART(cv);
        }
    } else {
        ZN_sortcop = NULL;
        stash = CopSTASH(ZN_curcop);
    }

    /* the elements */
    if (priv & OPpSORT_INPLACE) {
        MARK = ORIGMARK;
        av = (AV *)*++MARK;
        max = AvFILL(av) + 1;
        if (SvMAGICAL(av)) {
            /* sorted on the stack, stored back afterwards */
            SP = ORIGMARK;
            MEXTEND(SP, max);
            for (I32 i = 0; i < max; i++) {
                SV **const svp = Zarn_av_fetch(av, i, FALSE);
                *++SP = svp ? *svp : NULL;
            }
            p1 = p2 = ORIGMARK + 1;
        } else {
            if (SvREADONLY(av))
                Zarn_croak("Modification of a read-only value attempted");
            SvREADONLY_on(av);
            /* a dying comparison must not leave the array read-only; the
             * count keeps it alive for the restore */
            SvREFCNT_inc_simple_void_NN((SV *)av);
            SAVEFREESV((SV *)av);
            SAVESETSVFLAGS((SV *)av, SVf_READONLY, 0);
            p1 = p2 = AvARRAY(av);
            sorting_av = 1;
        }
    } else {
        p2 = MARK + 1;
        max = (I32)(SP - MARK);
    }

    /* compaction: drop NULLs and the comparison operand, prepare values */
    {
        SV **start;
        if (sorting_av) {
            start = p1;
        } else {
            start = ORIGMARK + 1;
            p1 = start;
        }
        I32 i;
        SV **dst = start;
        for (i = max; i > 0; i--) {
            SV *const v = *p2++;
            if (!v)
                continue;
            *dst = v;
            SvTEMP_off(v);
            if (!ZN_sortcop) {
                if (priv & OPpSORT_NUMERIC) {
                    if (priv & OPpSORT_INTEGER) {
                        if (!SvIOK(v)) {
                            if (S_overloaded(v))
                                overloading = 1;
                            else
                                (void)Zarn_sv_2iv_flags(v, SV_GMAGIC);
                        }
                    } else {
                        if (!(SvNOK(v) || (SvIOK(v) && !SvIsUV(v)))) {
                            all_SIVs = 0;
                            if (S_overloaded(v))
                                overloading = 1;
                            else
                                (void)Zarn_sv_2nv(v);
                        } else if (!(SvIOK(v) && !SvIsUV(v))) {
                            all_SIVs = 0;
                        }
                    }
                } else if (!SvPOK(v)) {
                    if (S_overloaded(v)) {
                        overloading = 1;
                    } else {
                        STRLEN len;
                        (void)Zarn_sv_2pv_flags(v, &len, SV_GMAGIC);
                    }
                }
            }
            dst++;
        }
        max = (I32)(dst - start);
        if (sorting_av)
            AvFILLp(av) = max - 1;
    }

    if (max > 1) {
        SV **const start = p1;
        if (ZN_sortcop) {
            if (!hasargs && !is_xsub) {
                Zarn_save_sptr((SV **)&ZN_firstgv);
                Zarn_save_sptr((SV **)&ZN_secondgv);
                Zarn_save_sptr((SV **)&ZN_sortstash);
                ZN_firstgv = Zarn_gv_fetchpvn_flags("a", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
                ZN_secondgv = Zarn_gv_fetchpvn_flags("b", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
                if (stash != CopSTASH(ZN_curcop)) {
                    /* $a and $b of the comparison's own package */
                    const char *const sname = HvNAME_get(stash);
                    SV *const an = Zarn_sv_2mortal(Zarn_newSVpvf("%s::a", sname));
                    SV *const bn = Zarn_sv_2mortal(Zarn_newSVpvf("%s::b", sname));
                    ZN_firstgv = Zarn_gv_fetchpvn_flags(SvPVX(an), SvCUR(an), GV_ADD, SVt_PV);
                    ZN_secondgv = Zarn_gv_fetchpvn_flags(SvPVX(bn), SvCUR(bn), GV_ADD, SVt_PV);
                }
                ZN_sortstash = stash;
                Zarn_save_sptr(&GvSV(ZN_firstgv));
                Zarn_save_sptr(&GvSV(ZN_secondgv));
            }
            if (!((flags & OPf_SPECIAL) && !hasargs && !is_xsub && max >= 16
                  && !(sort_flags & SORT_FLAG_QUICKSORT)
                  && S_sort_by_block_keys(start, (size_t)max, (sort_flags & SORT_FLAG_DESCENDING) != 0))) {
                ZN_MULTICALL mc;
                Zarn_multicall_enter(&mc, cv, (flags & OPf_SPECIAL) ? MULTICALL_BARE
                                     : (is_xsub ? MULTICALL_XSUB : 0)
                                       | (hasargs ? MULTICALL_HASARGS : 0));

                Zarn_sortsv_flags(start, (size_t)max,
                                  is_xsub ? S_sortcv_xsub : hasargs ? S_sortcv_stacked : S_sortcv,
                                  sort_flags);

                Zarn_multicall_leave(&mc);
            }
        } else {
            MEXTEND(SP, 20);
            const bool desc = (sort_flags & SORT_FLAG_DESCENDING) != 0;
            const bool by_keys = max >= 16 && !overloading && !(sort_flags & SORT_FLAG_QUICKSORT);
            if (by_keys && (priv & OPpSORT_NUMERIC)
                && S_sort_by_numbers(start, (size_t)max, desc, (priv & OPpSORT_INTEGER) != 0)) {
                cmp = NULL;
            } else if (by_keys && !(priv & OPpSORT_NUMERIC) && !(CopHINTS_get(ZN_curcop) & 0x4)
                       && S_sort_by_strings(start, (size_t)max, desc)) {
                cmp = NULL;
            } else if (priv & OPpSORT_NUMERIC) {
                if ((priv & OPpSORT_INTEGER) || all_SIVs)
                    cmp = overloading ? S_amagic_i_ncmp : S_sv_i_ncmp;
                else
                    cmp = overloading ? S_amagic_ncmp : S_sv_ncmp;
            } else if (CopHINTS_get(ZN_curcop) & 0x4) {
                cmp = overloading ? S_amagic_cmp_locale : Zarn_sv_cmp_locale;
            } else {
                cmp = overloading ? S_amagic_cmp : Zarn_sv_cmp;
            }
            if (cmp)
                Zarn_sortsv_flags(start, (size_t)max, cmp, sort_flags);
        }
        if (priv & OPpSORT_REVERSE) {
            SV **q = start + max - 1;
            SV **pp = start;
            while (pp < q) {
                SV *const tmp = *pp;
                *pp++ = *q;
                *q-- = tmp;
            }
        }
    }
    if (sorting_av) {
        SvREADONLY_off(av);
    } else if (av && !sorting_av) {
        /* a magical array: the sorted copies go back into it */
        SV **const base = ORIGMARK + 1;
        /* the copies wait in a temporary array, so that a dying CLEAR or
         * STORE loses none of them; each leaves it just before its store */
        AV *const hold = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
        Zarn_av_extend(hold, max);
        for (I32 i = 0; i < max; i++) {
            AvARRAY(hold)[i] = Zarn_newSVsv(p1[i]);
            AvFILLp(hold) = i;
        }
        Zarn_av_clear(av);
        Zarn_av_extend(av, max);
        for (I32 i = 0; i < max; i++) {
            SV *const sv = AvARRAY(hold)[i];
            AvARRAY(hold)[i] = NULL;
            SV **const didstore = Zarn_av_store(av, i, sv);
            if (!didstore)
                Zarn_sv_2mortal(sv);
            if (SvSMAGICAL(sv))
                Zarn_mg_set(sv);
        }
        (void)base;
    }
    LEAVE;
    ZN_stack_sp = ORIGMARK + ((priv & OPpSORT_INPLACE) ? 0 : max);
    return nextop;
}

/* ---- callback drivers ---- */

static void S_multicall_unwind(ZN_MULTICALL *mc)
{
    while (ZN_scopestack_ix > mc->scopeix)
        LEAVE;
    LEAVE_SCOPE(mc->saveix);
}

void Zarn_multicall_enter(ZN_MULTICALL *mc, CV *cv, U32 flags)
{
    ENTER;
    mc->oldcatch = CATCH_GET;
    SAVETMPS;
    SAVEOP();
    /* restored by a dying body's unwinding too */
    SAVEBOOL(CATCH_GET);
    CATCH_SET(TRUE);
    PUSHSTACKi(ZARNSI_SORT);
    mc->cv = cv;
    mc->flags = flags;
    mc->start = NULL;
    CONTEXT *const cx = S_frame_push(CXt_NULL, G_SCALAR, ZN_stack_base);
    if (!(flags & MULTICALL_BARE)) {
        const bool hasargs = (flags & MULTICALL_HASARGS) != 0;
        cx->cx_type = CXt_SUB;
        S_call_frame_push(cx, cv, hasargs);
        if (!(flags & MULTICALL_XSUB)) {
            PADLIST *const padlist = CvPADLIST(cv);
            if (++CvDEPTH(cv) >= 2)
                Zarn_pad_push(padlist, CvDEPTH(cv));
            SAVECOMPPAD();
            ZN_comppad = (PAD *)AvARRAY(padlist)[CvDEPTH(cv)];
            ZN_curpad = AvARRAY(ZN_comppad);
            if (hasargs) {
                AV *const argav = (AV *)ZN_curpad[0];
                cx->blk_sub.savearray = GvAV(ZN_defgv);
                GvAV(ZN_defgv) = (AV *)SvREFCNT_inc_simple((SV *)argav);
                cx->blk_sub.argarray = argav;
                cx->blk_sub.oldcomppad = ZN_comppad;
            }
            mc->start = CvSTART(cv);
        }
    }
    cx->cx_type |= CXp_MULTICALL;
    mc->saveix = ZN_savestack_ix;
    mc->scopeix = ZN_scopestack_ix;
}

SV *Zarn_multicall_call(ZN_MULTICALL *mc)
{
    /* the saves of the previous run (its my variables) go first, so that
     * the value it left stays valid until now */
    S_multicall_unwind(mc);
    ZN_stack_sp = ZN_stack_base;
    ZN_op = mc->start;
    ZN_runops();
    return ZN_stack_sp > ZN_stack_base ? *ZN_stack_sp : NULL;
}

void Zarn_multicall_leave(ZN_MULTICALL *mc)
{
    S_multicall_unwind(mc);
    if (!(mc->flags & MULTICALL_BARE)) {
        CV *const relcv = S_call_frame_pop(CX_CUR());
        S_call_frame_release(relcv);
    }
    (void)S_frame_pop();
    ZN_stack_sp = ZN_stack_base;
    POPSTACK;
    CATCH_SET(mc->oldcatch);
    LEAVE;
}

ZN_END_EXTERN_C

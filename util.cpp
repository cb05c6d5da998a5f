/* util.cpp: the memory wrappers, the string-copy helpers and pointer
 * tables.
 *
 * The safe wrappers are the interpreter's one gate to the heap: they never
 * return null for a real request.  The failure path writes with the bare
 * system call because the layered I/O may itself need memory.
 */
#include "zarn.h"
#include <stdint.h>
#include <sys/mman.h>

/* ------------------------------------------------------------------ */
/* out of memory                                                       */

static int
S_error_fd(void)
{
    ZarnIO *h = NULL;
    if (ZN_stderrgv && SvTYPE(ZN_stderrgv) == SVt_PVGV && GvGP(ZN_stderrgv)
        && GvIOp(ZN_stderrgv) && IoOFP(GvIOp(ZN_stderrgv)))
        h = IoOFP(GvIOp(ZN_stderrgv));
    else
        h = Zarn_ZarnIO_stderr();
    const int fd = h ? Zarn_ZarnIO_fileno(h) : -1;
    return fd >= 0 ? fd : 2;
}

extern "C" void
Zarn_croak_no_mem(void)
{
    static bool in_no_mem;
    if (in_no_mem) {
        /* finding the handle failed for want of memory too */
        if (write(2, ZN_no_mem, 15) < 0) { /* nothing more to do */ }
        _exit(1);
    }
    in_no_mem = TRUE;
    const int fd = S_error_fd();
    if (write(fd, ZN_no_mem, 15) < 0) { /* nothing more to do */ }
    /* No unwinding and no destruction: the failed allocation may have
     * left a value half made.  What was printed still goes out, and an
     * unfinished in-place edit leaves its file as it was. */
    Zarn_ZarnIO_flush(NULL);
    Zarn_inplace_abandon();
    _exit(1);
}

extern "C" void
Zarn_croak_memory_wrap(void)
{
    Zarn_croak("%s", ZN_memory_wrap);
}

/* ------------------------------------------------------------------ */
/* the safe wrappers                                                   */

#ifdef ZARN_FUZZ_BUILD
MEM_SIZE ZN_fuzz_alloc_max = MEM_SIZE_MAX;
MEM_SIZE ZN_fuzz_alloc_left = MEM_SIZE_MAX;
bool ZN_fuzz_alloc_over;
bool ZN_fuzz_sandbox;
unsigned long ZN_fuzz_match_steps;

static void
S_fuzz_take(MEM_SIZE size)
{
    if (size > ZN_fuzz_alloc_max) {
        ZN_fuzz_alloc_max = MEM_SIZE_MAX;   /* the message needs memory */
        Zarn_croak("Out of memory: %lu bytes over the fuzz bound", (unsigned long)size);
    }
    if (size > ZN_fuzz_alloc_left)
        ZN_fuzz_alloc_over = TRUE;
    else
        ZN_fuzz_alloc_left -= size;
}
#define ZN_FUZZ_TAKE(n) S_fuzz_take(n)
#else
#define ZN_FUZZ_TAKE(n) ((void)0)
#endif

extern "C" Malloc_t
Zarn_safesysmalloc(MEM_SIZE size)
{
    if (!size)
        size = 1;
    ZN_FUZZ_TAKE(size);
    Malloc_t ptr = malloc(size);
    if (likely(ptr != NULL))
        return ptr;
    if (ZN_nomemok)
        return NULL;
    Zarn_croak_no_mem();
}

/* Small string buffers and array element blocks come from size-class
 * pools: a copy of a short string or a small array costs a malloc and a
 * free otherwise, the commonest allocations of element copies.  Each pool megablock serves one class,
 * so a free finds the class of any pointer from one table load; memory of
 * a class is reused by that class only and not given back.  Sanitizer
 * builds keep the system allocator, which checks every buffer. */
#if ZN_SMALL_POOL
#define ZN_POOL_BLOCK ((size_t)1 << ZN_POOL_SHIFT)
/* the class of size bytes (1 to ZN_POOL_MAX), and the bytes of class c */
static inline unsigned S_pool_class(MEM_SIZE size)
{
    return size <= 64 ? (unsigned)(size - 1) >> 3 : 8 + ((unsigned)(size - 65) >> 4);
}
static inline size_t S_pool_bytes(unsigned c)
{
    return c < 8 ? 8 * (size_t)(c + 1) : 64 + 16 * (size_t)(c - 7);
}
static_assert(8 * 8 == ZN_SMALL_MAX, "the in-line classes step by eight");
static_assert(64 + 16 * (ZN_POOL_CLASSES - 8) == ZN_POOL_MAX, "pool classes cover the pooled sizes");
U8 ZN_pool_class[(size_t)1 << (32 - ZN_POOL_SHIFT)];   /* class + 1, 0: not a pool */
void *ZN_pool_free[ZN_POOL_CLASSES];
static char *S_pool_next[ZN_POOL_CLASSES];
static char *S_pool_end[ZN_POOL_CLASSES];

#define ZN_POOL_CLASS_OF(p) ZN_pool_class[(uintptr_t)(p) >> ZN_POOL_SHIFT]

static bool
S_pool_refill(unsigned c)
{
    /* twice the size, so that an aligned megablock lies inside */
    char *const raw = (char *)mmap(NULL, 2 * ZN_POOL_BLOCK, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == (char *)MAP_FAILED)
        return false;
    char *const block = (char *)(((uintptr_t)raw + ZN_POOL_BLOCK - 1) & ~(uintptr_t)(ZN_POOL_BLOCK - 1));
    if (block > raw)
        munmap(raw, (size_t)(block - raw));
    if (block + ZN_POOL_BLOCK < raw + 2 * ZN_POOL_BLOCK)
        munmap(block + ZN_POOL_BLOCK, (size_t)(raw + 2 * ZN_POOL_BLOCK - (block + ZN_POOL_BLOCK)));
    ZN_POOL_CLASS_OF(block) = (U8)(c + 1);
    S_pool_next[c] = block;
    S_pool_end[c] = block + ZN_POOL_BLOCK;
    return true;
}
#endif

extern "C" Malloc_t
Zarn_small_malloc(MEM_SIZE size)
{
#if ZN_SMALL_POOL
    if (size && size <= ZN_POOL_MAX) {
        const unsigned c = S_pool_class(size);
        ZN_FUZZ_TAKE(size);
        void *const p = ZN_pool_free[c];
        if (p) {
            ZN_pool_free[c] = *(void **)p;
            return p;
        }
        const size_t step = S_pool_bytes(c);
        if ((size_t)(S_pool_end[c] - S_pool_next[c]) >= step || S_pool_refill(c)) {
            char *const q = S_pool_next[c];
            S_pool_next[c] = q + step;
            return q;
        }
    }
#endif
    return Zarn_safesysmalloc(size);
}

extern "C" Malloc_t
Zarn_safesysrealloc(Malloc_t where, MEM_SIZE size)
{
    if (!size) {
        Zarn_safesysfree(where);
        return NULL;
    }
    if (!where)
        return Zarn_safesysmalloc(size);
#if ZN_SMALL_POOL
    if (const unsigned c = ZN_POOL_CLASS_OF(where)) {
        const MEM_SIZE have = S_pool_bytes(c - 1);
        if (size <= have)
            return where;
        Malloc_t const grown = Zarn_small_malloc(size);
        if (grown) {
            memcpy(grown, where, have);
            Zarn_safesysfree(where);
        }
        return grown;
    }
#endif
    ZN_FUZZ_TAKE(size);
    Malloc_t ptr = realloc(where, size);
    if (likely(ptr != NULL))
        return ptr;
    if (ZN_nomemok)
        return NULL;
    Zarn_croak_no_mem();
}

extern "C" Free_t
Zarn_safesysfree(Malloc_t where)
{
    if (where) {
#if ZN_SMALL_POOL
        if (const unsigned c = ZN_POOL_CLASS_OF(where)) {
            *(void **)where = ZN_pool_free[c - 1];
            ZN_pool_free[c - 1] = where;
            return NULL;
        }
#endif
        free(where);
    }
    return NULL;
}

extern "C" Malloc_t
Zarn_safesyscalloc(MEM_SIZE count, MEM_SIZE size)
{
    if (size && count > 0xFFFFFFFFu / size)
        Zarn_croak("%s", ZN_memory_wrap);
    if (!count)
        count = 1;
    if (!size)
        size = 1;
    ZN_FUZZ_TAKE(count * size);
    Malloc_t ptr = calloc(count, size);
    if (likely(ptr != NULL))
        return ptr;
    if (ZN_nomemok)
        return NULL;
    Zarn_croak_no_mem();
}

extern "C" Malloc_t Zarn_malloc(MEM_SIZE nbytes) { return malloc(nbytes); }
extern "C" Malloc_t Zarn_calloc(MEM_SIZE elements, MEM_SIZE size) { return calloc(elements, size); }
extern "C" Malloc_t Zarn_realloc(Malloc_t where, MEM_SIZE nbytes) { return realloc(where, nbytes); }
extern "C" Free_t Zarn_mfree(Malloc_t where) { free(where); return NULL; }

/* ------------------------------------------------------------------ */
/* copies                                                              */

extern "C" char *
Zarn_savepv(const char *pv)
{
    if (!pv)
        return NULL;
    const size_t len = strlen(pv) + 1;
    char *newaddr = (char *)Zarn_safesysmalloc((MEM_SIZE)len);
    return (char *)memcpy(newaddr, pv, len);
}

extern "C" char *
Zarn_savepvn(const char *pv, I32 len)
{
    const MEM_SIZE ulen = (MEM_SIZE)len;
    if (ulen == MEM_SIZE_MAX)
        Zarn_croak("%s", ZN_memory_wrap);
    char *newaddr = (char *)Zarn_safesysmalloc(ulen + 1);
    if (pv) {
        memcpy(newaddr, pv, ulen);
        newaddr[ulen] = '\0';
    } else {
        memset(newaddr, 0, ulen + 1);
    }
    return newaddr;
}

/* The shared copies come straight from the C library and ignore
 * ZN_nomemok: their users free them with free(). */
extern "C" char *
Zarn_savesharedpv(const char *pv)
{
    if (!pv)
        return NULL;
    const size_t len = strlen(pv) + 1;
    char *newaddr = (char *)malloc(len);
    if (!newaddr)
        Zarn_croak_no_mem();
    return (char *)memcpy(newaddr, pv, len);
}

extern "C" char *
Zarn_savesharedpvn(const char *pv, STRLEN len)
{
    if (len == STRLEN_MAX)
        Zarn_croak("%s", ZN_memory_wrap);
    char *newaddr = (char *)malloc((size_t)len + 1);
    if (!newaddr)
        Zarn_croak_no_mem();
    newaddr[len] = '\0';
    return (char *)memcpy(newaddr, pv, len);
}

extern "C" char *
Zarn_savesvpv(SV *sv)
{
    STRLEN len;
    const char *const pv = SvPV_const(sv, len);
    char *newaddr = (char *)Zarn_safesysmalloc((MEM_SIZE)len + 1);
    memcpy(newaddr, pv, len);
    newaddr[len] = '\0';
    return newaddr;
}

/* ------------------------------------------------------------------ */
/* pointer tables                                                      */

/* the low three bits of a pointer are mostly alignment: ignore them */
#define PTR_TABLE_HASH(ptr) \
    ((PTR2UV(ptr) >> 3) ^ (PTR2UV(ptr) >> (3 + 7)) ^ (PTR2UV(ptr) >> (3 + 17)))

#define PTR_TABLE_MAX_BUCKETS 1073741823u

extern "C" PTR_TBL_t *
Zarn_ptr_table_new(void)
{
    PTR_TBL_t *tbl;
    Newx(tbl, 1, PTR_TBL_t);
    tbl->tbl_max = 511;
    tbl->tbl_items = 0;
    Newxz(tbl->tbl_ary, tbl->tbl_max + 1, PTR_TBL_ENT_t *);
    return tbl;
}

static PTR_TBL_ENT_t *
S_ptr_table_find(PTR_TBL_t *tbl, const void *sv)
{
    PTR_TBL_ENT_t *tblent = tbl->tbl_ary[PTR_TABLE_HASH(sv) & tbl->tbl_max];
    for (; tblent; tblent = tblent->next) {
        if (tblent->oldval == sv)
            return tblent;
    }
    return NULL;
}

extern "C" void *
Zarn_ptr_table_fetch(PTR_TBL_t *tbl, const void *sv)
{
    PTR_TBL_ENT_t *const tblent = S_ptr_table_find(tbl, sv);
    return tblent ? tblent->newval : NULL;
}

extern "C" void
Zarn_ptr_table_store(PTR_TBL_t *tbl, const void *oldsv, void *newsv)
{
    PTR_TBL_ENT_t *tblent = S_ptr_table_find(tbl, oldsv);
    if (tblent) {
        tblent->newval = newsv;
        return;
    }
    const UV entry = PTR_TABLE_HASH(oldsv) & tbl->tbl_max;
    tblent = (PTR_TBL_ENT_t *)Zarn_new_ptr_tbl_ent(sizeof(PTR_TBL_ENT_t));
    tblent->oldval = oldsv;
    tblent->newval = newsv;
    tblent->next = tbl->tbl_ary[entry];
    tbl->tbl_ary[entry] = tblent;
    tbl->tbl_items++;
    /* grow only when a collision happens under a load above one */
    if (tblent->next && tbl->tbl_items > tbl->tbl_max)
        Zarn_ptr_table_split(tbl);
}

extern "C" void
Zarn_ptr_table_split(PTR_TBL_t *tbl)
{
    const UV oldsize = tbl->tbl_max + 1;
    UV newsize = oldsize * 2;
    if (newsize > PTR_TABLE_MAX_BUCKETS)
        Zarn_croak("%s", ZN_memory_wrap);
    Renew(tbl->tbl_ary, newsize, PTR_TBL_ENT_t *);
    PTR_TBL_ENT_t **ary = tbl->tbl_ary;
    Zero(&ary[oldsize], oldsize, PTR_TBL_ENT_t *);
    tbl->tbl_max = --newsize;
    for (UV i = 0; i < oldsize; i++, ary++) {
        PTR_TBL_ENT_t **entp = ary;
        PTR_TBL_ENT_t *ent = *ary;
        if (!ent)
            continue;
        PTR_TBL_ENT_t **const curentp = ary + oldsize;
        do {
            if ((newsize & PTR_TABLE_HASH(ent->oldval)) != i) {
                *entp = ent->next;
                ent->next = *curentp;
                *curentp = ent;
            } else {
                entp = &ent->next;
            }
            ent = *entp;
        } while (ent);
    }
}

extern "C" void
Zarn_ptr_table_clear(PTR_TBL_t *tbl)
{
    if (!tbl || !tbl->tbl_items)
        return;
    PTR_TBL_ENT_t **const array = tbl->tbl_ary;
    UV riter = tbl->tbl_max;
    do {
        PTR_TBL_ENT_t *entry = array[riter];
        while (entry) {
            PTR_TBL_ENT_t *const oentry = entry;
            entry = entry->next;
            Zarn_del_ptr_tbl_ent(oentry);
        }
        array[riter] = NULL;
    } while (riter--);
    tbl->tbl_items = 0;
}

extern "C" void
Zarn_ptr_table_free(PTR_TBL_t *tbl)
{
    if (!tbl)
        return;
    Zarn_ptr_table_clear(tbl);
    Safefree(tbl->tbl_ary);
    Safefree(tbl);
}

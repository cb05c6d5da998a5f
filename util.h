/* util.h: the memory wrappers and the byte-string helpers.
 *
 * Every allocation of the interpreter goes through the safe wrappers: they
 * never return null for a real request (unless ZN_nomemok is set); a failed
 * allocation writes "Out of memory!\n" on the error descriptor and exits 1.
 */
#ifndef ZARN_UTIL_H
#define ZARN_UTIL_H

#include <stdint.h>

ZN_START_EXTERN_C

Malloc_t Zarn_safesysmalloc(MEM_SIZE nbytes);
Malloc_t Zarn_safesysrealloc(Malloc_t where, MEM_SIZE nbytes);
Malloc_t Zarn_safesyscalloc(MEM_SIZE count, MEM_SIZE size);
Free_t Zarn_safesysfree(Malloc_t where);
/* a buffer of at most ZN_POOL_MAX bytes from the small pools (the system
 * allocator for larger ones); freed and resized by the wrappers above,
 * never by the C library's free or realloc.  Up to ZN_SMALL_MAX bytes
 * the in-line forms below take it. */
#define ZN_SMALL_MAX 64
#define ZN_POOL_MAX 256
Malloc_t Zarn_small_malloc(MEM_SIZE nbytes);

/* The pools are in use on 32-bit pointers outside sanitizer builds (which
 * keep the system allocator, checking every buffer).  Each megablock
 * serves one class, of 8, 16, ... 64 bytes, then 80, 96, ... 256 (a line
 * of text, a short record): ZN_pool_class holds the class + 1 of a
 * megablock (0: none), ZN_pool_free each class's free list. */
#if defined(__SANITIZE_ADDRESS__) || UINTPTR_MAX > 0xFFFFFFFFu
#define ZN_SMALL_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZN_SMALL_POOL 0
#endif
#endif
#ifndef ZN_SMALL_POOL
#define ZN_SMALL_POOL 1
#endif
#if ZN_SMALL_POOL
#define ZN_POOL_SHIFT 20
#define ZN_POOL_CLASSES 20
extern U8 ZN_pool_class[];
extern void *ZN_pool_free[];
#endif

/* plain forwarders to the C library, no failure handling */
Malloc_t Zarn_malloc(MEM_SIZE nbytes);
Malloc_t Zarn_calloc(MEM_SIZE elements, MEM_SIZE size);
Malloc_t Zarn_realloc(Malloc_t where, MEM_SIZE nbytes);
Free_t Zarn_mfree(Malloc_t where);

/* croak "panic: memory wrap" (the size check of the memory macros) */
ZN_NORETURN void Zarn_croak_memory_wrap(void);
/* the failure path: write the message on the error descriptor, exit 1 */
ZN_NORETURN void Zarn_croak_no_mem(void);

#ifdef ZARN_FUZZ_BUILD
/* What a fuzz harness bounds while it runs one input (unbounded by
 * default): a single request over ZN_fuzz_alloc_max dies as a request
 * that cannot be met; passing the total only sets ZN_fuzz_alloc_over,
 * which the harness's run loop acts on between two ops, where a die
 * leaves nothing half made.  ZN_fuzz_sandbox keeps a fuzzed program
 * from naming files to open or programs to run. */
extern MEM_SIZE ZN_fuzz_alloc_max;
extern MEM_SIZE ZN_fuzz_alloc_left;
extern bool ZN_fuzz_alloc_over;
extern bool ZN_fuzz_sandbox;
/* Nodes the matcher may still visit before it dies (0: no bound; the
 * harness resets it): a pattern can be honestly exponential, and one
 * input must stay short. */
extern unsigned long ZN_fuzz_match_steps;
#endif
/* A sandboxed fuzz run keeps the process's user and group ids: $<, $>,
 * $( and $) change only the variables.  (As root a change would hold for
 * the rest of the run, and the C library aborts a change it cannot make
 * in every thread.) */
static inline bool Zarn_ids_fixed(void)
{
#ifdef ZARN_FUZZ_BUILD
    return ZN_fuzz_sandbox;
#else
    return false;
#endif
}

char *Zarn_savepv(const char *pv);
char *Zarn_savepvn(const char *pv, I32 len);
char *Zarn_savesharedpv(const char *pv);
char *Zarn_savesharedpvn(const char *pv, STRLEN len);
char *Zarn_savesvpv(SV *sv);

char *Zarn_delimcpy(char *to, const char *toend, const char *from, const char *fromend, int delim, I32 *retlen);
/* searches: provided by the string-search helpers */
char *Zarn_instr(const char *big, const char *little);
char *Zarn_ninstr(const char *big, const char *bigend, const char *little, const char *lend);
char *Zarn_rninstr(const char *big, const char *bigend, const char *little, const char *lend);
void Zarn_fbm_compile(SV *sv, U32 flags);
char *Zarn_fbm_instr(unsigned char *big, unsigned char *bigend, SV *littlestr, U32 flags);
char *Zarn_screaminstr(SV *bigstr, SV *littlestr, I32 start_shift, I32 end_shift, I32 *old_posp, I32 last);
I32 Zarn_ibcmp(const char *a, const char *b, I32 len);
I32 Zarn_ibcmp_locale(const char *a, const char *b, I32 len);

/* pointer tables */
struct ptr_tbl_ent {
    struct ptr_tbl_ent *next;
    const void *oldval;
    void *newval;
};

struct ptr_tbl {
    struct ptr_tbl_ent **tbl_ary;
    UV tbl_max;
    UV tbl_items;
};
typedef struct ptr_tbl PTR_TBL_t;
typedef struct ptr_tbl_ent PTR_TBL_ENT_t;

PTR_TBL_t *Zarn_ptr_table_new(void);
void *Zarn_ptr_table_fetch(PTR_TBL_t *tbl, const void *sv);
void Zarn_ptr_table_store(PTR_TBL_t *tbl, const void *oldsv, void *newsv);
void Zarn_ptr_table_split(PTR_TBL_t *tbl);
void Zarn_ptr_table_clear(PTR_TBL_t *tbl);
void Zarn_ptr_table_free(PTR_TBL_t *tbl);

ZN_END_EXTERN_C


/* Zarn_small_malloc and Zarn_safesysfree in line for the hottest users (a
 * small array's element block): a buffer waiting on its class's free list
 * taken, one of a pool put back; anything else through the functions. */
static inline Malloc_t
Zarn_small_take(MEM_SIZE size)
{
#if ZN_SMALL_POOL && !defined(ZARN_FUZZ_BUILD)
    if (size && size <= ZN_SMALL_MAX) {
        void **const head = &ZN_pool_free[(size - 1) >> 3];
        void *const p = *head;
        if (p) {
            *head = *(void **)p;
            return p;
        }
    }
#endif
    return Zarn_small_malloc(size);
}

static inline void
Zarn_small_give(Malloc_t where)
{
    if (!where)
        return;
#if ZN_SMALL_POOL
    if (const unsigned c = ZN_pool_class[(uintptr_t)where >> ZN_POOL_SHIFT]) {
        *(void **)where = ZN_pool_free[c - 1];
        ZN_pool_free[c - 1] = where;
        return;
    }
#endif
    Zarn_safesysfree(where);
}

#endif /* ZARN_UTIL_H */

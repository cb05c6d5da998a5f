/* sdbm.cpp: the sdbm page primitives and database operations.
 *
 * A page starts with a count n and n 16-bit offsets (two per pair: where
 * the key starts, where the value starts); the pair data fills the page
 * from its end downwards.  The directory is a bit tree over the hash bits,
 * least significant first: a set bit means its page was split.
 */
#include "sdbm.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#define PBLKSIZ SDBM_PAGE_SIZE
#define DBLKSIZ SDBM_DIR_BLOCK_SIZE
#define BYTESIZ 8

const sdbm_datum sdbm_nullitem = {NULL, 0};

static const int32_t masks[32] = {
    0x00000000, 0x00000001, 0x00000003, 0x00000007, 0x0000000F, 0x0000001F, 0x0000003F, 0x0000007F,
    0x000000FF, 0x000001FF, 0x000003FF, 0x000007FF, 0x00000FFF, 0x00001FFF, 0x00003FFF, 0x00007FFF,
    0x0000FFFF, 0x0001FFFF, 0x0003FFFF, 0x0007FFFF, 0x000FFFFF, 0x001FFFFF, 0x003FFFFF, 0x007FFFFF,
    0x00FFFFFF, 0x01FFFFFF, 0x03FFFFFF, 0x07FFFFFF, 0x0FFFFFFF, 0x1FFFFFFF, 0x3FFFFFFF, 0x7FFFFFFF,
};

/* ---- the index of a page, native 16-bit entries ---- */

static int ino_get(const char *pag, int i)
{
    int16_t v;
    memcpy(&v, pag + 2 * i, sizeof v);
    return v;
}

static void ino_set(char *pag, int i, int v)
{
    const int16_t s = (int16_t)v;
    memcpy(pag + 2 * i, &s, sizeof s);
}

/* ---- the hash ---- */

#define HASHC(c) (h = (uint32_t)(int32_t)(signed char)(c) + 65599U * h)

uint32_t sdbm_hash(const char *str, int len)
{
    uint32_t h = 0;
    if (len <= 0)
        return 0;
    while (len >= 8) {
        HASHC(str[0]); HASHC(str[1]); HASHC(str[2]); HASHC(str[3]);
        HASHC(str[4]); HASHC(str[5]); HASHC(str[6]); HASHC(str[7]);
        str += 8;
        len -= 8;
    }
    while (len-- > 0)
        HASHC(*str++);
    return h;
}

/* ---- page primitives ---- */

int sdbm__fitpair(const char *pag, int need)
{
    const int n = ino_get(pag, 0);
    const int off = n > 0 ? ino_get(pag, n) : PBLKSIZ;
    const int avail = off - (n + 1) * 2;
    return need + 2 * 2 <= avail;
}

void sdbm__putpair(char *pag, sdbm_datum key, sdbm_datum val)
{
    const int n = ino_get(pag, 0);
    int off = n > 0 ? ino_get(pag, n) : PBLKSIZ;
    off -= key.dsize;
    if (key.dsize)
        memcpy(pag + off, key.dptr, (size_t)key.dsize);
    ino_set(pag, n + 1, off);
    off -= val.dsize;
    if (val.dsize)
        memcpy(pag + off, val.dptr, (size_t)val.dsize);
    ino_set(pag, n + 2, off);
    ino_set(pag, 0, n + 2);
}

/* index of the key entry (1, 3, ...) of KEY, or 0 */
static int seepair(const char *pag, int n, const char *key, int siz)
{
    int off = PBLKSIZ;
    for (int i = 1; i < n; i += 2) {
        const int k = ino_get(pag, i);
        if (siz == off - k && (siz == 0 || memcmp(key, pag + k, (size_t)siz) == 0))
            return i;
        off = ino_get(pag, i + 1);
    }
    return 0;
}

sdbm_datum sdbm__getpair(char *pag, sdbm_datum key)
{
    const int n = ino_get(pag, 0);
    int i;
    if (n == 0 || (i = seepair(pag, n, key.dptr, key.dsize)) == 0)
        return sdbm_nullitem;
    sdbm_datum val;
    val.dptr = pag + ino_get(pag, i + 1);
    val.dsize = ino_get(pag, i) - ino_get(pag, i + 1);
    return val;
}

int sdbm__exipair(const char *pag, sdbm_datum key)
{
    const int n = ino_get(pag, 0);
    if (n == 0)
        return 0;
    return seepair(pag, n, key.dptr, key.dsize) != 0;
}

int sdbm__duppair(const char *pag, sdbm_datum key)
{
    const int n = ino_get(pag, 0);
    return n > 0 && seepair(pag, n, key.dptr, key.dsize) != 0;
}

sdbm_datum sdbm__getnkey(char *pag, int num)
{
    const int n = ino_get(pag, 0);
    const int i = num * 2 - 1;
    if (n == 0 || num < 1 || i > n)
        return sdbm_nullitem;
    const int off = i == 1 ? PBLKSIZ : ino_get(pag, i - 1);
    sdbm_datum key;
    key.dptr = pag + ino_get(pag, i);
    key.dsize = off - ino_get(pag, i);
    return key;
}

int sdbm__delpair(char *pag, sdbm_datum key)
{
    const int n = ino_get(pag, 0);
    int i;
    if (n == 0 || (i = seepair(pag, n, key.dptr, key.dsize)) == 0)
        return 0;
    if (i < n - 1) {
        /* move the later pairs up over the gap, highest bytes first */
        const int top = i == 1 ? PBLKSIZ : ino_get(pag, i - 1);
        const int vstart = ino_get(pag, i + 1);
        const int zoo = top - vstart;
        const int low = ino_get(pag, n);
        memmove(pag + low + zoo, pag + low, (size_t)(vstart - low));
        for (int j = i; j <= n - 2; j++)
            ino_set(pag, j, ino_get(pag, j + 2) + zoo);
    }
    ino_set(pag, 0, n - 2);
    return 1;
}

void sdbm__splpage(char *pag, char *newp, int32_t sbit)
{
    char cur[PBLKSIZ];
    memcpy(cur, pag, PBLKSIZ);
    memset(pag, 0, PBLKSIZ);
    memset(newp, 0, PBLKSIZ);
    const int n = ino_get(cur, 0);
    int off = PBLKSIZ;
    for (int i = 1; i < n; i += 2) {
        sdbm_datum key, val;
        const int k = ino_get(cur, i);
        const int v = ino_get(cur, i + 1);
        key.dptr = cur + k;
        key.dsize = off - k;
        val.dptr = cur + v;
        val.dsize = k - v;
        sdbm__putpair((sdbm_hash(key.dptr, key.dsize) & (uint32_t)sbit) ? newp : pag, key, val);
        off = v;
    }
}

int sdbm__chkpage(const char *pag)
{
    const int n = ino_get(pag, 0);
    /* an odd count would make the walk read an entry past the index */
    if (n < 0 || n > PBLKSIZ / 2 || (n & 1))
        return 0;
    const int floor = 2 * (n + 1);
    int off = PBLKSIZ;
    for (int i = 1; i < n; i += 2) {
        const int k = ino_get(pag, i);
        const int v = ino_get(pag, i + 1);
        if (k > off || v > off || v > k || k < floor || v < floor)
            return 0;
        off = v;
    }
    return 1;
}

/* ---- file I/O ---- */

/* Reads up to LEN bytes at OFF; what the file does not hold reads as 0.
 * Returns the bytes read from the file, or -1. */
static ssize_t read_at(int fd, char *buf, size_t len, off_t off)
{
    size_t got = 0;
    while (got < len) {
        const ssize_t r = pread(fd, buf + got, len - got, off + (off_t)got);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        got += (size_t)r;
    }
    if (got < len)
        memset(buf + got, 0, len - got);
    return (ssize_t)got;
}

static int write_at(int fd, const char *buf, size_t len, off_t off)
{
    size_t put = 0;
    while (put < len) {
        const ssize_t r = pwrite(fd, buf + put, len - put, off + (off_t)put);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        if (r == 0) {
            errno = EIO;
            return 0;
        }
        put += (size_t)r;
    }
    return 1;
}

/* Loads page PAGNO into page_buf and checks it; returns the bytes the file
 * held (0 past its end) or -1 on failure, with cur_page -1. */
static ssize_t load_page(sdbm_handle *db, int32_t pagno)
{
    db->page_reads++;
    db->cur_page = -1;
    const ssize_t got = read_at(db->page_fd, db->page_buf, PBLKSIZ, (off_t)pagno * PBLKSIZ);
    if (got < 0 || !sdbm__chkpage(db->page_buf))
        return -1;
    db->cur_page = pagno;
    return got;
}

static int write_page(sdbm_handle *db, const char *buf, int32_t pagno)
{
    return write_at(db->page_fd, buf, PBLKSIZ, (off_t)pagno * PBLKSIZ);
}

static int load_dir_block(sdbm_handle *db, int32_t dirb)
{
    if (dirb == db->cur_dir_block)
        return 1;
    db->cur_dir_block = -1;
    if (read_at(db->dir_fd, db->dir_buf, DBLKSIZ, (off_t)dirb * DBLKSIZ) < 0)
        return 0;
    db->cur_dir_block = dirb;
    return 1;
}

/* bit DBIT of the directory: 1, 0, or -1 when it cannot be read */
static int getdbit(sdbm_handle *db, int32_t dbit)
{
    const int32_t dirb = dbit / (DBLKSIZ * BYTESIZ);
    if (!load_dir_block(db, dirb))
        return -1;
    return (db->dir_buf[(dbit / BYTESIZ) % DBLKSIZ] >> (dbit % BYTESIZ)) & 1;
}

static int setdbit(sdbm_handle *db, int32_t dbit)
{
    const int32_t dirb = dbit / (DBLKSIZ * BYTESIZ);
    if (!load_dir_block(db, dirb))
        return 0;
    db->dir_buf[(dbit / BYTESIZ) % DBLKSIZ] |= (char)(1 << (dbit % BYTESIZ));
    if (db->max_dir_bit < (dirb + 1) * DBLKSIZ * BYTESIZ)
        db->max_dir_bit = (dirb + 1) * DBLKSIZ * BYTESIZ;
    if (!write_at(db->dir_fd, db->dir_buf, DBLKSIZ, (off_t)dirb * DBLKSIZ)) {
        db->cur_dir_block = -1;
        return 0;
    }
    return 1;
}

/* Selects the page of hash H through the directory and loads it unless it
 * is the cached one. */
static int getpage(sdbm_handle *db, uint32_t h)
{
    int32_t dbit = 0;
    int hbit = 0;
    /* no valid directory is deeper than the page limit allows */
    while (hbit < 31 && dbit < db->max_dir_bit) {
        const int bit = getdbit(db, dbit);
        if (bit < 0)
            return 0;
        if (!bit)
            break;
        dbit = 2 * dbit + ((h & (1U << hbit)) ? 2 : 1);
        hbit++;
    }
    db->cur_dir_bit = dbit;
    db->hash_mask = masks[hbit];
    const int32_t pagb = (int32_t)(h & (uint32_t)db->hash_mask);
    if (pagb != db->cur_page && load_page(db, pagb) < 0)
        return 0;
    return 1;
}

static int bad_key(sdbm_datum key)
{
    return key.dptr == NULL || key.dsize < 0;
}

/* ---- open and close ---- */

sdbm_handle *sdbm_open(const char *name, int flags, int mode)
{
    if (name == NULL || !*name) {
        errno = EINVAL;
        return NULL;
    }
    const size_t n = strlen(name);
    char *const dirname = (char *)malloc(2 * (n + 5));
    if (!dirname) {
        errno = ENOMEM;
        return NULL;
    }
    char *const pagname = dirname + n + 5;
    memcpy(dirname, name, n);
    memcpy(dirname + n, ".dir", 5);
    memcpy(pagname, name, n);
    memcpy(pagname + n, ".pag", 5);
    sdbm_handle *const db = sdbm_prep(dirname, pagname, flags, mode);
    const int saved = errno;
    free(dirname);
    errno = saved;
    return db;
}

sdbm_handle *sdbm_prep(const char *dirname, const char *pagname, int flags, int mode)
{
    sdbm_handle *const db = (sdbm_handle *)malloc(sizeof *db);
    if (!db) {
        errno = ENOMEM;
        return NULL;
    }
    memset(db, 0, sizeof *db);
    db->dir_fd = db->page_fd = -1;
    /* pages are read before they are written */
    if (flags & O_WRONLY)
        flags = (flags & ~O_WRONLY) | O_RDWR;
    else if ((flags & O_ACCMODE) == O_RDONLY)
        db->state_flags = SDBM_RDONLY;

    struct stat st;
    if ((db->page_fd = open(pagname, flags, mode)) < 0)
        goto fail;
    if ((db->dir_fd = open(dirname, flags, mode)) < 0)
        goto fail;
    if (fstat(db->dir_fd, &st) < 0)
        goto fail;
    {
        const long long bits = (long long)st.st_size * BYTESIZ;
        db->max_dir_bit = bits > 0x7fffffffLL ? 0x7fffffff : (int32_t)bits;
    }
    db->cur_dir_block = st.st_size == 0 ? 0 : -1;
    db->cur_page = -1;
    return db;

fail: {
        const int saved = errno;
        if (db->page_fd >= 0)
            close(db->page_fd);
        if (db->dir_fd >= 0)
            close(db->dir_fd);
        free(db);
        errno = saved;
        return NULL;
    }
}

void sdbm_close(sdbm_handle *db)
{
    if (db == NULL) {
        errno = EINVAL;
        return;
    }
    close(db->dir_fd);
    close(db->page_fd);
    free(db);
}

/* ---- keyed operations ---- */

sdbm_datum sdbm_fetch(sdbm_handle *db, sdbm_datum key)
{
    if (db == NULL || bad_key(key)) {
        errno = EINVAL;
        return sdbm_nullitem;
    }
    if (!getpage(db, sdbm_hash(key.dptr, key.dsize))) {
        db->state_flags |= SDBM_IOERR;
        return sdbm_nullitem;
    }
    return sdbm__getpair(db->page_buf, key);
}

int sdbm_exists(sdbm_handle *db, sdbm_datum key)
{
    if (db == NULL || bad_key(key)) {
        errno = EINVAL;
        return -1;
    }
    if (!getpage(db, sdbm_hash(key.dptr, key.dsize))) {
        db->state_flags |= SDBM_IOERR;
        return -1;
    }
    return sdbm__exipair(db->page_buf, key);
}

/* Splits the page of hash H until a pair of NEED bytes fits the half that
 * takes it; at most SDBM_SPLTMAX times. */
static int makroom(sdbm_handle *db, uint32_t h, int need)
{
    static const char msg[] = "sdbm: cannot insert after SPLTMAX attempts.\n";
    char twin[PBLKSIZ];
    char *const pag = db->page_buf;
    for (int round = 0; round < SDBM_SPLTMAX; round++) {
        if (db->hash_mask >= SDBM_MAX_PAGES - 1) {
            errno = EFBIG;
            return 0;
        }
        const int32_t s = db->hash_mask + 1;
        const int32_t newp = (int32_t)(h & (uint32_t)db->hash_mask) | s;
        sdbm__splpage(pag, twin, s);
        if (h & (uint32_t)s) {
            if (!write_page(db, pag, db->cur_page))
                return 0;
            db->cur_page = newp;
            memcpy(pag, twin, PBLKSIZ);
        }
        else if (!write_page(db, twin, newp)) {
            return 0;
        }
        if (!setdbit(db, db->cur_dir_bit))
            return 0;
        if (sdbm__fitpair(pag, need))
            return 1;
        db->cur_dir_bit = 2 * db->cur_dir_bit + ((h & (uint32_t)s) ? 2 : 1);
        db->hash_mask |= s;
        if (!write_page(db, pag, db->cur_page))
            return 0;
    }
    if (write(2, msg, sizeof msg - 1) < 0) {
        /* nothing more to say */
    }
    return 0;
}

int sdbm_store(sdbm_handle *db, sdbm_datum key, sdbm_datum val, int flags)
{
    if (db == NULL || bad_key(key) || val.dsize < 0 || (val.dptr == NULL && val.dsize)) {
        errno = EINVAL;
        return -1;
    }
    if (db->state_flags & SDBM_RDONLY) {
        errno = EPERM;
        return -1;
    }
    const int need = key.dsize + val.dsize;
    if (need < 0 || need > SDBM_PAIR_MAX) {
        errno = EINVAL;
        return -1;
    }
    const uint32_t h = sdbm_hash(key.dptr, key.dsize);
    if (!getpage(db, h)) {
        db->state_flags |= SDBM_IOERR;
        return -1;
    }
    if (flags == DBM_REPLACE)
        (void)sdbm__delpair(db->page_buf, key);
    else if (sdbm__duppair(db->page_buf, key))
        return 1;
    /* from here a failure may leave page_buf unlike the file: drop it */
    if (!sdbm__fitpair(db->page_buf, need) && !makroom(db, h, need)) {
        db->state_flags |= SDBM_IOERR;
        db->cur_page = -1;
        return -1;
    }
    sdbm__putpair(db->page_buf, key, val);
    if (!write_page(db, db->page_buf, db->cur_page)) {
        db->state_flags |= SDBM_IOERR;
        db->cur_page = -1;
        return -1;
    }
    return 0;
}

int sdbm_delete(sdbm_handle *db, sdbm_datum key)
{
    if (db == NULL || bad_key(key)) {
        errno = EINVAL;
        return -1;
    }
    if (db->state_flags & SDBM_RDONLY) {
        errno = EPERM;
        return -1;
    }
    if (!getpage(db, sdbm_hash(key.dptr, key.dsize))) {
        db->state_flags |= SDBM_IOERR;
        return -1;
    }
    if (!sdbm__delpair(db->page_buf, key))
        return -1;
    if (!write_page(db, db->page_buf, db->cur_page)) {
        db->state_flags |= SDBM_IOERR;
        db->cur_page = -1;
        return -1;
    }
    return 0;
}

/* ---- iteration ---- */

/* One deep split leaves a page far out and the file sparse: a hole holds
 * only empty pages, so iteration jumps to the next data instead of reading
 * a gigabyte of zeros.  Returns 0 when no data follows. */
static int skip_hole(sdbm_handle *db)
{
#ifdef SEEK_DATA
    const int saved = errno;
    const off_t data = lseek(db->page_fd, (off_t)db->iter_page * PBLKSIZ, SEEK_DATA);
    const int err = errno;
    errno = saved;
    if (data < 0)
        return err != ENXIO; /* ENXIO: no data from here on; else no hole support */
    if (data / PBLKSIZ >= SDBM_MAX_PAGES)
        return 0;
    if (data / PBLKSIZ > db->iter_page)
        db->iter_page = (int32_t)(data / PBLKSIZ);
#endif
    return 1;
}

static sdbm_datum getnext(sdbm_handle *db)
{
    for (;;) {
        db->iter_index++;
        /* a buffer that failed its check since the last step holds no keys */
        if (db->cur_page != -1) {
            const sdbm_datum key = sdbm__getnkey(db->page_buf, db->iter_index);
            if (key.dptr != NULL)
                return key;
        }
        db->iter_index = 0;
        if (db->iter_page >= SDBM_MAX_PAGES - 1)
            break;
        db->iter_page++;
        if (!skip_hole(db))
            break;
        if (load_page(db, db->iter_page) <= 0)
            break;
    }
    db->state_flags |= SDBM_IOERR;
    return sdbm_nullitem;
}

sdbm_datum sdbm_firstkey(sdbm_handle *db)
{
    if (db == NULL) {
        errno = EINVAL;
        return sdbm_nullitem;
    }
    if (load_page(db, 0) < 0) {
        db->state_flags |= SDBM_IOERR;
        return sdbm_nullitem;
    }
    db->iter_page = 0;
    db->iter_index = 0;
    return getnext(db);
}

sdbm_datum sdbm_nextkey(sdbm_handle *db)
{
    if (db == NULL) {
        errno = EINVAL;
        return sdbm_nullitem;
    }
    return getnext(db);
}

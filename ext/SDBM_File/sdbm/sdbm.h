/* sdbm.h: a hashed-page database of byte-string keys and values in two
 * files, NAME.pag (1024-byte pages of pairs) and NAME.dir (a bit map of
 * the pages that have been split).  Plain C with no interpreter in sight:
 * failures come back as results, errno and the sticky SDBM_IOERR flag.
 *
 * No locks are taken: concurrent writers of one database are not
 * coordinated.
 */
#ifndef SDBM_H
#define SDBM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SDBM_PAGE_SIZE      1024
#define SDBM_DIR_BLOCK_SIZE 4096
#define SDBM_PAIR_MAX       1008    /* key + value: always fits an empty page */
#define SDBM_SPLTMAX        10      /* splits tried for one store */
#define SDBM_MAX_PAGES      (1 << 21)

#define SDBM_RDONLY 0x1
#define SDBM_IOERR  0x2

#define DBM_INSERT  0
#define DBM_REPLACE 1

typedef struct {
    char *dptr;
    int dsize;
} sdbm_datum;

extern const sdbm_datum sdbm_nullitem;

typedef struct {
    int dir_fd;
    int page_fd;
    int state_flags;
    int32_t max_dir_bit;    /* directory bits that exist */
    int32_t cur_dir_bit;    /* bit of the page getpage last chose */
    int32_t hash_mask;      /* hash bits that chose it */
    int32_t iter_page;
    int iter_index;
    int32_t cur_page;       /* page held in page_buf, -1 for none */
    char page_buf[SDBM_PAGE_SIZE];
    int32_t cur_dir_block;  /* block held in dir_buf, -1 for none */
    char dir_buf[SDBM_DIR_BLOCK_SIZE];
    unsigned long page_reads;   /* page-file reads so far */
} sdbm_handle;

sdbm_handle *sdbm_open(const char *name, int flags, int mode);
sdbm_handle *sdbm_prep(const char *dirname, const char *pagname, int flags, int mode);
void sdbm_close(sdbm_handle *db);
sdbm_datum sdbm_fetch(sdbm_handle *db, sdbm_datum key);
int sdbm_exists(sdbm_handle *db, sdbm_datum key);
int sdbm_store(sdbm_handle *db, sdbm_datum key, sdbm_datum val, int flags);
int sdbm_delete(sdbm_handle *db, sdbm_datum key);
sdbm_datum sdbm_firstkey(sdbm_handle *db);
sdbm_datum sdbm_nextkey(sdbm_handle *db);

/* the hash that decides a key's page: bytes taken as signed */
uint32_t sdbm_hash(const char *str, int len);

/* page primitives: one 1024-byte page in memory, no I/O */
int sdbm__fitpair(const char *pag, int need);
void sdbm__putpair(char *pag, sdbm_datum key, sdbm_datum val);
sdbm_datum sdbm__getpair(char *pag, sdbm_datum key);
int sdbm__exipair(const char *pag, sdbm_datum key);
int sdbm__duppair(const char *pag, sdbm_datum key);
sdbm_datum sdbm__getnkey(char *pag, int num);
int sdbm__delpair(char *pag, sdbm_datum key);
void sdbm__splpage(char *pag, char *newp, int32_t sbit);
int sdbm__chkpage(const char *pag);

#ifdef __cplusplus
}
#endif

#endif

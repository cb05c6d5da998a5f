/* bsd_glob.h: the expansion engine of File::Glob and its result record. */
#ifndef ZARN_BSD_GLOB_H
#define ZARN_BSD_GLOB_H

#include <sys/stat.h>
#include <dirent.h>

ZN_START_EXTERN_C

typedef struct glob_record {
    int path_count;         /* paths in path_vector */
    int match_count;        /* paths found by the walk */
    int reserved_slots;     /* null slots before the paths; 0 here */
    int flags;
    char **path_vector;
    int (*error_callback)(const char *, int);
    /* never filled in here: GLOB_ALTDIRFUNC is treated as unset */
    void (*alt_closedir)(void *);
    struct dirent *(*alt_readdir)(void *);
    void *(*alt_opendir)(const char *);
    int (*alt_lstat)(const char *, struct stat *);
    int (*alt_stat)(const char *, struct stat *);
} glob_record;

#define GLOB_ERR        0x0004
#define GLOB_MARK       0x0008
#define GLOB_NOCHECK    0x0010
#define GLOB_NOSORT     0x0020
#define GLOB_ALTDIRFUNC 0x0040
#define GLOB_BRACE      0x0080
#define GLOB_MAGIC_SEEN 0x0100
#define GLOB_NOMAGIC    0x0200
#define GLOB_QUOTE      0x0400
#define GLOB_TILDE      0x0800
#define GLOB_NOCASE     0x1000
#define GLOB_ALPHASORT  0x2000
#define GLOB_LIMIT      0x4000

#define GLOB_NOSPACE    (-1)
#define GLOB_ABEND      (-2)

int bsd_glob(const char *pattern, int flags, int (*errfunc)(const char *, int), glob_record *pglob);
void bsd_globfree(glob_record *pglob);

ZN_END_EXTERN_C

#endif

/* odbm_shim.h: the old dbm interface by plain names.  Its header declares
 * a function called delete, which C++ cannot include, so the calls go
 * through odbm_shim.c.  Absent keys and the end of an iteration come back
 * with a null pointer. */
#ifndef ODBM_SHIM_H
#define ODBM_SHIM_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    char *ptr;
    int len;
} odbm_bytes;

int odbm_init(char *file);
int odbm_close(void);
odbm_bytes odbm_fetch(odbm_bytes key);
int odbm_store(odbm_bytes key, odbm_bytes value);
int odbm_delete(odbm_bytes key);
odbm_bytes odbm_firstkey(void);
odbm_bytes odbm_nextkey(odbm_bytes key);

#ifdef __cplusplus
}
#endif

#endif

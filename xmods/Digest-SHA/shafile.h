/* shafile.h: saving and loading a SHA computation in progress. */
#ifndef ZARN_DIGEST_SHAFILE_H
#define ZARN_DIGEST_SHAFILE_H

#include "sha.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1, or 0 when the file cannot be opened; "" or NULL is standard output */
int shadump(const char *file, ShaState *s);
/* a new record, or NULL; "" or NULL is standard input */
ShaState *shaload(const char *file);

#ifdef __cplusplus
}
#endif

#endif

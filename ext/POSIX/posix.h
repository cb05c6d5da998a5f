/* posix.h: what the areas of the POSIX library share. */
#ifndef ZARN_POSIX_H
#define ZARN_POSIX_H

#include "zarn.h"

#include <errno.h>
#include <signal.h>
#include <string.h>

/* registration of each area's native subs */
void posix_boot_signals(const char *file);
void posix_boot_termios(const char *file);
void posix_boot_process(const char *file);
void posix_boot_locale(const char *file);

/* The records behind POSIX::SigSet and POSIX::Termios objects.  Each
 * class keeps the set of addresses it allocated, so that an object whose
 * integer was made up by a program is refused instead of dereferenced. */
struct posix_objtab {
    const char *cls;
    size_t size;        /* bytes of one record */
    void **slots;       /* open addressing; NULL free, (void *)1 deleted */
    U32 cap, used;
};
extern struct posix_objtab posix_sigsets, posix_termios;

void *posix_obj_new(struct posix_objtab *t);
bool posix_obj_known(const struct posix_objtab *t, const void *p);
void posix_obj_free(struct posix_objtab *t, void *p);
/* the record of an object argument of the class (or a subclass), else
 * "FUNC: PARAM is not of type CLS" */
void *posix_obj_arg(struct posix_objtab *t, SV *arg, const char *func, const char *param);
/* the record of SV when it is exactly of the class and one of ours, else NULL */
void *posix_obj_isa(struct posix_objtab *t, SV *sv);
/* a new reference blessed into the class holding a new record, set in RV */
void *posix_obj_setref(struct posix_objtab *t, SV *rv);
/* DESTROY: frees the record when it is one of ours */
void posix_obj_destroy(struct posix_objtab *t, SV *arg, const char *func, const char *param);

/* a buffer argument must be a plain scalar: the string space of an
 * array, hash, code value or glob is not a buffer */
static inline void posix_scalar_buffer(SV *sv, const char *func, const char *param)
{
    if (SvTYPE(sv) >= SVt_PVAV || isGV_with_GP(sv))
        Zarn_croak("%s: %s is not a scalar", func, param);
}

/* a 32-bit word from a value that may be signed or unsigned: flag words
 * with the top bit set come back from the getters negative */
static inline U32 posix_word(SV *sv)
{
    SvGETMAGIC(sv);
    if (SvIOK(sv))
        return (U32)SvUVX(sv);
    if (SvNOK(sv)) {
        const NV n = SvNVX(sv);
        return n < 0 ? (U32)(IV)n : (U32)(UV)n;
    }
    return (U32)Zarn_sv_2uv_flags(sv, 0);
}

#endif

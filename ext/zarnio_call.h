/* zarnio_call.h: method calls made from inside a layer operation.
 *
 * A layer operation can run in the middle of an op that still has its
 * operands on the argument stack (print, readline, close), so each call
 * runs on a stack of the magic kind of its own, inside a scope with a
 * raised temporaries floor.  Switching back with no previous stack writes
 * "panic: POPSTACK" and exits (the core's POPSTACK does that).
 */
#ifndef ZARN_EXT_ZARNIO_CALL_H
#define ZARN_EXT_ZARNIO_CALL_H

#include "zarn.h"

#define ZARNIO_CALL_ENTER()                     \
    do {                                        \
        PUSHSTACKi(ZARNSI_MAGIC);               \
        ENTER;                                  \
        SAVETMPS;                               \
    } while (0)

/* Results of the calls stay alive (as temporaries of the caller's
 * statement) after this: callers read them once back on their stack. */
#define ZARNIO_CALL_LEAVE()                     \
    do {                                        \
        LEAVE;                                  \
        POPSTACK;                               \
    } while (0)

/* The same, freeing the calls' temporaries: for callers that have copied
 * out what they keep. */
#define ZARNIO_CALL_LEAVE_FREE()                \
    do {                                        \
        FREETMPS;                               \
        LEAVE;                                  \
        POPSTACK;                               \
    } while (0)

/* Calls cv (a code value, or with G_METHOD a method name) with inv first
 * and then nargs arguments, between ZARNIO_CALL_ENTER and a LEAVE.
 * Returns the number of results; *res is the single result, or NULL when
 * there was not exactly one. */
static inline I32
ZarnIO_call_with(SV *cv, I32 flags, SV *inv, SV *const *args, int nargs, SV **res)
{
    dSP;
    PUSHMARK(SP);
    EXTEND(SP, nargs + 1);
    if (inv)
        PUSHs(inv);
    for (int i = 0; i < nargs; i++)
        PUSHs(args[i] ? args[i] : &ZN_sv_undef);
    PUTBACK;
    const I32 count = Zarn_call_sv(cv, flags);
    SPAGAIN;
    *res = (count == 1) ? *SP : NULL;
    SP -= count;
    PUTBACK;
    return count;
}

static inline I32
ZarnIO_call_method_named(const char *meth, I32 flags, SV *inv, SV *const *args, int nargs,
                         SV **res)
{
    return ZarnIO_call_with(Zarn_sv_2mortal(Zarn_newSVpv(meth, 0)), flags | G_METHOD, inv,
                            args, nargs, res);
}

#endif

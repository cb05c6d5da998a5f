/* run.cpp: the standard run loop.
 *
 * Each run function returns the op to run next; a null result ends the
 * loop.  Pending signals are delivered between two ops, never before the
 * first one, so a tight loop of ops always reaches a delivery point.
 */
#include "zarn.h"
#include "op_int.h"
#include <stdint.h>

ZN_START_EXTERN_C

/* The op that last followed each op, by a hash of its address.  A fused
 * run function reaches its successor through several ops' links, and each
 * op's first load waits on that chain; starting the next op from this
 * guess, and checking it against the result in a branch the processor
 * predicts, takes the chain off the path from one op to the next.  A stale
 * or colliding entry is only a wrong guess, corrected at once. */
#define S_GUESS_BITS 11
static OP *S_guess[1u << S_GUESS_BITS];

static inline __attribute__((always_inline)) OP **S_guess_slot(const OP *o)
{
    const uintptr_t a = (uintptr_t)o;
    return &S_guess[((a >> 2) ^ (a >> (2 + S_GUESS_BITS))) & ((1u << S_GUESS_BITS) - 1)];
}

int Zarn_runops_standard(void)
{
    OP *o = ZN_op->op_ppaddr();
    ZN_op = o;
    while (o) {
        if (ZN_sig_pending)
            Zarn_despatch_signals();
        OP **const slot = S_guess_slot(o);
        OP *guess = *slot;
        OP *const next = o->op_ppaddr();
        /* compared out of the compiler's sight, so that it goes on
         * with the guess's own register, not the result's */
        uintptr_t differ = (uintptr_t)guess ^ (uintptr_t)next;
        __asm__("" : "+r"(differ));
        if (__builtin_expect(differ != 0, 0)) {
            *slot = next;
            guess = next;
        }
        ZN_op = guess;
        o = guess;
    }
    ZN_tainted = FALSE;
    return 0;
}

runops_proc_t ZN_runops = Zarn_runops_standard;

ZN_END_EXTERN_C

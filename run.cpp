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

/* No slot is ever null, so a guess that is right is never the loop's end:
 * they start as an op no run function returns. */
static OP S_no_guess;
static struct S_guess_start {
    S_guess_start()
    {
        for (unsigned i = 0; i < (1u << S_GUESS_BITS); i++)
            S_guess[i] = &S_no_guess;
    }
} S_guess_started;

/* (the address's low bits as the byte offset: ops are word aligned) */
static inline __attribute__((always_inline)) OP **S_guess_slot(const OP *o)
{
    return (OP **)((char *)S_guess + ((uintptr_t)o & (((1u << S_GUESS_BITS) - 1) << 2)));
}

int Zarn_runops_standard(void)
{
    OP *o = ZN_op->op_ppaddr();
    ZN_op = o;
    if (!o)
        goto done;
    /* a right guess is never null: only a miss tests for the end */
    for (;;) {
        if (ZN_sig_pending) {
            Zarn_despatch_signals();
            /* (where a handler left the loop to go on) */
            o = ZN_op;
        }
        /* read before the op runs, so that it is there when the op ends */
        OP **const slot = S_guess_slot(o);
        OP *const guess = *slot;
        OP *const next = o->op_ppaddr();
        /* compared out of the compiler's sight, so that it goes on with
         * the guess's own register, not the result's */
#if defined(__i386__) || defined(__x86_64__)
        __asm__ goto("cmp %0, %1\n\tjne %l2" : : "r"(guess), "r"(next) : "cc" : missed);
#else
        if (guess != next)
            goto missed;
#endif
        ZN_op = guess;
        o = guess;
        continue;
    missed:
        ZN_op = next;
        if (!next)
            break;
        *slot = next;
        o = next;
    }
done:
    ZN_tainted = FALSE;
    return 0;
}

runops_proc_t ZN_runops = Zarn_runops_standard;

ZN_END_EXTERN_C

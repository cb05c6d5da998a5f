/* run.cpp: the standard run loop.
 *
 * Each run function returns the op to run next; a null result ends the
 * loop.  Pending signals are delivered between two ops, never before the
 * first one, so a tight loop of ops always reaches a delivery point.
 */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

/* counted by the low-level signal handler; owned by the signal code */
ZN_WEAK volatile I32 ZN_sig_pending;

/* the signal dispatcher belongs to the signal code; until it lands there
 * is nothing to deliver */
ZN_WEAK void Zarn_despatch_signals(void)
{
    ZN_sig_pending = 0;
}

int Zarn_runops_standard(void)
{
    ZN_op = ZN_op->op_ppaddr();
    while (ZN_op) {
        if (ZN_sig_pending)
            Zarn_despatch_signals();
        ZN_op = ZN_op->op_ppaddr();
    }
    ZN_tainted = FALSE;
    return 0;
}

runops_proc_t ZN_runops = Zarn_runops_standard;

ZN_END_EXTERN_C

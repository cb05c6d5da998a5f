/* run.cpp: the standard run loop.
 *
 * Each run function returns the op to run next; a null result ends the
 * loop.  Pending signals are delivered between two ops, never before the
 * first one, so a tight loop of ops always reaches a delivery point.
 */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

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

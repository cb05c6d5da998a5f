/* sig_despatch.cpp: delivery of the pending signals, called by the run
 * loop between two ops and by interrupted waits.
 */
#include "zarn.h"

ZN_START_EXTERN_C

#define ZN_SIG_SLOTS NSIG

void Zarn_despatch_signals(void)
{
    if (ZN_sig_overflow) {
        /* the arrivals are dropped: the program is told and may go on
         * inside an eval */
        ZN_sig_overflow = 0;
        ZN_sig_pending = 0;
        if (ZN_psig_pend)
            Zero(ZN_psig_pend, ZN_SIG_SLOTS, int);
        Zarn_croak("Maximal count of pending signals (%lu) exceeded",
                   (unsigned long)ZN_SIG_PENDING_MAX);
    }
    ZN_sig_pending = 0;
    if (!ZN_psig_pend)
        return;
    for (int sig = 1; sig < ZN_SIG_SLOTS; sig++) {
        if (ZN_psig_pend[sig]) {
            sigset_t set;
            ZN_psig_pend[sig] = 0;
            sigemptyset(&set);
            sigaddset(&set, sig);
            sigprocmask(SIG_BLOCK, &set, NULL);
            ZN_sighandlerp(sig, NULL, NULL);
            sigprocmask(SIG_UNBLOCK, &set, NULL);
        }
    }
}

ZN_END_EXTERN_C

/* life_die.cpp: a weak stand-in for the die engine of the core
 * operations, kept in a file of its own: only a weak reference reaches it
 * from the message code, so a unit test gets it only when it asks for it,
 * and the interpreter program (linked whole) always has it.
 */
#include "zarn.h"

ZN_START_EXTERN_C

/* A die: inside an eval set $@ and jump to the catching record; outside
 * print and take the failure exit. */
ZN_WEAK OP *Zarn_die_where(SV *msv)
{
    if (ZN_in_eval) {
        SV *const errsv = GvSVn(ZN_errgv);
        if (msv) {
            if (ZN_in_eval & EVAL_KEEPERR) {
                STRLEN mlen, elen;
                const char *const m = Zarn_sv_2pv_flags(msv, &mlen, 0);
                const char *const e = Zarn_sv_2pv_flags(errsv, &elen, 0);
                if (!(elen >= mlen && memcmp(e + elen - mlen, m, mlen) == 0)) {
                    Zarn_sv_catpvf(errsv, "\t(in cleanup) %-p", msv);
                    Zarn_ck_warner(packWARN(WARN_MISC), "\t(in cleanup) %-p", msv);
                }
            } else {
                Zarn_sv_setsv_flags(errsv, msv, SV_GMAGIC);
            }
        }
        ZN_restartop = NULL;
        JMPENV_JUMP(3);
    }
    Zarn_write_to_stderr(msv ? msv : GvSVn(ZN_errgv));
    Zarn_my_failure_exit();
}

/* a test that wants the stand-in names this */
void Zarn_life_die_anchor(void) {}

ZN_END_EXTERN_C

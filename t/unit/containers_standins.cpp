/* containers_standins.cpp: weak stand-ins, for the container tests only,
 * of what the I/O layer pulls in from areas still being written.  None of
 * them is reached by these tests; the real definitions win once linked. */
#include "zarn.h"

#define STANDIN(decl, name) ZN_WEAK decl __asm__(name)

extern "C" {

STANDIN(void S_t_despatch_signals(void), "Zarn_despatch_signals");
void S_t_despatch_signals(void) {}

STANDIN(CV *S_t_newXS(const char *name, XSUBADDR_t subaddr, const char *filename), "Zarn_newXS");
CV *S_t_newXS(const char *name, XSUBADDR_t subaddr, const char *filename) { return NULL; }

STANDIN(CV *S_t_get_cvn_flags(const char *name, STRLEN len, I32 flags), "Zarn_get_cvn_flags");
CV *S_t_get_cvn_flags(const char *name, STRLEN len, I32 flags) { return NULL; }

extern SV *S_t_subname __asm__("ZN_subname");
ZN_WEAK SV *S_t_subname = NULL;
extern SV *S_t_warnhook __asm__("ZN_warnhook");
ZN_WEAK SV *S_t_warnhook = NULL;

}

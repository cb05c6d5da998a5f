// Weak stand-ins for what the core's globals refer to, so the table test
// links on its own; the real definitions replace them when linked in.
#include "zarn.h"

extern "C" {
__attribute__((weak)) bool Zarn_sv_destroyable(SV *sv) { return true; }
__attribute__((weak)) void Zarn_sv_nosharing(SV *sv) {}
__attribute__((weak)) void Zarn_sv_nounlocking(SV *sv) {}
}

/* containers_neighbours.cpp: weak stand-ins for what the array, hash and
 * assignment code calls in areas that are still being written.  Each real
 * definition overrides its stand-in when it lands.  They are bound by
 * symbol name so that the owners' declarations may differ in detail.
 */
#include "zarn.h"

extern "C" {

/* list assignment state; the list assignment op owns it */
extern U16 S_w_delaymagic __asm__("ZN_delaymagic");
ZN_WEAK U16 S_w_delaymagic = 0;

/* the call-in interface: without it no tie method can run */
ZN_WEAK I32 S_w_call_method(const char *methname, I32 flags) __asm__("Zarn_call_method");
I32 S_w_call_method(const char *methname, I32 flags)
{
    Zarn_croak("panic: no call-in interface for method \"%s\"", methname);
}

/* tied hashes and arrays */
ZN_WEAK int S_w_existspack(SV *sv, const MAGIC *mg) __asm__("Zarn_magic_existspack");
int S_w_existspack(SV *sv, const MAGIC *mg)
{
    return 0;
}

ZN_WEAK int S_w_nextpack(SV *sv, MAGIC *mg, SV *key) __asm__("Zarn_magic_nextpack");
int S_w_nextpack(SV *sv, MAGIC *mg, SV *key)
{
    return 0;
}

ZN_WEAK SV *S_w_scalarpack(HV *hv, MAGIC *mg) __asm__("Zarn_magic_scalarpack");
SV *S_w_scalarpack(HV *hv, MAGIC *mg)
{
    return &ZN_sv_no;
}

}

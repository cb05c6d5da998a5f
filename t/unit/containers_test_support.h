/* containers_test_support.h: the interpreter state the container tests
 * need (stacks, immortals, shared key table) and a croak catcher. */
#ifndef CONTAINERS_TEST_SUPPORT_H
#define CONTAINERS_TEST_SUPPORT_H

#include "zarn.h"
#include <string>
#include <functional>

/* Sets up the state once per process. */
void ct_init(void);

/* Runs fn under a jump environment; true when it croaked.  The message,
 * when the message code makes it available, goes to *msg. */
bool ct_croaks(const std::function<void()> &fn, std::string *msg = nullptr);

/* True when croak texts come from a formatter that knows "%-p". */
bool ct_full_messages(void);

std::string ct_string(SV *sv);
SV *ct_pv(const char *s);
SV *ct_pvn(const char *s, STRLEN len, bool utf8 = false);

/* use count of a shared key */
static inline Size_t ct_hek_refcount(const HEK *hek)
{
    return HEK_REFCOUNT(hek);
}

#endif

// Shared set-up for the special-variable, tie and uninitialized-value
// tests: a small interpreter state, croak catching that also unwinds the
// magic stacks, standard-error capture and native tie classes.
#ifndef VARS_SUPPORT_H
#define VARS_SUPPORT_H

#include "zarn.h"
#include <functional>
#include <string>

// Stacks, immortals, the main stash, a run-time statement and a dummy
// running op.  Safe to call repeatedly.
void spt_init();
// The statement used at run time.
COP *spt_cop();
// Runs fn; true when it croaked, with the message (location dropped).
bool spt_croaks(const std::function<void()> &fn, std::string *msg = nullptr);
// Runs fn with descriptor 2 captured; returns what was written there.
std::string spt_stderr(const std::function<void()> &fn);
// The scalar of the special variable of that name, with its magic.
SV *spt_special(const char *name);
// Registers a native sub under its full name.
CV *spt_xs(const char *name, XSUBADDR_t fn);
// A string value of the scalar without running magic.
std::string spt_pv(SV *sv);

#endif

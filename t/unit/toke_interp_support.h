// Support of the interpolation tests: a fresh compilation state, the
// syntax errors queued, and the message of the last die caught.
#ifndef TOKE_INTERP_SUPPORT_H
#define TOKE_INTERP_SUPPORT_H

#include "zarn.h"
#include "op_int.h"
#include "test_foundation_support.h"
#include <string>
#include <vector>

// A compiling sub with its pad, file "prog.z" line 1, no errors, no hints.
void ti_fresh();

extern std::vector<std::string> ti_errors;
extern std::string ti_last_die;

#endif

// Helpers of the handle-engine tests: an interpreter with the standard
// handles and a statement at "-e" line 1, a catcher for dies, the text
// written on descriptor 2, and running one op.
#ifndef DOIO_TEST_SUPPORT_H
#define DOIO_TEST_SUPPORT_H

#include "zarn.h"
#include <functional>
#include <string>
#include <vector>

extern std::string dt_last_die;

void dt_boot();
// warnings of every category on (true) or as with no -w (false)
void dt_warnings(bool on);
// What fn writes on descriptor 2; dies inside are caught (dt_last_die).
std::string dt_stderr_of(const std::function<void()> &fn);
// Runs fn under a jump environment; true when it died.
bool dt_dies(const std::function<void()> &fn);
// A scratch file name (removed at exit by the caller's choice).
std::string dt_tmpname(const char *tag);
void dt_write_file(const std::string &name, const std::string &content);
std::string dt_read_file(const std::string &name);
// A named glob of package main.
GV *dt_gv(const char *name);
// Runs the op function of type `type` with the given flags on the values
// (pushed after a mark when `marked`), in context `want`; returns what it
// left on the stack.
std::vector<SV *> dt_run(I32 type, U8 flags, U8 priv, const std::vector<SV *> &args,
                         bool marked);
SV *dt_pv(const char *s);
std::string dt_str(SV *sv);

#endif

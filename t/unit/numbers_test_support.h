// Shared by the number, UTF-8, format and message tests: a minimal
// interpreter state, a statement whose warnings mask the tests set, and
// capture of what goes to standard error.
#ifndef NUMBERS_TEST_SUPPORT_H
#define NUMBERS_TEST_SUPPORT_H

#include "zarn.h"
#include <string>
#include <vector>

// Builds the state once per process.
void nt_boot();

// The statement every test runs under; its mask starts standard (null).
extern COP nt_cop;
void nt_set_mask(STRLEN *mask);
// a full mask block with the given categories on (and fatal when asked)
STRLEN *nt_mask(std::vector<int> on, std::vector<int> fatal = {});
// names the statement's file and line ("" / 0 for none)
void nt_set_location(const char *file, U32 line);

// Everything written to descriptor 2 between begin and end.
void nt_capture_begin();
std::string nt_capture_end();

// Runs f under a jump environment: 0 when it returned, else the jump code.
// f must not hold objects with destructors across a croak.
template <class F>
int nt_catch(F f)
{
    dJMPENV;
    int ret;
    JMPENV_PUSH(ret);
    if (ret == 0)
        f();
    JMPENV_POP;
    return ret;
}

// Runs f with stderr captured; returns what it wrote.  *code gets the jump
// code when given (0: returned normally).
template <class F>
std::string nt_stderr_of(F f, int *code = nullptr)
{
    nt_capture_begin();
    int c = nt_catch(f);
    std::string out = nt_capture_end();
    if (code)
        *code = c;
    return out;
}

// A new mortal string scalar.
SV *nt_sv(const char *s);
SV *nt_svn(const char *s, STRLEN len);
std::string nt_str(SV *sv);

#endif

// Helpers of the op builder's tests: an interpreter state with a
// compiling sub and its pad, recorded compile errors, captured warnings,
// and a die that is caught like an eval catches it.
#ifndef OPBUILDER_SUPPORT_H
#define OPBUILDER_SUPPORT_H

#include "zarn.h"
#include "op_int.h"
#include <string>
#include <vector>

// Boots the value layer once and starts a fresh compilation: a new
// compiling sub with an empty pad, warnings all on, and a parser state
// with no queued errors and no statement line.  Queued compile errors
// are reported on standard error until the compilation ends.
void ob_fresh();
// The message of the last die caught by ob_catch or a fold.
extern std::string ob_last_die;

// Runs f under a jump environment; 0, or the code of the jump that left.
template <class F>
int ob_catch(F f)
{
    dJMPENV;
    int ret;
    JMPENV_PUSH(ret);
    if (ret == 0)
        f();
    JMPENV_POP;
    return ret;
}

// Runs the ops from start with the standard run loop.
void ob_run(OP *start);

// What f writes to standard error.
template <class F>
std::string ob_stderr(F f);

std::string ob_capture_begin();
std::string ob_capture_end();

template <class F>
std::string ob_stderr(F f)
{
    ob_capture_begin();
    f();
    return ob_capture_end();
}

// A glob with a body, not in any stash.
GV *ob_glob(const char *name);

// Ops of the execution chain from start, up to (not including) stop.
std::vector<I32> ob_chain(OP *start, OP *stop = NULL);

// A padsv op for a new lexical name, introduced.
OP *ob_my(const char *name, PADOFFSET *slot = NULL);

// The declaration keyword the lexer has just read (0, or a keyword code).
void ob_parser_declarator(int keyword);

#endif

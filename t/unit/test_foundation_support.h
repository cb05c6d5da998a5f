// Helpers shared by the foundation's tests: an interpreter state with the
// immortals, the stacks and the bottom jump environment, and a catcher for
// croaks.
#ifndef TEST_FOUNDATION_SUPPORT_H
#define TEST_FOUNDATION_SUPPORT_H

#include "zarn.h"

// Builds the state once per process (tests may also run in forked
// children, which inherit it).
void zn_boot();

// Runs f under a jump environment; 0 when it returned normally, else the
// code of the jump that left it (a croak).  f must not hold objects with
// destructors across a croak.
template <class F>
int zn_catch(F f)
{
    dJMPENV;
    int ret;
    JMPENV_PUSH(ret);
    if (ret == 0)
        f();
    JMPENV_POP;
    return ret;
}

// Moves the string start forward by n bytes, recording the offset before
// the string as a chop does.
void zn_chop_front(SV *sv, STRLEN n);

// A glob with a body, not in any stash.
GV *zn_new_glob();

#endif

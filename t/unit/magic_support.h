// Shared set-up for the magic, glob, reference, search, locale and taint
// tests: a minimal interpreter state, and helpers that catch croaks and
// collect what is written to standard error.
#ifndef MAGIC_SUPPORT_H
#define MAGIC_SUPPORT_H

#include "zarn.h"
#include <functional>
#include <string>

// Makes the stacks, the immortals, a main stash with its "main::" entry
// and a run-time statement in package main.  Safe to call repeatedly.
void mgt_init();
// The statement used at run time; its package can be changed by tests.
COP *mgt_runtime_cop();

// Runs fn; true when it croaked, with the message (without location).
bool mgt_croaks(const std::function<void()> &fn, std::string *msg = nullptr);
// Runs fn with descriptor 2 captured; returns what was written there.
std::string mgt_stderr(const std::function<void()> &fn);

// A new mortal-free string scalar.
SV *mgt_str(const char *s);

#endif

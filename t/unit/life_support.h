/* life_support.h: shared helpers of the life-cycle tests. */
#ifndef LIFE_SUPPORT_H
#define LIFE_SUPPORT_H

#include "zarn.h"
#include <string>

/* construct an interpreter and run the parse phase on argv; returns the
 * parse result */
int life_boot(std::initializer_list<const char *> args);

/* the text of $@ */
std::string life_errsv();

#endif

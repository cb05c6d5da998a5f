/* regcomp_test_support.h: compiling patterns at C level in tests, a
 * program dumper, and capture of the diagnostics a compile writes. */
#ifndef REGCOMP_TEST_SUPPORT_H
#define REGCOMP_TEST_SUPPORT_H

#define ZARN_REGCOMP_INTERNAL
#include "zarn.h"
#include <string>

void rt_init(void);

/* Result of one compile: the pattern (null when it croaked), the text of
 * the croak, and every warning written meanwhile. */
struct rt_result {
    REGEXP *rx;
    std::string error;
    std::string warnings;
};

/* flags: the modifier bits (RXf_PMf_*), plus RXf_SPLIT. */
rt_result rt_compile(const std::string &pat, U32 flags = 0, bool utf8 = false);

/* "1:EXACT<ab>(3) 3:STAR(5) ..." : unit index, node, next node index. */
std::string rt_dump(REGEXP *rx);

/* The node types in program order, for shape checks. */
std::string rt_types(REGEXP *rx);

/* The first node of a type, or null. */
regnode *rt_find(REGEXP *rx, U8 type, int nth = 0);

/* Units of one node, head included. */
int rt_units(const regnode *p);

#endif

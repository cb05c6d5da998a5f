/* op_arybase.h: the value side of an assignment to `$[`, handed from the
 * assignment builder to the lvalue walk that applies it at compile time. */
#ifndef ZARN_OP_ARYBASE_H
#define ZARN_OP_ARYBASE_H

#include "zarn.h"

ZN_START_EXTERN_C

/* set only around the lvalue walk of an assignment; NULL otherwise */
extern OP *ZN_arybase_rhs;

ZN_END_EXTERN_C

#endif

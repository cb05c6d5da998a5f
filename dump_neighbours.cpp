/* dump_neighbours.cpp: weak stand-ins for the op-tree dumps, which the
 * value dump calls for a sub's op tree.  The real definitions override
 * them; registered late, after the real ones in the core library.
 */
#include "zarn.h"
#include "dump.h"

ZN_START_EXTERN_C

ZN_WEAK void Zarn_do_op_dump(I32 level, ZarnIO *file, const OP *o)
{
    (void)level; (void)file; (void)o;
}

ZN_WEAK IV Zarn_op_sequence_num(const OP *o)
{
    (void)o;
    return 0;
}

ZN_END_EXTERN_C

/* module2.cpp: the unit of Devel::ZPPort without a dummy parser record, so
 * that a parser variable used outside compilation panics. */
#define ZPPORT_PARSER_MODE ZPPORT_PARSER_PANIC
#include "zarn.h"
#include "zpport.h"
#include "zpport_units.h"

ZN_START_EXTERN_C

U32 Zarn_zpport_get_signals_2(void) { return ZN_signals; }

void Zarn_zpport_newCONSTSUB_2(void)
{
    Zarn_newCONSTSUB(Zarn_gv_stashpv("Devel::ZPPort", 0), "test_value_2", Zarn_newSViv(2));
}

int Zarn_zpport_no_dummy_parser_vars(int check)
{
    if (check && !ZN_parser)
        return 0;
    {
        volatile U32 my_copline = ZN_copline;
        U32 *p = &ZN_copline;
        ZN_copline = my_copline;
        ZN_copline = *p;
    }
    return 1;
}

ZN_END_EXTERN_C

/* module3.cpp: the unit of Devel::ZPPort whose parser variables warn before
 * they fall back to the unit's own dummy record; also the exception test. */
#define ZPPORT_PARSER_MODE ZPPORT_PARSER_WARN
#include "zarn.h"
#include "zpport.h"
#include "zpport_units.h"

ZN_START_EXTERN_C

U32 Zarn_zpport_get_signals_3(void) { return ZN_signals; }

void Zarn_zpport_newCONSTSUB_3(void)
{
    Zarn_newCONSTSUB(Zarn_gv_stashpv("Devel::ZPPort", 0), "test_value_3", Zarn_newSViv(3));
}

static int S_nonnull(const volatile void *p) { return p != NULL; }

int Zarn_zpport_dummy_parser_warning(void)
{
    char *volatile my_bufptr = ZN_bufptr;
    char **p = &ZN_bufptr;
    ZN_bufptr = my_bufptr;
    ZN_bufptr = *p;
    return S_nonnull(&ZN_bufptr);
}

static void S_throws_exception(int throw_e)
{
    if (throw_e)
        Zarn_croak("boo\n");
}

int Zarn_zpport_exception(int throw_e)
{
    /* created when missing: the catch is recorded whatever the caller did */
    SV *caught = Zarn_get_sv("Devel::ZPPort::exception_caught", GV_ADD | GV_ADDMULTI);
    dJMPENV;
    int rc;

    JMPENV_PUSH(rc);
    if (rc == 0) {
        S_throws_exception(throw_e);
        JMPENV_POP;
        Zarn_sv_setiv(caught, 0);
        return 42;
    }
    JMPENV_POP;
    Zarn_sv_setiv(caught, 1);
    JMPENV_JUMP(rc);
    return 0;   /* not reached */
}

ZN_END_EXTERN_C

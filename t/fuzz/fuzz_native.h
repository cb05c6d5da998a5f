// A fuzz target that calls a module's native subs directly, without a
// program: one booted interpreter in the C locale with UTF-8 characters and
// UTC time, a stand-in calling op whose context the input chooses, an input
// reader, and a call that catches croaks and drops what the sub left.
#ifndef FUZZ_NATIVE_H
#define FUZZ_NATIVE_H

#include <locale.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>

#include "../unit/test_foundation_support.h"

struct FzInput {
    const uint8_t *p, *end;
    uint8_t byte() { return p < end ? *p++ : 0; }
    bool more() const { return p < end; }
    int32_t i32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v = (v << 8) | byte();
        return (int32_t)v;
    }
    // a string of up to MAX bytes taken from the input
    SV *text(size_t max)
    {
        size_t n = byte() % (max + 1);
        if (n > (size_t)(end - p))
            n = (size_t)(end - p);
        SV *const sv = Zarn_newSVpvn((const char *)p, n);
        p += n;
        return sv;
    }
    // the same without the NUL after it: a value's buffer need not have one,
    // and a reader that looks for it runs off the allocation
    SV *unended_text(size_t max)
    {
        SV *const sv = text(max);
        SvPVX(sv)[SvCUR(sv)] = 'x';
        return sv;
    }
};

// the op a native sub asks for its context
static OP fz_op;

static void fz_native_boot(void)
{
    static bool ready;
    if (ready)
        return;
    zn_boot();
    setlocale(LC_ALL, "C.utf8");
    setenv("TZ", "UTC", 1);
    tzset();
    ZN_op = &fz_op;
    ready = true;
}

// list context when the high bit of the selector byte is set
static void fz_want_from(uint8_t selector)
{
    fz_op.op_flags = (selector & 0x80) ? OPf_WANT_LIST : OPf_WANT_SCALAR;
}

// Calls FN under alias IX with the N arguments, which it frees; RESULTS
// sees what a sub that returned left on the stack.  Returns their number,
// or -1 after a croak.
template <typename F>
static int fz_call(XSUBADDR_t fn, I32 ix, SV **args, int n, F results)
{
    static CV *cv;
    if (!cv)
        cv = (CV *)Zarn_newSV_type(SVt_PVCV);
    CvXSUBANY(cv).any_i32 = ix;
    ENTER;
    SAVETMPS;
    {
        dSP;
        PUSHMARK(SP);
        EXTEND(SP, n);
        for (int i = 0; i < n; i++)
            PUSHs(Zarn_sv_2mortal(args[i]));
        PUTBACK;
    }
    SV **const base = ZN_stack_sp - n;
    const I32 mark = (I32)(ZN_markstack_ptr - ZN_markstack);
    int got = -1;
    if (zn_catch([&] { fn(cv); }) == 0) {
        got = (int)(ZN_stack_sp - base);
        results(base + 1, got);
    }
    ZN_stack_sp = base;
    ZN_markstack_ptr = ZN_markstack + mark - 1;
    FREETMPS;
    LEAVE;
    return got;
}

static int fz_call(XSUBADDR_t fn, I32 ix, SV **args, int n)
{
    return fz_call(fn, ix, args, n, [](SV **, int) {});
}

#endif

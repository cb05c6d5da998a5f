/* termios.cpp: POSIX::Termios, a terminal attribute record. */
#include "posix.h"
#include <termios.h>

// Lets scripts hold a struct termios, read it from a terminal, edit it and write it back. The
// field getters and setters work on the record alone; just getattr and setattr touch a descriptor.
// A new record starts cleared, so the usual order is getattr, edits, then setattr, which keeps the
// settings not being changed. Getters, flag setters and speed setters share bodies that pick the
// field by alias number.
#define TERMIOS_ARG(func) \
    ((struct termios *)posix_obj_arg(&posix_termios, ST(0), func, "termios_ref"))

static void XS_POSIX__Termios_new(CV *cv)
{
    dXSARGS;
    if (items >= 1)
        (void)SvPV_nolen(ST(0));
    SV *const rv = Zarn_sv_newmortal();
    (void)posix_obj_setref(&posix_termios, rv);   /* cleared when allocated */
    ST(0) = rv;
    XSRETURN(1);
}

static void XS_POSIX__Termios_DESTROY(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "termios_ref");
    posix_obj_destroy(&posix_termios, ST(0), "POSIX::Termios::DESTROY", "termios_ref");
    XSRETURN_EMPTY;
}

static void XS_POSIX__Termios_getattr(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "termios_ref, fd = 0");
    const int fd = items > 1 ? (int)SvIV(ST(1)) : 0;
    struct termios *const t = TERMIOS_ARG("POSIX::Termios::getattr");
    XSRETURN_SYSRET(tcgetattr(fd, t));
}

static void XS_POSIX__Termios_setattr(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 3)
        Zarn_croak_xs_usage(cv, "termios_ref, fd = 0, optional_actions = 0");
    const int fd = items > 1 ? (int)SvIV(ST(1)) : 0;
    const int act = items > 2 ? (int)SvIV(ST(2)) : 0;
    struct termios *const t = TERMIOS_ARG("POSIX::Termios::setattr");
    // tcsetattr reports success if it could make any of the requested changes, so a caller needing
    // all of them has to read the attributes back and compare.
    XSRETURN_SYSRET(tcsetattr(fd, act, t));
}

/* getispeed, getospeed, getiflag, getoflag, getcflag, getlflag (0..5) */
static const char *const S_getters[] = {
    "POSIX::Termios::getispeed", "POSIX::Termios::getospeed", "POSIX::Termios::getiflag",
    "POSIX::Termios::getoflag", "POSIX::Termios::getcflag", "POSIX::Termios::getlflag",
};

static void XS_POSIX__Termios_get(CV *cv)
{
    dXSARGS;
    dXSI32;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "termios_ref");
    // ix indexes S_getters on the next step, so it is checked against the table's range of 0 to 5
    // first.
    if (ix < 0 || ix > 5)
        Zarn_croak("Illegal alias %d for POSIX::Termios::get*", (int)ix);
    struct termios *const t = TERMIOS_ARG(S_getters[ix]);
    IV v;
    switch (ix) {
    // Speeds are speed_t codes such as B9600, which need not equal the baud rate as a number.
    case 0: v = (IV)cfgetispeed(t); break;
    case 1: v = (IV)cfgetospeed(t); break;
    // Going through I32 makes a flag word with its top bit set come out negative: 0x80000000 is
    // returned as -2147483648.
    case 2: v = (IV)(I32)t->c_iflag; break;
    case 3: v = (IV)(I32)t->c_oflag; break;
    case 4: v = (IV)(I32)t->c_cflag; break;
    default: v = (IV)(I32)t->c_lflag; break;
    }
    dXSTARG;
    XSprePUSH;
    PUSHi(v);
    XSRETURN(1);
}

/* setispeed, setospeed (0, 1) */
static void XS_POSIX__Termios_setspeed(CV *cv)
{
    dXSARGS;
    dXSI32;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "termios_ref, speed");
    const speed_t speed = (speed_t)SvIV(ST(1));
    struct termios *const t = TERMIOS_ARG(ix ? "POSIX::Termios::setospeed"
                                             : "POSIX::Termios::setispeed");
    // Changes the record only; the line keeps its speed until setattr is called.
    XSRETURN_SYSRET(ix ? cfsetospeed(t, speed) : cfsetispeed(t, speed));
}

/* setiflag, setoflag, setcflag, setlflag (0..3) */
static const char *const S_setters[][2] = {
    {"POSIX::Termios::setiflag", "termios_ref, iflag"},
    {"POSIX::Termios::setoflag", "termios_ref, oflag"},
    {"POSIX::Termios::setcflag", "termios_ref, cflag"},
    {"POSIX::Termios::setlflag", "termios_ref, lflag"},
};

static void XS_POSIX__Termios_setflag(CV *cv)
{
    dXSARGS;
    dXSI32;
    // Checked before the argument count because the usage message itself is read from
    // S_setters[ix].
    if (ix < 0 || ix > 3)
        Zarn_croak("Illegal alias %d for POSIX::Termios::set*", (int)ix);
    if (items != 2)
        Zarn_croak_xs_usage(cv, S_setters[ix][1]);
    const tcflag_t v = (tcflag_t)posix_word(ST(1));
    struct termios *const t = TERMIOS_ARG(S_setters[ix][0]);
    switch (ix) {
    case 0: t->c_iflag = v; break;
    case 1: t->c_oflag = v; break;
    case 2: t->c_cflag = v; break;
    default: t->c_lflag = v; break;
    }
    XSRETURN_EMPTY;
}

static void XS_POSIX__Termios_getcc(CV *cv)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "termios_ref, ccix");
    // Read as unsigned so that one comparison covers both ends: -1 becomes a huge value and fails
    // the NCCS test. Where NCCS is 32, 31 is the last index accepted.
    const UV ccix = SvUV(ST(1));
    struct termios *const t = TERMIOS_ARG("POSIX::Termios::getcc");
    if (ccix >= NCCS)
        Zarn_croak("Bad getcc subscript");
    dXSTARG;
    XSprePUSH;
    PUSHi((IV)t->c_cc[ccix]);
    XSRETURN(1);
}

static void XS_POSIX__Termios_setcc(CV *cv)
{
    dXSARGS;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "termios_ref, ccix, cc");
    const UV ccix = SvUV(ST(1));
    const IV cc = SvIV(ST(2));
    struct termios *const t = TERMIOS_ARG("POSIX::Termios::setcc");
    if (ccix >= NCCS)
        Zarn_croak("Bad setcc subscript");
    // The cast keeps only what cc_t can hold; with an 8-bit cc_t, 300 is stored as 44.
    t->c_cc[ccix] = (cc_t)cc;
    XSRETURN_EMPTY;
}

void posix_boot_termios(const char *file)
{
    Zarn_newXS("POSIX::Termios::new", XS_POSIX__Termios_new, file);
    Zarn_newXS("POSIX::Termios::DESTROY", XS_POSIX__Termios_DESTROY, file);
    Zarn_newXS("POSIX::Termios::getattr", XS_POSIX__Termios_getattr, file);
    Zarn_newXS("POSIX::Termios::setattr", XS_POSIX__Termios_setattr, file);
    // The position in S_getters becomes ix, so the table, the switch and this count must stay in
    // step: entry 2 is getiflag and case 2 reads c_iflag. A new getter also needs the range check
    // widened.
    for (int i = 0; i < 6; i++)
        Zarn_newXS_alias(S_getters[i], XS_POSIX__Termios_get, file, NULL, i);
    Zarn_newXS_alias("POSIX::Termios::setispeed", XS_POSIX__Termios_setspeed, file, NULL, 0);
    Zarn_newXS_alias("POSIX::Termios::setospeed", XS_POSIX__Termios_setspeed, file, NULL, 1);
    // The same pairing holds between S_setters and the switch in XS_POSIX__Termios_setflag.
    for (int i = 0; i < 4; i++)
        Zarn_newXS_alias(S_setters[i][0], XS_POSIX__Termios_setflag, file, NULL, i);
    Zarn_newXS("POSIX::Termios::getcc", XS_POSIX__Termios_getcc, file);
    Zarn_newXS("POSIX::Termios::setcc", XS_POSIX__Termios_setcc, file);
}

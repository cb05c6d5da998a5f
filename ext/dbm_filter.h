/* dbm_filter.h: the DBM filters that every tied-database class offers:
 * four optional subs per tie object that rewrite keys and values through
 * $_ on their way into the database (store filters, which work on a copy)
 * and out of it (fetch filters, which work on the result).
 *
 * A record embeds DBM_FILTER_FIELDS; the methods call dbm_set_filter and
 * the conversions call dbm_run_filter.  Header-only and static, so each
 * module has its own copy.
 */
#ifndef ZARN_DBM_FILTER_H
#define ZARN_DBM_FILTER_H

#include "zarn.h"

ZN_START_EXTERN_C

#define DBM_FILTER_FIELDS    \
    SV *filter_fetch_key;    \
    SV *filter_store_key;    \
    SV *filter_fetch_value;  \
    SV *filter_store_value;  \
    int filtering

/* Installs CODE in *SLOT, or empties the slot when CODE is a literal undef;
 * returns the filter that was there (a new temporary) or undef. */
static SV *dbm_set_filter(SV **slot, SV *code)
{
    SV *const old = *slot ? Zarn_sv_mortalcopy(*slot) : &ZN_sv_undef;
    if (code == &ZN_sv_undef) {
        if (*slot) {
            SvREFCNT_dec(*slot);
            *slot = NULL;
        }
    }
    else if (*slot) {
        Zarn_sv_setsv_flags(*slot, code, SV_GMAGIC);
    }
    else {
        *slot = Zarn_newSVsv(code);
    }
    return old;
}

/* Runs the filter in *SLOT (named NAME in messages) over VALUE through $_.
 * A store filter gets a copy, so the program's own scalar stays as it
 * was; the result is the scalar to use.  A filter of the same object
 * running already croaks. */
static SV *dbm_run_filter(SV **slot, int *filtering, const char *name, SV *value, bool store)
{
    if (!*slot)
        return value;
    if (*filtering)
        Zarn_croak("recursion detected in %s", name);
    /* made temporary before the floor is raised: it outlives the filter's
     * temporaries, and a filter that dies leaves nothing behind */
    if (store)
        value = Zarn_sv_2mortal(Zarn_newSVsv(value));
    SV *const code = *slot;
    dSP;
    ENTER;
    SAVETMPS;
    /* the filter may replace itself while it runs */
    SvREFCNT_inc_simple_void_NN(code);
    SAVEFREESV(code);
    SAVEINT(*filtering);
    *filtering = 1;
    SAVESPTR(GvSVn(ZN_defgv));
    GvSV(ZN_defgv) = value;
    SvTEMP_off(value);
    PUSHMARK(sp);
    PUTBACK;
    (void)Zarn_call_sv(code, G_DISCARD);
    FREETMPS;
    LEAVE;
    return value;
}

ZN_END_EXTERN_C

#endif

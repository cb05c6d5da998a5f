/* SDBM_File.cpp: hashes tied to sdbm databases, with the DBM filters. */
#include "zarn.h"
#include "dbm_filter.h"
#include "sdbm/sdbm.h"

#include <errno.h>
#include <string.h>

// Ties script hashes to sdbm databases. TIEHASH opens the files and allocates a dbm_object, whose
// address travels as an integer inside the blessed scalar; later calls recover it, and DESTROY
// closes the database and frees it. Keys and values pass through optional store filters on the way
// in and fetch filters on the way out. The position of a key walk lives in the sdbm handle, so
// FIRSTKEY has to come before NEXTKEY.
ZN_START_EXTERN_C

typedef struct {
    // Owned by this object and closed in DESTROY.
    sdbm_handle *dbp;
    DBM_FILTER_FIELDS;
} dbm_object;

static const char CLASS[] = "SDBM_File";

static dbm_object *db_arg(SV *arg, const char *func)
{
    return INT2PTR(dbm_object *, Zarn_xs_object_iv(arg, CLASS, func, "db"));
}

/* a key on its way in: the store-key filter, then its bytes */
static sdbm_datum key_in(dbm_object *db, SV *sv)
{
    // The filter may hand back a different scalar, so the bytes below must come from its result
    // and not from the argument.
    sv = dbm_run_filter(&db->filter_store_key, &db->filtering, "filter_store_key", sv, true);
    STRLEN len;
    sdbm_datum d;
    // The datum borrows the scalar's buffer without copying, so it is valid only while that scalar
    // lives unchanged.
    d.dptr = SvPVbyte(sv, len);
    d.dsize = (int)len;
    return d;
}

static sdbm_datum value_in(dbm_object *db, SV *sv)
{
    sv = dbm_run_filter(&db->filter_store_value, &db->filtering, "filter_store_value", sv, true);
    sdbm_datum d;
    // An undefined value is stored with length 0. It comes back as a defined empty string, because
    // sdbm_fetch returns a non-null pointer for any pair it finds.
    if (SvOK(sv)) {
        STRLEN len;
        d.dptr = SvPVbyte(sv, len);
        d.dsize = (int)len;
    }
    else {
        d.dptr = (char *)"";
        d.dsize = 0;
    }
    return d;
}

static SV *datum_out(dbm_object *db, sdbm_datum d, bool is_key)
{
    SV *const sv = Zarn_sv_newmortal();
    // A null pointer means nothing was found and leaves the scalar undefined. Otherwise the bytes
    // are copied out of the handle's page buffer, which the next page load overwrites, before a
    // filter gets to run.
    if (d.dptr)
        Zarn_sv_setpvn(sv, d.dptr, (STRLEN)d.dsize);
    if (is_key)
        return dbm_run_filter(&db->filter_fetch_key, &db->filtering, "filter_fetch_key", sv, false);
    return dbm_run_filter(&db->filter_fetch_value, &db->filtering, "filter_fetch_value", sv, false);
}

static void return_iv(CV *cv, I32 ax, IV v)
{
    (void)cv;
    SV **sp;
    dXSTARG;
    // Starts one slot below the first argument because PUSHi advances before writing: with ax 5,
    // sp begins at slot 4 and the value lands in slot 5, which is ST(0).
    sp = ZN_stack_base + ax - 1;
    PUSHi(v);
    ZN_stack_sp = sp;
}

XS_EXTERN(XS_SDBM_File_TIEHASH)
{
    dXSARGS;
    if (items != 4)
        Zarn_croak_xs_usage(cv, "dbtype, filename, flags, mode");
    const char *const dbtype = SvPV_nolen(ST(0));
    const char *const filename = SvPV_nolen(ST(1));
    const int flags = (int)SvIV(ST(2));
    const int mode = (int)SvIV(ST(3));
    // sdbm_open appends .dir and .pag to the name. If it fails, the script gets undef and errno
    // still tells why.
    sdbm_handle *const h = sdbm_open(filename, flags, mode);
    SV *result = &ZN_sv_undef;
    if (h) {
        dbm_object *db = (dbm_object *)Zarn_safesysmalloc(sizeof *db);
        // Zeroing leaves all four filters null, meaning none installed, and the filtering flag
        // off.
        memset(db, 0, sizeof *db);
        db->dbp = h;
        // Blesses into the class name the caller passed, so a subclass gets objects of its own
        // class.
        result = Zarn_sv_setref_pv(Zarn_sv_newmortal(), dbtype, db);
    }
    ST(0) = result;
    XSRETURN(1);
}

XS_EXTERN(XS_SDBM_File_DESTROY)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "db");
    if (!SvROK(ST(0)))
        Zarn_xs_croak_not_ref("SDBM_File::DESTROY", "db");
    dbm_object *const db = INT2PTR(dbm_object *, SvIV(SvRV(ST(0))));
    if (db) {
        sdbm_close(db->dbp);
        // The object holds a reference on each installed filter and gives it up here.
        if (db->filter_fetch_key)
            SvREFCNT_dec(db->filter_fetch_key);
        if (db->filter_store_key)
            SvREFCNT_dec(db->filter_store_key);
        if (db->filter_fetch_value)
            SvREFCNT_dec(db->filter_fetch_value);
        if (db->filter_store_value)
            SvREFCNT_dec(db->filter_store_value);
        Zarn_safesysfree(db);
        // Clearing the stored address makes a second DESTROY on the same scalar find null and do
        // nothing.
        Zarn_sv_setiv(SvRV(ST(0)), 0);
    }
    XSRETURN_EMPTY;
}

XS_EXTERN(XS_SDBM_File_FETCH)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "db, key");
    dbm_object *const db = db_arg(ST(0), "SDBM_File::FETCH");
    const sdbm_datum key = key_in(db, ST(1));
    const sdbm_datum val = sdbm_fetch(db->dbp, key);
    ST(0) = datum_out(db, val, false);
    XSRETURN(1);
}

XS_EXTERN(XS_SDBM_File_STORE)
{
    dXSARGS;
    if (items < 3 || items > 4)
        Zarn_croak_xs_usage(cv, "db, key, value, flags = DBM_REPLACE");
    dbm_object *const db = db_arg(ST(0), "SDBM_File::STORE");
    const sdbm_datum key = key_in(db, ST(1));
    const sdbm_datum val = value_in(db, ST(2));
    const int flags = items > 3 ? (int)SvIV(ST(3)) : DBM_REPLACE;
    const int r = sdbm_store(db->dbp, key, val, flags);
    // errno is saved at once, since later calls could change it before it is reported.
    const int err = errno;
    return_iv(cv, ax, r);
    // -1 is a failure, with EPERM for a handle opened read-only. 1 means the key already existed
    // and flags was not DBM_REPLACE, so a refused insert croaks as well.
    if (r) {
        if (r < 0 && err == EPERM)
            Zarn_croak("No write permission to sdbm file");
        Zarn_croak("sdbm store returned %d, errno %d, key \"%s\"", r, err, key.dptr);
    }
    XSRETURN(1);
}

XS_EXTERN(XS_SDBM_File_DELETE)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "db, key");
    dbm_object *const db = db_arg(ST(0), "SDBM_File::DELETE");
    const sdbm_datum key = key_in(db, ST(1));
    // The script receives the status and not the removed value: 0 when the pair was deleted, -1
    // when the key was absent or the operation failed.
    return_iv(cv, ax, sdbm_delete(db->dbp, key));
    XSRETURN(1);
}

XS_EXTERN(XS_SDBM_File_EXISTS)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "db, key");
    dbm_object *const db = db_arg(ST(0), "SDBM_File::EXISTS");
    const sdbm_datum key = key_in(db, ST(1));
    return_iv(cv, ax, sdbm_exists(db->dbp, key));
    XSRETURN(1);
}

XS_EXTERN(XS_SDBM_File_FIRSTKEY)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "db");
    dbm_object *const db = db_arg(ST(0), "SDBM_File::FIRSTKEY");
    ST(0) = datum_out(db, sdbm_firstkey(db->dbp), true);
    XSRETURN(1);
}

XS_EXTERN(XS_SDBM_File_NEXTKEY)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "db, key");
    dbm_object *const db = db_arg(ST(0), "SDBM_File::NEXTKEY");
    (void)key_in(db, ST(1));
    ST(0) = datum_out(db, sdbm_nextkey(db->dbp), true);
    XSRETURN(1);
}

XS_EXTERN(XS_SDBM_File_error)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "db");
    dbm_object *const db = db_arg(ST(0), "SDBM_File::error");
    // Successful operations do not reset this bit, so it stays set until clearerr.
    return_iv(cv, ax, db->dbp->state_flags & SDBM_IOERR);
    XSRETURN(1);
}

XS_EXTERN(XS_SDBM_File_clearerr)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "db");
    dbm_object *const db = db_arg(ST(0), "SDBM_File::clearerr");
    // Only the error bit is dropped. A read-only handle keeps SDBM_RDONLY, still refuses stores,
    // and makes the value returned below nonzero.
    db->dbp->state_flags &= ~SDBM_IOERR;
    return_iv(cv, ax, db->dbp->state_flags);
    XSRETURN(1);
}

// slot names the struct field, the C function and the script method at once, so each use below
// must match a field supplied by DBM_FILTER_FIELDS.
#define FILTER_XS(slot)                                                   \
    XS_EXTERN(XS_SDBM_File_##slot)                                        \
    {                                                                     \
        dXSARGS;                                                          \
        if (items != 2)                                                   \
            Zarn_croak_xs_usage(cv, "db, code");                          \
        dbm_object *const db = db_arg(ST(0), "SDBM_File::" #slot);        \
        ST(0) = dbm_set_filter(&db->slot, ST(1));                         \
        XSRETURN(1);                                                      \
    }

FILTER_XS(filter_fetch_key)
FILTER_XS(filter_store_key)
FILTER_XS(filter_fetch_value)
FILTER_XS(filter_store_value)

void boot_SDBM_File(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "SDBM_File";
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "1.06", 4);
// One token forms both the script name and the C function name, so the two have to be spelled
// alike.
#define NEWXS(m) (void)Zarn_newXS("SDBM_File::" #m, XS_SDBM_File_##m, file)
    NEWXS(TIEHASH); NEWXS(DESTROY); NEWXS(FETCH); NEWXS(STORE); NEWXS(DELETE);
    NEWXS(EXISTS); NEWXS(FIRSTKEY); NEWXS(NEXTKEY); NEWXS(error); NEWXS(clearerr);
    NEWXS(filter_fetch_key); NEWXS(filter_store_key); NEWXS(filter_fetch_value);
    NEWXS(filter_store_value);
#undef NEWXS
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

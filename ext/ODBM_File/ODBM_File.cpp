/* ODBM_File.cpp: a hash tied to the old dbm interface (gdbm's
 * compatibility library here), with the DBM filters.  That interface keeps
 * one database per process, so one tie at a time. */
#include "zarn.h"
#include "dbm_filter.h"

#include "odbm_shim.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

// Implements the tie methods over the process-wide dbm database. TIEHASH creates the files if
// asked, opens them and returns an object holding the address of a dbm_object; the other methods
// turn that address back into a pointer. Keys and values pass through the store filters on the way
// in and the fetch filters on the way out, with the shim making the library calls in between.
// odbm_open_count ties TIEHASH to DESTROY: a second tie is refused until DESTROY has closed the
// first.
ZN_START_EXTERN_C

typedef struct {
    void *dbp;      /* non-null when dbminit succeeded */
    DBM_FILTER_FIELDS;
} dbm_object;

static const char CLASS[] = "ODBM_File";

/* open ODBM_File databases: 0 or 1 */
static int odbm_open_count;

// In this file datum is the shim's pair of pointer and length. The dbm type of the same name is
// seen only inside the shim.
typedef odbm_bytes datum;

// The object holds the address as an integer, put there by TIEHASH with PTR2IV.
static dbm_object *db_arg(SV *arg, const char *func)
{
    return INT2PTR(dbm_object *, Zarn_xs_object_iv(arg, CLASS, func, "db"));
}

/* gdbm refuses a datum without a pointer, even an empty one */
static datum bytes_of(SV *sv)
{
    STRLEN len;
    datum d;
    // The datum borrows the scalar's buffer, so the scalar must stay alive and unchanged until the
    // library call is over.
    d.ptr = SvPVbyte(sv, len);
    if (!d.ptr)
        d.ptr = (char *)"";
    d.len = (int)len;
    return d;
}

static datum key_in(dbm_object *db, SV *sv)
{
    return bytes_of(dbm_run_filter(&db->filter_store_key, &db->filtering, "filter_store_key", sv, true));
}

static datum value_in(dbm_object *db, SV *sv)
{
    sv = dbm_run_filter(&db->filter_store_value, &db->filtering, "filter_store_value", sv, true);
    // An undefined value, whether given or left by the filter, is stored as an empty one. Keys
    // have no such case and go straight to bytes_of.
    if (!SvOK(sv)) {
        datum d;
        d.ptr = (char *)"";
        d.len = 0;
        return d;
    }
    return bytes_of(sv);
}

static SV *datum_out(dbm_object *db, datum d, bool is_key)
{
    SV *const sv = Zarn_sv_newmortal();
    // The bytes are copied because a dbm result lies in storage owned by the library. With a null
    // pointer the scalar stays undefined, and the fetch filter still runs on it.
    if (d.ptr)
        Zarn_sv_setpvn(sv, d.ptr, (STRLEN)d.len);
    if (is_key)
        return dbm_run_filter(&db->filter_fetch_key, &db->filtering, "filter_fetch_key", sv, false);
    return dbm_run_filter(&db->filter_fetch_value, &db->filtering, "filter_fetch_value", sv, false);
}

static void return_iv(I32 ax, IV v)
{
    SV **sp;
    dXSTARG;
    // Set one below ST(0), so that PUSHi lands exactly in ST(0), where XSRETURN(1) expects the
    // result.
    sp = ZN_stack_base + ax - 1;
    PUSHi(v);
    ZN_stack_sp = sp;
}

/* Creates an empty file NAME with MODE, or croaks naming FILENAME. */
static void create_empty(const char *name, int mode, const char *filename)
{
    int fd;
    // A negative mode is refused before creat is tried, so no file is left behind for it.
    if (mode < 0 || (fd = creat(name, (mode_t)mode)) < 0 || close(fd) < 0)
        Zarn_croak("ODBM_File: Can't create %s", filename);
}

XS_EXTERN(XS_ODBM_File_TIEHASH)
{
    dXSARGS;
    if (items != 4)
        Zarn_croak_xs_usage(cv, "dbtype, filename, flags, mode");
    const char *const dbtype = SvPV_nolen(ST(0));
    char *const filename = SvPV_nolen(ST(1));
    const int flags = (int)SvIV(ST(2));
    const int mode = (int)SvIV(ST(3));
    // Tested before the buffer, the files or the object exist, so a refused tie changes nothing.
    if (odbm_open_count)
        Zarn_croak("Old dbm can only open one database");
    const size_t n = strlen(filename);
    char *tmpbuf;
    // Room for a four-character suffix and its NUL. For "foo", n is 3 and the 8 bytes hold
    // "foo.dir" with its terminator, which the five-byte copies bring along.
    Newx(tmpbuf, n + 5, char);
    // The scope frees the buffer, including when one of the croaks below leaves the function.
    SAVEFREEPV(tmpbuf);
    memcpy(tmpbuf, filename, n);
    memcpy(tmpbuf + n, ".dir", 5);
    // Only the .dir file is looked for; its absence counts as a missing database.
    if (stat(tmpbuf, &ZN_statbuf) < 0) {
        if (flags & O_CREAT) {
            create_empty(tmpbuf, mode, filename);
            // Same length as ".dir", so it overwrites the suffix in place. creat empties an
            // existing file, so a .pag left without its .dir starts afresh.
            memcpy(tmpbuf + n, ".pag", 5);
            create_empty(tmpbuf, mode, filename);
        }
        else {
            Zarn_croak("ODBM_FILE: Can't open %s", filename);
        }
    }
    // Gives dbp a non-null address to hold; nothing is stored in it.
    static char marker;
    dbm_object *db = (dbm_object *)Zarn_safesysmalloc(sizeof *db);
    // Clears the four filter slots, which DESTROY tests before releasing them.
    memset(db, 0, sizeof *db);
    db->dbp = odbm_init(filename) >= 0 ? &marker : NULL;
    // Set whatever odbm_init returned, because an object is made either way and its DESTROY lowers
    // the count again.
    odbm_open_count = 1;
    ST(0) = Zarn_sv_setref_iv(Zarn_sv_newmortal(), dbtype, PTR2IV(db));
    XSRETURN(1);
}

XS_EXTERN(XS_ODBM_File_DESTROY)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "db");
    if (!SvROK(ST(0)))
        Zarn_xs_croak_not_ref("ODBM_File::DESTROY", "db");
    // Read directly rather than through db_arg, because 0 is a valid state here: it marks an
    // object that has already been destroyed.
    dbm_object *const db = INT2PTR(dbm_object *, SvIV(SvRV(ST(0))));
    if (db) {
        odbm_open_count--;
        (void)odbm_close();
        if (db->filter_fetch_key)
            SvREFCNT_dec(db->filter_fetch_key);
        if (db->filter_store_key)
            SvREFCNT_dec(db->filter_store_key);
        if (db->filter_fetch_value)
            SvREFCNT_dec(db->filter_fetch_value);
        if (db->filter_store_value)
            SvREFCNT_dec(db->filter_store_value);
        Zarn_safesysfree(db);
        // With the address cleared, a second DESTROY finds 0 and does not close or free again.
        Zarn_sv_setiv(SvRV(ST(0)), 0);
    }
    XSRETURN_EMPTY;
}

XS_EXTERN(XS_ODBM_File_FETCH)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "db, key");
    dbm_object *const db = db_arg(ST(0), "ODBM_File::FETCH");
    const datum key = key_in(db, ST(1));
    // An absent key comes back as a null pointer, which datum_out turns into undef before the
    // value filter sees it.
    ST(0) = datum_out(db, odbm_fetch(key), false);
    XSRETURN(1);
}

XS_EXTERN(XS_ODBM_File_STORE)
{
    dXSARGS;
    if (items < 3 || items > 4)
        Zarn_croak_xs_usage(cv, "db, key, value, flags = DBM_REPLACE");
    dbm_object *const db = db_arg(ST(0), "ODBM_File::STORE");
    const datum key = key_in(db, ST(1));
    const datum val = value_in(db, ST(2));
    const int flags = items > 3 ? (int)SvIV(ST(3)) : 1;   /* DBM_REPLACE, read only */
    // Cleared so that a value found after the store comes from the store itself.
    errno = 0;
    (void)flags;
    const int r = odbm_store(key, val);
    // Saved at once, because later calls may change errno before it is reported.
    const int err = errno;
    return_iv(ax, r);
    if (r) {
        if (r < 0 && err == EPERM)
            Zarn_croak("No write permission to odbm file");
        Zarn_croak("odbm store returned %d, errno %d, key \"%s\"", r, err, key.ptr);
    }
    XSRETURN(1);
}

XS_EXTERN(XS_ODBM_File_DELETE)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "db, key");
    dbm_object *const db = db_arg(ST(0), "ODBM_File::DELETE");
    const datum key = key_in(db, ST(1));
    // The library's status is handed to the caller as it is; unlike STORE, a failure does not
    // croak.
    return_iv(ax, odbm_delete(key));
    XSRETURN(1);
}

XS_EXTERN(XS_ODBM_File_FIRSTKEY)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "db");
    dbm_object *const db = db_arg(ST(0), "ODBM_File::FIRSTKEY");
    ST(0) = datum_out(db, odbm_firstkey(), true);
    XSRETURN(1);
}

XS_EXTERN(XS_ODBM_File_NEXTKEY)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "db, key");
    dbm_object *const db = db_arg(ST(0), "ODBM_File::NEXTKEY");
    // The caller holds the key as the fetch filter left it, so the store filter must turn it back
    // into its stored form. If that filter appends a NUL, "a" has to become "a\0" again for dbm to
    // find its place.
    const datum key = key_in(db, ST(1));
    ST(0) = datum_out(db, odbm_nextkey(key), true);
    XSRETURN(1);
}

// Defines the setter for one filter. The slot name serves as the sub's name, its name in messages
// and the struct field, so the three must stay the same.
#define FILTER_XS(slot)                                                   \
    XS_EXTERN(XS_ODBM_File_##slot)                                        \
    {                                                                     \
        dXSARGS;                                                          \
        if (items != 2)                                                   \
            Zarn_croak_xs_usage(cv, "db, code");                          \
        dbm_object *const db = db_arg(ST(0), "ODBM_File::" #slot);        \
        ST(0) = dbm_set_filter(&db->slot, ST(1));                         \
        XSRETURN(1);                                                      \
    }

FILTER_XS(filter_fetch_key)
FILTER_XS(filter_store_key)
FILTER_XS(filter_fetch_value)
FILTER_XS(filter_store_value)

void boot_ODBM_File(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "ODBM_File";
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "1.07", 4);
// Builds both the Perl name and the C function name from the method's name.
#define NEWXS(m) (void)Zarn_newXS("ODBM_File::" #m, XS_ODBM_File_##m, file)
    NEWXS(TIEHASH); NEWXS(DESTROY); NEWXS(FETCH); NEWXS(STORE); NEWXS(DELETE);
    NEWXS(FIRSTKEY); NEWXS(NEXTKEY);
    NEWXS(filter_fetch_key); NEWXS(filter_store_key); NEWXS(filter_fetch_value);
    NEWXS(filter_store_value);
#undef NEWXS
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

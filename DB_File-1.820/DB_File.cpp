/* DB_File.cpp: hashes and arrays tied to Berkeley DB hash, B-tree and
 * record-number databases, with the program's compare, prefix and hash
 * subs and the DBM filters.
 *
 * No croak may unwind through Berkeley DB's frames: the callbacks call
 * the program under an eval, answer neutrally when it fails, and the
 * method raises the kept message once the library call has returned.
 */
#include "zarn.h"
#include "dbm_filter.h"

#include <db.h>
#include <fcntl.h>

// Gives the program native methods over one Berkeley DB handle per tie: a method turns its scalars
// into DBTs, makes library calls, raises any kept callback failure and turns the outcome back into
// scalars or a status. DoTie_ must come first, since it builds the record that the other methods
// unwrap from the object, and DESTROY closes the handle and frees that record. Two file-wide
// variables, current_db and recno_key, carry state between a method and the library, so methods
// set them just before use. Each record also has one cursor, shared by iteration, length, pop,
// shift, unshift and seq, and any of these can move it.
ZN_START_EXTERN_C

typedef struct {
    // Chosen from the info object when opening, DB_HASH without one. The conversions branch on it:
    // DB_RECNO keys are record numbers, the other types use byte strings.
    DBTYPE type;
    // Null after a failed open, which is how DoTie_ learns of the failure. The record owns the
    // handle.
    DB *dbp;
    // Owned copy of the program's sub, or null when the library's own ordering applies. The flag
    // after each sub is true while that sub runs and is what detects recursion.
    SV *compare;
    bool in_compare;
    SV *prefix;
    bool in_prefix;
    SV *hash;
    bool in_hash;
    // Set by the first callback failure and never cleared, even once the error has been raised.
    // DESTROY reads it to decide whether cached changes may reach the file.
    bool aborted;
    // True when the database itself has no file name. A record-number tie can have a source text
    // file and still count as in memory; fd then answers -1.
    int in_memory;
    // The one long-lived cursor, opened right after the database and closed before it. Its
    // position is the iteration state.
    DBC *cursor;
    SV *error;              /* a callback's failure, raised after the call */
    DBM_FILTER_FIELDS;
} db_file_object;

typedef db_file_object *DB_File;

// The compare, prefix and hash callbacks find their record through this variable. A method that
// works on a tie must set it before its first library call, or the callbacks would run another
// tie's subs.
static DB_File current_db;
// Storage that a record-number key's DBT points at. It holds one number at a time, so the next key
// conversion overwrites it.
static db_recno_t recno_key;

// Flag bit looked for in the flags of a record-number info object. It is not handed to the library
// there; it decides whether bval means a pad or a delimiter and whether reclen counts.
#define R_FIXEDLEN 0x8000
#define R_SETCURSOR (-100)

/* ---- callbacks ---- */

/* A failure inside a callback: kept for the method to raise. */
static void S_callback_failed(DB_File db, SV *msg)
{
    // Takes ownership of msg: it is either stored or released here. The first failure wins, since
    // later ones in the same library call tend to follow from it.
    db->aborted = TRUE;
    if (!db->error)
        db->error = msg;
    else
        SvREFCNT_dec(msg);
}

/* Runs CODE over one or two byte strings in scalar context under an eval;
 * FALSE (and the failure kept) unless it gave exactly one value. */
static bool S_call_cb(DB_File db, SV *code, bool *flag, const char *what, const char *count_what,
                      const void *a, size_t alen, const void *b, size_t blen, IV *result)
{
    // One library call may compare many keys. After a failure the remaining callbacks return at
    // once with the neutral answer and run no more of the program's code.
    if (db->error)
        return FALSE;
    // The sub is already running for this tie, so it must have used the same database from inside
    // itself. That is recorded as a failure instead of being entered again.
    if (*flag) {
        S_callback_failed(db, Zarn_newSVpvf("DB_File %s: recursion detected\n", what));
        return FALSE;
    }
    dSP;
    ENTER;
    SAVETMPS;
    // The sub may use another tie, whose methods set current_db. Saving it here makes LEAVE put
    // this tie back before the library goes on to its next callback; the recursion flag is
    // restored in the same way.
    SAVEVPTR(current_db);
    SAVEBOOL(*flag);
    *flag = TRUE;
    PUSHMARK(sp);
    EXTEND(sp, 2);
    // The sub gets mortal copies of the bytes, so it can change its arguments without touching the
    // library's pages. The hash callback passes a null b and therefore gives its sub one argument.
    PUSHs(Zarn_sv_2mortal(Zarn_newSVpvn((const char *)a, (STRLEN)alen)));
    if (b)
        PUSHs(Zarn_sv_2mortal(Zarn_newSVpvn((const char *)b, (STRLEN)blen)));
    PUTBACK;
    const I32 count = Zarn_call_sv(code, G_SCALAR | G_EVAL);
    SPAGAIN;
    bool ok = TRUE;
    SV *const err = GvSV(ZN_errgv);
    // Tested before the count, because a failed eval in scalar context can still leave a value on
    // the stack. The message is copied, as the error variable can be overwritten before the method
    // raises it.
    if (err && SvTRUE(err)) {
        S_callback_failed(db, Zarn_newSVsv(err));
        ok = FALSE;
        if (count > 0)
            sp -= count;
    } else if (count != 1) {
        S_callback_failed(db, Zarn_newSVpvf("DB_File %s: expected 1 return value from %s sub, got %d\n",
                                            what, count_what, (int)count));
        sp -= count;
        ok = FALSE;
    } else {
        SV *const rv = POPs;    /* SvIV reads its argument twice */
        *result = SvIV(rv);
    }
    // The result is already a plain integer at this point. FREETMPS may free the returned scalar,
    // so nothing may read it after this.
    PUTBACK;
    FREETMPS;
    LEAVE;
    return ok;
}

// Orders two keys through the program's sub. A failure answers 0, which the library takes as equal
// keys, so the outcome of the call means nothing until S_raise has run.
static int btree_compare(DB *dbp, const DBT *key1, const DBT *key2)
{
    (void)dbp;
    DB_File db = current_db;
    IV r = 0;
    if (!S_call_cb(db, db->compare, &db->in_compare, "btree_compare", "compare", key1->data,
                   key1->size, key2->data, key2->size, &r))
        return 0;
    // Reduced to a sign because IV can be wider than int: a result of 4294967296 cast to a 32-bit
    // int would become 0 and make different keys equal.
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Tells the library how many bytes of the second key are enough to tell it from the first. On
// failure the whole length of key2 is returned, which is always enough.
static size_t btree_prefix(DB *dbp, const DBT *key1, const DBT *key2)
{
    (void)dbp;
    DB_File db = current_db;
    IV r = 0;
    if (!S_call_cb(db, db->prefix, &db->in_prefix, "btree_prefix", "prefix", key1->data,
                   key1->size, key2->data, key2->size, &r))
        return key2->size;
    return (size_t)r;
}

static u_int32_t hash_cb(DB *dbp, const void *data, u_int32_t size)
{
    (void)dbp;
    DB_File db = current_db;
    IV r = 0;
    if (!S_call_cb(db, db->hash, &db->in_hash, "hash callback", "hash", data, size, NULL, 0, &r))
        return 0;
    // Keeps the low 32 bits, so a sub that returns -1 gives the hash 4294967295.
    return (u_int32_t)r;
}

// Puts the library's error text in the DB_File::Error variable, which boot_DB_File creates. The
// lookup does not create it, so without the variable the message is dropped.
static void db_errcall_cb(const DB_ENV *env, const char *prefix, const char *msg)
{
    (void)env;
    SV *const sv = Zarn_get_sv("DB_File::Error", 0);
    if (!sv)
        return;
    if (prefix)
        Zarn_sv_setpvf(sv, "%s: %s", prefix, msg);
    else
        Zarn_sv_setpv(sv, msg);
}

/* After a library call: the kept callback failure, raised now. */
static void S_raise(DB_File db)
{
    // Must follow a library call that can run callbacks, and come before its status or data is
    // used. The error is detached from the record before the croak, which does not return, so the
    // next method starts without it.
    SV *const e = db->error;
    if (!e)
        return;
    db->error = NULL;
    // The kept scalar goes into the error variable as it is, and the croak without a format raises
    // that. An exception object thrown by a callback thus reaches the program as an object, not as
    // text.
    Zarn_sv_setsv_flags(GvSV(ZN_errgv), e, 0);
    SvREFCNT_dec(e);
    Zarn_croak(NULL);
}

/* ---- opening ---- */

static void S_free_record(DB_File db)
{
    // Releases the subs, the filters and an error nobody raised, then the record itself. It does
    // not close the handle, so callers do that first, while the callbacks can still find their
    // subs.
    SV **const svs[] = {&db->hash, &db->compare, &db->prefix, &db->filter_fetch_key,
                        &db->filter_store_key, &db->filter_fetch_value,
                        &db->filter_store_value, &db->error};
    for (size_t i = 0; i < sizeof svs / sizeof svs[0]; i++)
        if (*svs[i]) {
            SvREFCNT_dec(*svs[i]);
            *svs[i] = NULL;
        }
    Safefree(db);
}

// These two run get magic and convert in one call, so a tied or otherwise magical setting is read
// once.
static UV S_uv(SV *sv) { return Zarn_sv_2uv_flags(sv, SV_GMAGIC); }
static IV S_iv(SV *sv) { return Zarn_sv_2iv_flags(sv, SV_GMAGIC); }

/* the record freed if a croak leaves opening half done */
static void S_unwind_free(void *p)
{
    // Runs whenever the scope opened in DoTie_ ends. On success ParseOpenInfo has already cleared
    // the pointer and nothing happens; after a croak it still holds the half-built record, which
    // is closed and freed here.
    DB_File db = *(DB_File *)p;
    if (!db)
        return;
    if (db->dbp)
        db->dbp->close(db->dbp, 0);
    S_free_record(db);
    *(DB_File *)p = NULL;
}

// Builds the record, applies the info object's settings to a new handle, then opens the database
// and its cursor. Library failures come back as a record whose dbp is null, while bad arguments
// croak and leave the cleanup to S_unwind_free.
static DB_File ParseOpenInfo(int isHASH, const char *name, int flags, int mode, SV *sv)
{
    // Static because the destructor reads it after this function has returned or been unwound,
    // when a local variable would no longer exist.
    static DB_File pending;
    DB_File db;
    Newxz(db, 1, db_file_object);
    db->type = DB_HASH;
    db->in_memory = name == NULL;
    current_db = db;
    pending = db;
    // Needs the caller's ENTER and LEAVE around this function. Everything below that can croak,
    // including magic on the settings, relies on this registration to release the record.
    SAVEDESTRUCTOR_X(S_unwind_free, &pending);

    if (db_create(&db->dbp, NULL, 0) != 0) {
        db->dbp = NULL;
        // Cleared so that LEAVE does not free the record, which DoTie_ still reads and then frees
        // itself. The successful path does the same at the end.
        pending = NULL;
        return db;
    }
    DB *const dbp = db->dbp;
    dbp->set_errcall(dbp, db_errcall_cb);
    const char *dbname = name;
    if (sv) {
        if (!SvROK(sv))
            Zarn_croak("type parameter is not a reference");
        /* the info classes keep their settings in the object a tied hash
         * hides; a plain hash holds them itself */
        HV *info = (HV *)SvRV(sv);
        if (SvTYPE(info) == SVt_PVHV && SvRMAGICAL(info)) {
            MAGIC *const mg = Zarn_mg_find((SV *)info, 'P');
            if (mg && mg->mg_obj && SvROK(mg->mg_obj) && SvTYPE(SvRV(mg->mg_obj)) == SVt_PVHV)
                info = (HV *)SvRV(mg->mg_obj);
        }
        // Anything that is not a hash yields a null slot here and ends in the croak below, before
        // it could be read as a hash.
        SV **const svp = SvTYPE(info) == SVt_PVHV ? Zarn_hv_fetch(info, "GOT", 3, 0) : NULL;
        if (!svp || !SvOK(*svp) || !SvROK(*svp))
            Zarn_croak("internal error");
        HV *const action = (HV *)SvRV(*svp);
        SV **v;
// Looks up one setting and leaves its slot in v. A missing key is false, so the library keeps its
// default for that setting.
#define GET(k) ((v = Zarn_hv_fetch(action, k, (I32)strlen(k), 0)) != NULL)
        // The class of the info object picks the access method. All settings go to the handle in
        // these branches because Berkeley DB accepts them only before open.
        if (Zarn_sv_isa(sv, "DB_File::HASHINFO")) {
            if (!isHASH)
                Zarn_croak("DB_File can only tie an associative array to a DB_HASH database");
            db->type = DB_HASH;
            // An undefined sub counts as none: the callback is not installed and the library's own
            // hash function stays in use. compare and prefix are treated alike.
            if (GET("hash") && SvOK(*v)) {
                dbp->set_h_hash(dbp, hash_cb);
                db->hash = Zarn_newSVsv(*v);
            }
            if (GET("ffactor")) dbp->set_h_ffactor(dbp, (u_int32_t)S_uv(*v));
            if (GET("nelem")) dbp->set_h_nelem(dbp, (u_int32_t)S_uv(*v));
            if (GET("bsize")) dbp->set_pagesize(dbp, (u_int32_t)S_uv(*v));
            if (GET("cachesize")) dbp->set_cachesize(dbp, 0, (u_int32_t)S_uv(*v), 0);
            if (GET("lorder")) dbp->set_lorder(dbp, (int)S_iv(*v));
        } else if (Zarn_sv_isa(sv, "DB_File::BTREEINFO")) {
            if (!isHASH)
                Zarn_croak("DB_File can only tie an associative array to a DB_BTREE database");
            db->type = DB_BTREE;
            if (GET("compare") && SvOK(*v)) {
                dbp->set_bt_compare(dbp, btree_compare);
                db->compare = Zarn_newSVsv(*v);
            }
            if (GET("prefix") && SvOK(*v)) {
                dbp->set_bt_prefix(dbp, btree_prefix);
                db->prefix = Zarn_newSVsv(*v);
            }
            if (GET("flags")) dbp->set_flags(dbp, (u_int32_t)S_uv(*v));
            if (GET("cachesize")) dbp->set_cachesize(dbp, 0, (u_int32_t)S_uv(*v), 0);
            if (GET("psize")) dbp->set_pagesize(dbp, (u_int32_t)S_uv(*v));
            if (GET("lorder")) dbp->set_lorder(dbp, (int)S_iv(*v));
        } else if (Zarn_sv_isa(sv, "DB_File::RECNOINFO")) {
            if (isHASH)
                Zarn_croak("DB_File can only tie an array to a DB_RECNO database");
            db->type = DB_RECNO;
            bool fixed = FALSE;
            if (GET("flags"))
                fixed = (S_iv(*v) & R_FIXEDLEN) != 0;
            if (GET("cachesize")) dbp->set_cachesize(dbp, 0, (u_int32_t)S_uv(*v), 0);
            if (GET("psize")) dbp->set_pagesize(dbp, (u_int32_t)S_uv(*v));
            if (GET("lorder")) dbp->set_lorder(dbp, (int)S_iv(*v));
            // The setting may be a character or a number: the string ":" gives 58, as does the
            // integer 58. With fixed-length records the value pads short ones, otherwise it marks
            // where a record ends in the source text.
            if (GET("bval") && SvOK(*v)) {
                int value;
                if (SvPOK(*v))
                    value = (int)(signed char)*SvPVX(*v);
                else
                    value = (int)S_iv(*v);
                if (fixed)
                    dbp->set_re_pad(dbp, value);
                else
                    dbp->set_re_delim(dbp, value);
            }
            if (fixed && GET("reclen"))
                dbp->set_re_len(dbp, (u_int32_t)S_uv(*v));
            // For a record-number tie the name given is the text file that supplies the records,
            // not the database file.
            if (name)
                dbp->set_re_source(dbp, name);
            // The database file proper comes from bfname. When that is missing, undefined or
            // empty, the database lives in memory and only the source text is on disk.
            dbname = (GET("bfname") && SvOK(*v) && SvCUR(*v)) ? SvPV_nolen(*v) : NULL;
            // Renumbering makes later records slide when one is inserted or deleted. Without it
            // shift and unshift would not move the other elements, and inserting with DB_BEFORE
            // would be refused.
            dbp->set_flags(dbp, DB_RENUMBER);
        } else {
            Zarn_croak("type is not of type DB_File::HASHINFO, DB_File::BTREEINFO or DB_File::RECNOINFO");
        }
#undef GET
    }
    // Worked out again because the record-number branch may have replaced the name.
    db->in_memory = dbname == NULL;
    u_int32_t Flags = 0;
    // Compared for equality since O_RDONLY is zero on the usual platforms and cannot be tested as
    // a bit. O_RDONLY together with O_CREAT therefore takes the other branch and opens for
    // writing.
    if (flags == O_RDONLY) {
        Flags = DB_RDONLY;
    } else {
        if (flags & O_CREAT)
            Flags |= DB_CREATE;
        if (flags & O_TRUNC)
            Flags |= DB_TRUNCATE;
    }
    /* an in-memory database can only be made with DB_CREATE */
    if (dbname == NULL)
        Flags = (Flags & ~DB_RDONLY) | DB_CREATE;
    int status = dbp->open(dbp, NULL, dbname, NULL, db->type, Flags, mode);
    if (status == 0)
        status = dbp->cursor(dbp, NULL, &db->cursor, 0);
    // Berkeley DB requires a handle to be closed even when its open failed. The null dbp then
    // tells DoTie_ to return undef; the record itself stays allocated for DoTie_ to free.
    if (status) {
        dbp->close(dbp, 0);
        db->dbp = NULL;
    }
    pending = NULL;
    return db;
}

/* ---- conversions ---- */

static SV *S_obj_sv(SV *sv, const char *func, const char *cls)
{
    // Croaks unless the argument is a reference to an object of DB_File or a class derived from
    // it, then returns the scalar that holds the record's address.
    if (!SvROK(sv) || !Zarn_sv_derived_from(sv, "DB_File"))
        Zarn_xs_croak_not_type(func, "db", cls);
    return SvRV(sv);
}

static DB_File S_db(CV *cv, SV *sv, const char *func)
{
    (void)cv;
    return INT2PTR(DB_File, SvIV(S_obj_sv(sv, func, "DB_File")));
}

// The length is the number of the last record the cursor can reach, so holes below it count and
// holes above it do not. An empty database or a failed read gives 0. The shared cursor is left on
// the last record.
static I32 GetArrayLength(DB_File db)
{
    DBT key, value;
    memset(&key, 0, sizeof key);
    memset(&value, 0, sizeof value);
    const int r = db->cursor->get(db->cursor, &key, &value, DB_LAST);
    if (r != 0 || key.size < sizeof(db_recno_t))
        return 0;
    db_recno_t n;
    // Copied out because the library does not promise that returned data is aligned for an
    // integer.
    memcpy(&n, key.data, sizeof n);
    return (I32)n;
}

// Turns an array index into a record number, which starts at 1: index 2 is record 3. A negative
// index counts from the end, so with 5 records -1 is record 5, while -6 gives 0 and croaks. Only
// negative indexes read the length and so move the cursor.
static db_recno_t GetRecnoKey(DB_File db, I32 value)
{
    if (value < 0) {
        const I32 length = GetArrayLength(db);
        if (length + value + 1 <= 0)
            Zarn_croak("Modification of non-creatable array value attempted, subscript %ld", (long)value);
        return (db_recno_t)(length + value + 1);
    }
    return (db_recno_t)value + 1;
}

// Fills the DBT from the program's key after the store filter has run. The DBT owns nothing: it
// points into the scalar or at recno_key, so it must be used before either changes.
static void S_key_in(DB_File db, SV *keysv, DBT *key)
{
    memset(key, 0, sizeof *key);
    keysv = dbm_run_filter(&db->filter_store_key, &db->filtering, "filter_store_key", keysv, TRUE);
    SvGETMAGIC(keysv);
    if (db->type == DB_RECNO) {
        // An undefined key becomes record 1 here. For the other types it stays a key of zero
        // length.
        recno_key = SvOK(keysv) ? GetRecnoKey(db, (I32)SvIV(keysv)) : 1;
        key->data = &recno_key;
        key->size = (u_int32_t)sizeof recno_key;
    } else if (SvOK(keysv)) {
        STRLEN len;
        key->data = (void *)SvPVbyte(keysv, len);
        key->size = (u_int32_t)len;
    }
}

// An undefined value is stored as zero bytes, so it reads back as an empty string, not as undef.
static void S_value_in(DB_File db, SV *valsv, DBT *value)
{
    memset(value, 0, sizeof *value);
    valsv = dbm_run_filter(&db->filter_store_value, &db->filtering, "filter_store_value", valsv, TRUE);
    SvGETMAGIC(valsv);
    if (SvOK(valsv)) {
        STRLEN len;
        value->data = (void *)SvPVbyte(valsv, len);
        value->size = (u_int32_t)len;
    }
}

static void S_taint_out(SV *sv)
{
    // Data read from a database comes from outside the program. It is marked for taint checking
    // before the fetch filter sees it.
    ZN_tainted = TRUE;
    if (ZN_tainting)
        Zarn_sv_taint(sv);
}

static void S_value_out(DB_File db, SV *sv, const DBT *value)
{
    SvGETMAGIC(sv);
    // Copies the bytes, since the library's buffer lasts only until its next call. With size zero
    // the data pointer may be null, so an empty string stands in for it.
    Zarn_sv_setpvn(sv, value->size ? (const char *)value->data : "", value->size);
    S_taint_out(sv);
    // The scalar may be the program's own and still carry the character flag from an earlier
    // value. What was stored is bytes, so the flag has to go.
    SvUTF8_off(sv);
    dbm_run_filter(&db->filter_fetch_value, &db->filtering, "filter_fetch_value", sv, FALSE);
}

static void S_key_out(DB_File db, SV *sv, const DBT *key)
{
    SvGETMAGIC(sv);
    if (db->type == DB_RECNO) {
        db_recno_t n = 0;
        if (key->size >= sizeof n)
            memcpy(&n, key->data, sizeof n);
        // Back from record number to array index: record 1 becomes 0.
        Zarn_sv_setiv(sv, (IV)n - 1);
    } else {
        Zarn_sv_setpvn(sv, key->size ? (const char *)key->data : "", key->size);
        S_taint_out(sv);
        SvUTF8_off(sv);
    }
    dbm_run_filter(&db->filter_fetch_key, &db->filtering, "filter_fetch_key", sv, FALSE);
}

// Translates library results for the methods del, get, put and seq: 0 is success, 1 is not found,
// and positive system errors become -1. Other negative library codes, such as DB_KEYEMPTY, pass
// through unchanged.
static IV S_map_status(int status)
{
    if (status == 0)
        return 0;
    if (status > 0)
        return -1;
    if (status == DB_NOTFOUND)
        return 1;
    return status;
}

static void S_set_int(CV *cv, SV **dst, IV v)
{
    dXSTARG;
    Zarn_sv_setiv(targ, v);
    SvSETMAGIC(targ);
    *dst = targ;
}

// Opens a method: checks the argument count, unwraps the record and makes it current. It declares
// variables, so it has to stand first in the body.
#define DBARGS(min, max, params, func)                                       \
    dXSARGS;                                                                 \
    if (items < (min) || items > (max))                                      \
        Zarn_croak_xs_usage(cv, params);                                     \
    DB_File db = S_db(cv, ST(0), func);                                      \
    current_db = db

/* ---- native subs ---- */

void XS_DB_File_DoTie_(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 6)
        Zarn_croak_xs_usage(cv, "isHASH, dbtype, name=undef, flags=O_CREAT|O_RDWR, mode=0666, type=DB_HASH");
    const int isHASH = (int)SvIV(ST(0));
    const char *const dbtype = SvPV_nolen(ST(1));
    const char *name = NULL;
    if (items >= 3 && SvOK(ST(2)))
        name = SvPV_nolen(ST(2));
    const int flags = items >= 4 ? (int)SvIV(ST(3)) : O_CREAT | O_RDWR;
    const int mode = items >= 5 ? (int)SvIV(ST(4)) : 0666;
    SV *const sv = items == 6 ? ST(5) : NULL;
    // This scope belongs to the destructor registered in ParseOpenInfo. LEAVE runs it with a
    // cleared pointer once opening has finished.
    ENTER;
    DB_File db = ParseOpenInfo(isHASH, name, flags, mode, sv);
    LEAVE;
    if (!db->dbp) {
        S_free_record(db);
        ST(0) = &ZN_sv_undef;
        XSRETURN(1);
    }
    // The record's address is stored in a new scalar blessed into dbtype; S_db reads it back from
    // there as an integer.
    ST(0) = Zarn_sv_2mortal(Zarn_sv_setref_pv(Zarn_newSV(0), dbtype, (void *)db));
    XSRETURN(1);
}

void XS_DB_File_DESTROY(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "db");
    if (!SvROK(ST(0)))
        Zarn_xs_croak_not_ref("DB_File::DESTROY", "db");
    DB_File db = INT2PTR(DB_File, SvIV(SvRV(ST(0))));
    current_db = db;
    int r = 0;
    if (db->dbp) {
        // The cursor is closed before the database, as the library requires.
        if (db->cursor)
            db->cursor->close(db->cursor);
        /* reading a damaged file can leave pages dirty, which a close of a
         * read-only handle would still write out (reopening the file for
         * writing): a read-only tie never touches its file */
        u_int32_t open_flags = 0;
        const bool rdonly = db->dbp->get_open_flags(db->dbp, &open_flags) == 0
                            && (open_flags & DB_RDONLY);
        if (db->aborted || rdonly) {
            /* a failed callback: the unsynced changes must stay out of the file */
            DB_MPOOLFILE *const mpf = db->dbp->get_mpf(db->dbp);
            if (mpf)
                mpf->set_flags(mpf, DB_MPOOL_NOFILE, 1);
            r = db->dbp->close(db->dbp, DB_NOSYNC);
        } else {
            r = db->dbp->close(db->dbp, 0);
        }
    }
    S_free_record(db);
    // The record has just been freed, so the global must not go on pointing at it.
    if (current_db == db)
        current_db = NULL;
    S_set_int(cv, &ST(0), r ? 1 : 0);
    XSRETURN(1);
}

void XS_DB_File_FETCH(CV *cv)
{
    DBARGS(2, 3, "db, key, flags=0", "DB_File::FETCH");
    const u_int32_t flags = items > 2 ? (u_int32_t)S_uv(ST(2)) : 0;
    DBT key, value;
    S_key_in(db, ST(1), &key);
    memset(&value, 0, sizeof value);
    const int r = db->dbp->get(db->dbp, NULL, &key, &value, flags);
    // Raised before r is examined: a failed compare answered "equal", so the library may report a
    // match that is none.
    S_raise(db);
    if (r != 0) {
        ST(0) = &ZN_sv_undef;
    } else {
        SV *const out = Zarn_sv_newmortal();
        S_value_out(db, out, &value);
        ST(0) = out;
    }
    XSRETURN(1);
}

void XS_DB_File_STORE(CV *cv)
{
    DBARGS(3, 4, "db, key, value, flags=0", "DB_File::STORE");
    if (items > 3)
        (void)S_uv(ST(3));
    DBT key, value;
    S_key_in(db, ST(1), &key);
    S_value_in(db, ST(2), &value);
    // Always a plain put that replaces an existing value; a flags argument is evaluated but has no
    // effect. The library's status is returned as it is, unlike in put, which maps it.
    const int r = db->dbp->put(db->dbp, NULL, &key, &value, 0);
    S_raise(db);
    S_set_int(cv, &ST(0), r);
    XSRETURN(1);
}

void XS_DB_File_DELETE(CV *cv)
{
    DBARGS(2, 3, "db, key, flags=0", "DB_File::DELETE");
    if (items > 2)
        (void)S_uv(ST(2));
    DBT key;
    S_key_in(db, ST(1), &key);
    const int r = db->dbp->del(db->dbp, NULL, &key, 0);
    S_raise(db);
    // The unmapped status: a missing key gives the negative DB_NOTFOUND here, where del gives 1.
    S_set_int(cv, &ST(0), r);
    XSRETURN(1);
}

void XS_DB_File_EXISTS(CV *cv)
{
    DBARGS(2, 2, "db, key", "DB_File::EXISTS");
    DBT key, value;
    S_key_in(db, ST(1), &key);
    memset(&value, 0, sizeof value);
    const int r = db->dbp->get(db->dbp, NULL, &key, &value, 0);
    S_raise(db);
    // Any failure to read counts as absent, so a hole in a record-number database does not exist
    // either.
    S_set_int(cv, &ST(0), r == 0 ? 1 : 0);
    XSRETURN(1);
}

// Moves the shared cursor and returns the key it lands on, or undef at the end or on an error.
// NEXTKEY does not use the key it is given: it goes on from wherever the cursor stands.
static void S_cursor_key(CV *cv, DB_File db, u_int32_t how, SV **dst)
{
    DBT key, value;
    memset(&key, 0, sizeof key);
    memset(&value, 0, sizeof value);
    const int r = db->cursor->get(db->cursor, &key, &value, how);
    S_raise(db);
    (void)cv;
    if (r != 0) {
        *dst = &ZN_sv_undef;
        return;
    }
    SV *const out = Zarn_sv_newmortal();
    S_key_out(db, out, &key);
    *dst = out;
}

void XS_DB_File_FIRSTKEY(CV *cv)
{
    DBARGS(1, 1, "db", "DB_File::FIRSTKEY");
    S_cursor_key(cv, db, DB_FIRST, &ST(0));
    XSRETURN(1);
}

void XS_DB_File_NEXTKEY(CV *cv)
{
    DBARGS(2, 2, "db, key", "DB_File::NEXTKEY");
    S_cursor_key(cv, db, DB_NEXT, &ST(0));
    XSRETURN(1);
}

/* the subs registered under two names report the name they were called as */
static const char *S_called_as(CV *cv)
{
    const GV *const gv = CvGV(cv);
    return gv ? GvNAME(gv) : "DB_File";
}

/* Records stored past the end of a record-number database leave holes
 * below them: get reports them as DB_KEYEMPTY, the cursor passes over
 * them and del refuses them. To the array they are undef elements; those
 * above the last record are past its length and count for nothing. */
static bool S_is_hole(DB_File db, db_recno_t n)
{
    DBT key, value;
    memset(&key, 0, sizeof key);
    memset(&value, 0, sizeof value);
    key.data = &n;
    key.size = (u_int32_t)sizeof n;
    return db->dbp->get(db->dbp, NULL, &key, &value, 0) == DB_KEYEMPTY;
}

/* a hole made an empty record, which the cursor and del then see */
static void S_fill_hole(DB_File db, db_recno_t n)
{
    DBT key, value;
    memset(&key, 0, sizeof key);
    memset(&value, 0, sizeof value);
    key.data = &n;
    key.size = (u_int32_t)sizeof n;
    value.data = (void *)"";
    (void)db->dbp->put(db->dbp, NULL, &key, &value, 0);
}

void XS_DB_File_unshift(CV *cv)
{
    dXSARGS;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "db, ...");
    DB_File db = S_db(cv, ST(0), S_called_as(cv));
    current_db = db;
    DBT key, value;
    memset(&key, 0, sizeof key);
    memset(&value, 0, sizeof value);
    /* nothing goes in before a hole: it becomes an empty record */
    if (db->type == DB_RECNO && items > 1 && GetArrayLength(db) > 0 && S_is_hole(db, 1))
        S_fill_hole(db, 1);
    (void)db->cursor->get(db->cursor, &key, &value, DB_FIRST);
    int r = 0;
    // Goes from the last argument to the first, putting each before the current first record.
    // Unshifting a and b inserts b and then a, so the array begins a, b.
    for (I32 i = items - 1; i > 0; i--) {
        SV *v = dbm_run_filter(&db->filter_store_value, &db->filtering, "filter_store_value", ST(i), TRUE);
        STRLEN len = 0;
        const char *p = SvOK(v) ? SvPVbyte(v, len) : "";
        memset(&value, 0, sizeof value);
        value.data = (void *)p;
        value.size = (u_int32_t)len;
        recno_key = 1;
        memset(&key, 0, sizeof key);
        key.data = &recno_key;
        key.size = sizeof recno_key;
        // Asked again on each turn because the first put ends the empty state, in which there is
        // no record to insert before. The question moves the cursor to the last record, hence the
        // new DB_FIRST below.
        if (GetArrayLength(db) == 0)
            r = db->dbp->put(db->dbp, NULL, &key, &value, 0);
        else {
            (void)db->cursor->get(db->cursor, &key, &value, DB_FIRST);
            // Reading the first record overwrote value with that record's data, so the new value
            // is put back before the insert.
            value.data = (void *)p;
            value.size = (u_int32_t)len;
            r = db->cursor->put(db->cursor, &key, &value, DB_BEFORE);
        }
        if (r != 0)
            break;
    }
    S_raise(db);
    S_set_int(cv, &ST(0), r);
    XSRETURN(1);
}

static void S_pop_or_shift(CV *cv, u_int32_t how)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "db");
    DB_File db = S_db(cv, ST(0), S_called_as(cv));
    current_db = db;
    DBT key, value;
    memset(&key, 0, sizeof key);
    memset(&value, 0, sizeof value);
    SV *const out = Zarn_sv_newmortal();
    const bool recno = db->type == DB_RECNO;
    if (recno && how == DB_FIRST && GetArrayLength(db) > 0 && S_is_hole(db, 1)) {
        /* the first element is a hole: undef, and it goes */
        S_fill_hole(db, 1);
        recno_key = 1;
        key.data = &recno_key;
        key.size = (u_int32_t)sizeof recno_key;
        (void)db->dbp->del(db->dbp, NULL, &key, 0);
        ST(0) = out;
        XSRETURN(1);
    }
    // Taken before the deletion, since the length afterwards cannot show how many holes lay under
    // the popped record.
    const I32 before = recno && how == DB_LAST ? GetArrayLength(db) : 0;
    const int r = db->cursor->get(db->cursor, &key, &value, how);
    if (r == 0) {
        // Copied out before the delete, which may invalidate the library's buffer. If the delete
        // fails, the result goes back to undef.
        S_value_out(db, out, &value);
        if (db->cursor->del(db->cursor, 0) != 0)
            Zarn_sv_setsv_flags(out, &ZN_sv_undef, 0);
        /* the holes under the popped record stay elements: the top one
         * becomes an empty record, so that the length drops by one */
        else if (before > 1 && GetArrayLength(db) < before - 1 && S_is_hole(db, (db_recno_t)(before - 1)))
            S_fill_hole(db, (db_recno_t)(before - 1));
    }
    S_raise(db);
    ST(0) = out;
    XSRETURN(1);
}

/* _fill_hole(db, index, drop): the script half's splice and clear take
 * holes as elements. A hole at the index becomes an empty record, deleted
 * too with a true drop; the result says whether there was one. No filter
 * runs. */
void XS_DB_File__fill_hole(CV *cv)
{
    DBARGS(3, 3, "db, index, drop", "DB_File::_fill_hole");
    const IV i = SvIV(ST(1));
    bool hole = FALSE;
    // Index 3 means record 4. With a true drop the records above move down by one, as the database
    // renumbers.
    if (db->type == DB_RECNO && i >= 0 && S_is_hole(db, (db_recno_t)i + 1)) {
        hole = TRUE;
        S_fill_hole(db, (db_recno_t)i + 1);
        if (SvTRUE(ST(2))) {
            DBT key;
            memset(&key, 0, sizeof key);
            recno_key = (db_recno_t)i + 1;
            key.data = &recno_key;
            key.size = (u_int32_t)sizeof recno_key;
            (void)db->dbp->del(db->dbp, NULL, &key, 0);
        }
    }
    S_set_int(cv, &ST(0), hole ? 1 : 0);
    XSRETURN(1);
}

void XS_DB_File_pop(CV *cv) { S_pop_or_shift(cv, DB_LAST); }
void XS_DB_File_shift(CV *cv) { S_pop_or_shift(cv, DB_FIRST); }

void XS_DB_File_push(CV *cv)
{
    dXSARGS;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "db, ...");
    DB_File db = S_db(cv, ST(0), S_called_as(cv));
    current_db = db;
    // Read once and then counted up: with 3 records, two pushed values become records 4 and 5. A
    // failed put ends the loop, and the values before it stay stored.
    db_recno_t last = (db_recno_t)GetArrayLength(db);
    int r = 0;
    for (I32 i = 1; i < items; i++) {
        SV *v = dbm_run_filter(&db->filter_store_value, &db->filtering, "filter_store_value", ST(i), TRUE);
        STRLEN len = 0;
        const char *p = SvOK(v) ? SvPVbyte(v, len) : "";
        DBT key, value;
        memset(&key, 0, sizeof key);
        memset(&value, 0, sizeof value);
        recno_key = ++last;
        key.data = &recno_key;
        key.size = sizeof recno_key;
        value.data = (void *)p;
        value.size = (u_int32_t)len;
        r = db->dbp->put(db->dbp, NULL, &key, &value, 0);
        if (r != 0)
            break;
    }
    S_raise(db);
    S_set_int(cv, &ST(0), r);
    XSRETURN(1);
}

void XS_DB_File_length(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "db");
    DB_File db = S_db(cv, ST(0), S_called_as(cv));
    current_db = db;
    S_set_int(cv, &ST(0), GetArrayLength(db));
    XSRETURN(1);
}

void XS_DB_File_del(CV *cv)
{
    DBARGS(2, 3, "db, key, flags=0", "DB_File::del");
    const u_int32_t flags = items > 2 ? (u_int32_t)S_uv(ST(2)) : 0;
    int r;
    // With this flag the record under the cursor is deleted and the key argument is not converted.
    // No store filter runs, and a negative index cannot move the cursor first.
    if ((flags & 0xFF) == DB_SET_RANGE) {
        r = db->cursor->del(db->cursor, 0);
    } else {
        DBT key;
        S_key_in(db, ST(1), &key);
        r = db->dbp->del(db->dbp, NULL, &key, flags);
    }
    S_raise(db);
    S_set_int(cv, &ST(0), S_map_status(r));
    XSRETURN(1);
}

void XS_DB_File_get(CV *cv)
{
    DBARGS(3, 4, "db, key, value, flags=0", "DB_File::get");
    const u_int32_t flags = items > 3 ? (u_int32_t)S_uv(ST(3)) : 0;
    DBT key, value;
    S_key_in(db, ST(1), &key);
    memset(&value, 0, sizeof value);
    const int r = db->dbp->get(db->dbp, NULL, &key, &value, flags);
    S_raise(db);
    if (r == 0)
        S_value_out(db, ST(2), &value);
    SvSETMAGIC(ST(2));
    S_set_int(cv, &ST(0), S_map_status(r));
    XSRETURN(1);
}

static int db_put(DB_File db, DBT *key, DBT *value, u_int32_t flags)
{
    // The low byte of the flags holds the operation and the higher bits are modifiers, so only the
    // low byte is compared.
    const u_int32_t low = flags & 0xFF;
    if (low == DB_AFTER || low == DB_BEFORE) {
        DBC *temp;
        if (db->dbp->cursor(db->dbp, NULL, &temp, 0) != 0)
            return -1;
        // Positions a temporary cursor on the given key, leaving the shared one where it was. A
        // copy of the key is used for the search because the insert writes the new record's number
        // into the caller's key. A missing key ends in -1.
        DBT k = *key, v;
        memset(&v, 0, sizeof v);
        if (temp->get(temp, &k, &v, DB_SET) != 0) {
            temp->close(temp);
            return -1;
        }
        const int r = temp->put(temp, key, value, flags);
        temp->close(temp);
        return r;
    }
    // Overwrites the value of the record the shared cursor stands on. The library ignores the key
    // for DB_CURRENT.
    if (low == DB_SET_RANGE)
        return db->cursor->put(db->cursor, key, value, DB_CURRENT);
    return db->dbp->put(db->dbp, NULL, key, value, flags);
}

void XS_DB_File_put(CV *cv)
{
    DBARGS(3, 4, "db, key, value, flags=0", "DB_File::put");
    const u_int32_t flags = items > 3 ? (u_int32_t)S_uv(ST(3)) : 0;
    DBT key, value;
    S_key_in(db, ST(1), &key);
    S_value_in(db, ST(2), &value);
    const int r = db_put(db, &key, &value, flags);
    S_raise(db);
    const u_int32_t low = flags & 0xFF;
    // Only an insert next to another record gives a new number, which goes back to the program as
    // an index. Inserting before record 3 creates a new record 3, so the key becomes 2.
    if (r == 0 && (low == DB_AFTER || low == DB_BEFORE))
        S_key_out(db, ST(1), &key);
    SvSETMAGIC(ST(1));
    // An existing key under DB_NOOVERWRITE is an ordinary answer, reported as 1. S_map_status
    // would have passed the negative code through.
    S_set_int(cv, &ST(0), r == DB_KEYEXIST ? 1 : S_map_status(r));
    XSRETURN(1);
}

void XS_DB_File_fd(CV *cv)
{
    DBARGS(1, 1, "db", "DB_File::fd");
    int fd = -1;
    // An in-memory database has no file descriptor, so the library is not asked and the answer
    // stays -1.
    if (!db->in_memory && db->dbp->fd(db->dbp, &fd) != 0)
        fd = -1;
    S_set_int(cv, &ST(0), fd);
    XSRETURN(1);
}

void XS_DB_File_sync(CV *cv)
{
    DBARGS(1, 2, "db, flags=0", "DB_File::sync");
    const u_int32_t flags = items > 1 ? (u_int32_t)S_uv(ST(1)) : 0;
    // Writes cached pages out. Positive system errors become -1, while negative library codes are
    // returned unchanged.
    int r = db->dbp->sync(db->dbp, flags);
    S_raise(db);
    S_set_int(cv, &ST(0), r > 0 ? -1 : r);
    XSRETURN(1);
}

void XS_DB_File_seq(CV *cv)
{
    DBARGS(4, 4, "db, key, value, flags", "DB_File::seq");
    const u_int32_t flags = (u_int32_t)S_uv(ST(3));
    DBT key, value;
    S_key_in(db, ST(1), &key);
    memset(&value, 0, sizeof value);
    /* Berkeley DB's own internal cursor step panics the whole environment
     * when a caller passes it: every later call fails and what the tie
     * wrote since its last sync is lost.  It is refused as invalid. */
    const int r = (flags & 0xFF) == DB_GET_BOTHC ? EINVAL
                : db->cursor->get(db->cursor, &key, &value, flags);
    S_raise(db);
    // Key and value are written back only on success; otherwise the program's variables keep what
    // they held. Set magic runs either way.
    if (r == 0) {
        S_key_out(db, ST(1), &key);
        S_value_out(db, ST(2), &value);
    }
    SvSETMAGIC(ST(1));
    SvSETMAGIC(ST(2));
    S_set_int(cv, &ST(0), S_map_status(r));
    XSRETURN(1);
}

// The macro argument is both the method name and the record field, so each of the four methods
// installs its own filter.
#define FILTER_SUB(name)                                                     \
void XS_DB_File_##name(CV *cv)                                               \
{                                                                            \
    DBARGS(2, 2, "db, code", "DB_File::" #name);                             \
    ST(0) = dbm_set_filter(&db->name, ST(1));                                \
    XSRETURN(1);                                                             \
}
FILTER_SUB(filter_fetch_key)
FILTER_SUB(filter_store_key)
FILTER_SUB(filter_fetch_value)
FILTER_SUB(filter_store_value)

/* ---- constants ---- */

void XS_DB_File_constant(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = ST(0);
    STRLEN len;
    const char *const s = SvPV(sv, len);
    // A known name returns two values, undef and the number; any other name returns one, the error
    // text. The caller tells them apart by the first value.
    static const struct { const char *name; IV value; } defined_[] = {
        {"R_FIRST", DB_FIRST}, {"R_LAST", DB_LAST}, {"R_NEXT", DB_NEXT}, {"R_PREV", DB_PREV},
        {"R_CURSOR", DB_SET_RANGE}, {"R_IAFTER", DB_AFTER}, {"R_IBEFORE", DB_BEFORE},
        {"R_NOOVERWRITE", DB_NOOVERWRITE}, {"R_DUP", DB_DUP}, {"R_FIXEDLEN", R_FIXEDLEN},
        {"R_RECNOSYNC", 0}, {"R_SETCURSOR", R_SETCURSOR},
    };
    static const char *const notdef[] = {
        "DB_LOCK", "DB_SHMEM", "DB_TXN", "R_NOKEY", "R_SNAPSHOT", "__R_UNUSED", "RET_ERROR",
        "RET_SPECIAL", "RET_SUCCESS", "HASHMAGIC", "HASHVERSION", "BTREEMAGIC", "BTREEVERSION",
        "MAX_PAGE_NUMBER", "MAX_PAGE_OFFSET", "MAX_REC_NUMBER",
    };
    SP = MARK;
    // Length and bytes are both compared, so a name with an embedded null byte cannot match a
    // shorter entry.
    for (size_t i = 0; i < sizeof defined_ / sizeof defined_[0]; i++)
        if (strlen(defined_[i].name) == len && memcmp(defined_[i].name, s, len) == 0) {
            EXTEND(sp, 2);
            PUSHs(&ZN_sv_undef);
            PUSHs(Zarn_sv_2mortal(Zarn_newSViv(defined_[i].value)));
            PUTBACK;
            return;
        }
    for (size_t i = 0; i < sizeof notdef / sizeof notdef[0]; i++)
        if (strlen(notdef[i]) == len && memcmp(notdef[i], s, len) == 0) {
            XPUSHs(Zarn_sv_2mortal(Zarn_newSVpvf("Your vendor has not defined DB_File macro %-p, used", sv)));
            PUTBACK;
            return;
        }
    XPUSHs(Zarn_sv_2mortal(Zarn_newSVpvf("%-p is not a valid DB_File macro", sv)));
    PUTBACK;
}

void boot_DB_File(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "DB_File";
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "1.82", 4);
    static const struct { const char *name; XSUBADDR_t fn; } subs[] = {
        {"DB_File::constant", XS_DB_File_constant}, {"DB_File::DoTie_", XS_DB_File_DoTie_},
        {"DB_File::DESTROY", XS_DB_File_DESTROY}, {"DB_File::DELETE", XS_DB_File_DELETE},
        {"DB_File::EXISTS", XS_DB_File_EXISTS}, {"DB_File::FETCH", XS_DB_File_FETCH},
        {"DB_File::STORE", XS_DB_File_STORE}, {"DB_File::FIRSTKEY", XS_DB_File_FIRSTKEY},
        {"DB_File::NEXTKEY", XS_DB_File_NEXTKEY},
        {"DB_File::UNSHIFT", XS_DB_File_unshift}, {"DB_File::unshift", XS_DB_File_unshift},
        {"DB_File::POP", XS_DB_File_pop}, {"DB_File::pop", XS_DB_File_pop},
        {"DB_File::SHIFT", XS_DB_File_shift}, {"DB_File::shift", XS_DB_File_shift},
        {"DB_File::push", XS_DB_File_push}, {"DB_File::PUSH", XS_DB_File_push},
        {"DB_File::length", XS_DB_File_length}, {"DB_File::_fill_hole", XS_DB_File__fill_hole}, {"DB_File::FETCHSIZE", XS_DB_File_length},
        {"DB_File::del", XS_DB_File_del}, {"DB_File::get", XS_DB_File_get},
        {"DB_File::put", XS_DB_File_put}, {"DB_File::fd", XS_DB_File_fd},
        {"DB_File::sync", XS_DB_File_sync}, {"DB_File::seq", XS_DB_File_seq},
        {"DB_File::filter_fetch_key", XS_DB_File_filter_fetch_key},
        {"DB_File::filter_store_key", XS_DB_File_filter_store_key},
        {"DB_File::filter_fetch_value", XS_DB_File_filter_fetch_value},
        {"DB_File::filter_store_value", XS_DB_File_filter_store_value},
    };
    for (size_t i = 0; i < sizeof subs / sizeof subs[0]; i++)
        Zarn_newXS(subs[i].name, subs[i].fn, file);
    // Creates the variable that db_errcall_cb looks up without creating it, and starts it off
    // empty.
    Zarn_sv_setpvn(Zarn_get_sv("DB_File::Error", GV_ADD | GV_ADDMULTI), "", 0);
    int major, minor, patch;
    (void)db_version(&major, &minor, &patch);
    // Compares the headers used for building with the library loaded at run time. Major and minor
    // must agree, as handle layouts can differ between them; another patch level is accepted.
    if (major != DB_VERSION_MAJOR || minor != DB_VERSION_MINOR)
        Zarn_croak("\nDB_File was build with libdb version %d.%d.%d,\nbut you are attempting to run it with libdb version %d.%d.%d\n",
                   DB_VERSION_MAJOR, DB_VERSION_MINOR, DB_VERSION_PATCH, major, minor, patch);
    Zarn_sv_setpvf(Zarn_get_sv("DB_File::db_version", GV_ADD | GV_ADDMULTI), "%d.%d", major, minor);
    // Minor and patch are padded to three digits so that versions compare as numbers: 5, 3 and 28
    // give 5.003028.
    Zarn_sv_setpvf(Zarn_get_sv("DB_File::db_ver", GV_ADD | GV_ADDMULTI), "%d.%03d%03d", major, minor, patch);
    Zarn_sv_setiv(Zarn_get_sv("DB_File::db_185_compat", GV_ADD | GV_ADDMULTI), 0);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

/* gv.cpp: globs, their shared bodies and package stashes: the central
 * name lookup, glob initialisation, full names, the used-once check and
 * the magic that special names get when their glob is created.
 */
#include "zarn.h"
#include "vutil.h"
#include "av_isa.h"

// The root stash, main. Qualified names are resolved from here, and the lookups test it for null
// because they can run before it is set.
HV *ZN_defstash;
// Maps a class name to its stash, held as a pointer cast to an integer. An entry takes no count on
// the stash, so it has to be deleted before the stash goes.
HV *ZN_stashcache;
I32 ZN_gensym;
bool ZN_sawampersand;
// Borrowed from the ^L glob when that glob is created; no count is taken for this pointer.
SV *ZN_formfeed;
SV **ZN_psig_name;
// Not an allocation of its own: it points at the second half of the ZN_psig_name block, so it must
// not be freed separately.
SV **ZN_psig_ptr;
int *ZN_psig_pend;

/* The signal tables are sized by the platform's signal count. */
#define ZN_SIG_SIZE NSIG

// Gives the address of the value slot, or NULL when the key is missing and lval is zero. A nonzero
// lval creates the entry, and the new slot is not a glob until Zarn_gv_init has run on it.
#define S_hv_fetch(hv, k, l, lval) \
    ((SV **)Zarn_hv_common_key_len((hv), (k), (I32)(l), \
        (lval) ? (HV_ACT_WANT_SVP | HV_ACT_LVALUE) : HV_ACT_WANT_SVP, NULL, 0))
#define S_hv_delete(hv, k, l) \
    ((void)Zarn_hv_common_key_len((hv), (k), (I32)(l), HV_ACT_DELETE | G_DISCARD, NULL, 0))

static bool S_in_compiling(void)
{
    return ZN_curcop == &ZN_compiling;
}

static bool S_in_bytes(void)
{
    return ZN_curcop && (CopHINTS_get(ZN_curcop) & HINT_BYTES);
}

/* ------------------------------------------------------------------ */
/* bodies                                                              */

GP *Zarn_newGP(GV *const gv)
{
    GP *gp;
    const char *file = NULL;
    STRLEN len = 0;

    // The zeroed body matters: the slots start out null, and a zero gp_cvgen means that gp_cv is
    // not a cached method.
    Newxz(gp, 1, GP);
    if (ZN_curcop) {
        gp->gp_line = CopLINE(ZN_curcop);
        file = CopFILE(ZN_curcop);
        if (file)
            len = strlen(file);
    }
    // With no statement or no file name the empty string is shared instead, so a new body has a
    // gp_file_hek in either case.
    if (!file)
        file = "";
    U32 file_hash;
    ZARN_HASH(file_hash, file, len);
    gp->gp_file_hek = Zarn_share_hek(file, (I32)len, file_hash);
    // A plain back pointer without a count. Zarn_gp_free clears it when this glob leaves a body
    // that others still share.
    gp->gp_egv = gv;
    gp->gp_refcnt = 1;
    return gp;
}

// Adds one sharer to a body and returns it, so the result can be stored straight into another
// glob. Null passes through.
GP *Zarn_gp_ref(GP *gp)
{
    if (!gp)
        return NULL;
    gp->gp_refcnt++;
    // A nonzero gp_cvgen marks gp_cv as a cached method. A sub with gp_cvgen 0 belongs to the body
    // and stays visible to the new sharer.
    if (gp->gp_cv && gp->gp_cvgen) {
        /* a new sharer must not see another glob's method cache */
        SvREFCNT_dec(gp->gp_cv);
        gp->gp_cv = NULL;
        gp->gp_cvgen = 0;
    }
    return gp;
}

// Takes gv off its body. With two sharers the count goes from 2 to 1 and gv is merely detached;
// with one it reaches 0 and the slots are released before the body itself.
void Zarn_gp_free(GV *gv)
{
    GP *gp;

    if (!gv || !isGV_with_GP(gv) || !(gp = GvGP(gv)))
        return;
    // Tested before the decrement, since a count already at zero has no share left to give back.
    if (gp->gp_refcnt == 0) {
        Zarn_ck_warner_d(packWARN(WARN_INTERNAL), "Attempt to free unreferenced glob pointers");
        return;
    }
    if (--gp->gp_refcnt > 0) {
        // The effective glob is about to lose the body, so the other sharers must not keep a
        // pointer to it. Zarn_gv_efullname4 then falls back to the glob it was given.
        if (gp->gp_egv == gv)
            gp->gp_egv = NULL;
        GvGP_set(gv, NULL);
        return;
    }

    if (gp->gp_file_hek)
        Zarn_unshare_hek(gp->gp_file_hek);
    SvREFCNT_dec(gp->gp_sv);
    Zarn_av_release_isa(gp->gp_av);
    if (gp->gp_hv) {
        // The name belongs to the hash, and the class-name cache holds a bare pointer to that
        // hash. So the cache entry is deleted while both are still there, and the count is dropped
        // afterwards.
        const char *name = HvNAME_get(gp->gp_hv);
        if (name)
            Zarn_stashcache_delete(name, HvNAMELEN_get(gp->gp_hv));
        SvREFCNT_dec(gp->gp_hv);
    }
    SvREFCNT_dec(gp->gp_io);
    SvREFCNT_dec(gp->gp_cv);
    SvREFCNT_dec(gp->gp_form);
    Safefree(gp);
    // Cleared so that a second call for the same glob stops at the first test and does not touch
    // the freed body.
    GvGP_set(gv, NULL);
}

// GV_ADD says that gv has no earlier name, as in Zarn_gv_init, where the old name field is not to
// be read. Without it the previous shared name is given back first.
void Zarn_gv_name_set(GV *gv, const char *name, U32 len, U32 flags)
{
    // The length is cast to I32 further down, where a larger value would come out negative.
    if (len > I32_MAX)
        Zarn_croak("panic: gv name too long (%lu)", (unsigned long)len);
    if (!(flags & GV_ADD) && GvNAME_HEK(gv))
        Zarn_unshare_hek(GvNAME_HEK(gv));
    /* the shared-string table is keyed by the hash: it must be the real one */
    U32 hash;
    ZARN_HASH(hash, name, len);
    GvNAME_HEK(gv) = Zarn_share_hek(name, (I32)len, hash);
}

/* ------------------------------------------------------------------ */
/* initialisation                                                      */

/* A handle given as a bare IO value: a temporary glob holding it, so that
 * everything that takes a glob takes the IO as well.  The latest one is
 * also kept past its statement, for $. and eof() of the last read. */
GV *Zarn_gv_of_io(IO *io)
{
    // Repeated use of the same handle gets the same glob back. The GvGP test comes first because a
    // kept glob may have lost its body since.
    if (ZN_last_io_gv && GvGP(ZN_last_io_gv) && GvIOp(ZN_last_io_gv) == io)
        return ZN_last_io_gv;
    GV *const gv = (GV *)Zarn_sv_newmortal();
    Zarn_gv_init(gv, ZN_curcop ? CopSTASH(ZN_curcop) : NULL, "__ANONIO__", 10, 0);
    GvIOp(gv) = io;
    // The new glob's IO slot owns a count of its own, apart from the caller's.
    SvREFCNT_inc_void_NN((SV *)io);
    // The new glob is stored, with a count beyond its mortal one, before the old one is released.
    // Anything that runs during that release then sees a live glob in ZN_last_io_gv.
    GV *const old = ZN_last_io_gv;
    ZN_last_io_gv = (GV *)SvREFCNT_inc_simple_NN((SV *)gv);
    SvREFCNT_dec((SV *)old);
    return gv;
}

// Turns gv into a glob in place. A slot that already has a type above SVt_NULL is a placeholder
// for a sub: a string in it is the sub's prototype, a reference leads to the value of a constant
// sub, and either becomes a real CV in the new glob. The placeholder is read into locals first,
// because the upgrade and the flag clearing below wipe it out.
void Zarn_gv_init(GV *gv, HV *stash, const char *name, STRLEN len, int multi)
{
    /* a kept prototype buffer must start at its allocation */
    if (SvTYPE(gv) > SVt_NULL && SvPOK(gv) && SvOOK(gv))
        SvOOK_off((SV *)gv);
    const U32 old_type = SvTYPE(gv);
    const bool doproto = old_type > SVt_NULL;
    char *const proto = (doproto && SvPOK(gv)) ? SvPVX(gv) : NULL;
    const STRLEN protolen = proto ? SvCUR(gv) : 0;
    SV *const has_constant = (doproto && SvROK(gv)) ? SvRV(gv) : NULL;
    const bool exported_constant =
        has_constant && (SvFLAGS(gv) & SVprv_PCS_IMPORTED) != 0;

    // The kinds listed here cannot be the value of a constant sub. The croak comes before gv has
    // been changed.
    if (has_constant) {
        switch (SvTYPE(has_constant)) {
        case SVt_PVAV: case SVt_PVHV: case SVt_PVCV: case SVt_PVFM: case SVt_PVIO:
            Zarn_croak("Cannot convert a reference to %s to typeglob",
                       Zarn_sv_reftype(has_constant, 0));
        default:
            break;
        }
        // The reference is taken off without lowering the value's count; has_constant carries the
        // value on to Zarn_newCONSTSUB.
        SvRV_set(gv, NULL);
        SvROK_off(gv);
    }

    if (old_type < SVt_PVGV) {
        if (old_type >= SVt_PV)
            SvCUR_set(gv, 0);
        Zarn_sv_upgrade((SV *)gv, SVt_PVGV);
    }
    // The string buffer is detached from gv here. With a prototype it lives on through proto and
    // is handed to the CV below; otherwise it is freed, after SvOOK_off has moved the pointer back
    // to the start of the allocation.
    if (SvLEN(gv)) {
        if (!proto) {
            SvOOK_off((SV *)gv);
            Safefree(SvPVX(gv));
        }
        SvPV_set(gv, NULL);
        SvLEN_set(gv, 0);
    }
    // Without this the glob would still claim to hold the placeholder's string, number or
    // reference.
    SvFLAGS(gv) &= ~(SVf_OK | SVf_IVisUV | SVf_UTF8);
    GvFLAGS(gv) = 0;
    isGV_with_GP_on(gv);

    GvGP_set(gv, Zarn_newGP(gv));
    // The stash pointer takes no count here; the glob is registered with the stash as a back
    // reference instead.
    GvSTASH(gv) = stash;
    if (stash)
        Zarn_sv_add_backref((SV *)stash, (SV *)gv);
    Zarn_gv_name_set(gv, name, (U32)len, GV_ADD);
    // A placeholder means that the sub was declared earlier, so the name does not count as used
    // once.
    if (multi || doproto)
        GvMULTI_on(gv);

    if (doproto) {
        CV *cv = NULL;
        // The scope encloses Zarn_start_subparse, and ZN_compcv is copied to cv before the scope
        // is popped, so the new sub is held on to whatever the pop restores.
        Zarn_push_scope();
        if (has_constant) {
            SV *const namesv = Zarn_sv_2mortal(Zarn_newSVpvn(name, len));
            cv = Zarn_newCONSTSUB(stash, SvPVX(namesv), has_constant);
            if (cv)
                GvCV(gv) = cv;
            if (exported_constant)
                GvIMPORTED_CV_on(gv);
        } else {
            (void)Zarn_start_subparse(0, 0);
            cv = ZN_compcv;
            GvCV(gv) = cv;
        }
        Zarn_pop_scope();
        // A sub has just appeared in this package, so methods resolved earlier may now resolve
        // differently.
        Zarn_mro_method_changed_in(GvSTASH(gv));
        if (cv) {
            CvGV(cv) = gv;
            CvFILE(cv) = CopFILE(ZN_curcop);
            CvSTASH(cv) = ZN_curstash;
            // Hands the buffer over without copying. For the prototype "$$" protolen is 2, and
            // SV_HAS_NUL tells the callee that the NUL after it is already there.
            if (proto)
                Zarn_sv_usepvn_flags((SV *)cv, proto, protolen, SV_HAS_NUL);
        } else if (proto) {
            // No CV took the buffer, so it is released here.
            Safefree(proto);
        }
    }
}

// Makes sure that the glob has something in the slot for type and returns the glob. A filled slot
// is left alone, and a gv that is no glob croaks with a word for the kind wanted.
GV *Zarn_gv_add_by_type(GV *gv, svtype type)
{
    SV **where;

    if (!gv || !isGV_with_GP(gv)) {
        const char *what;
        if (type == SVt_PVIO) {
            what = "filehandle";
#if __has_include("opcode.h")
            {
                const unsigned t = ZN_op ? (unsigned)ZN_op->op_type : 0;
                // The directory ops share the IO slot with file handles; the running op decides
                // the wording of the message and nothing else.
                if (ZN_op && (t == OP_READDIR || t == OP_TELLDIR || t == OP_SEEKDIR
                              || t == OP_REWINDDIR || t == OP_CLOSEDIR))
                    what = "dirhandle";
            }
#endif
        } else if (type == SVt_PVHV) {
            what = "hash";
        } else if (type == SVt_PVAV) {
            what = "array";
        } else {
            what = "scalar";
        }
        Zarn_croak("Bad symbol for %s", what);
    }

    // Types other than hash, array and IO land in the scalar slot.
    if (type == SVt_PVHV)
        where = (SV **)&GvHV(gv);
    else if (type == SVt_PVAV)
        where = (SV **)&GvAV(gv);
    else if (type == SVt_PVIO)
        where = (SV **)&GvIOp(gv);
    else
        where = &GvSV(gv);

    if (!*where)
        *where = Zarn_newSV_type(type);
    return gv;
}

// Fills the slot a lookup asked for. Code, format, glob and SVt_NULL requests create nothing;
// types not listed get a scalar. The lookup passes SVt_PVCV for a former placeholder so that no
// scalar is added beside its sub.
static void S_gv_init_sv(GV *gv, I32 sv_type)
{
    switch (sv_type) {
    case SVt_PVIO:
        (void)GvIOn(gv);
        break;
    case SVt_PVAV:
        (void)GvAVn(gv);
        break;
    case SVt_PVHV:
        (void)GvHVn(gv);
        break;
    case SVt_NULL: case SVt_PVCV: case SVt_PVFM: case SVt_PVGV:
        break;
    default:
        if (!GvSV(gv))
            GvSV(gv) = Zarn_newSV(0);
        break;
    }
}

/* ------------------------------------------------------------------ */
/* loading the modules behind %!, %+ and %-                            */

static HV *S_require_tie_mod(GV *gv, char varname, SV *namesv, const char *methname, U32 flags)
{
    // When the class is loaded and has the method, nothing is loaded again. The function takes
    // over the caller's count on namesv and drops it on the normal way out.
    HV *stash = Zarn_gv_stashsv(namesv, 0);

    if (!stash || !Zarn_gv_fetchmethod_autoload(stash, methname, FALSE)) {
        // A separate copy goes to the loader, because namesv is still needed afterwards for the
        // second lookup and for the messages.
        SV *const module = Zarn_sv_2mortal(Zarn_newSVsv(namesv));
        Zarn_push_scope();
        if (flags & 1)
            (void)Zarn_save_scalar(gv);   /* loading must not disturb $! */
        // A glob lookup can happen in the middle of an op, so the loading runs on an argument
        // stack of its own.
        PUSHSTACKi(ZARNSI_MAGIC);
        Zarn_load_module(ZARN_LOADMOD_NOIMPORT, Zarn_newSVsv(module), NULL);
        POPSTACK;
        Zarn_pop_scope();
        // Looked up again because the stash may not have existed before the load. A module that
        // loads but lacks the method is refused further down.
        stash = Zarn_gv_stashsv(namesv, 0);
        if (!stash)
            Zarn_croak("panic: Can't use %%%c because %s is not available",
                       varname, SvPV_nolen(namesv));
        if (!Zarn_gv_fetchmethod_autoload(stash, methname, FALSE))
            Zarn_croak("panic: Can't use %%%c because %s does not support method %s",
                       varname, SvPV_nolen(namesv), methname);
    }
    SvREFCNT_dec(namesv);
    return stash;
}

/* ------------------------------------------------------------------ */
/* stashes                                                             */

/* Names a stash on first use. Stashes are found by the bytes of their
 * names, so a UTF-8 spelling of a name first met without the flag marks
 * it UTF-8 from then on. */
static void S_name_stash(HV *stash, const char *name, U32 len, I32 flags)
{
    // The second test requires the same bytes, so a stash reached by another path keeps its name:
    // "main::Foo" has 9 bytes against the 3 of "Foo" and changes nothing.
    if (!HvNAME_get(stash))
        Zarn_hv_name_set(stash, name, len, (U32)flags & SVf_UTF8);
    else if ((flags & SVf_UTF8) && !HvNAMEUTF8(stash) && HvNAMELEN_get(stash) == (I32)len
             && memEQ(HvNAME_get(stash), name, len))
        Zarn_hv_name_set(stash, name, len, SVf_UTF8);
}

// A package is the hash slot of a glob whose name ends in "::". For "Foo" the key built is
// "Foo::", 5 bytes, and the central lookup returns that glob because the name ends at the
// separator. Without an add flag a package that does not exist gives NULL.
HV *Zarn_gv_stashpvn(const char *name, U32 namelen, I32 flags)
{
    char smallbuf[128];
    char *tmpbuf;
    HV *stash;
    GV *tmpgv;
    const U32 tmplen = namelen + 2;

    // Names of up to 126 bytes fit the stack buffer together with the two colons.
    if (tmplen <= sizeof(smallbuf))
        tmpbuf = smallbuf;
    else
        Newx(tmpbuf, tmplen, char);
    Copy(name, tmpbuf, namelen, char);
    tmpbuf[namelen] = ':';
    tmpbuf[namelen + 1] = ':';
    tmpgv = Zarn_gv_fetchpvn_flags(tmpbuf, tmplen, flags, SVt_PVHV);
    if (tmpbuf != smallbuf)
        Safefree(tmpbuf);
    // A lookup may hand back a slot that is no full glob, and its hash slot must not be read.
    if (!tmpgv || SvTYPE(tmpgv) != SVt_PVGV || !isGV_with_GP(tmpgv))
        return NULL;
    if (!GvHV(tmpgv))
        GvHV(tmpgv) = Zarn_newHV();
    stash = GvHV(tmpgv);
    S_name_stash(stash, name, namelen, flags);
    return stash;
}

/* The entry of the class-name cache found last, kept beside it: a program
 * names one class many times over (a constructor's bless, its class
 * method calls), and comparing the name is cheaper than hashing it.  Any
 * change of the cache forgets it. */
static struct {
    // Not counted, like the cache entry it came from, so it has to be forgotten before the stash
    // can go.
    HV *stash;
    STRLEN len;
    // Has no closing NUL; len says how much of it is valid.
    char name[32];
} S_stashmemo;

void Zarn_stashcache_forget(void)
{
    // Zero is a length that Zarn_stashcache_fetch turns away at once, so a cleared memo cannot
    // match.
    S_stashmemo.stash = NULL;
    S_stashmemo.len = 0;
}

void Zarn_stashcache_delete(const char *name, STRLEN len)
{
    if (ZN_stashcache) {
        // Dropped whichever name it holds: that costs one more hash lookup, while a stale memo
        // would return a stash that has left the cache.
        Zarn_stashcache_forget();
        S_hv_delete(ZN_stashcache, name, len);
    }
}

void Zarn_stashcache_clear(void)
{
    if (ZN_stashcache) {
        Zarn_stashcache_forget();
        Zarn_hv_clear(ZN_stashcache);
    }
}

HV *Zarn_stashcache_fetch(const char *name, STRLEN len)
{
    if (!len || !ZN_stashcache)
        return NULL;
    // The length is compared first. A memo length is at most 32, so memEQ stays within the name
    // array.
    if (len == S_stashmemo.len && memEQ(name, S_stashmemo.name, len))
        return S_stashmemo.stash;
    SV **const he = Zarn_hv_fetch(ZN_stashcache, name, (I32)len, 0);
    HV *const stash = he ? INT2PTR(HV *, SvIV(*he)) : NULL;
    // Longer names are still found, through the hash on each call.
    if (stash && len <= sizeof S_stashmemo.name) {
        S_stashmemo.stash = stash;
        S_stashmemo.len = len;
        memcpy(S_stashmemo.name, name, len);
    }
    return stash;
}

void Zarn_stashcache_store(const char *name, STRLEN len, HV *stash)
{
    /* another spelling ("main::X", "::X") would outlive the stash */
    if (stash && ZN_stashcache && len && HvNAME_get(stash) && HvNAMELEN_get(stash) == (I32)len
        && memEQ(HvNAME_get(stash), name, len)) {
        // The name that reaches this point is the stash's own, because Zarn_gp_free deletes cache
        // entries by that name. "main::X" for a stash named "X" fails the length test, 7 against
        // 1, and is resolved afresh each time.
        Zarn_stashcache_forget();
        Zarn_hv_store(ZN_stashcache, name, (I32)len, Zarn_newSViv(PTR2IV(stash)), 0);
    }
}

// Asks the cache first, so flags matter on a miss alone. A failed lookup is not remembered, since
// the store ignores a null stash; a package created later is therefore found.
HV *Zarn_stashcache_stashpvn(const char *name, STRLEN len, I32 flags)
{
    HV *stash = Zarn_stashcache_fetch(name, len);
    if (!stash) {
        stash = Zarn_gv_stashpvn(name, (U32)len, flags);
        Zarn_stashcache_store(name, len, stash);
    }
    return stash;
}

HV *Zarn_gv_stashpv(const char *name, I32 flags)
{
    return Zarn_gv_stashpvn(name, (U32)strlen(name), flags);
}

HV *Zarn_gv_stashsv(SV *sv, I32 flags)
{
    STRLEN len;
    const char *const ptr = SvPV_const(sv, len);
    return Zarn_gv_stashpvn(ptr, (U32)len, flags | (SvUTF8(sv) ? SVf_UTF8 : 0));
}

GV *Zarn_gv_fetchpv(const char *nambeg, I32 add, I32 sv_type)
{
    return Zarn_gv_fetchpvn_flags(nambeg, (STRLEN)strlen(nambeg), add, sv_type);
}

GV *Zarn_gv_fetchsv(SV *name, I32 flags, I32 sv_type)
{
    STRLEN len;
    const char *const nambeg = SvPV_const(name, len);
    return Zarn_gv_fetchpvn_flags(nambeg, len, flags | (SvUTF8(name) ? SVf_UTF8 : 0), sv_type);
}

/* ------------------------------------------------------------------ */
/* the central lookup                                                  */

static bool S_name_starts_identifier(const char *name, STRLEN len)
{
    const U8 c = (U8)*name;
    if (!len)
        return false;
    // The bytes EF BC 90 to EF BC 99 turned away here are the fullwidth digits U+FF10 to U+FF19.
    // Under HINT_BYTES a high byte is not taken as part of a sequence and goes to the plain test
    // below.
    if (c >= 0xC0 && !S_in_bytes()) {
        /* a UTF-8 sequence: any character but a digit may start a name */
        return !(c == 0xEF && len >= 3 && (U8)name[1] == 0xBC
                 && (U8)name[2] >= 0x90 && (U8)name[2] <= 0x99);
    }
    return isIDFIRST(c);
}

static bool S_is_forced_main(const char *name, STRLEN len)
{
    // These names live in main whichever package is current. Switching on the length first keeps
    // each comparison inside the name.
    switch (len) {
    case 1: return *name == '_';
    case 3: return memEQ(name, "INC", 3) || memEQ(name, "ENV", 3) || memEQ(name, "SIG", 3);
    case 4: return memEQ(name, "ARGV", 4);
    case 5: return memEQ(name, "STDIN", 5);
    case 6: return memEQ(name, "STDOUT", 6) || memEQ(name, "STDERR", 6);
    case 7: return memEQ(name, "ARGVOUT", 7);
    default: return false;
    }
}

static char S_sigil(I32 sv_type)
{
    return sv_type == SVt_PVAV ? '@' : sv_type == SVt_PVHV ? '%' : '$';
}

static bool S_once_warnings_on(void)
{
    return Zarn_ckwarn(packWARN(WARN_ONCE));
}

static void S_magicalize(GV *gv, const char *name, STRLEN len, I32 add, I32 sv_type);

// Resolves a name in two stages: the loop walks the package parts from main down, then the last
// part is looked up in the stash reached or chosen. For "Foo::bar" the loop finds "Foo::" in main,
// moves to its hash and leaves "bar". A missing name gives NULL unless flags ask for creation; a
// new slot is made a glob, given the slot for sv_type and then its magic.
GV *Zarn_gv_fetchpvn_flags(const char *nambeg, STRLEN full_len, I32 flags, I32 sv_type)
{
    const char *name = nambeg;
    const char *const name_end = nambeg + full_len;
    const char *name_cursor;
    GV *gv = NULL;
    SV **gvp;
    STRLEN len;
    HV *stash = NULL;
    const I32 no_init = flags & (GV_NOADD_NOINIT | GV_NOINIT);
    const I32 no_expand = flags & GV_NOEXPAND;
    // What remains after the mask is the request to create: zero means look only, and the value
    // also serves as the lval argument of the hash fetches.
    const I32 add = flags & ~GV_NOADD_MASK;
    /* names are keyed by their bytes: a stash or glob made from a name
     * without the UTF-8 flag must meet the same name with it */
    const bool is_utf8 = false;
    bool faking_it;

    // The caller vouches that there is no package part, so a quote or colons in the name are taken
    // literally.
    if (flags & GV_NOTQUAL) {
        len = full_len;
    } else {
        // The length and letter tests leave punctuation names that begin with a star as they are.
        if (full_len > 2 && *name == '*' && isALPHA(name[1]))
            name++;   /* a glob stringified by accident */
        const char *const start = name;
        for (name_cursor = name; name_cursor < name_end; name_cursor++) {
            // The last byte cannot start a separator, which also keeps name_cursor[1] in range. An
            // old-style quote separates too: "a'b" is read like "a::b".
            if (name_cursor < name_end - 1
                && ((*name_cursor == ':' && name_cursor[1] == ':') || *name_cursor == '\'')) {
                if (!stash)
                    stash = ZN_defstash;
                if (!stash || !SvREFCNT(stash))
                    return NULL;

                len = (STRLEN)(name_cursor - name);
                // A leading separator has no part before it, so "::x" stays in the root stash and
                // means x in main.
                if (len > 0) {
                    char smallbuf[128];
                    char *tmpbuf;
                    const STRLEN klen = len + 2;
                    if (klen <= sizeof(smallbuf))
                        tmpbuf = smallbuf;
                    else
                        Newx(tmpbuf, klen, char);
                    // Nested packages are stored with their colons, so part "Foo" is looked up as
                    // "Foo::". That keeps a package apart from a variable of the same name.
                    Copy(name, tmpbuf, len, char);
                    tmpbuf[len] = ':';
                    tmpbuf[len + 1] = ':';
                    gvp = S_hv_fetch(stash, tmpbuf, is_utf8 ? -(I32)klen : (I32)klen, add);
                    gv = gvp ? (GV *)*gvp : NULL;
                    if (gv && gv != (GV *)&ZN_sv_undef) {
                        // A slot just created, or one holding a placeholder, becomes a glob here;
                        // an existing glob is marked as used more than once.
                        if (SvTYPE(gv) != SVt_PVGV)
                            Zarn_gv_init(gv, stash, tmpbuf, klen, (add & GV_ADDMULTI));
                        else
                            GvMULTI_on(gv);
                    }
                    if (tmpbuf != smallbuf)
                        Safefree(tmpbuf);
                    if (!gv || gv == (GV *)&ZN_sv_undef)
                        return NULL;

                    if (!(stash = GvHV(gv)))
                        stash = GvHV(gv) = Zarn_newHV();
                    // The stash is named by the whole path so far, not by the last part: in
                    // "A::B::c" the inner one is named "A::B".
                    S_name_stash(stash, start, (U32)(name_cursor - start), flags);
                }

                // Steps onto the second colon, so that both name and the loop's own increment move
                // past the separator.
                if (*name_cursor == ':')
                    name_cursor++;
                name = name_cursor + 1;
                // The name ended in a separator, so the package's glob itself is wanted: "Foo::"
                // returns the glob just found. A bare "::" has passed no part, and gets main's own
                // glob.
                if (name == name_end) {
                    if (gv)
                        return gv;
                    gvp = S_hv_fetch(ZN_defstash, "main::", 6, TRUE);
                    return gvp ? (GV *)*gvp : NULL;
                }
            }
        }
        len = (STRLEN)(name_cursor - name);
    }

    /* no package given: choose the stash */
    if (!stash) {
        // Names that do not start like an identifier, such as punctuation and digits, go to main,
        // as do the forced ones. Others go to the package being compiled, or at run time to the
        // package of the current statement.
        if (S_name_starts_identifier(name, len)) {
            if (S_is_forced_main(name, len)) {
                stash = ZN_defstash;
            } else if (S_in_compiling()) {
                stash = ZN_curstash;
                // Strict vars concerns new unqualified variables. Subs, globs, formats and handles
                // are exempt, and so are the scalars $a and $b. A null stash from this block leads
                // to the error further down.
                if (add && (ZN_hints & HINT_STRICT_VARS)
                    && sv_type != SVt_PVCV && sv_type != SVt_PVGV
                    && sv_type != SVt_PVFM && sv_type != SVt_PVIO
                    && !(len == 1 && sv_type == SVt_PV && (*name == 'a' || *name == 'b'))) {
                    // Fetched without creating, so that a refused name leaves no entry in the
                    // package.
                    gvp = stash ? S_hv_fetch(stash, name, is_utf8 ? -(I32)len : (I32)len, 0) : NULL;
                    if (!gvp || *gvp == &ZN_sv_undef || SvTYPE(*gvp) != SVt_PVGV) {
                        stash = NULL;
                    } else if ((sv_type == SVt_PV && !GvIMPORTED_SV((GV *)*gvp))
                               || (sv_type == SVt_PVAV && !GvIMPORTED_AV((GV *)*gvp))
                               || (sv_type == SVt_PVHV && !GvIMPORTED_HV((GV *)*gvp))) {
                        SV *const namesv = Zarn_sv_2mortal(Zarn_newSVpvn(name, len));
                        Zarn_warn("Variable \"%c%s\" is not imported", S_sigil(sv_type), SvPVX(namesv));
                        if (GvGP((GV *)*gvp) && GvCVu((GV *)*gvp))
                            Zarn_warn("\t(Did you mean &%s instead?)\n", SvPVX(namesv));
                        stash = NULL;
                    }
                }
            } else {
                stash = ZN_curcop ? CopSTASH(ZN_curcop) : ZN_defstash;
            }
        } else {
            stash = ZN_defstash;
        }
    }

    // No stash was allowed for the name. A plain lookup just fails; a creating one reports the
    // missing declaration.
    if (!stash) {
        if (!add)
            return NULL;
        {
            SV *const namesv = Zarn_sv_2mortal(Zarn_newSVpvn(name, len));
            const char *const prefix =
                sv_type == SVt_PV ? "$" : sv_type == SVt_PVAV ? "@"
                : sv_type == SVt_PVHV ? "%" : "";
            SV *const err = Zarn_mess("Global symbol \"%s%s\" requires explicit package name",
                                      prefix, SvPVX(namesv));
            if (ZN_hints & HINT_UTF8)
                SvUTF8_on(err);
            // The error is queued instead of thrown, so control comes back here and a usable glob
            // still has to be returned.
            Zarn_qerror(err);
        }
        // The refused name gets its glob in this separate package, whose name cannot be written as
        // an identifier, so the real packages stay free of it.
        gv = Zarn_gv_fetchpvn_flags("<none>::", 8, GV_ADDMULTI, SVt_PVHV);
        if (!gv)
            return NULL;
        stash = GvHV(gv);
        if (!stash)
            return NULL;
    }

    // A count of zero means that the stash is being torn down, so nothing may be looked up or
    // added in it.
    if (!SvREFCNT(stash))
        return NULL;

    gvp = S_hv_fetch(stash, name, is_utf8 ? -(I32)len : (I32)len, add);
    if (!gvp || *gvp == &ZN_sv_undef)
        return NULL;
    gv = (GV *)*gvp;

    if (SvTYPE(gv) == SVt_PVGV) {
        if (add) {
            // Asking to create a glob that exists is a second use of the name.
            GvMULTI_on(gv);
            S_gv_init_sv(gv, sv_type);
            // The scalar forms may have created the glob earlier without loading a module. The
            // hash, or the whole glob, is asked for now, so its class is brought in at this point.
            if (len == 1 && (sv_type == SVt_PVHV || sv_type == SVt_PVGV)) {
                if (*name == '!')
                    S_require_tie_mod(gv, '!', newSVpvs("Errno"), "TIEHASH", 1);
                else if (*name == '-' || *name == '+')
                    S_require_tie_mod(gv, *name, newSVpvs("Tie::Hash::NamedCapture"), "TIEHASH", 0);
            }
        }
        return gv;
    }
    // The caller gets the raw slot, which need not be a glob.
    if (no_init)
        return gv;
    // A constant sub kept as a bare reference is returned as it stands, sparing the cost of a full
    // glob; Zarn_gv_const_sv can read that form.
    if (no_expand && SvROK(gv))
        return gv;

    // Has to be read before Zarn_gv_init clears the value.
    faking_it = SvOK(gv) != 0;
    if (add & GV_ADDWARN) {
        SV *const full = Zarn_sv_2mortal(Zarn_newSVpvn(nambeg, full_len));
        Zarn_ck_warner_d(packWARN(WARN_INTERNAL), "Had to create %s unexpectedly", SvPVX(full));
    }
    Zarn_gv_init(gv, stash, name, len, add & GV_ADDMULTI);
    S_gv_init_sv(gv, faking_it ? SVt_PVCV : sv_type);

    // With the warning off where the name first appears, the glob is marked now, since
    // Zarn_gv_check runs later and under other settings.
    if (isALPHA(name[0]) && !S_once_warnings_on())
        GvMULTI_on(gv);

    S_magicalize(gv, name, len, add, sv_type);
    return gv;
}

/* The magic a special name gets when its glob is created. */
static void S_magicalize(GV *gv, const char *name, STRLEN len, I32 add, I32 sv_type)
{
    if (len > 1) {
        // The longer special names start with a control character, a digit or a capital no later
        // than V, so names starting with a lower-case letter leave here at once.
        if (*name > 'V')
            return;
        switch (*name) {
        case 'A':
            if (memEQs(name, len, "ARGV")) {
                IoFLAGS(GvIOn(gv)) |= IOf_ARGV | IOf_START;
            } else if (memEQs(name, len, "ARGVOUT")) {
                GvMULTI_on(gv);
            }
            break;
        case 'E':
            // A prefix test, so EXPORT_OK and EXPORT_TAGS are covered along with EXPORT.
            if (len >= 6 && memEQ(name, "EXPORT", 6))
                GvMULTI_on(gv);
            break;
        case 'I':
            if (memEQs(name, len, "ISA")) {
                AV *const av = GvAVn(gv);
                GvMULTI_on(gv);
                Zarn_sv_magic((SV *)av, (SV *)gv, ZARN_MAGIC_isa, NULL, 0);
                // An empty @ISA in this one package is filled with the candidate database classes
                // in the order of the table, and their stashes are created. A list that already
                // has elements is left as it is.
                if ((add & GV_ADDMULTI) && AvFILLp(av) == -1 && GvSTASH(gv)
                    && HvNAME_get(GvSTASH(gv))
                    && strEQ(HvNAME_get(GvSTASH(gv)), "AnyDBM_File")) {
                    static const char *const dbms[] = {
                        "NDBM_File", "DB_File", "GDBM_File", "SDBM_File", "ODBM_File"
                    };
                    size_t i;
                    for (i = 0; i < C_ARRAY_LENGTH(dbms); i++) {
                        Zarn_av_push(av, Zarn_newSVpv(dbms[i], 0));
                        (void)Zarn_gv_stashpv(dbms[i], GV_ADD);
                    }
                }
            }
            break;
        case 'O':
            if (memEQs(name, len, "OVERLOAD")) {
                HV *const hv = GvHVn(gv);
                GvMULTI_on(gv);
                Zarn_sv_magic((SV *)hv, NULL, ZARN_MAGIC_overload, NULL, 0);
            }
            break;
        case 'S':
            if (memEQs(name, len, "SIG")) {
                HV *hv;
                I32 i;
                if (!ZN_psig_name) {
                    // One block for both tables: names in the first ZN_SIG_SIZE slots, handlers in
                    // the second.
                    Newxz(ZN_psig_name, 2 * ZN_SIG_SIZE, SV *);
                    Newxz(ZN_psig_pend, ZN_SIG_SIZE, int);
                    ZN_psig_ptr = ZN_psig_name + ZN_SIG_SIZE;
                } else {
                    Zero(ZN_psig_name, 2 * ZN_SIG_SIZE, SV *);
                    Zero(ZN_psig_pend, ZN_SIG_SIZE, int);
                }
                GvMULTI_on(gv);
                hv = GvHVn(gv);
                Zarn_sv_magic((SV *)hv, NULL, ZARN_MAGIC_sig, NULL, 0);
                // Index 0 is not a signal. The others that have a name get an undefined entry, so
                // the keys of %SIG list the signals before a handler is set.
                for (i = 1; i < ZN_SIG_SIZE; i++) {
                    const char *const sname = ZN_sig_name[i];
                    SV **init;
                    if (!sname)
                        continue;
                    init = S_hv_fetch(hv, sname, strlen(sname), 1);
                    if (init)
                        Zarn_sv_setsv_flags(*init, &ZN_sv_undef, SV_INTERNAL_ASSIGN);
                }
            }
            break;
        case 'V':
            if (memEQs(name, len, "VERSION"))
                GvMULTI_on(gv);
            break;
        // Such names are stored with a control character in place of the caret and first letter:
        // ^C is byte 3, so ^CHILD_ERROR_NATIVE is "\003" followed by "HILD_ERROR_NATIVE".
        case '\003':   /* ^CHILD_ERROR_NATIVE */
            if (memEQs(name, len, "\003HILD_ERROR_NATIVE"))
                goto magicalize;
            break;
        case '\005':   /* ^ENCODING */
            if (memEQs(name, len, "\005NCODING"))
                goto magicalize;
            break;
        case '\015':   /* ^MATCH */
            if (memEQs(name, len, "\015ATCH"))
                goto magicalize;
            break;
        case '\017':   /* ^OPEN */
            if (memEQs(name, len, "\017PEN"))
                goto magicalize;
            break;
        case '\020':   /* ^PREMATCH, ^POSTMATCH */
            if (memEQs(name, len, "\020REMATCH")
                || memEQs(name, len, "\020OSTMATCH"))
                goto magicalize;
            break;
        case '\024':   /* ^TAINT */
            if (memEQs(name, len, "\024AINT"))
                goto ro_magicalize;
            break;
        case '\025':   /* ^UNICODE, ^UTF8LOCALE, ^UTF8CACHE */
            if (memEQs(name, len, "\025NICODE"))
                goto ro_magicalize;
            if (memEQs(name, len, "\025TF8LOCALE"))
                goto ro_magicalize;
            if (memEQs(name, len, "\025TF8CACHE"))
                goto magicalize;
            break;
        case '\027':   /* ^WARNING_BITS */
            if (memEQs(name, len, "\027ARNING_BITS"))
                goto magicalize;
            break;
        case '1': case '2': case '3': case '4': case '5':
        case '6': case '7': case '8': case '9': {
            // Capture groups past 9: "12" gets the magic, while "1a" returns without it.
            const char *p = name + 1;
            const char *const end = name + len;
            for (; p < end; p++)
                if (!isDIGIT(*p))
                    return;
            goto magicalize;
        }
        default:
            break;
        }
        return;
    }

    /* one character, or the empty name as NUL */
    switch (len ? *name : '\0') {
    case '&': case '`': case '\'':
        // An array, hash, sub, format or handle of this name has nothing to do with the match
        // variables, so it must not set ZN_sawampersand.
        if (sv_type == SVt_PVAV || sv_type == SVt_PVHV || sv_type == SVt_PVCV
            || sv_type == SVt_PVFM || sv_type == SVt_PVIO)
            break;
        ZN_sawampersand = TRUE;
        goto magicalize;
    case ':':
        Zarn_sv_setpv(GvSVn(gv), ZN_chopset);
        goto magicalize;
    case '?':
        goto magicalize;
    case '!':
        GvMULTI_on(gv);
        // Attached here and not through the shared label, so that the scalar has its magic before
        // the module for %! is loaded.
        Zarn_sv_magic(GvSVn(gv), (SV *)gv, ZARN_MAGIC_sv, name, (I32)len);
        if (sv_type == SVt_PVHV || sv_type == SVt_PVGV)
            S_require_tie_mod(gv, '!', newSVpvs("Errno"), "TIEHASH", 1);
        break;
    case '-':
    case '+': {
        AV *const av = GvAVn(gv);
        // Both arrays get the same kind of magic and are told apart by its object: @+ passes
        // itself, @- passes NULL. The same pointer later makes $+ read-only while $- stays
        // writable.
        SV *const avc = (*name == '+') ? (SV *)av : NULL;
        GvMULTI_on(gv);
        Zarn_sv_magic((SV *)av, avc, ZARN_MAGIC_regdata, NULL, 0);
        Zarn_sv_magic(GvSVn(gv), (SV *)gv, ZARN_MAGIC_sv, name, (I32)len);
        if (avc)
            SvREADONLY_on(GvSVn(gv));
        SvREADONLY_on(av);
        if (sv_type == SVt_PVHV || sv_type == SVt_PVGV)
            S_require_tie_mod(gv, *name, newSVpvs("Tie::Hash::NamedCapture"), "TIEHASH", 0);
        break;
    }
    case '*':
    case '#':
        if (sv_type == SVt_PV)
            Zarn_ck_warner_d(packWARN2(WARN_DEPRECATED, WARN_SYNTAX),
                             "$%c is no longer supported", *name);
        break;
    case '|':
        // Starts from the flush flag of the selected output handle; without a handle or its IO the
        // value is 0.
        Zarn_sv_setiv(GvSVn(gv), (ZN_defoutgv && isGV_with_GP(ZN_defoutgv)
                                   && GvGP(ZN_defoutgv) && GvIOp(ZN_defoutgv)
                                   && (IoFLAGS(GvIOp(ZN_defoutgv)) & IOf_FLUSH)) ? 1 : 0);
        goto magicalize;
    case '\010':   /* ^H */
        // The hash %^H gets its own magic here, and the scalar $^H gets the ordinary kind at the
        // label.
        Zarn_sv_magic((SV *)GvHVn(gv), NULL, ZARN_MAGIC_hints, NULL, 0);
        goto magicalize;
    case '\023':   /* ^S */
        goto ro_magicalize;
    case '\001': case '\003': case '\004': case '\005': case '\006': case '\011':
    case '\016': case '\017': case '\020': case '\024': case '\027':
    case '%': case '(': case ')': case '.': case '/':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
    case '<': case '=': case '>': case '[': case '\\': case '^': case '~':
        if (len == 0)
            break;
        goto magicalize;
    case '\014': { /* ^L */
        SV *const sv = GvSVn(gv);
        // An ordinary scalar with a starting value and no magic; it is read through ZN_formfeed.
        Zarn_sv_setpvn(sv, "\f", 1);
        ZN_formfeed = sv;
        break;
    }
    case ';':
        Zarn_sv_setpvn(GvSVn(gv), "\034", 1);
        break;
    case ']': {
        SV *const sv = GvSVn(gv);
        if (ZN_patchlevel) {
            SV *num;
            // The number is taken from a version object, so a patch level still in another form is
            // upgraded in place first.
            if (!Zarn_sv_derived_from(ZN_patchlevel, "version"))
                (void)Zarn_upg_version(ZN_patchlevel, TRUE);
            num = Zarn_vnumify(ZN_patchlevel);
            if (num) {
                // The number replaces the scalar GvSVn made, and the old one is released once the
                // glob no longer points at it. If no number comes back, the empty scalar stays.
                GvSV(gv) = num;
                SvREADONLY_on(num);
                SvREFCNT_dec(sv);
            }
        }
        break;
    }
    case '\026': { /* ^V */
        SV *const sv = GvSVn(gv);
        if (ZN_patchlevel) {
            SV *const ver = Zarn_new_version(ZN_patchlevel);
            if (ver) {
                GvSV(gv) = ver;
                SvREADONLY_on(ver);
                SvREFCNT_dec(sv);
            }
        }
        break;
    }
    default:
        break;
    }
    return;

ro_magicalize:
    // Runs on into the next label, so these scalars end up both read-only and magical.
    SvREADONLY_on(GvSVn(gv));
magicalize:
    // The name goes along with the magic, so one magic kind can serve many variables and tell them
    // apart.
    Zarn_sv_magic(GvSVn(gv), (SV *)gv, ZARN_MAGIC_sv, name, (I32)len);
}

// Answers from the name alone, without creating a glob. The list is separate from the one in
// S_magicalize, so a new special name has to be considered in both places.
bool Zarn_is_gv_magical_sv(SV *name_sv, U32 flags)
{
    STRLEN len;
    const char *const name = SvPV_const(name_sv, len);
    (void)flags;

    if (len > 1) {
        switch (*name) {
        case 'I':
            return len == 3 && name[1] == 'S' && name[2] == 'A';
        case 'O':
            return memEQs(name, len, "OVERLOAD");
        case 'S':
            return len == 3 && name[1] == 'I' && name[2] == 'G';
        case '\017':   /* ^OPEN */
            return memEQs(name, len, "\017PEN");
        case '\024':   /* ^TAINT */
            return memEQs(name, len, "\024AINT");
        case '\025':   /* ^UNICODE, ^UTF8LOCALE */
            return memEQs(name, len, "\025NICODE")
                || memEQs(name, len, "\025TF8LOCALE");
        case '\027':   /* ^WARNING_BITS */
            return memEQs(name, len, "\027ARNING_BITS");
        case '1': case '2': case '3': case '4': case '5':
        case '6': case '7': case '8': case '9': {
            STRLEN i;
            for (i = 1; i < len; i++)
                if (!isDIGIT(name[i]))
                    return false;
            return true;
        }
        default:
            return false;
        }
    }
    switch (len ? *name : '\0') {
    case '&': case '`': case '\'': case ':': case '?': case '!': case '-':
    case '#': case '[': case '^': case '~': case '=': case '%': case '.':
    case '(': case ')': case '<': case '>': case '\\': case '/': case '|':
    case '+': case ';': case ']':
    case '\001': case '\003': case '\004': case '\005': case '\006':
    case '\010': case '\011': case '\014': case '\016': case '\017':
    case '\020': case '\023': case '\024': case '\026': case '\027':
    case '1': case '2': case '3': case '4': case '5':
    case '6': case '7': case '8': case '9':
        return true;
    default:
        return false;
    }
}

/* ------------------------------------------------------------------ */
/* names                                                               */

/* The package part of a full name: its package's name, or null where
 * main is left out. */
static const char *S_fullname_package(const HV *hv, bool keepmain)
{
    // The result is the hash's own name or a literal: the caller must not free it, nor keep it
    // longer than the hash.
    const char *const name = HvNAME_get(hv) ? HvNAME_get(hv) : "__ANON__";
    return keepmain || strNE(name, "main") ? name : NULL;
}

// Writes the full name into buf without a closing NUL and returns its length: 8 for bar in package
// Foo. Zero means that the glob has no stash or that the name does not fit, so callers need
// another way for long names.
STRLEN Zarn_gv_fullname_buf(char *buf, STRLEN size, const GV *gv, bool keepmain, bool *utf8)
{
    const HV *const hv = GvSTASH(gv);
    if (!hv)
        return 0;
    const char *const name = S_fullname_package(hv, keepmain);
    const STRLEN nlen = name ? strlen(name) : 0;
    const STRLEN glen = (STRLEN)GvNAMELEN(gv);
    // The two colons are counted even where main is left out, so such a name needs two bytes more
    // room than it fills.
    if (nlen + 2 + glen > size)
        return 0;
    char *d = buf;
    if (name) {
        memcpy(d, name, nlen);
        d += nlen;
        *d++ = ':';
        *d++ = ':';
    }
    memcpy(d, GvNAME(gv), glen);
    d += glen;
    const STRLEN len = (STRLEN)(d - buf);
    if (utf8)
        *utf8 = HvNAMEUTF8(hv) && Zarn_is_utf8_string((const U8 *)buf, len);
    return len;
}

// Sets sv to prefix, package and name, or to undef when the glob has no stash. Short names are
// built in a local buffer; long ones, and scalars with magic, are put together piece by piece.
void Zarn_gv_fullname4(SV *sv, const GV *gv, const char *prefix, bool keepmain)
{
    const HV *const hv = GvSTASH(gv);

    if (!hv) {
        SvOK_off(sv);
        return;
    }
    const char *const name = S_fullname_package(hv, keepmain);
    const bool package = name != NULL;
    const char *const pfx = prefix ? prefix : "";
    const STRLEN plen = strlen(pfx);
    char buf[256];
    STRLEN len;
    // The bound on plen keeps the size subtraction from wrapping. With the prefix "*" the name may
    // use 254 of the 256 bytes.
    if (!SvMAGICAL(sv) && plen < sizeof buf
        && (len = Zarn_gv_fullname_buf(buf + plen, sizeof buf - 1 - plen, gv, keepmain, NULL))) {
        /* the name put together first and stored in one step, as the
         * pieces below would leave it */
        memcpy(buf, pfx, plen);
        Zarn_sv_setpvn(sv, buf, plen + len);
        SvUTF8_off(sv);
    } else {
        Zarn_sv_setpv(sv, pfx);
        SvUTF8_off(sv);     /* the prefix is ASCII; the flag is decided below */
        if (package) {
            Zarn_sv_catpv(sv, name);
            Zarn_sv_catpvn_flags(sv, "::", 2, SV_GMAGIC);
        }
        Zarn_sv_catpvn_flags(sv, GvNAME(gv), (STRLEN)GvNAMELEN(gv), SV_GMAGIC);
    }
    /* a UTF-8 package name makes the whole name UTF-8, when it reads as such */
    if (HvNAMEUTF8(hv) && Zarn_is_utf8_string((const U8 *)SvPVX(sv), SvCUR(sv)))
        SvUTF8_on(sv);
}

void Zarn_gv_efullname4(SV *sv, const GV *gv, const char *prefix, bool keepmain)
{
    // Uses the glob the body was first made for, so an alias reports the original name. That
    // pointer is null once the original has let go of the body.
    const GV *const egv = GvEGV(gv);
    Zarn_gv_fullname4(sv, egv ? egv : gv, prefix, keepmain);
}

void Zarn_gv_fullname3(SV *sv, const GV *gv, const char *prefix)
{
    Zarn_gv_fullname4(sv, gv, prefix, TRUE);
}

void Zarn_gv_efullname3(SV *sv, const GV *gv, const char *prefix)
{
    Zarn_gv_efullname4(sv, gv, prefix, TRUE);
}

GV *Zarn_gv_fetchfile(const char *name)
{
    return Zarn_gv_fetchfile_flags(name, strlen(name), 0);
}

// Each source file has a glob in main, keyed "_<" plus its name: "a.pl" gives "_<a.pl", 6 bytes.
// Its scalar holds the plain file name.
GV *Zarn_gv_fetchfile_flags(const char *name, STRLEN namelen, U32 flags)
{
    char smallbuf[128];
    char *tmpbuf;
    const STRLEN tmplen = namelen + 2;
    GV *gv;
    SV **gvp;
    (void)flags;

    if (!ZN_defstash)
        return NULL;
    if (tmplen <= sizeof(smallbuf))
        tmpbuf = smallbuf;
    else
        Newx(tmpbuf, tmplen, char);
    tmpbuf[0] = '_';
    tmpbuf[1] = '<';
    memcpy(tmpbuf + 2, name, namelen);
    gvp = S_hv_fetch(ZN_defstash, tmpbuf, tmplen, TRUE);
    gv = gvp ? (GV *)*gvp : NULL;
    // True on the first request for a file; later ones return the glob as it is.
    if (gv && SvTYPE(gv) != SVt_PVGV) {
        Zarn_gv_init(gv, ZN_defstash, tmpbuf, tmplen, FALSE);
        Zarn_sv_setpvn(GvSVn(gv), name, namelen);
        // Either of these two ZN_zarndb bits also gives the file an array and a magical hash.
        if (ZN_zarndb & (0x2 | 0x400)) {
            (void)GvAVn(gv);
            Zarn_sv_magic((SV *)GvHVn(gv), NULL, ZARN_MAGIC_dbfile, NULL, 0);
        }
    }
    if (tmpbuf != smallbuf)
        Safefree(tmpbuf);
    return gv;
}

GV *Zarn_newGVgen(const char *pack)
{
    // The counter is shared by all packages and moves on with each call, so two calls do not build
    // the same name until it wraps.
    SV *const name = Zarn_sv_2mortal(Zarn_newSVpvf("%s::_GEN_%ld", pack, (long)ZN_gensym++));
    return Zarn_gv_fetchsv(name, GV_ADD, SVt_PVGV);
}

SV *Zarn_gv_const_sv(GV *gv)
{
    // A constant sub exists in two forms: a CV in a full glob, or a bare reference in the stash
    // slot, as Zarn_gv_try_downgrade leaves it.
    if (SvTYPE(gv) == SVt_PVGV)
        return (GvGP(gv) && GvCVu(gv)) ? Zarn_cv_const_sv(GvCVu(gv)) : NULL;
    return SvROK(gv) ? SvRV(gv) : NULL;
}

// Walks one stash and the packages nested in it, warning about names met just once. It relies on
// the GvMULTI marks set by lookups, so it gives useful answers after the code has been compiled.
void Zarn_gv_check(const HV *stash)
{
    I32 i;
    /* warnings name the glob's own file and line; put the statement back */
    const U32 oldline = ZN_curcop ? CopLINE(ZN_curcop) : 0;
    GV *const oldfilegv = ZN_curcop ? CopFILEGV(ZN_curcop) : NULL;

    if (!HvARRAY(stash))
        return;
    for (i = 0; i <= (I32)HvMAX(stash); i++) {
        const HE *entry;
        for (entry = HvARRAY(stash)[i]; entry; entry = HeNEXT(entry)) {
            GV *gv;
            HV *hv;
            const I32 klen = HeKLEN(entry);
            const char *const key = HeKEY(entry);
            if (klen > 0 && key[klen - 1] == ':'
                && (gv = (GV *)HeVAL(entry)) && isGV_with_GP(gv) && (hv = GvHV(gv))) {
                // Main contains an entry for itself; without these tests the recursion would not
                // end.
                if (hv != ZN_defstash && hv != stash)
                    Zarn_gv_check(hv);
            } else if (klen > 0 && isALPHA(*key)) {
                gv = (GV *)HeVAL(entry);
                // Placeholders that were never made into globs have no usage mark to read, so they
                // are passed over.
                if (SvTYPE(gv) != SVt_PVGV || GvMULTI(gv))
                    continue;
                // The warning takes its place from the current statement, so that statement is
                // pointed at the glob's first use for the moment.
                if (ZN_curcop) {
                    const char *const file = GvFILE(gv);
                    CopLINE_set(ZN_curcop, GvLINE(gv));
                    if (file)
                        CopFILEGV_set(ZN_curcop, Zarn_gv_fetchfile_flags(file, strlen(file), 0));
                }
                Zarn_warner(packWARN(WARN_ONCE),
                            "Name \"%s::%s\" used only once: possible typo",
                            HvNAME_get(stash) ? HvNAME_get(stash) : "__ANON__", GvNAME(gv));
            }
        }
    }
    if (ZN_curcop) {
        CopLINE_set(ZN_curcop, oldline);
        CopFILEGV_set(ZN_curcop, oldfilegv);
    }
}

// Undoes a glob that turned out not to be needed. It acts when one reference is left, the body is
// unshared and the scalar, array, hash, IO and format slots are empty. With no sub the stash entry
// is deleted; with a plain constant sub the glob shrinks to a reference to the value.
void Zarn_gv_try_downgrade(GV *gv)
{
    HV *stash;
    CV *cv;
    SV **gvp;

    if (!(SvREFCNT(gv) == 1 && SvTYPE(gv) == SVt_PVGV && !SvFAKE(gv)
          && !SvOBJECT(gv) && !SvREADONLY(gv) && !SvMAGICAL(gv)
          && isGV_with_GP(gv) && GvGP(gv) && !GvINTRO(gv) && GvREFCNT(gv) == 1
          && !GvSV(gv) && !GvAV(gv) && !GvHV(gv) && !GvIOp(gv) && !GvFORM(gv)
          && GvEGV(gv) == gv && (stash = GvSTASH(gv))))
        return;

    cv = GvCV(gv);
    if (!cv) {
        // A negative length marks a UTF-8 key. Deleting the entry can free gv, so it is not used
        // after this.
        const HEK *const namehek = GvNAME_HEK(gv);
        (void)Zarn_hv_common_key_len(stash, HEK_KEY(namehek),
                                     HEK_UTF8(namehek) ? -HEK_LEN(namehek) : HEK_LEN(namehek),
                                     HV_ACT_DELETE | G_DISCARD, NULL, 0);
        return;
    }
    // Just a constant sub that belongs to this glob and stash, with none of the listed flags, can
    // be rebuilt from its value alone by Zarn_gv_init.
    if (GvMULTI(gv) && !SvOBJECT(cv) && !SvMAGICAL(cv) && !SvREADONLY(cv)
        && CvSTASH(cv) == stash && CvGV(cv) == gv && CvCONST(cv)
        && !(CvFLAGS(cv) & (CVf_METHOD | CVf_LVALUE | CVf_UNIQUE | CVf_NODEBUG
                            | CVf_CLONE | CVf_CLONED | CVf_ANON))
        && (gvp = S_hv_fetch(stash, GvNAME(gv), GvNAMELEN(gv), 0)) && *gvp == (SV *)gv) {
        // Counted before the clear, because that releases the CV and with it the CV's hold on the
        // value.
        SV *const value = Zarn_SvREFCNT_inc(Zarn_cv_const_sv(cv));
        // The header is emptied and reused at the same address, so the stash slot stays valid. The
        // count is zero for the length of the clear and is then put back to the stash's one.
        SvREFCNT(gv) = 0;
        Zarn_sv_clear((SV *)gv);
        SvREFCNT(gv) = 1;
        // Assigned and not merged, so no glob flag survives. The result is the bare reference that
        // lookups with GV_NOEXPAND return and that Zarn_gv_init turns back into a glob.
        SvFLAGS(gv) = SVt_IV | SVf_ROK;
        SvANY((SV *)gv) = ZN_BODYLESS_IV((SV *)gv);
        SvRV_set(gv, value);
    }
}

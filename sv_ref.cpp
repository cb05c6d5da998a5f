/* sv_ref.cpp: references, blessing, weak references and their
 * back-reference lists, the taint mark, the UTF-8 position cache, and the
 * glob paths of assignment.
 */
#include "zarn.h"
#include "av_isa.h"

// Makes, blesses, weakens and drops references, keeps the taint mark, converts between character
// and byte offsets, and assigns to globs. A weak reference or a glob's stash pointer holds no
// count on its target. The target instead lists its referrers, and freeing it walks that list to
// clear them, so adding and removing entries must pair up. Offset conversions share a per-scalar
// record of the character length and two known positions. ZN_utf8cache rules that record: 0 turns
// it off, a positive value uses it, and a negative one also recounts each cached answer and croaks
// on a mismatch.
I8 ZN_utf8cache = 1;

/* ------------------------------------------------------------------ */
/* type names                                                          */

const char *Zarn_sv_reftype(const SV *sv, int ob)
{
    // With ob set, a blessed value reports its class. An object whose stash is gone or nameless
    // reports "__ANON__", so the result is not NULL.
    if (ob && SvOBJECT(sv)) {
        const char *const name = SvSTASH(sv) ? HvNAME_get(SvSTASH(sv)) : NULL;
        return name ? name : "__ANON__";
    }
    switch (SvTYPE(sv)) {
    case SVt_NULL: case SVt_IV: case SVt_NV: case SVt_PV:
    case SVt_PVIV: case SVt_PVNV: case SVt_PVMG:
        if (SvTYPE(sv) >= SVt_PVMG && SvMAGIC(sv) && Zarn_mg_find(sv, ZARN_MAGIC_vstring))
            return "VSTRING";
        return SvROK(sv) ? "REF" : "SCALAR";
    case SVt_BIND:   return "BIND";
    case SVt_REGEXP: return "REGEXP";
    // A glob-typed value without a glob body holds an ordinary scalar and is reported as one.
    case SVt_PVGV:   return isGV_with_GP(sv) ? "GLOB" : "SCALAR";
    case SVt_PVLV:
        if (SvROK(sv))
            return "REF";
        if (LvTYPE(sv) == 't' || LvTYPE(sv) == 'T')
            return "SCALAR";
        return "LVALUE";
    case SVt_PVAV:   return "ARRAY";
    case SVt_PVHV:   return "HASH";
    case SVt_PVCV:   return "CODE";
    case SVt_PVFM:   return "FORMAT";
    case SVt_PVIO:   return "IO";
    default:         return "UNKNOWN";
    }
}

/* The type name as a value: a class name keeps its UTF-8 flag. */
SV *Zarn_sv_ref(SV *dst, const SV *sv, int ob)
{
    if (!dst)
        dst = Zarn_sv_newmortal();
    // Takes the name from the hash key rather than from sv_reftype, because a plain char pointer
    // would lose both the length and the UTF-8 flag.
    if (ob && SvOBJECT(sv) && SvSTASH(sv) && HvNAME_HEK(SvSTASH(sv))) {
        const HEK *const name = HvNAME_HEK(SvSTASH(sv));
        Zarn_sv_setpvn(dst, HEK_KEY(name), (STRLEN)HEK_LEN(name));
        if (HEK_UTF8(name))
            SvUTF8_on(dst);
        else
            SvUTF8_off(dst);
    } else {
        const char *const type = Zarn_sv_reftype(sv, ob);
        Zarn_sv_setpvn(dst, type, strlen(type));
        SvUTF8_off(dst);
    }
    return dst;
}

int Zarn_sv_isobject(SV *sv)
{
    if (!sv)
        return 0;
    // Get-magic runs before the test, since it may change whether the value is a reference.
    SvGETMAGIC(sv);
    if (!SvROK(sv))
        return 0;
    return SvOBJECT(SvRV(sv)) ? 1 : 0;
}

int Zarn_sv_isa(SV *sv, const char *name)
{
    const char *hvname;
    if (!sv)
        return 0;
    SvGETMAGIC(sv);
    if (!SvROK(sv))
        return 0;
    sv = SvRV(sv);
    if (!SvOBJECT(sv) || !SvSTASH(sv))
        return 0;
    hvname = HvNAME_get(SvSTASH(sv));
    if (!hvname)
        return 0;
    // An exact match on the class name; inheritance is not consulted, so an object of a derived
    // class gives 0 for its base.
    return strEQ(hvname, name);
}

/* ------------------------------------------------------------------ */
/* making references                                                   */

SV *Zarn_newSVrv(SV *rv, const char *classname)
{
    // Turns rv into a reference to a fresh empty scalar and returns that scalar, not rv, so
    // callers such as the setref functions can fill it. Whatever rv held is released first, in a
    // way that depends on its type.
    SV *const sv = Zarn_newSV(0);

    if (SvTHINKFIRST(rv))
        Zarn_sv_force_normal_flags(rv, SV_DROP_SHARED_PV);

    if (SvTYPE(rv) >= SVt_PVMG) {
        // The head stays in place because others may point to it. Its count is set aside while the
        // body is cleared, then restored, so those holders remain valid.
        const U32 refcnt = SvREFCNT(rv);
        SvREFCNT(rv) = 0;
        Zarn_sv_clear(rv);
        SvFLAGS(rv) = 0;
        SvREFCNT(rv) = refcnt;
        Zarn_sv_upgrade(rv, SVt_IV);
    } else if (SvROK(rv)) {
        SvREFCNT_dec(SvRV(rv));
    } else if (SvTYPE(rv) < SVt_PV && SvTYPE(rv) != SVt_IV) {
        Zarn_sv_upgrade(rv, SVt_IV);
    } else if (SvTYPE(rv) >= SVt_PV) {
        // The string buffer is freed because the reference pointer is about to take the place of
        // the string pointer.
        SvPV_free(rv);
        SvCUR_set(rv, 0);
        SvLEN_set(rv, 0);
    }

    SvOK_off(rv);
    // No increment is needed: rv takes over the count the new scalar was created with.
    SvRV_set(rv, sv);
    SvROK_on(rv);

    if (classname) {
        // GV_ADD creates the package if it does not exist yet.
        HV *const stash = Zarn_gv_stashpv(classname, GV_ADD);
        (void)Zarn_sv_bless(rv, stash);
    }
    return sv;
}

SV *Zarn_sv_setref_pv(SV *rv, const char *classname, void *pv)
{
    // A null pointer gives undef, not an object holding 0, so callers can test the result for
    // definedness. Otherwise the address is kept as an integer and the memory behind it is left
    // alone.
    if (!pv) {
        Zarn_sv_setsv_flags(rv, &ZN_sv_undef, SV_INTERNAL_ASSIGN);
        SvSETMAGIC(rv);
    } else {
        Zarn_sv_setiv(Zarn_newSVrv(rv, classname), PTR2IV(pv));
    }
    return rv;
}

SV *Zarn_sv_setref_iv(SV *rv, const char *classname, IV iv)
{
    Zarn_sv_setiv(Zarn_newSVrv(rv, classname), iv);
    return rv;
}

SV *Zarn_sv_setref_uv(SV *rv, const char *classname, UV uv)
{
    Zarn_sv_setuv(Zarn_newSVrv(rv, classname), uv);
    return rv;
}

SV *Zarn_sv_setref_nv(SV *rv, const char *classname, NV nv)
{
    Zarn_sv_setnv(Zarn_newSVrv(rv, classname), nv);
    return rv;
}

SV *Zarn_sv_setref_pvn(SV *rv, const char *classname, const char *pv, STRLEN n)
{
    // The explicit length lets the bytes contain NULs.
    Zarn_sv_setpvn(Zarn_newSVrv(rv, classname), pv, n);
    return rv;
}

/* ------------------------------------------------------------------ */
/* blessing                                                            */

SV *Zarn_sv_bless(SV *sv, HV *stash)
{
    // The mark goes on the referenced value, not on the reference, so every other reference to it
    // sees the class too. The same reference is returned.
    SV *tmpRef;

    if (!SvROK(sv))
        Zarn_croak("Can't bless non-reference value");
    tmpRef = SvRV(sv);
    if (SvFLAGS(tmpRef) & (SVs_OBJECT | SVf_READONLY)) {
        // A shared hash key scalar is made private before the read-only test, so that it is not
        // refused along with real constants.
        if (SvIsCOW_shared_hash(tmpRef))
            Zarn_sv_force_normal_flags(tmpRef, 0);
        if (SvREADONLY(tmpRef))
            Zarn_croak("%s", "Modification of a read-only value attempted");
        // Blessing again first undoes the earlier blessing: the count falls here and rises below,
        // leaving the total unchanged, and the old stash loses its reference. IO handles are left
        // out of the total both times.
        if (SvOBJECT(tmpRef)) {
            if (SvTYPE(tmpRef) != SVt_PVIO)
                --ZN_sv_objcount;
            SvREFCNT_dec(SvSTASH(tmpRef));
        }
    }
    SvOBJECT_on(tmpRef);
    if (SvTYPE(tmpRef) != SVt_PVIO)
        ++ZN_sv_objcount;
    // The stash pointer lives in the larger body, so the upgrade must precede setting it.
    if (SvTYPE(tmpRef) < SVt_PVMG)
        Zarn_sv_upgrade(tmpRef, SVt_PVMG);
    SvSTASH_set(tmpRef, (HV *)SvREFCNT_inc_simple(stash));

    // The overload flag is recomputed on each blessing, because the new class may lack the
    // overloads of the old one.
    if (ZN_amagic_generation && stash && Zarn_Gv_AMupdate(stash, FALSE) == 1)
        SvFLAGS(tmpRef) |= SVf_AMAGIC;
    else
        SvFLAGS(tmpRef) &= ~SVf_AMAGIC;

    if (SvSMAGICAL(tmpRef)
        && (Zarn_mg_find(tmpRef, ZARN_MAGIC_ext) || Zarn_mg_find(tmpRef, ZARN_MAGIC_uvar)))
        Zarn_mg_set(tmpRef);

    return sv;
}

/* ------------------------------------------------------------------ */
/* dropping and weakening                                              */

void Zarn_sv_unref_flags(SV *ref, U32 flags)
{
    SV *const target = SvRV(ref);

    // A weak reference owns no count, so it is only taken off the target's list. Decrementing here
    // would take a count that belongs to someone else.
    if (SvWEAKREF(ref)) {
        Zarn_sv_del_backref(target, ref);
        SvWEAKREF_off(ref);
        SvRV_set(ref, NULL);
        return;
    }
    SvRV_set(ref, NULL);
    SvROK_off(ref);
    // Other holders, or a request to drop now, mean a plain decrement. With a count of 1 and no
    // flag, freeing is put off so that code still using the target in this statement does not lose
    // it.
    if (SvREFCNT(target) != 1 || (flags & SV_UNREF_NOW))
        SvREFCNT_dec(target);
    else
        Zarn_sv_2mortal(target);   /* the last reference: keep it until the next free of temporaries */
}

void Zarn_sv_unref(SV *sv)
{
    Zarn_sv_unref_flags(sv, 0);
}

SV *Zarn_sv_rvweaken(SV *sv)
{
    SV *tsv;
    const SV *okv = sv;

    if (SvTYPE(sv) == SVt_BIND && SvRV(sv))
        okv = SvRV(sv);
    // An undefined value is returned unchanged, while a defined non-reference croaks.
    if (!SvOK(okv))
        return sv;
    if (!SvROK(sv))
        Zarn_croak("Can't weaken a nonreference");
    if (SvWEAKREF(sv)) {
        Zarn_ck_warner(packWARN(WARN_MISC), "Reference is already weak");
        return sv;
    }
    tsv = SvRV(sv);
    // The list entry and the weak flag must be in place before the count drops. If this was the
    // only strong reference, the decrement frees the target at once, and the list is how sv then
    // becomes undef.
    Zarn_sv_add_backref(tsv, sv);
    SvWEAKREF_on(sv);
    SvREFCNT_dec(tsv);
    return sv;
}

static void S_backref_push(AV *av, SV *sv)
{
    // AvFILLp is the index of the last entry, -1 when empty. Entries are raw pointers with no
    // count taken, so each referrer must remove itself before it goes away.
    if (AvFILLp(av) >= AvMAX(av))
        Zarn_av_extend(av, AvFILLp(av) + 1);
    AvARRAY(av)[++AvFILLp(av)] = sv;
}

void Zarn_sv_add_backref(SV *tsv, SV *sv)
{
    AV *av;

    if (SvTYPE(tsv) == SVt_PVHV) {
        // A hash keeps its list in its aux record, while other types keep it in backref magic. A
        // hash may start out with the magic form, which is moved over when the next entry is
        // added.
        AV **const avp = Zarn_hv_backreferences_p((HV *)tsv);
        av = *avp;
        if (!av) {
            MAGIC *const mg = SvRMAGICAL(tsv) ? Zarn_mg_find(tsv, ZARN_MAGIC_backref) : NULL;
            if (mg) {
                /* move the list out of the magic into the aux record */
                av = (AV *)mg->mg_obj;
                *avp = av;
                // The magic is emptied before it is removed. Left as it was, its removal could
                // release the list that has just been handed over.
                mg->mg_obj = NULL;
                mg->mg_virtual = NULL;
                mg->mg_flags &= ~MGf_REFCOUNTED;
                Zarn_sv_unmagic(tsv, ZARN_MAGIC_backref);
            } else {
                av = Zarn_newAV();
                AvREAL_off(av);
                // Gives the hash's list the same two counts that the magic path below ends up
                // with, since killing the list drops one in either case.
                SvREFCNT_inc_simple_void_NN(av);
                *avp = av;
            }
        }
    } else {
        const MAGIC *const mg = SvMAGICAL(tsv) ? Zarn_mg_find(tsv, ZARN_MAGIC_backref) : NULL;
        if (mg) {
            av = (AV *)mg->mg_obj;
        } else {
            av = Zarn_newAV();
            // The array must not count its entries, or freeing it would decrement referrers it
            // never owned.
            AvREAL_off(av);
            /* the magic takes a second reference: one for the record,
             * one that killing the list gives up */
            Zarn_sv_magic(tsv, (SV *)av, ZARN_MAGIC_backref, NULL, 0);
        }
    }
    S_backref_push(av, sv);
}

void Zarn_sv_del_backref(SV *tsv, SV *sv)
{
    AV *av = NULL;
    SV **svp;
    I32 i;

    // SvOOK tells that the hash has an aux record. A hash whose list is still in magic, or a
    // target of another type, goes on to the lookup below.
    if (SvTYPE(tsv) == SVt_PVHV && SvOOK(tsv))
        av = *Zarn_hv_backreferences_p((HV *)tsv);
    if (!av) {
        const MAGIC *const mg =
            SvTYPE(tsv) >= SVt_PVMG && SvMAGICAL(tsv) ? Zarn_mg_find(tsv, ZARN_MAGIC_backref) : NULL;
        if (!mg)
            Zarn_croak("panic: del_backref");
        av = (AV *)mg->mg_obj;
    }
    if (!av)
        Zarn_croak("panic: del_backref");

    svp = AvARRAY(av);
    i = AvFILLp(av);
    // The gap is filled with the last entry, so order is not kept. Scanning downwards means the
    // entry moved in has already been checked, and repeated entries all go. Removing a from a, b,
    // c leaves c, b.
    while (i >= 0) {
        if (svp[i] == sv) {
            const I32 fill = AvFILLp(av);
            if (i != fill)
                svp[i] = svp[fill];
            svp[fill] = NULL;
            AvFILLp(av) = fill - 1;
        }
        i--;
    }
}

/* The target is freed: its weak referrers become undef. */
int Zarn_magic_killbackrefs(SV *sv, MAGIC *mg)
{
    return Zarn_sv_kill_backrefs(sv, (AV *)mg->mg_obj);
}

int Zarn_sv_kill_backrefs(SV *sv, AV *av)
{
    SV **svp = AvARRAY(av);
    (void)sv;

    if (svp) {
        SV **const last = svp + AvFILLp(av);
        while (svp <= last) {
            SV *const referrer = *svp;
            if (referrer) {
                // The target is going away and this reference held no count, so the pointer is
                // just cleared. Set-magic then tells watchers of the referrer that it became
                // undef.
                if (SvWEAKREF(referrer)) {
                    SvRV_set(referrer, NULL);
                    SvOK_off(referrer);
                    SvWEAKREF_off(referrer);
                    SvSETMAGIC(referrer);
                } else if (SvTYPE(referrer) == SVt_PVGV || SvTYPE(referrer) == SVt_PVLV) {
                    GvSTASH(referrer) = NULL;
                } else {
                    Zarn_croak("panic: magic_killbackrefs (flags=%lx)",
                               (unsigned long)SvFLAGS(referrer));
                }
                *svp = NULL;
            }
            svp++;
        }
    }
    // Gives up one of the two counts taken when the list was made; the other belongs to the record
    // that holds it.
    SvREFCNT_dec(av);
    return 0;
}

/* ------------------------------------------------------------------ */
/* the taint mark                                                      */

bool Zarn_sv_tainted(SV *sv)
{
    if (SvTYPE(sv) >= SVt_PVMG && SvMAGIC(sv)) {
        const MAGIC *const mg = Zarn_mg_find(sv, ZARN_MAGIC_taint);
        // The mark is the lowest bit of mg_len, so the presence of the magic alone does not mean
        // tainted.
        if (mg && (mg->mg_len & 1))
            return TRUE;
    }
    return FALSE;
}

void Zarn_sv_untaint(SV *sv)
{
    if (SvTYPE(sv) >= SVt_PVMG && SvMAGIC(sv)) {
        MAGIC *const mg = Zarn_mg_find(sv, ZARN_MAGIC_taint);
        // Only the bit is cleared; the magic stays attached.
        if (mg)
            mg->mg_len &= ~1;
    }
}

void Zarn_sv_taint(SV *sv)
{
    Zarn_sv_magic(sv, NULL, ZARN_MAGIC_taint, NULL, 0);
}

/* a copy from a tainted value is tainted while taint is being tracked */
static void S_taint_from(SV *dstr, SV *sstr)
{
    // Both globals must be set as well: a tainted source alone does not mark the copy.
    if (SvMAGICAL(sstr) && Zarn_sv_tainted(sstr) && ZN_tainting && ZN_tainted)
        Zarn_sv_taint(dstr);
}

/* ------------------------------------------------------------------ */
/* lengths and the UTF-8 position cache                                */

/* Length of a UTF-8 sequence from its lead byte (extended forms: 7 and 13). */
static const U8 S_utf8_skip[256] = {
#define S_R16(v) v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v
    S_R16(1), S_R16(1), S_R16(1), S_R16(1), S_R16(1), S_R16(1), S_R16(1), S_R16(1),
    S_R16(1), S_R16(1), S_R16(1), S_R16(1),
    S_R16(2), S_R16(2), S_R16(3),
    4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 7, 13
#undef S_R16
};
// The table holds no zero, so a forward walk always advances, even from a stray continuation byte,
// which counts as 1.
#define S_skip(c) ((STRLEN)S_utf8_skip[(U8)(c)])
#define S_IS_CONT(c) (((U8)(c) & 0xC0) == 0x80)

/* Counting and verification failures; formatting the message must not
 * verify again. */
static void S_cache_panic(const char *what, STRLEN cached, STRLEN real, SV *sv)
{
    // The saved value comes back when the croak unwinds the scope, so checking is off only while
    // the message is built.
    Zarn_save_I8(&ZN_utf8cache);
    ZN_utf8cache = 0;
    Zarn_croak("panic: %s cache %lu real %lu for %s", what,
               (unsigned long)cached, (unsigned long)real,
               SvPOKp(sv) ? SvPVX(sv) : "");
}

STRLEN Zarn_sv_len(SV *sv)
{
    STRLEN len;
    if (!sv)
        return 0;
    if (SvGMAGICAL(sv))
        return Zarn_mg_length(sv);
    (void)SvPV_const(sv, len);
    return len;
}

STRLEN Zarn_sv_len_utf8(SV *sv)
{
    const U8 *s;
    STRLEN len;

    if (!sv)
        return 0;
    if (SvGMAGICAL(sv))
        return Zarn_mg_length(sv);
    s = (const U8 *)SvPV_const(sv, len);
    if (ZN_utf8cache) {
        STRLEN ulen;
        MAGIC *mg = SvMAGICAL(sv) ? Zarn_mg_find(sv, ZARN_MAGIC_utf8) : NULL;
        // A length of -1 means not yet counted; the same record may exist for its positions alone.
        if (mg && mg->mg_len != -1) {
            ulen = (STRLEN)mg->mg_len;
            if (ZN_utf8cache < 0) {
                const STRLEN real = Zarn_utf8_length(s, s + len);
                if (real != ulen)
                    S_cache_panic("sv_len_utf8", ulen, real, sv);
            }
        } else {
            ulen = Zarn_utf8_length(s, s + len);
            // Read-only scalars get no magic and are counted afresh unless a length is already
            // recorded.
            if (!SvREADONLY(sv)) {
                // The lookup is repeated by type because the first one was skipped if the magical
                // flags were off. Without it a second record could be attached.
                if (!mg && (SvTYPE(sv) < SVt_PVMG || !(mg = Zarn_mg_find(sv, ZARN_MAGIC_utf8))))
                    mg = Zarn_sv_magicext(sv, NULL, ZARN_MAGIC_utf8, &ZN_vtbl_utf8, NULL, 0);
                mg->mg_len = (I32)ulen;
            }
        }
        return ulen;
    }
    return Zarn_utf8_length(s, s + len);
}

/* Bytes covered by uoffset characters from start, never past send. */
static STRLEN S_pos_u2b_forwards(const U8 *const start, const U8 *const send, STRLEN uoffset)
{
    const U8 *s = start;
    while (s < send && uoffset) {
        s += S_skip(*s);
        uoffset--;
    }
    // A sequence cut short at the end can carry the pointer past send, so it is pulled back.
    if (s > send)
        s = send;
    return (STRLEN)(s - start);
}

/* From start (character 0) towards send (character uend): forwards when
 * that is cheaper, else backwards from the end. */
static STRLEN S_pos_u2b_midway(const U8 *const start, const U8 *send, STRLEN uoffset, STRLEN uend)
{
    STRLEN backw;
    if (uoffset >= uend)
        return (STRLEN)(send - start);
    // A backward step costs more, as it tests each byte, so it is chosen only when the forward
    // distance is at least twice as long. With uend 10, offset 6 walks forward (6 < 8), and offset
    // 7 walks back 3 characters.
    backw = uend - uoffset;
    if (uoffset < 2 * backw)
        return S_pos_u2b_forwards(start, send, uoffset);
    while (backw-- && send > start) {
        send--;
        // Steps over continuation bytes to reach the character's lead byte.
        while (send > start && S_IS_CONT(*send))
            send--;
    }
    return (STRLEN)(send - start);
}

/* Characters from s to target, given that end is endu characters from s. */
static STRLEN S_pos_b2u_midway(const U8 *const s, const U8 *const target, const U8 *end, STRLEN endu)
{
    const STRLEN forw = (STRLEN)(target - s);
    STRLEN backw = (STRLEN)(end - target);
    if (forw < 2 * backw)
        return Zarn_utf8_length(s, target);
    // Counts down from endu, one for each character stepped over. In 9 ASCII bytes with the target
    // at 6, three steps back give 9 - 3 = 6.
    while (end > target) {
        end--;
        while (end > s && S_IS_CONT(*end))
            end--;
        if (endu)
            endu--;
    }
    return endu;
}

static float S_cost(STRLEN p, STRLEN q, STRLEN blen)
{
    // Sums the squares of the three gaps that points p and q leave in the string, so a lower cost
    // means a more even split. For 10 bytes, points 3 and 6 cost 16 + 9 + 9 = 34, while 1 and 2
    // cost 64 + 1 + 1 = 66. Expects p no greater than q.
    const float a = (float)p, b = (float)q, l = (float)blen;
    return (l - b) * (l - b) + (b - a) * (b - a) + a * a;
}

static void S_utf8_mg_pos_cache_update(SV *sv, MAGIC **mgp, STRLEN byte, STRLEN utf8, STRLEN blen)
{
    // Four numbers make two pairs of character and byte offset: slots 0 and 1 hold the later
    // position, slots 2 and 3 the earlier. Byte offset 0 marks an empty pair. The lookups depend
    // on this order, so each branch below must keep it.
    STRLEN *cache;

    if (SvREADONLY(sv))
        return;
    if (!*mgp && (SvTYPE(sv) < SVt_PVMG || !(*mgp = Zarn_mg_find(sv, ZARN_MAGIC_utf8)))) {
        *mgp = Zarn_sv_magicext(sv, NULL, ZARN_MAGIC_utf8, &ZN_vtbl_utf8, NULL, 0);
        (*mgp)->mg_len = -1;
    }
    cache = (STRLEN *)(*mgp)->mg_ptr;
    if (!cache) {
        Newxz(cache, 4, STRLEN);
        (*mgp)->mg_ptr = (char *)cache;
    }

    if (ZN_utf8cache < 0 && SvPOKp(sv)) {
        const U8 *const start = (const U8 *)SvPVX(sv);
        const STRLEN realutf8 = Zarn_utf8_length(start, start + byte);
        if (realutf8 != utf8)
            S_cache_panic("utf8_mg_pos_cache_update", utf8, realutf8, sv);
    }

    if (cache[1] == 0) {
        cache[0] = utf8;
        cache[1] = byte;
    } else if (cache[3] == 0) {
        // The second point goes behind or before the first, whichever keeps the later position in
        // slots 0 and 1.
        if (byte > cache[1]) {
            cache[2] = cache[0];
            cache[3] = cache[1];
            cache[0] = utf8;
            cache[1] = byte;
        } else {
            cache[2] = utf8;
            cache[3] = byte;
        }
    } else {
        /* keep the two points that cut the string most evenly */
        const float existing = S_cost(cache[3], cache[1], blen);
        // The new point lies beyond both, so it can replace either one. With 100 bytes, points 10
        // and 20 and a new 60, the present cost is 6600, keeping 10 costs 4200 and keeping 20
        // costs 3600. So 20 moves to the earlier pair and 60 becomes the later. If neither choice
        // beats the present cost, nothing changes.
        if (byte > cache[1]) {
            const float keep_earlier = S_cost(cache[3], byte, blen);
            const float keep_later = S_cost(cache[1], byte, blen);
            if (keep_later < keep_earlier) {
                if (keep_later < existing) {
                    cache[2] = cache[0];
                    cache[3] = cache[1];
                    cache[0] = utf8;
                    cache[1] = byte;
                }
            } else if (keep_earlier < existing) {
                cache[0] = utf8;
                cache[1] = byte;
            }
        } else if (byte > cache[3]) {
            const float keep_earlier = S_cost(cache[3], byte, blen);
            const float keep_later = S_cost(byte, cache[1], blen);
            if (keep_later < keep_earlier) {
                if (keep_later < existing) {
                    cache[2] = utf8;
                    cache[3] = byte;
                }
            } else if (keep_earlier < existing) {
                cache[0] = utf8;
                cache[1] = byte;
            }
        } else {
            const float keep_earlier = S_cost(byte, cache[3], blen);
            const float keep_later = S_cost(byte, cache[1], blen);
            if (keep_later < keep_earlier) {
                if (keep_later < existing) {
                    cache[2] = utf8;
                    cache[3] = byte;
                }
            } else if (keep_earlier < existing) {
                // The earlier pair becomes the later one and must be moved before its slots are
                // overwritten.
                cache[0] = cache[2];
                cache[1] = cache[3];
                cache[2] = utf8;
                cache[3] = byte;
            }
        }
    }
}

static STRLEN S_pos_u2b_cached(SV *sv, MAGIC **mgp, const U8 *const start, const U8 *const send,
                               STRLEN uoffset, STRLEN uoffset0, STRLEN boffset0)
{
    // Converts a character offset to bytes, starting from a pair the caller already knows
    // (uoffset0, boffset0). The cached positions narrow the stretch to walk, and the answer is
    // cached for the next call. The magic found is passed back through mgp, sparing a second
    // search.
    STRLEN boffset = 0;
    bool found = false;

    if (SvMAGICAL(sv) && !SvREADONLY(sv) && ZN_utf8cache
        && (*mgp || (SvTYPE(sv) >= SVt_PVMG && (*mgp = Zarn_mg_find(sv, ZARN_MAGIC_utf8))))) {
        const MAGIC *const mg = *mgp;
        if (mg->mg_ptr) {
            const STRLEN *const cache = (const STRLEN *)mg->mg_ptr;
            // An exact hit needs no walk. The byte slot is tested too, because an empty pair must
            // not count as a match for character 0.
            if (cache[1] && cache[0] == uoffset) {
                boffset = cache[1];
            } else if (cache[3] && cache[2] == uoffset) {
                boffset = cache[3];
            } else if (cache[0] < uoffset) {
                // The caller's starting point is kept if it is further along than the cached one.
                if (cache[0] > uoffset0) {
                    uoffset0 = cache[0];
                    boffset0 = cache[1];
                }
                // With the total length known, the walk may also come back from the end; otherwise
                // it can only go forwards.
                if (mg->mg_len != -1)
                    boffset = boffset0 + S_pos_u2b_midway(start + boffset0, send, uoffset - uoffset0,
                                                          (STRLEN)mg->mg_len - uoffset0);
                else
                    boffset = boffset0 + S_pos_u2b_forwards(start + boffset0, send, uoffset - uoffset0);
            } else if (cache[2] < uoffset) {
                if (cache[2] > uoffset0) {
                    uoffset0 = cache[2];
                    boffset0 = cache[3];
                }
                boffset = boffset0 + S_pos_u2b_midway(start + boffset0, start + cache[1],
                                                      uoffset - uoffset0, cache[0] - uoffset0);
            } else {
                boffset = boffset0 + S_pos_u2b_midway(start + boffset0, start + cache[3],
                                                      uoffset - uoffset0, cache[2] - uoffset0);
            }
            found = true;
        } else if (mg->mg_len != -1) {
            boffset = boffset0 + S_pos_u2b_midway(start + boffset0, send, uoffset - uoffset0,
                                                  (STRLEN)mg->mg_len - uoffset0);
            found = true;
        }
    }

    // Without a usable record, or in checking mode, the distance is walked in full. In checking
    // mode this result is compared with the cached one.
    if (!found || ZN_utf8cache < 0) {
        const STRLEN real = boffset0 + S_pos_u2b_forwards(start + boffset0, send, uoffset - uoffset0);
        if (found && real != boffset)
            S_cache_panic("sv_pos_u2b_cache", boffset, real, sv);
        boffset = real;
    }

    /* a walk that reached the end may have been asked for a character
     * beyond it: that pair would poison later lookups */
    if (ZN_utf8cache && boffset < (STRLEN)(send - start))
        S_utf8_mg_pos_cache_update(sv, mgp, boffset, uoffset, (STRLEN)(send - start));
    return boffset;
}

STRLEN Zarn_sv_pos_u2b_flags(SV *sv, STRLEN uoffset, STRLEN *lenp, U32 flags)
{
    const U8 *start;
    STRLEN len;
    STRLEN boffset;

    start = (const U8 *)SvPV_flags(sv, len, flags);
    if (len) {
        const U8 *const send = start + len;
        MAGIC *mg = NULL;
        boffset = S_pos_u2b_cached(sv, &mg, start, send, uoffset, 0, 0);
        // The length is converted by locating its end, starting from the offset just found. In
        // "aéb", offset 1 and length 1 give bytes 1 and 3, so the length becomes 2.
        if (lenp) {
            const STRLEN boffset2 =
                S_pos_u2b_cached(sv, &mg, start, send, uoffset + *lenp, uoffset, boffset);
            *lenp = boffset2 - boffset;
        }
    } else {
        if (lenp)
            *lenp = 0;
        boffset = 0;
    }
    return boffset;
}

void Zarn_sv_pos_u2b(SV *sv, I32 *offsetp, I32 *lenp)
{
    if (!sv)
        return;
    if (lenp) {
        // Both values are updated in place, and a null sv leaves them untouched.
        STRLEN ulen = (STRLEN)*lenp;
        *offsetp = (I32)Zarn_sv_pos_u2b_flags(sv, (STRLEN)*offsetp, &ulen, SV_GMAGIC | SV_CONST_RESULT);
        *lenp = (I32)ulen;
    } else {
        *offsetp = (I32)Zarn_sv_pos_u2b_flags(sv, (STRLEN)*offsetp, NULL, SV_GMAGIC | SV_CONST_RESULT);
    }
}

void Zarn_sv_pos_b2u(SV *sv, I32 *offsetp)
{
    const U8 *s;
    const STRLEN byte = (STRLEN)*offsetp;
    STRLEN len = 0;
    STRLEN blen;
    MAGIC *mg = NULL;
    const U8 *send;
    bool found = false;

    if (!sv)
        return;
    s = (const U8 *)SvPV_const(sv, blen);
    if (blen < byte)
        Zarn_croak("panic: sv_pos_b2u: bad byte offset");
    // Here send is the position being converted, not the end of the string, which is s + blen.
    send = s + byte;

    if (SvMAGICAL(sv) && !SvREADONLY(sv) && ZN_utf8cache && SvTYPE(sv) >= SVt_PVMG
        && (mg = Zarn_mg_find(sv, ZARN_MAGIC_utf8))) {
        if (mg->mg_ptr) {
            const STRLEN *const cache = (const STRLEN *)mg->mg_ptr;
            // The stored pair answers directly. An empty earlier pair is 0 and 0, so byte 0 is
            // also answered correctly by the second test.
            if (cache[1] == byte) {
                *offsetp = (I32)cache[0];
                return;
            }
            if (cache[3] == byte) {
                *offsetp = (I32)cache[2];
                return;
            }
            // Beyond the later pair, only the characters after it are counted and its own count is
            // added. The known total, when there is one, allows counting from the end instead.
            if (cache[1] < byte) {
                if (mg->mg_len != -1)
                    len = cache[0] + S_pos_b2u_midway(s + cache[1], send, s + blen,
                                                      (STRLEN)mg->mg_len - cache[0]);
                else
                    len = cache[0] + Zarn_utf8_length(s + cache[1], send);
            } else if (cache[3] < byte) {
                // Between the pairs, the count is relative to the earlier one, so cache[2] is
                // added back.
                len = S_pos_b2u_midway(s + cache[3], send, s + cache[1], cache[0] - cache[2]) + cache[2];
            } else {
                len = S_pos_b2u_midway(s, send, s + cache[3], cache[2]);
            }
            found = true;
        } else if (mg->mg_len != -1) {
            len = S_pos_b2u_midway(s, send, s + blen, (STRLEN)mg->mg_len);
            found = true;
        }
    }
    // A recount from the start settles the answer when nothing was cached, and checks it in the
    // negative mode.
    if (!found || ZN_utf8cache < 0) {
        const STRLEN real_len = Zarn_utf8_length(s, send);
        if (found && real_len != len)
            S_cache_panic("sv_pos_b2u", len, real_len, sv);
        len = real_len;
    }
    *offsetp = (I32)len;

    if (ZN_utf8cache)
        S_utf8_mg_pos_cache_update(sv, &mg, byte, len, blen);
}

/* ------------------------------------------------------------------ */
/* globs in assignment                                                 */

void Zarn_sv_glob_assign_glob(SV *dstr, SV *sstr, int dtype)
{
    int mro_changes = 0;   /* 1 a method changed, 2 the inheritance did */

    // The destination is not a glob yet, so its scalar contents are discarded and it is given a
    // glob body with the source's name and stash.
    if (dtype != SVt_PVGV) {
        const HEK *const namehek = GvNAME_HEK(sstr);
        if (dtype >= SVt_PV && SvLEN(dstr)) {
            // Any offset at the front of the buffer is undone first, so that the address freed is
            // the one allocated.
            SvOOK_off(dstr);
            Safefree(SvPVX(dstr));
        }
        if (dtype >= SVt_PV) {
            SvLEN_set(dstr, 0);
            SvCUR_set(dstr, 0);
        }
        SvPV_set(dstr, NULL);
        if (SvTYPE(dstr) < SVt_PVGV)
            Zarn_sv_upgrade(dstr, SVt_PVGV);
        SvFLAGS(dstr) &= ~(SVf_OK | SVf_IVisUV | SVf_UTF8);
        GvFLAGS(dstr) = 0;
        isGV_with_GP_on(dstr);
        GvGP_set(dstr, NULL);
        GvSTASH(dstr) = GvSTASH(sstr);
        // Registers with the stash, so that freeing the package clears this pointer instead of
        // leaving it dangling.
        if (GvSTASH(dstr))
            Zarn_sv_add_backref((SV *)GvSTASH(dstr), dstr);
        GvNAME_HEK(dstr) = NULL;
        Zarn_gv_name_set((GV *)dstr, HEK_KEY(namehek), (U32)HEK_LEN(namehek), GV_ADD);
        SvFAKE_on(dstr);   /* can become a plain scalar again */
    }

    if (GvGP(sstr)) {
        // A nonzero GvCVGEN marks a cached method, not a sub of this glob. It is dropped so that
        // the shared body does not carry it to another name.
        if (GvCVGEN(sstr)) {
            SvREFCNT_dec(GvCV(sstr));
            GvCV(sstr) = NULL;
            GvCVGEN(sstr) = 0;
        } else if (GvCV(sstr)) {
            mro_changes = 1;
        }
    }
    if (GvGP(dstr) && GvCV(dstr) && !GvCVGEN(dstr))
        mro_changes = 1;
    // Replacing a glob named ISA may change inheritance, which outranks a changed method.
    if (GvNAMELEN(dstr) == 3 && memEQ(GvNAME(dstr), "ISA", 3))
        mro_changes = 2;

    Zarn_gp_free((GV *)dstr);
    SvFLAGS(dstr) &= ~(SVf_OK | SVf_IVisUV | SVf_UTF8);
    isGV_with_GP_on(dstr);
    GvINTRO_off(dstr);
    // Both globs now share one body with its count raised, so a later change to any slot through
    // one name shows through the other.
    GvGP_set(dstr, Zarn_gp_ref(GvGP(sstr)));
    S_taint_from(dstr, sstr);
    // The import mark is set only when the running code belongs to a package other than the
    // destination's.
    if ((GvFLAGS(dstr) & GVf_IMPORTED) != GVf_IMPORTED
        && !(ZN_curcop && CopSTASH(ZN_curcop) == GvSTASH(dstr)))
        GvIMPORTED_on(dstr);
    GvMULTI_on(dstr);
    // The method caches are told last, when the new body is in place, so that a fresh lookup finds
    // the new contents.
    if (mro_changes == 2) {
        if (GvSTASH(dstr))
            Zarn_mro_isa_changed_in(GvSTASH(dstr));
    } else if (mro_changes) {
        Zarn_mro_method_changed_in(GvSTASH(dstr));
    }
}

void Zarn_sv_glob_assign_ref(SV *dstr, SV *sstr)
{
    // The count taken here is the one the glob slot will own once the pointer is stored.
    SV *const sref = SvREFCNT_inc(SvRV(sstr));
    SV *dref = NULL;
    const bool intro = GvINTRO(dstr) != 0;
    SV **location;
    U32 import_flag = 0;
    const svtype stype = SvTYPE(sref);

    if (intro) {
        GvINTRO_off(dstr);
        GvLINE(dstr) = ZN_curcop ? CopLINE(ZN_curcop) : 0;
        GvEGV(dstr) = (GV *)dstr;
    }
    GvMULTI_on(dstr);
    // The type of the referenced value picks the slot, and other types go to the scalar slot. IO
    // handles and formats leave import_flag at 0, as they have no import mark.
    switch (stype) {
    case SVt_PVCV:
        location = (SV **)&GvCV(dstr);
        import_flag = GVf_IMPORTED_CV;
        break;
    case SVt_PVHV:
        location = (SV **)&GvHV(dstr);
        import_flag = GVf_IMPORTED_HV;
        break;
    case SVt_PVAV:
        location = (SV **)&GvAV(dstr);
        import_flag = GVf_IMPORTED_AV;
        break;
    case SVt_PVIO:
        location = (SV **)&GvIOp(dstr);
        break;
    case SVt_PVFM:
        location = (SV **)&GvFORM(dstr);
        break;
    default:
        location = &GvSV(dstr);
        import_flag = GVf_IMPORTED_SV;
        break;
    }

    if (intro) {
        // A cached method is dropped before the slot is saved, so that leaving the scope does not
        // restore it as a real sub.
        if (stype == SVt_PVCV && GvCVGEN(dstr) && GvCV(dstr) != (CV *)sref) {
            SvREFCNT_dec(GvCV(dstr));
            GvCV(dstr) = NULL;
            GvCVGEN(dstr) = 0;
        }
        // The saved slot restores the old value at scope exit. dref stays NULL in this case, so
        // the old value is not released below.
        Zarn_save_generic_svref(location);
    } else {
        dref = *location;
    }

    // Storing the same sub again skips the warnings and cache work, unless the slot held only a
    // cached method.
    if (stype == SVt_PVCV && (*location != sref || GvCVGEN(dstr))) {
        CV *const cv = (CV *)*location;
        if (cv) {
            if (!GvCVGEN(dstr) && (CvROOT(cv) || CvXSUB(cv))) {
                /* redefining a sub with a body */
                SV *const const_sv = CvCONST(cv) ? Zarn_cv_const_sv(cv) : NULL;
                // Replacing a constant sub warns even with the redefine category off, if the new
                // sub is not constant or has a different value, since compiled code may already
                // have the old value built in.
                if (Zarn_ckwarn(packWARN(WARN_REDEFINE))
                    || (const_sv
                        && (!CvCONST((CV *)sref)
                            || Zarn_sv_cmp(const_sv, Zarn_cv_const_sv((CV *)sref))))) {
                    const char *const pkg = GvSTASH(dstr) && HvNAME_get(GvSTASH(dstr))
                        ? HvNAME_get(GvSTASH(dstr)) : "__ANON__";
                    Zarn_warner(packWARN(WARN_REDEFINE),
                                CvCONST(cv) ? "Constant subroutine %s::%s redefined"
                                            : "Subroutine %s::%s redefined",
                                pkg, GvENAME((GV *)dstr));
                }
            }
            if (!intro)
                Zarn_cv_ckproto_len(cv, (GV *)dstr,
                                    SvPOK(sref) ? SvPVX(sref) : NULL,
                                    SvPOK(sref) ? SvCUR(sref) : 0);
        }
        // The slot now holds a real sub, so it no longer counts as a cache entry.
        GvCVGEN(dstr) = 0;
        GvASSUMECV_on(dstr);
        if (GvSTASH(dstr))
            Zarn_mro_method_changed_in(GvSTASH(dstr));
    }

    *location = sref;
    if (import_flag && !(GvFLAGS(dstr) & import_flag)
        && !(ZN_curcop && CopSTASH(ZN_curcop) == GvSTASH(dstr)))
        GvFLAGS(dstr) |= import_flag;
    if (stype == SVt_PVAV && GvNAMELEN(dstr) == 3 && memEQ(GvNAME(dstr), "ISA", 3)) {
        // The magic ties the array to this glob, so later changes to its elements can update
        // inheritance; the call below covers the assignment itself.
        Zarn_sv_magic(sref, dstr, ZARN_MAGIC_isa, NULL, 0);
        if (GvSTASH(dstr))
            Zarn_mro_isa_changed_in(GvSTASH(dstr));
    }
    // The old value is released only after the new one is stored, so code run by its destruction
    // finds the glob complete.
    if (stype == SVt_PVAV)
        Zarn_av_release_isa((AV *)dref);
    else
        SvREFCNT_dec(dref);
    S_taint_from(dstr, sstr);
}

void Zarn_sv_unglob(SV *sv)
{
    void *xpvmg;
    HV *stash;
    // The full name is captured while stash and name are still attached. It becomes the scalar's
    // string value at the end, such as "*main::foo".
    SV *const temp = Zarn_sv_newmortal();

    SvFAKE_off(sv);
    Zarn_gv_efullname4(temp, (GV *)sv, "*", TRUE);

    if (GvGP(sv)) {
        if (GvCVu((GV *)sv) && (stash = GvSTASH(sv)) && HvNAME_get(stash))
            Zarn_mro_method_changed_in(stash);
        Zarn_gp_free((GV *)sv);
    }
    if (GvSTASH(sv)) {
        // The entry must leave the stash's list before the pointer is cleared, or the stash would
        // later write into what is by then a plain scalar.
        Zarn_sv_del_backref((SV *)GvSTASH(sv), sv);
        GvSTASH(sv) = NULL;
    }
    GvMULTI_off(sv);
    if (GvNAME_HEK(sv)) {
        Zarn_unshare_hek(GvNAME_HEK(sv));
        GvNAME_HEK(sv) = NULL;
    }
    isGV_with_GP_off(sv);

    /* the body goes back to its own arena */
    xpvmg = Zarn_new_body(SVt_PVMG);
    // Copies only the part both bodies have in common, which keeps fields such as the magic and
    // stash pointers. The old body is freed only after that.
    Copy(SvANY(sv), xpvmg, 1, XPVMG);
    Zarn_del_body(SVt_PVGV, SvANY(sv));
    SvANY(sv) = xpvmg;
    ((XPVMG *)xpvmg)->xpv_cur = 0;
    ((XPVMG *)xpvmg)->xpv_len = 0;
    ((XPVMG *)xpvmg)->xiv_u.xivu_iv = 0;
    // The string pointer is cleared so that the assignment below does not take leftover glob data
    // for a buffer to reuse or free.
    SvPV_set(sv, NULL);
    SvFLAGS(sv) &= ~SVTYPEMASK;
    SvFLAGS(sv) |= SVt_PVMG;

    /* a change of storage, not a set: no set-magic */
    Zarn_sv_setsv_flags(sv, temp, 0);
}

IO *Zarn_sv_2io(SV *sv)
{
    IO *io;
    GV *gv;

    // Accepts an IO handle, a glob, a reference to either, or a name, and croaks on failure, so
    // callers need not test for NULL.
    switch (SvTYPE(sv)) {
    case SVt_PVIO:
        return (IO *)sv;
    case SVt_PVGV:
        // Without a glob body the value is a plain scalar and falls through to be treated as one.
        if (isGV_with_GP(sv)) {
            gv = (GV *)sv;
            io = GvGP(gv) ? GvIOp(gv) : NULL;
            if (!io)
                Zarn_croak("Bad filehandle: %s", GvNAME(gv));
            return io;
        }
        /* FALLTHROUGH */
    default:
        // Undef is refused before the lookup, which would otherwise treat it as a name.
        if (!SvOK(sv))
            Zarn_croak("Can't use an undefined value as %s reference", "filehandle");
        if (SvROK(sv))
            return Zarn_sv_2io(SvRV(sv));
        // The flag 0 asks for an existing glob only, so a mistyped name does not create one.
        gv = Zarn_gv_fetchsv(sv, 0, SVt_PVIO);
        io = (gv && isGV_with_GP(gv) && GvGP(gv)) ? GvIOp(gv) : NULL;
        if (!io)
            Zarn_croak("Bad filehandle: %s", SvPV_nolen(sv));
        return io;
    }
}

/* amagic.cpp: overloading.  Each class used with overloading caches a
 * table of its resolved "(" methods as magic on its stash; the
 * dispatcher picks the method, a substitute, nomethod or the built-in
 * operation for an operator applied to an object.
 */
#include "zarn.h"
#include "mro.h"
#include "op_int.h"

#include <string.h>

// Finds the sub that implements an operator for an object and runs it. Zarn_Gv_AMupdate looks slot
// names up in a class and hangs the resulting table on the stash, stamped with generation
// counters; Zarn_gv_handler and S_operand_table rebuild it when the stamps no longer match.
// Zarn_amagic_call tries the left table, unary substitutes, the right table, <=> or cmp, and then
// nomethod, and passes the chosen sub to S_call_method. Slot numbers link the name list, the enum
// and the cached tables, so all three must change together.
ZN_START_EXTERN_C

I32 ZN_amagic_generation = 0;

// The DESTROY slot has to stay the last one: the lookup loop jumps straight to it for a class
// without overloading, and every index below it counts as an operator.
#define S_NSLOTS 69
#define S_DESTROY_SLOT 68

// In C++ a const array at file scope has internal linkage unless it was declared extern first, so
// this declaration is what makes the names visible to other units.
extern const char *const ZN_AMG_names[S_NSLOTS];
const char *const ZN_AMG_names[S_NSLOTS] = {
    "()",
    "(${}", "(@{}", "(%{}", "(*{}", "(&{}",
    "(++", "(--", "(bool", "(0+", "(\"\"", "(!", "(=", "(abs", "(neg", "(<>", "(int",
    "(<", "(<=", "(>", "(>=", "(==", "(!=",
    "(lt", "(le", "(gt", "(ge", "(eq", "(ne",
    "(nomethod",
    "(+", "(+=", "(-", "(-=", "(*", "(*=", "(/", "(/=", "(%", "(%=", "(**", "(**=",
    "(<<", "(<<=", "(>>", "(>>=", "(&", "(&=", "(|", "(|=", "(^", "(^=",
    "(<=>", "(cmp",
    "(~", "(atan2", "(cos", "(sin", "(exp", "(log", "(sqrt",
    "(x", "(x=", "(.", "(.=",
    "(~~", "(-X", "(qr",
    "DESTROY",
};

// Each value is the index of its name in ZN_AMG_names. The dispatcher also relies on the layout:
// an assignment variant sits one above its plain operator (+ is 30, += is 31), slots 1 to 5 are
// the dereferences, and 17 to 22 and 23 to 28 are the numeric and string comparisons.
enum {
    S_inc = 6, S_dec = 7, S_bool_ = 8, S_numer = 9, S_string = 10, S_not = 11, S_copy = 12,
    S_abs = 13, S_neg = 14, S_iter = 15, S_int = 16,
    S_lt = 17, S_le = 18, S_gt = 19, S_ge = 20, S_eq = 21, S_ne = 22,
    S_slt = 23, S_sle = 24, S_sgt = 25, S_sge = 26, S_seq = 27, S_sne = 28,
    S_nomethod = 29, S_add = 30, S_add_ass = 31, S_subtr = 32, S_subtr_ass = 33,
    S_ncmp = 52, S_scmp = 53, S_repeat = 61, S_repeat_ass = 62, S_concat = 63,
    S_concat_ass = 64, S_ftest = 66, S_regexp = 67
};

#define AMTf_AMAGIC     0x1
#define AMTf_OVERLOADED 0x2
// The order matters, because tests of the form "fallback > AMGfallNEVER" let both NO and YES use
// substitute methods.
#define AMGfallNEVER 1
#define AMGfallNO    2
#define AMGfallYES   3

// The record kept in the stash's magic. The first three fields must stay first and in front of the
// rest, since a class with nothing to cache stores only those; check AMTf_AMAGIC before reading
// fallback or table.
struct amt {
    U32 flags;
    // The S_sub_stamp value and the ZN_amagic_generation value at build time; the record is stale
    // as soon as either differs from the current one.
    U32 was_ok_sub;
    U32 was_ok_am;
    I32 fallback;
    // Holds one counted reference per filled slot. An entry may really be a GV cast to CV, marking
    // a method that only an AUTOLOAD can supply, so test SvTYPE before calling it.
    CV *table[S_NSLOTS];
};
#define S_AMT_SHORT (3 * sizeof(U32))

static MAGIC *S_table_magic(HV *stash)
{
    return Zarn_mg_find((SV *)stash, ZARN_MAGIC_overload_table);
}

static struct amt *S_table(HV *stash)
{
    // The pointer leads into the magic itself, so it must be fetched again after Zarn_Gv_AMupdate,
    // which may remove that magic.
    MAGIC *const mg = S_table_magic(stash);
    return mg ? (struct amt *)mg->mg_ptr : NULL;
}

static U32 S_sub_stamp(HV *stash)
{
    struct mro_meta *const meta = HvMROMETA(stash);
    // Adding the global and the two per-package counters gives one number to compare, so a step in
    // any one of them makes the cached table stale.
    return ZN_sub_generation + meta->pkg_gen + meta->cache_gen;
}

int Zarn_magic_freeovrld(SV *sv, MAGIC *mg)
{
    (void)sv;
    struct amt *const amtp = (struct amt *)mg->mg_ptr;
    // The flag test keeps the loop off a short record, which ends before the table begins.
    if (amtp && (amtp->flags & AMTf_AMAGIC)) {
        // Slot 0 is never filled, so the references to give back start at 1.
        for (int i = 1; i < S_NSLOTS; i++) {
            CV *const cv = amtp->table[i];
            if (cv) {
                // The slot is cleared before the count drops, so code run by the release cannot
                // find the dying sub here.
                amtp->table[i] = NULL;
                SvREFCNT_dec((SV *)cv);
            }
        }
    }
    return 0;
}

// Returns 1 when the class overloads some operator and 0 when it does not, even if a DESTROY was
// cached. It returns -1 only while destructing, when a named method cannot be resolved; no new
// table is stored then. Outside destruction the same failure croaks.
int Zarn_Gv_AMupdate(HV *stash, bool destructing)
{
    const U32 newgen = S_sub_stamp(stash);
    MAGIC *const mg = S_table_magic(stash);
    if (mg) {
        const struct amt *const amtp = (const struct amt *)mg->mg_ptr;
        if (amtp->was_ok_am == (U32)ZN_amagic_generation && amtp->was_ok_sub == newgen)
            return (amtp->flags & AMTf_OVERLOADED) ? 1 : 0;
        Zarn_sv_unmagic((SV *)stash, ZARN_MAGIC_overload_table);
    }

    struct amt amt;
    memset(&amt, 0, sizeof amt);
    amt.was_ok_am = (U32)ZN_amagic_generation;
    amt.was_ok_sub = newgen;
    // This stays in force when the class has no "()" entry or its scalar is undefined. A defined
    // value changes it: true gives YES, false gives NEVER.
    amt.fallback = AMGfallNO;

    bool filled = FALSE, have_ovl = FALSE;
    int i = 1;
    // The "()" entry marks a class as overloaded, and its scalar carries the fallback setting,
    // which is why the loop below starts at slot 1.
    GV *gv = Zarn_gv_fetchmeth(stash, "()", 2, -1);
    if (!gv) {
        i = S_DESTROY_SLOT;     /* no overloading: only DESTROY */
    } else {
        SV *const sv = GvSV(gv);
        if (sv && SvOK(sv))
            amt.fallback = SvTRUE(sv) ? AMGfallYES : AMGfallNEVER;
    }

    for (; i < S_NSLOTS; i++) {
        const char *const cooky = ZN_AMG_names[i];
        const STRLEN l = strlen(cooky);
        CV *cv = NULL;
        gv = (i == S_DESTROY_SLOT) ? Zarn_gv_fetchmeth_autoload(stash, cooky, l, 0)
                                   : Zarn_gv_fetchmeth(stash, cooky, l, -1);
        if (gv && (cv = GvCV(gv))) {
            GV *const cvgv = CvGV(cv);
            if (cvgv && GvNAMELEN(cvgv) == 3 && strEQ(GvNAME(cvgv), "nil")
                && GvSTASH(cvgv) && HvNAME_get(GvSTASH(cvgv))
                && strEQ(HvNAME_get(GvSTASH(cvgv)), "overload")) {
                /* a placeholder: the glob's scalar names the real method */
                SV *const name = GvSV(gv);
                GV *ngv = NULL;
                if (name && SvPOK(name))
                    ngv = Zarn_gv_fetchmethod_autoload(stash, SvPVX_const(name), FALSE);
                if (!ngv || !isGV_with_GP(ngv)) {
                    if (destructing)
                        return -1;
                    Zarn_croak("%s method \"%.256s\" overloading \"%s\" in package \"%.256s\"",
                               GvCVGEN(gv) ? "Stub found while resolving" : "Can't resolve",
                               (name && SvPOK(name)) ? SvPVX_const(name) : "???",
                               cooky + 1, HvNAME_get(stash));
                }
                cv = GvCV(ngv);
            }
            if (cv) {
                filled = TRUE;
                // DESTROY fills the table but is no operator, so it must not mark the class as
                // overloaded.
                if (i < S_DESTROY_SLOT)
                    have_ovl = TRUE;
                // The table owns this reference; Zarn_magic_freeovrld gives it back.
                amt.table[i] = (CV *)SvREFCNT_inc_simple((SV *)cv);
                continue;
            }
        }
        if (gv && isGV_with_GP(gv)) {
            /* only an AUTOLOAD can supply it */
            filled = TRUE;
            if (i < S_DESTROY_SLOT)
                have_ovl = TRUE;
            // The glob itself goes into the slot, and S_slot and Zarn_gv_handler recognise it by
            // its type and look the method up at call time.
            amt.table[i] = (CV *)SvREFCNT_inc_simple((SV *)gv);
        }
    }

    if (filled) {
        amt.flags = AMTf_AMAGIC | (have_ovl ? AMTf_OVERLOADED : 0);
        Zarn_sv_magic((SV *)stash, NULL, ZARN_MAGIC_overload_table, (char *)&amt,
                      (I32)sizeof amt);
        return have_ovl;
    }
    // The empty result is stored as well, so the next query is answered from the stamps without
    // another walk through the methods. Only the header is kept, as flags is 0 and no reader goes
    // further.
    Zarn_sv_magic((SV *)stash, NULL, ZARN_MAGIC_overload_table, (char *)&amt, (I32)S_AMT_SHORT);
    return 0;
}

// Returns the sub in slot id for a class, or NULL when the stash is missing or nameless or has
// nothing cached. The reference stays with its owner; the count is not raised for the caller.
CV *Zarn_gv_handler(HV *stash, I32 id)
{
    if (!stash || !HvNAME_get(stash))
        return NULL;
    const U32 newgen = S_sub_stamp(stash);
    struct amt *amtp = S_table(stash);
    if (!amtp || amtp->was_ok_am != (U32)ZN_amagic_generation || amtp->was_ok_sub != newgen) {
        const int ret = Zarn_Gv_AMupdate(stash, id == S_DESTROY_SLOT);
        if (ret == -1) {
            if (id == S_DESTROY_SLOT) {
                // The table could not be built because some other slot failed to resolve, but the
                // destructor should still run, so it is looked up directly.
                GV *const gv = Zarn_gv_fetchmethod_autoload(stash, "DESTROY", TRUE);
                return gv ? GvCV(gv) : NULL;
            }
            return NULL;
        }
        amtp = S_table(stash);
    }
    if (!amtp || !(amtp->flags & AMTf_AMAGIC))
        return NULL;
    CV *const cv = amtp->table[id];
    if (cv && SvTYPE(cv) == SVt_PVGV) {
        /* an autoload placeholder */
        GV *const gv = Zarn_gv_fetchmethod_autoload(stash, ZN_AMG_names[id], TRUE);
        if (gv && GvCV(gv))
            return GvCV(gv);
        return (CV *)gv;
    }
    return cv;
}

/* ---- the dispatcher ---- */

/* the table of an overloaded operand, when its class has one */
/* a package's name for a message, UTF-8 when the name is */
static SV *S_package_name(HV *stash)
{
    const HEK *const hek = stash ? HvNAME_HEK(stash) : NULL;
    // A missing stash gives an empty string rather than NULL, so the message format always has an
    // SV for its %-p.
    return Zarn_sv_2mortal(hek ? Zarn_newSVhek(hek) : Zarn_newSVpvn("", 0));
}

// Returns an up-to-date table for a reference to an object flagged SVf_AMAGIC, and NULL for any
// other value. A table that holds only DESTROY is returned too, so callers still have to test the
// slot they want.
static struct amt *S_operand_table(SV *sv)
{
    if (!SvROK(sv))
        return NULL;
    SV *const ref = SvRV(sv);
    if (!SvOBJECT(ref) || !(SvFLAGS(ref) & SVf_AMAGIC))
        return NULL;
    HV *const stash = SvSTASH(ref);
    if (!stash)
        return NULL;
    struct amt *amtp = S_table(stash);
    if (!amtp || amtp->was_ok_am != (U32)ZN_amagic_generation
        || amtp->was_ok_sub != S_sub_stamp(stash)) {
        (void)Zarn_Gv_AMupdate(stash, FALSE);
        amtp = S_table(stash);
    }
    return (amtp && (amtp->flags & AMTf_AMAGIC)) ? amtp : NULL;
}

/* a slot's sub, resolving an autoload placeholder */
static CV *S_slot(struct amt *amtp, SV *owner, int slot)
{
    CV *const cv = amtp->table[slot];
    if (cv && SvTYPE(cv) == SVt_PVGV) {
        // The lookup starts from the class of owner, so owner must be the reference whose table
        // amtp is.
        GV *const gv = Zarn_gv_fetchmethod_autoload(SvSTASH(SvRV(owner)), ZN_AMG_names[slot],
                                                    TRUE);
        return gv && GvCV(gv) ? GvCV(gv) : NULL;
    }
    return cv;
}

/* true when this slot is switched off by the lexical pragma */
static bool S_lexically_off(int method)
{
    // Without this hint bit nothing is switched off and the hints hash is not consulted.
    if (!ZN_curcop || !(CopHINTS_get(ZN_curcop) & 0x01000000))
        return FALSE;
    SV *const sv = Zarn_refcounted_he_fetch(ZN_curcop->cop_hints_hash, NULL, "overloading",
                                            11, 0, 0);
    // With the bit set but no defined entry, overloading is off for every operator.
    if (!sv || !SvOK(sv))
        return TRUE;
    if (SvPOK(sv)) {
        STRLEN len;
        const char *const p = SvPV_const(sv, len);
        const STRLEN byte = (STRLEN)method / 8;
        // The string is a bitmap with one bit per slot: method 30 (+) is bit 6 of byte 3. The
        // caller passes the plain method, so += is governed by the bit for +. Slots past the end
        // of the string stay on.
        if (byte < len && (((const U8 *)p)[byte] & (1u << (method % 8))))
            return TRUE;
    }
    return FALSE;
}

static const char *S_display(int slot)
{
    return ZN_AMG_names[slot] + 1;
}

/* runs the method on a fresh stack: (left, right, swapped) or, for a
 * right-operand call, (right, left, true) */
static SV *S_call_method(CV *cv, SV *left, SV *right, bool right_owner, bool assign,
                         int nomethod_slot)
{
    BINOP myop;
    SV *res;
    // Saved here and put back at the end, so the caller's setting survives the nested run.
    const bool oldcatch = CATCH_GET;

    CATCH_SET(TRUE);
    memset(&myop, 0, sizeof myop);
    myop.op_type = OP_ENTERSUB;
    myop.op_ppaddr = ZN_ppaddr[OP_ENTERSUB];
    myop.op_flags = OPf_WANT_SCALAR | OPf_STACKED;
    // With no following op, the nested run loop stops when the sub returns instead of running on
    // into the caller's ops.
    myop.op_next = NULL;

    PUSHSTACKi(ZARNSI_OVERLOAD);
    ENTER;
    // myop lives in this C frame, so ZN_op must be restored by LEAVE before the function returns.
    SAVEOP();
    ZN_op = (OP *)&myop;
    {
        dSP;
        PUSHMARK(sp);
        // Five is the most that is pushed: two operands, the swap flag, the operator name for
        // nomethod, and the sub.
        EXTEND(sp, 5);
        if (right_owner) {
            PUSHs(right);
            PUSHs(left);
            PUSHs(&ZN_sv_yes);
        } else {
            PUSHs(left);
            PUSHs(right);
            // The third argument is three-valued: true means swapped operands, false means the
            // normal order, and undef means an assignment form such as +=.
            PUSHs(assign ? &ZN_sv_undef : &ZN_sv_no);
        }
        if (nomethod_slot >= 0)
            PUSHs(Zarn_sv_2mortal(Zarn_newSVpv(S_display(nomethod_slot), 0)));
        PUSHs((SV *)cv);
        PUTBACK;
    }
    OP *const next = ZN_ppaddr[OP_ENTERSUB]();
    // A sub that completes within the entersub op leaves nothing to run, while one with a body
    // hands back its first op for the run loop.
    if (next) {
        ZN_op = next;
        ZN_runops();
    }
    {
        dSP;
        // Scalar context was requested, so there is one value to take, and it has to come off
        // before POPSTACK leaves this stack.
        res = POPs;
        PUTBACK;
    }
    LEAVE;
    POPSTACK;
    CATCH_SET(oldcatch);
    return res;
}

// Returns the operator's result, or NULL to let the built-in operation go ahead. It may change
// left: a shared object is copied first, and ++ or -- done through + or - assigns its result to
// left. For S_copy it returns the new referent, not a reference, with a count the caller owns.
SV *Zarn_amagic_call(SV *left, SV *right, int method, int flags)
{
    const int assign = (flags & AMGf_assign) ? 1 : 0;
    int off = method + assign;      /* the slot actually called */
    struct amt *amtp = NULL, *oamtp = NULL;
    CV *cv = NULL;
    bool right_owner = FALSE;
    int postpr = 0;                 /* result needs post-processing */
    bool force_cpy = FALSE;
    bool incdec_via_add = FALSE;    /* ++/-- through + or - */
    int nomethod_slot = -1;

    if (S_lexically_off(method))
        return NULL;

    if (!(flags & AMGf_noleft) && (amtp = S_operand_table(left))) {
        // The assignment variant comes first. If it is absent and fallback permits, the plain
        // method serves: += then runs the + method. In that case off differs from method + assign,
        // so the copy step below is skipped.
        if ((cv = S_slot(amtp, left, method + assign))) {
            off = method + assign;
        } else if (assign && amtp->fallback > AMGfallNEVER && (cv = S_slot(amtp, left, method))) {
            off = method;
        }
    }

    if (!cv && amtp && amtp->fallback > AMGfallNEVER && (flags & AMGf_unary)) {
        switch (method) {
        case S_inc:
        case S_dec: {
            const int ass = method == S_inc ? S_add_ass : S_subtr_ass;
            const int plain = method == S_inc ? S_add : S_subtr;
            // ++ becomes "add 1" and -- becomes "subtract 1".
            right = &ZN_sv_yes;     /* the constant 1 */
            if ((cv = S_slot(amtp, left, ass))) {
                off = ass;
                // A += method may change the object in place, so a shared object has to be copied
                // first, as for a real ++. The plain + below needs no copy because its result is
                // assigned to left instead.
                force_cpy = TRUE;
                flags |= AMGf_assign;
            } else if ((cv = S_slot(amtp, left, plain))) {
                off = plain;
                incdec_via_add = TRUE;
                flags |= AMGf_assign;
            }
            break;
        }
        case S_bool_:
            (void)((cv = S_slot(amtp, left, off = S_numer)) || (cv = S_slot(amtp, left, off = S_string)));
            break;
        case S_numer:
            (void)((cv = S_slot(amtp, left, off = S_string)) || (cv = S_slot(amtp, left, off = S_bool_)));
            break;
        case S_string:
            (void)((cv = S_slot(amtp, left, off = S_numer)) || (cv = S_slot(amtp, left, off = S_bool_)));
            break;
        case S_not:
            // Any of the three conversions will do, as the result is only tested for truth and
            // then inverted at the end.
            if ((cv = S_slot(amtp, left, off = S_bool_)) || (cv = S_slot(amtp, left, off = S_numer))
                || (cv = S_slot(amtp, left, off = S_string)))
                postpr = S_not;
            break;
        case S_copy: {
            SV *const ref = SvRV(left);
            // Only a plain scalar object can be duplicated here. Objects that are containers, or
            // that hold a reference themselves, go on to nomethod or the fallback rule.
            if (!SvROK(ref) && SvTYPE(ref) <= SVt_PVMG) {
                SV *const newref = Zarn_newSVsv(ref);
                // The copy is made an object of the same class by hand, including a counted
                // reference to the stash, so that it stays overloaded.
                SvOBJECT_on(newref);
                SvFLAGS(newref) |= SVf_AMAGIC;
                SvSTASH_set(newref, (HV *)SvREFCNT_inc_simple((SV *)SvSTASH(ref)));
                return newref;
            }
            break;
        }
        case S_abs: {
            CV *const lt = S_slot(amtp, left, S_lt);
            CV *const ncmp = S_slot(amtp, left, S_ncmp);
            CV *const neg = S_slot(amtp, left, S_neg);
            CV *const sub = S_slot(amtp, left, S_subtr);
            // Needs a way to test the sign and a way to negate. For an object worth -3, the test
            // against 0 is true and neg is called, or without neg the - method computes 0 - (-3) =
            // 3.
            if ((lt || ncmp) && (neg || sub)) {
                SV *const nullsv = Zarn_sv_2mortal(Zarn_newSViv(0));
                bool negative;
                if (lt) {
                    SV *const r = Zarn_amagic_call(left, nullsv, S_lt, AMGf_noright);
                    negative = r && SvTRUE(r);
                } else {
                    SV *const r = Zarn_amagic_call(left, nullsv, S_ncmp, AMGf_noright);
                    negative = r && SvNV(r) < 0;
                }
                // A value that is zero or positive is its own absolute value, so the same object
                // is returned, not a copy.
                if (!negative)
                    return left;
                if (neg) {
                    cv = neg;
                    off = S_neg;
                } else {
                    cv = sub;
                    off = S_subtr;
                    right = left;
                    left = nullsv;
                    right_owner = TRUE;
                }
            }
            break;
        }
        case S_neg:
            if ((cv = S_slot(amtp, left, S_subtr))) {
                off = S_subtr;
                // Negation is computed as 0 - x. The object moves to the right with right_owner
                // set, so the method receives (x, 0, true) and can tell that the operands are
                // swapped.
                right = left;
                left = Zarn_sv_2mortal(Zarn_newSViv(0));
                right_owner = TRUE;
            }
            break;
        case S_iter:
        case S_int:
        case S_ftest:
        case S_regexp:
            return NULL;
        default:
            // Dereferencing without a method uses the reference as it stands.
            if (method >= 1 && method <= 5)
                return left;
            break;
        }
    }

    if (!cv && !(flags & AMGf_noright) && (oamtp = S_operand_table(right))) {
        // Only the plain slot is tried, since the target of an assignment is the left operand, not
        // this one.
        if ((cv = S_slot(oamtp, right, method))) {
            off = method;
            right_owner = TRUE;
        }
    }

    if (!cv && !(flags & AMGf_unary)) {
        struct amt *owner_tab = NULL;
        SV *owner = NULL;
        if (amtp && amtp->fallback > AMGfallNEVER) {
            owner_tab = amtp;
            owner = left;
        } else if ((oamtp || (oamtp = S_operand_table(right))) && oamtp->fallback > AMGfallNEVER) {
            owner_tab = oamtp;
            owner = right;
        }
        if (owner_tab) {
            // Repetition and concatenation go to the built-in operation at this point, before
            // nomethod is considered.
            if (method == S_repeat || method == S_repeat_ass || method == S_concat
                || method == S_concat_ass)
                return NULL;
            if (method >= S_lt && method <= S_ne) {
                // Six comparisons come from one method. For 5 < x with x worth 3, the right
                // operand owns <=>, gets (x, 5, true) and should answer 1 for 5 <=> 3; the check r
                // < 0 then makes the result false.
                if ((cv = S_slot(owner_tab, owner, S_ncmp))) {
                    off = S_ncmp;
                    postpr = method;
                }
            } else if (method >= S_slt && method <= S_sne) {
                if ((cv = S_slot(owner_tab, owner, S_scmp))) {
                    off = S_scmp;
                    postpr = method;
                }
            }
            if (cv && owner == right)
                right_owner = TRUE;
        }
    }

    if (!cv) {
        if (method >= 1 && method <= 5)
            return left;
        if (!oamtp && !(flags & AMGf_noright))
            oamtp = S_operand_table(right);
        if (amtp && (cv = S_slot(amtp, left, S_nomethod))) {
            // nomethod gets the operator's name as a fourth argument, including the assignment
            // form, so += arrives as "+=" and not "+".
            nomethod_slot = method + assign;
            right_owner = FALSE;
        } else if (oamtp && (cv = S_slot(oamtp, right, S_nomethod))) {
            nomethod_slot = method + assign;
            right_owner = TRUE;
        } else {
            struct amt *const last = oamtp ? oamtp : amtp;
            // Only YES returns quietly to the built-in operation. NO allowed the substitutes
            // above, but once they have failed it ends in the error.
            if (last && last->fallback == AMGfallYES)
                return NULL;
            const bool unary = (flags & AMGf_unary) != 0;
            const bool right_named = S_operand_table(right) && !unary;
            SV *const msg = Zarn_sv_2mortal(Zarn_newSVpvf(
                "Operation \"%s\": no method found,%sargument %s%-p%s%-p",
                S_display(method + assign), unary ? " " : "\n\tleft ",
                amtp ? "in overloaded package " : "has no overloaded magic",
                S_package_name(amtp ? SvSTASH(SvRV(left)) : NULL),
                right_named
                    ? ",\n\tright argument in overloaded package "
                    : (unary ? "" : ",\n\tright argument has no overloaded magic"),
                S_package_name(right_named ? SvSTASH(SvRV(right)) : NULL)));
            Zarn_croak("%-p", msg);
        }
        // A nomethod sub called for an assignment may change its object in place, so it needs the
        // same protection as the assignment method.
        force_cpy = force_cpy || assign;
    }

    /* copy before change when the object is shared */
    if (((off == method + assign && (assign || method == S_inc || method == S_dec)) || force_cpy)
        && SvROK(left) && SvREFCNT(SvRV(left)) > 1 && !right_owner) {
        SV *const copy = Zarn_amagic_call(left, &ZN_sv_undef, S_copy, AMGf_noright | AMGf_unary);
        if (copy) {
            SV *const old = SvRV(left);
            // The count that came with copy now belongs to left. The old object loses the one left
            // held and survives, because its count was above 1.
            SvRV_set(left, copy);
            SvREFCNT_dec(old);
        }
    }

    SV *const res = S_call_method(cv, left, right, right_owner,
                                  !right_owner && (flags & AMGf_assign) != 0, nomethod_slot);

    if (postpr) {
        bool ans;
        if (postpr == S_not)
            return SvTRUE(res) ? &ZN_sv_no : &ZN_sv_yes;
        // The <=> or cmp result is read as an integer and compared with 0 according to the
        // operator first asked for: a result of -1 makes <, <= and != true.
        const IV r = SvIV(res);
        switch (postpr) {
        case S_le: case S_sle: ans = r <= 0; break;
        case S_lt: case S_slt: ans = r < 0; break;
        case S_ge: case S_sge: ans = r >= 0; break;
        case S_gt: case S_sgt: ans = r > 0; break;
        case S_eq: case S_seq: ans = r == 0; break;
        default: ans = r != 0; break;
        }
        return ans ? &ZN_sv_yes : &ZN_sv_no;
    }
    if (incdec_via_add) {
        // The result of + or - is stored in the variable, which completes the ++ or --.
        Zarn_sv_setsv_flags(left, res, SV_GMAGIC);
        return left;
    }
    if (method == S_copy) {
        if (!SvROK(res))
            Zarn_croak("Copy method did not return a reference");
        // The caller wants the referent itself, so it is given its own count and no longer depends
        // on the returned reference.
        return SvREFCNT_inc(SvRV(res));
    }
    return res;
}

ZN_END_EXTERN_C

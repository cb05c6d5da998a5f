/* sv_uninit.cpp: the "Use of uninitialized value" warning, and the search
 * over the running op's operands that names the variable which held the
 * undefined value.
 */
#include "zarn.h"
#include "op_int.h"

// Works by comparing SV addresses, not values, while walking down the op tree from ZN_op.
// Zarn_report_uninit starts the walk with match false; S_find_uninit_var picks a rule by op type
// and either builds a name through S_varname or goes down again through S_general and
// S_search_kids. Once match turns true on the way down it stays true, and from there a variable is
// named only if it holds the very SV that was read. The walk reads ZN_op and ZN_curpad as they
// stand, so it has to run while the op that warned is still current. A NULL result at any level
// means no name was found, and the warning is then issued without one.
extern "C" GV *ZN_defgv;

/* aggregates larger than this are not searched */
#define FUV_MAX_SEARCH_SIZE 1000

// NONE leaves the name as it is, ARRAY uses aindex, HASH uses keyname, and WITHIN says the
// aggregate is known but the element is not.
enum { FUV_SUBSCRIPT_NONE, FUV_SUBSCRIPT_ARRAY, FUV_SUBSCRIPT_HASH, FUV_SUBSCRIPT_WITHIN };

/* "$name", "$name[3]", "$name{"key"}" or "within @name" */
static SV *S_varname(const GV *gv, char sigil, PADOFFSET targ, SV *keyname, I32 aindex,
                     int subscript_type)
{
    // The result is a mortal, so callers do not free it, and Zarn_report_uninit can edit it in
    // place.
    SV *const name = Zarn_sv_newmortal();

    // With a gv the name comes from the glob and sigil is put in front. Without one it comes from
    // the pad names at targ, which carry their own sigil, so the sigil argument is then ignored.
    if (gv) {
        const char prefix[2] = { sigil, '\0' };
        Zarn_gv_fullname4(name, gv, prefix, FALSE);
        /* a control-character name reads as a caret and a letter */
        if (SvPOK(name) && SvCUR(name) > 1 && (U8)SvPVX(name)[1] <= 26) {
            // Replaces one byte at offset 1 with two. For example, byte 23 gives 23 + 64 = 87,
            // which is 'W', so the name reads "$^W".
            const char caret[2] = { '^', (char)(SvPVX(name)[1] + 64) };
            Zarn_sv_insert_flags(name, 1, 1, caret, 2, 0);
        }
    } else {
        CV *const cv = Zarn_find_runcv(NULL);
        AV *names;
        SV *pn;
        if (!cv || !CvPADLIST(cv))
            return NULL;
        names = PadlistNAMES(CvPADLIST(cv));
        // The bounds test must come before the indexing, and the null test before SvPOK, since a
        // pad slot need not have a name.
        if (!names || (I32)targ > AvFILLp(names) || !(pn = AvARRAY(names)[targ]) || !SvPOK(pn))
            return NULL;
        // The name is copied because the steps below overwrite its first byte and append to it,
        // which must not alter the pad's own name.
        Zarn_sv_setpvn(name, SvPVX(pn), SvCUR(pn));
    }

    if (subscript_type == FUV_SUBSCRIPT_HASH) {
        SV *const tmp = Zarn_sv_newmortal();
        STRLEN klen;
        const char *const k = SvPV_nomg_const(keyname, klen);
        // An element is a scalar, so the aggregate's sigil is overwritten: "%h" becomes "$h"
        // before the key is added. The key text shown is limited to 32 by the last argument of
        // Zarn_pv_display.
        SvPVX(name)[0] = '$';
        Zarn_sv_catpvf(name, "{%s}", Zarn_pv_display(tmp, k, klen, 0, 32));
    } else if (subscript_type == FUV_SUBSCRIPT_ARRAY) {
        SvPVX(name)[0] = '$';
        Zarn_sv_catpvf(name, "[%ld]", (long)aindex);
    } else if (subscript_type == FUV_SUBSCRIPT_WITHIN) {
        Zarn_sv_insert_flags(name, 0, 0, "within ", 7, 0);
    }
    return name;
}

/* the key under which val is stored, or none */
static SV *S_find_hash_subscript(HV *hv, const SV *val)
{
    HE **array;
    I32 i;

    if (!hv || SvMAGICAL(hv) || !HvARRAY(hv) || HvKEYS(hv) > FUV_MAX_SEARCH_SIZE)
        return NULL;
    // These two SVs are shared by the whole interpreter, so finding one in a slot would not prove
    // that this slot was the one read.
    if (val == &ZN_sv_undef || val == &ZN_sv_placeholder)
        return NULL;
    array = HvARRAY(hv);
    // HvMAX is the highest bucket index, not a count, so the loop starts on it and includes 0.
    for (i = (I32)HvMAX(hv); i >= 0; i--) {
        HE *entry;
        for (entry = array[i]; entry; entry = HeNEXT(entry)) {
            if (HeVAL(entry) != val)
                continue;
            if (!HeKEY_hek(entry))
                return NULL;
            // A key stored as an SV is copied, so that the caller gets a mortal of its own in this
            // case as well as in the next.
            if (HeKLEN(entry) == HEf_SVKEY)
                return Zarn_sv_mortalcopy(HeKEY_sv(entry));
            return Zarn_sv_2mortal(Zarn_newSVhek(HeKEY_hek(entry)));
        }
    }
    return NULL;
}

/* the highest index holding val, or -1 */
static I32 S_find_array_subscript(AV *av, const SV *val)
{
    if (!av || SvMAGICAL(av) || !AvARRAY(av) || AvFILLp(av) > FUV_MAX_SEARCH_SIZE)
        return -1;
    // The shared undef could sit in many slots, so it is never searched for. An empty array has a
    // fill of -1, skips the loop and also gives -1.
    if (val != &ZN_sv_undef) {
        SV **const svp = AvARRAY(av);
        I32 i;
        for (i = (I32)AvFILLp(av); i >= 0; i--)
            if (svp[i] == val)
                return i;
    }
    return -1;
}

/* ops that can give undef from defined operands: only a proven match
 * may be named */
static bool S_may_return_undef(unsigned type)
{
    // The range test relies on the file-test ops being numbered without a gap between these two.
    if (type >= OP_FTRREAD && type <= OP_FTBINARY)
        return true;
    switch (type) {
    case OP_RV2SV: case OP_PROTOTYPE: case OP_BACKTICK: case OP_UNDEF: case OP_NCMP:
    case OP_SMARTMATCH: case OP_SUBSTR: case OP_AEACH: case OP_EACH: case OP_UNPACK:
    case OP_SORT: case OP_CALLER: case OP_PIPE_OP: case OP_FILENO: case OP_BINMODE:
    case OP_TIED: case OP_GETC: case OP_SYSOPEN: case OP_SYSSEEK: case OP_SYSREAD:
    case OP_IOCTL: case OP_SEND: case OP_SOCKET: case OP_SOCKPAIR: case OP_BIND:
    case OP_CONNECT: case OP_LISTEN: case OP_ACCEPT: case OP_SHUTDOWN: case OP_SSOCKOPT:
    case OP_GETPEERNAME: case OP_READLINK: case OP_OPEN_DIR: case OP_READDIR:
    case OP_TELLDIR: case OP_SEEKDIR: case OP_REWINDDIR: case OP_CLOSEDIR: case OP_GMTIME:
    case OP_ALARM: case OP_SEMGET: case OP_DOFILE: case OP_ENTEREVAL: case OP_GETLOGIN:
    case OP_CUSTOM:
        return true;
    default:
        return false;
    }
}

static SV *S_find_uninit_var(const OP *obase, const SV *uninit_sv, bool match);

/* one unambiguous operand is searched as is; otherwise every operand,
 * and only a proven holder is named */
static SV *S_search_kids(const OP *o, const SV *uninit_sv, bool match)
{
    const OP *kid, *only = NULL;
    if (!o)
        return NULL;
    for (kid = o; kid; kid = kid->op_sibling) {
        const unsigned type = kid->op_type;
        // Defined constants, childless null ops and pushmarks cannot be the source of the undef,
        // so they do not count as candidates. In $x + 1 only $x is left, and it is searched with
        // the caller's match, so it can be named without proof.
        if ((type == OP_CONST && SvOK(cSVOPx_sv(kid)))
            || (type == OP_NULL && !(kid->op_flags & OPf_KIDS))
            || type == OP_PUSHMARK)
            continue;
        if (only) {
            only = NULL;
            // A second candidate makes the operand ambiguous. In $x + $y each is then tried with
            // match true, and the first one whose slot holds uninit_sv gives the name.
            goto scan_all;
        }
        only = kid;
    }
    if (only)
        return S_find_uninit_var(only, uninit_sv, match);
scan_all:
    for (kid = o; kid; kid = kid->op_sibling) {
        SV *const sv = S_find_uninit_var(kid, uninit_sv, true);
        if (sv)
            return sv;
    }
    return NULL;
}

// The default step down: searches the children of an op that has no rule of its own, or whose own
// rule found nothing. An op without children gives NULL.
static SV *S_general(const OP *obase, const SV *uninit_sv, bool match)
{
    if (!(obase->op_flags & OPf_KIDS))
        return NULL;
    return S_search_kids(cUNOPx(obase)->op_first, uninit_sv, match);
}

static SV *S_find_uninit_var(const OP *obase, const SV *uninit_sv, bool match)
{
    GV *gv;
    const OP *o;

    // Proof by address is impossible for a null SV or for the shared ones, so a match search stops
    // here. Without match they are let through, because a lone operand can still be named by its
    // position.
    if (!obase || (match && (!uninit_sv || uninit_sv == &ZN_sv_undef
                             || uninit_sv == &ZN_sv_placeholder)))
        return NULL;

    switch (obase->op_type) {
    case OP_RV2AV: case OP_RV2HV: case OP_PADAV: case OP_PADHV: {
        const bool pad = obase->op_type == OP_PADAV || obase->op_type == OP_PADHV;
        const bool hash = obase->op_type == OP_PADHV || obase->op_type == OP_RV2HV;
        SV *agg, *keysv = NULL;
        I32 index = 0;
        int kind = FUV_SUBSCRIPT_WITHIN;
        gv = NULL;
        if (pad) {
            agg = ZN_curpad ? ZN_curpad[obase->op_targ] : NULL;
        } else {
            o = (obase->op_flags & OPf_KIDS) ? cUNOPx(obase)->op_first : NULL;
            if (!o)
                return NULL;
            // The aggregate is reached through an expression, as in @$r, so the search moves on to
            // that expression instead.
            if (o->op_type != OP_GV)
                return S_find_uninit_var(o, uninit_sv, match);
            gv = cGVOPx_gv(o);
            if (!gv || !GvGP(gv))
                return NULL;
            agg = hash ? (SV *)GvHV(gv) : (SV *)GvAV(gv);
        }
        if (!agg)
            return NULL;
        if (hash) {
            if ((keysv = S_find_hash_subscript((HV *)agg, uninit_sv)))
                kind = FUV_SUBSCRIPT_HASH;
        } else {
            if ((index = S_find_array_subscript((AV *)agg, uninit_sv)) >= 0)
                kind = FUV_SUBSCRIPT_ARRAY;
        }
        // "within @name" is only a guess, so it is not good enough when a proven holder is asked
        // for.
        if (match && kind == FUV_SUBSCRIPT_WITHIN)
            return NULL;
        return S_varname(gv, hash ? '%' : '@', obase->op_targ, keysv, index, kind);
    }

    case OP_PADSV:
        if (match && (!ZN_curpad || ZN_curpad[obase->op_targ] != uninit_sv))
            return NULL;
        return S_varname(NULL, '$', obase->op_targ, NULL, 0, FUV_SUBSCRIPT_NONE);

    case OP_GVSV:
        gv = cGVOPx_gv(obase);
        if (!gv || !GvGP(gv) || (match && GvSV(gv) != uninit_sv))
            return NULL;
        return S_varname(gv, '$', 0, NULL, 0, FUV_SUBSCRIPT_NONE);

    case OP_AELEMFAST: {
        // The index is kept in one byte of the op and read as signed, so a stored 255 means -1 and
        // the range is -128 to 127.
        const I32 index = (I8)obase->op_private;
        AV *av;
        if (obase->op_flags & OPf_SPECIAL) {
            gv = NULL;
            av = ZN_curpad ? (AV *)ZN_curpad[obase->op_targ] : NULL;
        } else {
            gv = cGVOPx_gv(obase);
            if (!gv || !GvGP(gv))
                return NULL;
            av = GvAV(gv);
        }
        // Without match the element is named from the op alone and the array is not looked at.
        // With match the fetch must not create the element, hence FALSE, and must return the same
        // SV.
        if (match) {
            SV **svp;
            if (!av || SvRMAGICAL(av))
                return NULL;
            svp = Zarn_av_fetch(av, index, FALSE);
            if (!svp || *svp != uninit_sv)
                return NULL;
        }
        return S_varname(gv, '$', obase->op_targ, NULL, index, FUV_SUBSCRIPT_ARRAY);
    }

    case OP_EXISTS:
        o = (obase->op_flags & OPf_KIDS) ? cUNOPx(obase)->op_first : NULL;
        // The element op under exists appears here as a null op with its element type in op_targ.
        // Only its last child, the subscript, is searched, because exists does not read the
        // element's value.
        if (!o || o->op_type != OP_NULL
            || !(o->op_targ == OP_AELEM || o->op_targ == OP_HELEM))
            return NULL;
        return S_find_uninit_var(cBINOPx(o)->op_last, uninit_sv, match);

    case OP_AELEM: case OP_HELEM: {
        const bool helem = obase->op_type == OP_HELEM;
        const OP *const kid = cBINOPx(obase)->op_last;
        SV *agg = NULL;
        // When the element op is itself the one running, the undef was its subscript. Otherwise
        // the element was an operand of the running op and the undef is what it gave.
        if (ZN_op == obase)   /* the subscript expression itself was undef */
            return S_find_uninit_var(kid, uninit_sv, match);
        gv = NULL;
        o = cBINOPx(obase)->op_first;
        if (o->op_type == OP_PADAV || o->op_type == OP_PADHV) {
            agg = ZN_curpad ? ZN_curpad[o->op_targ] : NULL;
        } else if ((o->op_type == OP_RV2AV || o->op_type == OP_RV2HV)
                   && (o->op_flags & OPf_KIDS) && cUNOPx(o)->op_first->op_type == OP_GV) {
            gv = cGVOPx_gv(cUNOPx(o)->op_first);
            if (!gv || !GvGP(gv))
                return NULL;
            agg = o->op_type == OP_RV2HV ? (SV *)GvHV(gv) : (SV *)GvAV(gv);
        }
        // agg stays NULL for an aggregate that is neither a pad variable nor a named global, such
        // as $r->[0], and no name is given for its elements.
        if (!agg)
            return NULL;
        // A constant subscript already tells which element was read, so without match no lookup is
        // made.
        if (kid && kid->op_type == OP_CONST && SvOK(cSVOPx_sv(kid))) {
            SV *const key = cSVOPx_sv(kid);
            if (match) {
                if (SvMAGICAL(agg))
                    return NULL;
                if (helem) {
                    HE *const he = Zarn_hv_fetch_ent((HV *)agg, key, 0, 0);
                    if (!he || HeVAL(he) != uninit_sv)
                        return NULL;
                } else {
                    SV **const svp = Zarn_av_fetch((AV *)agg, (I32)SvIV_nomg(key), FALSE);
                    if (!svp || *svp != uninit_sv)
                        return NULL;
                }
            }
            if (helem)
                return S_varname(gv, '%', o->op_targ, key, 0, FUV_SUBSCRIPT_HASH);
            return S_varname(gv, '@', o->op_targ, NULL, (I32)SvIV_nomg(key), FUV_SUBSCRIPT_ARRAY);
        }
        if (helem) {
            // A computed subscript is not evaluated again. The aggregate is searched for the SV
            // instead, so $h{$k} is reported with the key found in the hash, such as $h{"a"}, and
            // as "within %h" when nothing is found and match is false.
            SV *const keysv = S_find_hash_subscript((HV *)agg, uninit_sv);
            if (keysv)
                return S_varname(gv, '%', o->op_targ, keysv, 0, FUV_SUBSCRIPT_HASH);
        } else {
            const I32 index = S_find_array_subscript((AV *)agg, uninit_sv);
            if (index >= 0)
                return S_varname(gv, '@', o->op_targ, NULL, index, FUV_SUBSCRIPT_ARRAY);
        }
        if (match)
            return NULL;
        return S_varname(gv, (o->op_type == OP_PADAV || o->op_type == OP_RV2AV) ? '@' : '%',
                         o->op_targ, NULL, 0, FUV_SUBSCRIPT_WITHIN);
    }

    case OP_AASSIGN:
        /* only the right-hand side can hold what was read */
        return (obase->op_flags & OPf_KIDS)
            ? S_find_uninit_var(cBINOPx(obase)->op_first, uninit_sv, match) : NULL;

    case OP_OPEN:
        o = (obase->op_flags & OPf_KIDS) ? cUNOPx(obase)->op_first : NULL;
        if (o && o->op_type == OP_PUSHMARK)
            o = o->op_sibling;
        if (o && !o->op_sibling) {
            /* the one-argument form reads the handle's scalar */
            if (o->op_type == OP_GV) {
                gv = cGVOPx_gv(o);
                if (!gv || !GvGP(gv) || (match && GvSV(gv) != uninit_sv))
                    return NULL;
                return S_varname(gv, '$', 0, NULL, 0, FUV_SUBSCRIPT_NONE);
            }
            return NULL;
        }
        return S_general(obase, uninit_sv, match);

    case OP_MATCH: case OP_SUBST: case OP_TRANS:
        // Without OPf_STACKED the op works on an implicit target, held in the pad or in ZN_defgv's
        // scalar, and no child op stands for it. If the target is not the SV, the children are
        // searched, for example a variable used in the pattern.
        if (!(obase->op_flags & OPf_STACKED)) {
            const SV *const target = (obase->op_private & OPpTARGET_MY)
                ? (ZN_curpad ? ZN_curpad[obase->op_targ] : NULL)
                : (ZN_defgv && GvGP(ZN_defgv) ? GvSV(ZN_defgv) : NULL);
            if (target && uninit_sv == target)
                return Zarn_sv_2mortal(Zarn_newSVpvn("$_", 2));
        }
        return S_general(obase, uninit_sv, match);

    case OP_PRTF: case OP_PRINT: case OP_SAY:
        /* print can give undef from defined operands; the handle never warns */
        o = (obase->op_flags & OPf_KIDS) ? cUNOPx(obase)->op_first : NULL;
        // With OPf_STACKED the children are the pushmark, the handle and then the values, so two
        // siblings are skipped to reach the first value.
        if (o && (obase->op_flags & OPf_STACKED) && o->op_type == OP_PUSHMARK)
            o = o->op_sibling ? o->op_sibling->op_sibling : NULL;
        return S_search_kids(o, uninit_sv, true);

    case OP_ENTERSUB: case OP_GOTO:
        /* a native sub has no frame in which to find its pad */
        return NULL;

    case OP_FLIP: case OP_FLOP:
        // These ops can read "$." without a child op for it, so that variable is tested by address
        // before the children.
        gv = Zarn_gv_fetchpvn_flags(".", 1, GV_NOTQUAL, SVt_PV);
        if (gv && GvGP(gv) && GvSV(gv) == uninit_sv)
            return Zarn_sv_2mortal(Zarn_newSVpvn("$.", 2));
        return S_general(obase, uninit_sv, match);

    case OP_POS:
        if (!(obase->op_flags & OPf_MOD))
            return NULL;
        /* FALLTHROUGH */
    case OP_CHOMP: case OP_SCHOMP:
        // When $/ holds a reference, the undef may be the value it points to, which no operand of
        // the op would show.
        if (ZN_rs && SvROK(ZN_rs) && uninit_sv == SvRV(ZN_rs))
            return Zarn_sv_2mortal(Zarn_newSVpvn("${$/}", 5));
        return S_general(obase, uninit_sv, match);

    default:
        // The op itself may have made the undef, so even a lone operand must now be proven before
        // it is blamed.
        if (S_may_return_undef(obase->op_type))
            match = true;
        return S_general(obase, uninit_sv, match);
    }
}

// The warning is issued in every case; only its detail varies. A null uninit_sv skips the search,
// and with no running op both the name and the op description are left out.
void Zarn_report_uninit(const SV *uninit_sv)
{
    if (ZN_op) {
        SV *varname = NULL;
        const char *const desc = Zarn_current_op_desc();
        if (uninit_sv) {
            varname = S_find_uninit_var(ZN_op, uninit_sv, false);
            // The leading space belongs to the name, so the format needs none: " $x" gives "value
            // $x in ...", and no name gives "value in ..." with single spaces.
            if (varname)
                Zarn_sv_insert_flags(varname, 0, 0, " ", 1, 0);
        }
        Zarn_warner(packWARN(WARN_UNINITIALIZED), "Use of uninitialized value%s%s%s",
                    varname ? SvPV_nolen_const(varname) : "", " in ", desc ? desc : "");
    } else {
        Zarn_warner(packWARN(WARN_UNINITIALIZED), "Use of uninitialized value%s%s%s",
                    "", "", "");
    }
}

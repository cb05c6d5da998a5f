/* Opcode.cpp: op sets (a bit per op type), the op mask the op-tree
 * builder consults, and calls into a compartment package. */
#include "zarn.h"

// Translates between op names, op sets and the mask. The boot function builds a table that maps
// each op name to its number and each tag to an op set; name lookups go through it. An op set is a
// string of exactly opset_len bytes with one bit per op, while ZN_op_mask has one byte per op, so
// S_opmask_addlocal and opmask convert between them. The permit and deny family edits the set kept
// in a Safe object, and _safe_call_sv applies such a set while code runs with a package as its
// root. Sets given by callers pass S_verify_opset before their bits are read.
ZN_START_EXTERN_C

static HV *op_named_bits;   /* op name -> op number, tag -> op set */
static SV *opset_all;       /* every op's bit on */
// Fixed at boot. S_verify_opset compares lengths with it, so it must be set before a set is made
// or checked.
static STRLEN opset_len;    /* bytes in an op set */

static void S_opmask_addlocal(SV *opset, char *op_mask);

static SV *S_new_opset(SV *old);
static int S_verify_opset(SV *opset, int fatal);

// Returns a set the caller owns: a checked copy of old, or one with every bit off when old is
// null.
static SV *S_new_opset(SV *old)
{
    SV *opset;
    if (old) {
        S_verify_opset(old, 1);
        opset = Zarn_newSVsv(old);
    } else {
        opset = Zarn_newSV(opset_len);
        // The extra byte clears the terminating NUL behind the bits.
        Zero(SvPVX(opset), opset_len + 1, char);
        SvCUR_set(opset, opset_len);
        (void)SvPOK_only(opset);
    }
    return opset;
}

// Returns 1 or 0, or croaks on a bad set when fatal is on. Only the form is checked: bits beyond
// the last op can pass, so code that walks a set also tests op < maxo.
static int S_verify_opset(SV *opset, int fatal)
{
    const char *err = NULL;
    if (!opset || !SvOK(opset))
        err = "undefined";
    else if (!SvPOK(opset))
        err = "wrong type";
    else if (SvCUR(opset) != opset_len)
        err = "wrong size";
    if (err && fatal)
        Zarn_croak("Invalid opset: %s", err);
    return !err;
}

static void S_put_op_bitspec(const char *optag, STRLEN len, SV *mask)
{
    S_verify_opset(mask, 1);
    // The fetch creates the entry, so a defined value means the name is taken. Op names and tags
    // share the table, so a tag cannot replace an op.
    SV **const svp = Zarn_hv_fetch(op_named_bits, optag, (I32)len, 1);
    if (SvOK(*svp))
        Zarn_croak("Opcode tag \"%s\" already defined", optag);
    // The mask is copied and the copy frozen, so later changes to the caller's set do not reach
    // the tag.
    Zarn_sv_setsv(*svp, mask);
    SvREADONLY_on(*svp);
}

// Returns the table's own scalar, which the caller must neither change nor free. An unknown name
// gives NULL, or a croak worded by its first character when fatal is on.
static SV *S_get_op_bitspec(const char *opname, STRLEN len, int fatal)
{
    SV **const svp = Zarn_hv_fetch(op_named_bits, opname, (I32)len, 0);
    if (svp && SvOK(*svp))
        return *svp;
    if (!fatal)
        return NULL;
    if (*opname == ':')
        Zarn_croak("Unknown operator tag \"%s\"", opname);
    if (*opname == '!')
        Zarn_croak("Can't negate operators here (\"%s\")", opname);
    if (isALPHA(*opname))
        Zarn_croak("Unknown operator name \"%s\"", opname);
    Zarn_croak("Unknown operator prefix \"%s\"", opname);
}

static void S_set_opset_bits(char *bitmap, SV *bitspec, int on, const char *opname)
{
    if (SvIOK(bitspec)) {
        const IV myopcode = SvIVX(bitspec);
        // Keeps the write below inside the bitmap.
        if (myopcode < 0 || myopcode >= ZN_maxo)
            Zarn_croak("panic: opcode \"%s\" value %d is invalid", opname, (int)myopcode);
        // Eight ops share a byte: op 13 is bit 5 of byte 1, since 13 >> 3 is 1 and 13 & 7 is 5.
        const int offset = (int)(myopcode >> 3);
        const int bit = (int)(myopcode & 7);
        if (on)
            bitmap[offset] |= (char)(1 << bit);
        else
            bitmap[offset] &= (char)~(1 << bit);
    } else if (SvPOK(bitspec) && SvCUR(bitspec) == opset_len) {
        const char *const specbits = SvPVX(bitspec);
        STRLEN len = opset_len;
        // A whole set is merged in with OR, or its bits are removed with AND NOT; bits it does not
        // name stay as they were.
        if (on)
            while (len-- > 0) bitmap[len] |= specbits[len];
        else
            while (len-- > 0) bitmap[len] &= ~specbits[len];
    } else {
        Zarn_croak("panic: invalid bitspec for \"%s\" (type %u)", opname, (unsigned)SvTYPE(bitspec));
    }
}

/* Apply ST(from).. to bitmap: an op set as is, else a name with an
 * optional leading "!" that flips the operation for that argument. */
static void S_apply_args(SV **args, I32 n, char *bitmap, int on)
{
    // Arguments apply from left to right, so a later one overrides an earlier one. With on set, a
    // name followed by the same name with "!" ends up off.
    for (I32 i = 0; i < n; i++) {
        SV *bitspec;
        const char *opname;
        // A fresh copy for each argument, so one "!" does not carry over to the next.
        int this_on = on;
        if (S_verify_opset(args[i], 0)) {
            opname = "(opset)";
            bitspec = args[i];
        } else {
            STRLEN len;
            opname = SvPV(args[i], len);
            if (*opname == '!') {
                this_on = !this_on;
                ++opname;
                --len;
            }
            bitspec = S_get_op_bitspec(opname, len, 1);
        }
        S_set_opset_bits(bitmap, bitspec, this_on, opname);
    }
}

// Entries are only ever switched on, so adding a set can tighten a mask but never loosen it.
static void S_opmask_addlocal(SV *opset, char *op_mask)
{
    S_verify_opset(opset, 1);
    if (!op_mask)
        Zarn_croak("Can't add to uninitialised ZN_op_mask");
    const unsigned char *const bitmap = (const unsigned char *)SvPVX(opset);
    const int maxo = ZN_maxo;
    for (int i = 0; i < (int)opset_len; i++) {
        const unsigned bits = bitmap[i];
        if (!bits)
            continue;
        for (int b = 0; b < 8; b++) {
            const int op = (i << 3) + b;
            // The last byte may have more bits than there are ops left, and op_mask has only maxo
            // entries.
            if (op < maxo && (bits & (1u << b)))
                op_mask[op] |= 1;
        }
    }
}

static void S_init_tables(void)
{
    const char *const *const op_names = Zarn_get_op_names();
    const int maxo = ZN_maxo;
    // Rounds up to whole bytes: 10 ops need (10 + 7) / 8 = 2. This comes before the first
    // S_new_opset, which allocates by it.
    opset_len = (STRLEN)((maxo + 7) / 8);
    op_named_bits = Zarn_newHV();
    for (int i = 0; i < maxo; i++) {
        SV *const sv = Zarn_newSViv(i);
        SvREADONLY_on(sv);
        (void)Zarn_hv_store(op_named_bits, op_names[i], (I32)strlen(op_names[i]), sv, 0);
    }
    SV *const none = S_new_opset(NULL);
    S_put_op_bitspec(":none", 5, none);
    // The table holds its own copy, so this reference is dropped. opset_all is kept, because
    // full_opset and permit_only copy from it.
    SvREFCNT_dec(none);
    opset_all = S_new_opset(NULL);
    char *const bitmap = SvPVX(opset_all);
    memset(bitmap, 0xFF, opset_len - 1);
    // Turns on only the bits that stand for ops. With 10 ops the last byte is (1 << 2) - 1 = 3;
    // with a multiple of 8 it is full.
    bitmap[opset_len - 1] = (char)(maxo & 7 ? (1 << (maxo & 7)) - 1 : 0xFF);
    S_put_op_bitspec(":all", 4, opset_all);
}

/* ---- compartments ---- */

static void XS_Opcode__safe_pkg_prep(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "Package");
    ENTER;
    HV *const hv = Zarn_gv_stashsv(ST(0), GV_ADDWARN);
    const char *const name = HvNAME(hv);
    if (!name || strNE(name, "main")) {
        // Makes the package call itself "main", so code running inside sees it as the top-level
        // package. A package already named so is left alone.
        Zarn_hv_name_set(hv, "main", 4, 0);
        /* the compartment shares $_ and @_ with the program */
        (void)Zarn_hv_store(hv, "_", 1, SvREFCNT_inc((SV *)ZN_defgv), 0);
    }
    LEAVE;
    XSRETURN_EMPTY;
}

// Calls codesv with Package as the root of all names and mask added to the op mask. The changed
// globals are saved first, and LEAVE puts them back.
static void XS_Opcode__safe_call_sv(CV *cv)
{
    dXSARGS;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "Package, mask, codesv");
    SV *const Package = ST(0);
    SV *const mask = ST(1);
    SV *const codesv = ST(2);
    // A call in void context is made in scalar context.
    const I32 gimme = GIMME_V == G_ARRAY ? G_ARRAY : G_SCALAR;
    // An offset rather than a pointer, because the stack may be moved while the code runs.
    const I32 base = (I32)(MARK - ZN_stack_base);

    ENTER;

    /* on the heap and freed by the scope: a croak or exit out of the
     * code must not leave the mask pointing into a dead frame */
    SAVEVPTR(ZN_op_mask);
    char *const local_mask = (char *)Zarn_safesyscalloc((MEM_SIZE)ZN_maxo, 1);
    SAVEFREEPV(local_mask);
    // Starts from the mask already in force, so a nested call keeps the outer restrictions and can
    // only add to them.
    if (ZN_op_mask)
        Copy(ZN_op_mask, local_mask, ZN_maxo, char);
    ZN_op_mask = local_mask;
    S_opmask_addlocal(mask, local_mask);

    SAVEAPTR(ZN_endav);
    // END blocks defined by the code collect in this temporary array and not in the program's
    // list.
    ZN_endav = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());

    SAVEHPTR(ZN_defstash);
    ZN_defstash = Zarn_gv_stashsv(Package, GV_ADDWARN);
    SAVEHPTR(ZN_curstash);
    ZN_curstash = ZN_defstash;

    // Points the package's own "main::" entry back at the package, so a name written as main::x is
    // found inside it. The old hash's count is dropped before the slot is replaced.
    GV *const gv = (GV *)*Zarn_hv_fetch(ZN_defstash, "main::", 6, 1);
    if (SvTYPE(gv) != SVt_PVGV)
        Zarn_gv_init(gv, ZN_defstash, "main::", 6, 0);
    SvREFCNT_dec(GvHV(gv));
    GvHV(gv) = (HV *)SvREFCNT_inc((SV *)ZN_defstash);

    // Looked up after the root has changed, so "INC" is the compartment's own %INC. It replaces
    // the temporary hash from save_hash, whose reference is therefore dropped by hand after the
    // call.
    HV *const dummy_hv = Zarn_save_hash(ZN_incgv);
    GV *const incgv = Zarn_gv_fetchpvn_flags("INC", 3, GV_ADD, SVt_PVHV);
    GvHV(ZN_incgv) = (HV *)SvREFCNT_inc((SV *)GvHVn(incgv));

    // Cached methods and packages were found under the old root, so both caches are made stale
    // before the code runs.
    ++ZN_sub_generation;
    Zarn_stashcache_clear();

    /* the results take the arguments' place */
    SP = MARK;
    // Nothing is pushed after the mark, so the code gets no arguments. G_EVAL stops a die here, so
    // the clean-up below still runs.
    PUSHMARK(SP);
    PUTBACK;
    (void)Zarn_call_sv(codesv, gimme | G_EVAL | G_KEEPERR);
    SPAGAIN;
    const I32 count = (I32)(SP - (ZN_stack_base + base));

    SvREFCNT_dec((SV *)dummy_hv);
    // Restores the mask, the END list, the roots and %INC. Temporaries are not freed here, so the
    // results stay alive for the caller.
    LEAVE;

    /* what the code looked up names the compartment's packages, some of
     * them by the same names as the program's */
    ++ZN_sub_generation;
    Zarn_stashcache_clear();

    XSRETURN(count);
}

/* ---- op sets ---- */

static void XS_Opcode_verify_opset(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "opset, fatal = 0");
    const int fatal = items > 1 ? (int)SvIV(ST(1)) : 0;
    dXSTARG;
    const IV ok = S_verify_opset(ST(0), fatal);
    XSprePUSH;
    PUSHi(ok);
    XSRETURN(1);
}

static void XS_Opcode_invert_opset(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "opset");
    // Works on a checked copy, so the caller's set is unchanged.
    SV *const opset = Zarn_sv_2mortal(S_new_opset(ST(0)));
    char *const bitmap = SvPVX(opset);
    for (STRLEN i = 0; i < opset_len; i++)
        bitmap[i] = (char)~bitmap[i];
    // Inverting also turns on the spare bits of the last byte. With 10 ops, 0xFF << 2 covers the
    // upper six bits, and masking them off leaves the two real ones.
    if (ZN_maxo & 7)
        bitmap[opset_len - 1] &= (char)~(0xFF << (ZN_maxo & 7));
    ST(0) = opset;
    XSRETURN(1);
}

static void XS_Opcode_opset_to_ops(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "opset, desc = 0");
    SV *const opset = ST(0);
    const int desc = items > 1 ? (int)SvIV(ST(1)) : 0;
    S_verify_opset(opset, 1);
    const unsigned char *const bitmap = (const unsigned char *)SvPVX(opset);
    const char *const *const names = desc ? Zarn_get_op_descs() : Zarn_get_op_names();
    const int maxo = ZN_maxo;
    // The results take the place of the arguments, which have been read by now. They come out in
    // op number order.
    SP -= items;
    for (int i = 0; i < (int)opset_len; i++) {
        const unsigned bits = bitmap[i];
        for (int b = 0; bits && b < 8; b++) {
            const int op = (i << 3) + b;
            if (op < maxo && (bits & (1u << b)))
                XPUSHs(Zarn_sv_2mortal(Zarn_newSVpv(names[op], 0)));
        }
    }
    PUTBACK;
}

static void XS_Opcode_opset(CV *cv)
{
    dXSARGS;
    (void)cv;
    SV *const opset = Zarn_sv_2mortal(S_new_opset(NULL));
    S_apply_args(&ST(0), items, SvPVX(opset), 1);
    ST(0) = opset;
    XSRETURN(1);
}

/* permit_only 0, permit 1, deny_only 2, deny 3 */
static void XS_Opcode_permit_only(CV *cv)
{
    dXSARGS;
    dXSI32;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "safe, ...");
    SV *const safe = ST(0);
    // Any blessed hash is accepted; its class is not looked at.
    if (!SvROK(safe) || !SvOBJECT(SvRV(safe)) || SvTYPE(SvRV(safe)) != SVt_PVHV)
        Zarn_croak("Not a Safe object");
    // The set under "Mask" holds the denied ops. Permitting therefore clears bits and denying sets
    // them, and "!" reverses either.
    SV *const mask = *Zarn_hv_fetch((HV *)SvRV(safe), "Mask", 4, 1);
    // permit_only starts with everything denied and deny_only with nothing denied. permit and deny
    // build on the present mask, so it must already be a valid set; an entry just created by the
    // fetch croaks as undefined.
    if (ix == 0 || ix == 2) {
        SV *const fresh = ix == 0 ? S_new_opset(opset_all) : S_new_opset(NULL);
        Zarn_sv_setsv(mask, fresh);
        SvREFCNT_dec(fresh);
    } else {
        S_verify_opset(mask, 1);
    }
    // Makes sure the mask has a string buffer of its own before its bits are changed in place.
    SvPV_force_nolen(mask);
    S_apply_args(&ST(1), items - 1, SvPVX(mask), ix >= 2);
    XSRETURN_YES;
}

static void XS_Opcode_opdesc(CV *cv)
{
    dXSARGS;
    (void)cv;
    const char *const *const op_desc = Zarn_get_op_descs();
    const int maxo = ZN_maxo;
    /* the arguments are replaced by the results: keep them alive and
     * read them all before pushing */
    AV *const args = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    for (I32 i = 0; i < items; i++)
        Zarn_av_push(args, SvREFCNT_inc(ST(i)));
    SP -= items;
    for (I32 i = 0; i < items; i++) {
        SV *const arg = AvARRAY(args)[i];
        SV *bitspec;
        const char *opname;
        if (S_verify_opset(arg, 0)) {
            opname = "(opset)";
            bitspec = arg;
        } else {
            STRLEN len;
            opname = SvPV(arg, len);
            // "!" is not stripped here, so a negated name croaks in the lookup.
            bitspec = S_get_op_bitspec(opname, len, 1);
        }
        // An op name gives one description. A tag or a set gives one for each bit that is on, in
        // op number order.
        if (SvIOK(bitspec)) {
            const IV op = SvIVX(bitspec);
            if (op < 0 || op >= maxo)
                Zarn_croak("panic: opcode %d (%s) out of range", (int)op, opname);
            XPUSHs(Zarn_sv_2mortal(Zarn_newSVpv(op_desc[op], 0)));
        } else if (SvPOK(bitspec) && SvCUR(bitspec) == opset_len) {
            const unsigned char *const bitmap = (const unsigned char *)SvPVX(bitspec);
            for (int j = 0; j < (int)opset_len; j++) {
                for (int b = 0; bitmap[j] && b < 8; b++) {
                    const int op = (j << 3) + b;
                    if (op < maxo && (bitmap[j] & (1u << b)))
                        XPUSHs(Zarn_sv_2mortal(Zarn_newSVpv(op_desc[op], 0)));
                }
            }
        } else {
            Zarn_croak("panic: invalid bitspec for \"%s\" (type %u)", opname, (unsigned)SvTYPE(bitspec));
        }
    }
    PUTBACK;
}

static void XS_Opcode_define_optag(CV *cv)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "optagsv, mask");
    STRLEN len;
    const char *const optag = SvPV(ST(0), len);
    S_put_op_bitspec(optag, len, ST(1));
    XSRETURN_EMPTY;
}

static void XS_Opcode_empty_opset(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    ST(0) = Zarn_sv_2mortal(S_new_opset(NULL));
    XSRETURN(1);
}

static void XS_Opcode_full_opset(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    // A copy, so a caller can change the result without touching opset_all.
    ST(0) = Zarn_sv_2mortal(S_new_opset(opset_all));
    XSRETURN(1);
}

static void XS_Opcode_opmask_add(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "opset");
    // Checked before the allocation, so a bad set does not leave a new, empty mask installed.
    S_verify_opset(ST(0), 1);
    // Allocated zeroed on first use, with no op masked. Inside _safe_call_sv the mask is that
    // call's own, so ops added there are gone when it returns.
    if (!ZN_op_mask)
        ZN_op_mask = (char *)Zarn_safesyscalloc((MEM_SIZE)ZN_maxo, 1);
    S_opmask_addlocal(ST(0), ZN_op_mask);
    XSRETURN_EMPTY;
}

static void XS_Opcode_opcodes(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    if (GIMME_V == G_ARRAY)
        Zarn_croak("opcodes in list context not yet implemented");
    dXSTARG;
    XSprePUSH;
    PUSHi((IV)ZN_maxo);
    XSRETURN(1);
}

static void XS_Opcode_opmask(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    SV *const opset = Zarn_sv_2mortal(S_new_opset(NULL));
    // The reverse of S_opmask_addlocal: a nonzero byte for op 13 sets bit 5 of byte 1. With no
    // mask installed the result is the empty set.
    if (ZN_op_mask) {
        char *const bitmap = SvPVX(opset);
        for (int i = 0; i < ZN_maxo; i++)
            if (ZN_op_mask[i])
                bitmap[i >> 3] |= (char)(1 << (i & 7));
    }
    ST(0) = opset;
    XSRETURN(1);
}

void boot_Opcode(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Opcode.cpp";
    Zarn_xs_version_bootcheck(items, ax, "1.15", 4);
    Zarn_newXS_flags("Opcode::_safe_pkg_prep", XS_Opcode__safe_pkg_prep, file, "$", 0);
    Zarn_newXS_flags("Opcode::_safe_call_sv", XS_Opcode__safe_call_sv, file, "$$$", 0);
    Zarn_newXS_flags("Opcode::verify_opset", XS_Opcode_verify_opset, file, "$;$", 0);
    Zarn_newXS_flags("Opcode::invert_opset", XS_Opcode_invert_opset, file, "$", 0);
    Zarn_newXS_flags("Opcode::opset_to_ops", XS_Opcode_opset_to_ops, file, "$;$", 0);
    Zarn_newXS_flags("Opcode::opset", XS_Opcode_opset, file, ";@", 0);
    static const char *const fam[] = { "Opcode::permit_only", "Opcode::permit",
                                       "Opcode::deny_only", "Opcode::deny" };
    // The position in the list becomes ix, which XS_Opcode_permit_only tests by number, so the
    // order must not change.
    for (int i = 0; i < 4; i++) {
        Zarn_newXS_alias(fam[i], XS_Opcode_permit_only, file, "$;@", i);
    }
    Zarn_newXS_flags("Opcode::opdesc", XS_Opcode_opdesc, file, ";@", 0);
    Zarn_newXS_flags("Opcode::define_optag", XS_Opcode_define_optag, file, "$$", 0);
    Zarn_newXS_flags("Opcode::empty_opset", XS_Opcode_empty_opset, file, "", 0);
    Zarn_newXS_flags("Opcode::full_opset", XS_Opcode_full_opset, file, "", 0);
    Zarn_newXS_flags("Opcode::opmask_add", XS_Opcode_opmask_add, file, "$", 0);
    Zarn_newXS_flags("Opcode::opcodes", XS_Opcode_opcodes, file, "", 0);
    Zarn_newXS_flags("Opcode::opmask", XS_Opcode_opmask, file, "", 0);
    // The registered subs depend on these tables, and opset_len is 0 until this has run.
    S_init_tables();
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C

/* mro_c3.cpp: the "c3" resolution algorithm, mro::_nextcan behind
 * next::method and its relatives, and the queries and switches of the
 * mro package.
 *
 * A C3 result is cached as the algorithm's private data of the stash's
 * method-resolution record; the interpreter drops it when @ISA changes.
 */
#include "zarn.h"

#include <string.h>

// Linearizes a class by recursing through the packages in its @ISA and merging their orders, then
// keeps the result in the class's method-resolution record. mro::_nextcan builds on that: it reads
// the call stack to learn which method is asking, finds that method's package in the C3 order of
// the object's class, and searches the packages after it. Its answers, misses included, go into a
// second cache in the same record, keyed by the asking method's full name. The remaining subs
// query or switch a class's algorithm, its inheritors and its generation counters. boot_mro must
// run before scripts can use the subs or pick the algorithm by name.
ZN_START_EXTERN_C

static const char S_file[] = "mro_c3.cpp";

static AV *S_mro_get_linear_isa_c3(HV *stash, U32 level);

// The address of this record serves as the algorithm's identity: S_cached compares it with
// mro_which, and the private data is stored and fetched under it. The 2 is the length of "c3",
// which XS_mro_get_mro uses to build the name.
static const struct mro_alg c3_alg = {S_mro_get_linear_isa_c3, "c3", 2, 0, 0};

/* the cached result: the current one when C3 is the stash's algorithm */
static AV *S_cached(struct mro_meta *meta)
{
    if (meta->mro_which == &c3_alg && meta->mro_linear_current)
        return meta->mro_linear_current;
    return (AV *)Zarn_mro_get_private_data(meta, &c3_alg);
}

// merged is the partial result and cand the last blocked head that was tried. The finished text is
// passed as an argument to "%-p", so a percent sign in a class name is not read as a format.
static ZN_NORETURN void S_inconsistent(const char *stashname, AV *merged, SV *cand)
{
    SV *const msg = Zarn_sv_2mortal(Zarn_newSVpvf(
        "Inconsistent hierarchy during C3 merge of class '%s':\n\tcurrent merge results [\n",
        stashname));
    for (I32 i = 0; i <= AvFILLp(merged); i++)
        Zarn_sv_catpvf(msg, "\t\t%-p,\n", AvARRAY(merged)[i]);
    Zarn_sv_catpvf(msg, "\t]\n\tmerging failed on '%-p'", cand);
    Zarn_croak("%-p", msg);
}

// The array returned belongs to the cache. A caller that keeps it takes its own reference, as the
// merge and XS_mro__nextcan do, and one that needs to change it must copy it.
static AV *S_mro_get_linear_isa_c3(HV *stash, U32 level)
{
    const char *const stashname = HvNAME_get(stash);
    if (!stashname)
        Zarn_croak("Can't linearize anonymous symbol table");
    // A class reaches the cache only after its parents are done, so a loop such as A inheriting
    // from B and B from A never meets a cached result and would recurse without end. Levels 0 to
    // 100 are allowed; 101 croaks.
    if (level > 100)
        Zarn_croak("Recursive inheritance detected in package '%-p'",
                   Zarn_sv_2mortal(Zarn_newSVhek(HvNAME_HEK(stash))));

    struct mro_meta *const meta = HvMROMETA(stash);
    AV *retval = S_cached(meta);
    if (retval)
        return retval;

    SV **const gvp = Zarn_hv_fetch(stash, "ISA", 3, FALSE);
    AV *const isa = gvp && *gvp && isGV_with_GP(*gvp) ? GvAV((GV *)*gvp) : NULL;

    /* built as a temporary, so that a croak in the merge leaks nothing */
    retval = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    // The class heads its own order, so a result is never empty. The merge relies on this when it
    // reads the first entry of a parent's sequence without a check.
    Zarn_av_push(retval, Zarn_newSVhek(HvNAME_HEK(stash)));

    if (isa && AvFILLp(isa) >= 0) {
        AV *const seqs = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
        HV *const tails = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
        bool single = FALSE;
        for (I32 i = 0; i <= AvFILLp(isa); i++) {
            SV *const item = AvARRAY(isa)[i] ? AvARRAY(isa)[i] : &ZN_sv_undef;
            HV *const item_stash = Zarn_gv_stashsv(item, 0);
            // A parent whose package does not exist stands as a sequence of just its own name. If
            // it is the only parent, single stays FALSE and the merge runs on [P] and [P], which
            // gives the class followed by P.
            if (!item_stash) {
                AV *const lin = Zarn_newAV();
                Zarn_av_push(lin, Zarn_newSVsv(item));
                Zarn_av_push(seqs, (SV *)lin);
                continue;
            }
            AV *const lin = S_mro_get_linear_isa_c3(item_stash, level + 1);
            if (AvFILLp(isa) == 0) {
                /* one parent: its order follows the class, no merge */
                for (I32 j = 0; j <= AvFILLp(lin); j++)
                    Zarn_av_push(retval, Zarn_newSVsv(AvARRAY(lin)[j]));
                single = TRUE;
                break;
            }
            // seqs releases its elements when it is freed, while lin belongs to the parent's
            // cache, hence the extra count.
            Zarn_av_push(seqs, SvREFCNT_inc_simple((SV *)lin));
        }
        if (!single) {
            // @ISA itself takes part as the last sequence, which keeps the parents in the order
            // the class lists them. It has at least two entries or one missing package here, so it
            // has a head to read.
            Zarn_av_push(seqs, SvREFCNT_inc_simple((SV *)isa));
            const I32 nseqs = AvFILLp(seqs) + 1;

            /* how often each name occurs after the head of some sequence */
            for (I32 s = 0; s < nseqs; s++) {
                AV *const seq = (AV *)AvARRAY(seqs)[s];
                // Counting starts at 1 because a head does not block itself. For D with @ISA (B,
                // C), where B and C both inherit from A, the sequences are [B A], [C A] and [B C],
                // and the counts are A 2 and C 1.
                for (I32 j = 1; j <= AvFILLp(seq); j++) {
                    SV *const item = AvARRAY(seq)[j] ? AvARRAY(seq)[j] : &ZN_sv_undef;
                    HE *const he = Zarn_hv_fetch_ent(tails, item, 1, 0);
                    SV *const val = HeVAL(he);
                    Zarn_sv_setiv(val, (SvOK(val) ? SvIV(val) : 0) + 1);
                }
            }

            // The positions live in a temporary value's buffer, so they are released even when
            // S_inconsistent or a nested call croaks.
            SV *const headsv = Zarn_sv_2mortal(Zarn_newSV((STRLEN)nseqs * sizeof(I32)));
            I32 *const heads = (I32 *)SvPVX(headsv);
            memset(heads, 0, (size_t)nseqs * sizeof(I32));
            // Each round moves one class into the result. In the D example B wins first, which
            // lowers A to 1 and C to 0. Next A is still blocked, so C wins and A drops to 0. Then
            // A wins, the last sequences run out, and the order is D, B, C, A.
            for (;;) {
                SV *cand = NULL;
                SV *winner = NULL;
                for (I32 s = 0; s < nseqs; s++) {
                    AV *const seq = (AV *)AvARRAY(seqs)[s];
                    if (!seq)
                        continue;
                    SV *seqhead = AvARRAY(seq)[heads[s]];
                    if (!seqhead)
                        seqhead = &ZN_sv_undef;
                    // Once a winner is found, the same pass goes on to advance the later sequences
                    // that start with it. Earlier ones need no second look: their heads were
                    // blocked by a count above 0, so none of them can be the winner.
                    if (!winner) {
                        cand = seqhead;
                        HE *const te = Zarn_hv_fetch_ent(tails, cand, 0, 0);
                        if (te && SvIV(HeVAL(te)) > 0)
                            continue;
                        // A copy goes into the result and is used for the comparisons, so they do
                        // not depend on a sequence released further down.
                        winner = Zarn_newSVsv(cand);
                        Zarn_av_push(retval, winner);
                    }
                    if (Zarn_sv_cmp(seqhead, winner) == 0) {
                        const I32 nh = ++heads[s];
                        if (nh > AvFILLp(seq)) {
                            // A used-up sequence is released at once and its slot set to NULL,
                            // which makes later rounds skip it and keeps seqs from releasing it
                            // again.
                            SvREFCNT_dec((SV *)seq);
                            AvARRAY(seqs)[s] = NULL;
                        } else {
                            SV *const next = AvARRAY(seq)[nh] ? AvARRAY(seq)[nh] : &ZN_sv_undef;
                            // The next entry has just become a head and no longer counts as part
                            // of a tail. Without this decrement it would stay blocked and the
                            // merge would fail.
                            HE *const te = Zarn_hv_fetch_ent(tails, next, 0, 0);
                            if (te)
                                Zarn_sv_setiv(HeVAL(te), SvIV(HeVAL(te)) - 1);
                        }
                    }
                }
                // No candidate means that every sequence is used up. A candidate without a winner
                // means that all remaining heads are blocked: with X on (A, B), Y on (B, A) and a
                // class on (X, Y), X and Y are taken, then A and B block each other and the
                // message names B.
                if (!cand)
                    break;
                if (!winner)
                    S_inconsistent(stashname, retval, cand);
            }
        }
    }

    SvREFCNT_inc_simple_void_NN((SV *)retval);     /* out of the temporaries */
    SvTEMP_off(retval);
    // The cached array is also handed to scripts by mro::get_linear_isa, so it is locked against
    // changes.
    SvREADONLY_on(retval);
    return (AV *)Zarn_mro_set_private_data(meta, &c3_alg, (SV *)retval);
}

/* ---- the mro package ---- */

static void XS_mro_get_linear_isa(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "classname [, type ]");
    SV *const classname = ST(0);
    HV *const class_stash = Zarn_gv_stashsv(classname, 0);
    AV *lin;
    // An unknown class is its own whole order. This returns before the type argument is looked at,
    // so an invalid type croaks only for a class that exists.
    if (!class_stash) {
        AV *const isalin = Zarn_newAV();
        Zarn_av_push(isalin, Zarn_newSVsv(classname));
        ST(0) = Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)isalin));
        XSRETURN(1);
    }
    if (items > 1) {
        const struct mro_alg *const algo = Zarn_mro_get_from_name(ST(1));
        if (!algo)
            Zarn_croak("Invalid mro name: '%-p'", ST(1));
        // Calls the chosen algorithm directly, leaving the class's own setting as it is.
        lin = algo->resolve(class_stash, 0);
    } else {
        lin = Zarn_mro_get_linear_isa(class_stash);
    }
    // lin belongs to a cache, so the reference adds a count; the fresh array above hands over its
    // only one.
    ST(0) = Zarn_sv_2mortal(Zarn_newRV((SV *)lin));
    XSRETURN(1);
}

static void XS_mro_set_mro(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "classname, type");
    SV *const classname = ST(0);
    // GV_ADD creates the package if needed, so the order can be chosen before the class has any
    // code.
    HV *const class_stash = Zarn_gv_stashsv(classname, GV_ADD);
    if (!class_stash)
        Zarn_croak("Cannot create class: '%-p'!", classname);
    Zarn_mro_set_mro(HvMROMETA(class_stash), ST(1));
    XSRETURN_EMPTY;
}

static void XS_mro_get_mro(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "classname");
    HV *const class_stash = Zarn_gv_stashsv(ST(0), 0);
    SV *r;
    if (class_stash) {
        const struct mro_alg *const which = HvMROMETA(class_stash)->mro_which;
        r = Zarn_newSVpvn(which->name, which->length);
        if (which->kflags & 0x01)
            SvUTF8_on(r);
    } else {
        // A class that does not exist is reported as "dfs" and is not created by asking.
        r = Zarn_newSVpvn("dfs", 3);
    }
    ST(0) = Zarn_sv_2mortal(r);
    XSRETURN(1);
}

/* the classes inheriting from CLASSNAME, or null */
static HV *S_isarev(SV *classname)
{
    if (!ZN_isarev)
        return NULL;
    STRLEN len;
    const char *const name = SvPV_const(classname, len);
    // A negative length marks a UTF-8 key; fqkey in XS_mro__nextcan follows the same convention.
    SV **const svp = Zarn_hv_fetch(ZN_isarev, name, SvUTF8(classname) ? -(I32)len : (I32)len, 0);
    return svp && *svp && SvTYPE(*svp) == SVt_PVHV ? (HV *)*svp : NULL;
}

static void XS_mro_get_isarev(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "classname");
    HV *const isarev = S_isarev(ST(0));
    AV *const ret = Zarn_newAV();
    SV *const rv = Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)ret));
    if (isarev) {
        (void)Zarn_hv_iterinit(isarev);
        HE *he;
        while ((he = Zarn_hv_iternext(isarev)) != NULL)
            Zarn_av_push(ret, Zarn_newSVsv(Zarn_hv_iterkeysv(he)));
    }
    ST(0) = rv;
    XSRETURN(1);
}

static void XS_mro_is_universal(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "classname");
    STRLEN len;
    const char *const name = SvPV_const(ST(0), len);
    HV *const isarev = S_isarev(ST(0));
    // True for UNIVERSAL itself and for a class that UNIVERSAL inherits from, since the inverse
    // table lists UNIVERSAL among that class's inheritors.
    const bool yes = (len == 9 && memcmp(name, "UNIVERSAL", 9) == 0)
                     || (isarev && Zarn_hv_exists(isarev, "UNIVERSAL", 9));
    ST(0) = yes ? &ZN_sv_yes : &ZN_sv_no;
    XSRETURN(1);
}

static void XS_mro_invalidate_all_method_caches(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    ZN_sub_generation++;
    XSRETURN_EMPTY;
}

static void XS_mro_get_pkg_gen(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "classname");
    HV *const class_stash = Zarn_gv_stashsv(ST(0), 0);
    // A class that does not exist yields 0 and is not created.
    const IV gen = class_stash ? (IV)HvMROMETA(class_stash)->pkg_gen : 0;
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(gen));
    XSRETURN(1);
}

/* the innermost sub frame at or below start, -1 when none */
static I32 S_subframe(const CONTEXT *cxs, I32 start)
{
    I32 i;
    for (i = start; i >= 0; i--) {
        // Evals and formats stop the search too; XS_mro__nextcan steps past them itself.
        const U8 t = CxTYPE(&cxs[i]);
        if (t == CXt_SUB || t == CXt_FORMAT || t == CXt_EVAL)
            return i;
    }
    return i;
}

// Reads blk_sub, so the frame must be a sub frame; the caller tests CxTYPE first.
static bool S_is_dbsub(const CONTEXT *cx)
{
    return ZN_DBsub && GvGP(ZN_DBsub) && GvCV(ZN_DBsub) && cx->blk_sub.cv == GvCV(ZN_DBsub);
}

/* a package's name as a value, UTF-8 when the name is */
static SV *S_name_of(HV *stash)
{
    return Zarn_sv_2mortal(Zarn_newSVhek(HvNAME_HEK(stash)));
}

// Croaks and does not come back, so the XSRETURN_EMPTY after its calls serves only the case where
// throw is false.
static void S_no_next(bool utf8, const char *subname, STRLEN subname_len, HV *selfstash)
{
    SV *const sub = Zarn_sv_2mortal(Zarn_newSVpvn(subname, subname_len));
    if (utf8)
        SvUTF8_on(sub);
    Zarn_croak("No next::method '%-p' found for %-p", sub, S_name_of(selfstash));
}

/* mro::_nextcan(self, throw): the next method after the calling one in
 * the C3 order of self's class */
static void XS_mro__nextcan(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "self, throw");
    SV *const self = ST(0);
    const bool throw_nomethod = SvIV(ST(1)) != 0;
    HV *const selfstash = Zarn_sv_isobject(self) ? SvSTASH(SvRV(self))
                                                 : Zarn_gv_stashsv(self, GV_ADD);
    const char *const hvname = selfstash ? HvNAME_get(selfstash) : NULL;
    if (!hvname)
        Zarn_croak("Can't use anonymous symbol table for method lookup");

    /* the enclosing method: the first real named sub is the calling
     * wrapper, the second the method that called it */
    const STACKINFO *top_si = ZN_curstackinfo;
    const CONTEXT *ccstack = cxstack;
    I32 cxix = cxstack_ix;
    /* the method's full name, the key of the cache: in a buffer here, as
     * a hit needs no value made of it */
    char fqbuf[256];
    const char *fq = NULL;
    I32 fqkey = 0;      /* its length, negative for UTF-8 */
    const char *subname = NULL;
    STRLEN subname_len = 0;
    // The second pass overwrites the names found by the first, so what remains describes the
    // calling method. The decrement at the end of a pass moves below the frame just found, or the
    // second pass would find the wrapper again.
    for (int pass = 0; pass < 2; pass++) {
        cxix = S_subframe(ccstack, cxix);
        for (;;) {
            // A negative index means this stack has no more frames to offer, so the walk continues
            // on the stack that was active before it. Reaching the end of the main stack means no
            // method is calling.
            while (cxix < 0) {
                if (top_si->si_type == ZARNSI_MAIN || !top_si->si_prev)
                    Zarn_croak("next::method/next::can/maybe::next::method must be used in method context");
                top_si = top_si->si_prev;
                ccstack = top_si->si_cxstack;
                cxix = S_subframe(ccstack, top_si->si_cxix);
            }
            const CONTEXT *const cx = &ccstack[cxix];
            if (CxTYPE(cx) != CXt_SUB || S_is_dbsub(cx) || !cx->blk_sub.cv) {
                cxix = S_subframe(ccstack, cxix - 1);
                continue;
            }
            GV *const cvgv = CvGV(cx->blk_sub.cv);
            if (!cvgv || !isGV_with_GP(cvgv)) {
                cxix = S_subframe(ccstack, cxix - 1);
                continue;
            }
            const GV *const egv = GvEGV(cvgv) ? GvEGV(cvgv) : cvgv;
            bool utf8 = false;
            STRLEN fqlen = Zarn_gv_fullname_buf(fqbuf, sizeof fqbuf, egv, TRUE, &utf8);
            // A length of 0 means fqbuf does not hold the name. It is then built in a temporary,
            // which must last as long as fq and subname point into it.
            if (fqlen) {
                fq = fqbuf;
            } else {
                SV *const fqname = Zarn_sv_newmortal();
                Zarn_gv_efullname4(fqname, cvgv, NULL, TRUE);
                fq = SvPVX_const(fqname);
                fqlen = SvCUR(fqname);
                utf8 = SvUTF8(fqname) != 0;
            }
            fqkey = utf8 ? -(I32)fqlen : (I32)fqlen;
            // In "Foo::Bar::baz" the last colon is at offset 9, so subname starts at 10 and has 13
            // - 10 = 3 bytes. The package length later comes out as 10 - 2 = 8, "Foo::Bar".
            const char *const colon = (const char *)memrchr(fq, ':', fqlen);
            if (!colon)
                Zarn_croak("next::method/next::can/maybe::next::method cannot find enclosing method");
            subname = colon + 1;
            subname_len = fqlen - (STRLEN)(subname - fq);
            // An anonymous sub has no method name to look for, so a call from a closure is
            // resolved for the named method around it.
            if (subname_len == 8 && memcmp(subname, "__ANON__", 8) == 0) {
                cxix = S_subframe(ccstack, cxix - 1);
                continue;
            }
            break;
        }
        cxix--;
    }

    struct mro_meta *const selfmeta = HvMROMETA(selfstash);
    HV *nmcache = selfmeta->mro_nextmethod;
    if (!nmcache) {
        nmcache = Zarn_newHV();
        selfmeta->mro_nextmethod = nmcache;
    } else {
        SV **const svp = Zarn_hv_fetch(nmcache, fq, fqkey, 0);
        if (svp) {
            SV *const val = *svp;
            // The address of ZN_sv_undef records that an earlier search found nothing, while a
            // missing entry means no search was made yet.
            if (val == &ZN_sv_undef) {
                if (throw_nomethod)
                    S_no_next(fqkey < 0, subname, subname_len, selfstash);
                XSRETURN_EMPTY;
            }
            ST(0) = Zarn_sv_2mortal(Zarn_newRV(val));
            XSRETURN(1);
        }
    }

    /* the package of the enclosing method: the full name up to "::" */
    const STRLEN stashname_len = (STRLEN)(subname - fq) >= 2 ? (STRLEN)(subname - fq) - 2 : 0;
    SV *const stashname = Zarn_sv_2mortal(Zarn_newSVpvn(fq, stashname_len));
    if (fqkey < 0)
        SvUTF8_on(stashname);

    // The C3 order is used even if the class itself resolves its methods by another algorithm.
    AV *const linear_av = S_mro_get_linear_isa_c3(selfstash, 0);
    SvREFCNT_inc_simple_void_NN((SV *)linear_av);   /* a change of @ISA below cannot free it */
    Zarn_sv_2mortal((SV *)linear_av);
    I32 i = 0;
    const I32 n = AvFILLp(linear_av) + 1;
    // Leaves i one past the enclosing package: with the order D, B, C, A and a caller in B, i is 2
    // and the search covers C and A. If the package is not in the order, i reaches n and the
    // result is a miss.
    while (i < n) {
        SV *const lsv = AvARRAY(linear_av)[i++];
        if (lsv && Zarn_sv_cmp(lsv, stashname) == 0)
            break;
    }
    for (; i < n; i++) {
        SV *const lsv = AvARRAY(linear_av)[i];
        if (!lsv)
            continue;
        HV *const curstash = Zarn_gv_stashsv(lsv, 0);
        if (!curstash) {
            if (ckWARN(WARN_SYNTAX))
                Zarn_warner(packWARN(WARN_SYNTAX), "Can't locate package %-p for @%-p::ISA", lsv,
                            S_name_of(selfstash));
            continue;
        }
        SV **const gvp = Zarn_hv_fetch(curstash, subname, (I32)subname_len, 0);
        if (!gvp || !*gvp)
            continue;
        GV *const candidate = (GV *)*gvp;
        // A stash entry need not be a full glob, so it is made into one before its code slot is
        // read.
        if (SvTYPE(candidate) != SVt_PVGV)
            Zarn_gv_init(candidate, curstash, subname, subname_len, TRUE);
        CV *cand_cv;
        // A nonzero GvCVGEN marks a method cached from a lookup and not defined in this package;
        // taking it could skip the proper order.
        if (SvTYPE(candidate) == SVt_PVGV && GvGP(candidate) && (cand_cv = GvCV(candidate)) != NULL
            && !GvCVGEN(candidate)) {
            // This count goes to the cache; the reference returned below takes its own.
            SvREFCNT_inc_simple_void_NN((SV *)cand_cv);
            (void)Zarn_hv_store(nmcache, fq, fqkey, (SV *)cand_cv, 0);
            ST(0) = Zarn_sv_2mortal(Zarn_newRV((SV *)cand_cv));
            XSRETURN(1);
        }
    }
    (void)Zarn_hv_store(nmcache, fq, fqkey, &ZN_sv_undef, 0);
    // The miss was stored before this croak, so a repeated call fails from the cache without a new
    // search.
    if (throw_nomethod)
        S_no_next(fqkey < 0, subname, subname_len, selfstash);
    XSRETURN_EMPTY;
}

void boot_mro(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    Zarn_xs_version_bootcheck(items, ax, "1.02", 4);
    Zarn_newXS_flags("mro::get_linear_isa", XS_mro_get_linear_isa, S_file, "$;$", 0);
    Zarn_newXS_flags("mro::set_mro", XS_mro_set_mro, S_file, "$$", 0);
    Zarn_newXS_flags("mro::get_mro", XS_mro_get_mro, S_file, "$", 0);
    Zarn_newXS_flags("mro::get_isarev", XS_mro_get_isarev, S_file, "$", 0);
    Zarn_newXS_flags("mro::is_universal", XS_mro_is_universal, S_file, "$", 0);
    Zarn_newXS_flags("mro::invalidate_all_method_caches", XS_mro_invalidate_all_method_caches,
                     S_file, "", 0);
    Zarn_newXS_flags("mro::get_pkg_gen", XS_mro_get_pkg_gen, S_file, "$", 0);
    Zarn_newXS("mro::_nextcan", XS_mro__nextcan, S_file);
    // Registering makes "c3" available to lookups by name, such as the type argument of
    // mro::get_linear_isa.
    Zarn_mro_register(&c3_alg);
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C

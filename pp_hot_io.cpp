/* pp_hot_io.cpp: the run functions of <FH>, $x .= <FH>, print and say.
 */
#include "zarn.h"

// Resolves filehandle operands to globs, then reads from or writes to them. The read ops only
// settle which glob is meant and store it in ZN_last_in_gv before calling Zarn_do_readline. Print
// and say share one function: a tied handle gets a PRINT call, other handles have the values
// written one by one. Either way, one result replaces the handle and values on the stack.
ZN_START_EXTERN_C


#define S_evil Zarn_doio_report_evil_fh

/* a handle operand as a glob: a glob, a reference to one, or a name */
static GV *S_operand_gv(SV *sv)
{
    if (isGV_with_GP(sv))
        return (GV *)sv;
    if (SvROK(sv) && isGV_with_GP(SvRV(sv)))
        return (GV *)SvRV(sv);
    if (SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_PVIO)
        return Zarn_gv_of_io((IO *)SvRV(sv));
    if (!SvOK(sv))
        Zarn_croak("Can't use an undefined value as %s reference", "filehandle");
    return Zarn_gv_fetchpvn_flags(SvPV_nolen_const(sv), SvCUR(sv), GV_ADD, SVt_PVIO);
}

OP *Zarn_pp_readline(void)
{
    dSP;
    SV *const arg = TOPs;
    if (SvAMAGIC(arg)) {
        /* an object with a "<>" overload reads for itself */
        SV *const tmpsv = Zarn_amagic_call(arg, &ZN_sv_undef, ZN_iter_amg, AMGf_unary);
        // With no method result the operand is still on the stack, as it was only peeked at, so it
        // is resolved as a handle below.
        if (tmpsv) {
            (void)POPs;
            /* an assignment's target waits under the operand */
            if (ZN_op->op_flags & OPf_STACKED) {
                SV *const targ = POPs;
                Zarn_sv_setsv_flags(targ, tmpsv, SV_GMAGIC);
                SvSETMAGIC(targ);
                XPUSHs(targ);
            }
            else
                XPUSHs(Zarn_sv_mortalcopy(tmpsv));
            RETURN;
        }
    }
    if (!isGV_with_GP(arg)) {
        GV *const gv = S_operand_gv(arg);
        if (!gv)
            Zarn_croak("Bad filehandle: %s", SvPV_nolen_const(arg));
        // The glob takes over the operand's slot, so the one pop below serves both cases.
        SETs((SV *)gv);
    }
    ZN_last_in_gv = (GV *)POPs;
    PUTBACK;
    return Zarn_do_readline();
}

OP *Zarn_pp_rcatline(void)
{
    ZN_last_in_gv = cGVOP_gv;
    return Zarn_do_readline();
}

OP *Zarn_pp_print(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    GV *gv = ZN_defoutgv;
    if (ZN_op->op_flags & OPf_STACKED) {
        // Stepping over the handle leaves MARK one above ORIGMARK; the tied path compares the two
        // to tell whether a handle slot exists.
        SV *const h = *++MARK;
        gv = isGV_with_GP(h) ? (GV *)h : S_operand_gv(h);
    }
    IO *io = gv && isGV_with_GP(gv) ? GvIO(gv) : NULL;
    ZarnIO *fp;

    if (!io && gv && isGV_with_GP(gv) && GvEGV(gv) && GvEGV(gv) != gv)
        io = GvIO(GvEGV(gv));
    SV *const obj = io ? Zarn_doio_tied_obj(io) : NULL;
    if (obj) {
        /* the values go to PRINT after the tie object */
        if (MARK == ORIGMARK) {
            MEXTEND(SP, 1);
            ++MARK;
            // There is no handle slot for the object to take, so the values move up one. With two
            // values in slots 1 and 2, MARK is 1 and SP is 2, so two pointers move to slots 2 and
            // 3; with no values the count is 0.
            Move(MARK, MARK + 1, (SP - MARK) + 1, SV *);
            ++SP;
        }
        *MARK = obj;
        PUSHMARK(MARK - 1);
        PUTBACK;
        ENTER;
        if (ZN_op->op_type == OP_SAY) {
            /* a real "local $\": swapping the pointer alone leaves $\ reading
               "\n" after the call, from the value PRINT fetched */
            SV *const ors = Zarn_save_scalar(gv_fetchpvs("\\", GV_ADD | GV_NOTQUAL, SVt_PV));
            Zarn_sv_setpvn_mg(ors, "\n", 1);
        }
        Zarn_call_method("PRINT", G_SCALAR);
        LEAVE;
        SPAGAIN;
        MARK = ORIGMARK + 1;
        *MARK = *SP;
        SP = MARK;
        RETURN;
    }
    if (!io) {
        if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
            S_evil(gv, io, ZN_op->op_type);
        errno = EBADF;
        goto just_say_no;
    }
    if (!(fp = IoOFP(io))) {
        if (ckWARN2(WARN_CLOSED, WARN_IO)) {
            if (IoIFP(io))
                S_evil(gv, io, -1);
            else if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
                S_evil(gv, io, ZN_op->op_type);
        }
        errno = EBADF;
        goto just_say_no;
    }
    {
        SV *const ofs = ZN_ofsgv && isGV_with_GP(ZN_ofsgv) ? GvSV(ZN_ofsgv) : NULL;
        MARK++;
        if (ofs && (SvGMAGICAL(ofs) || SvOK(ofs))) {
            while (MARK <= SP) {
                if (!Zarn_do_print(*MARK, fp))
                    break;
                MARK++;
                if (MARK <= SP) {
                    // Fetched again for each gap, so a separator changed while a value was being
                    // printed takes effect at once.
                    SV *const sep = GvSV(ZN_ofsgv);
                    if (sep && !Zarn_do_print(sep, fp)) {
                        MARK--;
                        break;
                    }
                }
            }
        } else {
            while (MARK <= SP) {
                if (!Zarn_do_print(*MARK, fp))
                    break;
                MARK++;
            }
        }
        // MARK passes SP only when every value was written; a break leaves it at or below SP. An
        // empty list starts past SP and goes on to the line ending.
        if (MARK <= SP)
            goto just_say_no;
        if (ZN_op->op_type == OP_SAY) {
            if (Zarn_ZarnIO_write(fp, "\n", 1) == 0 || Zarn_ZarnIO_error(fp))
                goto just_say_no;
        } else if (ZN_ors_sv && SvOK(ZN_ors_sv)) {
            if (!Zarn_do_print(ZN_ors_sv, fp))
                goto just_say_no;
        }
        if ((IoFLAGS(io) & IOf_FLUSH) && Zarn_ZarnIO_flush(fp) == -1)
            goto just_say_no;
    }
    SP = ORIGMARK;
    XPUSHs(&ZN_sv_yes);
    RETURN;

just_say_no:
    SP = ORIGMARK;
    XPUSHs(&ZN_sv_undef);
    RETURN;
}

ZN_END_EXTERN_C

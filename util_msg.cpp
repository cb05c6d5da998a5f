/* util_msg.cpp: message formatting with the location suffix, croak, die,
 * warn, the category warners and the lexical warnings tests.
 */
#include "zarn.h"

// Turns a format and arguments into message text, and sends it to a handler, a tied STDERR or the
// plain stream, or raises it as an exception. The category tests read the current statement's
// warnings mask, falling back on defaults when it is pWARN_STD. Zarn_vwarner is where the paths
// part: a fatal category goes to the die engine, the rest to Zarn_vwarn. A pending leaf escape
// must be taken before any text is built or handler run.
ZN_START_EXTERN_C

void Zarn_save_re_context(void);

SV *ZN_diehook;
// Besides a handler this may hold &ZN_sv_placeholder, which S_warn_is_fatal takes to mean that
// every category is fatal.
SV *ZN_warnhook;
// Stays unset here until the first message of global destruction, then is reused for each later
// one.
SV *ZN_mess_sv;
U8 ZN_dowarn;
extern SV *ZN_rs;
extern GV *ZN_argvgv;

/* ---- the op being run ---- */

const char *Zarn_current_op_desc(void)
{
    const OP *o = ZN_op;
    if (!o)
        return NULL;
    // Custom ops share one type number, so the table index can't tell them apart.
    if (o->op_type == OP_CUSTOM)
        return Zarn_custom_op_desc(o);
    return ZN_op_desc[o->op_type];
}

const char *Zarn_current_op_name(void)
{
    const OP *o = ZN_op;
    if (!o)
        return NULL;
    if (o->op_type == OP_CUSTOM)
        return Zarn_custom_op_name(o);
    return ZN_op_name[o->op_type];
}

COP *Zarn_msg_curcop(void)
{
    return ZN_curcop;
}

/* ---- warnings masks ---- */

static const STRLEN *S_cur_mask(void)
{
    const COP *c = Zarn_msg_curcop();
    // With no current statement the default mask applies.
    return c ? CopWARNINGS(c) : pWARN_STD;
}

/* bit b of a real mask block; bytes past its length read as 0 */
static bool S_mask_bit(const STRLEN *mask, U32 bit)
{
    // The first word is the length in bytes and the bits start right after it. Bit 19 is bit 3 of
    // byte 2, so a two-byte mask reads it as 0.
    const STRLEN n = mask[0];
    const U32 byte = bit / 8;
    if (byte >= n)
        return FALSE;
    return (((const U8 *)(mask + 1))[byte] >> (bit % 8)) & 1;
}

bool Zarn_warnings_on_in(const STRLEN *mask, U32 category)
{
    if (mask == pWARN_ALL)
        return TRUE;
    // pWARN_STD reads as off here. Callers that give it another meaning, as Zarn_ckwarn and
    // Zarn_ckwarn_d do, must test for it first.
    if (mask == pWARN_NONE || mask == pWARN_STD)
        return FALSE;
    return S_mask_bit(mask, ZN_WARN_ON_BIT(category));
}

bool Zarn_warnings_fatal_in(const STRLEN *mask, U32 category)
{
    // The special masks are markers, not blocks, and must not reach S_mask_bit, which reads
    // through the pointer.
    if (isWARN_SPECIAL(mask))
        return FALSE;
    return S_mask_bit(mask, ZN_WARN_FATAL_BIT(category));
}

// w packs up to four categories, one per byte, lowest first, and one that is on is enough. 0x0503
// tests 3, then 5, then stops.
static bool S_ckwarn_common(const STRLEN *mask, U32 w)
{
    if (mask == pWARN_ALL)
        return TRUE;
    if (mask == pWARN_NONE)
        return FALSE;
    // The test comes at the bottom so that category 0 is looked up even when w is 0.
    do {
        if (Zarn_warnings_on_in(mask, w & 0xFF))
            return TRUE;
        w >>= 8;
    } while (w);
    return FALSE;
}

bool Zarn_ckwarn(U32 w)
{
    const STRLEN *mask = S_cur_mask();
    // For warnings that are off by default: without a lexical setting, the global flag decides.
    if (mask == pWARN_STD)
        return (ZN_dowarn & G_WARN_ON) != 0;
    return S_ckwarn_common(mask, w);
}

bool Zarn_ckwarn_d(U32 w)
{
    const STRLEN *mask = S_cur_mask();
    // For warnings that are on by default: without a lexical setting, the answer is yes whatever
    // ZN_dowarn holds.
    if (mask == pWARN_STD)
        return TRUE;
    return S_ckwarn_common(mask, w);
}

static bool S_warn_is_fatal(U32 w)
{
    if (ZN_warnhook == &ZN_sv_placeholder)
        return TRUE;
    const STRLEN *mask = S_cur_mask();
    if (isWARN_SPECIAL(mask))
        return FALSE;
    // A fatal bit on WARN_ALL covers every category, so it is tried before those in w.
    if (Zarn_warnings_fatal_in(mask, WARN_ALL))
        return TRUE;
    for (int i = 0; i < 4; i++, w >>= 8) {
        if (Zarn_warnings_fatal_in(mask, w & 0xFF))
            return TRUE;
    }
    return FALSE;
}

// Takes over buffer and returns the block that replaces it, so the old pointer must not be used
// again. bits must not point into buffer, since realloc may move it before the copy.
STRLEN *Zarn_new_warnings_bitfield(STRLEN *buffer, const char *bits, STRLEN size)
{
    const size_t wanted = sizeof(STRLEN) + (size_t)size;
    // A special mask was never allocated, so it can't be handed to realloc.
    void *p = isWARN_SPECIAL(buffer) ? malloc(wanted) : realloc(buffer, wanted);
    if (!p)
        Zarn_croak_no_mem();
    buffer = (STRLEN *)p;
    buffer[0] = size;
    memcpy(buffer + 1, bits, size);
    return buffer;
}

/* ---- message scalars ---- */

/* During global destruction no value may be created: one immortal
 * scalar, made from the safe allocator, serves every message. */
static SV *S_mess_alloc(void)
{
    if (ZN_dirty) {
        if (!ZN_mess_sv) {
            SV *sv = (SV *)Zarn_safesyscalloc(1, sizeof(SV));
            XPVMG *any = (XPVMG *)Zarn_safesyscalloc(1, sizeof(XPVMG));
            SvANY(sv) = any;
            // The huge count keeps ordinary reference drops from ever freeing this scalar.
            SvREFCNT(sv) = 1u << 30;
            SvFLAGS(sv) = SVt_PVMG;
            ZN_mess_sv = sv;
        }
        // Messages share this scalar, so a new one overwrites the text of the last.
        return ZN_mess_sv;
    }
    return Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
}

// Formats without a location. The text belongs to the scalar, so a caller that needs it beyond the
// next freeing of temporaries, or the next message during global destruction, must copy it.
char *Zarn_vform(const char *pat, va_list *args)
{
    SV *const sv = S_mess_alloc();
    Zarn_sv_vsetpvfn(sv, pat, strlen(pat), args, NULL, 0, NULL);
    return SvPVX(sv);
}

char *Zarn_form(const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    char *r = Zarn_vform(pat, &args);
    va_end(args);
    return r;
}

/* The statement a message names: the one whose ops contain the op being
 * run, looking past statements the optimiser turned into null ops. */
static const COP *S_closest_cop(const COP *cop, const OP *o)
{
    // The op has been reached, so the last statement seen on the way down is the answer. A missing
    // starting op gives the same result.
    if (!o || o == ZN_op)
        return cop;
    if (o->op_flags & OPf_KIDS) {
        for (const OP *kid = cUNOPx(o)->op_first; kid; kid = kid->op_sibling) {
            // A nulled statement keeps its old type in op_targ and still serves as a COP, so it
            // becomes the candidate for itself and the siblings after it.
            if (kid->op_type == OP_NULL && kid->op_targ == OP_NEXTSTATE)
                cop = (const COP *)kid;
            const COP *found = S_closest_cop(cop, kid);
            if (found)
                return found;
        }
    }
    // NULL means the op isn't under o, and the caller goes on with the next sibling.
    return NULL;
}

static void S_add_location(SV *sv)
{
    const COP *curcop = Zarn_msg_curcop();
    if (curcop) {
        const COP *cop = curcop;
        // While compiling, the line of ZN_compiling itself is used and no op tree is searched.
        if (ZN_op && curcop != &ZN_compiling) {
            cop = S_closest_cop(curcop, curcop->op_sibling);
            if (!cop)
                cop = curcop;
        }
        if (CopLINE(cop)) {
            const char *file = CopFILE(cop);
            Zarn_sv_catpvf(sv, " at %s line %ld", file ? file : "", (long)CopLINE(cop));
        }
    }
    GV *const gv = ZN_last_in_gv;
    if (gv && SvTYPE(gv) == SVt_PVGV && GvGP(gv) && GvIOp(gv)
        && SvTYPE(GvIOp(gv)) == SVt_PVIO && IoLINES(GvIOp(gv))) {
        SV *const rs = ZN_rs;
        // "line" is right only when the separator is exactly one newline. With any other
        // separator, or none, the count is of chunks.
        const bool line_mode = rs && SvPOK(rs) && !SvROK(rs)
                               && SvCUR(rs) == 1 && SvPVX(rs)[0] == '\n';
        Zarn_sv_catpvf(sv, ", <%s> %s %ld",
                       gv == ZN_argvgv ? "" : GvNAME(gv),
                       line_mode ? "line" : "chunk",
                       (long)IoLINES(GvIOp(gv)));
    }
    if (ZN_dirty)
        Zarn_sv_catpvn(sv, " during global destruction", 26);
    Zarn_sv_catpvn(sv, ".\n", 2);
}

SV *Zarn_vmess(const char *pat, va_list *args)
{
    SV *const sv = S_mess_alloc();
    Zarn_sv_vsetpvfn(sv, pat, strlen(pat), args, NULL, 0, NULL);
    if (!SvCUR(sv) || SvPVX(sv)[SvCUR(sv) - 1] != '\n')
        S_add_location(sv);
    return sv;
}

SV *Zarn_mess(const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    SV *r = Zarn_vmess(pat, &args);
    va_end(args);
    return r;
}

/* ---- output ---- */

/* A tied STDERR gets its PRINT method called, on a stack of its own and
 * with ZN_stderrgv cleared so that a message from inside the tie goes to
 * the plain stream. */
static bool S_write_to_tied_stderr(SV *msv)
{
    GV *const gv = ZN_stderrgv;
    if (!gv || !SvREFCNT(gv) || !isGV_with_GP(gv) || !GvIOp(gv))
        return FALSE;
    IO *const io = GvIOp(gv);
    if (!SvRMAGICAL(io))
        return FALSE;
    MAGIC *const mg = Zarn_mg_find((SV *)io, 'q');
    if (!mg)
        return FALSE;

    ENTER;
    SAVETMPS;
    Zarn_save_re_context();
    // The handle is recorded before it is cleared, so that LEAVE can put it back.
    SAVESPTR(ZN_stderrgv);
    ZN_stderrgv = NULL;
    PUSHSTACKi(ZARNSI_MAGIC);
    {
        // The stack pointer is fetched after the switch to the new stack. Fetched earlier, it
        // would point into the old one.
        dSP;
        PUSHMARK(sp);
        EXTEND(sp, 2);
        *++sp = mg->mg_obj ? mg->mg_obj : Zarn_sv_2mortal(Zarn_newRV((SV *)io));
        *++sp = msv;
        PUTBACK;
        Zarn_call_method("PRINT", 2 /* G_SCALAR */);
    }
    POPSTACK;
    // Temporaries go before LEAVE, which restores the floor that SAVETMPS set.
    FREETMPS;
    LEAVE;
    return TRUE;
}

// Tries the tied handle, then the handle's output stream, then the process's stderr, and last a
// raw write to descriptor 2.
void Zarn_write_to_stderr(SV *msv)
{
    if (S_write_to_tied_stderr(msv))
        return;
    ZarnIO *fp = NULL;
    GV *const gv = ZN_stderrgv;
    if (gv && SvREFCNT(gv) && isGV_with_GP(gv) && GvIOp(gv) && IoOFP(GvIOp(gv)))
        fp = IoOFP(GvIOp(gv));
    if (!fp)
        fp = Zarn_ZarnIO_stderr();
    STRLEN len = 0;
    const char *pv = SvPOK(msv) ? (len = SvCUR(msv), SvPVX(msv))
                                : Zarn_sv_2pv_flags(msv, &len, SV_DO_GET_MAGIC);
    if (fp) {
        (void)Zarn_ZarnIO_write(fp, pv, len);
        (void)Zarn_ZarnIO_flush(fp);
    } else if (write(2, pv, len) < 0) {
        /* errors writing diagnostics are ignored */
    }
}

/* ---- hooks ---- */

/* Runs $SIG{__WARN__} or $SIG{__DIE__} on a message; false when there is
 * no runnable handler and the caller goes on as if none were set. */
bool Zarn_invoke_exception_hook(SV *msv, bool is_warn)
{
    SV **const hook = is_warn ? &ZN_warnhook : &ZN_diehook;
    SV *const oldhook = *hook;
    if (!oldhook || oldhook == &ZN_sv_placeholder)
        return FALSE;

    /* resolving the hook must not re-enter it */
    CV *cv;
    {
        HV *stash;
        GV *gv;
        ENTER;
        Zarn_save_sptr(hook);
        *hook = NULL;
        cv = Zarn_sv_2cv(oldhook, &stash, &gv, 0);
        // The hook is back in place from here, so the early return below leaves it set.
        LEAVE;
    }
    // A nonzero depth means the handler is already running. This is what stops a die inside a die
    // handler from calling it again, as only the warn hook is cleared during the call.
    if (!cv || CvDEPTH(cv) || !(CvROOT(cv) || CvXSUB(cv)))
        return FALSE;

    ENTER;
    Zarn_save_re_context();
    if (is_warn) {
        Zarn_save_sptr(hook);
        *hook = NULL;
    }
    SV *arg;
    if (is_warn || msv) {
        // The handler gets a read-only copy, so it can't change the message the caller goes on to
        // use.
        arg = Zarn_newSVsv(msv ? msv : &ZN_sv_undef);
        SvREADONLY_on(arg);
        SAVEFREESV(arg);
    } else {
        // A die without a message passes the error variable's own scalar.
        arg = GvSVn(ZN_errgv);
    }
    PUSHSTACKi(is_warn ? ZARNSI_WARNHOOK : ZARNSI_DIEHOOK);
    {
        SV **sp = ZN_stack_sp;
        PUSHMARK(sp);
        EXTEND(sp, 1);
        *++sp = arg;
        ZN_stack_sp = sp;
    }
    (void)Zarn_call_sv((SV *)cv, G_DISCARD);
    POPSTACK;
    LEAVE;
    return TRUE;
}

/* ---- raising ---- */

/* A die or a warning in a sub running without its frame (a division by
 * zero, an undefined comparison taken as a number) goes back before
 * anything is done or seen: the call is made again with its frame, and
 * dies or warns there. */
static inline void S_leave_leaf(void)
{
    if (ZN_leaf_escape) {
        sigjmp_buf *const escape = ZN_leaf_escape;
        // Cleared before the jump, so that the repeated call doesn't jump to a spent buffer.
        ZN_leaf_escape = NULL;
        siglongjmp(*escape, 1);
    }
}

static ZN_NORETURN void S_die_where(SV *msv)
{
    Zarn_die_where(msv);
    /* the die engine never returns */
    abort();
}

// A null pat gives a null message, and the die hook is then shown the error variable instead.
static SV *S_vdie_croak_common(const char *pat, va_list *args)
{
    S_leave_leaf();
    SV *msv = NULL;
    if (pat) {
        msv = Zarn_vmess(pat, args);
        // Errors queued earlier are raised together with this one: "a\n" queued and "b\n" new give
        // "a\nb\n". The copy is taken before the queue is emptied, so nothing is reported twice.
        if (ZN_errors && SvPOK(ZN_errors) && SvCUR(ZN_errors)) {
            Zarn_sv_catsv(ZN_errors, msv);
            msv = Zarn_sv_mortalcopy(ZN_errors);
            SvCUR_set(ZN_errors, 0);
        }
    }
    if (ZN_diehook)
        Zarn_invoke_exception_hook(msv, FALSE);
    return msv;
}

void Zarn_vcroak(const char *pat, va_list *args)
{
    S_die_where(S_vdie_croak_common(pat, args));
}

void Zarn_vdie(const char *pat, va_list *args)
{
    S_die_where(S_vdie_croak_common(pat, args));
}

void Zarn_croak(const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    Zarn_vcroak(pat, &args);
}

void Zarn_die(const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    Zarn_vcroak(pat, &args);
}

/* ---- warning ---- */

void Zarn_vwarn(const char *pat, va_list *args)
{
    S_leave_leaf();
    SV *const msv = Zarn_vmess(pat, args);
    // A handler that ran replaces the printing; otherwise the message goes to stderr.
    if (ZN_warnhook && Zarn_invoke_exception_hook(msv, TRUE))
        return;
    Zarn_write_to_stderr(msv);
}

void Zarn_warn(const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    Zarn_vwarn(pat, &args);
    va_end(args);
}

void Zarn_vwarner(U32 err, const char *pat, va_list *args)
{
    // Done here as well as in Zarn_vwarn because the fatal branch formats its message without
    // going there.
    S_leave_leaf();
    if (S_warn_is_fatal(err)) {
        SV *const msv = Zarn_vmess(pat, args);
        if (ZN_diehook)
            Zarn_invoke_exception_hook(msv, FALSE);
        S_die_where(msv);
    }
    // args is still unread here, since the fatal branch doesn't return.
    Zarn_vwarn(pat, args);
}

// Doesn't ask whether the category is on; the caller must have done so, or use Zarn_ck_warner.
void Zarn_warner(U32 err, const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    Zarn_vwarner(err, pat, &args);
    va_end(args);
}

void Zarn_ck_warner(U32 err, const char *pat, ...)
{
    // Testing first saves the formatting when the category is off, though the caller has already
    // evaluated the arguments.
    if (Zarn_ckwarn(err)) {
        va_list args;
        va_start(args, pat);
        Zarn_vwarner(err, pat, &args);
        va_end(args);
    }
}

void Zarn_ck_warner_d(U32 err, const char *pat, ...)
{
    if (Zarn_ckwarn_d(err)) {
        va_list args;
        va_start(args, pat);
        Zarn_vwarner(err, pat, &args);
        va_end(args);
    }
}

ZN_END_EXTERN_C

/* zarn.cpp: the interpreter's life: construction, jump environments and
 * exit, special blocks, the run phase and shut-down.  The parse phase,
 * switches and @INC are in zarn_parse.cpp; the call-in interface in
 * zarn_call.cpp.
 *
 * One interpreter per process: all state lives in the ZN_ globals and the
 * handle passed between the life-cycle functions is only a token.
 */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

struct interpreter { char dummy; };

extern char **environ;

ZarnInterpreter *ZN_curinterp;
signed char ZN_zarn_destruct_level;
void (*ZN_destruct_presweep)(void);
bool ZN_veto_cleanup;
bool ZN_do_undump;
AV *ZN_beginav;
AV *ZN_beginav_save;
AV *ZN_checkav;
AV *ZN_checkav_save;
AV *ZN_unitcheckav;
AV *ZN_unitcheckav_save;
AV *ZN_initav;
AV *ZN_endav;
bool ZN_savebegin;
ZN_EXITLISTENTRY *ZN_exitlist;
I32 ZN_exitlistlen;
threadhook_proc_t ZN_threadhook = Zarn_nothreadhook;
long ZN_clocktick;
IV ZN_mmap_page_size;
char *ZN_osname;
HV *ZN_modglobal;
HV *ZN_registered_mros;
struct sigaction ZN_sigfpe_saved;
static const char *const S_no_patches[] = { NULL };
const char *const *ZN_localpatches;
/* the debug-pad scalars */
SV *ZN_debug_pad[3];

/* ---- process set-up ---- */

void Zarn_sys_init3(int *argc, char ***argv, char ***env)
{
    struct sigaction ign;
    (void)argc; (void)argv; (void)env;
    memset(&ign, 0, sizeof ign);
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGFPE, &ign, &ZN_sigfpe_saved);
}

void Zarn_sys_init(int *argc, char ***argv)
{
    Zarn_sys_init3(argc, argv, NULL);
}

void Zarn_sys_term(void)
{
    if (!ZN_veto_cleanup)
        ZarnIO_teardown();
}

ZarnInterpreter *zarn_alloc(void)
{
    ZarnInterpreter *const my_zarn = (ZarnInterpreter *)calloc(1, sizeof(ZarnInterpreter));
    if (!my_zarn)
        return NULL;
    if (!ZN_curinterp)
        ZN_curinterp = my_zarn;
    return my_zarn;
}

void zarn_free(ZarnInterpreter *my_zarn)
{
    if (!ZN_veto_cleanup) {
        if (ZN_curinterp == my_zarn)
            ZN_curinterp = NULL;
        free(my_zarn);
    }
}

int Zarn_nothreadhook(void)
{
    return 0;
}

void Zarn_my_unexec(void)
{
#ifdef ZARN_FUZZ_BUILD
    if (ZN_fuzz_sandbox)
        return;
#endif
    kill(getpid(), SIGABRT);
}

bool Zarn_doing_taint(int argc, char **argv, char **env)
{
    const uid_t uid = getuid(), euid = geteuid();
    const gid_t gid = getgid(), egid = getegid();
    (void)env;
    if (uid && (euid != uid || egid != gid))
        return TRUE;
    if (argc > 1 && argv[1] && argv[1][0] == '-' && (argv[1][1] == 't' || argv[1][1] == 'T'))
        return TRUE;
    return FALSE;
}

/* the real and effective ids, as $< $> $( $) start */
int ZN_uid, ZN_euid, ZN_gid, ZN_egid;

void Zarn_init_ids(void)
{
    ZN_uid = (int)getuid();
    ZN_euid = (int)geteuid();
    ZN_gid = (int)getgid();
    ZN_egid = (int)getegid();
    if (ZN_uid && (ZN_euid != ZN_uid || ZN_egid != ZN_gid))
        ZN_tainting = TRUE;
}

/* the defaults a second interpreter starts from */
static void S_init_interp(void)
{
    ZN_tmps_floor = -1;
    ZN_tmps_ix = -1;
    ZN_runops = Zarn_runops_standard;
    ZN_sub_generation = 1;
    ZN_generation = 100;
    ZN_utf8cache = 1;
    ZN_sharehook = Zarn_sv_nosharing;
    ZN_lockhook = Zarn_sv_nosharing;
    ZN_unlockhook = Zarn_sv_nounlocking;
    ZN_threadhook = Zarn_nothreadhook;
    ZN_destroyhook = Zarn_sv_destroyable;
    ZN_errors = NULL;
    ZN_op_mask = NULL;
    ZN_exitlist = NULL;
    ZN_exitlistlen = 0;
    ZN_isarev = NULL;
    ZN_rehash_seed_set = FALSE;
    ZN_dirty = FALSE;
    ZN_zarn_destruct_level = 0;
    ZN_savebegin = FALSE;
    ZN_sig_pending = 0;
    ZN_clocktick = 0;
    ZN_hash_seed = 0;
    ZN_rehash_seed = 0;
    ZN_beginav_save = ZN_checkav_save = ZN_unitcheckav_save = NULL;
}

static void S_make_immortal(SV *sv)
{
    SvREADONLY_on(sv);
    SvREFCNT_set(sv, 0x7fffffff);
}

void zarn_construct(ZarnInterpreter *my_zarn)
{
    (void)my_zarn;
    if (ZN_zarn_destruct_level > 0)
        S_init_interp();

    S_make_immortal(&ZN_sv_undef);
    ZN_curcop = &ZN_compiling;
    /* a previous interpreter in this process may have left these at its
     * ops, pads and match (a die in a call leaves the op being run, say);
     * messages of the next compile read the op being run */
    ZN_op = NULL;
    ZN_restartop = NULL;
    ZN_curpm = NULL;
    ZN_eval_root = ZN_eval_start = NULL;
    ZN_compcv = NULL;
    ZN_comppad = NULL;
    ZN_comppad_name = NULL;
    ZN_curpad = NULL;
    ZN_in_eval = 0;
    ZN_last_swash_hv = NULL;
    /* a parse record is freed by the scope of the interpreter that made
     * it: one that outlived it must not become the next one's enclosing
     * parse */
    ZN_parser = NULL;

    Zarn_sv_setpvn(&ZN_sv_no, "", 0);
    if (!SvNOK(&ZN_sv_no)) (void)Zarn_sv_2nv(&ZN_sv_no);
    if (!SvIOK(&ZN_sv_no)) (void)Zarn_sv_2iv(&ZN_sv_no);
    SvFLAGS(&ZN_sv_no) |= SVf_IOK | SVf_NOK | SVp_IOK | SVp_NOK | SVf_READONLY;
    SvREFCNT_set(&ZN_sv_no, 0x7fffffff);

    Zarn_sv_setpvn(&ZN_sv_yes, "1", 1);
    if (!SvNOK(&ZN_sv_yes)) (void)Zarn_sv_2nv(&ZN_sv_yes);
    if (!SvIOK(&ZN_sv_yes)) (void)Zarn_sv_2iv(&ZN_sv_yes);
    S_make_immortal(&ZN_sv_yes);
    S_make_immortal(&ZN_sv_placeholder);

    ZN_sighandlerp = Zarn_sighandler;
    ZN_rs = Zarn_newSVpvn("\n", 1);

    Zarn_init_stacks();
    Zarn_init_ids();

    memset(&ZN_start_env, 0, sizeof ZN_start_env);
    ZN_start_env.je_ret = -1;
    ZN_start_env.je_mustcatch = TRUE;
    ZN_top_env = &ZN_start_env;

    ZN_statusvalue = 0;
    ZN_statusvalue_posix = 0;

    Zarn_init_i18nl10n_deferred(1);

    ZN_localpatches = S_no_patches;
    ZarnIO_init();

    ZN_fdpid = Zarn_newAV();
    ZN_modglobal = Zarn_newHV();
    ZN_errors = Zarn_newSVpvn("", 0);
    for (int i = 0; i < 3; i++)
        ZN_debug_pad[i] = Zarn_newSVpvn("", 0);

    ZN_strtab = Zarn_newHV();
    HvSHAREKEYS_off(ZN_strtab);
    Zarn_hv_ksplit(ZN_strtab, 512);

    ZN_origenviron = environ;

    ZN_clocktick = sysconf(_SC_CLK_TCK);
    if (ZN_clocktick < 1)
        ZN_clocktick = sysconf(_SC_CLK_TCK);

    ZN_stashcache = Zarn_newHV();
    Zarn_call_method_names_reset(false);   /* a previous interpreter's */
    ZN_patchlevel = Zarn_newSVpvn("v5.12.2", 7);

    if (!ZN_mmap_page_size) {
        errno = 0;
        const long sz = sysconf(_SC_PAGESIZE);
        if (sz < 0) {
            if (errno)
                Zarn_croak("panic: sysconf: %s", Zarn_strerror(errno));
            Zarn_croak("panic: sysconf: pagesize unknown");
        }
        if (sz == 0)
            Zarn_croak("panic: bad pagesize %ld", sz);
        ZN_mmap_page_size = sz;
    }

    ZN_osname = Zarn_savepvn("solaris", 7);
    ZN_registered_mros = Zarn_newHV();
    HvMAX(ZN_registered_mros) = 0;

    Zarn_push_scope();
}

/* ---- exit ---- */

void Zarn_my_exit(U32 status)
{
    switch (status) {
    case 0:
        ZN_statusvalue = 0;
        ZN_statusvalue_posix = 0;
        break;
    case 1:
        ZN_statusvalue = 1;
        ZN_statusvalue_posix = 1;
        break;
    default:
        if ((I32)status == -1)
            ZN_statusvalue = -1;
        else
            ZN_statusvalue = (I32)(status & 0xffff);
        break;
    }
    Zarn_my_exit_jump();
}

static I32 S_low16(I32 v)
{
    return v == -1 ? -1 : (I32)(v & 0xffff);
}

void Zarn_my_failure_exit(void)
{
    const int e = errno;
    Zarn_inplace_abandon();     /* a die keeps the file being edited */
    if (e & 0xff)
        ZN_statusvalue = S_low16(e);
    else {
        const I32 exitstatus = ZN_statusvalue >> 8;
        if (exitstatus & 0xff)
            ZN_statusvalue = S_low16(exitstatus);
        else
            ZN_statusvalue = 255;
    }
    Zarn_my_exit_jump();
}

static void S_write_panic(const char *msg)
{
    ZarnIO *fp = NULL;
    if (ZN_stderrgv && isGV_with_GP(ZN_stderrgv) && GvIOp(ZN_stderrgv))
        fp = IoOFP(GvIOp(ZN_stderrgv));
    if (!fp)
        fp = Zarn_ZarnIO_stderr();
    if (fp) {
        Zarn_ZarnIO_write(fp, msg, strlen(msg));
        Zarn_ZarnIO_flush(fp);
    } else if (write(2, msg, strlen(msg)) < 0) {
        /* nothing more to do */
    }
}

/* back to the main argument stack, unwinding every stack-info above it */
void Zarn_unwind_to_mainstack(void)
{
    while (ZN_curstack != ZN_mainstack) {
        Zarn_dounwind(-1);
        STACKINFO *const prev = ZN_curstackinfo->si_prev;
        if (!prev) {
            /* the exit would unwind here again: leave at once */
            S_write_panic("panic: POPSTACK\n");
            ZN_statusvalue = 1;
            ZN_statusvalue_posix = 1;
            JMPENV_JUMP(2);
        }
        AvFILLp(ZN_curstack) = (I32)(ZN_stack_sp - ZN_stack_base);
        ZN_stack_base = AvARRAY(prev->si_stack);
        ZN_stack_max = ZN_stack_base + AvMAX(prev->si_stack);
        ZN_stack_sp = ZN_stack_base + AvFILLp(prev->si_stack);
        ZN_curstackinfo = prev;
        ZN_curstack = prev->si_stack;
    }
}

void Zarn_my_exit_jump(void)
{
    if (ZN_e_script) {
        SvREFCNT_dec(ZN_e_script);
        ZN_e_script = NULL;
    }
    Zarn_unwind_to_mainstack();
    Zarn_dounwind(-1);
    if (ZN_savestack_ix > 0)
        Zarn_leave_scope(0);
    JMPENV_JUMP(2);
}

/* ---- special blocks ---- */

void Zarn_call_atexit(ZN_exitlist_fn fn, void *ptr)
{
    if ((U32)ZN_exitlistlen + 1 > 536870911U)
        Zarn_croak("%s", ZN_memory_wrap);
    Renew(ZN_exitlist, ZN_exitlistlen + 1, ZN_EXITLISTENTRY);
    ZN_exitlist[ZN_exitlistlen].fn = fn;
    ZN_exitlist[ZN_exitlistlen].ptr = ptr;
    ++ZN_exitlistlen;
}

static void S_queue_name_fail(AV *paramList, SV *atsv)
{
    if (paramList == ZN_beginav)
        Zarn_sv_catpv(atsv, "BEGIN failed--compilation aborted");
    else
        Zarn_sv_catpvf(atsv, "%s failed--call queue aborted",
                       paramList == ZN_checkav ? "CHECK"
                       : paramList == ZN_initav ? "INIT"
                       : paramList == ZN_unitcheckav ? "UNITCHECK" : "END");
}

void Zarn_call_list(I32 oldscope, AV *paramList)
{
    const U32 oldline = ZN_curcop ? CopLINE(ZN_curcop) : 0;
    dJMPENV;
    int ret;

    while (paramList && AvFILL(paramList) >= 0) {
        CV *const cv = (CV *)Zarn_av_shift(paramList);
        if (ZN_savebegin) {
            /* kept for introspection; INIT and END blocks are neither kept
             * nor released then */
            if (paramList == ZN_beginav || paramList == ZN_checkav || paramList == ZN_unitcheckav) {
                AV **const keep = paramList == ZN_beginav ? &ZN_beginav_save
                                : paramList == ZN_checkav ? &ZN_checkav_save
                                : &ZN_unitcheckav_save;
                if (!*keep)
                    *keep = Zarn_newAV();
                Zarn_av_push(*keep, (SV *)cv);
            }
        } else {
            SAVEFREESV(cv);
        }
        JMPENV_PUSH(ret);
        switch (ret) {
        case 0: {
            SV *atsv;
            STRLEN len;
            dSP;
            PUSHMARK(SP);
            PUTBACK;
            (void)Zarn_call_sv((SV *)cv, G_EVAL | G_DISCARD);
            atsv = ZN_errgv ? GvSVn(ZN_errgv) : NULL;
            (void)(atsv ? Zarn_sv_2pv_flags(atsv, &len, 0) : (len = 0, (char *)NULL));
            if (len) {
                ZN_curcop = &ZN_compiling;
                CopLINE_set(ZN_curcop, oldline);
                S_queue_name_fail(paramList, atsv);
                while (ZN_scopestack_ix > oldscope)
                    LEAVE;
                JMPENV_POP;
                Zarn_croak("%-p", atsv);
            }
            break;
        }
        case 1:
            ZN_statusvalue = 1;
            ZN_statusvalue_posix = 1;
            /* FALLTHROUGH */
        case 2:
            while (ZN_scopestack_ix > oldscope)
                LEAVE;
            FREETMPS;
            ZN_curstash = ZN_defstash;
            ZN_curcop = &ZN_compiling;
            CopLINE_set(ZN_curcop, oldline);
            JMPENV_POP;
            Zarn_my_exit_jump();
        case 3:
            if (ZN_restartop) {
                /* our own record must not catch this jump again: go on
                 * to the next one out */
                ZN_curcop = &ZN_compiling;
                CopLINE_set(ZN_curcop, oldline);
                JMPENV_POP;
                JMPENV_JUMP(3);
            }
            S_write_panic("panic: restartop\n");
            /* as for an exit: the scopes the jump crossed hold saves */
            while (ZN_scopestack_ix > oldscope)
                LEAVE;
            FREETMPS;
            break;
        }
        JMPENV_POP;
    }
}

void Zarn_process_special_blocks(const char *fullname, GV *gv, CV *cv)
{
    const char *const colon = strrchr(fullname, ':');
    const char *const name = colon ? colon + 1 : fullname;
    AV **queue = NULL;
    bool prepend = FALSE;

    if (*name == 'B' && strEQ(name, "BEGIN")) {
        const I32 oldscope = ZN_scopestack_ix;
        ENTER;
        SAVEVPTR(ZN_compiling.cop_filegv);
        SAVEI32(ZN_compiling.cop_line);
        if (!ZN_beginav)
            ZN_beginav = Zarn_newAV();
        Zarn_av_push(ZN_beginav, (SV *)cv);
        GvCV(gv) = NULL;
        Zarn_call_list(oldscope, ZN_beginav);
        ZN_curcop = &ZN_compiling;
        CopHINTS_set(&ZN_compiling, ZN_hints);
        LEAVE;
        return;
    }
    if (strEQ(name, "END")) {
        queue = &ZN_endav;
        prepend = TRUE;
    } else if (strEQ(name, "UNITCHECK")) {
        queue = &ZN_unitcheckav;
        prepend = TRUE;
    } else if (strEQ(name, "CHECK")) {
        if (ZN_main_start)
            Zarn_ck_warner(packWARN(WARN_VOID), "Too late to run CHECK block");
        queue = &ZN_checkav;
        prepend = TRUE;
    } else if (strEQ(name, "INIT")) {
        if (ZN_main_start)
            Zarn_ck_warner(packWARN(WARN_VOID), "Too late to run INIT block");
        queue = &ZN_initav;
    } else {
        return;
    }
    if (!*queue)
        *queue = Zarn_newAV();
    if (prepend) {
        Zarn_av_unshift(*queue, 1);
        Zarn_av_store(*queue, 0, (SV *)cv);
    } else {
        Zarn_av_push(*queue, (SV *)cv);
    }
    GvCV(gv) = NULL;
}

/* ---- run phase ---- */

static ZN_NORETURN void S_run_body(I32 oldscope)
{
    if (!ZN_restartop) {
        if (ZN_minus_c) {
            char buf[1024];
            const int n = snprintf(buf, sizeof buf, "%s syntax OK\n",
                                   ZN_origfilename ? ZN_origfilename : "-");
            ZarnIO *const fp = ZN_stderrgv && GvIOp(ZN_stderrgv) && IoOFP(GvIOp(ZN_stderrgv))
                             ? IoOFP(GvIOp(ZN_stderrgv)) : Zarn_ZarnIO_stderr();
            Zarn_ZarnIO_write(fp, buf, (Size_t)(n < (int)sizeof buf ? n : (int)sizeof buf - 1));
            Zarn_ZarnIO_flush(fp);
            Zarn_my_exit(0);
        }
        if ((ZN_zarndb & 0x20)) {
            SV *const single = Zarn_get_sv("DB::single", 0);
            if (single)
                Zarn_sv_setiv(single, 1);
        }
        if (ZN_initav)
            Zarn_call_list(oldscope, ZN_initav);
    }
    if (ZN_restartop) {
        ZN_op = ZN_restartop;
        ZN_restartop = NULL;
        ZN_runops();
    } else if (ZN_main_start) {
        CvDEPTH(ZN_main_cv) = 1;
        ZN_op = ZN_main_start;
        ZN_runops();
    }
    Zarn_my_exit(0);
}

int zarn_run(ZarnInterpreter *my_zarn)
{
    const I32 oldscope = ZN_scopestack_ix;
    int ret = 0;
    dJMPENV;
    (void)my_zarn;

    JMPENV_PUSH(ret);
    switch (ret) {
    case 1:
        cxstack_ix = -1;
        /* FALLTHROUGH */
    case 0:
    redo_body:
        S_run_body(oldscope);
    case 2:
        while (ZN_scopestack_ix > oldscope)
            LEAVE;
        FREETMPS;
        ZN_curstash = ZN_defstash;
        if (!(ZN_exit_flags & EXIT_FLAG_DESTRUCT_END) && ZN_endav && !ZN_minus_c)
            Zarn_call_list(oldscope, ZN_endav);
        ret = ZN_statusvalue;
        break;
    case 3:
        if (ZN_restartop) {
            Zarn_unwind_to_mainstack();
            goto redo_body;
        }
        S_write_panic("panic: restartop\n");
        /* the scopes the jump crossed still hold their saves (a parse
         * record among them) */
        while (ZN_scopestack_ix > oldscope)
            LEAVE;
        FREETMPS;
        ret = 1;
        break;
    }
    JMPENV_POP;
    return ret;
}

/* ---- shut-down ---- */

void Zarn_op_free(OP *o);
void Zarn_free_tied_hv_pool(void);

/* the Unicode property caches */
extern SV *ZN_utf8_alnum;
extern SV *ZN_utf8_idstart;
extern SV *ZN_utf8_idcont;
extern SV *ZN_utf8_alpha;
extern SV *ZN_utf8_ascii;
extern SV *ZN_utf8_space;
extern SV *ZN_utf8_zarn_space;
extern SV *ZN_utf8_zarn_word;
extern SV *ZN_utf8_digit;
extern SV *ZN_utf8_posix_digit;
extern SV *ZN_utf8_upper;
extern SV *ZN_utf8_lower;
extern SV *ZN_utf8_cntrl;
extern SV *ZN_utf8_graph;
extern SV *ZN_utf8_print;
extern SV *ZN_utf8_punct;
extern SV *ZN_utf8_xdigit;
extern SV *ZN_utf8_mark;
extern SV *ZN_utf8_X_begin;
extern SV *ZN_utf8_X_extend;
extern SV *ZN_utf8_X_prepend;
extern SV *ZN_utf8_X_non_hangul;
extern SV *ZN_utf8_X_L;
extern SV *ZN_utf8_X_LV;
extern SV *ZN_utf8_X_LVT;
extern SV *ZN_utf8_X_T;
extern SV *ZN_utf8_X_V;
extern SV *ZN_utf8_X_LV_LVT_V;
extern SV *ZN_utf8_toupper;
extern SV *ZN_utf8_totitle;
extern SV *ZN_utf8_tolower;
extern SV *ZN_utf8_tofold;

/* other areas' state that full destruction releases: the handle engine's
 * in-place editing and stat globs, the last studied scalar, the float
 * format buffer, the locale names */
extern SV *ZN_lastscream;
extern char *ZN_efloatbuf;
extern STRLEN ZN_efloatsize;

static SV **const S_utf8_caches[] = {
    &ZN_utf8_alnum, &ZN_utf8_idstart, &ZN_utf8_idcont, &ZN_utf8_alpha, &ZN_utf8_ascii,
    &ZN_utf8_space, &ZN_utf8_zarn_space, &ZN_utf8_zarn_word, &ZN_utf8_digit,
    &ZN_utf8_posix_digit, &ZN_utf8_upper, &ZN_utf8_lower, &ZN_utf8_cntrl, &ZN_utf8_graph,
    &ZN_utf8_print, &ZN_utf8_punct, &ZN_utf8_xdigit, &ZN_utf8_mark, &ZN_utf8_X_begin,
    &ZN_utf8_X_extend, &ZN_utf8_X_prepend, &ZN_utf8_X_non_hangul, &ZN_utf8_X_L, &ZN_utf8_X_LV,
    &ZN_utf8_X_LVT, &ZN_utf8_X_T, &ZN_utf8_X_V, &ZN_utf8_X_LV_LVT_V, &ZN_utf8_toupper,
    &ZN_utf8_totitle, &ZN_utf8_tolower, &ZN_utf8_tofold,
};

static void S_release_av(AV **avp)
{
    SvREFCNT_dec((SV *)*avp);
    *avp = NULL;
}

/* An "our" name in a sub's pad counts its stash, and the stash holds the
 * sub: a cycle for every sub that declares a package variable.  Full
 * destruction drops those counts first, so that releasing the main stash
 * frees the symbol table. */
static void S_drop_pad_ourstashes(CV *cv)
{
    AV *const padlist = CvPADLIST(cv);
    if (!padlist || SvIS_FREED(padlist) || AvFILLp(padlist) < 0)
        return;
    AV *const names = (AV *)AvARRAY(padlist)[0];
    if (!names || SvTYPE(names) != SVt_PVAV)
        return;
    for (I32 ix = AvFILLp(names); ix > 0; ix--) {
        SV *const name = AvARRAY(names)[ix];
        if (name && name != &ZN_sv_undef && SvPAD_OUR(name) && SvOURSTASH(name)) {
            HV *const stash = SvOURSTASH(name);
            SvOURSTASH(name) = NULL;
            SvREFCNT_dec((SV *)stash);
        }
    }
}

static bool S_is_code(const CV *cv)
{
    return SvTYPE(cv) == SVt_PVCV || SvTYPE(cv) == SVt_PVFM;
}

static void S_loosen_pad_code(CV *cv, AV *subs, HV *seen);

/* SEEN is keyed by the code value's address (a program may hold many) */
static bool S_seen(const CV *cv, HV *seen)
{
    return Zarn_hv_exists(seen, (const char *)&cv, (I32)sizeof cv);
}

/* true the first time: the code value is then held in SEEN */
static bool S_first_visit(CV *cv, HV *seen)
{
    if (S_seen(cv, seen))
        return false;
    Zarn_hv_store(seen, (const char *)&cv, (I32)sizeof cv, SvREFCNT_inc((SV *)cv), 0);
    return true;
}

/* the outside chain too: a required file's code value lives on as the
 * outside of the subs it defined; a weak outside may point at a freed head
 * (hence the type check), and a code value seen before had its chain done */
static void S_loosen_chain(CV *c, AV *subs, HV *seen)
{
    for (int n = 0; c && S_is_code(c) && n < 100 && S_first_visit(c, seen); c = CvOUTSIDE(c), n++) {
        S_drop_pad_ourstashes(c);
        S_loosen_pad_code(c, subs, seen);
    }
}

static void S_collect_code_ref(SV *sv, AV *subs, HV *seen)
{
    if (!sv || !SvROK(sv) || SvMAGICAL(sv))
        return;
    CV *const cv = (CV *)SvRV(sv);
    if (SvTYPE(cv) == SVt_PVCV && !CvISXSUB(cv) && CvROOT(cv) && !CvDEPTH(cv)) {
        Zarn_av_push(subs, SvREFCNT_inc((SV *)cv));
        S_loosen_chain(cv, subs, seen);
    }
}

/* Anonymous subs live in the pads of the code that made them (the
 * prototype in the creating op's slot, a clone in a lexical): their "our"
 * names count the stash and their trees count the globs they name, just
 * as a named sub's do; nested ones too */
static void S_loosen_pad_code(CV *cv, AV *subs, HV *seen)
{
    AV *const padlist = CvPADLIST(cv);
    if (!padlist || SvIS_FREED(padlist) || SvTYPE(padlist) != SVt_PVAV)
        return;
    for (I32 d = 1; d <= AvFILLp(padlist); d++) {
        AV *const pad = (AV *)AvARRAY(padlist)[d];
        if (!pad || SvIS_FREED(pad) || SvTYPE(pad) != SVt_PVAV || !AvARRAY(pad))
            continue;
        for (I32 ix = AvFILLp(pad); ix > 0; ix--) {
            SV *sv = AvARRAY(pad)[ix];
            if (!sv || SvIS_FREED(sv))
                continue;
            if (SvROK(sv) && !SvMAGICAL(sv))
                sv = SvRV(sv);
            if (SvTYPE(sv) != SVt_PVCV && SvTYPE(sv) != SVt_PVFM)
                continue;
            CV *const sub = (CV *)sv;
            if (CvISXSUB(sub) || S_seen(sub, seen))
                continue;
            if (CvROOT(sub) && !CvDEPTH(sub))
                Zarn_av_push(subs, SvREFCNT_inc(sv));
            S_loosen_chain(sub, subs, seen);
        }
    }
}

/* Each element of an @ISA carries magic counting the array itself, so the
 * array and its elements keep each other; the counts are given back (the
 * elements go with the array, nothing runs their magic any more). */
static void S_loosen_isa(AV *isa)
{
    if (!SvRMAGICAL(isa) || !AvARRAY(isa))
        return;
    for (I32 i = 0; i <= AvFILLp(isa); i++) {
        SV *const elem = AvARRAY(isa)[i];
        MAGIC *const mg = elem && SvMAGICAL(elem) ? Zarn_mg_find(elem, ZARN_MAGIC_isaelem) : NULL;
        if (mg && (mg->mg_flags & MGf_REFCOUNTED) && mg->mg_obj == (SV *)isa) {
            mg->mg_flags &= ~MGf_REFCOUNTED;
            SvREFCNT_dec((SV *)isa);
        }
    }
}

/* gives back the our-name counts of the stash's subs and collects the subs
 * whose bodies are to be freed; nested stashes too */
static void S_loosen_stash(HV *stash, int depth, AV *subs, HV *seen)
{
    if (!stash || !HvARRAY(stash) || depth > 100)
        return;
    for (U32 i = 0; i <= HvMAX(stash); i++) {
        for (HE *he = HvARRAY(stash)[i]; he; he = HeNEXT(he)) {
            GV *const gv = (GV *)HeVAL(he);
            if (!gv || SvTYPE(gv) != SVt_PVGV || !isGV_with_GP(gv) || !GvGP(gv))
                continue;
            for (int k = 0; k < 2; k++) {
                CV *c = k ? GvFORM(gv) : GvCV(gv);
                if (c && S_is_code(c) && !CvISXSUB(c) && CvROOT(c) && !CvDEPTH(c))
                    Zarn_av_push(subs, SvREFCNT_inc((SV *)c));
                S_loosen_chain(c, subs, seen);
            }
            /* anonymous subs kept in package variables: a dispatch table's
             * subs name the table, a recursive closure names itself */
            S_collect_code_ref(GvSV(gv), subs, seen);
            if (GvAV(gv) && !SvMAGICAL(GvAV(gv)))
                for (I32 j = 0; j <= AvFILLp(GvAV(gv)); j++)
                    S_collect_code_ref(AvARRAY(GvAV(gv))[j], subs, seen);
            if (GvHV(gv) && !SvMAGICAL(GvHV(gv)) && !HvNAME_get(GvHV(gv)) && HvARRAY(GvHV(gv)))
                for (U32 j = 0; j <= HvMAX(GvHV(gv)); j++)
                    for (HE *e = HvARRAY(GvHV(gv))[j]; e; e = HeNEXT(e))
                        S_collect_code_ref(HeVAL(e), subs, seen);
            const I32 klen = HeKLEN(he);
            if (klen == 3 && memEQ(HeKEY(he), "ISA", 3) && GvAV(gv))
                S_loosen_isa(GvAV(gv));
            if (klen > 2 && HeKEY(he)[klen - 1] == ':' && HeKEY(he)[klen - 2] == ':'
                && GvHV(gv) && GvHV(gv) != stash && HvNAME_get(GvHV(gv)))
                S_loosen_stash(GvHV(gv), depth + 1, subs, seen);
        }
    }
}

/* A sub's op tree counts the globs it names, its own among them when it
 * calls itself or takes \&itself: glob, sub and tree keep each other.  The
 * bodies go first, collected beforehand since freeing a tree can delete
 * stash entries. */
static void S_free_sub_bodies(AV *subs)
{
    for (I32 i = 0; i <= AvFILLp(subs); i++) {
        CV *const cv = (CV *)AvARRAY(subs)[i];
        if (!CvROOT(cv) || CvDEPTH(cv))
            continue;
        ENTER;
        SAVECOMPPAD();
        ZN_comppad = NULL;
        ZN_curpad = NULL;
        OP *const root = CvROOT(cv);
        CvROOT(cv) = NULL;
        CvSTART(cv) = NULL;
        Zarn_op_free(root);
        LEAVE;
    }
}

int zarn_destruct(ZarnInterpreter *my_zarn)
{
    const signed char destruct_level = ZN_zarn_destruct_level;
    (void)my_zarn;

    if (ZN_exit_flags & EXIT_FLAG_DESTRUCT_END) {
        dJMPENV;
        int x = 0;
        JMPENV_PUSH(x);
        (void)x;
        if (ZN_endav && !ZN_minus_c)
            Zarn_call_list(ZN_scopestack_ix, ZN_endav);
        JMPENV_POP;
    }
    LEAVE;
    FREETMPS;

    Zarn_my_fflush_all();

    if (ZN_threadhook()) {
        ZN_veto_cleanup = TRUE;
        return ZN_statusvalue;
    }

    ZN_curcop = &ZN_compiling;
    if (ZN_main_root) {
        if (ZN_main_cv && CvPADLIST(ZN_main_cv)) {
            ZN_comppad = (PAD *)AvARRAY((AV *)CvPADLIST(ZN_main_cv))[1];
            ZN_curpad = ZN_comppad ? AvARRAY((AV *)ZN_comppad) : NULL;
        }
        Zarn_op_free(ZN_main_root);
        ZN_main_root = NULL;
    }
    ZN_main_start = NULL;
    ZN_op = NULL;               /* messages name the op being run: none now */
    /* named subs count the main code value as their outside, so it may
     * outlive this release; its "our" names must not keep the stash */
    if (destruct_level > 0 && ZN_main_cv)
        S_drop_pad_ourstashes(ZN_main_cv);
    SvREFCNT_dec((SV *)ZN_main_cv);
    ZN_main_cv = NULL;
    ZN_dirty = TRUE;

    ZarnIO_destruct();

    if (ZN_sv_objcount) {
        Zarn_sv_clean_objs();
        ZN_sv_objcount = 0;
        if (ZN_defoutgv && !SvREFCNT(ZN_defoutgv))
            ZN_defoutgv = NULL;
    }

    SvREFCNT_dec(ZN_warnhook);
    ZN_warnhook = NULL;
    SvREFCNT_dec(ZN_diehook);
    ZN_diehook = NULL;

    while (ZN_exitlistlen-- > 0)
        ZN_exitlist[ZN_exitlistlen].fn(ZN_exitlist[ZN_exitlistlen].ptr);
    Safefree(ZN_exitlist);
    ZN_exitlist = NULL;
    ZN_exitlistlen = 0;

    SvREFCNT_dec((SV *)ZN_registered_mros);
    ZN_registered_mros = NULL;

    if (destruct_level == 0) {
        ZarnIO_cleanup();
        SvREFCNT_dec((SV *)CopFILEGV(&ZN_compiling));
        CopFILEGV_set(&ZN_compiling, NULL);
        return ZN_statusvalue;
    }

    /* loosen the globals */
    Zarn_setdefout(NULL);
    Zarn_stashcache_forget();
    SvREFCNT_dec((SV *)ZN_stashcache);
    ZN_stashcache = NULL;
    Zarn_call_method_names_reset(true);
    if (ZN_minus_F) {
        Safefree(ZN_splitstr);
        ZN_splitstr = NULL;
    }
    ZN_minus_n = ZN_doextract = ZN_minus_p = ZN_minus_l = ZN_minus_a = ZN_minus_F = FALSE;
    ZN_doswitches = FALSE;
    ZN_dowarn = 0;
    ZN_sawampersand = FALSE;
    ZN_unsafe = FALSE;
    Safefree(ZN_inplace);
    ZN_inplace = NULL;
    SvREFCNT_dec(ZN_patchlevel);
    ZN_patchlevel = NULL;
    SvREFCNT_dec(ZN_e_script);
    ZN_e_script = NULL;
    ZN_zarndb = 0;
    SvREFCNT_dec((SV *)ZN_ofsgv);
    ZN_ofsgv = NULL;
    SvREFCNT_dec(ZN_ors_sv);
    ZN_ors_sv = NULL;
    SvREFCNT_dec(ZN_rs);
    ZN_rs = NULL;
    Safefree(ZN_osname);
    ZN_osname = NULL;
    SvREFCNT_dec(ZN_statname);
    ZN_statname = NULL;
    Safefree(ZN_screamfirst);
    ZN_screamfirst = NULL;
    Safefree(ZN_screamnext);
    ZN_screamnext = NULL;

    /* the handler slots hold counted copies of the %SIG values; our
     * handlers were taken off the signals after the run */
    if (ZN_psig_name) {
        for (int i = 0; i < 2 * NSIG; i++) {
            SV *const sv = ZN_psig_name[i];
            ZN_psig_name[i] = NULL;
            SvREFCNT_dec(sv);
        }
    }

    S_release_av(&ZN_beginav);
    S_release_av(&ZN_beginav_save);
    S_release_av(&ZN_endav);
    S_release_av(&ZN_checkav);
    S_release_av(&ZN_checkav_save);
    S_release_av(&ZN_unitcheckav);
    S_release_av(&ZN_unitcheckav_save);
    S_release_av(&ZN_initav);

    /* the stash release frees these globs; three carry an extra count
     * taken at start-up so that nothing frees them early */
    {
        GV *const pinned[] = { ZN_incgv, ZN_defgv, ZN_errgv };
        ZN_incgv = ZN_defgv = ZN_errgv = NULL;
        for (GV *gv : pinned)
            SvREFCNT_dec((SV *)gv);
    }
    ZN_envgv = ZN_hintgv = ZN_argvgv = NULL;
    ZN_stdingv = ZN_stderrgv = ZN_last_in_gv = ZN_replgv = NULL;
    SvREFCNT_dec((SV *)ZN_last_io_gv);
    ZN_last_io_gv = NULL;
    ZN_debstash = NULL;

    SvREFCNT_dec((SV *)ZN_modglobal);
    ZN_modglobal = NULL;
    SvREFCNT_dec((SV *)ZN_preambleav);
    ZN_preambleav = NULL;
    SvREFCNT_dec(ZN_subname);
    ZN_subname = NULL;
    SvREFCNT_dec(ZN_toptarget);
    ZN_toptarget = NULL;
    SvREFCNT_dec(ZN_bodytarget);
    ZN_bodytarget = NULL;
    ZN_formtarget = NULL;
    SvREFCNT_dec((SV *)ZN_argvout_stack);
    ZN_argvout_stack = NULL;
    ZN_argvoutgv = NULL;
    ZN_statgv = NULL;
    SvREFCNT_dec(ZN_lastscream);
    ZN_lastscream = NULL;
    Safefree(ZN_efloatbuf);
    ZN_efloatbuf = NULL;
    ZN_efloatsize = 0;
    Safefree(ZN_collation_name);
    ZN_collation_name = NULL;
    Safefree(ZN_numeric_name);
    ZN_numeric_name = NULL;
    SvREFCNT_dec(ZN_numeric_radix_sv);
    ZN_numeric_radix_sv = NULL;
    ZN_DBgv = ZN_DBline = ZN_DBsub = NULL;
    ZN_DBsingle = ZN_DBtrace = ZN_DBsignal = NULL;
    ZN_DBcv = NULL;
    ZN_dbargs = NULL;
    for (SV **const cache : S_utf8_caches) {
        if (*cache) {
            SV *const sv = *cache;
            *cache = NULL;
            SvREFCNT_dec(sv);
        }
    }

    if (!specialWARN(ZN_compiling.cop_warnings))
        Safefree(ZN_compiling.cop_warnings);
    ZN_compiling.cop_warnings = NULL;
    Zarn_refcounted_he_free(ZN_compiling.cop_hints_hash);
    ZN_compiling.cop_hints_hash = NULL;
    SvREFCNT_dec((SV *)CopFILEGV(&ZN_compiling));
    CopFILEGV_set(&ZN_compiling, NULL);

    {
        HV *const hv = ZN_defstash;
        AV *const subs = Zarn_newAV();
        HV *const seen = Zarn_newHV();
        S_loosen_stash(hv, 0, subs, seen);
        S_free_sub_bodies(subs);
        SvREFCNT_dec((SV *)subs);
        SvREFCNT_dec((SV *)seen);
        /* main::main:: is the main stash itself; without breaking that
         * cycle the release would free nothing and leave the whole symbol
         * table to the final sweep */
        SV **const svp = hv ? Zarn_hv_fetch(hv, "main::", 6, 0) : NULL;
        if (svp && isGV_with_GP(*svp) && GvHV((GV *)*svp) == hv) {
            GvHV((GV *)*svp) = NULL;
            SvREFCNT_dec((SV *)hv);
        }
        ZN_defstash = NULL;
        SvREFCNT_dec((SV *)hv);
    }
    ZN_curstash = NULL;
    SvREFCNT_dec(ZN_curstname);
    ZN_curstname = NULL;
    SvREFCNT_dec(ZN_errors);
    ZN_errors = NULL;
    SvREFCNT_dec((SV *)ZN_isarev);
    ZN_isarev = NULL;
    FREETMPS;

    if (destruct_level >= 2) {
        if (ZN_scopestack_ix)
            Zarn_ck_warner_d(packWARN(WARN_INTERNAL),
                             "Unbalanced scopes: %ld more ENTERs than LEAVEs\n", (long)ZN_scopestack_ix);
        if (ZN_savestack_ix)
            Zarn_ck_warner_d(packWARN(WARN_INTERNAL),
                             "Unbalanced saves: %ld more saves than restores\n", (long)ZN_savestack_ix);
        if (ZN_tmps_floor != -1)
            Zarn_ck_warner_d(packWARN(WARN_INTERNAL),
                             "Unbalanced tmps: %ld more allocs than frees\n", (long)ZN_tmps_floor + 1);
        if (cxstack_ix != -1)
            Zarn_ck_warner_d(packWARN(WARN_INTERNAL),
                             "Unbalanced context: %ld more PUSHes than POPs\n", (long)cxstack_ix + 1);
    }

    if (destruct_level >= 2 && ZN_destruct_presweep)
        ZN_destruct_presweep();

    /* sweep what is left; ZN_fdpid and ZN_strtab stay */
    while (Zarn_sv_clean_all() > 2)
        ;

    AvREAL_off(ZN_fdpid);
    SvREFCNT_dec((SV *)ZN_fdpid);
    ZN_fdpid = NULL;

    if (ZN_strtab) {
        HE **const array = HvARRAY(ZN_strtab);
        if (array) {
            for (U32 i = 0; i <= HvMAX(ZN_strtab); i++) {
                HE *hent = array[i];
                while (hent) {
                    HE *const next = HeNEXT(hent);
                    if (Zarn_ckwarn_d(packWARN(WARN_INTERNAL)))
                        Zarn_warner(packWARN(WARN_INTERNAL),
                                    "Unbalanced string table refcount: (%ld) for \"%s\"",
                                    (long)HeVAL(hent) - 1, HeKEY(hent));
                    Safefree(HeKEY_hek(hent));
                    Safefree(hent);
                    hent = next;
                }
            }
            Safefree(array);
            HvARRAY(ZN_strtab) = NULL;
        }
        HvTOTALKEYS(ZN_strtab) = 0;
        SvREFCNT_dec((SV *)ZN_strtab);
        ZN_strtab = NULL;
    }

    /* the immortals live outside the arenas; the debug pads were arena
     * values and went with the sweep */
    {
        SV *const clear_these[] = { &ZN_sv_yes, &ZN_sv_no };
        for (SV *sv : clear_these) {
            SvREFCNT_set(sv, 0);
            Zarn_sv_clear(sv);
            SvANY(sv) = NULL;
            SvFLAGS(sv) = 0;
        }
        ZN_debug_pad[0] = ZN_debug_pad[1] = ZN_debug_pad[2] = NULL;
    }

    if (ZN_sv_count != 0)
        Zarn_ck_warner_d(packWARN(WARN_INTERNAL), "Scalars leaked: %ld\n", (long)ZN_sv_count);
    ZarnIO_cleanup();
    ZN_sv_count = 0;

    SvREFCNT_set(&ZN_sv_undef, 0);
    SvREADONLY_off(&ZN_sv_undef);

    Safefree(ZN_origfilename);
    ZN_origfilename = NULL;
    Zarn_free_tied_hv_pool();
    Safefree(ZN_op_mask);
    ZN_op_mask = NULL;
    Safefree(ZN_psig_name);
    ZN_psig_name = NULL;
    ZN_psig_ptr = NULL;
    Safefree(ZN_psig_pend);
    ZN_psig_pend = NULL;
    ZN_formfeed = NULL;

    Zarn_nuke_stacks();
    ZN_tainting = FALSE;
    ZN_taint_warn = FALSE;
    ZN_hints = 0;

    Zarn_sv_free_arenas();

    /* the message scalar of global destruction lives outside the arenas */
    if (ZN_mess_sv) {
        if (SvLEN(ZN_mess_sv) && !SvOOK(ZN_mess_sv))
            Safefree(SvPVX(ZN_mess_sv));
        Safefree(SvANY(ZN_mess_sv));
        Safefree(ZN_mess_sv);
        ZN_mess_sv = NULL;
    }
    return ZN_statusvalue;
}

/* ---- the whole program ---- */

int Zarn_main(int argc, char **argv, char **env, XSINIT_t xsinit)
{
    ZarnInterpreter *my_zarn;
    int exitstatus;
    (void)env;

    Zarn_sys_init3(&argc, &argv, &env);
    if (!ZN_do_undump) {
        my_zarn = zarn_alloc();
        if (!my_zarn)
            exit(1);
        zarn_construct(my_zarn);
        ZN_zarn_destruct_level = 0;
    } else {
        my_zarn = ZN_curinterp;
    }
    ZN_exit_flags |= EXIT_FLAG_DESTRUCT_END;

    exitstatus = zarn_parse(my_zarn, xsinit, argc, argv, (char **)NULL);
    if (!exitstatus)
        (void)zarn_run(my_zarn);

    /* our handlers must not outlive the interpreter */
    for (int i = 0; ZN_sig_handler_set && ZN_sig_name[i]; i++) {
        const int n = ZN_sig_num[i];
        if (n > 0 && Zarn_rsignal_state(n) == ZN_csighandlerp)
            (void)Zarn_rsignal(n, (Sighandler_t)SIG_DFL);
    }

    exitstatus = zarn_destruct(my_zarn);
    zarn_free(my_zarn);
    Zarn_sys_term();
    return exitstatus;
}

ZN_END_EXTERN_C

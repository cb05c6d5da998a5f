/* zarnlife.h: the interpreter's life cycle (construction, parse, run,
 * shut-down), jump environments and exit, special blocks, switches, the
 * module search path, the call-in interface, native-sub registration,
 * signals and the environment, process services, the dynamic loader.
 */
#ifndef ZARN_ZARNLIFE_H
#define ZARN_ZARNLIFE_H

#include <time.h>
#include <sys/types.h>

ZN_START_EXTERN_C

/* ---- call flags ---- */
#ifndef G_SCALAR
#  define G_VOID       0x1
#  define G_SCALAR     0x2
#  define G_ARRAY      0x3
#  define G_WANT       0x3
#endif
#ifndef G_DISCARD
#  define G_DISCARD    0x4
#endif
#ifndef G_EVAL
#  define G_EVAL       0x8
#  define G_NOARGS     0x10
#  define G_KEEPERR    0x20
#  define G_NODEBUG    0x40
#  define G_METHOD     0x80
#  define G_FAKINGEVAL 0x100
#endif

/* ZN_in_eval: 0 outside any eval, else these bits */
#define EVAL_NULL      0
#ifndef EVAL_INEVAL
#  define EVAL_INEVAL  1
#endif
#ifndef EVAL_WARNONLY
#  define EVAL_WARNONLY 2
#endif
#ifndef EVAL_KEEPERR
#  define EVAL_KEEPERR 4
#endif
#ifndef EVAL_INREQUIRE
#  define EVAL_INREQUIRE 8    /* a require, not an eval */
#endif

/* ZN_exit_flags */
#define EXIT_FLAG_EXPECTED      0x1
#define EXIT_FLAG_DESTRUCT_END  0x2

/* ZN_signals */
#define ZARN_SIGNALS_UNSAFE_FLAG 0x1

/* S_incpush flags */
#define INC_PREPEND            0x1
#define INC_OLD_VERSIONS       0x2
#define INC_VERSIONED_SUBDIRS  0x4
#define INC_ARCH_SUBDIR        0x8
#define INC_NOT_BASEDIR        0x10
#define INC_RELOCATABLE        0x20

/* Zarn_newXS_flags */
#define XS_OWN_FILE 0x1

/* ---- native sub calling convention ---- */
#ifndef dXSARGS
#  define dAX     const I32 ax = (I32)(MARK - ZN_stack_base + 1)
#  define dAXMARK I32 ax = POPMARK; SV **mark = ZN_stack_base + ax++
#  define dITEMS_XS I32 items = (I32)(SP - MARK)
#  define dXSARGS dSP; dAXMARK; dITEMS_XS
#  define ST(off) ZN_stack_base[ax + (off)]
#  define XSRETURN(n) do { const I32 xs_n = (n); \
        ZN_stack_sp = ZN_stack_base + ax + (xs_n - 1); return; } while (0)
#  define XSRETURN_EMPTY XSRETURN(0)
#  define XSRETURN_UNDEF do { ST(0) = &ZN_sv_undef; XSRETURN(1); } while (0)
#  define XSRETURN_YES do { ST(0) = &ZN_sv_yes; XSRETURN(1); } while (0)
#  define XSRETURN_NO do { ST(0) = &ZN_sv_no; XSRETURN(1); } while (0)
#  define XS_EXTERN(name) extern "C" void name(CV *cv)
#endif

/* ---- native-sub helpers ---- */
/* The result target: the calling op's pad slot when the call carries one,
 * else a new temporary.  Store into it, then run its set-magic (XSprePUSH
 * and the PUSH macros of pp.h do both). */
#define dXSTARG SV *const targ = (ZN_op && (ZN_op->op_private & OPpENTERSUB_HASTARG) \
                                   && ZN_curpad)                                  \
                                  ? ZN_curpad[ZN_op->op_targ] : Zarn_sv_newmortal()
#define XSprePUSH (sp = ZN_stack_base + ax - 1)
#define XSRETURN_IV(v) do { ST(0) = Zarn_sv_2mortal(Zarn_newSViv((IV)(v))); XSRETURN(1); } while (0)
#define XSRETURN_UV(v) do { ST(0) = Zarn_sv_2mortal(Zarn_newSVuv((UV)(v))); XSRETURN(1); } while (0)
#define XSRETURN_NV(v) do { ST(0) = Zarn_sv_2mortal(Zarn_newSVnv((NV)(v))); XSRETURN(1); } while (0)
#define XSRETURN_PV(p) do { ST(0) = Zarn_sv_2mortal(Zarn_newSVpv((p), 0)); XSRETURN(1); } while (0)
/* The alias number: one C function serving several subs reads which one
 * it was called as from the number its bootstrap stored in the sub. */
#define XSANY  CvXSUBANY(cv)
#define dXSI32 const I32 ix = CvXSUBANY(cv).any_i32
/* Registers NAME with its alias number. */
CV *Zarn_newXS_alias(const char *name, XSUBADDR_t subaddr, const char *filename,
                     const char *proto, I32 ix);
/* The system-call result: undef for -1 (errno left as the call set it),
 * "0 but true" for 0, else the integer; a new temporary or immortal. */
SV *Zarn_xs_sysret(IV rv);
#define XSRETURN_SYSRET(rv) do { ST(0) = Zarn_xs_sysret((IV)(rv)); XSRETURN(1); } while (0)
/* Object arguments: "%s: %s is not of type %s" (sub, parameter, class)
 * and "%s: %s is not a reference". */
ZN_NORETURN void Zarn_xs_croak_not_type(const char *func, const char *param, const char *cls);
ZN_NORETURN void Zarn_xs_croak_not_ref(const char *func, const char *param);
/* The referent's integer slot of an object argument of class CLS, or the
 * not-of-type croak. */
IV Zarn_xs_object_iv(SV *arg, const char *cls, const char *func, const char *param);

/* ---- exit list ---- */
typedef void (*ZN_exitlist_fn)(void *);
typedef struct exitlistentry {
    ZN_exitlist_fn fn;
    void *ptr;
} ZN_EXITLISTENTRY;

typedef void (*XSINIT_t)(void);
typedef int (*threadhook_proc_t)(void);
typedef void (*Sighandler_t)(int, siginfo_t *, void *);

/* an opaque interpreter handle */
typedef struct interpreter ZarnInterpreter;

/* ---- program entry and construction ---- */
void Zarn_sys_init(int *argc, char ***argv);
void Zarn_sys_init3(int *argc, char ***argv, char ***env);
void Zarn_sys_term(void);
ZarnInterpreter *zarn_alloc(void);
void zarn_construct(ZarnInterpreter *my_zarn);
void zarn_free(ZarnInterpreter *my_zarn);
int zarn_parse(ZarnInterpreter *my_zarn, XSINIT_t xsinit, int argc, char **argv, char **env);
int zarn_run(ZarnInterpreter *my_zarn);
int zarn_destruct(ZarnInterpreter *my_zarn);
bool Zarn_doing_taint(int argc, char **argv, char **env);
int Zarn_nothreadhook(void);
void Zarn_my_unexec(void);
void xs_init(void);
/* the whole program: construct, parse, run, destruct; returns the status */
int Zarn_main(int argc, char **argv, char **env, XSINIT_t xsinit);

/* ---- exit and special blocks ---- */
ZN_NORETURN void Zarn_my_exit(U32 status);
ZN_NORETURN void Zarn_my_failure_exit(void);
ZN_NORETURN void Zarn_my_exit_jump(void);
void Zarn_call_list(I32 oldscope, AV *paramList);
void Zarn_call_atexit(ZN_exitlist_fn fn, void *ptr);
void Zarn_process_special_blocks(const char *fullname, GV *gv, CV *cv);

/* ---- switches ---- */
const char *Zarn_moreswitches(const char *s);
void Zarn_init_debugger(void);
void Zarn_init_dbargs(void);
void Zarn_init_argv_symbols(int argc, char **argv);

/* ---- call-in ---- */
SV *Zarn_get_sv(const char *name, I32 flags);
AV *Zarn_get_av(const char *name, I32 flags);
HV *Zarn_get_hv(const char *name, I32 flags);
CV *Zarn_get_cvn_flags(const char *name, STRLEN len, I32 flags);
CV *Zarn_get_cv(const char *name, I32 flags);
I32 Zarn_call_sv(SV *sv, I32 flags);
I32 Zarn_call_pv(const char *sub_name, I32 flags);
I32 Zarn_call_method(const char *methname, I32 flags);
/* forgets the method names Zarn_call_method keeps; release gives them back */
void Zarn_call_method_names_reset(bool release);
I32 Zarn_call_argv(const char *sub_name, I32 flags, char **argv);
I32 Zarn_eval_sv(SV *sv, I32 flags);
SV *Zarn_eval_pv(const char *p, I32 croak_on_error);
void Zarn_require_pv(const char *pv);

/* ---- native subs ---- */
CV *Zarn_newXS(const char *name, XSUBADDR_t subaddr, const char *filename);
void Zarn_core_boot_subs(bool starting);
CV *Zarn_newXS_flags(const char *name, XSUBADDR_t subaddr, const char *filename,
                     const char *proto, U32 flags);
CV *Zarn_newCONSTSUB(HV *stash, const char *name, SV *sv);
ZN_NORETURN void Zarn_croak_xs_usage(const CV *cv, const char *params);
/* the bootstrap protocol: the version check against the compiled version,
 * and the end (pending UNITCHECK blocks, a true result) */
void Zarn_xs_version_bootcheck(U32 items, U32 ax, const char *xs_p, STRLEN xs_len);
void Zarn_xs_boot_epilog(U32 ax);
void boot_VovoVuzoza(CV *cv);
int Zarn_vcmp(SV *lhv, SV *rhv);
SV *Zarn_vstringify(SV *vs);
SV *Zarn_new_version(SV *ver);

/* ---- signals and the environment ---- */
I32 Zarn_whichsig(const char *sig);
void Zarn_csighandler(int sig, siginfo_t *info, void *uap);
void Zarn_sighandler(int sig, siginfo_t *info, void *uap);
void Zarn_despatch_signals(void);
Sighandler_t Zarn_rsignal(int sig, Sighandler_t handler);
Sighandler_t Zarn_rsignal_state(int sig);
int Zarn_rsignal_save(int sig, Sighandler_t handler, struct sigaction *save);
int Zarn_rsignal_restore(int sig, struct sigaction *save);
void Zarn_my_setenv(const char *nam, const char *val);
void Zarn_my_clearenv(void);
char *Zarn_getenv_len(const char *env_elem, unsigned long *len);

extern const char *const ZN_sig_name[];
extern const int ZN_sig_num[];
extern const int ZN_sig_count;
extern volatile I32 ZN_sig_pending;
extern volatile I32 ZN_sig_overflow;   /* arrivals past the pending limit */
extern U32 ZN_signals;
extern Sighandler_t ZN_csighandlerp;
/* set once a handler of ours is installed: only then does the exit
 * have handlers to take back */
extern bool ZN_sig_handler_set;
extern Sighandler_t ZN_sighandlerp;
extern SV *ZN_sig_sv;
#define ZN_SIG_PENDING_MAX 120

/* ---- process services ---- */
ZarnIO *Zarn_my_popen(const char *cmd, const char *mode);
ZarnIO *Zarn_my_popen_list(const char *mode, int n, SV **args);
I32 Zarn_my_pclose(ZarnIO *ptr);
I32 Zarn_wait4pid(pid_t pid, int *statusp, int flags);
pid_t Zarn_my_fork(void);
void Zarn_atfork_lock(void);
void Zarn_atfork_unlock(void);
char *Zarn_find_script(const char *scriptname, bool dosearch, const char *const *search_ext, I32 flags);
void Zarn_mini_mktime(struct tm *ptm);
void Zarn_init_tm(struct tm *ptm);
char *Zarn_my_strftime(const char *fmt, int sec, int min, int hour, int mday, int mon,
                       int year, int wday, int yday, int isdst);
int Zarn_getcwd_sv(SV *sv);
I32 Zarn_parse_unicode_opts(const char **popt);
U32 Zarn_seed(void);
UV Zarn_get_hash_seed(void);
int Zarn_my_snprintf(char *buffer, size_t len, const char *format, ...);
int Zarn_my_vsnprintf(char *buffer, size_t len, const char *format, va_list ap);
void Zarn_my_swabn(void *ptr, int n);
void Zarn_repeatcpy(char *to, const char *from, I32 len, I32 count);
I32 Zarn_my_fflush_all(void);
void *Zarn_get_context(void);
void Zarn_get_db_sub(SV **svp, CV *cv);
REGEXP *Zarn_get_re_arg(SV *sv);
int Zarn_my_dirfd(DIR *dir);
int Zarn_my_socketpair(int family, int type, int protocol, int fd[2]);
const char *const *Zarn_get_op_names(void);
const char *const *Zarn_get_op_descs(void);
const U32 *Zarn_get_opargs(void);
Zarn_ppaddr_t *Zarn_get_ppaddr(void);
const char *Zarn_get_no_modify(void);
void Zarn_set_context(void *t);

/* ---- interpreter variables of the life cycle ---- */
extern ZarnInterpreter *ZN_curinterp;
extern signed char ZN_zarn_destruct_level;
/* called by a full destruction (level 2 or more) just before the final
 * sweep, when every head still alive is one that nothing released */
extern void (*ZN_destruct_presweep)(void);
/* ZARN5DB was set by -d:Mod in this process (not inherited) */
extern bool ZN_zarndb_from_switch;

/* warns about a handle used the wrong way; op -1: read on output-only,
 * -2: write on input-only */
void Zarn_report_evil_fh(const GV *gv, const IO *io, I32 op);
extern SV *ZN_debug_pad[3];
extern SV *ZN_curstname;
extern bool ZN_veto_cleanup;
extern bool ZN_do_undump;
extern int ZN_origargc;
extern char **ZN_origargv;
extern STRLEN ZN_origalen;
extern char **ZN_origenviron;
extern char *ZN_origfilename;
extern SV *ZN_e_script;
extern bool ZN_minus_c, ZN_minus_n, ZN_minus_p, ZN_minus_l, ZN_minus_a, ZN_minus_F, ZN_minus_E;
extern bool ZN_doswitches, ZN_doextract, ZN_unsafe, ZN_taint_warn;
extern char *ZN_splitstr;
extern char *ZN_inplace;
extern AV *ZN_preambleav;
extern SV *ZN_ors_sv;
extern AV *ZN_beginav, *ZN_beginav_save, *ZN_checkav, *ZN_checkav_save;
extern AV *ZN_unitcheckav, *ZN_unitcheckav_save, *ZN_initav, *ZN_endav;
extern bool ZN_savebegin;
extern ZN_EXITLISTENTRY *ZN_exitlist;
extern I32 ZN_exitlistlen;
extern threadhook_proc_t ZN_threadhook;
extern long ZN_clocktick;
extern IV ZN_mmap_page_size;
extern time_t ZN_basetime;
extern GV *ZN_incgv, *ZN_argvgv, *ZN_stdingv, *ZN_ofsgv;
extern SV *ZN_subname;
extern bool ZN_rehash_seed_set;
extern I32 ZN_forkprocess;
extern I32 ZN_maxsysfd;          /* $^F */
extern char *ZN_osname;
extern HV *ZN_globalstash, *ZN_modglobal, *ZN_registered_mros, *ZN_isarev;
extern GV *ZN_replgv;
extern SV *ZN_statname, *ZN_toptarget, *ZN_bodytarget, *ZN_formtarget;
extern const char *const *ZN_localpatches;

/* provided by other areas; repeated here with the owners' types */
extern HV *ZN_curstash;
extern GV *ZN_envgv;
extern SV *ZN_patchlevel;
extern U32 ZN_zarndb;
extern int ZN_uid, ZN_euid, ZN_gid, ZN_egid;
extern GV *ZN_defgv;
extern HV *ZN_debstash;
extern CV *ZN_main_cv;
extern OP *ZN_main_root;
extern OP *ZN_main_start;
extern CV *ZN_compcv;
extern SV *ZN_rs;
extern GV *ZN_DBgv, *ZN_DBline, *ZN_DBsub;
extern SV *ZN_DBsingle, *ZN_DBtrace, *ZN_DBsignal;
extern AV *ZN_dbargs;
extern CV *ZN_DBcv;
extern I32 *ZN_screamfirst;
extern I32 *ZN_screamnext;
extern U32 ZN_unicode;
extern bool ZN_utf8locale;
extern I8 ZN_utf8cache;
void Zarn_setdefout(GV *gv);
SV *Zarn_upg_version(SV *ver, bool qv);
void Zarn_init_ids(void);
void Zarn_unwind_to_mainstack(void);
void Zarn_dounwind(I32 cxix);
void Zarn_boot_core_UNIVERSAL(void);
void Zarn_boot_core_mro(void);

/* the run loop */
typedef int (*runops_proc_t)(void);
extern runops_proc_t ZN_runops;
int Zarn_runops_standard(void);

/* ---- callback drivers ----
 * Runs a sub's body many times without a full call each time (sort
 * blocks, List::Util's first and reduce): a frame flagged CXp_MULTICALL
 * on a stack of its own, whose leaving op ends the inner run loop.
 * enter opens a scope that a die in the body unwinds; leave closes it. */
#define MULTICALL_HASARGS 0x1   /* the body reads @_ (the sub's own pad array) */
#define MULTICALL_BARE    0x2   /* a bare block: a null frame, no sub, no pad */
#define MULTICALL_XSUB    0x4   /* a native sub: a sub frame without a pad */
typedef struct {
    CV *cv;
    OP *start;          /* the body's first op */
    I32 saveix;         /* save and scope levels each run unwinds to */
    I32 scopeix;
    U32 flags;
    bool oldcatch;
} ZN_MULTICALL;
void Zarn_multicall_enter(ZN_MULTICALL *mc, CV *cv, U32 flags);
/* Runs the body once in scalar context; returns the value it left (valid
 * until the next run or leave) or null. */
SV *Zarn_multicall_call(ZN_MULTICALL *mc);
void Zarn_multicall_leave(ZN_MULTICALL *mc);

ZN_END_EXTERN_C

#endif /* ZARN_ZARNLIFE_H */

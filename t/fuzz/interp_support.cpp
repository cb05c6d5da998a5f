#include "interp_support.h"
#include "zarn.h"
#include "toke.h"

#include <linux/capability.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

fz_bounds fz_default_bounds = { 200000, 16u << 20, 256u << 20, 2000, 2000000 };

// The core's allocation bounds and sandbox exist in the fuzz build only;
// replaying saved inputs in the normal build keeps the mask and budget.
#ifndef ZARN_FUZZ_BUILD
static MEM_SIZE ZN_fuzz_alloc_max, ZN_fuzz_alloc_left;
static bool ZN_fuzz_alloc_over, ZN_fuzz_sandbox;
static unsigned long ZN_fuzz_match_steps;
#endif

// Everything that reaches outside the process, or waits.  open goes too:
// with no extension loaded there are no in-memory handles, only files.
static const char *const S_trapped[] = {
    "backtick", "glob", "dump", "open", "pipe_op", "umask", "dbmopen", "sselect",
    "sysopen", "truncate", "fcntl", "ioctl", "flock", "send", "recv", "socket",
    "sockpair", "bind", "connect", "listen", "accept", "shutdown", "gsockopt",
    "ssockopt", "chdir", "chown", "chroot", "unlink", "chmod", "utime", "rename",
    "link", "symlink", "mkdir", "rmdir", "fork", "wait", "waitpid", "system",
    "exec", "kill", "setpgrp", "setpriority", "alarm", "sleep", "shmget", "shmctl",
    "shmread", "shmwrite", "msgget", "msgctl", "msgsnd", "msgrcv", "semop",
    "semget", "semctl", "ghbyname", "ghbyaddr", "ghostent", "gnbyname", "gnbyaddr",
    "gnetent", "gpbyname", "gpbynumber", "gprotoent", "gsbyname", "gsbyport",
    "gservent", "shostent", "snetent", "sprotoent", "sservent", "ehostent",
    "enetent", "eprotoent", "eservent", "gpwnam", "gpwuid", "gpwent", "spwent",
    "epwent", "ggrnam", "ggrgid", "ggrent", "sgrent", "egrent", "syscall",
};

static long S_ops_left;
static struct timespec S_cpu_end;
static size_t S_one_alloc;
static char *S_stack_base;
static const size_t S_stack_bound = 3u << 20;

// Once spent, every further op dies too, so no eval can go on looping.
static ZN_NORETURN void S_spent(const char *what)
{
    Zarn_croak("fuzz bound: %s", what);
}

static bool S_cpu_spent(void)
{
    struct timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec > S_cpu_end.tv_sec
           || (now.tv_sec == S_cpu_end.tv_sec && now.tv_nsec > S_cpu_end.tv_nsec);
}

static void S_cpu_start(long ms)
{
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &S_cpu_end);
    S_cpu_end.tv_sec += ms / 1000;
    S_cpu_end.tv_nsec += (ms % 1000) * 1000000L;
    if (S_cpu_end.tv_nsec >= 1000000000L)
        S_cpu_end.tv_sec++, S_cpu_end.tv_nsec -= 1000000000L;
}

// The standard loop with the input's bounds checked between two ops.
static int S_runops(void)
{
    // frame addresses: the sanitizer may keep locals off the stack
    char *const here = (char *)__builtin_frame_address(0);
    if (S_stack_base && (size_t)(S_stack_base - here) > S_stack_bound)
        S_spent("C stack");
    ZN_op = ZN_op->op_ppaddr();
    while (ZN_op) {
        if (--S_ops_left < 0)
            S_spent("op budget");
        // the clock is dearer than an op: look at it now and then
        if ((S_ops_left & 1023) == 0 && S_cpu_spent())
            S_spent("CPU time");
        if (ZN_fuzz_alloc_over)
            S_spent("memory");
        ZN_fuzz_alloc_max = S_one_alloc;
        if (ZN_sig_pending)
            Zarn_despatch_signals();
        ZN_op = ZN_op->op_ppaddr();
    }
    ZN_tainted = FALSE;
    return 0;
}

// Setting a raw reference count frees live values by design: a program
// may do that to itself, the fuzzer learns nothing from it.  Reading stays.
static void S_refcnt_read_only(CV *cv)
{
    dXSARGS;
    (void)cv;
    if (items == 1 && SvROK(ST(0)))
        ST(0) = Zarn_sv_2mortal(Zarn_newSViv((IV)SvREFCNT(SvRV(ST(0))) - 1));
    else
        ST(0) = &ZN_sv_undef;
    XSRETURN(1);
}

static void S_xsinit(void)
{
    if (CV *const cv = Zarn_get_cv("Internals::SvREFCNT", 0))
        CvXSUB(cv) = S_refcnt_read_only;
}

static struct sigaction S_saved_sig[NSIG];
static int S_saved_fd[3];
static int S_memfd = -1;
static char S_memfd_path[64];

static void S_once()
{
    static bool done;
    if (done)
        return;
    done = true;
    static char arg0[] = "zarn";
    static char *args[] = { arg0, NULL };
    static char *envs[] = { NULL };
    int argc = 1;
    char **argv = args, **envp = envs;
    Zarn_sys_init3(&argc, &argv, &envp);
    for (int s = 1; s < NSIG; s++)
        sigaction(s, NULL, &S_saved_sig[s]);
    for (int fd = 0; fd < 3; fd++)
        S_saved_fd[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    // running as root: a program setting $< or $> must not take the ids
    // of the whole run with it
    struct __user_cap_header_struct h = { _LINUX_CAPABILITY_VERSION_3, 0 };
    struct __user_cap_data_struct d[2];
    if (syscall(SYS_capget, &h, d) == 0) {
        const __u32 drop = (1u << CAP_SETUID) | (1u << CAP_SETGID) | (1u << CAP_KILL);
        for (auto &c : d)
            c.effective &= ~drop, c.permitted &= ~drop, c.inheritable &= ~drop;
        syscall(SYS_capset, &h, d);
    }
    ZN_fuzz_sandbox = TRUE;
}

const char *fz_program_path(const uint8_t *data, size_t size)
{
    S_once();
    if (S_memfd < 0) {
        S_memfd = memfd_create("fuzz-program", MFD_CLOEXEC);
        if (S_memfd < 0)
            abort();
        snprintf(S_memfd_path, sizeof S_memfd_path, "/proc/self/fd/%d", S_memfd);
    }
    if (ftruncate(S_memfd, 0) != 0 || (size && pwrite(S_memfd, data, size, 0) != (ssize_t)size))
        abort();
    return S_memfd_path;
}

int fz_interp(int argc, const char *const *args, bool run, const fz_bounds &b)
{
    S_once();
    S_stack_base = (char *)__builtin_frame_address(0);

    // argv as a program's: one block, as the process title code expects
    static char *argv[64];
    static char block[1 << 16];
    if (argc > 62)
        argc = 62;
    size_t used = 0;
    int n = 0;
    const char *const name = "zarn";
    for (int i = -1; i < argc; i++) {
        const char *a = i < 0 ? name : args[i];
        const size_t l = strlen(a) + 1;
        if (used + l > sizeof block)
            break;
        memcpy(block + used, a, l);
        argv[n++] = block + used;
        used += l;
    }
    argv[n] = NULL;
    static char *envp[] = { NULL };

    ZarnInterpreter *const my_zarn = zarn_alloc();
    zarn_construct(my_zarn);
    ZN_zarn_destruct_level = 2;
    if (run)
        ZN_exit_flags |= EXIT_FLAG_DESTRUCT_END;
    ZN_do_undump = FALSE;
    ZN_runops = S_runops;
    Newxz(ZN_op_mask, MAXO, char);
    for (const char *t : S_trapped)
        for (int o = 0; o < MAXO; o++)
            if (!strcmp(ZN_op_name[o], t))
                ZN_op_mask[o] = 1;

    S_ops_left = b.ops;
    S_cpu_start(b.cpu_ms);
    // one pattern match is one op: its own bound, for the whole input
    ZN_fuzz_match_steps = b.match_steps;
    S_one_alloc = b.one_alloc;
    ZN_fuzz_alloc_max = b.one_alloc;
    ZN_fuzz_alloc_left = b.all_allocs;
    ZN_fuzz_alloc_over = FALSE;

    const int rc = zarn_parse(my_zarn, S_xsinit, n, argv, envp);
    if (!rc && run)
        (void)zarn_run(my_zarn);
    // END blocks and destructors get a budget of their own
    S_ops_left = b.ops;
    S_cpu_start(b.cpu_ms);
    ZN_fuzz_alloc_over = FALSE;
    ZN_fuzz_alloc_left = b.all_allocs;
    (void)zarn_destruct(my_zarn);
    // every parse's record must have been popped by its own scope: one
    // left behind is read by the next interpreter's first parse
    if (ZN_parser) {
        fputs("parser state outlived its interpreter\n", stderr);
        abort();
    }
    zarn_free(my_zarn);
    ZN_fuzz_alloc_max = ZN_fuzz_alloc_left = MEM_SIZE_MAX;
    ZN_fuzz_match_steps = 0;
    S_stack_base = NULL;

    for (int s = 1; s < NSIG; s++)
        if (s != SIGKILL && s != SIGSTOP)
            sigaction(s, &S_saved_sig[s], NULL);
    for (int fd = 0; fd < 3; fd++)
        if (S_saved_fd[fd] >= 0)
            dup2(S_saved_fd[fd], fd);
    return rc;
}

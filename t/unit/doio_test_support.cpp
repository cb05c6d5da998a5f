#include "doio_test_support.h"
#include "test_foundation_support.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

std::string dt_last_die;
extern "C" I32 ZN_maxsysfd;

static COP dt_cop;
static SV *dt_pad[4];

extern "C" {

// A die is caught by the innermost jump environment, as by an eval.
__attribute__((weak)) OP *Zarn_die_where(SV *msv)
{
    dt_last_die = msv ? SvPV_nolen(msv) : "(object)";
    JMPENV_JUMP(3);
    return NULL;
}

// Piped opens, as the process services will provide them: the child runs
// the command; a failed exec reports its errno through a second pipe.
__attribute__((weak)) ZarnIO *Zarn_my_popen_list(const char *mode, int n, SV **args);

static ZarnIO *dt_popen_common(const char *cmd, const char *mode, int n, SV **args)
{
    int p[2], rep[2];
    const bool reading = *mode == 'r';
    if (pipe(p) < 0)
        return NULL;
    if (pipe(rep) < 0) {
        close(p[0]);
        close(p[1]);
        return NULL;
    }
    fcntl(rep[1], F_SETFD, FD_CLOEXEC);
    fflush(stdout);
    Zarn_ZarnIO_flush(Zarn_ZarnIO_stdout());
    const pid_t pid = fork();
    if (pid < 0)
        return NULL;
    if (pid == 0) {
        close(rep[0]);
        const int mine = reading ? p[1] : p[0];
        const int std = reading ? 1 : 0;
        close(reading ? p[0] : p[1]);
        if (mine != std) {
            dup2(mine, std);
            close(mine);
        }
        if (cmd && strcmp(cmd, "-") == 0) {
            close(rep[1]);
            ZN_forkprocess = 0;
            return NULL;
        }
        if (cmd)
            Zarn_do_exec3(cmd, rep[1], 1);
        else
            Zarn_do_aexec5(NULL, args - 1, args + n - 1, rep[1], 1);
        _exit(1);
    }
    close(rep[1]);
    close(reading ? p[1] : p[0]);
    const int fd = reading ? p[0] : p[1];
    int e = 0;
    ssize_t got;
    do
        got = read(rep[0], &e, sizeof e);
    while (got < 0 && errno == EINTR);
    close(rep[0]);
    if (got == (ssize_t)sizeof e) {
        close(fd);
        waitpid(pid, NULL, 0);
        errno = e;
        return NULL;
    }
    if (ZN_fdpid)
        Zarn_sv_setiv(*Zarn_av_fetch(ZN_fdpid, fd, TRUE), (IV)pid);
    ZN_forkprocess = pid;
    return ZarnIO_fdopen(fd, mode);
}

__attribute__((weak)) ZarnIO *Zarn_my_popen(const char *cmd, const char *mode)
{
    return dt_popen_common(cmd, mode, 0, NULL);
}

__attribute__((weak)) ZarnIO *Zarn_my_popen_list(const char *mode, int n, SV **args)
{
    return dt_popen_common(NULL, mode, n, args);
}

__attribute__((weak)) I32 Zarn_my_pclose(ZarnIO *f)
{
    const int fd = Zarn_ZarnIO_fileno(f);
    pid_t pid = 0;
    if (ZN_fdpid && fd >= 0) {
        SV **svp = Zarn_av_fetch(ZN_fdpid, fd, FALSE);
        if (svp && SvIOK(*svp)) {
            pid = (pid_t)SvIVX(*svp);
            Zarn_sv_setiv(*svp, 0);
        }
    }
    Zarn_ZarnIO_close(f);
    if (!pid)
        return -1;
    int status;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    return status;
}

}

void dt_boot()
{
    static bool done;
    if (done)
        return;
    done = true;
    zn_boot();
    dt_cop.cop_stash = ZN_defstash;
    ZN_curcop = &dt_cop;
    Zarn_hv_name_set(ZN_defstash, "main", 4, 0);
    GV *mgv = Zarn_gv_fetchpvn_flags("main::", 6, GV_ADD | GV_NOTQUAL, SVt_PVHV);
    SvREFCNT_dec(GvHV(mgv));
    GvHV(mgv) = (HV *)SvREFCNT_inc(ZN_defstash);
    ZN_curstash = ZN_defstash;

    GV *filegv = Zarn_gv_fetchpvn_flags("_<-e", 4, GV_ADD | GV_NOTQUAL, SVt_PV);
    Zarn_sv_setpvn(GvSVn(filegv), "-e", 2);
    dt_cop.cop_stash = ZN_defstash;
    dt_cop.cop_warnings = pWARN_ALL;
    CopFILEGV_set(&dt_cop, filegv);
    CopLINE_set(&dt_cop, 1);
    ZN_curcop = &dt_cop;

    ZN_maxsysfd = 2;
    ZN_fdpid = Zarn_newAV();
    ZN_rs = Zarn_newSVpvn("\n", 1);
    ZN_errgv = Zarn_gv_fetchpvn_flags("@", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    ZN_ofsgv = Zarn_gv_fetchpvn_flags(",", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    ZN_argvgv = Zarn_gv_fetchpvn_flags("ARGV", 4, GV_ADD | GV_NOTQUAL, SVt_PVAV);
    IoFLAGS(GvIOn(ZN_argvgv)) |= IOf_ARGV | IOf_START;

    struct { const char *name; ZarnIO *(*f)(void); char type; GV **slot; } std_[] = {
        { "STDIN", Zarn_ZarnIO_stdin, '<', &ZN_stdingv },
        { "STDOUT", Zarn_ZarnIO_stdout, '>', NULL },
        { "STDERR", Zarn_ZarnIO_stderr, '>', &ZN_stderrgv },
    };
    for (auto &s : std_) {
        GV *gv = Zarn_gv_fetchpvn_flags(s.name, strlen(s.name), GV_ADD | GV_NOTQUAL, SVt_PVIO);
        IO *io = GvIOn(gv);
        IoIFP(io) = s.f();
        if (s.type == '>')
            IoOFP(io) = IoIFP(io);
        IoTYPE(io) = s.type;
        if (s.slot)
            *s.slot = gv;
        else
            Zarn_setdefout(gv);
    }
    for (auto &p : dt_pad)
        p = Zarn_newSV(0);
    ZN_curpad = dt_pad;
}

void dt_warnings(bool on)
{
    dt_cop.cop_warnings = on ? pWARN_ALL : pWARN_STD;
}

std::string dt_stderr_of(const std::function<void()> &fn)
{
    Zarn_ZarnIO_flush(Zarn_ZarnIO_stderr());
    fflush(stderr);
    FILE *tmp = tmpfile();
    const int saved = dup(2);
    dup2(fileno(tmp), 2);
    dt_dies(fn);
    Zarn_ZarnIO_flush(Zarn_ZarnIO_stderr());
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    rewind(tmp);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, tmp)) > 0)
        out.append(buf, n);
    fclose(tmp);
    return out;
}

bool dt_dies(const std::function<void()> &fn)
{
    dt_last_die.clear();
    const I32 oldscope = ZN_savestack_ix;
    const int r = zn_catch([&] { fn(); });
    LEAVE_SCOPE(oldscope);
    return r != 0;
}

std::string dt_tmpname(const char *tag)
{
    static int n;
    char buf[256];
    snprintf(buf, sizeof buf, "/tmp/doio-test-%d-%s-%d", (int)getpid(), tag, n++);
    return buf;
}

void dt_write_file(const std::string &name, const std::string &content)
{
    std::ofstream f(name, std::ios::binary);
    f << content;
}

std::string dt_read_file(const std::string &name)
{
    std::ifstream f(name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

GV *dt_gv(const char *name)
{
    return Zarn_gv_fetchpvn_flags(name, strlen(name), GV_ADD | GV_NOTQUAL, SVt_PVIO);
}

// The functions themselves, not the table: a unit test links only the
// archive members it names, and the table alone would take the stand-ins.
static Zarn_ppaddr_t S_fn(I32 type)
{
    switch (type) {
    case OP_READLINE: return Zarn_pp_readline;
    case OP_PRINT: case OP_SAY: return Zarn_pp_print;
    case OP_PRTF: return Zarn_pp_prtf;
    case OP_OPEN: return Zarn_pp_open;
    case OP_CLOSE: return Zarn_pp_close;
    case OP_SELECT: return Zarn_pp_select;
    case OP_SSELECT: return Zarn_pp_sselect;
    case OP_GETC: return Zarn_pp_getc;
    case OP_EOF: return Zarn_pp_eof;
    case OP_WARN: return Zarn_pp_warn;
    case OP_DIE: return Zarn_pp_die;
    case OP_FILENO: return Zarn_pp_fileno;
    case OP_BINMODE: return Zarn_pp_binmode;
    case OP_PIPE_OP: return Zarn_pp_pipe_op;
    case OP_UMASK: return Zarn_pp_umask;
    default: return ZN_ppaddr[type];
    }
}

std::vector<SV *> dt_run(I32 type, U8 flags, U8 priv, const std::vector<SV *> &args, bool marked)
{
    static LISTOP op;
    memset(&op, 0, sizeof op);
    op.op_type = type;
    op.op_flags = flags;
    op.op_private = priv;
    op.op_targ = 1;
    SvREFCNT_dec(dt_pad[1]);
    dt_pad[1] = Zarn_newSV(0);
    SV **base = ZN_stack_sp;
    dSP;
    if (marked)
        PUSHMARK(sp);
    EXTEND(sp, (int)args.size());
    for (SV *a : args)
        PUSHs(a);
    PUTBACK;
    OP *const saved = ZN_op;
    ZN_op = (OP *)&op;
    S_fn(type)();
    ZN_op = saved;
    std::vector<SV *> out;
    for (SV **p = base + 1; p <= ZN_stack_sp; p++)
        out.push_back(*p);
    ZN_stack_sp = base;
    return out;
}

SV *dt_pv(const char *s)
{
    return Zarn_sv_2mortal(Zarn_newSVpvn(s, strlen(s)));
}

std::string dt_str(SV *sv)
{
    if (!SvOK(sv))
        return "<undef>";
    STRLEN len;
    const char *p = SvPV(sv, len);
    return std::string(p, len);
}

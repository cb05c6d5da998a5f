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
OP *Zarn_die_where(SV *msv)
{
    dt_last_die = msv ? SvPV_nolen(msv) : "(object)";
    JMPENV_JUMP(3);
    return NULL;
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
    ZN_ppaddr[type]();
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

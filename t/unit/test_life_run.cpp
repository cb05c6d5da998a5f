/* Whole programs run in-process: full destruction after real programs
 * leaves no head alive for the final sweep, and the call-in interface
 * (call_sv, eval_sv, eval_pv, require_pv) on subs written in the language.
 * Each case runs in a child of its own: one interpreter per process. */
#include <gtest/gtest.h>
#include "zarn.h"
#include "life_support.h"
#include <string>
#include <dirent.h>
#include <sys/wait.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::string g_out;  /* what the child reports back */
int g_fd = -1;

extern "C" void life_run_xs_init(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, "test_life_run");
}

/* runs fn in a child; returns what it appended to g_out, and its status */
template <class F> std::string in_child(F fn, int *status_out = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        g_out.clear();
        /* the report goes back however the child ends: a program's exit
         * leaves through exit() */
        g_fd = fds[1];
        atexit([] { (void)!write(g_fd, g_out.data(), g_out.size()); });
        exit(fn());
    }
    close(fds[1]);
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        got.append(buf, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (status_out)
        *status_out = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return got;
}

/* the argument vector of the interpreter booted last: it must live as
 * long as the interpreter, and goes when the next one is booted */
static char **g_argv;

static void free_argv(void)
{
    if (g_argv)
        for (char **a = g_argv; *a; a++)
            free(*a);
    free(g_argv);
    g_argv = nullptr;
}

/* builds an interpreter on argv and runs the parse phase */
int boot(std::initializer_list<const char *> args)
{
    free_argv();
    char **const argv = g_argv = (char **)calloc(args.size() + 1, sizeof(char *));
    int i = 0;
    for (const char *a : args)
        argv[i++] = strdup(a);
    ZarnInterpreter *const z = zarn_alloc();
    zarn_construct(z);
    ZN_exit_flags |= EXIT_FLAG_DESTRUCT_END;
    return zarn_parse(z, life_run_xs_init, (int)args.size(), argv, nullptr);
}

/* describes each head still alive before the final sweep */
void record_live_heads(void)
{
    for (SV *sva = ZN_sv_arenaroot; sva; sva = (SV *)SvANY(sva)) {
        const SV *const svend = &sva[SvREFCNT(sva)];
        for (SV *sv = sva + 1; sv < svend; ++sv) {
            if (SvTYPE(sv) == (svtype)SVTYPE_FREE || !SvREFCNT(sv))
                continue;
            if (sv == (SV *)ZN_fdpid || sv == (SV *)ZN_strtab)
                continue;
            /* the run-time stacks are swept on purpose */
            bool stack = false;
            for (STACKINFO *si = ZN_curstackinfo; si && !stack; si = si->si_prev)
                stack = sv == (SV *)si->si_stack;
            for (STACKINFO *si = ZN_curstackinfo; si && !stack; si = si->si_next)
                stack = sv == (SV *)si->si_stack;
            if (stack)
                continue;
            /* and so are the debugger's pad scalars */
            if (sv == ZN_debug_pad[0] || sv == ZN_debug_pad[1] || sv == ZN_debug_pad[2])
                continue;
            char line[200];
            snprintf(line, sizeof line, "type %d refcnt %lu flags %#lx", (int)SvTYPE(sv),
                     (unsigned long)SvREFCNT(sv), (unsigned long)SvFLAGS(sv));
            g_out += line;
            if (SvTYPE(sv) == SVt_PVGV && isGV_with_GP(sv))
                g_out += std::string(" gv ") + GvNAME(sv);
            else if (SvPOK(sv) && SvTYPE(sv) < SVt_PVAV)
                g_out += " pv \"" + std::string(SvPVX(sv), SvCUR(sv) > 40 ? 40 : SvCUR(sv)) + "\"";
            g_out += "\n";
        }
    }
}

/* runs code at full destruction; returns the heads left for the sweep */
std::string leftover_heads(const char *code)
{
    int status = 0;
    std::string got = in_child([code] {
        if (boot({"zarn", "-e", code}) == 0)
            zarn_run(ZN_curinterp);
        ZN_zarn_destruct_level = 2;
        ZN_destruct_presweep = record_live_heads;
        const int rc = zarn_destruct(ZN_curinterp);
        if (ZN_sv_count != 0)
            g_out += "sv_count " + std::to_string(ZN_sv_count) + "\n";
        return rc;
    }, &status);
    if (status != 0)
        got += "status " + std::to_string(status) + "\n";
    return got;
}

}  // namespace

/* Releasing the main stash must free the symbol table; what is still
 * alive afterwards was kept by a count nobody gives back. */
TEST(LifeRun, FullDestructionLeavesNothingForTheSweep)
{
    const std::string baseline = leftover_heads("1");
    EXPECT_EQ(baseline, "");
    static const char *const programs[] = {
        "my $x = 1; our @a = (1, 2); our %h = (a => 1); $a[7] = \\%h;",
        "sub f { return $_[0] + 1 } f(2); my $c = sub { my $y = shift; sub { $y } }; $c->(3)->();",
        "my $s = 'abc'; $s =~ s/b/B/; my @m = ('x1y2' =~ /(\\d)/g); my $r = qr/a(.)c/i; $s =~ $r;",
        "eval { die \"x\\n\" }; eval 'my $z = 2; $z'; eval 'syntax error (';",
        "package Obj; sub new { bless {}, shift } sub DESTROY { $_[0]{gone} = 1 } package main;"
        " my $o = Obj->new; { my $p = Obj->new; }",
        "local $_ = 'a'; my @s = sort { $b <=> $a } 3, 1, 2; my @m = map { $_ * 2 } grep { $_ } @s;",
        "my $t = sprintf('%s-%d', 'a', 3); my @w = split /,/, 'a,b,c'; my $j = join ':', @w;",
        "open my $fh, '<', '/dev/null'; my @l = <$fh>; close $fh; print STDOUT '';",
        "my %e = %ENV; my $k = keys %e; $ENV{LIFE_X} = 1; delete $ENV{LIFE_X};",
        "END { my $end = 'e' } BEGIN { my $beg = 'b' } INIT { 1 } CHECK { 1 }",
        "my %h; $h{x}{y}[2] = 3; my $cyc; $cyc = \\$cyc; undef $cyc; my @a = (1) x 50;",
        "$SIG{__WARN__} = sub { }; warn 'w'; $SIG{ALRM} = sub { }; $SIG{INT} = 'IGNORE';"
        " local $SIG{__DIE__} = sub { }; eval { die 'd' };",
        /* "our" names count their stash, which holds the subs whose pads
         * (or whose outside's pads) hold the names */
        "sub f { our $in_sub = 1 } f(); our $after_sub = 2;",
        "use strict; use warnings; require Carp; my %e; my $n = keys %e;",
        /* a sub's tree names its own glob: recursion, \&self, a dispatch
         * table in a package variable */
        "sub r { my $n = shift; r($n - 1) if $n } r(3); sub me { \\&me } me();"
        " our %d = (a => sub { $d{b}->() }, b => sub { 1 }); $d{a}->(); our $s; $s = sub { $s };",
        /* the loader's saved error and list of installed subs */
        "(my $t = $INC[-2]) =~ s{/lib/zarn5/5\\.12\\.2$}{/t/unit}; unshift @INC, $t; require VovoVuzoza;"
        " $LifeTest::VERSION = '3.08'; VovoVuzoza::bootstrap('LifeTest'); LifeTest::answer();"
        " VovoVuzoza::dl_load_file('/dev/null', 0) and die;",
        /* a dying handler leaves through the die, not the handler's clean-up */
        "$SIG{USR1} = sub { die \"u\\n\" }; eval { kill USR1 => $$; 1 };",
        /* @ISA elements' magic counts the array */
        "package A; sub f { 1 } package B; our @ISA = ('A'); package main; B->f; push @B::ISA, 'C';",
    };
    for (const char *code : programs)
        EXPECT_EQ(leftover_heads(code), baseline) << code;
}

namespace {

const char *const k_subs =
    "sub two { return (1, 2) }"
    " sub ctx { $main::ctx = wantarray ? 'list' : defined(wantarray) ? 'scalar' : 'void'; 'r' }"
    " sub dies { die \"boom\\n\" }"
    " sub args { return scalar(@_) . ':' . join(',', @_) }"
    " sub exits { exit 6 }"
    " package Cls; sub new { bless {}, shift } sub meth { 'meth ' . ref($_[0]) . ' ' . $_[1] }";

std::string str_of(SV *sv)
{
    if (!sv || !SvOK(sv))
        return "undef";
    STRLEN len;
    const char *const p = SvPV(sv, len);
    return std::string(p, len);
}

/* an object of the class, made by its constructor */
SV *new_object(const char *cls)
{
    dSP;
    PUSHMARK(SP);
    XPUSHs(Zarn_sv_2mortal(Zarn_newSVpv(cls, 0)));
    PUTBACK;
    Zarn_call_method("new", G_SCALAR);
    SPAGAIN;
    SV *const obj = Zarn_sv_mortalcopy(POPs);
    PUTBACK;
    return obj;
}

/* calls a sub (or a method on the invocant given) with string arguments;
 * returns "count:results" */
std::string call(const char *name, I32 flags, std::vector<const char *> args = {},
                 SV *invocant = nullptr)
{
    ENTER;
    SAVETMPS;
    dSP;
    PUSHMARK(SP);
    if (invocant)
        XPUSHs(invocant);
    for (const char *a : args)
        XPUSHs(Zarn_sv_2mortal(Zarn_newSVpv(a, 0)));
    PUTBACK;
    const I32 n = invocant ? Zarn_call_method(name, flags) : Zarn_call_pv(name, flags);
    SPAGAIN;
    std::string r = std::to_string(n) + ":";
    for (I32 i = n - 1; i >= 0; i--)
        r += (i == n - 1 ? "" : ",") + str_of(sp[-i]);
    sp -= n;
    PUTBACK;
    FREETMPS;
    LEAVE;
    return r;
}

std::string errsv() { return str_of(GvSV(ZN_errgv)); }

/* the argument is evaluated first, then $@ is read */
std::string with_err(const std::string &r) { return r + " $@=" + errsv(); }

}  // namespace

/* The call-in interface on subs written in the language: contexts,
 * discarding, borrowed @_, trapped dies with and without keeping $@,
 * methods, string evals and require. */
TEST(LifeRun, CallInOnLanguageSubs)
{
    int status = 0;
    std::string got = in_child([] {
        if (boot({"zarn", "-e", k_subs}) != 0 || zarn_run(ZN_curinterp) != 0)
            return 1;
        auto line = [](const std::string &k, const std::string &v) { g_out += k + "=" + v + "\n"; };
        line("list", call("two", G_ARRAY));
        line("scalar", call("two", G_SCALAR));
        line("void", call("two", G_VOID));
        line("discard", call("two", G_ARRAY | G_DISCARD));
        call("ctx", G_VOID);
        line("ctx void", str_of(Zarn_get_sv("main::ctx", 0)));
        call("ctx", G_SCALAR);
        line("ctx scalar", str_of(Zarn_get_sv("main::ctx", 0)));
        call("ctx", G_ARRAY | G_DISCARD);
        line("ctx list", str_of(Zarn_get_sv("main::ctx", 0)));
        line("args", call("args", G_SCALAR, {"a", "b"}));
        line("noargs", call("args", G_SCALAR | G_NOARGS));
        line("method", call("meth", G_SCALAR, {"x"}, new_object("Cls")));
        {
            /* call_sv itself with G_METHOD: the value is the method's name */
            SV *const obj = new_object("Cls");
            dSP;
            PUSHMARK(SP);
            XPUSHs(obj);
            XPUSHs(Zarn_sv_2mortal(Zarn_newSVpv("y", 0)));
            PUTBACK;
            const I32 n = Zarn_call_sv(Zarn_sv_2mortal(Zarn_newSVpv("meth", 0)),
                                       G_METHOD | G_SCALAR | G_NODEBUG);
            SPAGAIN;
            line("call_sv method", std::to_string(n) + ":" + str_of(sp[0]));
            sp -= n;
            PUTBACK;
        }

        line("eval scalar", with_err(call("dies", G_SCALAR | G_EVAL)));
        line("eval list", with_err(call("dies", G_ARRAY | G_EVAL)));
        line("eval ok clears", with_err(call("two", G_SCALAR | G_EVAL)));
        call("dies", G_EVAL | G_DISCARD);
        line("eval discard", errsv());
        Zarn_sv_setpv(GvSV(ZN_errgv), "old");
        line("keeperr", with_err(call("dies", G_SCALAR | G_EVAL | G_KEEPERR)));
        line("undefined", with_err(call("no_such", G_SCALAR | G_EVAL)));

        line("eval_pv", str_of(Zarn_eval_pv("6 * 7", FALSE)));
        line("eval_pv dies", with_err(str_of(Zarn_eval_pv("die \"bad\\n\"", FALSE))));
        line("eval_pv ok clears", with_err(str_of(Zarn_eval_pv("'fine'", FALSE))));
        {
            dSP;
            PUSHMARK(SP);
            PUTBACK;
            SV *const code = Zarn_sv_2mortal(Zarn_newSVpv("(1, 2, 3)", 0));
            const I32 n = Zarn_eval_sv(code, G_ARRAY);
            SPAGAIN;
            line("eval_sv list", std::to_string(n) + ":" + str_of(sp[0]));
            sp -= n;
            PUTBACK;
        }
        {
            dSP;
            PUSHMARK(SP);
            PUTBACK;
            SV *const code = Zarn_sv_2mortal(Zarn_newSVpv("die 'x'", 0));
            const I32 n = Zarn_eval_sv(code, G_SCALAR | G_DISCARD);
            line("eval_sv discard", std::to_string(n) + " " + errsv().substr(0, 10));
        }
        Zarn_require_pv("strict.zm");
        line("require", errsv() + "|" + (Zarn_hv_fetch(GvHVn(ZN_incgv), "strict.zm", 9, 0) ? "in %INC" : "missing"));
        Zarn_require_pv("No/Such.zm");
        line("require missing", errsv().substr(0, 37));
        fflush(stdout);
        /* an exit inside a called sub is not trapped by G_EVAL */
        call("exits", G_SCALAR | G_EVAL);
        line("exit", "not taken");
        return 0;
    }, &status);
    EXPECT_EQ(got,
              "list=2:1,2\n"
              "scalar=1:2\n"
              "void=0:\n"
              "discard=0:\n"
              "ctx void=void\n"
              "ctx scalar=scalar\n"
              "ctx list=list\n"
              "args=1:2:a,b\n"
              "noargs=1:0:\n"
              "method=1:meth Cls x\n"
              "call_sv method=1:meth Cls y\n"
              "eval scalar=1:undef $@=boom\n\n"
              "eval list=0: $@=boom\n\n"
              "eval ok clears=1:2 $@=\n"
              "eval discard=boom\n\n"
              "keeperr=1:undef $@=old\t(in cleanup) boom\n\n"
              "undefined=1:undef $@=Undefined subroutine &main::no_such called.\n\n"
              "eval_pv=42\n"
              "eval_pv dies=undef $@=bad\n\n"
              "eval_pv ok clears=fine $@=\n"
              "eval_sv list=3:3\n"
              "eval_sv discard=0 x at (eval\n"
              "require=|in %INC\n"
              "require missing=Can't locate No/Such.zm in @INC (@INC\n");
    EXPECT_EQ(status, 6);
}

/* eval_pv asked to croak takes the process down like an uncaught die */
TEST(LifeRun, EvalPvCroaksOnError)
{
    int status = 0;
    const std::string got = in_child([] {
        if (boot({"zarn", "-e", "1"}) != 0)
            return 1;
        (void)Zarn_eval_pv("die \"fatal\\n\"", TRUE);
        g_out += "survived";
        return 0;
    }, &status);
    EXPECT_EQ(got, "");
    EXPECT_EQ(status, 255);
}

/* Code that does not compile: eval_pv leaves the message in $@ (and, asked
 * to, croaks with it) rather than returning as if it had run */
TEST(LifeRun, EvalPvCompileError)
{
    int status = 0;
    const std::string got = in_child([] {
        if (boot({"zarn", "-e", "1"}) != 0)
            return 1;
        SV *const r = Zarn_eval_pv("1 +* ;", FALSE);
        g_out += (SvOK(r) ? "defined" : "undef") + std::string(" ") + errsv().substr(0, 12) + "|";
        dSP;
        PUSHMARK(SP);
        PUTBACK;
        (void)Zarn_eval_sv(Zarn_sv_2mortal(Zarn_newSVpv("sub {", 0)), G_SCALAR | G_DISCARD);
        g_out += errsv().substr(0, 12) + "|";
        (void)Zarn_eval_pv("1 +* ;", TRUE);
        g_out += "survived";
        return 0;
    }, &status);
    EXPECT_EQ(got, "undef syntax error|Missing righ|");
    EXPECT_EQ(status, 255);
}

/* The misused-handle warning in the forms a script cannot reach: no
 * name, and an operation with no description. */
TEST(LifeRun, ReportEvilFhWithoutName)
{
    const std::string got = in_child([] {
        if (boot({"zarn", "-w", "-e", "1"}) != 0)
            return 1;
        GV *const gv = Zarn_gv_fetchpvn_flags("main::DH", 8, GV_ADD, SVt_PVIO);
        IO *const io = GvIOn(gv);
        DIR *const dir = opendir("/");
        IoDIRP(io) = dir;
        g_out += life_capture_stderr([&] {
            Zarn_report_evil_fh(gv, io, OP_PRINT);   /* named, on a dirhandle */
            Zarn_report_evil_fh(NULL, NULL, OP_PRINT);
            Zarn_report_evil_fh(NULL, NULL, -1);
            Zarn_report_evil_fh(NULL, NULL, -2);
            Zarn_report_evil_fh(gv, io, -3);         /* no description */
            IoFLAGS(io) |= IOf_FAKE_DIRP;            /* not ours: no hint */
            Zarn_report_evil_fh(gv, io, OP_PRINT);
            IoTYPE(io) = IoTYPE_SOCKET;
            Zarn_report_evil_fh(gv, io, OP_FTSIZE);
        });
        IoDIRP(io) = NULL;
        closedir(dir);
        return 0;
    });
    EXPECT_EQ(got,
              "print() on unopened filehandle DH.\n"
              "\t(Are you trying to call print() on dirhandle DH?)\n"
              "print() on unopened filehandle.\n"
              "Filehandle opened only for input.\n"
              "Filehandle opened only for output.\n"
              "() on unopened filehandle DH.\n"
              "\t(Are you trying to call () on dirhandle DH?)\n"
              "print() on unopened filehandle DH.\n"
              "-s on unopened socket DH.\n");
}

/* A second interpreter of the process starts as the first did: it finds
 * the case tables (what they need is registered per interpreter), and the
 * line-break characters of formats are the defaults again, not a pointer
 * into a value the first one freed. */
TEST(LifeRun, SecondInterpreterStartsFresh)
{
    static const char *const program =
        "my $c = \"\\x{100}\"; $main::r = lc($c) eq \"\\x{101}\" ? 'ok' : 'no';"
        " $main::r .= ' ' . formline('^<<<<', my $t = 'ab cd-ef') . \" $^A\";"
        " $: = 'x' x 64;";
    int status = 0;
    const std::string got = in_child([] {
        for (int round = 0; round < 2; round++) {
            if (boot({"zarn", "-e", program}) == 0)
                zarn_run(ZN_curinterp);
            g_out += str_of(Zarn_get_sv("main::r", 0)) + "\n";
            ZN_zarn_destruct_level = 2;
            zarn_destruct(ZN_curinterp);
            zarn_free(ZN_curinterp);
        }
        return 0;
    }, &status);
    EXPECT_EQ(got, "ok 1 ab\nok 1 ab\n");
    EXPECT_EQ(status, 0);
}

/* An interpreter must not hand one of its parse records to the next
 * interpreter's first parse as the enclosing one: the record's filter
 * list goes with the first interpreter's values.  A program whose string
 * eval dies while compiling, inside a warning handler the compiler of the
 * program calls, once left its record so; an interpreter torn down with
 * a parse's scope still open (a jump crossed it) does the same. */
TEST(LifeRun, NextInterpreterDoesNotInheritAParse)
{
    static const char *const dying_in_handler =
        "BEGIN { $SIG{__WARN__} = sub { eval q{BEGIN { die qq{x\\n} }} } }"
        " use warnings; my $x; my $x; $main::r = 'ran';";
    for (int open_scope = 0; open_scope < 2; open_scope++) {
        int status = 0;
        const std::string got = in_child([open_scope] {
            /* the first one's status is in what it leaves in $main::r */
            if (boot({"zarn", "-e", open_scope ? "1" : dying_in_handler}) == 0)
                zarn_run(ZN_curinterp);
            g_out += str_of(Zarn_get_sv("main::r", 0)) + "\n";
            ZN_zarn_destruct_level = 2;
            if (open_scope) {
                ENTER;
                Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpvn("2;", 2)), NULL, FALSE);
#ifdef __SANITIZE_ADDRESS__
                __lsan_ignore_object(ZN_parser);    /* lost with the save on purpose */
#endif
                /* destruction leaves one scope: the record's stays unpopped */
                ENTER;
            }
            zarn_destruct(ZN_curinterp);
            zarn_free(ZN_curinterp);
            if (boot({"zarn", "-e", "1"}) != 0)
                return 3;
            g_out += str_of(Zarn_eval_pv("6 * 7", TRUE)) + "\n";
            if (zarn_run(ZN_curinterp) != 0)
                return 4;
            g_out += str_of(Zarn_eval_pv("eval q{ 2 + 3 }", TRUE)) + "\n";
            ZN_zarn_destruct_level = 2;
            zarn_destruct(ZN_curinterp);
            zarn_free(ZN_curinterp);
            return 0;
        }, &status);
        EXPECT_EQ(got, open_scope ? "undef\n42\n5\n" : "ran\n42\n5\n") << open_scope;
        EXPECT_EQ(status, 0) << open_scope;
    }
}

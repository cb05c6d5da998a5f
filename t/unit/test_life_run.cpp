/* Whole programs run in-process: full destruction after real programs
 * leaves no head alive for the final sweep, and the call-in interface
 * (call_sv, eval_sv, eval_pv, require_pv) on subs written in the language.
 * Each case runs in a child of its own: one interpreter per process. */
#include <gtest/gtest.h>
#include "zarn.h"
#include <algorithm>
#include <string>
#include <sys/wait.h>

namespace {

std::string g_out;  /* what the child reports back */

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
        const int rc = fn();
        (void)!write(fds[1], g_out.data(), g_out.size());
        close(fds[1]);
        _exit(rc);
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

/* builds an interpreter on argv and runs the parse phase */
int boot(std::initializer_list<const char *> args)
{
    char **const argv = (char **)calloc(args.size() + 1, sizeof(char *));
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
 * alive afterwards was kept by a count nobody gives back.  The empty
 * program sets the baseline: @IO::File::ISA, whose elements' magic holds
 * the array itself. */
TEST(LifeRun, FullDestructionLeavesNothingForTheSweep)
{
    const std::string baseline = leftover_heads("1");
    EXPECT_EQ(std::count(baseline.begin(), baseline.end(), '\n'), 4) << baseline;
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
    };
    for (const char *code : programs)
        EXPECT_EQ(leftover_heads(code), baseline) << code;
}

// Arbitrary bytes as a Storable image: read from a string (mretrieve) or,
// built with -DFUZZ_STORABLE_HANDLE, through a handle (pretrieve, on a
// file the input is written to).  Any outcome but a crash, a sanitizer
// report or a large allocation is fine; errors are caught as an eval
// catches them.
#include <stddef.h>
#include <stdint.h>

// the reader's own sources, so that the target needs no loadable module
#include "../../dist/Storable/Storable.cpp"

static CV *S_run;
static CV *S_clean;
static bool S_debug;

// Names of classes in an image create packages (at any depth of the
// symbol table); the program sweeps the new ones away now and then so
// that they do not pile up over a run.
static const char S_program[] =
    "no overloading; our %keep;"
    "sub fz_walk { my ($name, $del) = @_; no strict 'refs'; my $st = \\%{$name};"
    "  for my $k (keys %$st) { next unless $k =~ /::\\z/ && $k ne 'main::'; my $full = $name . $k;"
    "    if ($del && !$keep{$full}) { delete $st->{$k}; next } $keep{$full} = 1 unless $del;"
    "    fz_walk($full, $del) } }"
    "fz_walk('main::', 0);"
    // a thawed cycle would live on: empty everything the result reaches
    "sub fz_break { my @todo = @_; my %seen;"
    "  while (@todo) { my $v = pop @todo; next unless ref $v; next if $seen{0 + $v}++;"
    "    my ($t) = \"$v\" =~ /(ARRAY|HASH|SCALAR|REF|CODE|GLOB|LVALUE)\\(/ or next;"
    "    eval { if ($t eq 'ARRAY') { push @todo, @$v; @$v = () } elsif ($t eq 'HASH') { push @todo, values %$v; %$v = () }"
    "      elsif ($t eq 'SCALAR' || $t eq 'REF') { push @todo, $$v; undef $$v } } } }"
    "sub fz_mem { fz_break(Storable::mretrieve($_[0])) }"
    "sub fz_handle { my $f = '/tmp/fuzz_storable.' . $$; open my $o, '>', $f or die; binmode $o;"
    "  print $o $_[0]; close $o; open my $fh, '<', $f or die; binmode $fh; fz_break(Storable::pretrieve($fh)) }"
    "sub fz_clean { fz_walk('main::', 1) }";

// the loader, as the interpreter program registers it: classes named in
// an image may load modules with native halves
static void S_xs_init(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, __FILE__);
}

static void S_setup()
{
    static char *args[] = {(char *)"zarn", (char *)"-e", (char *)S_program, NULL};
    static char *env[] = {NULL};
    ZarnInterpreter *const z = zarn_alloc();
    zarn_construct(z);
    if (zarn_parse(z, S_xs_init, 3, args, env) || zarn_run(z))
        abort();
    CV *const boot = Zarn_newXS("Storable::bootstrap", boot_Storable, __FILE__);
    dSP;
    PUSHMARK(sp);
    XPUSHs(Zarn_sv_2mortal(newSVpvs("Storable")));
    PUTBACK;
    Zarn_call_sv((SV *)boot, G_DISCARD | G_EVAL);
#ifdef FUZZ_STORABLE_HANDLE
    S_run = Zarn_get_cv("main::fz_handle", 0);
#else
    S_run = Zarn_get_cv("main::fz_mem", 0);
#endif
    S_clean = Zarn_get_cv("main::fz_clean", 0);
    if (!S_run || !S_clean)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        // FUZZ_STORABLE_DEBUG=1 shows each input's error when replaying;
        // read before the interpreter takes over the environment
        S_debug = getenv("FUZZ_STORABLE_DEBUG") != NULL;
        S_setup();
        ready = true;
    }
    static unsigned runs;
    ENTER;
    SAVETMPS;
    {
        SV *const in = Zarn_sv_2mortal(Zarn_newSVpvn((const char *)data, size));
#ifdef FUZZ_STORABLE_HANDLE
        // past the magic, so that mutations reach the body; inputs that
        // start with a 'z' test the magic themselves
        if (size && data[0] != 'z')
            Zarn_sv_insert(in, 0, 0, "zst0", 4);
#endif
        dSP;
        PUSHMARK(sp);
        XPUSHs(in);
        PUTBACK;
        Zarn_call_sv((SV *)S_run, G_DISCARD | G_EVAL);
        if (S_debug)
            dprintf(2, "error: %s\n", SvPV_nolen(GvSVn(ZN_errgv)));
    }
    FREETMPS;
    LEAVE;
    if (++runs % 32 == 0) {
        dSP;
        PUSHMARK(sp);
        PUTBACK;
        Zarn_call_sv((SV *)S_clean, G_DISCARD | G_EVAL | G_NOARGS);
    }
    return 0;
}

/* zarn_parse.cpp: the parse phase (arguments, symbols every program sees,
 * the program source, the built-in native functions, the compile), the
 * command-line switches and the module search path.
 */
#include "zarn.h"
#include <unistd.h>
#include "op_int.h"
#include <fcntl.h>
#include <sys/stat.h>

// Turns a command line into a compiled program that is ready to run. zarn_parse sets up process
// state and a jump frame, then S_parse_body creates the symbol tables, reads the switches, fills
// @INC, opens the source and runs the compiler. Results travel mostly through the ZN_ globals: a
// switch sets a flag or queues text, and a later step reads it. The order matters, since taint
// mode must be known before the environment adds to @INC, and $^X must exist before the library
// directories are worked out. A croak or exit jumps back to zarn_parse, which turns it into a
// return value.
ZN_START_EXTERN_C

int ZN_origargc;
char **ZN_origargv;
// Bytes covered by the argument strings that lie back to back from argv[0], counting the last
// terminator; zarn_parse measures it.
STRLEN ZN_origalen;
char **ZN_origenviron;
char *ZN_origfilename;
// Text of the -e and -E switches, with a newline added for each. Non-NULL also means that there is
// no script file. S_parse_body frees and clears it after the compile.
SV *ZN_e_script;
bool ZN_minus_c, ZN_minus_n, ZN_minus_p, ZN_minus_l, ZN_minus_a, ZN_minus_F, ZN_minus_E;
bool ZN_doswitches, ZN_doextract;
char *ZN_splitstr;
char *ZN_inplace;
// Statements queued by -M, -m and -V in the order of the switches. The array owns the strings.
AV *ZN_preambleav;
SV *ZN_ors_sv;
time_t ZN_basetime;
GV *ZN_incgv, *ZN_stdingv, *ZN_ofsgv;
SV *ZN_subname;
bool ZN_rehash_seed_set;
HV *ZN_globalstash;
HV *ZN_isarev;
GV *ZN_replgv;
SV *ZN_statname, *ZN_toptarget, *ZN_bodytarget, *ZN_formtarget;
SV *ZN_curstname;
GV *ZN_DBgv, *ZN_DBline, *ZN_DBsub;
SV *ZN_DBsingle, *ZN_DBtrace, *ZN_DBsignal;
AV *ZN_dbargs;
CV *ZN_DBcv;
// Non-zero once -d has set up the debugger.
U32 ZN_zarndb;
GV *ZN_envgv;
SV *ZN_patchlevel;

// The leading ".../" stands for the directory of the running executable and is resolved by
// S_incpush. Site directories come before the core ones, and the architecture directory before its
// parent, which is the order of the search.
static const char *const S_inc_dirs[] = {
    ".../../lib/zarn5/site_zarn/5.12.2/sun4-solaris",
    ".../../lib/zarn5/site_zarn/5.12.2",
    ".../../lib/zarn5/5.12.2/sun4-solaris",
    ".../../lib/zarn5/5.12.2",
};

/* ---- set-id refusals, $^X ---- */

static void S_forbid_setid(char flag, bool suidscript)
{
    char buf[40];
    // A zero flag keeps this wording. Otherwise the message names the switch: 'e' gives "No -e
    // allowed while running setuid".
    const char *message = "program input from stdin";
    if (flag) {
        buf[0] = '-';
        buf[1] = flag;
        buf[2] = '\0';
        message = buf;
    }
    if (ZN_euid != ZN_uid)
        Zarn_croak("No %s allowed while running setuid", message);
    if (ZN_egid != ZN_gid)
        Zarn_croak("No %s allowed while running setgid", message);
    if (suidscript)
        Zarn_croak("No %s allowed with (suid) fdscript", message);
}

/* ZARN5DB names the debugger's code; an inherited value is program text
 * from outside, which taint mode does not run (only what -d:Mod set) */
bool ZN_zarndb_from_switch;

// Callers raise ZN_tainted around this call, so the text copied from argv[0] is stored as tainted.
// S_incpush reads the value later to place the relocatable directories.
static void S_set_caret_X(void)
{
    GV *const tmpgv = Zarn_gv_fetchpvn_flags("\030", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    if (tmpgv)
        Zarn_sv_setpv(GvSVn(tmpgv), ZN_origargv && ZN_origargv[0] ? ZN_origargv[0] : "");
}

/* ---- module search path ---- */

static void S_incpush_if_exists(AV *av, SV *dir, SV *stem, SV **fresh)
{
    struct stat tmpstatbuf;
    if (stat(SvPVX_const(dir), &tmpstatbuf) >= 0 && S_ISDIR(tmpstatbuf.st_mode)) {
        // The array takes over this reference, so the caller must go on with the new copy of stem
        // in *fresh, not with dir.
        Zarn_av_push(av, dir);
        *fresh = Zarn_newSVsv(stem);
    } else {
        // dir is stem plus a suffix, so cutting it to stem's length makes it usable for the next
        // try: with stem "/x", "/x/5.12.2" becomes "/x" again.
        SvCUR_set(dir, SvCUR(stem));
        SvPVX(dir)[SvCUR(dir)] = '\0';
    }
}

// Adds one directory to @INC, with those of its version and architecture subdirectories that exist
// on disk placed ahead of it. The base directory is added without a test for existence. A len of 0
// means that dir is measured here; a NULL or empty dir adds nothing.
static void S_incpush(const char *dir, STRLEN len, U32 flags)
{
    const U8 using_sub_dirs = (flags & (INC_VERSIONED_SUBDIRS | INC_ARCH_SUBDIR | INC_OLD_VERSIONS)) != 0;
    const bool add_versioned = (flags & INC_VERSIONED_SUBDIRS) != 0;
    const bool add_archonly = (flags & INC_ARCH_SUBDIR) != 0;
    const bool unshift = (flags & INC_PREPEND) != 0;
    const bool push_basedir = !(flags & INC_NOT_BASEDIR);
    AV *const inc = GvAVn(ZN_incgv);
    AV *av = NULL;
    SV *libdir;

    if (!dir || !*dir)
        return;
    /* the directories are trusted (taint applies only when running set-id,
     * below), but a taint flag left set by reading $^X or the environment
     * would taint every copy made here */
    const bool was_tainted = ZN_tainted;
    ZN_tainted = FALSE;
    if (!len)
        len = strlen(dir);
    // When prepending, the subdirectories are gathered in a temporary array, because the number of
    // slots to open at the front of @INC is known only after each has been tested.
    if (using_sub_dirs)
        av = unshift ? (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV()) : inc;

    libdir = Zarn_newSVpvn(dir, len);

    if ((flags & INC_RELOCATABLE) && len >= 4 && memcmp(dir, ".../", 4) == 0) {
        GV *const xgv = Zarn_gv_fetchpvn_flags("\030", 1, GV_NOTQUAL, SVt_PV);
        SV *const caret_X = xgv ? GvSV(xgv) : NULL;
        /* a $^X that is not absolute may be relative to a directory the
         * program later leaves, or a bare name found along PATH: the
         * executable's own path, where the system tells it, then */
        SV *const prefix_sv = Zarn_newSVsv(caret_X ? caret_X : &ZN_sv_no);
        STRLEN plen;
        /* $^X may carry taint magic: take its string, not its flags */
        char *prefix = Zarn_sv_pvn_force(prefix_sv, &plen);
        ZN_tainted = FALSE;     /* set again by reading $^X's taint */
        char exe[4096];
        const ssize_t exelen = (prefix && *prefix == '/')
            ? -1 : readlink("/proc/self/exe", exe, sizeof exe - 1);
        // readlink writes no terminator, hence the explicit length. If it fails, or was not needed
        // because $^X is absolute, exelen is -1 and the text of $^X stays in use.
        if (exelen > 0) {
            Zarn_sv_setpvn(prefix_sv, exe, (STRLEN)exelen);
            prefix = SvPVX(prefix_sv);
        }
        char *lastslash = prefix ? strrchr(prefix, '/') : NULL;
        // Take ".../../lib/zarn5/5.12.2" and the executable "/opt/bin/zarn". The chop leaves
        // "../lib/zarn5/5.12.2" and the cut at the last slash leaves "/opt/bin". Each leading
        // "../" then removes one more component, so prefix becomes "/opt" and the result is
        // "/opt/lib/zarn5/5.12.2".
        Zarn_sv_chop(libdir, SvPVX(libdir) + 4);
        // Without a slash there is no directory to build on, and the chopped relative path is used
        // as it stands.
        if (lastslash) {
            char *libpath = SvPVX(libdir);
            STRLEN libpath_len = SvCUR(libdir);
            *lastslash = '\0';
            while (libpath_len >= 3 && memcmp(libpath, "../", 3) == 0) {
                lastslash = strrchr(prefix, '/');
                // No parent is left to climb to; any remaining "../" stays in the joined path.
                if (!lastslash)
                    break;
                if (lastslash[1] == '\0')
                    break;
                libpath += 3;
                libpath_len -= 3;
                *lastslash = '\0';
            }
            SV *const tempsv = Zarn_newSVpvf("%s/%s", prefix, libpath);
            if (ZN_tainting && (ZN_uid != ZN_euid || ZN_gid != ZN_egid))
                Zarn_sv_taint(tempsv);
            SvREFCNT_dec(libdir);
            libdir = tempsv;
        }
        SvREFCNT_dec(prefix_sv);
    }

    if (using_sub_dirs) {
        // A scratch copy. S_incpush_if_exists leaves a usable one behind after each try, so there
        // is one left over to free at the end.
        SV *subdir = Zarn_newSVsv(libdir);
        if (add_versioned) {
            Zarn_sv_catpvn(subdir, "/5.12.2/sun4-solaris", 20);
            S_incpush_if_exists(av, subdir, libdir, &subdir);
            Zarn_sv_catpvn(subdir, "/5.12.2", 7);
            S_incpush_if_exists(av, subdir, libdir, &subdir);
        }
        if (add_archonly) {
            Zarn_sv_catpvn(subdir, "/sun4-solaris", 13);
            S_incpush_if_exists(av, subdir, libdir, &subdir);
        }
        SvREFCNT_dec(subdir);
    }

    if (unshift) {
        // The number of subdirectories found. If -I/x on a #! line finds only /x/5.12.2, two slots
        // are opened: index 0 takes the subdirectory and index 1 takes /x.
        const I32 extra = av ? Zarn_av_len(av) + 1 : 0;
        Zarn_av_unshift(inc, extra + (push_basedir ? 1 : 0));
        if (push_basedir)
            Zarn_av_store(inc, extra, libdir);
        for (I32 i = 0; i < extra; i++) {
            SV **const svp = Zarn_av_fetch(av, i, 0);
            // The temporary array keeps its own reference until it is freed, so @INC needs
            // another.
            Zarn_av_store(inc, i, SvREFCNT_inc(*svp));
        }
    } else if (push_basedir) {
        // The subdirectories went straight into @INC above, so the base lands behind them here
        // too.
        Zarn_av_push(inc, libdir);
    }
    if (!push_basedir)
        SvREFCNT_dec(libdir);
    ZN_tainted = was_tainted;
}

// Splits a colon-separated list and pushes its parts in order. Empty parts are skipped, so
// "/a::/b" adds /a and /b. A NULL list, which getenv gives for an unset variable, adds nothing.
static void S_incpush_use_sep(const char *p, STRLEN len, U32 flags)
{
    const char *end;
    if (!p || !*p)
        return;
    if (!len)
        len = strlen(p);
    end = p + len;
    while (p < end) {
        const char *s = (const char *)memchr(p, ':', (size_t)(end - p));
        if (!s)
            s = end;
        if (s > p)
            S_incpush(p, (STRLEN)(s - p), flags);
        p = s + 1;
    }
}

// Adds the default directories behind those that -I has already put there: environment first, then
// the built-in ones, then ".". Taint mode leaves out the environment and ".", so the switches and
// ZARN5OPT must have been read before this runs.
static void S_init_zarnlib(void)
{
    const char *zarn5lib = NULL;
    if (!ZN_tainting) {
        zarn5lib = getenv("ZARN5LIB");
        // ZARN5LIB hides ZARNLIB as soon as it is set, even to an empty string. Of the two, only
        // ZARN5LIB brings in subdirectories.
        if (zarn5lib)
            S_incpush_use_sep(zarn5lib, 0, INC_VERSIONED_SUBDIRS | INC_ARCH_SUBDIR);
        else
            S_incpush_use_sep(getenv("ZARNLIB"), 0, 0);
    }
    for (size_t i = 0; i < sizeof S_inc_dirs / sizeof S_inc_dirs[0]; i++)
        S_incpush_use_sep(S_inc_dirs[i], strlen(S_inc_dirs[i]), INC_RELOCATABLE);
    if (!ZN_tainting) {
        if (zarn5lib)
            S_incpush_use_sep(zarn5lib, 0, INC_OLD_VERSIONS | INC_NOT_BASEDIR);
        S_incpush(".", 1, 0);
    }
}

/* ---- switches ---- */

static bool S_isspace_sw(char c)
{
    // Vertical tab does not count as a space here, and the locale has no influence.
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

static bool S_isword(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

static void S_usage(const char *name)
{
    static const char *const usage_msg[] = {
"-0[octal]         specify record separator (\\0, if no argument)",
"-a                autosplit mode with -n or -p (splits $_ into @F)",
"-C[number/list]   enables the listed Unicode features",
"-c                check syntax only (runs BEGIN and CHECK blocks)",
"-d[:debugger]     run program under debugger",
"-D[number/list]   set debugging flags (argument is a bit mask or alphabets)",
"-e program        one line of program (several -e's allowed, omit programfile)",
"-E program        like -e, but enables all optional features",
"-f                don't do $sitelib/sitecustomize.zl at startup",
"-F/pattern/       split() pattern for -a switch (//'s are optional)",
"-i[extension]     edit <> files in place (makes backup if extension supplied)",
"-Idirectory       specify @INC/#include directory (several -I's allowed)",
"-l[octal]         enable line ending processing, specifies line terminator",
"-[mM][-]module    execute \"use/no module...\" before executing program",
"-n                assume \"while (<>) { ... }\" loop around program",
"-p                assume loop like -n but print line also, like sed",
"-s                enable rudimentary parsing for switches after programfile",
"-S                look for programfile using PATH environment variable",
"-t                enable tainting warnings",
"-T                enable tainting checks",
"-u                dump core after parsing program",
"-U                allow unsafe operations",
"-v                print version, subversion (includes VERY IMPORTANT zarn info)",
"-V[:variable]     print configuration summary (or a single Config.zm variable)",
"-w                enable many useful warnings (RECOMMENDED)",
"-W                enable all warnings",
"-x[directory]     strip off text before #!zarn line and perhaps cd to directory",
"-X                disable all warnings",
"\n",
    };
    ZarnIO *const out = Zarn_ZarnIO_stdout();
    ZarnIO_printf(out, "\nUsage: %s [switches] [--] [programfile] [arguments]", name);
    for (size_t i = 0; i < sizeof usage_msg / sizeof usage_msg[0]; i++)
        ZarnIO_printf(out, "\n  %s", usage_msg[i]);
    Zarn_ZarnIO_flush(out);
}

/* the text of a version value: the original form when it is a version
 * object, else its string */
static const char *S_version_text(SV *ver)
{
    if (ver && SvROK(ver) && SvTYPE(SvRV(ver)) == SVt_PVHV) {
        SV **const svp = Zarn_hv_fetch((HV *)SvRV(ver), "original", 8, 0);
        if (svp)
            return SvPV_nolen(*svp);
    }
    return ver ? SvPV_nolen(ver) : "v5.12.2";
}

static void S_print_version(void)
{
    ZarnIO *const out = Zarn_ZarnIO_stdout();
    // The stored value is turned into a version object on first use; finding a reference means
    // that this has been done.
    if (!(ZN_patchlevel && SvROK(ZN_patchlevel)))
        ZN_patchlevel = Zarn_upg_version(ZN_patchlevel, TRUE);
    ZarnIO_printf(out, "\nThis is zarn 5, version 12, subversion 2 (%s) built for sun4-solaris",
                  S_version_text(ZN_patchlevel));
    ZarnIO_printf(out, "\n\nCopyright 1987-2010, the zarn authors\n");
    ZarnIO_printf(out,
        "\nzarn may be copied only under the terms of its licence, which you can"
        "\nfind in the source kit of this release.\n\n"
        "Complete documentation for zarn, including FAQ lists, should be found on"
        "\nthis system using \"man zarn\" or \"zarndoc zarn\".  The home page of the"
        "\nproject lists where to find more.\n\n");
    Zarn_ZarnIO_flush(out);
}

// Builds a statement for the preamble: -MFoo gives "use Foo", -M-Foo gives " no Foo" and -mFoo
// gives "use Foo ()". The rest of the string is consumed whole, so the returned pointer is at its
// end and no other switch can follow in the same word.
static const char *S_scan_module_switch(const char *s)
{
    const char option = *s++;   /* 'M' or 'm' */
    S_forbid_setid(option, FALSE);
    if (*s) {
        SV *sv;
        const char *use = "use ";
        bool colon = FALSE;
        const char *start;
        if (*s == '-') {
            use = " no ";
            ++s;
        }
        sv = Zarn_newSVpv(use, 0);
        start = s;
        while (S_isword(*s) || *s == ':') {
            // Steps over "::" as a pair. A ':' without a second one sets colon, so "Foo::Bar"
            // passes while "Foo:Bar" croaks below.
            if (*s++ == ':') {
                if (*s == ':')
                    s++;
                else
                    colon = TRUE;
            }
        }
        if (s == start)
            Zarn_croak("Module name required with -%c option", option);
        if (colon)
            Zarn_croak("Invalid module name %.*s with -%c option: contains single ':'",
                       (int)(s - start), start, option);
        const char *const end = s + strlen(s);
        if (*s != '=') {
            // Copies up to the end of the string and not just the name, so "-MFoo qw(a b)" becomes
            // "use Foo qw(a b)".
            Zarn_sv_catpvn(sv, start, (STRLEN)(end - start));
            if (option == 'm') {
                if (*s != '\0')
                    Zarn_croak("Can't use '%c' after -mname", *s);
                Zarn_sv_catpvn(sv, " ()", 3);
            }
        } else {
            Zarn_sv_catpvn(sv, start, (STRLEN)(s - start));
            // A NUL delimits the quoted list because an argument string cannot contain one, which
            // leaves quotes and brackets free for use in the list. The lengths are given
            // explicitly since the literals hold that NUL. -MFoo=a,b thus imports the two names a
            // and b.
            Zarn_sv_catpvn(sv, " split(/,/,q\0", 13);
            ++s;
            Zarn_sv_catpvn(sv, s, (STRLEN)(end - s));
            Zarn_sv_catpvn(sv, "\0)", 2);
        }
        s = end;
        if (!ZN_preambleav)
            ZN_preambleav = Zarn_newAV();
        Zarn_av_push(ZN_preambleav, sv);
        return s;
    }
    Zarn_croak("Missing argument to -%c", option);
}

// Handles the switch whose letter s points at. Returns the position after it, which may be the
// terminator, or NULL when the text holds no more switches. S_parse_body sends a returned position
// through its own table again, so -wn is taken one letter at a time.
const char *Zarn_moreswitches(const char *s)
{
    switch (*s) {
    case '0': {
        I32 flags = 0;
        STRLEN numlen;
        SvREFCNT_dec(ZN_rs);
        if (s[1] == 'x' && s[2]) {
            const char *e = s + 2;
            while (*e)
                e++;
            numlen = (STRLEN)(e - (s + 2));
            flags = SCAN_QUIET_BAD_DIGIT;
            UV rschar = Zarn_grok_hex(s + 2, &numlen, &flags, NULL);
            // Something other than a hex digit follows, so this is read as a plain -0 followed by
            // -x. The separator becomes NUL, and s moves back by one so that the return lands on
            // the 'x': for "0xyz", -1 + 2 + 0 is index 1.
            if (s + 2 + numlen < e) {
                rschar = 0;
                numlen = 0;
                s--;
            }
            U8 tmp[16];
            U8 *const t = Zarn_uvchr_to_utf8(tmp, rschar);
            ZN_rs = Zarn_newSVpvn((char *)tmp, (STRLEN)(t - tmp));
            SvUTF8_on(ZN_rs);
            s += 2 + numlen;
        } else {
            // Up to four octal digits count, the leading 0 included. -0 gives a NUL separator, -00
            // an empty one and -0101 the letter A (65). -0777 is 511, which does not fit in a
            // byte, and gives an undefined separator.
            numlen = 4;
            UV rschar = Zarn_grok_oct(s, &numlen, &flags, NULL);
            if (rschar & ~((U8)~0))
                ZN_rs = &ZN_sv_undef, ZN_rs = Zarn_newSV(0);
            else if (!rschar && numlen >= 2)
                ZN_rs = Zarn_newSVpvn("", 0);
            else {
                char ch = (char)rschar;
                ZN_rs = Zarn_newSVpvn(&ch, 1);
            }
            s += numlen;
        }
        // The program reads $/, so the new separator is copied there as well.
        Zarn_sv_setsv_flags(Zarn_get_sv("/", GV_ADD), ZN_rs, SV_GMAGIC);
        return s;
    }
    case 'C':
        s++;
        ZN_unicode = (U32)Zarn_parse_unicode_opts(&s);
        if (ZN_unicode & 256)
            ZN_utf8cache = -1;
        return s;
    case 'F':
        ZN_minus_F = TRUE;
        {
            const char *const start = ++s;
            while (*s && !S_isspace_sw(*s))
                ++s;
            Safefree(ZN_splitstr);
            // The pattern ends at the first whitespace and replaces that of an earlier -F.
            ZN_splitstr = Zarn_savepvn(start, (I32)(s - start));
        }
        return s;
    case 'a':
        ZN_minus_a = TRUE;
        s++;
        return s;
    case 'c':
        ZN_minus_c = TRUE;
        s++;
        return s;
    case 'd':
        S_forbid_setid('d', FALSE);
        s++;
        // The 't' is a modifier only if no word character follows: -dt and -dt:Foo qualify, -dtx
        // does not.
        if (*s == 't' && !S_isword(s[1])) {
            ++s;
            Zarn_my_setenv("ZARN5DB_THREADED", "1");
        }
        if (*s == ':' || *s == '=') {
            const char *start;
            const char *end;
            SV *sv;
            if (*++s == '-') {
                ++s;
                sv = Zarn_newSVpvn("no Devel::", 10);
            } else
                sv = Zarn_newSVpvn("use Devel::", 11);
            // For -d:Foo=a,b the scan stops at the '=' and the text becomes "use Devel::Foo
            // split(/,/,q{a,b});". Without an '=' the rest of the string is copied as it is.
            start = s;
            end = s + strlen(s);
            while (S_isword(*s) || *s == ':')
                ++s;
            if (*s != '=')
                Zarn_sv_catpvn(sv, start, (STRLEN)(end - start));
            else {
                Zarn_sv_catpvn(sv, start, (STRLEN)(s - start));
                Zarn_sv_catpvf(sv, " split(/,/,q{%s});", ++s);
            }
            s = end;
            Zarn_my_setenv("ZARN5DB", SvPV_nolen(sv));
            ZN_zarndb_from_switch = TRUE;
            SvREFCNT_dec(sv);
        }
        // Runs once, so a repeated -d does not reset the DB variables. It needs ZN_debstash, which
        // S_init_main_stash has created before any switch is read.
        if (!ZN_zarndb) {
            ZN_zarndb = 0x73f;
            Zarn_init_debugger();
        }
        return s;
    case 'D':
        if (Zarn_ckwarn_d(packWARN(WARN_DEBUGGING)))
            Zarn_warner(packWARN(WARN_DEBUGGING),
                        "Recompile zarn with -DDEBUGGING to use -D switch (did you mean -d ?)\n");
        for (s++; S_isword(*s); s++)
            ;
        return s;
    case 'h':
        S_usage(ZN_origargv && ZN_origargv[0] ? ZN_origargv[0] : "zarn");
        // There is no break, so this relies on Zarn_my_exit not returning; otherwise control would
        // run on into -i.
        Zarn_my_exit(0);
    case 'i': {
        Safefree(ZN_inplace);
        const char *const start = ++s;
        while (*s && !S_isspace_sw(*s))
            ++s;
        ZN_inplace = Zarn_savepvn(start, (I32)(s - start));
        // Other switches may follow on a #! line: for "-i.bak -p" the blank and the '-' are
        // skipped, and the return is at 'p'.
        if (*s) {
            ++s;
            if (*s == '-')
                s++;
        }
        return s;
    }
    case 'I':
        S_forbid_setid('I', FALSE);
        ++s;
        while (*s == ' ' || *s == '\t')
            s++;
        if (*s) {
            const char *e, *p;
            p = s;
            /* the directory may contain spaces: it ends before " -" */
            do {
                while (*s && !S_isspace_sw(*s))
                    ++s;
                // e marks the end of the last word, which keeps trailing blanks out of the path.
                // For "/my lib -w" the first pass stops before 'l' and goes on; the second sets e
                // after "lib" and stops at the '-', giving "/my lib".
                e = s;
                while (S_isspace_sw(*s))
                    ++s;
            } while (*s && *s != '-');
            // Goes to the front of @INC, whereas -I on the command line is appended by
            // S_parse_body.
            S_incpush(p, (STRLEN)(e - p),
                      INC_PREPEND | INC_OLD_VERSIONS | INC_VERSIONED_SUBDIRS | INC_ARCH_SUBDIR);
            if (*s == '-') {
                s++;
                return s;
            }
            return NULL;
        }
        Zarn_croak("No directory specified for -I");
    case 'l':
        ZN_minus_l = TRUE;
        s++;
        SvREFCNT_dec(ZN_ors_sv);
        ZN_ors_sv = NULL;
        // Digits name the terminator directly: -l012 is 10, a newline. Four digits are read after
        // a leading 0, otherwise three.
        if (*s >= '0' && *s <= '7') {
            STRLEN numlen = *s == '0' ? 4 : 3;
            I32 flags = 0;
            char ch = (char)Zarn_grok_oct(s, &numlen, &flags, NULL);
            ZN_ors_sv = Zarn_newSVpvn(&ch, 1);
            s += numlen;
        } else {
            // Without digits the input separator is copied as it stands now, so a -0 that follows
            // -l has no effect on the output. An empty separator, as left by -00, becomes two
            // newlines.
            if (ZN_rs && SvPOK(ZN_rs) && !SvCUR(ZN_rs))
                ZN_ors_sv = Zarn_newSVpvn("\n\n", 2);
            else
                ZN_ors_sv = Zarn_newSVsv(ZN_rs);
        }
        return s;
    case 'M':
    case 'm':
        return S_scan_module_switch(s);
    case 'n':
        ZN_minus_n = TRUE;
        s++;
        return s;
    case 'p':
        ZN_minus_p = TRUE;
        s++;
        return s;
    case 's':
        S_forbid_setid('s', FALSE);
        ZN_doswitches = TRUE;
        s++;
        return s;
    case 't':
    case 'T':
        // When a #! line is read, the environment and @INC have already been handled without taint
        // mode, so it is too late to turn it on.
        if (!ZN_tainting)
            Zarn_croak("\"-%c\" is on the #! line, it must also be used on the command line%s",
                       (int)*s, "");
        s++;
        return s;
    case 'u':
        ZN_do_undump = TRUE;
        s++;
        return s;
    case 'U':
        ZN_unsafe = TRUE;
        s++;
        return s;
    case 'v':
        S_print_version();
        Zarn_my_exit(0);
    case 'w':
        // -W leaves 0x3 and -X leaves 0x4, so both have a bit of 0x6 set and a later -w changes
        // nothing.
        if (!(ZN_dowarn & 0x6))
            ZN_dowarn |= 0x1;
        s++;
        return s;
    case 'W':
        ZN_dowarn = 0x3;
        // The special warning sets are constants and not allocated memory, so they must not reach
        // Safefree.
        if (!specialWARN(ZN_compiling.cop_warnings))
            Safefree(ZN_compiling.cop_warnings);
        ZN_compiling.cop_warnings = pWARN_ALL;
        s++;
        return s;
    case 'X':
        ZN_dowarn = 0x4;
        if (!specialWARN(ZN_compiling.cop_warnings))
            Safefree(ZN_compiling.cop_warnings);
        ZN_compiling.cop_warnings = pWARN_NONE;
        s++;
        return s;
    case '*':
    case ' ':
        // Blanks may separate switches: " -w" returns at the 'w'. Anything but a '-' after them
        // ends the scan.
        while (*s == ' ')
            ++s;
        if (s[0] == '-')
            return s + 1;
        break;
    case '-':
    case 0:
    case '\n':
    case '\t':
    case '\r':
        break;
    default:
        Zarn_croak("Can't emulate -%.1s on #! line", s);
    }
    return NULL;
}

void Zarn_init_dbargs(void)
{
    AV *const args = ZN_dbargs = GvAVn(Zarn_gv_fetchpvn_flags("DB::args", 8, GV_ADDMULTI, SVt_PVAV));
    // Must come before AvREAL_off. While the array still owns its elements the clear releases
    // them; afterwards it holds only borrowed pointers and would drop them without releasing.
    if (AvREAL(args))
        Zarn_av_clear(args);
    AvREAL_off(args);
}

void Zarn_init_debugger(void)
{
    HV *const ostash = ZN_curstash;
    // The DB symbols are created with DB as the current package; the caller's package is put back
    // at the end.
    ZN_curstash = ZN_debstash;
    Zarn_init_dbargs();
    ZN_DBgv = Zarn_gv_fetchpvn_flags("DB::DB", 6, GV_ADDMULTI, SVt_PVGV);
    ZN_DBline = Zarn_gv_fetchpvn_flags("DB::dbline", 10, GV_ADDMULTI, SVt_PVAV);
    ZN_DBsub = Zarn_gv_fetchpvn_flags("DB::sub", 7, GV_ADDMULTI, SVt_PVHV);
    (void)GvHVn(ZN_DBsub);
    ZN_DBsingle = GvSVn(Zarn_gv_fetchpvn_flags("DB::single", 10, GV_ADDMULTI, SVt_PV));
    Zarn_sv_setiv(ZN_DBsingle, 0);
    ZN_DBtrace = GvSVn(Zarn_gv_fetchpvn_flags("DB::trace", 9, GV_ADDMULTI, SVt_PV));
    Zarn_sv_setiv(ZN_DBtrace, 0);
    ZN_DBsignal = GvSVn(Zarn_gv_fetchpvn_flags("DB::signal", 10, GV_ADDMULTI, SVt_PV));
    Zarn_sv_setiv(ZN_DBsignal, 0);
    ZN_curstash = ostash;
}

/* Internals::V: the build's options and date, formatted by Config */
static void Zarn_XS_Internals_V(CV *cv)
{
    dXSARGS;
    (void)cv;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    SP -= items;
    // No arguments came in, so room for the three results has to be made before the pushes. mPUSHs
    // makes each string mortal, which leaves nothing to free here.
    EXTEND(SP, 3);
    mPUSHs(Zarn_newSVpvn(" USE_LARGE_FILES USE_ZARNIO", 27));
    mPUSHs(Zarn_newSVpvn(" ZARN_DONT_CREATE_GVSV ZARN_MALLOC_WRAP ZARN_USE_SAFE_PUTENV USE_ZARN_ATOF", 74));
    mPUSHs(Zarn_newSVpvn("Compiled at Sep 27 2010 12:14:21", 32));
    PUTBACK;
}

static void S_write_panic_top_env(void)
{
    static const char msg[] = "panic: top_env\n";
    ZarnIO *fp = NULL;
    // A parse that fails early gets here before STDERR has been set up, so each link is tested and
    // the plain error stream is the fallback.
    if (ZN_stderrgv && isGV_with_GP(ZN_stderrgv) && GvIOp(ZN_stderrgv))
        fp = IoOFP(GvIOp(ZN_stderrgv));
    if (!fp)
        fp = Zarn_ZarnIO_stderr();
    Zarn_ZarnIO_write(fp, msg, sizeof msg - 1);
    Zarn_ZarnIO_flush(fp);
}

/* ---- symbols ---- */

static void S_init_main_stash(void)
{
    GV *gv;
    // Set before the first symbol lookup, since names are entered in this table.
    ZN_defstash = ZN_curstash = Zarn_newHV();
    ZN_curstname = Zarn_newSVpvn_share("main", 4, 0);
    gv = Zarn_gv_fetchpvn_flags("main::", 6, GV_ADD | GV_NOTQUAL, SVt_PVHV);
    // The hash in the main:: glob is dropped and the main table itself goes in with a counted
    // reference. %main:: thus contains itself, and $main::x and $x are the same variable.
    SvREFCNT_dec((SV *)GvHV(gv));
    Zarn_hv_name_set(ZN_defstash, "main", 4, 0);
    GvHV(gv) = (HV *)SvREFCNT_inc((SV *)ZN_defstash);
    SvREADONLY_on(gv);
    ZN_incgv = (GV *)SvREFCNT_inc((SV *)Zarn_gv_fetchpvn_flags("INC", 3, GV_ADD | GV_NOTQUAL, SVt_PVAV));
    GvMULTI_on(ZN_incgv);
    (void)GvAVn(ZN_incgv);
    (void)GvHVn(ZN_incgv);
    ZN_hintgv = Zarn_gv_fetchpvn_flags("\010", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    GvMULTI_on(ZN_hintgv);
    ZN_defgv = (GV *)SvREFCNT_inc((SV *)Zarn_gv_fetchpvn_flags("_", 1, GV_ADD | GV_NOTQUAL, SVt_PVAV));
    ZN_errgv = (GV *)SvREFCNT_inc((SV *)Zarn_gv_fetchpvn_flags("@", 1, GV_ADD | GV_NOTQUAL, SVt_PV));
    GvMULTI_on(ZN_errgv);
    (void)GvHVn(ZN_errgv);
    ZN_replgv = Zarn_gv_fetchpvn_flags("\022", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    GvMULTI_on(ZN_replgv);
    /* room for messages raised from signal handlers */
    (void)Zarn_sv_2mortal(Zarn_newSVpvf("%240s", ""));
    {
        SV *const errsv = GvSVn(ZN_errgv);
        Zarn_sv_grow(errsv, 240);
        // A read-only $@ cannot be emptied in place, so a new string replaces it. Otherwise it is
        // emptied and any magic on it is removed.
        if (SvREADONLY(errsv)) {
            SvREFCNT_dec(errsv);
            GvSV(ZN_errgv) = Zarn_newSVpvn("", 0);
        } else {
            Zarn_sv_setpvn(errsv, "", 0);
            if (SvMAGICAL(errsv))
                Zarn_mg_free(errsv);
            SvPOK_only(errsv);
        }
    }
    ZN_curstash = ZN_defstash;
    CopSTASH_set(&ZN_compiling, ZN_defstash);
    ZN_debstash = GvHVn(Zarn_gv_fetchpvn_flags("DB::", 4, GV_ADDMULTI, SVt_PVHV));
    ZN_globalstash = GvHVn(Zarn_gv_fetchpvn_flags("CORE::GLOBAL::", 14, GV_ADDMULTI, SVt_PVHV));
    Zarn_sv_setpvn(Zarn_get_sv("/", GV_ADD), "\n", 1);
}

static void S_std_handle(const char *name, const char *alias, char type, ZarnIO *in, ZarnIO *out,
                         GV **keep)
{
    GV *const gv = Zarn_gv_fetchpvn_flags(name, strlen(name), GV_ADD | GV_NOTQUAL, SVt_PVIO);
    GvMULTI_on(gv);
    IO *const io = GvIOn(gv);
    IoTYPE(io) = type;
    IoIFP(io) = in;
    IoOFP(io) = out;
    GV *const tmpgv = Zarn_gv_fetchpvn_flags(alias, strlen(alias), GV_ADD | GV_NOTQUAL, SVt_PV);
    GvMULTI_on(tmpgv);
    SvREFCNT_dec((SV *)GvIOp(tmpgv));
    // Both names share one IO object, so a change made through STDIN shows under stdin too. The
    // alias glob needs its own counted reference, and whatever IO it held before is released
    // first.
    GvIOp(tmpgv) = (IO *)SvREFCNT_inc((SV *)io);
    if (keep)
        *keep = gv;
}

static void S_init_predump_symbols(void)
{
    Zarn_sv_setpvn(Zarn_get_sv("\"", GV_ADD), " ", 1);
    ZN_ofsgv = (GV *)SvREFCNT_inc((SV *)Zarn_gv_fetchpvn_flags(",", 1, GV_ADD | GV_NOTQUAL, SVt_PV));
    {
        // IO::File gets its parent classes here, before any module has been loaded.
        AV *const isa = GvAVn(Zarn_gv_fetchpvn_flags("IO::File::ISA", 13, GV_ADD | GV_ADDMULTI, SVt_PVAV));
        Zarn_av_push(isa, newSVpvs("IO::Handle"));
        Zarn_av_push(isa, newSVpvs("IO::Seekable"));
        Zarn_av_push(isa, newSVpvs("Exporter"));
        (void)Zarn_gv_stashpvn("IO::Handle", 10, GV_ADD);
        (void)Zarn_gv_stashpvn("IO::Seekable", 12, GV_ADD);
        (void)Zarn_gv_stashpvn("Exporter", 8, GV_ADD);
    }
    S_std_handle("STDIN", "stdin", IoTYPE_RDONLY, Zarn_ZarnIO_stdin(), NULL, &ZN_stdingv);
    GV *outgv = NULL;
    S_std_handle("STDOUT", "stdout", IoTYPE_WRONLY, Zarn_ZarnIO_stdout(), Zarn_ZarnIO_stdout(), &outgv);
    // Makes STDOUT the default output; S_unicode_defaults later finds it through ZN_defoutgv.
    Zarn_setdefout(outgv);
    S_std_handle("STDERR", "stderr", IoTYPE_WRONLY, Zarn_ZarnIO_stderr(), Zarn_ZarnIO_stderr(), &ZN_stderrgv);
    ZN_statname = Zarn_newSV(0);
}

// Skips argv[0], so the real arguments must start at index 1. Under -s the leading switches become
// variables: -foo=bar sets $foo to "bar" and -foo sets it to 1. A lone "-" stops this and stays an
// argument, while "--" stops it and is removed.
void Zarn_init_argv_symbols(int argc, char **argv)
{
    argc--, argv++;
    if (ZN_doswitches) {
        for (; argc > 0 && **argv == '-'; argc--, argv++) {
            char *s;
            if (!argv[0][1])
                break;
            if (argv[0][1] == '-' && !argv[0][2]) {
                argc--, argv++;
                break;
            }
            if ((s = strchr(argv[0], '='))) {
                const char *const start_name = argv[0] + 1;
                SV *const sv = GvSVn(Zarn_gv_fetchpvn_flags(start_name, (STRLEN)(s - start_name),
                                                            GV_ADD, SVt_PV));
                Zarn_sv_setpv(sv, s + 1);
            } else {
                Zarn_sv_setiv(GvSVn(Zarn_gv_fetchpvn_flags(argv[0] + 1, strlen(argv[0] + 1), GV_ADD, SVt_PV)), 1);
            }
        }
    }
    ZN_argvgv = Zarn_gv_fetchpvn_flags("ARGV", 4, GV_ADD | GV_NOTQUAL, SVt_PVAV);
    GvMULTI_on(ZN_argvgv);
    AV *const av = GvAVn(ZN_argvgv);
    Zarn_av_clear(av);
    if (ZN_unicode & 0x40)
        ZARN_NEED_LOCALE();
    for (; argc > 0; argc--, argv++) {
        SV *const sv = Zarn_newSVpv(argv[0], 0);
        Zarn_av_push(av, sv);
        // With bit 0x40 set, bit 0x20 takes effect only in a UTF-8 locale; with it clear, the
        // locale does not matter.
        if (!(ZN_unicode & 0x40) || ZN_utf8locale) {
            if (ZN_unicode & 0x20)
                SvUTF8_on(sv);
        }
        if (ZN_unicode & 0x80)
            (void)Zarn_sv_utf8_decode(sv);
    }
}

extern char **environ;

static void S_init_postdump_symbols(int argc, char **argv, char **env)
{
    ZN_toptarget = Zarn_newSV_type(SVt_PVFM);
    Zarn_sv_setpvn(ZN_toptarget, "", 0);
    ZN_bodytarget = Zarn_newSV_type(SVt_PVFM);
    Zarn_sv_setpvn(ZN_bodytarget, "", 0);
    ZN_formtarget = ZN_bodytarget;

    // Values stored while this flag is up become tainted: the arguments, $0 and the environment.
    // It goes down again before $$ is written, since the process id does not come from the user.
    ZN_tainted = TRUE;
    Zarn_init_argv_symbols(argc, argv);
    Zarn_sv_setpv(Zarn_get_sv("0", GV_ADD), ZN_origfilename);

    ZN_envgv = Zarn_gv_fetchpvn_flags("ENV", 3, GV_ADD | GV_NOTQUAL, SVt_PVHV);
    if (ZN_envgv) {
        GvMULTI_on(ZN_envgv);
        HV *const hv = GvHVn(ZN_envgv);
        Zarn_sv_magic((SV *)hv, NULL, ZARN_MAGIC_env, NULL, 0);
        // If env is the process's own table, the hash is merely filled from it. A different table
        // replaces the environment: environ is emptied, and each entry is then written back
        // through the magic on the hash.
        const bool own = !env || env == environ;
        if (!own && environ)
            environ[0] = NULL;
        char **e = own ? environ : env;
        for (; e && *e; e++) {
            char *const s = strchr(*e, '=');
            // Entries with no '=' or with an empty name are ignored.
            if (!s || s == *e)
                continue;
            SV *const sv = Zarn_newSVpv(s + 1, 0);
            SV **const svp = Zarn_hv_store(hv, *e, (I32)(s - *e), sv, 0);
            if (!own && svp)
                SvSETMAGIC(*svp);
        }
    }
    ZN_tainted = FALSE;
    {
        GV *const pidgv = Zarn_gv_fetchpvn_flags("$", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
        if (pidgv) {
            SV *const pidsv = GvSVn(pidgv);
            // $$ is read-only to programs, so the protection is lifted for this one write.
            SvREADONLY_off(pidsv);
            Zarn_sv_setiv(pidsv, (IV)getpid());
            SvREADONLY_on(pidsv);
        }
    }
    if (ZN_minus_a)
        (void)GvAVn(Zarn_gv_fetchpvn_flags("main::F", 7, GV_ADD | GV_ADDMULTI, SVt_PVAV));
}

/* ---- the program source ---- */

static I32 read_e_script(int idx, SV *buf_sv, int maxlen)
{
    (void)idx; (void)maxlen;
    // A source filter that feeds the -e text to the lexer one line per call. Lines already handed
    // out are chopped off, so the text is used up; once it is empty the filter removes itself and
    // returns 0 for end of input.
    if (!ZN_e_script || !SvCUR(ZN_e_script)) {
        Zarn_filter_del(read_e_script);
        return 0;
    }
    const char *const p = SvPVX(ZN_e_script);
    const char *nl = (const char *)memchr(p, '\n', SvCUR(ZN_e_script));
    nl = nl ? nl + 1 : p + SvCUR(ZN_e_script);
    Zarn_sv_catpvn(buf_sv, p, (STRLEN)(nl - p));
    Zarn_sv_chop(ZN_e_script, nl);
    return 1;
}

// Settles the program's name in ZN_origfilename and opens its source. Failure croaks, so *rsfpp is
// not NULL on return.
static void S_open_script(const char *scriptname, bool dosearch, bool *suidscript, ZarnIO **rsfpp)
{
    int fdscript = -1;
    ZarnIO *rsfp = NULL;

    if (ZN_e_script) {
        ZN_origfilename = Zarn_savepv("-e");
    } else {
        ZN_origfilename = Zarn_find_script(scriptname, dosearch, NULL, 1);
        if (strnEQ(ZN_origfilename, "/dev/fd/", 8) && ZN_origfilename[8] >= '0'
            && ZN_origfilename[8] <= '9') {
            const char *s = ZN_origfilename + 8;
            // "/dev/fd/3" reads the script from descriptor 3. "/dev/fd/3/foo" does too, but names
            // the script "foo" and sets *suidscript, which makes the later S_forbid_setid checks
            // croak.
            fdscript = 0;
            while (*s >= '0' && *s <= '9')
                fdscript = fdscript * 10 + (*s++ - '0');
            if (*s) {
                *suidscript = TRUE;
                if (*s != '/')
                    Zarn_croak("Wrong syntax (suid) fd script name \"%s\"\n", s);
                if (!s[1])
                    Zarn_croak("Missing (suid) fd script name\n");
                char *const name = Zarn_savepv(s + 1);
                Safefree(ZN_origfilename);
                ZN_origfilename = name;
            }
        }
    }

    // Has to be set before the open, because the failure message takes the file name from here.
    CopFILEGV_set(&ZN_compiling, (GV *)SvREFCNT_inc((SV *)Zarn_gv_fetchfile(ZN_origfilename)));
    /* with -e the handle is /dev/null, read after the text's filter */
    if (ZN_e_script)
        ;
    else if (strEQ(ZN_origfilename, "-"))
        scriptname = "";
    else
        scriptname = ZN_origfilename;

    if (fdscript >= 0) {
        rsfp = ZarnIO_fdopen(fdscript, "r");
        // Close-on-exec keeps programs started by the script from inheriting its source handle.
        if (rsfp)
            fcntl(Zarn_ZarnIO_fileno(rsfp), F_SETFD, 1);
    } else if (!*scriptname) {
        S_forbid_setid(0, *suidscript);
        rsfp = Zarn_ZarnIO_stdin();
    } else {
        rsfp = ZarnIO_open(scriptname, "r");
        if (rsfp)
            fcntl(Zarn_ZarnIO_fileno(rsfp), F_SETFD, 1);
    }
    if (!rsfp) {
        if (ZN_e_script)
            Zarn_croak("Can't open /dev/null: %s\n", Zarn_strerror(errno));
        Zarn_croak("Can't open zarn script \"%s\": %s\n", CopFILE(&ZN_compiling), Zarn_strerror(errno));
    }
    *rsfpp = rsfp;
}

// For -x: discards input up to the first line that starts with "#!" and mentions zarn, and croaks
// if the input ends first.
static void S_find_beginning(SV *linestr_sv, ZarnIO *rsfp)
{
    const char *s;
    while (ZN_doextract) {
        if ((s = Zarn_sv_gets(linestr_sv, rsfp, 0)) == NULL)
            Zarn_croak("No Zarn script found in input\n");
        s = SvPVX(linestr_sv);
        const char *const end = s + SvCUR(linestr_sv);
        if (s[0] == '#' && s[1] == '!') {
            const char *w = Zarn_ninstr(s, end, "zarn", "zarn" + 4);
            if (!w)
                w = Zarn_ninstr(s, end, "ZARN", "ZARN" + 4);
            if (!w)
                continue;
            // The #! line has been consumed, so a newline is pushed back and the lexer sees an
            // empty line in its place.
            ZarnIO_ungetc(rsfp, '\n');
            ZN_doextract = FALSE;
            s = w;
            while (*s && !(S_isspace_sw(*s) || *s == '#'))
                s++;
            const char *name_end = s;
            while (*s == ' ' || *s == '\t')
                s++;
            if (*s == '-') {
                // Walks back over a version suffix so that "zarn5.12.2" still counts as zarn. A
                // name such as "zarnish" ends in other letters, and the switches after it are
                // ignored.
                const char *d = name_end;
                while (d > w && ((d[-1] >= '0' && d[-1] <= '9') || d[-1] == '-' || d[-1] == '.'
                                 || d[-1] == '_'))
                    d--;
                if (d - w >= 4 && memcmp(d - 4, "zarn", 4) == 0) {
                    while ((s = Zarn_moreswitches(s + 1)))
                        ;
                }
            }
        }
    }
}

static void S_unicode_defaults(void)
{
    if (ZN_unicode & 64)
        ZARN_NEED_LOCALE();
    // With bit 64 set, none of the defaults apply unless the locale is UTF-8.
    if (!ZN_unicode || ((ZN_unicode & 64) && !ZN_utf8locale))
        return;
    // Bits 1, 2 and 4 stand for the input, output and error streams; a value of 7 marks all three.
    // Handles that are not open are passed over.
    if (ZN_unicode & 1) {
        GV *const gv = ZN_stdingv;
        IO *const io = gv && isGV_with_GP(gv) ? GvIOp(gv) : NULL;
        if (io && IoIFP(io))
            ZarnIO_binmode(IoIFP(io), IoTYPE(io), 0, ":utf8");
    }
    if (ZN_unicode & 2) {
        GV *const gv = ZN_defoutgv;
        IO *const io = gv && isGV_with_GP(gv) ? GvIOp(gv) : NULL;
        if (io && IoOFP(io))
            ZarnIO_binmode(IoOFP(io), IoTYPE(io), 0, ":utf8");
    }
    if (ZN_unicode & 4) {
        GV *const gv = ZN_stderrgv;
        IO *const io = gv && isGV_with_GP(gv) ? GvIOp(gv) : NULL;
        if (io && IoOFP(io))
            ZarnIO_binmode(IoOFP(io), IoTYPE(io), 0, ":utf8");
    }
    // The value is a pair of layer names with a NUL between them: bit 8 fills the first, bit 16
    // the second, 24 both. The NUL calls for explicit lengths, 5 + 1 + 5 = 11 for the full pair.
    if (ZN_unicode & 24) {
        GV *const gv = Zarn_gv_fetchpvn_flags("\017PEN", 4, GV_ADD | GV_NOTQUAL, SVt_PV);
        SV *const sv = GvSVn(gv);
        if ((ZN_unicode & 24) == 24)
            Zarn_sv_setpvn(sv, ":utf8\0:utf8", 11);
        else if (ZN_unicode & 8)
            Zarn_sv_setpvn(sv, ":utf8\0", 6);
        else
            Zarn_sv_setpvn(sv, "\0:utf8", 6);
        SvSETMAGIC(sv);
    }
}

/* ZARN5OPT: only a few switches, and -T alone as its first word */
static void S_zarn5opt(const char *s)
{
    while (S_isspace_sw(*s))
        s++;
    if (*s == '-' && s[1] == 'T') {
        ZN_tainting = TRUE;
        ZN_taint_warn = FALSE;
        return;
    }
    // The words are cut apart in place with NULs, and the string from getenv belongs to the
    // environment, so a copy is used.
    SV *const copy = Zarn_sv_2mortal(Zarn_newSVpv(s, 0));
    char *d = SvPVX(copy);
    while (*d) {
        while (S_isspace_sw(*d))
            d++;
        if (*d == '-') {
            d++;
            if (S_isspace_sw(*d))
                continue;
        }
        if (!*d)
            break;
        // The dash has been skipped and is optional: "-w -Mstrict" and "w Mstrict" both yield the
        // words "w" and "Mstrict".
        if (!strchr("CDIMUdmtwW", *d))
            Zarn_croak("Illegal switch in ZARN5OPT: -%c", *d);
        char *const word = d;
        while (*d && !S_isspace_sw(*d))
            d++;
        if (*d)
            *d++ = '\0';
        if (*word == 't') {
            if (!ZN_tainting) {
                ZN_taint_warn = TRUE;
                ZN_tainting = TRUE;
            }
        } else {
            (void)Zarn_moreswitches(word);
        }
    }
}

static void S_parse_body(char **env, XSINIT_t xsinit)
{
    int argc = ZN_origargc;
    char **argv = ZN_origargv;
    const char *scriptname = NULL;
    bool dosearch = FALSE;
    const char *cddir = NULL;
    bool suidscript = FALSE;
    ZarnIO *rsfp = NULL;
    /* mortal: a switch or environment error croaks before the lexer takes it */
    SV *linestr_sv = Zarn_sv_2mortal(Zarn_newSV_type(SVt_PVIV));
    bool add_read_e_script = FALSE;
    const char *s;

    Zarn_sv_grow(linestr_sv, 80);
    Zarn_sv_setpvn(linestr_sv, "", 0);

    // Comes before the switches because they write to symbols: -I needs @INC, -0 needs $/ and -d
    // needs the DB package.
    S_init_main_stash();

    for (argc--, argv++; argc > 0; argc--, argv++) {
        if (argv[0][0] != '-' || !argv[0][1])
            break;
        s = argv[0] + 1;
    reswitch:
        switch (*s) {
        case 'E':
            ZN_minus_E = TRUE;
            /* FALLTHROUGH */
        case 'e':
            S_forbid_setid('e', FALSE);
            if (!ZN_e_script)
                ZN_e_script = Zarn_newSVpvn("", 0);
            add_read_e_script = TRUE;
            // The code is either attached, as in -e1, or the next argument, which is then
            // consumed. Repeated switches append to the same text, and the newline added below
            // makes them successive lines.
            if (*++s)
                Zarn_sv_catpv(ZN_e_script, s);
            else if (argv[1]) {
                Zarn_sv_catpv(ZN_e_script, argv[1]);
                argc--, argv++;
            } else
                Zarn_croak("No code specified for -%c", *(s - 1));
            Zarn_sv_catpvn(ZN_e_script, "\n", 1);
            break;
        case 'I':
            S_forbid_setid('I', FALSE);
            // Without attached text the next argument is the directory; a missing or empty one
            // croaks. Directories are appended, so several -I switches keep their order.
            if (!*++s && (s = argv[1]) != NULL && *s) {
                argc--, argv++;
            }
            if (s && *s)
                S_incpush(s, 0, INC_OLD_VERSIONS | INC_VERSIONED_SUBDIRS | INC_ARCH_SUBDIR);
            else
                Zarn_croak("No directory specified for -I");
            break;
        case 'S':
            S_forbid_setid('S', FALSE);
            dosearch = TRUE;
            s++;
            goto reswitch;
        case 'f':
            s++;
            goto reswitch;
        case 't':
            // A -t does not weaken a -T seen earlier, whereas -T below always cancels the
            // warn-only mode.
            if (!ZN_tainting) {
                ZN_taint_warn = TRUE;
                ZN_tainting = TRUE;
            }
            s++;
            goto reswitch;
        case 'T':
            ZN_tainting = TRUE;
            ZN_taint_warn = FALSE;
            s++;
            goto reswitch;
        case 'V': {
            if (!ZN_preambleav)
                ZN_preambleav = Zarn_newAV();
            // -V:name queues a call that prints the setting. /dev/null becomes the script, so
            // there is no program text beyond the queued statement.
            if (s[1] == ':') {
                SV *const opts = Zarn_newSVpvn("use Config; Config::config_vars(qw\0", 35);
                Zarn_sv_catpv(opts, s + 2);
                Zarn_sv_catpvn(opts, "\0)", 2);
                Zarn_av_push(ZN_preambleav, opts);
                scriptname = "/dev/null";
                break;
            }
            Zarn_av_push(ZN_preambleav, newSVpvs("use Config; Config::_V()"));
            scriptname = "/dev/null";
            s++;
            goto reswitch;
        }
        case 'x':
            ZN_doextract = TRUE;
            s++;
            if (*s)
                cddir = s;
            break;
        case 0:
            break;
        case '-':
            // "--" ends the switches and is itself dropped from the arguments.
            if (!*++s || S_isspace_sw(*s)) {
                argc--, argv++;
                goto switch_end;
            }
            if (strEQ(s, "version")) {
                s = "v";
                goto reswitch;
            }
            if (strEQ(s, "help")) {
                s = "h";
                goto reswitch;
            }
            // Steps back to the second dash, so that "--foo" is reported in full.
            s--;
            /* FALLTHROUGH */
        default:
            Zarn_croak("Unrecognized switch: -%s  (-h will show valid options)", s);
        case '\r': case ' ': case '0': case 'C': case 'D': case 'F': case 'M': case 'W':
        case 'X': case 'a': case 'c': case 'd': case 'h': case 'i': case 'l': case 'm':
        case 'n': case 'p': case 's': case 'u': case 'U': case 'v': case 'w':
            // A returned position goes through this table again, not straight back to
            // Zarn_moreswitches: in -we the 'e' is handled above.
            if ((s = Zarn_moreswitches(s)))
                goto reswitch;
            break;
        }
    }
switch_end:
    // ZARN5OPT comes from outside and is not read once -T or -t has been given.
    if (!ZN_tainting) {
        const char *const opt = getenv("ZARN5OPT");
        if (opt && *opt)
            S_zarn5opt(opt);
    }

    if (!scriptname)
        scriptname = argc > 0 ? argv[0] : NULL;
    if (ZN_e_script) {
        // Zarn_init_argv_symbols skips one element as the script's name, and -e has none. Stepping
        // back onto a word already consumed makes up for it: for zarn -e CODE a b, argv points at
        // CODE and @ARGV becomes a, b.
        argc++, argv--;
        scriptname = "/dev/null";
    } else if (!scriptname) {
        scriptname = "-";
    } else if (argc > 0 && scriptname == argv[0]) {
        /* the script itself is not an argument */
    }

    ZN_tainted = TRUE;
    // Must precede S_init_zarnlib, which places the built-in directories relative to $^X.
    S_set_caret_X();
    ZN_tainted = FALSE;
    S_init_zarnlib();

    S_open_script(scriptname, dosearch, &suidscript, &rsfp);

    // An ignored SIGCHLD is inherited from the parent process and would keep wait from reporting
    // how children ended, so the default action is restored.
    if (Zarn_rsignal_state(SIGCHLD) == (Sighandler_t)SIG_IGN) {
        Zarn_ck_warner(packWARN(WARN_SIGNAL), "Can't ignore signal CHLD, forcing to default");
        (void)Zarn_rsignal(SIGCHLD, (Sighandler_t)SIG_DFL);
    }

    if (ZN_doextract) {
        S_forbid_setid('x', suidscript);
        if (rsfp)
            S_find_beginning(linestr_sv, rsfp);
        // Happens after the script is opened, so a relative script path is still taken from the
        // starting directory.
        if (cddir && chdir(cddir) < 0)
            Zarn_croak("Can't chdir to %s", cddir);
    }

    ZN_main_cv = ZN_compcv = (CV *)Zarn_newSV_type(SVt_PVCV);
    CvFLAGS(ZN_compcv) |= CVf_UNIQUE;
    CvPADLIST(ZN_compcv) = Zarn_pad_new(0);

    ZN_isarev = Zarn_newHV();

    Zarn_core_boot_subs(TRUE);
    Zarn_boot_core_ZarnIO();
    Zarn_boot_core_UNIVERSAL();
    Zarn_boot_core_mro();
    Zarn_newXS("Internals::V", Zarn_XS_Internals_V, "zarn");
    Zarn_core_boot_subs(FALSE);

    // Runs before the compile, so native subs registered here are already there for BEGIN blocks.
    if (xsinit)
        xsinit();

    S_init_predump_symbols();
    // Under -u these values are left out, because the arguments and environment belong to the
    // later run; zarn_parse sets them when the dumped image starts.
    if (!ZN_do_undump)
        S_init_postdump_symbols(argc, argv, env);

    S_unicode_defaults();

    {
        const char *const sigs = getenv("ZARN_SIGNALS");
        if (sigs) {
            // Any other value is fatal, the empty string included.
            if (strEQ(sigs, "unsafe"))
                ZN_signals |= ZARN_SIGNALS_UNSAFE_FLAG;
            else if (strEQ(sigs, "safe"))
                ZN_signals &= ~ZARN_SIGNALS_UNSAFE_FLAG;
            else
                Zarn_croak("ZARN_SIGNALS illegal: \"%s\"", sigs);
        }
    }

    Zarn_lex_start(linestr_sv, rsfp, TRUE);
    ZN_subname = Zarn_newSVpvn("main", 4);
    // The filter works on the lexer's input, so Zarn_lex_start has to come first. When the -e text
    // is used up, reading goes on to /dev/null and ends there.
    if (add_read_e_script)
        Zarn_filter_add(read_e_script, NULL);

    // Keeps the program from starting with an error left over from the setup.
    errno = 0;
    // Both tests are needed: a parser that recovers from an error can return 0 and still have
    // counted it.
    if (Zarn_yyparse() || Zarn_parser_error_count()) {
        if (ZN_minus_c)
            Zarn_croak("%s had compilation errors.\n", ZN_origfilename);
        Zarn_croak("Execution of %s aborted due to compilation errors.\n", ZN_origfilename);
    }
    CopLINE_set(ZN_curcop, 0);
    ZN_curstash = ZN_defstash;
    if (ZN_e_script) {
        SvREFCNT_dec(ZN_e_script);
        ZN_e_script = NULL;
    }
    if (ZN_do_undump)
        Zarn_my_unexec();
    if (ZN_dowarn & 0x9) {
        ENTER;
        // The file and line of the compile record are saved, so the scope exit restores them
        // whatever the symbol check does to them.
        SAVEVPTR(ZN_compiling.cop_filegv);
        SAVEI32(ZN_compiling.cop_line);
        Zarn_gv_check(ZN_defstash);
        LEAVE;
    }

    // Closes a scope that was entered before this function and opens a new one, which leaves the
    // scope depth as zarn_parse recorded it.
    LEAVE;
    FREETMPS;
    ENTER;
    ZN_restartop = NULL;
}

// Returns 0 when the program compiled, the exit status when something asked to exit during the
// parse, and 1 when an exception found no handler.
int zarn_parse(ZarnInterpreter *my_zarn, XSINIT_t xsinit, int argc, char **argv, char **env)
{
    I32 oldscope;
    int ret;
    dJMPENV;
    (void)my_zarn;

    // The seed is settled before S_init_main_stash builds the first symbol tables, because entries
    // hashed under one seed cannot be found under another.
    if (!ZN_rehash_seed_set)
        ZN_rehash_seed = Zarn_get_hash_seed();
    {
        const char *const s = getenv("ZARN_HASH_SEED_DEBUG");
        if (s && atoi(s) == 1) {
            char buf[64];
            const int n = snprintf(buf, sizeof buf, "HASH_SEED = %lu\n", (unsigned long)ZN_rehash_seed);
            ZarnIO *const fp = Zarn_ZarnIO_stderr();
            Zarn_ZarnIO_write(fp, buf, (Size_t)n);
            Zarn_ZarnIO_flush(fp);
        }
    }

    ZN_origargc = argc;
    ZN_origargv = argv;

    if (ZN_origalen != 0) {
        ZN_origalen = 1;
    } else if (argc >= 1 && argv && argv[0]) {
        // Strings also count as adjacent if each starts at the next pointer-size boundary. With
        // "zarn" at 100 and "-w" at 105, s goes from 104 to 107, and the length is 107 - 100 + 1 =
        // 8. The first gap ends the scan.
        const UV mask = ~(UV)(sizeof(void *) - 1);
        const bool aligned = (((UV)argv[0]) & ~mask) == 0;
        char *s = argv[0] + strlen(argv[0]);
        for (int i = 1; i < argc; i++) {
            if (argv[i] == s + 1
                || (aligned && argv[i] > s && argv[i] <= (char *)((((UV)s) + sizeof(void *)) & mask))) {
                s = argv[i] + strlen(argv[i]);
            } else
                break;
        }
        ZN_origalen = (STRLEN)(s - argv[0] + 1);
    }

    // Start of a dumped image: the program is already compiled, so only what belongs to this run
    // is set up again, such as the ids, $^X, the arguments and the environment.
    if (ZN_do_undump) {
        ZN_origfilename = Zarn_savepv(argv[0]);
        ZN_do_undump = FALSE;
        cxstack_ix = -1;
        Zarn_init_ids();
        ZN_tainted = TRUE;
        S_set_caret_X();
        ZN_tainted = FALSE;
        S_init_postdump_symbols(argc, argv, env);
        return 0;
    }

    // An earlier parse in the same interpreter may have left its program here, so that is released
    // first.
    if (ZN_main_root) {
        Zarn_op_free(ZN_main_root);
        ZN_main_root = NULL;
    }
    ZN_main_start = NULL;
    SvREFCNT_dec((SV *)ZN_main_cv);
    ZN_main_cv = NULL;

    time(&ZN_basetime);
    // Taken before the jump frame is set up, so it is still valid when a jump lands below and
    // tells how far to unwind.
    oldscope = ZN_scopestack_ix;
    ZN_dowarn = 0;

    JMPENV_PUSH(ret);
    switch (ret) {
    case 0:
        S_parse_body(env, xsinit);
        if (ZN_unitcheckav)
            Zarn_call_list(oldscope, ZN_unitcheckav);
        if (ZN_checkav)
            Zarn_call_list(oldscope, ZN_checkav);
        ret = 0;
        break;
    case 1:
        ZN_statusvalue = ZN_statusvalue_posix = 1;
        /* FALLTHROUGH */
    case 2:
        // An exit skips the normal LEAVE calls, so the scopes are closed here before the UNITCHECK
        // and CHECK blocks run. They run on this path as well as after a normal compile.
        while (ZN_scopestack_ix > oldscope)
            LEAVE;
        FREETMPS;
        ZN_curstash = ZN_defstash;
        if (ZN_unitcheckav)
            Zarn_call_list(oldscope, ZN_unitcheckav);
        if (ZN_checkav)
            Zarn_call_list(oldscope, ZN_checkav);
        ret = ZN_statusvalue;
        break;
    case 3:
        S_write_panic_top_env();
        /* the scopes the jump crossed still hold their saves (the parse
         * records among them) */
        while (ZN_scopestack_ix > oldscope)
            LEAVE;
        FREETMPS;
        ret = 1;
        break;
    }
    JMPENV_POP;
    return ret;
}

ZN_END_EXTERN_C

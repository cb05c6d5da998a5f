// Random patterns (up to 8 KB) and random flag words through File::Glob's
// expansion engine, over a private tree with link loops, links that leave
// and re-enter the tree, a dangling link, a link to itself and a name of
// 255 bytes.  The engine is compiled in with its directory opening held
// to that tree: a pattern that climbs out of it finds directories it
// cannot open, as an unreadable one.  ~ is the tree, ~fz a directory in it.
//
// Each result must hold together: the status is one the engine can give,
// the vector is terminated, paths that were matched exist, flags come back
// as given, and one sorted call gives sorted paths.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zarn.h"

#include "fuzz_link_tree.h"

namespace {

bool inside(const char *path)
{
    char real[PATH_MAX];
    if (!realpath(path, real))
        return false;
    return strncmp(real, g_root, g_rootlen) == 0 && (real[g_rootlen] == '\0' || real[g_rootlen] == '/');
}

struct passwd g_pw;

}  // namespace

static DIR *fz_opendir(const char *path)
{
    if (!inside(path)) {
        errno = EACCES;
        return NULL;
    }
    return opendir(path);
}

static struct passwd *fz_getpwnam(const char *name)
{
    return strcmp(name, "fz") == 0 ? &g_pw : NULL;
}

static struct passwd *fz_getpwuid(uid_t) { return &g_pw; }

#define opendir(p) fz_opendir(p)
#define getpwnam(n) fz_getpwnam(n)
#define getpwuid(u) fz_getpwuid(u)
#include "../../ext/File-Glob/bsd_glob.cpp"
#undef opendir
#undef getpwnam
#undef getpwuid

namespace {

void make_tree()
{
    make_root("/tmp/fuzz-bsd-glob-XXXXXX");
    static const char *const plain[] = {
        "a1", "a2", "b1", "B", ".h", "*", "{}", "x{y", "[a]", "a b", "\\", "d/", "d/x/",
        "d/x/f", "d/x/.g", "d/y/", "d/y/z1", "d/y/Z2", "e/", "e/f/", "e/f/g/", "e/f/g/h",
        "\xe9t\xe9", "home/", "home/fz/", "home/fz/x", "q/",
    };
    for (const char *p : plain)
        put(p, NULL);
    char longname[256];
    memset(longname, 'n', 255);
    longname[255] = '\0';
    put(longname, NULL);
    char outside[PATH_MAX];
    snprintf(outside, sizeof outside, "%s/d", g_root);
    static const struct { const char *name, *to; } links[] = {
        {"loop", "."}, {"q/q", "."}, {"d/up", ".."}, {"d/x/top", "../.."}, {"e/f/g/back", "../../../e"},
        {"self", "self"}, {"ring1", "ring2"}, {"ring2", "ring1"}, {"dangle", "nosuch/x"},
        {"dl", "d"}, {"fl", "a1"}, {"out", "/"}, {"tmp", ".."},
    };
    for (const auto &l : links)
        put(l.name, l.to);
    put("abs", outside);
    static char home[PATH_MAX + 16];
    snprintf(home, sizeof home, "%s/home/fz", g_root);
    g_pw.pw_name = (char *)"fz";
    g_pw.pw_dir = home;
    setenv("HOME", g_root, 1);
    if (chdir(g_root) != 0)
        abort();
}

int errfunc_stop_hard(const char *, int err)
{
    return !(err == EACCES || err == ENOENT || err == ENOTDIR);
}

int errfunc_stop(const char *, int) { return 1; }

void fail(const char *what, const char *pattern, int flags)
{
    fprintf(stderr, "fuzz_bsd_glob: %s (flags 0x%x, pattern \"%.200s\")\n", what, (unsigned)flags,
            pattern);
    abort();
}

const int known_flags = GLOB_ERR | GLOB_MARK | GLOB_NOCHECK | GLOB_NOSORT | GLOB_ALTDIRFUNC |
                        GLOB_BRACE | GLOB_MAGIC_SEEN | GLOB_NOMAGIC | GLOB_QUOTE | GLOB_TILDE |
                        GLOB_NOCASE | GLOB_ALPHASORT | GLOB_LIMIT;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!g_rootlen)
        make_tree();
    if (size < 3 || size > 8192 + 3)
        return 0;
    // two bytes of flags (mostly the known ones), one of callback choice
    int flags = data[0] | data[1] << 8;
    if (!(data[2] & 0x80))
        flags &= known_flags;
    int (*const cb)(const char *, int) =
        (data[2] & 3) == 0 ? NULL : (data[2] & 3) == 1 ? errfunc_stop : errfunc_stop_hard;
    char *const pattern = (char *)malloc(size - 2);
    memcpy(pattern, data + 3, size - 3);
    pattern[size - 3] = '\0';

    glob_record g;
    memset(&g, 0x5a, sizeof g);
    const int rv = bsd_glob(pattern, flags, cb, &g);
    if (rv != 0 && rv != 1 && rv != GLOB_NOSPACE && rv != GLOB_ABEND)
        fail("unknown status", pattern, flags);
    if (g.path_count < 0 || g.match_count < 0 || g.match_count > g.path_count || g.reserved_slots)
        fail("counts", pattern, flags);
    if ((g.path_count == 0) != (g.path_vector == NULL))
        fail("vector and count disagree", pattern, flags);
    if (g.path_vector && g.path_vector[g.path_count])
        fail("vector not terminated", pattern, flags);
    if (g.flags != (flags & ~(GLOB_MAGIC_SEEN | GLOB_ALTDIRFUNC)))
        fail("flags not restored", pattern, flags);
    const bool fallback = (flags & (GLOB_NOCHECK | GLOB_NOMAGIC)) != 0;
    for (int i = 0; i < g.path_count; i++) {
        const char *const p = g.path_vector[i];
        if (!p)
            fail("null path", pattern, flags);
        if (strlen(p) >= MAXPATH)
            fail("path past the buffer size", pattern, flags);
        struct stat sb;
        if (!fallback && lstat(p, &sb) != 0)
            fail("a matched path does not exist", p, flags);
    }
    // one call of the compiler and walker sorts the whole vector
    if (rv == 0 && !fallback && !(flags & (GLOB_NOSORT | GLOB_BRACE)))
        for (int i = 1; i < g.path_count; i++) {
            const int c = (flags & (GLOB_ALPHASORT | GLOB_NOCASE))
                              ? ci_compare(&g.path_vector[i - 1], &g.path_vector[i])
                              : compare(&g.path_vector[i - 1], &g.path_vector[i]);
            if (c > 0)
                fail("paths out of order", pattern, flags);
        }
    bsd_globfree(&g);
    if (g.path_vector)
        fail("vector kept after free", pattern, flags);
    free(pattern);
    return 0;
}

// Random paths (up to 8 KB) through Cwd's resolver, from a directory deep
// in a private tree of link loops, link chains of 20 to 24, links that
// climb out and come back, dangling and absolute links.  Absolute paths are
// taken under the tree's root.  The resolver is compiled in.
//
// A resolved path must be clean (absolute, no "." or ".." segment, no
// doubled or trailing slash), its directory must be the C library's own
// resolution of it, and its last segment, when present, no link; where
// the C library resolves a path the resolver must give the same answer or
// fail on the link-count or length bound alone.
#include <errno.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include "../../ext/Cwd/Cwd.cpp"

#include "fuzz_link_tree.h"

namespace {

void make_tree()
{
    make_root("/tmp/fuzz-bsd-realpath-XXXXXX");
    static const char *const dirs[] = {"a/", "a/b/", "a/c/", "a/x/", "a/x/y/", "w/", "w/v/", "w/v/u/"};
    for (const char *d : dirs)
        put(d, NULL);
    put("f", NULL);
    put("a/x/y/g", NULL);
    static const struct { const char *name, *to; } links[] = {
        {"a/l", "c"}, {"a/r", "x/y"}, {"l1", "f"}, {"loop", "."}, {"up", ".."},
        {"self", "self"}, {"ring1", "ring2"}, {"ring2", "ring1"}, {"dangle", "nosuch/x"},
        {"slash", "a/"}, {"dots", "./././a/../a/./c/."}, {"w/v/u/top", "../../.."},
        {"fdir", "f/"}, {"deep", "a/r/../../a/l/../r"},
    };
    for (const auto &l : links)
        put(l.name, l.to);
    char name[16], to[16];
    for (int i = 2; i <= 24; i++) {
        snprintf(name, sizeof name, "l%d", i);
        snprintf(to, sizeof to, "l%d", i - 1);
        put(name, to);
    }
    char abs[PATH_MAX];
    snprintf(abs, sizeof abs, "%s/a/x", g_root);
    put("absx", abs);
    snprintf(abs, sizeof abs, "%s/w/v/u", g_root);
    if (chdir(abs) != 0)
        abort();
}

void fail(const char *what, const char *path, const char *got)
{
    fprintf(stderr, "fuzz_bsd_realpath: %s (path \"%.200s\" gave \"%.200s\")\n", what, path,
            got ? got : "NULL");
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!g_rootlen)
        make_tree();
    if (size > 8192)
        return 0;
    static char path[8192 + PATH_MAX];
    size_t n = strnlen((const char *)data, size);
    size_t at = 0;
    if (n && data[0] == '/') {
        memcpy(path, g_root, g_rootlen);
        at = g_rootlen;
    }
    memcpy(path + at, data, n);
    path[at + n] = '\0';

    char got[CWD_MAXPATH];
    errno = 0;
    const char *const r = bsd_realpath(path, got);
    const int err = errno;
    char libc[PATH_MAX];
    const bool lib_ok = realpath(path, libc) != NULL;
    if (!r) {
        if (lib_ok && err != ELOOP && err != ENAMETOOLONG)
            fail("the C library resolves a path the resolver refuses", path, libc);
        return 0;
    }
    const size_t len = strlen(r);
    if (r != got || len >= CWD_MAXPATH || r[0] != '/')
        fail("not an absolute path in the buffer", path, r);
    if (len > 1 && (r[len - 1] == '/' || strstr(r, "//") || strstr(r, "/./") || strstr(r, "/../")
                    || (len >= 2 && !strcmp(r + len - 2, "/.")) || (len >= 3 && !strcmp(r + len - 3, "/.."))))
        fail("not a clean path", path, r);
    if (lib_ok && strcmp(libc, r) != 0)
        fail("differs from the C library", path, r);
    // the directory part is fully resolved; the last segment is no link
    char dir[CWD_MAXPATH], dir_real[PATH_MAX];
    memcpy(dir, r, len + 1);
    char *const slash = strrchr(dir, '/');
    if (slash == dir)
        slash[1] = '\0';
    else
        *slash = '\0';
    if (!realpath(dir, dir_real) || strcmp(dir_real, dir) != 0)
        fail("directory part not resolved", path, r);
    struct stat sb;
    if (lstat(r, &sb) == 0 && S_ISLNK(sb.st_mode))
        fail("ends in a link", path, r);
    return 0;
}

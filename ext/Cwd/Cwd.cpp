/* Cwd.cpp: the working directory, and bsd_realpath, which resolves a path
 * to its absolute form without ".", ".." or symbolic links by walking it
 * one component at a time (the last component need not exist). */
#include "zarn.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

// Registers three script functions that report directories and holds the path walk behind one of
// them. fastcwd and getcwd share S_cwd, which has the working directory written into the return
// value, while abs_path runs bsd_realpath on a stack buffer. The walk keeps two strings, the
// finished part in resolved and the pending part in left, and a symbolic link puts its target in
// front of what is pending. Failures come back as NULL with errno set, and abs_path turns them
// into undef.
ZN_START_EXTERN_C

#define CWD_MAXPATH PATH_MAX    /* 4096 here */
#define CWD_MAXSYMLINKS 20

static char *bsd_realpath(const char *path, char resolved[CWD_MAXPATH])
{
    char left[CWD_MAXPATH], next_token[CWD_MAXPATH], symlink[CWD_MAXPATH];
    // Saved because lstat on a missing last component sets ENOENT even though the walk then
    // succeeds.
    const int serrno = errno;
    int symlinks = 0;
    size_t left_len, resolved_len;

    if (path[0] == '/') {
        resolved[0] = '/';
        resolved[1] = '\0';
        if (path[1] == '\0')
            return resolved;
        resolved_len = 1;
        left_len = strlen(path + 1);
        if (left_len >= sizeof left) {
            errno = ENAMETOOLONG;
            return NULL;
        }
        memcpy(left, path + 1, left_len + 1);
    } else {
        // A relative path starts from the working directory, so an empty path leaves nothing
        // pending and yields that directory itself.
        if (!getcwd(resolved, CWD_MAXPATH)) {
            strcpy(resolved, ".");
            return NULL;
        }
        resolved_len = strlen(resolved);
        left_len = strlen(path);
        if (left_len >= sizeof left || resolved_len >= CWD_MAXPATH) {
            errno = ENAMETOOLONG;
            return NULL;
        }
        memcpy(left, path, left_len + 1);
    }

    while (left_len != 0) {
        const char *const p = strchr(left, '/');
        const char *const s = p ? p : left + left_len;
        if ((size_t)(s - left) >= sizeof next_token) {
            errno = ENAMETOOLONG;
            return NULL;
        }
        memcpy(next_token, left, (size_t)(s - left));
        next_token[s - left] = '\0';
        left_len -= (size_t)(s - left);
        // With "usr/lib" pending, "usr" has been taken off and left_len is 4. The move brings down
        // "lib" and its NUL, four bytes, and the length becomes 3.
        if (p)
            memmove(left, s + 1, left_len--);   /* the '/' goes too, the NUL stays */
        else
            left[0] = '\0';
        if (resolved[resolved_len - 1] != '/') {
            if (resolved_len + 1 >= CWD_MAXPATH) {
                errno = ENAMETOOLONG;
                return NULL;
            }
            resolved[resolved_len++] = '/';
            resolved[resolved_len] = '\0';
        }
        if (next_token[0] == '\0' || strcmp(next_token, ".") == 0)
            continue;
        if (strcmp(next_token, "..") == 0) {
            if (resolved_len > 1) {
                // "/usr/lib/" first loses its closing slash and is then cut after the previous
                // one, giving "/usr/". At the root nothing is removed, so ".." stays at "/".
                resolved[resolved_len - 1] = '\0';
                char *const q = strrchr(resolved, '/') + 1;
                *q = '\0';
                resolved_len = (size_t)(q - resolved);
            }
            continue;
        }
        const size_t tl = strlen(next_token);
        if (resolved_len + tl >= CWD_MAXPATH) {
            errno = ENAMETOOLONG;
            return NULL;
        }
        memcpy(resolved + resolved_len, next_token, tl + 1);
        resolved_len += tl;
        struct stat sb;
        if (lstat(resolved, &sb) != 0) {
            // A null p means that no slash follows: "dir/new" may be missing, but "dir/new/" may
            // not.
            if (errno == ENOENT && p == NULL) {
                errno = serrno;
                return resolved;
            }
            return NULL;
        }
        if (S_ISLNK(sb.st_mode)) {
            // The count is tested before it is raised, so 21 links are followed and the next one
            // gives ELOOP. This ends link cycles.
            if (symlinks++ > CWD_MAXSYMLINKS) {
                errno = ELOOP;
                return NULL;
            }
            const ssize_t slen = readlink(resolved, symlink, sizeof symlink - 1);
            if (slen < 0)
                return NULL;
            size_t sl = (size_t)slen;
            symlink[sl] = '\0';
            // An absolute target restarts at the root; a relative one replaces the link's own
            // name, so that is cut off first.
            if (symlink[0] == '/') {
                resolved[1] = '\0';
                resolved_len = 1;
            } else if (resolved_len > 1) {
                resolved[resolved_len - 1] = '\0';
                char *const q = strrchr(resolved, '/') + 1;
                *q = '\0';
                resolved_len = (size_t)(q - resolved);
            }
            // A target "lib" with "a/b" still pending becomes "lib/a/b", so links inside the
            // target are walked as well.
            if (p != NULL) {
                if (sl == 0 || symlink[sl - 1] != '/') {
                    if (sl + 1 >= sizeof symlink) {
                        errno = ENAMETOOLONG;
                        return NULL;
                    }
                    symlink[sl++] = '/';
                    symlink[sl] = '\0';
                }
                if (sl + left_len >= sizeof symlink) {
                    errno = ENAMETOOLONG;
                    return NULL;
                }
                memcpy(symlink + sl, left, left_len + 1);
                sl += left_len;
            }
            memcpy(left, symlink, sl + 1);
            left_len = sl;
        }
    }
    // Components followed by a slash leave one behind; it is dropped except for the root itself.
    if (resolved_len > 1 && resolved[resolved_len - 1] == '/')
        resolved[resolved_len - 1] = '\0';
    return resolved;
}

static void S_cwd(CV *cv, SV **dst)
{
    dXSTARG;
    Zarn_getcwd_sv(targ);
    SvSETMAGIC(targ);
    *dst = targ;
}

void XS_Cwd_fastcwd(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    S_cwd(cv, &ST(0));
    XSRETURN(1);
}

void XS_Cwd_getcwd(CV *cv)
{
    // Arguments are accepted and ignored here, whereas fastcwd rejects them.
    dXSARGS;
    (void)items;
    EXTEND(sp, 1);
    S_cwd(cv, &ST(0));
    XSRETURN(1);
}

void XS_Cwd_abs_path(CV *cv)
{
    dXSARGS;
    if (items > 1)
        Zarn_croak_xs_usage(cv, "pathsv=Nullsv");
    dXSTARG;
    const char *const path = items ? SvPV_nolen(ST(0)) : ".";
    char buf[CWD_MAXPATH];
    if (bsd_realpath(path, buf)) {
        Zarn_sv_setpvn(targ, buf, (STRLEN)strlen(buf));
        SvPOK_only(targ);
        // The path comes from the file system, so it is marked as outside data when tainting is
        // on.
        if (ZN_tainting)
            Zarn_sv_taint(targ);
    } else {
        Zarn_sv_setsv_flags(targ, &ZN_sv_undef, 0);
    }
    SvSETMAGIC(targ);
    EXTEND(sp, 1);
    ST(0) = targ;
    XSRETURN(1);
}

void boot_Cwd(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Cwd.cpp";
    // The last argument is the length of the version string and must change with it.
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "3.31", 4);
    Zarn_newXS("Cwd::fastcwd", XS_Cwd_fastcwd, file);
    Zarn_newXS("Cwd::getcwd", XS_Cwd_getcwd, file);
    Zarn_newXS("Cwd::abs_path", XS_Cwd_abs_path, file);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

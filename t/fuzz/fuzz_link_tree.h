// A private scratch tree for the path-walking targets: made once under
// /tmp, filled with plain files, directories (names ending in '/') and
// links, and removed with everything in it when the process exits.
#ifndef FUZZ_LINK_TREE_H
#define FUZZ_LINK_TREE_H

#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char g_root[128];
size_t g_rootlen;

// rel is below the root; a link when link_to is given
void put(const char *rel, const char *link_to)
{
    char p[PATH_MAX];
    snprintf(p, sizeof p, "%s/%s", g_root, rel);
    if (link_to) {
        if (symlink(link_to, p) != 0)
            abort();
    } else if (rel[strlen(rel) - 1] == '/') {
        if (mkdir(p, 0755) != 0)
            abort();
    } else {
        FILE *const f = fopen(p, "w");
        if (!f)
            abort();
        fclose(f);
    }
}

// lstat, so that the links out of the tree are never followed
void remove_tree(const char *dir)
{
    DIR *const d = opendir(dir);
    if (!d)
        return;
    struct dirent *e;
    char p[PATH_MAX];
    while ((e = readdir(d))) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        snprintf(p, sizeof p, "%s/%s", dir, e->d_name);
        struct stat sb;
        if (lstat(p, &sb) == 0 && S_ISDIR(sb.st_mode))
            remove_tree(p);
        else
            unlink(p);
    }
    closedir(d);
    rmdir(dir);
}

void remove_root() { remove_tree(g_root); }

// template is a mkdtemp pattern such as "/tmp/name-XXXXXX"
void make_root(const char *templ)
{
    snprintf(g_root, sizeof g_root, "%s", templ);
    if (!mkdtemp(g_root))
        abort();
    g_rootlen = strlen(g_root);
    atexit(remove_root);
}

}  // namespace

#endif

// The helpers the layer tests share, and a signal dispatcher that counts
// its calls in place of delivering.
#include "zarn.h"
#include "zarnio_test_support.h"

#include <unistd.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Gives the layer tests a way to read what a handle or callback did: captured warnings, layer
// names and a count of signal dispatches.
int zio_despatch_calls = 0;

// Drops trailing newlines and escapes each metacharacter: "a (b)\n" gives "a \(b\)".
std::string zio_re(const std::string &msg)
{
    std::string re;
    std::string m = msg;
    while (!m.empty() && m.back() == '\n')
        m.pop_back();
    for (char c : m) {
        if (strchr("\\^$.|?*+()[]{}", c))
            re += '\\';
        re += c;
    }
    return re;
}

extern "C" void Zarn_despatch_signals(void)
{
    zio_despatch_calls++;
}

void zio_reset()
{
    ZarnIO_cleanup();
}

void zio_warnings_on(bool on)
{
    if (on)
        ZN_dowarn |= G_WARN_ON;
    else
        ZN_dowarn &= ~G_WARN_ON;
}

std::string zio_stderr_of(const std::function<void()> &fn)
{
    char name[] = "/tmp/zarnio-stderr-XXXXXX";
    int fd = mkstemp(name);
    // The open descriptor keeps the nameless file alive until it is closed, so no file stays
    // behind in /tmp.
    unlink(name);
    int saved = dup(2);
    dup2(fd, 2);
    fn();
    dup2(saved, 2);
    close(saved);
    std::string out;
    char buf[512];
    ssize_t n;
    // The duplicated descriptors share one offset, which the writes of fn left at the end.
    lseek(fd, 0, SEEK_SET);
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    close(fd);
    return out;
}

std::vector<std::string> zio_layer_names(ZarnIO *f)
{
    std::vector<std::string> names;
    if (!f)
        return names;
    for (ZarnIO *c = f; *c; c = ZarnIONext(c))
        names.push_back((*c)->funcs->name);
    return names;
}

std::string zio_tmpname(const char *tag)
{
    char buf[256];
    snprintf(buf, sizeof buf, "/tmp/zarnio-test-%d-%s", (int)getpid(), tag);
    return buf;
}

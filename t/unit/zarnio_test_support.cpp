// Weak stand-ins for the neighbours the layer system calls, enough to run
// it without an interpreter; the real definitions override them as they
// land.  Also the helpers the layer tests share.
#include "zarn.h"
#include "zarnio_test_support.h"

#include <unistd.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

std::string zio_last_croak;
static bool zio_warn_layer_on = true;
int zio_despatch_calls = 0;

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

static std::string vfmt(const char *pat, va_list ap)
{
    char buf[2048];
    vsnprintf(buf, sizeof buf, pat, ap);
    return buf;
}

extern "C" {

ZN_WEAK void Zarn_croak(const char *pat, ...)
{
    va_list ap;
    va_start(ap, pat);
    zio_last_croak = vfmt(pat, ap);
    va_end(ap);
    fprintf(stderr, "%s\n", zio_last_croak.c_str());
    fflush(stderr);
    _exit(255);
}

ZN_WEAK void Zarn_my_exit(U32 status)
{
    exit((int)status);
}

ZN_WEAK void Zarn_ck_warner(U32 err, const char *pat, ...)
{
    if (!zio_warn_layer_on)
        return;
    va_list ap;
    va_start(ap, pat);
    std::string m = vfmt(pat, ap) + "\n";
    va_end(ap);
    ssize_t w = write(2, m.data(), m.size());
    (void)w;
}

ZN_WEAK void Zarn_despatch_signals(void)
{
    zio_despatch_calls++;
}

// Strings made by these tests are plain, so this is never reached.
ZN_WEAK char *Zarn_sv_2pv_flags(SV *sv, STRLEN *lp, I32 flags)
{
    if (lp)
        *lp = 0;
    return (char *)"";
}

} // extern "C"

void zio_reset()
{
    ZarnIO_cleanup();
}

void zio_warnings_on(bool on)
{
    zio_warn_layer_on = on;
#ifdef G_WARN_ON
    if (on)
        ZN_dowarn |= G_WARN_ON;
    else
        ZN_dowarn &= ~G_WARN_ON;
#endif
}

std::string zio_stderr_of(const std::function<void()> &fn)
{
    char name[] = "/tmp/zarnio-stderr-XXXXXX";
    int fd = mkstemp(name);
    unlink(name);
    int saved = dup(2);
    dup2(fd, 2);
    fn();
    dup2(saved, 2);
    close(saved);
    std::string out;
    char buf[512];
    ssize_t n;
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

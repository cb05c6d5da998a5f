// Random layer strings on open and binmode, then random reads, writes,
// seeks, unreads and flushes through whatever stack they built; croaks are
// caught.  Run with -close_fd_mask=2: layer warnings are noise here.
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "../unit/test_foundation_support.h"

namespace {

// Each input rewrites one scratch file, opens it through a layer string and then runs the
// remaining bytes as a small program of handle operations. The first byte picks the open mode, the
// bytes up to a NUL name the layers, and the rest goes to the step loop. Reading a string advances
// the shared input position, so the steps start where the layer string ended.
char path[64];

// a NUL-terminated piece of the input, at most max bytes
const char *take(const uint8_t *&p, const uint8_t *end, char *buf, size_t max)
{
    size_t n = 0;
    while (p < end && *p && n < max)
        buf[n++] = (char)*p++;
    if (p < end)
        p++;
    buf[n] = '\0';
    return buf;
}

void run_ops(ZarnIO *f, const uint8_t *p, const uint8_t *end)
{
    char buf[9000];
    char layers[40];
    int steps = 0;
    while (p < end && steps++ < 64 && ZarnIOValid(f)) {
        const uint8_t op = *p++;
        // Peeked, not consumed: the same byte is the next op. Bytes 2, 8 write 8 % 6 + 1 = 3
        // bytes, then 8 runs as binmode.
        const uint8_t arg = p < end ? *p : 0;
        switch (op % 12) {
        case 0: (void)Zarn_ZarnIO_read(f, buf, (arg * 37) % sizeof buf); break;
        case 1: (void)Zarn_ZarnIO_read(f, buf, 1); break;
        case 2: (void)Zarn_ZarnIO_write(f, "x\ny\r\n\r", (arg % 6) + 1); break;
        // An odd arg moves forward from the current position (3 gives +93), an even one is
        // absolute (2 gives 62).
        case 3: (void)Zarn_ZarnIO_seek(f, (Off_t)(arg * 31), arg & 1 ? SEEK_CUR : SEEK_SET); break;
        case 4: (void)Zarn_ZarnIO_tell(f); (void)Zarn_ZarnIO_eof(f); break;
        case 5: (void)Zarn_ZarnIO_unread(f, "\n\r\nab", (arg % 5) + 1); break;
        case 6: (void)Zarn_ZarnIO_flush(f); break;
        case 7: (void)Zarn_ZarnIO_fill(f); break;
        case 8:
            take(p, end, layers, sizeof layers - 1);
            (void)ZarnIO_binmode(f, '<', 0, layers[0] ? layers : NULL);
            break;
        case 9: {
            // what a fast reader does: scan the buffer, consume, refill
            if (ZarnIO_fast_gets(f)) {
                // Takes half, rounded down: with 5 bytes buffered the pointer moves 2 and 3 stay.
                const SSize_t cnt = Zarn_ZarnIO_get_cnt(f);
                STDCHAR *ptr = Zarn_ZarnIO_get_ptr(f);
                if (cnt > 0 && ptr)
                    Zarn_ZarnIO_set_ptrcnt(f, ptr + cnt / 2, cnt - cnt / 2);
                else
                    (void)Zarn_ZarnIO_fill(f);
            }
            break;
        }
        case 10: {
            AV *av = ZarnIO_get_layers(f);
            SvREFCNT_dec((SV *)av);
            break;
        }
        default: {
            // The duplicate lives for this step only; f stays open for the next ones.
            ZarnIO *d = ZarnIO_fdupopen(f, NULL, ZARNIO_DUP_FD);
            if (d) {
                (void)Zarn_ZarnIO_read(d, buf, arg);
                Zarn_ZarnIO_close(d);
            }
            break;
        }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        zn_boot();
        snprintf(path, sizeof path, "/tmp/fuzz-layers-%d.tmp", (int)getpid());
        ready = true;
    }
    if (size < 2 || size > 512)
        return 0;
    static const char *const modes[] = {"r", "r+", "w", "w+", "a", "a+", "rb", "rt"};
    const char *mode = modes[data[0] % 8];
    const uint8_t *p = data + 1, *end = data + size;
    char layers[48];
    take(p, end, layers, sizeof layers - 1);

    // Truncated and refilled each time, since the previous input may have written to it.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return 0;
    // 22 bytes with mixed line endings, 300 times: 6600 bytes.
    static const char content[] = "one\r\ntwo\nthree\r\r\nfour\r";
    for (int i = 0; i < 300; i++)
        if (write(fd, content, sizeof content - 1) < 0)
            break;
    close(fd);

    SV *name = Zarn_newSVpvn(path, strlen(path));
    // Declared outside the lambda so that a handle opened before a croak can still be closed
    // below.
    ZarnIO *f = NULL;
    const int ret = zn_catch([&] {
        f = ZarnIO_openn(layers[0] ? layers : NULL, mode, -1, 0, 0, NULL, 1, &name);
        if (f)
            run_ops(f, p, end);
    });
    if (f && ZarnIOValid(f))
        Zarn_ZarnIO_close(f);
    (void)ret;
    SvREFCNT_dec(name);
    return 0;
}

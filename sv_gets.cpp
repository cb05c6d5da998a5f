/* sv_gets.cpp: reading one record ($/-defined) from a handle into a
 * scalar.  The fast path copies straight out of the top layer's buffer.
 */
#include "zarn.h"
#include <sys/stat.h>
#include <sys/mman.h>

// Reads one record from a handle into a scalar at byte offset append, and returns the scalar's
// buffer, or NULL when nothing was added. Zarn_sv_gets first readies the target, then turns $/
// into one of four modes: a separator string, paragraphs, fixed-size records or a slurp of the
// rest. Where the layer exposes its buffer, bytes are copied straight from its pointer and count,
// which must be written back before any other call reads the handle. Other handles go through a
// local chunk buffer.
ZN_START_EXTERN_C

extern SV *ZN_rs;

#define S_RECBUF 8192

/* the record size when $/ is a reference to a positive integer, else 0 */
/* A slurped file of many megabytes fills its buffer a page fault at a
 * time; large pages cut the faults by 512. Advice only: errors are moot. */
static void S_advise_huge(char *buf, STRLEN len)
{
#ifdef MADV_HUGEPAGE
    const UV huge = 2 * 1024 * 1024;
    if (len < 4 * huge)
        return;
    // Only whole 2 MiB pages inside the buffer can be advised, so the start rounds up and the end
    // rounds down. A buffer at 3 MiB with 10 MiB of room gives 4 MiB to 12 MiB.
    const UV start = (PTR2UV(buf) + huge - 1) & ~(huge - 1);
    const UV end = (PTR2UV(buf) + len) & ~(huge - 1);
    if (end > start)
        (void)madvise(INT2PTR(void *, start), (size_t)(end - start), MADV_HUGEPAGE);
#else
    (void)buf;
    (void)len;
#endif
}

static IV S_record_size(SV *rs)
{
    // A reference to zero or a negative number also yields 0, and the caller then treats $/ as an
    // ordinary string.
    if (rs && SvROK(rs)) {
        const IV n = SvIV(SvRV(rs));
        if (n > 0)
            return n;
    }
    return 0;
}

static bool S_ends_with(const char *buf, STRLEN len, const char *sep, STRLEN seplen)
{
    // The length test comes first, because a shorter buffer would make the comparison start before
    // its beginning.
    return len >= seplen && memcmp(buf + len - seplen, sep, seplen) == 0;
}

char *Zarn_sv_gets(SV *sv, ZarnIO *fp, I32 append)
{
    const char *rsptr;
    STRLEN rslen;
    int rsptr_last = -1;     /* the separator's last byte */
    bool rspara = FALSE;
    IV recsize = 0;
    SV *rs;
    SV *rs_copy = NULL;      /* a separator in the handle's encoding */

    if (SvTHINKFIRST(sv))
        Zarn_sv_force_normal_flags(sv, append ? 0 : SV_COW_DROP_PV);
    if (SvTYPE(sv) < SVt_PV)
        Zarn_sv_upgrade(sv, SVt_PV);
    if (append) {
        if (ZarnIO_isutf8(fp)) {
            // Upgrading can lengthen the text already there, so append is converted from a
            // character offset to a byte offset. One byte 0xE9 with append 1 becomes two bytes,
            // and append becomes 2.
            if (!SvUTF8(sv)) {
                Zarn_sv_utf8_upgrade_flags_grow(sv, 0, 0);
                I32 len = 0;
                Zarn_sv_pos_u2b(sv, &append, &len);
            }
        } else if (SvUTF8(sv)) {
            /* read bytes apart, then join them as characters */
            SV *const tsv = Zarn_newSV(0);
            char *res = Zarn_sv_gets(tsv, fp, 0);
            Zarn_sv_utf8_upgrade_flags_grow(tsv, 0, 0);
            // Cuts the target back to the kept part, so the new record lands at append. The
            // temporary is joined and released before the result is tested, so a failed read does
            // not leak it.
            SvCUR_set(sv, (STRLEN)append);
            Zarn_sv_catsv_flags(sv, tsv, SV_GMAGIC);
            SvREFCNT_dec(tsv);
            if (!res)
                return NULL;
            return (SvCUR(sv) - append) ? SvPVX(sv) : NULL;
        }
    }

    SvPOK_only(sv);
    if (ZarnIO_isutf8(fp))
        SvUTF8_on(sv);

    rs = ZN_rs;
    // Source text being compiled is split at newlines whatever $/ holds at that moment.
    if (ZN_curcop == &ZN_compiling) {
        rsptr = "\n";
        rslen = 1;
    } else if (!rs || !SvOK(rs)) {
        rsptr = NULL;
        rslen = 0;
    } else if ((recsize = S_record_size(rs)) > 0) {
        rsptr = NULL;
        rslen = 0;
    } else {
        // The separator is compared byte for byte with the input, so it must be in the handle's
        // encoding.
        if (ZarnIO_isutf8(fp)) {
            rsptr = Zarn_sv_2pvutf8(rs, &rslen);
        } else {
            if (SvUTF8(rs)) {
                // The downgrade works on a mortal copy, since changing $/ itself would be visible
                // to the program. A character that does not fit a byte could never match this
                // handle, hence the croak.
                rs_copy = Zarn_sv_2mortal(Zarn_newSVsv(rs));
                if (!Zarn_sv_utf8_downgrade(rs_copy, TRUE))
                    Zarn_croak("Wide character in $/");
                rs = rs_copy;
            }
            rsptr = SvPV_const(rs, rslen);
        }
        if (rslen == 0) {
            rspara = TRUE;
            rsptr = "\n\n";
            rslen = 2;
        }
    }
    // Held as an unsigned value so that it compares correctly with what getc returns and cannot
    // equal the -1 of end of input.
    if (rslen)
        rsptr_last = (U8)rsptr[rslen - 1];

    if (!rslen && !recsize) {
        /* slurp: size the target from the file when it is a plain file */
        struct stat st;
        const int fd = Zarn_ZarnIO_fileno(fp);
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            const Off_t offset = Zarn_ZarnIO_tell(fp);
            if (offset != (Off_t)-1 && (Off_t)st.st_size + append > offset) {
                // The unread bytes, the kept prefix and a final NUL. A 1000-byte file at offset
                // 200 with append 50 wants 851. This is only a size hint, as the loops below grow
                // the target if more arrives.
                const Off_t want = (Off_t)st.st_size - offset + append + 1;
                if (want < (Off_t)0x7fffffff) {
                    Zarn_sv_grow(sv, (STRLEN)want);
                    S_advise_huge(SvPVX(sv), SvLEN(sv));
                }
            }
        }
    } else if (recsize) {
        if ((UV)recsize + (UV)append + 1 < (UV)recsize)
            Zarn_croak_memory_wrap();
        char *buf = SvGROW(sv, (STRLEN)(recsize + append + 1));
        // Errors and end of input both count as zero bytes, so they cut the scalar to its prefix
        // and return NULL. A short read still returns what it got.
        SSize_t got = Zarn_ZarnIO_read(fp, buf + append, (Size_t)recsize);
        if (got < 0)
            got = 0;
        SvCUR_set(sv, (STRLEN)(got + append));
        buf[got + append] = '\0';
        return (SvCUR(sv) - append) ? SvPVX(sv) : NULL;
    }

    /* the commonest case, a one-byte separator already in the buffer: the
     * line is sized and copied once (a fresh target has no buffer yet) */
    if (rslen == 1 && ZarnIO_fast_gets(fp)) {
        const SSize_t cnt = Zarn_ZarnIO_get_cnt(fp);
        STDCHAR *const ptr = Zarn_ZarnIO_get_ptr(fp);
        const STDCHAR *const hit =
            cnt > 0 ? (const STDCHAR *)memchr(ptr, rsptr_last, (size_t)cnt) : NULL;
        if (hit) {
            // The separator is part of the record. With "ab\ncd" buffered, n is 3, the target
            // needs append + 4 bytes, and the layer keeps 2.
            const STRLEN n = (STRLEN)(hit - ptr) + 1;
            const STRLEN need = (STRLEN)append + n + 1;
            if (SvLEN(sv) < need)
                Zarn_sv_grow(sv, need);
            char *const d = SvPVX(sv) + append;
            memcpy(d, ptr, n);
            d[n] = '\0';
            SvCUR_set(sv, (STRLEN)append + n);
            Zarn_ZarnIO_set_ptrcnt(fp, ptr + n, cnt - (SSize_t)n);
            return SvPVX(sv);
        }
    }
    if (!SvPVX(sv))
        Zarn_sv_grow(sv, 1);

    if (rspara) {
        /* skip the newlines before the paragraph */
        if (Zarn_ZarnIO_eof(fp))
            return NULL;
        int c;
        while ((c = ZarnIO_getc(fp)) == '\n')
            ;
        // Nothing but newlines was left, so there is no paragraph to return.
        if (c == -1)
            return NULL;
        ZarnIO_ungetc(fp, c);
    }

    int last_seen = 0;
    if (ZarnIO_fast_gets(fp)) {
        SSize_t cnt = Zarn_ZarnIO_get_cnt(fp);
        // Counts buffered bytes held back because the target is too small, in the hope that the
        // separator comes early and no growth is needed. With 100 bytes of room, append 0 and 500
        // buffered, 99 are scanned first, 401 wait, and one byte stays free for the NUL.
        SSize_t shortbuffered = 0;
        STDCHAR *bp, *ptr;
        STRLEN bpx;
        int i = -1;

        if ((SSize_t)SvLEN(sv) - append <= cnt + 1) {
            if (rslen && cnt > 80 && (SSize_t)SvLEN(sv) > append) {
                shortbuffered = cnt - (SSize_t)SvLEN(sv) + append + 1;
                cnt -= shortbuffered;
            } else {
                shortbuffered = 0;
                Zarn_sv_grow(sv, (STRLEN)(append + (cnt <= 0 ? 2 : cnt + 1)));
            }
        }
        bp = (STDCHAR *)SvPVX(sv) + append;
        ptr = Zarn_ZarnIO_get_ptr(fp);

        for (;;) {
            if (rslen) {
                /* up to and with the separator's last byte, or all there is */
                if (cnt > 0) {
                    const STDCHAR *const hit = (const STDCHAR *)memchr(ptr, rsptr_last, (size_t)cnt);
                    const SSize_t n = hit ? (SSize_t)(hit - ptr) + 1 : cnt;
                    memcpy(bp, ptr, (size_t)n);
                    bp += n;
                    ptr += n;
                    cnt -= n;
                    i = (U8)bp[-1];
                    if (hit)
                        goto thats_almost_all;
                }
            } else {
                if (cnt > 0) {
                    memcpy(bp, ptr, (size_t)cnt);
                    bp += cnt;
                    ptr += cnt;
                    cnt = 0;
                }
            }
            if (shortbuffered) {
                cnt = shortbuffered;
                shortbuffered = 0;
                // Growing may move the buffer, so the write position is kept as an offset and bp
                // is rebuilt afterwards.
                bpx = (STRLEN)(bp - (STDCHAR *)SvPVX(sv));
                SvCUR_set(sv, bpx);
                Zarn_sv_grow(sv, SvLEN(sv) + append + cnt + 2);
                bp = (STDCHAR *)SvPVX(sv) + bpx;
                continue;
            }
            /* refill through getc, which leaves the rest in the buffer */
            Zarn_ZarnIO_set_ptrcnt(fp, ptr, cnt);
            i = ZarnIO_getc(fp);
            cnt = Zarn_ZarnIO_get_cnt(fp);
            ptr = Zarn_ZarnIO_get_ptr(fp);
            if (i == -1)
                break;
            bpx = (STRLEN)(bp - (STDCHAR *)SvPVX(sv));
            SvCUR_set(sv, bpx);
            // Room for the byte getc returned, everything now buffered, and the NUL.
            Zarn_sv_grow(sv, bpx + (cnt > 0 ? cnt : 0) + 2);
            bp = (STDCHAR *)SvPVX(sv) + bpx;
            *bp++ = (STDCHAR)i;
            // This byte came through getc and will not be seen by the memchr above, so it is
            // tested here.
            if (rslen && (U8)i == rsptr_last)
                goto thats_almost_all;
            continue;

        thats_almost_all:
            // Only the last byte has matched so far. With "\r\n" as separator, "a\nb\r\n" stops at
            // the first newline, fails the full comparison, and the scan goes on to the second.
            if (rslen > 1) {
                const STRLEN have = (STRLEN)(bp - (STDCHAR *)SvPVX(sv));
                if (!S_ends_with(SvPVX(sv), have, rsptr, rslen))
                    continue;
            }
            break;
        }
        // Bytes held back were never consumed, so they return to the layer's count. In the example
        // above, a separator at the tenth byte leaves 89 + 401 = 490.
        if (shortbuffered)
            cnt += shortbuffered;
        Zarn_ZarnIO_set_ptrcnt(fp, ptr, cnt);
        *bp = '\0';
        SvCUR_set(sv, (STRLEN)(bp - (STDCHAR *)SvPVX(sv)));
        last_seen = i;
    } else {
        /* slow path, a chunk at a time */
        STDCHAR buf[S_RECBUF];
        for (;;) {
            SSize_t got;
            int i = -1;
            if (rslen) {
                STDCHAR *bp = buf;
                const STDCHAR *const bpe = buf + sizeof buf;
                while ((i = ZarnIO_getc(fp)) != -1 && (*bp++ = (STDCHAR)i) != rsptr_last
                       && bp < bpe)
                    ;
                got = (SSize_t)(bp - buf);
            } else {
                got = Zarn_ZarnIO_read(fp, buf, sizeof buf);
                i = got > 0 ? (U8)buf[got - 1] : -1;
            }
            if (got < 0)
                got = 0;
            if (append)
                Zarn_sv_catpvn_flags(sv, (const char *)buf, (STRLEN)got, 0);
            else
                Zarn_sv_setpvn(sv, (const char *)buf, (STRLEN)got);
            last_seen = i;
            if (i != -1
                && (!rslen || SvCUR(sv) < rslen
                    || memNE(SvPVX(sv) + SvCUR(sv) - rslen, rsptr, rslen))) {
                // Marks that later chunks must be added, since a zero append would make the next
                // one replace the first.
                append = -1;
                // After a short chunk, asking for end of file spares a read that could only report
                // it.
                if (got < (SSize_t)sizeof buf && Zarn_ZarnIO_eof(fp))
                    break;
                continue;
            }
            break;
        }
        if (append == -1)
            append = 0;  /* only the zero-length test below reads it */
    }

    // Surplus newlines after a paragraph are swallowed now, unless the input has already ended.
    if (rspara && last_seen != -1) {
        int c;
        while ((c = ZarnIO_getc(fp)) == '\n')
            ;
        ZarnIO_ungetc(fp, c);
    }

    // Separators are kept, so a blank line is still one byte long and an unchanged length means no
    // input.
    return (SvCUR(sv) - (STRLEN)append) ? SvPVX(sv) : NULL;
}

ZN_END_EXTERN_C

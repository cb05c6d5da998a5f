/* encoding.cpp: the "encoding" I/O layer, a buffering layer that presents
 * characters over a byte layer by calling decode and encode on an encoding
 * object.
 *
 * The buffer is the string of a value (chars) holding UTF-8.  Reading
 * decodes bytes where they lie in the lower buffer (pending borrows them);
 * what the decoder leaves over, a partial character, is handed back by
 * consuming less there, so it is read again with the next bytes.
 */
#include "zarn.h"
#include "zarnio_call.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

ZN_START_EXTERN_C

#define NEEDS_LINES 1
#define WRITES_BACK 2           /* the CHECK makes the codecs leave their rest in the source */
#define ENC_BUFSIZ 1024
#define CHECK_CODE 8            /* the CHECK is a code reference */
#define ENC_RETURN_ON_ERR 0x0004
#define ENC_LEAVE_SRC 0x0008
#define ENC_STOP_AT_PARTIAL 0x0800

typedef struct {
    ZarnIOBuf base;             /* the buffering layer's fields */
    SV *chars;                  /* the buffer: characters as UTF-8 */
    SV *pending;                /* bytes taken from below, not decoded yet */
    SV *enc;                    /* the encoding object */
    SV *check;                  /* CHECK for decode and encode */
    int flags;
    int in_encode_call;
} ZarnIOEncode;

/* set in flags while Write runs: a flush there only makes room, and the
 * bytes need not go further down than the lower buffer */
#define IN_WRITE 4

#define SELF(f) ZarnIOSelf(f, ZarnIOEncode)

static SV *S_fallback_sv(void)
{
    return Zarn_get_sv("ZarnIO::encoding::fallback", GV_ADD | GV_ADDMULTI);
}

static void S_warn_io(const char *pat, SV *arg)
{
    if (ckWARN_d(WARN_IO))
        Zarn_warner(packWARN(WARN_IO), pat, arg);
}

/* pending stops pointing into the lower buffer, which may move or go */
static void S_unborrow(SV *sv)
{
    if (!SvLEN(sv)) {
        SvPV_set(sv, NULL);
        SvCUR_set(sv, 0);
        SvPOK_off(sv);
    }
}

static void S_borrow(SV *sv, STDCHAR *p, STRLEN len)
{
    if (SvOOK(sv))
        Zarn_sv_backoff(sv);
    if (SvLEN(sv) && SvPVX(sv))
        Safefree(SvPVX(sv));
    SvPV_set(sv, (char *)p);
    SvLEN_set(sv, 0);
    SvCUR_set(sv, len);
    SvPOK_only(sv);
}

static STDCHAR *ZarnIOEncode_get_base(ZarnIO *f)
{
    ZarnIOEncode *e = SELF(f);
    ZarnIOBuf *b = &e->base;
    if (!b->bufsiz)
        b->bufsiz = ENC_BUFSIZ;
    if (!e->chars) {
        e->chars = Zarn_newSV(b->bufsiz);
        Zarn_sv_setpvn(e->chars, "", 0);
    }
    b->buf = (STDCHAR *)SvPVX(e->chars);
    if (!b->ptr)
        b->ptr = b->buf;
    if (!b->end)
        b->end = b->buf;
    for (;;) {
        if (b->ptr < b->buf || b->ptr > b->buf + SvLEN(e->chars)) {
            Zarn_warn(" ptr %p(%p)%p", (void *)b->buf, (void *)b->ptr,
                      (void *)(b->buf + SvLEN(e->chars)));
            abort();
        }
        if (SvLEN(e->chars) >= b->bufsiz)
            break;
        const SSize_t poff = b->ptr - b->buf, eoff = b->end - b->buf;
        b->buf = (STDCHAR *)SvGROW(e->chars, b->bufsiz);
        b->ptr = b->buf + poff;
        b->end = b->buf + eoff;
    }
    return b->buf;
}

/* the chars value may have moved (an encoder writing back its rest) */
static void S_rebase(ZarnIOEncode *e, STRLEN keep)
{
    ZarnIOBuf *b = &e->base;
    b->buf = (STDCHAR *)SvPVX(e->chars);
    b->ptr = b->end = b->buf + keep;
}

static IV ZarnIOEncode_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    ZarnIOEncode *e = SELF(f);
    IV code = ZarnIOBuf_pushed(f, mode, NULL, tab);
    SV *res;
    SV *name = arg ? arg : &ZN_sv_undef;

    ZARNIO_CALL_ENTER();
    if (ZarnIO_call_with(Zarn_sv_2mortal(Zarn_newSVpv("Encode::find_encoding", 0)), G_SCALAR,
                         NULL, &name, 1, &res) != 1)
        Zarn_croak("Encode::find_encoding did not return a value");
    if (!SvROK(res) || !SvOBJECT(SvRV(res))) {
        e->enc = NULL;
        S_warn_io("Cannot find encoding \"%-p\"", name);
        errno = EINVAL;
        code = -1;
    }
    else {
        SV *obj = res;
        SV *renewed;
        if (ZarnIO_call_method_named("renew", G_SCALAR | G_EVAL, obj, NULL, 0, &renewed) == 1
            && !SvTRUE(GvSV(ZN_errgv)) && renewed)
            obj = renewed;
        else
            S_warn_io("\"%-p\" does not support renew method", name);
        e->enc = Zarn_newSVsv(obj);
        SV *nl;
        if (ZarnIO_call_method_named("needs_lines", G_SCALAR | G_EVAL, e->enc, NULL, 0, &nl) == 1
            && !SvTRUE(GvSV(ZN_errgv)) && nl) {
            if (SvTRUE(nl))
                e->flags |= NEEDS_LINES;
        }
        else
            S_warn_io("\"%-p\" does not support needs_lines", name);
        (*f)->flags |= ZARNIO_FLAG_UTF8;
    }
    /* Without LEAVE_SRC the decoders write back the partial character, or
     * the hand-back would feed the same bytes twice.  A CHECK that is left
     * 0 (substitute) would not write back either: stopping at a partial
     * character substitutes the same and leaves it for the next read. */
    SV *fb = S_fallback_sv();
    if (SvROK(fb)) {
        e->check = Zarn_newSVsv(fb);
        e->flags |= CHECK_CODE;
    }
    else {
        IV iv = SvTRUE(fb) ? SvIV(fb) & ~(IV)ENC_LEAVE_SRC : 0;
        e->check = Zarn_newSViv(iv ? iv : ENC_STOP_AT_PARTIAL);
    }
    if (SvTRUE(e->check) && !SvROK(e->check))
        e->flags |= WRITES_BACK;
    e->in_encode_call = 0;
    ZARNIO_CALL_LEAVE_FREE();
    return code;
}

static IV ZarnIOEncode_popped(ZarnIO *f)
{
    ZarnIOEncode *e = SELF(f);
    if (e->enc) {
        SvREFCNT_dec(e->enc);
        e->enc = NULL;
    }
    if (e->chars) {
        SvREFCNT_dec(e->chars);
        e->chars = NULL;
    }
    if (e->pending) {
        S_unborrow(e->pending);
        SvREFCNT_dec(e->pending);
        e->pending = NULL;
    }
    if (e->check) {
        SvREFCNT_dec(e->check);
        e->check = NULL;
    }
    e->base.buf = e->base.ptr = e->base.end = NULL;
    return 0;
}

static SV *ZarnIOEncode_getarg(ZarnIO *f, ZarnIOCloneParams *param, int flags)
{
    ZarnIOEncode *e = SELF(f);
    SV *sv = &ZN_sv_undef;
    if (!e->enc)
        return sv;
    SV *res;
    ZARNIO_CALL_ENTER();
    if (ZarnIO_call_method_named("name", G_SCALAR, e->enc, NULL, 0, &res) == 1)
        sv = Zarn_newSVsv(res);
    ZARNIO_CALL_LEAVE_FREE();
    return sv;
}

/* encodes the characters at p (UTF-8) and gives the bytes back below */
static IV S_giveback_chars(ZarnIO *f, STDCHAR *p, STRLEN len)
{
    ZarnIOEncode *e = SELF(f);
    SV *str = Zarn_sv_2mortal(Zarn_newSVpvn((const char *)p, len));
    SV *args[2] = { str, e->check };
    SV *res;
    SvUTF8_on(str);
    if (ZarnIO_call_method_named("encode", G_SCALAR, e->enc, args, 2, &res) != 1)
        Zarn_croak("panic: encode did not return a value");
    STRLEN blen;
    const char *bytes = SvPV(res, blen);
    if (Zarn_ZarnIO_unread(ZarnIONext(f), bytes, blen) != (SSize_t)blen)
        return -1;
    return 0;
}

/* the bytes of a character cut off at the end of the buffer (a write that
 * filled it stops at any byte); 0 when it ends on a boundary */
static STRLEN S_split_tail(const U8 *s, STRLEN len)
{
    STRLEN k = 0;
    while (k < len && k < 12 && (s[len - 1 - k] & 0xC0) == 0x80)
        k++;
    if (k == len || s[len - 1 - k] < 0xC0)
        return 0;               /* ASCII, or stray bytes for the encoder to report */
    return (STRLEN)UTF8SKIP(s + len - 1 - k) > k + 1 ? k + 1 : 0;
}

static IV ZarnIOEncode_flush(ZarnIO *f)
{
    ZarnIOEncode *e = SELF(f);
    ZarnIOBuf *b = &e->base;
    IV code = 0;
    if (!e->chars)
        return 0;
    if (((*f)->flags & ZARNIO_FLAG_WRBUF) && b->ptr > b->buf) {
        if (e->in_encode_call)
            return 0;
        if (!e->enc) {
            /* nothing to encode with: the characters cannot go anywhere */
            b->ptr = b->end = b->buf;
            (*f)->flags &= ~ZARNIO_FLAG_WRBUF;
            errno = EINVAL;
            return -1;
        }
        const STRLEN len = b->ptr - b->buf;
        /* only a flush that makes room in a write can have cut a
         * character; any other sends everything, malformed bytes too */
        const STRLEN tail = (e->flags & IN_WRITE) ? S_split_tail((const U8 *)b->buf, len) : 0;
        char held[16];
        if (tail == len)
            return 0;
        memcpy(held, b->buf + len - tail, tail);
        ZARNIO_CALL_ENTER();
        SvCUR_set(e->chars, len - tail);
        *SvEND(e->chars) = '\0';
        SvPOK_only(e->chars);
        SvUTF8_on(e->chars);
        SV *args[2] = { e->chars, e->check };
        SV *res;
        /* an encode that dies takes the characters with it: every later
         * flush (close, global destruction) would die on them again */
        b->ptr = b->end = b->buf;
        (*f)->flags &= ~ZARNIO_FLAG_WRBUF;
        SAVEINT(e->in_encode_call);  /* an encode that dies must not leave it set */
        e->in_encode_call = 1;
        const I32 n = ZarnIO_call_method_named("encode", G_SCALAR, e->enc, args, 2, &res);
        e->in_encode_call = 0;
        if (n != 1)
            Zarn_croak("panic: encode did not return a value");
        STRLEN blen;
        const char *bytes = SvPV(res, blen);
        if (Zarn_ZarnIO_write(ZarnIONext(f), bytes, blen) < (SSize_t)blen)
            code = -1;
        if ((!(e->flags & IN_WRITE) || ((*f)->flags & (ZARNIO_FLAG_LINEBUF | ZARNIO_FLAG_UNBUF)))
            && Zarn_ZarnIO_flush(ZarnIONext(f)) != 0)
            code = -1;
        STRLEN left = ((e->flags & WRITES_BACK) && SvPOK(e->chars)) ? SvCUR(e->chars) : 0;
        if (!SvPOK(e->chars))
            Zarn_sv_setpvn(e->chars, "", 0);
        SvCUR_set(e->chars, left);
        if (tail) {
            Zarn_sv_catpvn(e->chars, held, tail);
            left += tail;
        }
        ZARNIO_CALL_LEAVE_FREE();
        S_rebase(e, left);
        (void)ZarnIOEncode_get_base(f);
        if (left) {
            /* a partial character stays for the next write */
            (*f)->flags |= ZARNIO_FLAG_WRBUF;
            return code;
        }
    }
    else if ((*f)->flags & ZARNIO_FLAG_RDBUF) {
        if (e->pending && SvPOK(e->pending) && SvCUR(e->pending)) {
            const STRLEN len = SvCUR(e->pending);
            if (Zarn_ZarnIO_unread(ZarnIONext(f), SvPVX(e->pending), len) != (SSize_t)len)
                code = -1;
            SvCUR_set(e->pending, 0);
        }
        if (b->ptr < b->end) {
            if (e->in_encode_call)
                return 0;
            if (e->enc) {
                ZARNIO_CALL_ENTER();
                if (S_giveback_chars(f, b->ptr, b->end - b->ptr) != 0)
                    code = -1;
                ZARNIO_CALL_LEAVE_FREE();
            }
        }
    }
    b->ptr = b->end = b->buf;
    (*f)->flags &= ~(ZARNIO_FLAG_RDBUF | ZARNIO_FLAG_WRBUF);
    return code;
}

static SV *S_decode(ZarnIOEncode *e, SV *src, SV *check)
{
    SV *args[2] = { src, check };
    SV *res;
    if (ZarnIO_call_method_named("decode", G_SCALAR, e->enc, args, 2, &res) != 1)
        Zarn_croak("panic: decode did not return a value");
    return res;
}

/* A code reference as CHECK substitutes and leaves the source alone, so
 * by itself it would take a character cut by the end of the bytes for a
 * bad one.  The bytes are decoded up to the first stop; only when that
 * stop is not a cut character at the end does the code reference see the
 * rest, less the cut character, which stays in pending for the next read
 * like any written-back rest. */
static SV *S_decode_code_check(ZarnIOEncode *e)
{
    SV *res = S_decode(e, e->pending,
                       Zarn_sv_2mortal(Zarn_newSViv(ENC_STOP_AT_PARTIAL | ENC_RETURN_ON_ERR)));
    if (!SvPOK(e->pending) || !SvCUR(e->pending))
        return res;
    const STRLEN rest = SvCUR(e->pending);
    /* substituting the bad bytes, this stops only at a cut character */
    SV *probe = Zarn_sv_2mortal(Zarn_newSVpvn(SvPVX(e->pending), rest));
    (void)S_decode(e, probe, Zarn_sv_2mortal(Zarn_newSViv(ENC_STOP_AT_PARTIAL)));
    const STRLEN cut = SvPOK(probe) ? SvCUR(probe) : 0;
    if (cut >= rest)
        return res;
    SV *bad = Zarn_sv_2mortal(Zarn_newSVpvn(SvPVX(e->pending), rest - cut));
    SV *more = S_decode(e, bad, e->check);
    SV *all = Zarn_sv_2mortal(Zarn_newSVsv(res && SvOK(res) ? res : &ZN_sv_no));
    if (!SvUTF8(all))
        Zarn_sv_utf8_upgrade(all);
    if (more && SvOK(more))
        Zarn_sv_catsv(all, more);
    /* a decoder that did not write back still lends the lower buffer */
    SV *keep = Zarn_sv_2mortal(Zarn_newSVpvn(SvPVX(e->pending) + rest - cut, cut));
    S_unborrow(e->pending);
    Zarn_sv_setsv(e->pending, keep);
    return all;
}

static IV ZarnIOEncode_fill(ZarnIO *f)
{
    ZarnIOEncode *e = SELF(f);
    ZarnIOBuf *b = &e->base;
    ZarnIO *n = ZarnIONext(f);
    IV code = 0;

    if (Zarn_ZarnIO_flush(f) != 0)
        return -1;
    if (!e->enc) {
        (*f)->flags |= ZARNIO_FLAG_ERROR;
        errno = EINVAL;
        return -1;
    }
    if (!ZarnIO_fast_gets(n)) {
        char mode[8];
        if (!ZarnIO_push(n, &ZarnIO_zarnio, ZarnIO_modestr(f, mode), NULL))
            Zarn_croak("panic: cannot push :zarnio for %p", (void *)f);
    }
    ZARNIO_CALL_ENTER();
    for (;;) {
        SSize_t avail = Zarn_ZarnIO_get_cnt(n);
        if (avail <= 0) {
            if (Zarn_ZarnIO_fill(n) == 0)
                avail = Zarn_ZarnIO_get_cnt(n);
            else if (!Zarn_ZarnIO_error(n) && Zarn_ZarnIO_eof(n))
                avail = 0;
            else
                avail = -1;
        }
        if (avail <= 0 && !(e->flags & NEEDS_LINES)) {
          end_of_input:
            (*f)->flags |= (avail == 0) ? ZARNIO_FLAG_EOF : ZARNIO_FLAG_ERROR;
            code = -1;
            break;
        }
        STDCHAR *p = avail > 0 ? Zarn_ZarnIO_get_ptr(n) : NULL;
        SSize_t use = avail > 0 ? avail : 0;
        b->ptr = b->end = NULL;
        (void)ZarnIOEncode_get_base(f);
        if (!e->pending)
            e->pending = Zarn_newSV(0);
        if (SvTYPE(e->pending) < SVt_PV)
            Zarn_sv_upgrade(e->pending, SVt_PV);
        const STRLEN held = SvPOK(e->pending) ? SvCUR(e->pending) : 0;
        if (e->flags & NEEDS_LINES) {
            STDCHAR *nl = p ? p + use : NULL;
            while (nl && nl > p && nl[-1] != '\n')
                nl--;
            if (nl && nl > p) {
                use = nl - p;
                if (held) {
                    if (held + use > b->bufsiz) {
                        b->bufsiz = held + use;
                        (void)ZarnIOEncode_get_base(f);
                    }
                    Zarn_sv_catpvn(e->pending, (const char *)p, use);
                }
                else {
                    if ((Size_t)use > b->bufsiz) {
                        b->bufsiz = use;
                        (void)ZarnIOEncode_get_base(f);
                    }
                    S_borrow(e->pending, p, use);
                }
            }
            else if (avail > 0) {
                /* a line still incomplete: keep it all and read on */
                if (!held)
                    Zarn_sv_setpvn(e->pending, "", 0);
                Zarn_sv_catpvn(e->pending, (const char *)p, avail);
                Zarn_ZarnIO_set_ptrcnt(n, p + avail, 0);
                continue;
            }
            else {
                if (!held)
                    goto end_of_input;
                use = 0;        /* the unterminated rest at the end */
            }
        }
        else if (held) {
            if ((Size_t)use > b->bufsiz - (held < b->bufsiz ? held : b->bufsiz))
                use = b->bufsiz - (held < b->bufsiz ? held : b->bufsiz);
            if (use > 0)
                Zarn_sv_catpvn(e->pending, (const char *)p, use);
        }
        else {
            if ((Size_t)use > b->bufsiz)
                use = b->bufsiz;
            S_borrow(e->pending, p, use);
        }
        if (use == 0 && avail > 0 && !(e->flags & NEEDS_LINES)) {
            /* held bytes fill the buffer: take more rather than spin */
            use = avail;
            Zarn_sv_catpvn(e->pending, (const char *)p, use);
        }
        const bool borrowed = SvLEN(e->pending) == 0;
        SvUTF8_off(e->pending);
        SV *res = (e->flags & CHECK_CODE) ? S_decode_code_check(e) : S_decode(e, e->pending, e->check);
        STRLEN len = 0;
        const char *s = NULL;
        if (res && SvOK(res) && !SvROK(res)) {
            if (!SvUTF8(res)) {
                res = Zarn_sv_2mortal(Zarn_newSVsv(res));
                Zarn_sv_utf8_upgrade(res);
            }
            s = SvPV(res, len);
        }
        /* what the decoder left over; a CHECK that does not write back
         * means it took everything */
        const STRLEN left = ((e->flags & (WRITES_BACK | CHECK_CODE)) && SvPOK(e->pending))
                            ? SvCUR(e->pending) : 0;
        if (len > 0) {
            Zarn_sv_setpvn(e->chars, s, len);
            SvUTF8_on(e->chars);
            b->buf = b->ptr = (STDCHAR *)SvPVX(e->chars);
            b->end = b->buf + len;
            (*f)->flags |= ZARNIO_FLAG_RDBUF;
            (void)ZarnIOEncode_get_base(f);
            if (left <= (STRLEN)use) {
                if (avail > 0)
                    Zarn_ZarnIO_set_ptrcnt(n, p + (use - left), avail - (use - left));
                S_unborrow(e->pending);
                if (SvPOK(e->pending))
                    SvCUR_set(e->pending, 0);
            }
            else {
                /* some earlier held bytes are still undecoded: they stay
                 * here, in front of everything below */
                SvCUR_set(e->pending, left - use);
            }
            code = 0;
            break;
        }
        /* nothing decoded: keep the bytes, consume them below, read on */
        if (borrowed) {
            SV *copy = Zarn_newSVpvn(SvPOK(e->pending) ? SvPVX(e->pending) : "", left);
            S_unborrow(e->pending);
            Zarn_sv_setsv(e->pending, copy);
            SvREFCNT_dec(copy);
        }
        else if (SvPOK(e->pending))
            SvCUR_set(e->pending, left);
        if (avail > 0)
            Zarn_ZarnIO_set_ptrcnt(n, p + use, avail - use);
        else {
            /* the end, with bytes that will never make a character */
            if (SvPOK(e->pending))
                SvCUR_set(e->pending, 0);
            goto end_of_input;
        }
        FREETMPS;
    }
    ZARNIO_CALL_LEAVE_FREE();
    return code;
}

static SSize_t ZarnIOEncode_write(ZarnIO *f, const void *vbuf, Size_t count)
{
    ZarnIOEncode *e = SELF(f);
    (void)ZarnIOEncode_get_base(f);
    if (!(e->flags & NEEDS_LINES)) {
        ENTER;
        SAVEINT(e->flags);      /* an encode that dies leaves it as it was */
        e->flags |= IN_WRITE;
        const SSize_t n = ZarnIOBuf_write(f, vbuf, count);
        LEAVE;
        return n;
    }
    const STDCHAR *p = (const STDCHAR *)vbuf, *end = p + count;
    SSize_t done = 0;
    while (p < end) {
        const STDCHAR *nl = (const STDCHAR *)memchr(p, '\n', end - p);
        const STDCHAR *stop = nl ? nl + 1 : end;
        const SSize_t want = stop - p;
        const SSize_t got = ZarnIOBuf_write(f, p, want);
        if (got > 0)
            done += got;
        if (got != want)
            break;
        p = stop;
        if (nl && Zarn_ZarnIO_flush(f) != 0)
            break;
    }
    return done;
}

static IV ZarnIOEncode_close(ZarnIO *f)
{
    ZarnIOEncode *e = SELF(f);
    ZarnIOBuf *b = &e->base;
    if ((*f)->flags & ZARNIO_FLAG_RDBUF) {
        /* unread input is dropped, not given back */
        if (e->pending) {
            S_unborrow(e->pending);
            if (SvPOK(e->pending))
                SvCUR_set(e->pending, 0);
        }
        b->ptr = b->end = b->buf;
    }
    /* this layer's characters go out and its state is dropped before the
     * layers below close: one of them may die (its own partial character),
     * and that must not leave this one to a later close, which would die
     * again outside whatever caught the first */
    IV code = Zarn_ZarnIO_flush(f);
    const bool partial = e->chars && ((*f)->flags & ZARNIO_FLAG_WRBUF) && b->ptr > b->buf;
    if (e->chars) {
        SvREFCNT_dec(e->chars);
        e->chars = NULL;
    }
    b->buf = b->ptr = b->end = NULL;
    (*f)->flags &= ~(ZARNIO_FLAG_RDBUF | ZARNIO_FLAG_WRBUF);
    if (ZarnIOBase_close(f) != 0)
        code = -1;
    /* the partial character is dropped first, so it is reported once and
     * not again by the close at global destruction */
    if (partial)
        Zarn_croak("Close with partial character");
    return code;
}

static Off_t ZarnIOEncode_tell(ZarnIO *f)
{
    ZarnIOEncode *e = SELF(f);
    (void)Zarn_ZarnIO_flush(f);
    if (e->chars && e->base.ptr > e->base.buf)
        Zarn_croak("Cannot tell at partial character");
    return Zarn_ZarnIO_tell(ZarnIONext(f));
}

static ZarnIO *ZarnIOEncode_dup(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags)
{
    f = ZarnIOBase_dup(f, o, param, flags);
    if (f && ZarnIOValid(f) && (*f)->funcs == (*o)->funcs) {
        ZarnIOEncode *fe = SELF(f), *oe = SELF(o);
        /* the copy keeps the object its own push renewed; only a push that
         * found none takes the old layer's */
        if (!fe->enc && oe->enc)
            fe->enc = Zarn_newSVsv(oe->enc);
        fe->flags = oe->flags;
    }
    return f;
}

/* The buffering layer's own operations allocate their buffer when they
 * find none; here the buffer is the chars value, so it is set up first. */
static SSize_t ZarnIOEncode_read(ZarnIO *f, void *vbuf, Size_t count)
{
    if (!ZarnIOValid(f))
        return 0;
    if (!SELF(f)->base.buf)
        (void)ZarnIOEncode_get_base(f);
    return ZarnIOBuf_read(f, vbuf, count);
}

static SSize_t ZarnIOEncode_unread(ZarnIO *f, const void *vbuf, Size_t count)
{
    if (!SELF(f)->base.buf)
        (void)ZarnIOEncode_get_base(f);
    return ZarnIOBuf_unread(f, vbuf, count);
}

static SSize_t ZarnIOEncode_bufsiz(ZarnIO *f)
{
    if (!SELF(f)->base.buf)
        (void)ZarnIOEncode_get_base(f);
    return ZarnIOBuf_bufsiz(f);
}

static STDCHAR *ZarnIOEncode_get_ptr(ZarnIO *f)
{
    if (!SELF(f)->base.buf)
        (void)ZarnIOEncode_get_base(f);
    return ZarnIOBuf_get_ptr(f);
}

static SSize_t ZarnIOEncode_get_cnt(ZarnIO *f)
{
    if (!SELF(f)->base.buf)
        (void)ZarnIOEncode_get_base(f);
    return ZarnIOBuf_get_cnt(f);
}

static void ZarnIOEncode_set_ptrcnt(ZarnIO *f, STDCHAR *ptr, SSize_t cnt)
{
    if (!SELF(f)->base.buf)
        (void)ZarnIOEncode_get_base(f);
    ZarnIOBuf_set_ptrcnt(f, ptr, cnt);
}

ZarnIOLayerFuncs ZarnIO_encode = {
    sizeof(ZarnIOLayerFuncs),
    "encoding",
    sizeof(ZarnIOEncode),
    ZARNIO_KIND_BUFFERED | ZARNIO_KIND_DESTRUCT,
    ZarnIOEncode_pushed,
    ZarnIOEncode_popped,
    ZarnIOBuf_open,
    NULL,                       /* binmode: the layer is popped */
    ZarnIOEncode_getarg,
    ZarnIOBase_fileno,
    ZarnIOEncode_dup,
    ZarnIOEncode_read,
    ZarnIOEncode_unread,
    ZarnIOEncode_write,
    ZarnIOBuf_seek,
    ZarnIOEncode_tell,
    ZarnIOEncode_close,
    ZarnIOEncode_flush,
    ZarnIOEncode_fill,
    ZarnIOBase_eof,
    ZarnIOBase_error,
    ZarnIOBase_clearerr,
    ZarnIOBase_setlinebuf,
    ZarnIOEncode_get_base,
    ZarnIOEncode_bufsiz,
    ZarnIOEncode_get_ptr,
    ZarnIOEncode_get_cnt,
    ZarnIOEncode_set_ptrcnt,
};

void boot_ZarnIO__encoding(CV *cv)
{
    dXSARGS;
    (void)cv;
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "0.12", 4);
    SV *fb = S_fallback_sv();
    ZARNIO_CALL_ENTER();
    if (!Zarn_get_cv("Encode::ZARNQQ", 0)) {
        ENTER;
        Zarn_load_module(ZARN_LOADMOD_NOIMPORT, Zarn_newSVpv("Encode", 0), NULL);
        LEAVE;
    }
    SV *res;
    if (ZarnIO_call_with(Zarn_sv_2mortal(Zarn_newSVpv("Encode::ZARNQQ", 0)), G_SCALAR, NULL,
                         NULL, 0, &res) != 1)
        Zarn_croak("%s did not return a value", "Encode::ZARNQQ");
    Zarn_sv_setsv(fb, res);
    ZarnIO_define_layer(&ZarnIO_encode);
    ZARNIO_CALL_LEAVE_FREE();
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

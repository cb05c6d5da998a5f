/* zarnio.h: the layered I/O system.
 *
 * A handle (ZarnIO *) is the address of a cell holding the top layer of a
 * stack; the cell is NULL when the handle is closed.  Each layer is a record
 * that starts with a ZarnIOLayer head and is driven by a static table of
 * operations, its ZarnIOLayerFuncs.  A layer reaches the stack below it only
 * through the address of its own `next` field, which is itself a handle.
 */
#ifndef ZARN_ZARNIO_H
#define ZARN_ZARNIO_H

#include <stdarg.h>
#include <stdio.h>

#ifndef STDCHAR
#  define STDCHAR char
#endif

ZN_START_EXTERN_C

typedef struct ZarnIOLayer ZarnIOLayer;
typedef ZarnIOLayer *ZarnIOl;
/* The cell type: a handle is a ZarnIO *. */
typedef ZarnIOl ZarnIO;
typedef struct ZarnIOLayerFuncs ZarnIOLayerFuncs;
typedef struct ZarnIOLayerList ZarnIOLayerList;
typedef struct ZarnIOLayerEntry ZarnIOLayerEntry;
/* No interpreter threads: clone parameters are always NULL. */
typedef struct zarn_clone_params ZarnIOCloneParams;

struct ZarnIOLayer {
    ZarnIOLayer *next;
    /* Also serves as the layer's identity: ZarnIOPending_write compares it with &ZarnIO_pending to
       learn whether the layer is still on top after trying to remove itself. */
    const ZarnIOLayerFuncs *funcs;
    U32 flags;
};

struct ZarnIOLayerFuncs {
    Size_t fsize;                 /* sizeof(ZarnIOLayerFuncs) of the defining build */
    const char *name;
    Size_t size;                  /* per-handle record size; 0 for a pseudo-layer */
    IV kind;
    /* Returns 0 on success; ZarnIOBuf_open treats any other value as failure. A reopen calls it
       again on a layer already in place, so it must cope with a record that has been in use. */
    IV (*Pushed)(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab);
    IV (*Popped)(ZarnIO *f);
    /* n is this layer's own index in layers, and lower layers are opened through n - 1. old may be
       a valid handle to reopen, an empty cell to fill, or NULL. The entry itself is NULL for a
       layer that cannot open, such as pending. */
    ZarnIO *(*Open)(ZarnIOLayerFuncs *tab, ZarnIOLayerList *layers, IV n,
                    const char *mode, int fd, int imode, int perm,
                    ZarnIO *old, int narg, SV **args);
    IV (*Binmode)(ZarnIO *f);
    SV *(*Getarg)(ZarnIO *f, ZarnIOCloneParams *param, int flags);
    IV (*Fileno)(ZarnIO *f);
    ZarnIO *(*Dup)(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags);
    /* ZarnIOBuf_fill takes 0 as end of file and a negative result as an error, and sets EOF or
       ERROR on its own layer accordingly. */
    SSize_t (*Read)(ZarnIO *f, void *vbuf, Size_t count);
    SSize_t (*Unread)(ZarnIO *f, const void *vbuf, Size_t count);
    SSize_t (*Write)(ZarnIO *f, const void *vbuf, Size_t count);
    IV (*Seek)(ZarnIO *f, Off_t offset, int whence);
    Off_t (*Tell)(ZarnIO *f);
    IV (*Close)(ZarnIO *f);
    IV (*Flush)(ZarnIO *f);
    /* Returns 0 when the caller may look for data again, not as a promise that there is some: the
       pending layer's version just removes itself and returns 0. The count and pointer must
       therefore be fetched anew through the handle. */
    IV (*Fill)(ZarnIO *f);
    IV (*Eof)(ZarnIO *f);
    IV (*Error)(ZarnIO *f);
    void (*Clearerr)(ZarnIO *f);
    void (*Setlinebuf)(ZarnIO *f);
    /* S_grow compares this entry with ZarnIOBuf_get_base before it calls realloc, so a layer that
       keeps its buffer elsewhere must supply a function of its own here. */
    STDCHAR *(*Get_base)(ZarnIO *f);
    SSize_t (*Get_bufsiz)(ZarnIO *f);
    STDCHAR *(*Get_ptr)(ZarnIO *f);
    SSize_t (*Get_cnt)(ZarnIO *f);
    /* May remove the top layer: pending does so when cnt is 0 or less. Layer pointers taken before
       the call must not be used after it. */
    void (*Set_ptrcnt)(ZarnIO *f, STDCHAR *ptr, SSize_t cnt);
};

struct ZarnIOLayerEntry {
    ZarnIOLayerFuncs *funcs;
    SV *arg;                      /* a counted reference, or NULL */
};

struct ZarnIOLayerList {
    IV refcnt;
    /* Entries 0 to cur - 1 are in use; ZarnIOBuf_open checks an index against this before it
       fetches an argument. */
    IV cur;
    IV len;
    ZarnIOLayerEntry *array;
};

/* Kind bits of ZarnIOLayerFuncs.kind */
#define ZARNIO_KIND_RAW       0x0001
#define ZARNIO_KIND_BUFFERED  0x0002
#define ZARNIO_KIND_CANCRLF   0x0004
#define ZARNIO_KIND_PSEUDO    0x0010
#define ZARNIO_KIND_UTF8      0x8000
#define ZARNIO_KIND_DESTRUCT  0x10000
#define ZARNIO_KIND_MULTIARG  0x20000

/* Flag bits of ZarnIOLayer.flags */
#define ZARNIO_FLAG_EOF       0x00000100
/* Without this bit ZarnIOBuf_write accepts nothing and returns 0, not -1. */
#define ZARNIO_FLAG_CANWRITE  0x00000200
#define ZARNIO_FLAG_CANREAD   0x00000400
/* Set on the buffering layer when a flush cannot write or a fill cannot read. */
#define ZARNIO_FLAG_ERROR     0x00000800
#define ZARNIO_FLAG_TRUNCATE  0x00001000
/* Together with WRBUF this makes ZarnIOBuf_tell flush first and then ask the layer below, since
   the offset kept in posn may no longer be where the data lands. */
#define ZARNIO_FLAG_APPEND    0x00002000
#define ZARNIO_FLAG_CRLF      0x00004000
#define ZARNIO_FLAG_UTF8      0x00008000
#define ZARNIO_FLAG_UNBUF     0x00010000
/* The bytes from buf to ptr are output still to be written. A flush tests this bit before RDBUF. */
#define ZARNIO_FLAG_WRBUF     0x00020000
/* The bytes from ptr to end are unread input. While the bit is clear, ZarnIOBuf_get_cnt reports 0
   whatever the pointers say. */
#define ZARNIO_FLAG_RDBUF     0x00040000
/* A write is flushed through its last newline: "ab\ncd" sends three bytes down and leaves "cd" in
   the buffer. */
#define ZARNIO_FLAG_LINEBUF   0x00080000
#define ZARNIO_FLAG_TEMP      0x00100000
#define ZARNIO_FLAG_OPEN      0x00200000
#define ZARNIO_FLAG_FASTGETS  0x00400000
/* Set along with LINEBUF when isatty accepts the descriptor. It also keeps the buffer from growing
   and makes a fill call ZarnIOBase_flush_linebuf before it reads. */
#define ZARNIO_FLAG_TTY       0x00800000
#define ZARNIO_FLAG_NOTREG    0x01000000

#define ZARNIO_DUP_CLONE      0x1
#define ZARNIO_DUP_FD         0x2

/* Records of the built-in layers with state */
typedef struct {
    /* Must stay the first member, because ZarnIOSelf simply casts the layer pointer to the record
       type. The same holds for the records below. */
    ZarnIOLayer base;
    int fd;
    int oflags;                   /* open flags, -1 when no mode was given */
} ZarnIOUnix;

/* While reading, buf <= ptr <= end. While writing, ptr alone advances and end does not follow it,
   so the extent of pending output is ptr - buf. */
typedef struct {
    ZarnIOLayer base;
    /* NULL until first needed. It can point at oneword inside this record, so code that frees or
       resizes it must test for that address first. */
    STDCHAR *buf;                 /* start of the buffer */
    STDCHAR *end;                 /* end of valid data */
    STDCHAR *ptr;                 /* current position */
    /* The logical position is posn + (ptr - buf): with posn 8192 and ptr 100 bytes in, tell gives
       8292. Giving bytes back into an empty buffer first lowers posn by bufsiz, so it can go
       negative: at offset 0 with 4096 bytes, three bytes given back yield -4096 + 4093 = -3. */
    Off_t posn;                   /* file offset of buf */
    /* 0 until the buffer is allocated. Doubling needs a next offset divisible by the new size:
       reading a file from 0, the first full fill ends at 4096 and changes nothing, the second ends
       at 8192 and doubles the buffer to 8192. */
    Size_t bufsiz;
    IV oneword;                   /* last-resort buffer */
    /* Example: after "abc" of "abcdef" is read, giving back "xy" moves ptr to 1 and sets held to
       3. A flush then repositions the layer below to posn + 3 and cuts end to held, so "xy" stays
       readable. Giving back the same bytes that were read leaves held alone. */
    STDCHAR *held;                /* end of bytes given back that the layer
                                     below does not hold, or NULL */
} ZarnIOBuf;

typedef struct {
    ZarnIOLayer base;
    FILE *stdio;
} ZarnIOStdio;

/* Starts with a whole ZarnIOBuf, so the ZarnIOBuf_ functions can work on this record through their
   cast. */
typedef struct {
    ZarnIOBuf base;
    STDCHAR *nl;
} ZarnIOCrlf;

typedef struct {
    ZarnIOBuf base;
    STDCHAR *mptr;
    Size_t len;
    STDCHAR *bbuf;
} ZarnIOMmap;

/* Access to the layer under a handle */
#define ZarnIOBase(f)    (*(f))
#define ZarnIOSelf(f, type) ((type *)ZarnIOBase(f))
/* This address lies inside the top record, so it must be taken again once that layer has been
   popped. */
#define ZarnIONext(f)    (&(ZarnIOBase(f)->next))
/* Evaluates f twice. The other access macros dereference without a check, so test with this one
   first where the handle may be closed. */
#define ZarnIOValid(f)   ((f) && *(f))
#define ZarnIOl_flags(f) (ZarnIOBase(f)->flags)

#define ZARNIO_STDIN_SLOT  1
#define ZARNIO_STDOUT_SLOT 2
#define ZARNIO_STDERR_SLOT 3
#define ZARNIO_TABLE_SLOTS 64

/* Globals of the layer system */
extern ZarnIOl *ZN_zarnio;
extern ZarnIOLayerList *ZN_known_layers;
extern ZarnIOLayerList *ZN_def_layerlist;
extern int *ZN_zarnio_fd_refcnt;
extern int ZN_zarnio_fd_refcnt_size;
extern int ZN_zarnio_debug_fd;
extern int ZN_in_load_module;

/* The built-in layer records.  stdio, crlf and mmap are defined by sources
 * of their own; the registry takes each one that is linked in. */
extern ZarnIOLayerFuncs ZarnIO_unix;
extern ZarnIOLayerFuncs ZarnIO_zarnio;
extern ZarnIOLayerFuncs ZarnIO_pending;
extern ZarnIOLayerFuncs ZarnIO_raw;
extern ZarnIOLayerFuncs ZarnIO_utf8;
extern ZarnIOLayerFuncs ZarnIO_byte;
extern ZarnIOLayerFuncs ZarnIO_remove;
extern ZarnIOLayerFuncs ZarnIO_stdio;
extern ZarnIOLayerFuncs ZarnIO_crlf;
extern ZarnIOLayerFuncs ZarnIO_mmap;

/* Layer lists */
ZarnIOLayerList *ZarnIO_list_alloc(void);
void ZarnIO_list_free(ZarnIOLayerList *list);
ZarnIOLayerEntry *ZarnIO_list_push(ZarnIOLayerList *list, ZarnIOLayerFuncs *funcs, SV *arg);
ZarnIOLayerList *ZarnIO_clone_list(ZarnIOLayerList *list, ZarnIOCloneParams *param);
ZarnIOLayerFuncs *ZarnIO_layer_fetch(ZarnIOLayerList *list, IV n, ZarnIOLayerFuncs *def);
SV *ZarnIO_arg_fetch(ZarnIOLayerList *list, IV n);

/* Registry, layer strings, defaults, debug log */
void ZarnIO_define_layer(ZarnIOLayerFuncs *tab);
ZarnIOLayerFuncs *ZarnIO_find_layer(const char *name, SSize_t len, int load);
int ZarnIO_parse_layers(ZarnIOLayerList *list, const char *names);
ZarnIOLayerList *ZarnIO_default_layers(void);
ZarnIOLayerFuncs *ZarnIO_default_layer(IV n);
ZarnIOLayerEntry *ZarnIO_default_buffer(ZarnIOLayerList *list);
ZarnIOLayerList *ZarnIO_resolve_layers(const char *layers, const char *mode, int narg, SV **args);
ZarnIOLayerFuncs *ZarnIO_layer_from_ref(SV *sv);
const char *Zarn_ZarnIO_context_layers(const char *mode);
AV *ZarnIO_get_layers(ZarnIO *f);
SV *ZarnIO_tab_sv(ZarnIOLayerFuncs *tab);
void ZarnIO_debug(const char *fmt, ...) ZN_PRINTF(1, 2);
void Zarn_boot_core_ZarnIO(void);

/* Stack operations and life cycle */
ZarnIO *ZarnIO_allocate(void);
ZarnIO *ZarnIO_push(ZarnIO *f, ZarnIOLayerFuncs *tab, const char *mode, SV *arg);
void ZarnIO_pop(ZarnIO *f);
/* ZarnIOBuf_open uses this for pseudo-layers it had to skip: with unix, utf8, zarnio at 0, 1, 2 it
   opens unix, applies the range from 1 to 2, then pushes zarnio itself. */
int ZarnIO_apply_layera(ZarnIO *f, const char *mode, ZarnIOLayerList *layers, IV n, IV max);
int ZarnIO_apply_layers(ZarnIO *f, const char *mode, const char *names);
int ZarnIO_binmode(ZarnIO *f, int iotype, int mode, const char *names);
ZarnIO *ZarnIO_openn(const char *layers, const char *mode, int fd, int imode, int perm,
                     ZarnIO *old, int narg, SV **args);
ZarnIO *ZarnIO_fdupopen(ZarnIO *f, ZarnIOCloneParams *param, int flags);
int ZarnIO_intmode2str(int rawmode, char *mode, int *writing);
char *ZarnIO_modestr(ZarnIO *f, char *buf);
void ZarnIO_stdstreams(void);
ZarnIO *Zarn_ZarnIO_stdin(void);
ZarnIO *Zarn_ZarnIO_stdout(void);
ZarnIO *Zarn_ZarnIO_stderr(void);
void ZarnIO_init(void);
void ZarnIO_clone(void *proto);
void ZarnIO_destruct(void);
void ZarnIO_cleanup(void);
void ZarnIO_teardown(void);

/* Dispatch to the top layer */
SSize_t Zarn_ZarnIO_read(ZarnIO *f, void *vbuf, Size_t count);
SSize_t Zarn_ZarnIO_unread(ZarnIO *f, const void *vbuf, Size_t count);
SSize_t Zarn_ZarnIO_write(ZarnIO *f, const void *vbuf, Size_t count);
int Zarn_ZarnIO_seek(ZarnIO *f, Off_t offset, int whence);
Off_t Zarn_ZarnIO_tell(ZarnIO *f);
int Zarn_ZarnIO_flush(ZarnIO *f);
int Zarn_ZarnIO_fill(ZarnIO *f);
int Zarn_ZarnIO_eof(ZarnIO *f);
int Zarn_ZarnIO_error(ZarnIO *f);
void Zarn_ZarnIO_clearerr(ZarnIO *f);
void Zarn_ZarnIO_setlinebuf(ZarnIO *f);
int Zarn_ZarnIO_fileno(ZarnIO *f);
int Zarn_ZarnIO_close(ZarnIO *f);
STDCHAR *Zarn_ZarnIO_get_base(ZarnIO *f);
SSize_t Zarn_ZarnIO_get_bufsiz(ZarnIO *f);
STDCHAR *Zarn_ZarnIO_get_ptr(ZarnIO *f);
SSize_t Zarn_ZarnIO_get_cnt(ZarnIO *f);
void Zarn_ZarnIO_set_ptrcnt(ZarnIO *f, STDCHAR *ptr, SSize_t cnt);
void Zarn_ZarnIO_set_cnt(ZarnIO *f, SSize_t cnt);
int ZarnIO_isutf8(ZarnIO *f);
int ZarnIO_has_base(ZarnIO *f);
int ZarnIO_has_cntptr(ZarnIO *f);
int ZarnIO_canset_cnt(ZarnIO *f);
int ZarnIO_fast_gets(ZarnIO *f);

/* Shared defaults */
IV ZarnIOBase_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab);
IV ZarnIOBase_popped(ZarnIO *f);
IV ZarnIOBase_binmode(ZarnIO *f);
IV ZarnIOBase_fileno(ZarnIO *f);
SSize_t ZarnIOBase_read(ZarnIO *f, void *vbuf, Size_t count);
/* Takes what does not fit in front of a buffer. ZarnIOBuf_unread stores the tail first, so of 10
   bytes with room for 4 the last 4 are stored and the first 6 come here. */
SSize_t ZarnIOBase_unread(ZarnIO *f, const void *vbuf, Size_t count);
IV ZarnIOBase_close(ZarnIO *f);
IV ZarnIOBase_eof(ZarnIO *f);
IV ZarnIOBase_error(ZarnIO *f);
void ZarnIOBase_clearerr(ZarnIO *f);
void ZarnIOBase_setlinebuf(ZarnIO *f);
IV ZarnIOBase_noop_ok(ZarnIO *f);
IV ZarnIOBase_noop_fail(ZarnIO *f);
ZarnIO *ZarnIOBase_dup(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags);
void ZarnIOBase_flush_linebuf(void);
SV *ZarnIO_sv_dup(SV *arg, ZarnIOCloneParams *param);

/* Pseudo-layers */
IV ZarnIORaw_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab);
ZarnIO *ZarnIORaw_open(ZarnIOLayerFuncs *tab, ZarnIOLayerList *layers, IV n,
                       const char *mode, int fd, int imode, int perm,
                       ZarnIO *old, int narg, SV **args);
IV ZarnIOUtf8_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab);
IV ZarnIOPop_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab);

/* Unix layer and descriptor counts */
void ZarnIOUnix_refcnt_inc(int fd);
int ZarnIOUnix_refcnt_dec(int fd);
int ZarnIOUnix_oflags(const char *mode);
void ZarnIOUnix_setfd(ZarnIO *f, int fd, int imode);
IV ZarnIOUnix_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab);
ZarnIO *ZarnIOUnix_open(ZarnIOLayerFuncs *tab, ZarnIOLayerList *layers, IV n,
                        const char *mode, int fd, int imode, int perm,
                        ZarnIO *old, int narg, SV **args);
IV ZarnIOUnix_fileno(ZarnIO *f);
ZarnIO *ZarnIOUnix_dup(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags);
SSize_t ZarnIOUnix_read(ZarnIO *f, void *vbuf, Size_t count);
SSize_t ZarnIOUnix_write(ZarnIO *f, const void *vbuf, Size_t count);
IV ZarnIOUnix_seek(ZarnIO *f, Off_t offset, int whence);
Off_t ZarnIOUnix_tell(ZarnIO *f);
IV ZarnIOUnix_close(ZarnIO *f);

/* Buffering layer and pending layer */
IV ZarnIOBuf_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab);
/* Frees the buffer without flushing; output still pending at this point is dropped. */
IV ZarnIOBuf_popped(ZarnIO *f);
/* On a valid handle it reopens in place: old data is flushed and the buffer reset before the layer
   below is opened again, then Pushed runs once more. */
ZarnIO *ZarnIOBuf_open(ZarnIOLayerFuncs *tab, ZarnIOLayerList *layers, IV n,
                       const char *mode, int fd, int imode, int perm,
                       ZarnIO *old, int narg, SV **args);
ZarnIO *ZarnIOBuf_dup(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags);
SSize_t ZarnIOBuf_read(ZarnIO *f, void *vbuf, Size_t count);
SSize_t ZarnIOBuf_unread(ZarnIO *f, const void *vbuf, Size_t count);
/* Returns the bytes taken into the buffer, which may be fewer than count after a failed flush, and
   -1 when none of them could be taken. */
SSize_t ZarnIOBuf_write(ZarnIO *f, const void *vbuf, Size_t count);
/* The flush comes first so that a seekable layer below stands at the logical position, which
   SEEK_CUR depends on. */
IV ZarnIOBuf_seek(ZarnIO *f, Off_t offset, int whence);
Off_t ZarnIOBuf_tell(ZarnIO *f);
IV ZarnIOBuf_close(ZarnIO *f);
/* A result of 0 does not mean an empty buffer: if the layer below cannot seek, unread input is
   kept and posn restored. */
IV ZarnIOBuf_flush(ZarnIO *f);
IV ZarnIOBuf_fill(ZarnIO *f);
STDCHAR *ZarnIOBuf_get_base(ZarnIO *f);
/* Gives end - buf, the extent of valid data, not the allocated size in bufsiz. */
SSize_t ZarnIOBuf_bufsiz(ZarnIO *f);
STDCHAR *ZarnIOBuf_get_ptr(ZarnIO *f);
SSize_t ZarnIOBuf_get_cnt(ZarnIO *f);
/* With a non-NULL ptr, cnt is ignored and end stays put, so ptr must already equal end - cnt. With
   NULL, cnt is clamped to the range 0 to end - buf. */
void ZarnIOBuf_set_ptrcnt(ZarnIO *f, STDCHAR *ptr, SSize_t cnt);
IV ZarnIOPending_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab);
IV ZarnIOPending_flush(ZarnIO *f);
IV ZarnIOPending_fill(ZarnIO *f);
void ZarnIOPending_set_ptrcnt(ZarnIO *f, STDCHAR *ptr, SSize_t cnt);
/* With 3 bytes held and 10 wanted, it delivers the 3 and asks the handle again for 7. If that
   second read fails, the 3 are still returned. */
SSize_t ZarnIOPending_read(ZarnIO *f, void *vbuf, Size_t count);
/* For SEEK_CUR the position is computed before the layer leaves, since leaving frees the buffer it
   is derived from; the seek then becomes an absolute one. */
IV ZarnIOPending_seek(ZarnIO *f, Off_t offset, int whence);
/* Leaves first, so the close that follows through the same handle reaches the layer that was
   below. */
IV ZarnIOPending_close(ZarnIO *f);

/* Convenience functions */
ZarnIO *ZarnIO_fdopen(int fd, const char *mode);
ZarnIO *ZarnIO_open(const char *path, const char *mode);
ZarnIO *ZarnIO_reopen(const char *path, const char *mode, ZarnIO *f);
int ZarnIO_getc(ZarnIO *f);
int ZarnIO_ungetc(ZarnIO *f, int ch);
SSize_t ZarnIO_putc(ZarnIO *f, int ch);
SSize_t ZarnIO_puts(ZarnIO *f, const char *s);
void ZarnIO_rewind(ZarnIO *f);
SSize_t ZarnIO_vprintf(ZarnIO *f, const char *fmt, va_list ap);
SSize_t ZarnIO_printf(ZarnIO *f, const char *fmt, ...);
SSize_t ZarnIO_stdoutf(const char *fmt, ...);
int ZarnIO_vsprintf(char *s, int n, const char *fmt, va_list ap);
int ZarnIO_sprintf(char *s, int n, const char *fmt, ...) ZN_PRINTF(3, 4);
int ZarnIO_getpos(ZarnIO *f, SV *pos);
int ZarnIO_setpos(ZarnIO *f, SV *pos);
char *ZarnIO_getname(ZarnIO *f, char *buf);
ZarnIO *ZarnIO_tmpfile(void);
int zarnsio_binmode(FILE *fp, int iotype, int mode);

ZN_END_EXTERN_C

#endif /* ZARN_ZARNIO_H */

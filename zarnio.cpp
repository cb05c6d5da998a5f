/* zarnio.cpp: the engine of the layered I/O system: the handle table, layer
 * lists, the registry and layer strings, push and pop, the dispatchers, the
 * shared default operations, the pseudo-layers and the life cycle.
 *
 * The unix layer lives in zarnio_unix.cpp, the buffering layers in
 * zarnio_buf.cpp, and everything that touches interpreter values in
 * zarnio_sv.cpp.
 */
#include "zarn.h"
#include "zarnio_int.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// The condition holds trivially unless pointers are four bytes wide. There the record is 28
// members of four bytes, 28 * 4 = 112, the same 28 that PSEUDO initialises below. Adding, removing
// or widening a member breaks the build here.
static_assert(sizeof(void *) != 4 || sizeof(ZarnIOLayerFuncs) == 112,
              "layer modules rely on the 112-byte operation record");
// The head is next, funcs and flags, 3 * 4 = 12 bytes with four-byte pointers. A layer with
// private state puts it after this head, so the head's size fixes where that state starts.
static_assert(sizeof(void *) != 4 || sizeof(ZarnIOLayer) == 12,
              "layer modules rely on the 12-byte layer head");

// First block of the handle table, or NULL until the standard streams are set up and again after
// clean-up. Slot 0 of a block is the link to the next block; handles start at slot 1.
ZarnIOl *ZN_zarnio = NULL;
// Registered layers in order of definition. It stays NULL until the first ZarnIO_define_layer, and
// lookups accept that.
ZarnIOLayerList *ZN_known_layers = NULL;
// Layers used when an open names none, bottom first. ZarnIO_default_layers builds it on first use,
// and ZarnIO_find_layer reads its length to decide whether modules may be loaded yet.
ZarnIOLayerList *ZN_def_layerlist = NULL;
int *ZN_zarnio_fd_refcnt = NULL;
int ZN_zarnio_fd_refcnt_size = 0;
// Three states: 0 is not decided yet, -1 is logging off, and a positive value is the open log. The
// environment is looked at only in state 0.
int ZN_zarnio_debug_fd = 0;
int ZN_in_load_module = 0;

/* ---------------------------------------------------------------- debug */

/* The log is written with one write per message and never disturbs errno,
 * since callers log in the middle of reporting a failure.  It formats with
 * the C library: the messages use only directives it shares with the
 * interpreter's formatter, and logging must keep working while values are
 * being torn down at clean-up. */
void
ZarnIO_debug(const char *fmt, ...)
{
    int saved = errno;
    if (ZN_zarnio_debug_fd == 0) {
        /* the ids only when there is a log to refuse: four calls less a start */
        const char *s = getenv("ZARNIO_DEBUG");
        if (s && *s && (ZarnIO_tainting() || getuid() != geteuid() || getgid() != getegid()))
            s = NULL;
        // An unset or empty variable turns logging off for good. A failed open gives -1 as well,
        // so it is not tried again for every message.
        if (s && *s)
            ZN_zarnio_debug_fd = open(s, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        else
            ZN_zarnio_debug_fd = -1;
        if (ZN_zarnio_debug_fd == 0)    /* 0 means "not decided": keep it apart */
            ZN_zarnio_debug_fd = -1;
    }
    if (ZN_zarnio_debug_fd > 0) {
        char buf[1024];
        const char *file = NULL;
        long line = 0;
        ZarnIO_where(&file, &line);
        // snprintf returns the length it wanted, not the length it wrote. A prefix that did not
        // fit is dropped by setting len back to 0, and the message then starts at the front of the
        // buffer.
        int len = snprintf(buf, sizeof buf, "%s:%ld ", file ? file : "(none)", line);
        if (len < 0 || len >= (int)sizeof buf)
            len = 0;
        va_list ap;
        va_start(ap, fmt);
        int more = vsnprintf(buf + len, sizeof buf - len, fmt, ap);
        va_end(ap);
        // vsnprintf also reports the untruncated length: a 12-byte prefix and a 2000-byte message
        // give 2012. The clamp below brings that to 1023, the bytes really in buf without the
        // final NUL.
        if (more > 0)
            len += more;
        if (len > (int)sizeof buf - 1)
            len = sizeof buf - 1;
        ssize_t w = write(ZN_zarnio_debug_fd, buf, len);
        (void)w;
    }
    errno = saved;
}

/* ----------------------------------------------------------- layer lists */

ZarnIOLayerList *
ZarnIO_list_alloc(void)
{
    // Zeroed memory gives an empty list with no array and no capacity, so the first push has to
    // allocate. The caller owns the single count and gives it back with ZarnIO_list_free.
    ZarnIOLayerList *list;
    Newxz(list, 1, ZarnIOLayerList);
    list->refcnt = 1;
    return list;
}

void
ZarnIO_list_free(ZarnIOLayerList *list)
{
    // Accepts NULL, and does nothing more than drop a count while others remain. The last one
    // releases each argument the list counted in ZarnIO_list_push; the operation records belong to
    // their definers and are left alone.
    if (list && --list->refcnt == 0) {
        for (IV i = 0; i < list->cur; i++)
            if (list->array[i].arg)
                ZarnIO_sv_dec(list->array[i].arg);
        Safefree(list->array);
        Safefree(list);
    }
}

// Appends on top, as index 0 is the bottom layer. The returned pointer points into the array, so a
// later push that grows the array may leave it dangling.
ZarnIOLayerEntry *
ZarnIO_list_push(ZarnIOLayerList *list, ZarnIOLayerFuncs *funcs, SV *arg)
{
    if (list->cur >= list->len) {
        // Capacity grows by eight entries: 0, 8, 16 and so on. The size is checked before Renew
        // multiplies it, so a wrapped byte count cannot lead to a short array.
        IV len = list->len + 8;
        if ((MEM_SIZE)len > MEM_SIZE_MAX / sizeof(ZarnIOLayerEntry))
            Zarn_croak_memory_wrap();
        Renew(list->array, len, ZarnIOLayerEntry);
        list->len = len;
    }
    ZarnIOLayerEntry *e = &list->array[list->cur++];
    e->funcs = funcs;
    e->arg = arg;
    // The list takes its own count of the argument. A caller that created the argument still has
    // to release its own, as ZarnIO_parse_layers does.
    if (arg)
        ZarnIO_sv_inc(arg);
    return e;
}

// The copy has its own array and a count of 1, but shares the operation records and arguments with
// the source, adding one count per argument. param is not consulted. NULL in gives NULL out.
ZarnIOLayerList *
ZarnIO_clone_list(ZarnIOLayerList *list, ZarnIOCloneParams *param)
{
    if (!list)
        return NULL;
    ZarnIOLayerList *copy = ZarnIO_list_alloc();
    for (IV i = 0; i < list->cur; i++)
        ZarnIO_list_push(copy, list->array[i].funcs, list->array[i].arg);
    return copy;
}

// def decides what an index out of range means: with a default the caller gets that record, with
// NULL it is treated as corruption and dies. ZarnIO_default_layer uses the first form,
// ZarnIO_openn the second.
ZarnIOLayerFuncs *
ZarnIO_layer_fetch(ZarnIOLayerList *list, IV n, ZarnIOLayerFuncs *def)
{
    if (n >= 0 && n < list->cur) {
        ZarnIO_debug("Layer %ld is %s\n", (long)n, list->array[n].funcs->name);
        return list->array[n].funcs;
    }
    if (!def)
        Zarn_croak("panic: ZarnIO layer array corrupt");
    return def;
}

// Does no range check, so n must name an existing entry. The pointer is borrowed: no count is
// added for the caller.
SV *
ZarnIO_arg_fetch(ZarnIOLayerList *list, IV n)
{
    return list->array[n].arg;
}

/* An entry's argument, or NULL when n does not name an entry. */
static SV *
S_arg_at(ZarnIOLayerList *list, IV n)
{
    return (list && n >= 0 && n < list->cur) ? list->array[n].arg : NULL;
}

/* -------------------------------------------------------------- registry */

void
ZarnIO_define_layer(ZarnIOLayerFuncs *tab)
{
    if (!ZN_known_layers)
        ZN_known_layers = ZarnIO_list_alloc();
    // The record is stored by address, not copied, so tab must outlive the registry. Registering a
    // name twice is not refused, but S_lookup scans from the oldest entry and keeps returning the
    // first.
    ZarnIO_list_push(ZN_known_layers, tab, NULL);
    ZarnIO_debug("define %s %p\n", tab->name, (void *)tab);
}

static ZarnIOLayerFuncs *
S_lookup(const char *name, SSize_t len)
{
    if (!ZN_known_layers)
        return NULL;
    for (IV i = 0; i < ZN_known_layers->cur; i++) {
        ZarnIOLayerFuncs *f = ZN_known_layers->array[i].funcs;
        // name need not end in a NUL, since callers pass a piece of a longer string. Comparing the
        // lengths first keeps "utf" from matching "utf8" and bounds the memcmp.
        if (f && f->name && strlen(f->name) == (size_t)len && memcmp(f->name, name, len) == 0) {
            ZarnIO_debug("%.*s => %p\n", (int)len, name, (void *)f);
            return f;
        }
    }
    return NULL;
}

ZarnIOLayerFuncs *
ZarnIO_find_layer(const char *name, SSize_t len, int load)
{
    // Zero or a negative length means name is NUL-terminated and is measured here;
    // ZarnIO_default_buffer relies on this by passing 0.
    if (len <= 0)
        len = (SSize_t)strlen(name);
    ZarnIOLayerFuncs *f = S_lookup(name, len);
    if (f)
        return f;
    // Loading a module needs working default layers to read it with, so it is refused until that
    // list has at least two entries. This also stops a lookup made while the list is being built
    // from starting a load.
    if (load && ZN_def_layerlist && ZN_def_layerlist->cur >= 2
        && ZarnIO_load_layer_module(name, len)) {
        // A module that loaded may still not have defined this name, so the registry is asked
        // again instead of trusting the load's result.
        f = S_lookup(name, len);
        if (f)
            return f;
    }
    ZarnIO_debug("Cannot find %.*s\n", (int)len, name);
    return NULL;
}

/* --------------------------------------------------------- layer strings */

int
ZarnIO_parse_layers(ZarnIOLayerList *list, const char *names)
{
    if (!names)
        return 0;
    // Grammar: names separated by colons or white space, each with an optional argument in
    // parentheses directly after it. Entries are added to list as they are read, so on failure the
    // ones before the bad name are still in it.
    const char *s = names;
    while (*s) {
        while (*s == ':' || *s == ' ' || *s == '\t' || *s == '\n' || *s == '\f' || *s == '\r')
            s++;
        if (!*s)
            break;
        if (!isIDFIRST((U8)*s)) {
            // The offending character is shown in single quotes, unless it is itself a single
            // quote, in which case double quotes are used.
            char q = (*s == '\'') ? '"' : '\'';
            ZarnIO_layer_warn("Invalid separator character %c%c%c in ZarnIO layer specification %s",
                              q, *s, q, s);
            errno = EINVAL;
            return -1;
        }
        const char *e = s + 1;
        while (isWORDCHAR((U8)*e))
            e++;
        SSize_t llen = e - s;
        const char *as = NULL;
        STRLEN alen = 0;
        // A parenthesis counts only when it touches the name. The argument is the text between the
        // outer pair: for "x(a(b)c)" depth goes 1, 2, 1, 0, e ends six characters past as, and
        // alen is 6 - 1 = 5, giving "a(b)c".
        if (*e == '(') {
            int depth = 1;
            as = ++e;
            while (depth) {
                char c = *e;
                // Both ways of running off the string are caught before e moves: the NUL itself,
                // and a backslash right before it, whose skip below would step past the end.
                if (c == '\0' || (c == '\\' && e[1] == '\0')) {
                    ZarnIO_layer_warn("Argument list not closed for ZarnIO layer \"%.*s\"",
                                      (int)strlen(s), s);
                    return -1;
                }
                e++;
                if (c == '(')
                    depth++;
                else if (c == ')') {
                    // Only the parenthesis that brings depth to 0 sets the length; the - 1 leaves
                    // that parenthesis out, as e has already passed it.
                    if (--depth == 0)
                        alen = (STRLEN)(e - as - 1);
                }
                else if (c == '\\')
                    e++;
            }
        }
        // The last argument permits loading a module for an unregistered name, so this call can
        // run other code and may die. That is why ZarnIO_apply_layers holds its list before
        // parsing.
        ZarnIOLayerFuncs *tab = ZarnIO_find_layer(s, llen, 1);
        if (!tab) {
            ZarnIO_layer_warn("Unknown ZarnIO layer \"%.*s\"", (int)llen, s);
            return -1;
        }
        // "x()" yields an empty argument while plain "x" yields the undefined value, so a layer
        // can tell the two apart. Only the new argument is ours to release after the push; the
        // undefined value is borrowed.
        SV *arg = as ? ZarnIO_new_arg(as, alen) : ZarnIO_undef_sv();
        ZarnIO_list_push(list, tab, arg);
        if (as)
            ZarnIO_sv_dec(arg);
        s = e;
    }
    return 0;
}

/* -------------------------------------------------------- default layers */

ZarnIOLayerEntry *
ZarnIO_default_buffer(ZarnIOLayerList *list)
{
    // The stdio layer is preferred when its record has a Set_ptrcnt operation, otherwise the
    // zarnio layer is the buffer.
    ZarnIOLayerFuncs *tab = &ZarnIO_zarnio;
    if (ZarnIO_stdio.Set_ptrcnt)
        tab = &ZarnIO_stdio;
    ZarnIO_debug("Pushing %s\n", tab->name);
    // Looking the name up picks the registered record when there is one. Loading is off, since
    // this also runs while the default list is still being built.
    ZarnIOLayerFuncs *found = ZarnIO_find_layer(tab->name, 0, 0);
    return ZarnIO_list_push(list, found ? found : tab, ZarnIO_undef_sv());
}

ZarnIOLayerList *
ZarnIO_default_layers(void)
{
    if (!ZN_def_layerlist) {
        // Under tainting the environment variable is ignored and the built-in choice of buffer
        // applies.
        const char *s = ZarnIO_tainting() ? NULL : getenv("ZARNIO");
        // The list is set before the rest is done, so a nested call finds it instead of
        // registering every layer a second time.
        ZN_def_layerlist = ZarnIO_list_alloc();
        ZarnIO_define_layer(&ZarnIO_unix);
        ZarnIO_define_layer(&ZarnIO_raw);
        ZarnIO_define_layer(&ZarnIO_zarnio);
        ZarnIO_define_layer(&ZarnIO_stdio);
        ZarnIO_define_layer(&ZarnIO_crlf);
        ZarnIO_define_layer(&ZarnIO_mmap);
        ZarnIO_define_layer(&ZarnIO_utf8);
        ZarnIO_define_layer(&ZarnIO_remove);
        ZarnIO_define_layer(&ZarnIO_byte);
        // The bottom entry goes in first: index 0 is what ZarnIORaw_open takes as the layer that
        // opens the descriptor.
        ZarnIOLayerFuncs *unix_tab = ZarnIO_find_layer("unix", 4, 0);
        ZarnIO_list_push(ZN_def_layerlist, unix_tab ? unix_tab : &ZarnIO_unix, ZarnIO_undef_sv());
        if (s) {
            /* the string names the layers above the descriptor: a leading
             * :unix is the bottom layer already there, not a second one */
            ZarnIOLayerList *env = ZarnIO_list_alloc();
            (void)ZarnIO_parse_layers(env, s);
            // The parse result is dropped on purpose of this loop: names read before a bad one
            // still take effect. While parsing, the default list has one entry, so
            // ZarnIO_find_layer loads no module and the string can use registered layers only. For
            // ":unix:crlf" index 0 is skipped and crlf is added.
            for (IV i = 0; i < env->cur; i++)
                if (i > 0 || env->array[i].funcs != &ZarnIO_unix)
                    ZarnIO_list_push(ZN_def_layerlist, env->array[i].funcs, env->array[i].arg);
            ZarnIO_list_free(env);
        }
        else
            ZarnIO_default_buffer(ZN_def_layerlist);
    }
    // Reached with one entry when the string was empty, named only unix or failed at its first
    // name. A buffer is added so the list has at least two layers.
    if (ZN_def_layerlist->cur < 2)
        ZarnIO_default_buffer(ZN_def_layerlist);
    return ZN_def_layerlist;
}

ZarnIOLayerFuncs *
ZarnIO_default_layer(IV n)
{
    ZarnIOLayerList *list = ZarnIO_default_layers();
    // Negative indexes count from the top: with two entries, -1 becomes 1, the topmost layer, and
    // 0 stays the bottom one.
    if (n < 0)
        n += list->cur;
    /* out of range means the stdio layer */
    return ZarnIO_layer_fetch(list, n, &ZarnIO_stdio);
}

/* ---------------------------------------------------------- handle table */

static ZarnIOl *
S_new_block(void)
{
    ZarnIOl *b;
    // Zeroed slots are what marks them free, and a zero link in slot 0 ends the chain.
    Newxz(b, ZARNIO_TABLE_SLOTS, ZarnIOl);
    return b;
}

// Reads slot 0 as a pointer to the next block. It is an lvalue, so the same macro follows, sets
// and clears the link, and it is the reason slot loops run from 1.
#define BLOCK_NEXT(b) (*(ZarnIOl **)(b))

// Finds a free slot but does not reserve it: the slot is taken only once a layer is pushed on it.
// Two calls with no push between them return the same handle.
ZarnIO *
ZarnIO_allocate(void)
{
    if (!ZN_zarnio)
        ZarnIO_stdstreams();
    // last points at the place holding the pointer to the current block, first the global and then
    // each slot 0. When the walk ends it is the link to set for a new block, and blocks never
    // move, so handles keep their addresses.
    ZarnIOl **last = &ZN_zarnio;
    ZarnIOl *b;
    while ((b = *last) != NULL) {
        for (int i = 1; i < ZARNIO_TABLE_SLOTS; i++)
            if (!b[i])
                return &b[i];
        last = &BLOCK_NEXT(b);
    }
    b = S_new_block();
    *last = b;
    return &b[1];
}

/* Calls fn on every non-empty slot, blocks in chain order, slots ascending. */
static int
S_each_handle(int (*fn)(ZarnIO *f))
{
    // One failing handle does not stop the walk; the others are still visited and the result is
    // -1. A slot that fn empties is harmless, as each slot is tested just before its own call.
    int code = 0;
    for (ZarnIOl *b = ZN_zarnio; b; b = BLOCK_NEXT(b))
        for (int i = 1; i < ZARNIO_TABLE_SLOTS; i++)
            if (b[i] && fn(&b[i]) != 0)
                code = -1;
    return code;
}

/* ------------------------------------------------------ push, pop, apply */

typedef struct {
    ZarnIO *f;                  /* NULL once Pushed has returned */
    // The layer being pushed. It is compared with the current top, so nothing is popped if that
    // layer has already gone.
    ZarnIOLayer *l;
} ZarnIOPushUndo;

/* A Pushed that dies leaves its half-made layer on top: it goes again. */
static void
S_push_undo(void *p)
{
    ZarnIOPushUndo *u = (ZarnIOPushUndo *)p;
    // On a normal return f is NULL and only the record is freed. On a die the layer is popped if
    // it is still on top.
    if (u->f && *u->f == u->l)
        ZarnIO_pop(u->f);
    Safefree(u);
}

ZarnIO *
ZarnIO_push(ZarnIO *f, ZarnIOLayerFuncs *tab, const char *mode, SV *arg)
{
    // Checks that the record was built with the same layout before any operation in it is called.
    // A size of 0 is allowed and marks a pseudo-layer; any other size must at least hold the
    // common layer head.
    if (tab->fsize != sizeof(ZarnIOLayerFuncs)
        || (tab->size && tab->size < sizeof(ZarnIOLayer)))
        Zarn_croak("Layer does not match this zarn");
    if (!f)
        return NULL;
    if (tab->size) {
        // Zeroed, so flags and private fields start at 0. The layer is linked in before Pushed
        // runs because Pushed gets only the handle and finds its layer as *f, with the one below
        // through next.
        ZarnIOLayer *l = (ZarnIOLayer *)Zarn_safesyscalloc(tab->size, 1);
        l->next = *f;
        l->funcs = tab;
        *f = l;
        ZarnIO_debug("ZarnIO_push f=%p %s %s %p\n", (void *)f, tab->name,
                     mode ? mode : "(Null)", (void *)arg);
        if (tab->Pushed) {
            ZarnIOPushUndo *undo = NULL;
            // Before the interpreter has a scope stack there is nothing to register the undo on,
            // so Pushed is called bare.
            if (ZN_scopestack) {
                Newx(undo, 1, ZarnIOPushUndo);
                undo->f = f;
                undo->l = l;
                ENTER;
                SAVEDESTRUCTOR_X(S_push_undo, undo);
            }
            const IV code = (*tab->Pushed)(f, mode, arg, tab);
            if (undo) {
                // Clearing f disarms the undo; LEAVE then runs S_push_undo, which frees the record
                // and leaves the layer in place.
                undo->f = NULL;
                LEAVE;
            }
            if (code != 0) {
                // Popping can run layer code that changes errno, while the caller wants the reason
                // Pushed failed.
                int saved = errno;
                ZarnIO_pop(f);
                errno = saved;
                return NULL;
            }
        }
    }
    else {
        // Pseudo-layers get no layer of their own: Pushed works directly on the existing stack,
        // and f still refers to whatever was on top. A non-zero result is reported but nothing is
        // undone here.
        ZarnIO_debug("ZarnIO_push f=%p %s %s %p\n", (void *)f, tab->name,
                     mode ? mode : "(Null)", (void *)arg);
        if (tab->Pushed && (*tab->Pushed)(f, mode, arg, tab) != 0)
            return NULL;
    }
    return f;
}

void
ZarnIO_pop(ZarnIO *f)
{
    ZarnIOLayer *l = f ? *f : NULL;
    if (!l)
        return;
    ZarnIO_debug("ZarnIO_pop f=%p %s\n", (void *)f, l->funcs ? l->funcs->name : "(Null)");
    // Popped runs while the layer is still linked, so it can reach its own state and the layers
    // below. A non-zero result vetoes the pop and the layer stays, so loops that pop must check
    // that the top has changed.
    if (l->funcs && l->funcs->Popped && (*l->funcs->Popped)(f) != 0)
        return;
    *f = l->next;
    Safefree(l);
}

// Pushes entries n up to but not including max, lower ones first. It stops at the first failure
// and leaves the earlier layers on the handle; ZarnIO_openn then closes the handle,
// ZarnIO_apply_layers does not.
int
ZarnIO_apply_layera(ZarnIO *f, const char *mode, ZarnIOLayerList *layers, IV n, IV max)
{
    for (; n < max; n++) {
        ZarnIOLayerFuncs *tab = layers->array[n].funcs;
        if (tab && !ZarnIO_push(f, tab, mode, layers->array[n].arg))
            return -1;
    }
    return 0;
}

static void
S_list_free_ptr(void *list)
{
    ZarnIO_list_free((ZarnIOLayerList *)list);
}

/* The save stack takes the caller's count of the list while a layer's
 * push or open, or the loading of a layer's module, may die (a :via
 * PUSHED, a module that does not load), and gives it back after.  Without
 * one (layers used before the interpreter runs) nothing dies through
 * here. */
bool
ZarnIO_list_hold(ZarnIOLayerList *list)
{
    // false tells the caller that the list is still its own to free on every path. The same value
    // must be handed to ZarnIO_list_unhold.
    if (!ZN_scopestack)
        return false;
    ENTER;
    SAVEDESTRUCTOR_X(S_list_free_ptr, list);
    return true;
}

void
ZarnIO_list_unhold(ZarnIOLayerList *list, bool held)
{
    if (held) {
        // LEAVE runs the registered free, which drops one count. Raising it first, 1 to 2 and back
        // to 1, leaves the caller's count intact; without it the list would be gone here.
        list->refcnt++;
        LEAVE;
    }
}

int
ZarnIO_apply_layers(ZarnIO *f, const char *mode, const char *names)
{
    if (!f || !names)
        return 0;
    ZarnIOLayerList *list = ZarnIO_list_alloc();
    const bool held = ZarnIO_list_hold(list);
    // The whole string is parsed before anything is pushed, so an unknown name in ":crlf:nosuch"
    // leaves the handle without the crlf layer too.
    int code = ZarnIO_parse_layers(list, names);
    if (code == 0)
        code = ZarnIO_apply_layera(f, mode, list, 0, list->cur);
    ZarnIO_list_unhold(list, held);
    ZarnIO_list_free(list);
    return code;
}

int
ZarnIO_binmode(ZarnIO *f, int iotype, int mode, const char *names)
{
    ZarnIO_debug("ZarnIO_binmode f=%p %s %c %x %s\n", (void *)f,
                 (ZarnIOValid(f) && (*f)->funcs) ? (*f)->funcs->name : "(Null)",
                 iotype, mode, names ? names : "(Null)");
    // Passing no mode makes ZarnIOBase_pushed copy the read and write flags from the layer below.
    // Results are 1 for success and 0 for failure, unlike the 0 and -1 of the calls used.
    if (names)
        return ZarnIO_apply_layers(f, NULL, names) == 0;
    return ZarnIO_push(f, &ZarnIO_raw, NULL, NULL) != NULL;
}

/* ------------------------------------------------------------------ open */

ZarnIO *
ZarnIO_openn(const char *layers, const char *mode, int fd, int imode, int perm,
             ZarnIO *f, int narg, SV **args)
{
    // One undefined argument and no handle asks for an anonymous temporary file. The layers are
    // then applied to the opened file, and a failure to apply them does not fail the open.
    if (!f && narg == 1 && args[0] == ZarnIO_undef_sv()) {
        f = ZarnIO_tmpfile();
        if (f) {
            if (!layers || !*layers)
                layers = Zarn_ZarnIO_context_layers(mode);
            (void)ZarnIO_apply_layers(f, mode, layers);
        }
        return f;
    }

    ZarnIOLayerList *list;
    if (ZarnIOValid(f)) {
        /* a reopen rebuilds the stack it already has, bottom layer first */
        IV depth = 0;
        for (ZarnIO *c = f; *c; c = ZarnIONext(c))
            depth++;
        list = ZarnIO_list_alloc();
        // Layers are linked from the top down only, so each one is reached by walking from f. With
        // depth 3, i = 2 takes two steps to the bottom layer and i = 0 none, which fills the list
        // in bottom-first order.
        for (IV i = depth - 1; i >= 0; i--) {
            ZarnIO *c = f;
            for (IV k = 0; k < i; k++)
                c = ZarnIONext(c);
            ZarnIOLayerFuncs *tab = (ZarnIOLayerFuncs *)(*c)->funcs;
            // Getarg hands over a count of the argument, released below once the list has taken
            // its own.
            SV *arg = (tab && tab->Getarg) ? (*tab->Getarg)(c, NULL, 0) : NULL;
            ZarnIO_list_push(list, tab, arg ? arg : ZarnIO_undef_sv());
            if (arg)
                ZarnIO_sv_dec(arg);
        }
    }
    else {
        list = ZarnIO_resolve_layers(layers, mode, narg, args);
        if (!list)
            return NULL;
    }

    // From here both Open and the pushes may die, and the list must then be freed by the
    // unwinding.
    const bool held = ZarnIO_list_hold(list);
    // The topmost layer that can open does so and is given the list and its own index; the layers
    // above it are pushed afterwards. With unix, zarnio, utf8 the search passes index 2, as utf8
    // has no Open, and goes on at 1.
    IV n = list->cur - 1;
    ZarnIOLayerFuncs *tab = NULL;
    for (; n >= 0; n--) {
        tab = ZarnIO_layer_fetch(list, n, NULL);
        if (tab && tab->Open)
            break;
    }
    if (n >= 0) {
        if (narg > 1 && !(tab->kind & ZARNIO_KIND_MULTIARG)) {
            // When the list is held, unwinding from the croak frees it; freeing it here as well
            // would release it twice.
            if (!held)
                ZarnIO_list_free(list);
            Zarn_croak("More than one argument to open(,':%s')", tab->name);
        }
        ZarnIO_debug("openn(%s,'%s','%s',%d,%x,%o,%p,%d,%p)\n", tab->name,
                     layers ? layers : "(Null)", mode, fd, imode, perm,
                     (void *)f, narg, (void *)args);
        f = (*tab->Open)(tab, list, n, mode, fd, imode, perm, f, narg, args);
        if (f && n + 1 < list->cur
            && ZarnIO_apply_layera(f, mode, list, n + 1, list->cur) != 0) {
            // The file is open but a layer above could not be added, so the handle is closed
            // again. errno keeps the cause of that failure, not what the close left behind.
            int saved = errno;
            Zarn_ZarnIO_close(f);
            errno = saved;
            f = NULL;
        }
    }
    ZarnIO_list_unhold(list, held);
    ZarnIO_list_free(list);
    return f;
}

/* ------------------------------------------------------------ duplicates */

ZarnIO *
ZarnIO_fdupopen(ZarnIO *f, ZarnIOCloneParams *param, int flags)
{
    if (!ZarnIOValid(f)) {
        errno = EBADF;
        return NULL;
    }
    // A top layer with its own Dup controls the copy; otherwise ZarnIOBase_dup rebuilds it from
    // mode and argument.
    const ZarnIOLayerFuncs *tab = (*f)->funcs;
    ZarnIO *n = ZarnIO_allocate();
    ZarnIO_debug("fdupopen f=%p param=%p\n", (void *)f, (void *)param);
    ZarnIO *r = (tab && tab->Dup) ? (*tab->Dup)(n, f, param, flags)
                                  : ZarnIOBase_dup(n, f, param, flags);
    // Layers are copied from the bottom up, so a failure near the top leaves lower ones on n. An
    // empty n needs no close.
    if (!r && *n) {
        /* a half-built copy would hold descriptor counts: let it go */
        int saved = errno;
        Zarn_ZarnIO_close(n);
        errno = saved;
    }
    return r;
}

ZarnIO *
ZarnIOBase_dup(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags)
{
    // Recurses to the bottom before pushing anything, because a push always goes on top. For a
    // stack A over B, B is copied to f first and A is then pushed over it. A failure below returns
    // NULL and skips the push.
    ZarnIO *nexto = ZarnIONext(o);
    if (ZarnIOValid(nexto)) {
        const ZarnIOLayerFuncs *tab = (*nexto)->funcs;
        f = (tab && tab->Dup) ? (*tab->Dup)(f, nexto, param, flags)
                              : ZarnIOBase_dup(f, nexto, param, flags);
    }
    if (f) {
        ZarnIOLayerFuncs *self = (ZarnIOLayerFuncs *)(*o)->funcs;
        // ZarnIO_modestr writes at most two letters and a NUL.
        char buf[8];
        SV *arg = NULL;
        ZarnIO_debug("ZarnIOBase_dup %s f=%p o=%p param=%p\n", self->name,
                     (void *)f, (void *)o, (void *)param);
        if (self->Getarg)
            arg = (*self->Getarg)(o, param, flags);
        f = ZarnIO_push(f, self, ZarnIO_modestr(o, buf), arg);
        if (f) {
            // The mode string cannot express the UTF-8 flag, so it is copied separately, and
            // cleared too in case pushing the layer set it.
            if ((*o)->flags & ZARNIO_FLAG_UTF8)
                (*f)->flags |= ZARNIO_FLAG_UTF8;
            else
                (*f)->flags &= ~ZARNIO_FLAG_UTF8;
        }
        if (arg)
            ZarnIO_sv_dec(arg);
    }
    return f;
}

SV *
ZarnIO_sv_dup(SV *arg, ZarnIOCloneParams *param)
{
    return arg ? ZarnIO_sv_copy(arg) : NULL;
}

/* ------------------------------------------------------------ dispatchers */

#define TAB(f) ((*(f))->funcs)

// Reading has a generic fallback: a layer without Read is served by ZarnIOBase_read, built on its
// buffer operations. An empty handle gives EBADF and -1.
SSize_t
Zarn_ZarnIO_read(ZarnIO *f, void *vbuf, Size_t count)
{
    if (!ZarnIOValid(f)) {
        errno = EBADF;
        return -1;
    }
    if (TAB(f) && TAB(f)->Read)
        return (*TAB(f)->Read)(f, vbuf, count);
    return ZarnIOBase_read(f, vbuf, count);
}

SSize_t
Zarn_ZarnIO_unread(ZarnIO *f, const void *vbuf, Size_t count)
{
    if (!ZarnIOValid(f)) {
        errno = EBADF;
        return -1;
    }
    if (TAB(f) && TAB(f)->Unread)
        return (*TAB(f)->Unread)(f, vbuf, count);
    return ZarnIOBase_unread(f, vbuf, count);
}

// Expands to the whole body of a dispatcher and returns from it on every path. An empty handle
// gives EBADF; a layer without the operation gives EINVAL, as these operations have no generic
// version. Only the top layer is asked, and passing the call down is that layer's job.
#define DISPATCH(f, slot, bad, ...)                              \
    do {                                                        \
        if (!ZarnIOValid(f)) {                                  \
            errno = EBADF;                                      \
            return bad;                                         \
        }                                                       \
        if (TAB(f) && TAB(f)->slot)                             \
            return (*TAB(f)->slot)(__VA_ARGS__);                \
        errno = EINVAL;                                         \
        return bad;                                             \
    } while (0)

SSize_t
Zarn_ZarnIO_write(ZarnIO *f, const void *vbuf, Size_t count)
{
    DISPATCH(f, Write, -1, f, vbuf, count);
}

int
Zarn_ZarnIO_seek(ZarnIO *f, Off_t offset, int whence)
{
    DISPATCH(f, Seek, -1, f, offset, whence);
}

Off_t
Zarn_ZarnIO_tell(ZarnIO *f)
{
    DISPATCH(f, Tell, -1, f);
}

int
Zarn_ZarnIO_fill(ZarnIO *f)
{
    DISPATCH(f, Fill, -1, f);
}

STDCHAR *
Zarn_ZarnIO_get_base(ZarnIO *f)
{
    DISPATCH(f, Get_base, NULL, f);
}

SSize_t
Zarn_ZarnIO_get_bufsiz(ZarnIO *f)
{
    DISPATCH(f, Get_bufsiz, -1, f);
}

STDCHAR *
Zarn_ZarnIO_get_ptr(ZarnIO *f)
{
    DISPATCH(f, Get_ptr, NULL, f);
}

SSize_t
Zarn_ZarnIO_get_cnt(ZarnIO *f)
{
    DISPATCH(f, Get_cnt, -1, f);
}

void
Zarn_ZarnIO_set_ptrcnt(ZarnIO *f, STDCHAR *ptr, SSize_t cnt)
{
    // There is no result to return, so errno is the only sign of failure and stays untouched
    // otherwise.
    if (!ZarnIOValid(f))
        errno = EBADF;
    else if (TAB(f) && TAB(f)->Set_ptrcnt)
        (*TAB(f)->Set_ptrcnt)(f, ptr, cnt);
    else
        errno = EINVAL;
}

void
Zarn_ZarnIO_set_cnt(ZarnIO *f, SSize_t cnt)
{
    // The NULL pointer goes straight to the layer's Set_ptrcnt, which has to cope with a count
    // that comes without a position.
    Zarn_ZarnIO_set_ptrcnt(f, NULL, cnt);
}

int
Zarn_ZarnIO_flush(ZarnIO *f)
{
    // NULL means every open handle. S_each_handle passes real slot addresses, so the call does not
    // recurse further than one level.
    if (!f)
        return S_each_handle(Zarn_ZarnIO_flush);
    if (!*f) {
        ZarnIO_debug("Cannot flush f=%p\n", (void *)f);
        errno = EBADF;
        return -1;
    }
    if (TAB(f) && TAB(f)->Flush)
        return (*TAB(f)->Flush)(f);
    // A layer without Flush is taken to hold nothing back, so this counts as success and not as
    // EINVAL.
    return 0;
}

int
Zarn_ZarnIO_eof(ZarnIO *f)
{
    if (!ZarnIOValid(f)) {
        errno = EBADF;
        return -1;
    }
    if (TAB(f) && TAB(f)->Eof)
        return (*TAB(f)->Eof)(f);
    return ZarnIOBase_eof(f);
}

int
Zarn_ZarnIO_error(ZarnIO *f)
{
    if (!ZarnIOValid(f)) {
        errno = EBADF;
        return -1;
    }
    if (TAB(f) && TAB(f)->Error)
        return (*TAB(f)->Error)(f);
    return ZarnIOBase_error(f);
}

void
Zarn_ZarnIO_clearerr(ZarnIO *f)
{
    if (!ZarnIOValid(f))
        errno = EBADF;
    else if (TAB(f) && TAB(f)->Clearerr)
        (*TAB(f)->Clearerr)(f);
    else
        ZarnIOBase_clearerr(f);
}

void
Zarn_ZarnIO_setlinebuf(ZarnIO *f)
{
    if (!ZarnIOValid(f))
        errno = EBADF;
    else if (TAB(f) && TAB(f)->Setlinebuf)
        (*TAB(f)->Setlinebuf)(f);
    else
        ZarnIOBase_setlinebuf(f);
}

int
Zarn_ZarnIO_fileno(ZarnIO *f)
{
    if (!ZarnIOValid(f)) {
        errno = EBADF;
        return -1;
    }
    if (TAB(f) && TAB(f)->Fileno)
        return (*TAB(f)->Fileno)(f);
    return ZarnIOBase_fileno(f);
}

// Declared early because the close below empties the stack with it.
static void S_pop_all(ZarnIO *f);

int
Zarn_ZarnIO_close(ZarnIO *f)
{
    if (!ZarnIOValid(f)) {
        errno = EBADF;
        return -1;
    }
    int code;
    // Without an outer jump environment there is nowhere to pass a die on to, so the layer's Close
    // is called directly.
    if (ZN_top_env) {
        /* a layer that dies closing (a flush that cannot encode, a :via
         * CLOSE) must not leave the handle open for every later flush to
         * die again: the layers below still close, all are popped, and
         * the die goes on */
        dJMPENV;
        int ret;
        // ret is 0 on the way in; a die inside Close comes back here with a non-zero value.
        JMPENV_PUSH(ret);
        if (ret != 0) {
            // Our jump level is removed before the clean-up, so a second die while closing the
            // lower layers goes to the outer level and does not come back here.
            JMPENV_POP;
            ZarnIO *n = ZarnIONext(f);
            if (ZarnIOValid(n))
                (void)Zarn_ZarnIO_close(n);
            S_pop_all(f);
            JMPENV_JUMP(ret);
        }
        code = (TAB(f) && TAB(f)->Close) ? (*TAB(f)->Close)(f) : ZarnIOBase_close(f);
        JMPENV_POP;
    }
    else
        code = (TAB(f) && TAB(f)->Close) ? (*TAB(f)->Close)(f) : ZarnIOBase_close(f);
    // Close only shuts the layers down; popping them is what frees the slot for ZarnIO_allocate.
    // errno is kept so that the caller sees why Close failed.
    int saved = errno;
    S_pop_all(f);
    errno = saved;
    return code;
}

static void
S_pop_all(ZarnIO *f)
{
    // Each round must change the top, or the same layer would be tried for ever.
    while (*f) {
        ZarnIOLayer *l = *f;
        ZarnIO_pop(f);
        if (*f == l)            /* Popped refused without unlinking itself */
            break;
    }
}

int
ZarnIO_isutf8(ZarnIO *f)
{
    if (!ZarnIOValid(f)) {
        errno = EBADF;
        return -1;
    }
    // An invalid handle gave -1 above, which is also non-zero: callers using the result as a truth
    // value must know that the handle is valid.
    return ((*f)->flags & ZARNIO_FLAG_UTF8) != 0;
}

int
ZarnIO_has_base(ZarnIO *f)
{
    return ZarnIOValid(f) && TAB(f) && TAB(f)->Get_base != NULL;
}

int
ZarnIO_has_cntptr(ZarnIO *f)
{
    return ZarnIOValid(f) && TAB(f) && TAB(f)->Get_ptr && TAB(f)->Get_cnt;
}

int
ZarnIO_canset_cnt(ZarnIO *f)
{
    return ZarnIOValid(f) && TAB(f) && TAB(f)->Set_ptrcnt != NULL;
}

int
ZarnIO_fast_gets(ZarnIO *f)
{
    // Needs both the flag, set by ZarnIOBase_pushed when the record has Set_ptrcnt, and the
    // operation itself. A layer can turn fast reading off by clearing its flag.
    return ZarnIOValid(f) && ((*f)->flags & ZARNIO_FLAG_FASTGETS)
           && TAB(f) && TAB(f)->Set_ptrcnt != NULL;
}

/* ------------------------------------------------------ shared defaults */

IV
ZarnIOBase_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    ZarnIOLayer *l = *f;
    // Access flags come from this push alone, so old ones go first. The other flags, UTF-8 among
    // them, are left as they are.
    l->flags &= ~(ZARNIO_FLAG_CANREAD | ZARNIO_FLAG_CANWRITE
                  | ZARNIO_FLAG_TRUNCATE | ZARNIO_FLAG_APPEND);
    if (tab && tab->Set_ptrcnt)
        l->flags |= ZARNIO_FLAG_FASTGETS;
    if (mode) {
        // One prefix letter is skipped; ZarnIO_stdstreams, for one, opens with "Ir" and "Iw".
        if (*mode == 'I' || *mode == '#')
            mode++;
        // The first letter must be r, a or w, so an empty string fails with EINVAL. "r+b" sets
        // CANREAD, then adds CANWRITE, then clears CRLF. On failure the flags set so far remain,
        // and ZarnIO_push pops the layer.
        switch (*mode++) {
        case 'r':
            l->flags |= ZARNIO_FLAG_CANREAD;
            break;
        case 'a':
            l->flags |= ZARNIO_FLAG_APPEND | ZARNIO_FLAG_CANWRITE;
            break;
        case 'w':
            l->flags |= ZARNIO_FLAG_TRUNCATE | ZARNIO_FLAG_CANWRITE;
            break;
        default:
            errno = EINVAL;
            return -1;
        }
        while (*mode) {
            switch (*mode++) {
            case '+':
                l->flags |= ZARNIO_FLAG_CANREAD | ZARNIO_FLAG_CANWRITE;
                break;
            case 'b':
                l->flags &= ~ZARNIO_FLAG_CRLF;
                break;
            case 't':
                l->flags |= ZARNIO_FLAG_CRLF;
                break;
            default:
                errno = EINVAL;
                return -1;
            }
        }
    }
    else if (l->next) {
        // No mode means the layer is added to an open handle and takes over how the layer below
        // was opened. A bottom layer without a mode ends up with no access flags.
        l->flags |= l->next->flags & (ZARNIO_FLAG_CANREAD | ZARNIO_FLAG_CANWRITE
                                      | ZARNIO_FLAG_TRUNCATE | ZARNIO_FLAG_APPEND);
    }
    return 0;
}

// Zero lets ZarnIO_pop unlink and free the layer.
IV
ZarnIOBase_popped(ZarnIO *f)
{
    return 0;
}

IV
ZarnIOBase_binmode(ZarnIO *f)
{
    if (!ZarnIOValid(f))
        return -1;
    // A layer that is marked as fit for raw data stays and only loses its UTF-8 flag; any other
    // removes itself. f may then refer to the layer below, which the loop in ZarnIORaw_pushed
    // checks for.
    if (TAB(f) && (TAB(f)->kind & ZARNIO_KIND_RAW))
        (*f)->flags &= ~ZARNIO_FLAG_UTF8;
    else
        ZarnIO_pop(f);
    return 0;
}

IV
ZarnIOBase_fileno(ZarnIO *f)
{
    // Asks the next layer down, and so on until one answers. Below the bottom the dispatcher finds
    // an empty handle and returns -1 with EBADF.
    return ZarnIOValid(f) ? Zarn_ZarnIO_fileno(ZarnIONext(f)) : -1;
}

SSize_t
ZarnIOBase_read(ZarnIO *f, void *vbuf, Size_t count)
{
    if (!ZarnIOValid(f))
        return 0;
    // Reading a handle not opened for it returns 0 like end of file, so the error flag and errno
    // are what tell the two apart.
    if (!((*f)->flags & ZARNIO_FLAG_CANREAD)) {
        (*f)->flags |= ZARNIO_FLAG_ERROR;
        errno = EBADF;
        return 0;
    }
    STDCHAR *buf = (STDCHAR *)vbuf;
    while (count > 0) {
        // Count and pointer are fetched anew each round, since setting them or filling may change
        // the top layer or its buffer. With 10 bytes wanted and 4 available, 4 are copied, 6
        // remain, and the loop asks again before it fills.
        SSize_t avail = Zarn_ZarnIO_get_cnt(f);
        if (avail > 0) {
            SSize_t take = (SSize_t)count < avail ? (SSize_t)count : avail;
            STDCHAR *ptr = Zarn_ZarnIO_get_ptr(f);
            Copy(ptr, buf, take, STDCHAR);
            buf += take;
            count -= take;
            Zarn_ZarnIO_set_ptrcnt(f, ptr + take, avail - take);
            if (avail == take)
                continue;       /* a layer below may have more */
        }
        // Fill is called only when nothing was available, so unread bytes are not replaced. A
        // failed fill ends the read with what has been copied so far, possibly 0.
        if (count > 0 && avail <= 0 && Zarn_ZarnIO_fill(f) != 0)
            break;
    }
    return buf - (STDCHAR *)vbuf;
}

SSize_t
ZarnIOBase_unread(ZarnIO *f, const void *vbuf, Size_t count)
{
    // The position is taken first, because after the push f refers to the new pending layer, which
    // knows nothing of the file yet.
    Off_t old = Zarn_ZarnIO_tell(f);
    // The bytes go into a layer of their own on top, which works for a layer with no buffer to put
    // them back into. If the push fails, 0 says nothing was accepted.
    if (ZarnIO_push(f, &ZarnIO_pending, "r", NULL)) {
        ZarnIOSelf(f, ZarnIOBuf)->posn = old;
        return ZarnIOBuf_unread(f, vbuf, count);
    }
    return 0;
}

IV
ZarnIOBase_close(ZarnIO *f)
{
    if (!ZarnIOValid(f)) {
        errno = EBADF;
        return -1;
    }
    // Buffered data is written out before the flags say the layer is closed. A failed flush is
    // remembered, but the layers below are closed all the same.
    IV code = Zarn_ZarnIO_flush(f);
    (*f)->flags &= ~(ZARNIO_FLAG_CANREAD | ZARNIO_FLAG_CANWRITE | ZARNIO_FLAG_OPEN);
    // Layers without a Close only have their flags cleared. The first one that has it is called
    // and the loop ends, since that Close takes care of whatever lies under it, as this function
    // does.
    for (ZarnIO *n = ZarnIONext(f); ZarnIOValid(n); n = ZarnIONext(n)) {
        if (TAB(n) && TAB(n)->Close) {
            if ((*TAB(n)->Close)(n) != 0)
                code = -1;
            break;
        }
        (*n)->flags &= ~(ZARNIO_FLAG_CANREAD | ZARNIO_FLAG_CANWRITE | ZARNIO_FLAG_OPEN);
    }
    return code;
}

IV
ZarnIOBase_eof(ZarnIO *f)
{
    // Looks at this layer's flag alone; a handle with no layer counts as being at the end.
    return ZarnIOValid(f) ? (((*f)->flags & ZARNIO_FLAG_EOF) != 0) : 1;
}

/* an error of any layer below is the handle's too: a layer that buffers
 * or translates may have passed the failing bytes on without seeing the
 * failure itself (as clearerr clears the whole stack) */
IV
ZarnIOBase_error(ZarnIO *f)
{
    if (!ZarnIOValid(f))
        return 1;
    if ((*f)->flags & ZARNIO_FLAG_ERROR)
        return 1;
    ZarnIO *const n = ZarnIONext(f);
    // The dispatcher is used, not this function, so a lower layer with its own Error gets to
    // answer. Reaching the bottom without a flag means no error.
    return ZarnIOValid(n) ? Zarn_ZarnIO_error(n) : 0;
}

void
ZarnIOBase_clearerr(ZarnIO *f)
{
    if (ZarnIOValid(f)) {
        (*f)->flags &= ~(ZARNIO_FLAG_ERROR | ZARNIO_FLAG_EOF);
        // Goes down through the dispatcher, so that a lower layer's own Clearerr is used where it
        // has one.
        if (ZarnIOValid(ZarnIONext(f)))
            Zarn_ZarnIO_clearerr(ZarnIONext(f));
    }
}

void
ZarnIOBase_setlinebuf(ZarnIO *f)
{
    if (ZarnIOValid(f))
        (*f)->flags |= ZARNIO_FLAG_LINEBUF;
}

// For operation slots where doing nothing is the right answer.
IV
ZarnIOBase_noop_ok(ZarnIO *f)
{
    return 0;
}

// For operation slots that must report failure; errno is left as it was.
IV
ZarnIOBase_noop_fail(ZarnIO *f)
{
    return -1;
}

static int
S_flush_if_linebuf(ZarnIO *f)
{
    // Both bits have to be set: a line-buffered handle open for reading only is passed over. Flush
    // failures are ignored, so the walk always gets 0.
    if (((*f)->flags & (ZARNIO_FLAG_LINEBUF | ZARNIO_FLAG_CANWRITE))
        == (ZARNIO_FLAG_LINEBUF | ZARNIO_FLAG_CANWRITE))
        (void)Zarn_ZarnIO_flush(f);
    return 0;
}

// Flushes every line-buffered handle open for writing, across all blocks of the table.
void
ZarnIOBase_flush_linebuf(void)
{
    (void)S_each_handle(S_flush_if_linebuf);
}

/* ---------------------------------------------------------- pseudo-layers */

IV
ZarnIORaw_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    if (!ZarnIOValid(f))
        return -1;
    (void)Zarn_ZarnIO_flush(f);
    // t moves down the stack while f stays at the handle. Pending output is flushed beforehand, as
    // layers that translate it may be about to go.
    ZarnIO *t = f;
    while (t && *t) {
        ZarnIOLayer *l = *t;
        if (l->funcs && l->funcs->Binmode) {
            if ((*l->funcs->Binmode)(t) != 0)
                return -1;
            // If the top at t changed, Binmode popped its layer and t already refers to the next
            // one down; stepping on would skip that one.
            if (*t == l)
                t = ZarnIONext(t);
        }
        else {
            // A layer without Binmode cannot promise raw bytes, so it is removed. If its Popped
            // refuses, it is stepped over so that the loop still ends.
            ZarnIO_pop(t);
            if (*t == l)
                t = ZarnIONext(t);
        }
    }
    if (ZarnIOValid(f)) {
        ZarnIO_debug(":raw f=%p :%s\n", (void *)f, TAB(f) ? TAB(f)->name : "(Null)");
        return 0;
    }
    // Every layer was removed, so there is nothing left to read or write through.
    return -1;
}

ZarnIO *
ZarnIORaw_open(ZarnIOLayerFuncs *self, ZarnIOLayerList *layers, IV n,
               const char *mode, int fd, int imode, int perm,
               ZarnIO *old, int narg, SV **args)
{
    // :raw cannot open anything itself, so the bottom default layer does it. That layer gets n -
    // 1, the index below this entry in the list.
    ZarnIOLayerFuncs *tab = ZarnIO_default_layer(0);
    if (tab && tab->Open)
        return (*tab->Open)(tab, layers, n - 1, mode, fd, imode, perm, old, narg, args);
    errno = EINVAL;
    return NULL;
}

IV
ZarnIOUtf8_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    if (!ZarnIOValid(f))
        return -1;
    // Shared by the utf8 and bytes records: the kind bit in tab decides between setting and
    // clearing the flag. Having no size, neither adds a layer, so the flag changed is that of the
    // layer already on top.
    if (tab && (tab->kind & ZARNIO_KIND_UTF8))
        (*f)->flags |= ZARNIO_FLAG_UTF8;
    else
        (*f)->flags &= ~ZARNIO_FLAG_UTF8;
    return 0;
}

IV
ZarnIOPop_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    if (!ZarnIOValid(f))
        return -1;
    (void)Zarn_ZarnIO_flush(f);
    if (!ZarnIOValid(ZarnIONext(f))) {
        /* popping the last layer empties the handle: close it, or its
         * descriptor would be left without an owner */
        (void)Zarn_ZarnIO_close(f);
        return 0;
    }
    /* input given back that a buffer had no room for waits in a pending
     * layer on top of it: the layer popped is the one under it, and the
     * bytes stay on top to be read first */
    ZarnIO *g = f;
    if ((*f)->funcs == &ZarnIO_pending && ZarnIOValid(ZarnIONext(ZarnIONext(f)))) {
        // With pending over zarnio over unix, g becomes the zarnio slot and the result is pending
        // over unix. If only one layer lies under the pending one, g stays at f and the pending
        // layer itself is popped.
        g = ZarnIONext(f);
        (void)Zarn_ZarnIO_flush(g);
    }
    /* a byte buffer's input given back stays to be read */
    if ((*g)->funcs == &ZarnIO_zarnio)
        ZarnIOBuf_hand_down(g);
    else if ((*g)->funcs == &ZarnIO_crlf)
        ZarnIOCrlf_hand_down(g);
    // Popping through g relinks the layer above it, if there is one, because g is that layer's
    // next pointer.
    ZarnIO_pop(g);
    return 0;
}

// The 0 is the layer size, which makes ZarnIO_push call Pushed without creating a layer. The NULLs
// fill the remaining operations in order, so a new member in the record needs a matching entry
// here.
#define PSEUDO(name, kind, pushed, popped, open)                              \
    { sizeof(ZarnIOLayerFuncs), name, 0, kind, pushed, popped, open,           \
      NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,  \
      NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL }

ZarnIOLayerFuncs ZarnIO_raw = PSEUDO("raw", ZARNIO_KIND_PSEUDO, ZarnIORaw_pushed,
                                     ZarnIOBase_popped, ZarnIORaw_open);
ZarnIOLayerFuncs ZarnIO_utf8 = PSEUDO("utf8", ZARNIO_KIND_PSEUDO | ZARNIO_KIND_UTF8,
                                      ZarnIOUtf8_pushed, NULL, NULL);
ZarnIOLayerFuncs ZarnIO_byte = PSEUDO("bytes", ZARNIO_KIND_PSEUDO, ZarnIOUtf8_pushed,
                                      NULL, NULL);
ZarnIOLayerFuncs ZarnIO_remove = PSEUDO("pop", ZARNIO_KIND_PSEUDO | ZARNIO_KIND_UTF8,
                                        ZarnIOPop_pushed, NULL, NULL);

/* ------------------------------------------------------------ mode strings */

char *
ZarnIO_modestr(ZarnIO *f, char *buf)
{
    // Rebuilds a mode from the flags, using at most three bytes of buf. Append is tested first,
    // then read: a handle opened with "w+" comes back as "r+", so using the string again does not
    // ask for truncation. No access flags give "".
    char *s = buf;
    if (ZarnIOValid(f)) {
        U32 flags = (*f)->flags;
        if (flags & ZARNIO_FLAG_APPEND) {
            *s++ = 'a';
            if (flags & ZARNIO_FLAG_CANREAD)
                *s++ = '+';
        }
        else if (flags & ZARNIO_FLAG_CANREAD) {
            *s++ = 'r';
            if (flags & ZARNIO_FLAG_CANWRITE)
                *s++ = '+';
        }
        else if (flags & ZARNIO_FLAG_CANWRITE)
            *s++ = 'w';
    }
    *s = '\0';
    return buf;
}

int
ZarnIO_intmode2str(int rawmode, char *mode, int *writing)
{
    int result;
    int ix = 0;
    // Turns open(2) flags into a mode string and returns a one-character type. O_WRONLY | O_APPEND
    // gives "a" and '>', O_RDWR gives "r+" and '+'. mode needs room for three bytes, and writing
    // may be NULL.
    switch (rawmode & O_ACCMODE) {
    case O_RDONLY:
        mode[ix++] = 'r';
        result = '<';
        break;
    case O_WRONLY:
        mode[ix++] = (rawmode & O_APPEND) ? 'a' : 'w';
        result = '>';
        break;
    default:
        if (rawmode & O_APPEND)
            mode[ix++] = 'a';
        else
            mode[ix++] = 'r';
        mode[ix++] = '+';
        result = '+';
        break;
    }
    mode[ix] = '\0';
    if (writing)
        *writing = (rawmode & O_ACCMODE) != O_RDONLY;
    return result;
}

/* -------------------------------------------------------- standard streams */

void
ZarnIO_stdstreams(void)
{
    if (!ZN_zarnio) {
        // The table is set before the opens, so an allocation made during them finds it and does
        // not start over. Input, output and error are opened in that order to take the first free
        // slots, where the accessors below expect them.
        ZN_zarnio = S_new_block();
        (void)ZarnIO_fdopen(0, "Ir");
        (void)ZarnIO_fdopen(1, "Iw");
        (void)ZarnIO_fdopen(2, "Iw");
    }
}

ZarnIO *
Zarn_ZarnIO_stdin(void)
{
    if (!ZN_zarnio)
        ZarnIO_stdstreams();
    return &ZN_zarnio[ZARNIO_STDIN_SLOT];
}

ZarnIO *
Zarn_ZarnIO_stdout(void)
{
    if (!ZN_zarnio)
        ZarnIO_stdstreams();
    return &ZN_zarnio[ZARNIO_STDOUT_SLOT];
}

ZarnIO *
Zarn_ZarnIO_stderr(void)
{
    if (!ZN_zarnio)
        ZarnIO_stdstreams();
    return &ZN_zarnio[ZARNIO_STDERR_SLOT];
}

/* ---------------------------------------------------------------- life cycle */

void
ZarnIO_init(void)
{
}

void
ZarnIO_clone(void *proto)
{
}

static int
S_destruct_handle(ZarnIO *f)
{
    ZarnIO *x = f;
    // Removes the layers marked for destruction from anywhere in the stack and keeps the others.
    // After a pop x already refers to the next layer; it is advanced by hand only when the layer
    // refused to go.
    while (x && *x) {
        ZarnIOLayer *l = *x;
        if (l->funcs && (l->funcs->kind & ZARNIO_KIND_DESTRUCT)) {
            ZarnIO_debug("Destruct popping %s\n", l->funcs->name);
            (void)Zarn_ZarnIO_flush(x);
            ZarnIO_pop(x);
            if (*x == l)
                x = ZarnIONext(x);
        }
        else
            x = ZarnIONext(x);
    }
    return 0;
}

void
ZarnIO_destruct(void)
{
    (void)S_each_handle(S_destruct_handle);
}

static void
S_clean_blocks(ZarnIOl *b)
{
    if (!b)
        return;
    // Recursion handles the last block first. The link is then cleared, because that block has
    // been freed and a close below may still walk the table from ZN_zarnio.
    S_clean_blocks(BLOCK_NEXT(b));
    BLOCK_NEXT(b) = NULL;
    // Slots go in descending order, so the standard streams in the first block are closed last and
    // remain usable while other handles shut down.
    for (int i = ZARNIO_TABLE_SLOTS - 1; i > 0; i--)
        if (b[i])
            (void)Zarn_ZarnIO_close(&b[i]);
    Safefree(b);
}

void
ZarnIO_cleanup(void)
{
    ZarnIO_debug("Cleanup layers\n");
    /* keep descriptors 0-2 open while their handles go */
    ZarnIOUnix_refcnt_inc(0);
    ZarnIOUnix_refcnt_inc(1);
    ZarnIOUnix_refcnt_inc(2);
    ZarnIOl *b = ZN_zarnio;
    S_clean_blocks(b);
    // Cleared only after all closes, since they may still use the table. A later call that needs a
    // handle would find NULL and set the streams up afresh.
    ZN_zarnio = NULL;
    ZarnIOUnix_refcnt_dec(0);
    ZarnIOUnix_refcnt_dec(1);
    ZarnIOUnix_refcnt_dec(2);
    // The layer lists go after the handles, as closing may still look layers up. Resetting both
    // pointers lets ZarnIO_default_layers build them again.
    ZarnIO_list_free(ZN_known_layers);
    ZN_known_layers = NULL;
    ZarnIO_list_free(ZN_def_layerlist);
    ZN_def_layerlist = NULL;
}

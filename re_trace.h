/* re_trace.h: the trace points of the engine.  Each traced operation
 * reads the flag word once on entry (RE_FLAGS_DECL) and every point
 * below tests that local copy; in the core build they are all empty. */
#ifndef ZARN_RE_TRACE_H
#define ZARN_RE_TRACE_H

/* compile: parse, optimise, trie, final dump, extflags line */
#define RE_DEBUG_COMPILE_PARSE     0x000001
#define RE_DEBUG_COMPILE_OPTIMISE  0x000002
#define RE_DEBUG_COMPILE_TRIE      0x000004
#define RE_DEBUG_COMPILE_DUMP      0x000008
#define RE_DEBUG_COMPILE_FLAGS     0x000010
#define RE_DEBUG_COMPILE_MASK      0x0000FF
#define RE_DEBUG_EXECUTE_INTUIT    0x000100
#define RE_DEBUG_EXECUTE_MATCH     0x000200
#define RE_DEBUG_EXECUTE_TRIE      0x000400
#define RE_DEBUG_EXECUTE_MASK      0x00FF00
#define RE_DEBUG_EXTRA_TRIE        0x010000
#define RE_DEBUG_EXTRA_OFFSETS     0x020000
#define RE_DEBUG_EXTRA_OFFDEBUG    0x040000
#define RE_DEBUG_EXTRA_STATE       0x080000
#define RE_DEBUG_EXTRA_OPTIMISE    0x100000
#define RE_DEBUG_EXTRA_STACK       0x200000
#define RE_DEBUG_EXTRA_BUFFERS     0x400000
#define RE_DEBUG_EXTRA_GPOS        0x800000
/* unset flags: the final program and every execution trace */
#define RE_DEBUG_DEFAULT           0xFF08

#ifdef ZARN_RE_DEBUG

ZN_START_EXTERN_C
extern const reg_engine my_reg_engine;
/* ${^RE_DEBUG_FLAGS}, set to the default first when it holds no integer */
U32 my_re_debug_flags(void);
void my_regdump(const REGEXP *rx);
void my_regprop(const REGEXP *rx, SV *sv, const regnode *o);
/* the colours from the environment unless they are set up already */
void my_re_colors(void);
/* "%s%s REx%s %s against %s\n" and the UTF-8 note */
void S_debug_start_match(const REGEXP *rx, bool do_utf8, const char *start,
                         const char *end, const char *blurb);
/* the position columns of a per-node trace line */
void S_dump_exec_pos(const char *locinput, const regnode *scan, const char *loc_regeol,
                     const char *loc_bostr, const char *loc_reg_starttry, bool do_utf8);
/* a finished trie: its character map and one row per state */
void my_re_dump_trie(const struct reg_trie_data *t, bool utf8, U32 depth);
/* the pattern's source text without the wrapping, quoted, cut at 60 */
SV *my_re_pattern_excerpt(const REGEXP *rx, SV *dsv);
/* compile side: the node offset table of a traced compile, the
 * optimiser's one-node lines, class members, and the interim forms of a
 * trie under construction (as lists of transitions or as a full table) */
struct reg_compile_state;
void my_re_offset_set(struct reg_compile_state *st, const regnode *node, U32 off, U32 len);
bool my_re_offset_get(struct reg_compile_state *st, const regnode *node, U32 *off, U32 *len);
void my_re_peep(struct reg_compile_state *st, const char *tag, const regnode *node, U32 depth);
void my_re_cat_byte(SV *sv, int c);
bool my_re_cat_ranges(SV *sv, const U8 *bits);
void my_re_dump_trie_interim(bool table, const U32 *child, const U32 *sib, const U32 *edge,
                             const U16 *wordnum, const UV *idcp, U32 nstates, U32 uniq,
                             bool utf8, U32 depth);
ZN_END_EXTERN_C

/* the flags as the running exec, intuit or compile read them: the steps
 * inside one (a try, the node loop, a repeat count) test this copy
 * instead of looking the variable up again at every start position */
ZN_EXTERN_C U32 my_re_debug_cur;
#define RE_FLAGS_DECL U32 re_debug_flags = (my_re_debug_cur = my_re_debug_flags())
#define RE_FLAGS_REFRESH (re_debug_flags = (my_re_debug_cur = my_re_debug_flags()))
#define RE_FLAGS_CUR const U32 re_debug_flags = my_re_debug_cur
#define RE_C(i) (ZN_colors[i] ? ZN_colors[i] : "")
#define RE_PR(...) ZarnIO_printf(Zarn_ZarnIO_stderr(), __VA_ARGS__)
/* outcome lines line up under the node column */
#define RE_REPORT_OFF 32
#define RE_IF(mask, ...) do { if (re_debug_flags & (mask)) { __VA_ARGS__; } } while (0)
#define RE_IF_ALL(mask, ...) do { if ((re_debug_flags & (mask)) == (mask)) { __VA_ARGS__; } } while (0)
#define RE_ERR (Zarn_ZarnIO_stderr())
/* the pad switch around embedded code, when $^D asks for it */
#define RE_PAD_TRACE(what, pad, curpad) do { \
        if ((ZN_debug & 0x104000) == 0x104000) \
            RE_PR("Pad 0x%lx[0x%lx] " what "\n", (unsigned long)PTR2UV(pad), \
                  (unsigned long)PTR2UV(curpad)); \
    } while (0)

#else

#define RE_FLAGS_DECL
#define RE_FLAGS_REFRESH
#define RE_FLAGS_CUR
#define RE_IF(mask, ...)
#define RE_IF_ALL(mask, ...)
#define RE_PAD_TRACE(what, pad, curpad)

#endif

#define DEBUG_COMPILE_r(...)   RE_IF(RE_DEBUG_COMPILE_MASK, __VA_ARGS__)
#define DEBUG_PARSE_r(...)     RE_IF(RE_DEBUG_COMPILE_PARSE, __VA_ARGS__)
#define DEBUG_OPTIMISE_r(...)  RE_IF(RE_DEBUG_COMPILE_OPTIMISE, __VA_ARGS__)
#define DEBUG_OPTIMISE_MORE_r(...) RE_IF_ALL(RE_DEBUG_COMPILE_OPTIMISE | RE_DEBUG_EXTRA_OPTIMISE, __VA_ARGS__)
#define DEBUG_TRIE_COMPILE_r(...) RE_IF(RE_DEBUG_COMPILE_TRIE, __VA_ARGS__)
#define DEBUG_TRIE_COMPILE_MORE_r(...) RE_IF_ALL(RE_DEBUG_COMPILE_TRIE | RE_DEBUG_EXTRA_TRIE, __VA_ARGS__)
#define DEBUG_DUMP_r(...)      RE_IF(RE_DEBUG_COMPILE_DUMP, __VA_ARGS__)
#define DEBUG_FLAGS_r(...)     RE_IF(RE_DEBUG_COMPILE_FLAGS, __VA_ARGS__)
#define DEBUG_OFFSETS_r(...)   RE_IF(RE_DEBUG_EXTRA_OFFSETS, __VA_ARGS__)
#define DEBUG_EXECUTE_r(...)   RE_IF(RE_DEBUG_EXECUTE_MASK, __VA_ARGS__)
#define DEBUG_TRIE_EXECUTE_r(...) RE_IF(RE_DEBUG_EXECUTE_TRIE, __VA_ARGS__)
#define DEBUG_STATE_r(...)     RE_IF(RE_DEBUG_EXTRA_STATE, __VA_ARGS__)
#define DEBUG_STACK_r(...)     RE_IF_ALL(RE_DEBUG_EXTRA_STATE | RE_DEBUG_EXTRA_STACK, __VA_ARGS__)
#define DEBUG_BUFFERS_r(...)   RE_IF(RE_DEBUG_EXTRA_BUFFERS, __VA_ARGS__)
#define DEBUG_GPOS_r(...)      RE_IF(RE_DEBUG_EXTRA_GPOS, __VA_ARGS__)

#endif /* ZARN_RE_TRACE_H */

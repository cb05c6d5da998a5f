/* globals.cpp: the interpreter variables of the value layer, the stacks and
 * the memory wrappers.
 */
#include "zarn.h"

ZN_START_EXTERN_C

I32 ZN_sv_count;
SV *ZN_sv_root;
SV *ZN_sv_arenaroot;
void *ZN_nice_chunk;
U32 ZN_nice_chunk_size;
void *ZN_body_roots[SVt_LAST];
struct arena_set *ZN_body_arenas;
I32 ZN_sv_objcount;
bool ZN_in_clean_objs;
bool ZN_in_clean_all;
destroyable_proc_t ZN_destroyhook = Zarn_sv_destroyable;
share_proc_t ZN_sharehook = Zarn_sv_nosharing;
share_proc_t ZN_lockhook = Zarn_sv_nosharing;
share_proc_t ZN_unlockhook = Zarn_sv_nounlocking;

// gv.cpp compares stash slots with the address of ZN_sv_undef to recognise an empty one, so a copy
// of this value does not stand in for it.
SV ZN_sv_undef;
SV ZN_sv_yes;
SV ZN_sv_no;
SV ZN_sv_placeholder;

const char ZN_memory_wrap[] = "panic: memory wrap";
// The 15 bytes are the text with its newline; the closing NUL makes sizeof give 16.
const char ZN_no_mem[] = "Out of memory!\n";   /* 15 bytes */
const char ZN_no_modify[] = "Modification of a read-only value attempted";
bool ZN_nomemok;
STRLEN ZN_na;
SV *ZN_Sv;
XPV *ZN_Xpv;

AV *ZN_curstack;
AV *ZN_mainstack;
SV **ZN_stack_base;
SV **ZN_stack_sp;
SV **ZN_stack_max;
STACKINFO *ZN_curstackinfo;

I32 *ZN_markstack;
I32 *ZN_markstack_ptr;
I32 *ZN_markstack_max;
I32 *ZN_scopestack;
I32 ZN_scopestack_ix;
I32 ZN_scopestack_max;
ANY *ZN_savestack;
I32 ZN_savestack_ix;
I32 ZN_savestack_max;
SV **ZN_tmps_stack;
// Index and floor both start one below slot 0, so they are equal while there are no temporaries.
I32 ZN_tmps_ix = -1;
I32 ZN_tmps_floor = -1;
I32 ZN_tmps_max;

JMPENV *ZN_top_env;
JMPENV ZN_start_env;
sigjmp_buf *ZN_leaf_escape;

OP *ZN_op;
COP *ZN_curcop;
U8 ZN_localizing;
bool ZN_tainted;
PAD *ZN_comppad;
SV **ZN_curpad;

I32 ZN_statusvalue;
I32 ZN_statusvalue_posix;
U8 ZN_exit_flags;
OP *ZN_restartop;
U8 ZN_in_eval;
bool ZN_tainting;
U32 ZN_hints;
GV *ZN_hintgv;
bool ZN_dirty;
HV *ZN_strtab;
AV *ZN_fdpid;
HV *ZN_last_swash_hv;
HE *ZN_hv_fetch_ent_mh;
GV *ZN_last_in_gv;
GV *ZN_last_io_gv;
GV *ZN_errgv;
GV *ZN_stderrgv;
GV *ZN_defoutgv;
SV *ZN_errors;
U32 ZN_sub_generation = 1;
UV ZN_hash_seed;
UV ZN_rehash_seed;
#if __has_include("cop.h")
// gv.cpp takes ZN_curcop pointing at this very object as the sign that code is being compiled, so
// its address matters and not just its contents.
COP ZN_compiling;
#endif

ZN_END_EXTERN_C

/* globals.cpp: the interpreter variables of the value layer, the stacks and
 * the memory wrappers.
 *
 * All are defined weak: an area that gives one of them a definition of its
 * own (a different starting value) wins without a clash.  The immortals and
 * the message texts are ours alone.
 */
#include "zarn.h"

#define ZN_VAR __attribute__((weak))

ZN_START_EXTERN_C

ZN_VAR I32 ZN_sv_count;
ZN_VAR SV *ZN_sv_root;
ZN_VAR SV *ZN_sv_arenaroot;
ZN_VAR void *ZN_nice_chunk;
ZN_VAR U32 ZN_nice_chunk_size;
ZN_VAR void *ZN_body_roots[SVt_LAST];
ZN_VAR struct arena_set *ZN_body_arenas;
ZN_VAR I32 ZN_sv_objcount;
ZN_VAR bool ZN_in_clean_objs;
ZN_VAR bool ZN_in_clean_all;
ZN_VAR destroyable_proc_t ZN_destroyhook = Zarn_sv_destroyable;
ZN_VAR share_proc_t ZN_sharehook = Zarn_sv_nosharing;
ZN_VAR share_proc_t ZN_lockhook = Zarn_sv_nosharing;
ZN_VAR share_proc_t ZN_unlockhook = Zarn_sv_nounlocking;

SV ZN_sv_undef;
SV ZN_sv_yes;
SV ZN_sv_no;
SV ZN_sv_placeholder;

const char ZN_memory_wrap[] = "panic: memory wrap";
const char ZN_no_mem[] = "Out of memory!\n";   /* 15 bytes */
ZN_VAR bool ZN_nomemok;

ZN_VAR AV *ZN_curstack;
ZN_VAR AV *ZN_mainstack;
ZN_VAR SV **ZN_stack_base;
ZN_VAR SV **ZN_stack_sp;
ZN_VAR SV **ZN_stack_max;
ZN_VAR STACKINFO *ZN_curstackinfo;

ZN_VAR I32 *ZN_markstack;
ZN_VAR I32 *ZN_markstack_ptr;
ZN_VAR I32 *ZN_markstack_max;
ZN_VAR I32 *ZN_scopestack;
ZN_VAR I32 ZN_scopestack_ix;
ZN_VAR I32 ZN_scopestack_max;
ZN_VAR ANY *ZN_savestack;
ZN_VAR I32 ZN_savestack_ix;
ZN_VAR I32 ZN_savestack_max;
ZN_VAR SV **ZN_tmps_stack;
ZN_VAR I32 ZN_tmps_ix = -1;
ZN_VAR I32 ZN_tmps_floor = -1;
ZN_VAR I32 ZN_tmps_max;

ZN_VAR JMPENV *ZN_top_env;
ZN_VAR JMPENV ZN_start_env;

ZN_VAR OP *ZN_op;
ZN_VAR COP *ZN_curcop;
ZN_VAR U8 ZN_localizing;
ZN_VAR bool ZN_tainted;
ZN_VAR PAD *ZN_comppad;
ZN_VAR SV **ZN_curpad;

ZN_VAR I32 ZN_statusvalue;
ZN_VAR I32 ZN_statusvalue_posix;
ZN_VAR U8 ZN_exit_flags;
ZN_VAR OP *ZN_restartop;
ZN_VAR U8 ZN_in_eval;
ZN_VAR bool ZN_tainting;
ZN_VAR U32 ZN_hints;
ZN_VAR GV *ZN_hintgv;
ZN_VAR bool ZN_dirty;
ZN_VAR HV *ZN_defstash;
ZN_VAR HV *ZN_stashcache;
ZN_VAR HV *ZN_strtab;
ZN_VAR AV *ZN_fdpid;
ZN_VAR HV *ZN_last_swash_hv;
ZN_VAR HE *ZN_hv_fetch_ent_mh;
ZN_VAR GV *ZN_last_in_gv;
ZN_VAR GV *ZN_last_io_gv;
ZN_VAR GV *ZN_errgv;
ZN_VAR GV *ZN_stderrgv;
ZN_VAR GV *ZN_defoutgv;
ZN_VAR SV *ZN_errors;
ZN_VAR U32 ZN_sub_generation = 1;
ZN_VAR UV ZN_hash_seed;
ZN_VAR UV ZN_rehash_seed;
#if __has_include("cop.h")
ZN_VAR COP ZN_compiling;
#endif

ZN_END_EXTERN_C

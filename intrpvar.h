/* intrpvar.h: the interpreter variables used by the value layer, the
 * stacks and the memory wrappers.  One interpreter per process, so they are
 * plain globals; globals.cpp defines them.
 */
#ifndef ZARN_INTRPVAR_H
#define ZARN_INTRPVAR_H

ZN_START_EXTERN_C

typedef bool (*destroyable_proc_t)(SV *sv);
typedef void (*share_proc_t)(SV *sv);

/* heads and arenas */
extern I32 ZN_sv_count;              /* heads handed out */
extern SV *ZN_sv_root;               /* free list of heads */
extern SV *ZN_sv_arenaroot;          /* chain of head arenas */
extern void *ZN_nice_chunk;
extern U32 ZN_nice_chunk_size;
extern void *ZN_body_roots[SVt_LAST];
extern struct arena_set *ZN_body_arenas;
extern I32 ZN_sv_objcount;
extern bool ZN_in_clean_objs;
extern bool ZN_in_clean_all;
extern destroyable_proc_t ZN_destroyhook;
extern share_proc_t ZN_sharehook;
extern share_proc_t ZN_lockhook;
extern share_proc_t ZN_unlockhook;

/* the immortals */
extern SV ZN_sv_undef;
extern SV ZN_sv_yes;
extern SV ZN_sv_no;
extern SV ZN_sv_placeholder;

/* memory */
extern const char ZN_memory_wrap[];  /* "panic: memory wrap" */
extern const char ZN_no_mem[];       /* "Out of memory!\n" */
extern bool ZN_nomemok;

/* argument stack and stack-infos */
extern AV *ZN_curstack;
extern AV *ZN_mainstack;
extern SV **ZN_stack_base;
extern SV **ZN_stack_sp;
extern SV **ZN_stack_max;
extern STACKINFO *ZN_curstackinfo;

/* mark, scope, save and temporaries stacks */
extern I32 *ZN_markstack;
extern I32 *ZN_markstack_ptr;
extern I32 *ZN_markstack_max;
extern I32 *ZN_scopestack;
extern I32 ZN_scopestack_ix;
extern I32 ZN_scopestack_max;
extern ANY *ZN_savestack;
extern I32 ZN_savestack_ix;
extern I32 ZN_savestack_max;
extern SV **ZN_tmps_stack;
extern I32 ZN_tmps_ix;
extern I32 ZN_tmps_floor;
extern I32 ZN_tmps_max;

/* jump environments and exit */
extern JMPENV *ZN_top_env;
extern JMPENV ZN_start_env;
/* set while a sub runs without its frame: a die or a warning goes back
 * there first */
extern sigjmp_buf *ZN_leaf_escape;
extern I32 ZN_statusvalue;
extern I32 ZN_statusvalue_posix;
extern U8 ZN_exit_flags;
extern OP *ZN_restartop;
extern U8 ZN_in_eval;

/* run state */
extern OP *ZN_op;
extern COP *ZN_curcop;
extern U8 ZN_localizing;     /* 1 while local sets up, 2 while scope exit restores */
extern bool ZN_tainted;
extern bool ZN_tainting;
extern U32 ZN_hints;
extern GV *ZN_hintgv;
extern bool ZN_dirty;        /* global destruction under way */
extern COP ZN_compiling;     /* the statement being compiled */

/* pads */
extern PAD *ZN_comppad;
extern SV **ZN_curpad;

/* symbol tables and containers the value layer touches */
extern HV *ZN_defstash;
extern HV *ZN_stashcache;
extern HV *ZN_strtab;
extern AV *ZN_fdpid;
extern HV *ZN_last_swash_hv;
extern HE *ZN_hv_fetch_ent_mh;
extern GV *ZN_last_in_gv;
extern GV *ZN_last_io_gv;     /* the latest glob made for a bare IO handle */
extern GV *ZN_errgv;
extern GV *ZN_stderrgv;
extern GV *ZN_defoutgv;
extern SV *ZN_errors;
extern U32 ZN_sub_generation;
extern UV ZN_hash_seed;
extern UV ZN_rehash_seed;

/* scratch variables of extension macros that need a temporary, and the
 * read-only message they croak with */
extern STRLEN ZN_na;
extern SV *ZN_Sv;
extern XPV *ZN_Xpv;
extern const char ZN_no_modify[];

ZN_END_EXTERN_C

#endif /* ZARN_INTRPVAR_H */

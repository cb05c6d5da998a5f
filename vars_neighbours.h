/* vars_neighbours.h: what the special-variable, tie and
 * uninitialized-value code needs of areas that are not built yet.
 *
 * Provided by another area.  vars_neighbours.cpp holds weak stand-ins
 * so that the core links before the owners land.
 */
#ifndef ZARN_VARS_NEIGHBOURS_H
#define ZARN_VARS_NEIGHBOURS_H

/* The engine record and capture offsets: from the regex area's headers
 * once they are complete, else the same layout here. */
#if __has_include("tools/../regexp.h")
/* already included by zarn.h */
#elif __has_include("regnodes.h")
#  include "regexec.h"
#else
#  define ZARN_SPECIAL_OWN_ENGINE_RECORD 1
#endif

ZN_START_EXTERN_C

#ifdef ZARN_SPECIAL_OWN_ENGINE_RECORD
struct paren_pair {
    I32 start;
    I32 end;
};
struct re_scream_pos_data_s;
struct reg_engine {
    REGEXP *(*comp)(SV *pattern, U32 flags);
    I32 (*exec)(REGEXP *rx, char *stringarg, char *strend, char *strbeg,
                I32 minend, SV *sv, void *data, U32 flags);
    char *(*intuit)(REGEXP *rx, SV *sv, char *strpos, char *strend, U32 flags,
                    struct re_scream_pos_data_s *data);
    SV *(*checkstr)(REGEXP *rx);
    void (*rxfree)(REGEXP *rx);
    void (*numbered_buff_FETCH)(REGEXP *rx, I32 paren, SV *sv);
    void (*numbered_buff_STORE)(REGEXP *rx, I32 paren, SV const *value);
    I32 (*numbered_buff_LENGTH)(REGEXP *rx, const SV *sv, I32 paren);
    SV *(*named_buff)(REGEXP *rx, SV *key, SV *value, U32 flags);
    SV *(*named_buff_iter)(REGEXP *rx, const SV *lastkey, U32 flags);
    SV *(*qr_package)(REGEXP *rx);
};
#endif
#ifndef RXf_MATCH_UTF8
#  define RXf_MATCH_UTF8 0x00100000
#endif

void Zarn_report_uninit(const SV *uninit_sv);
extern const char *ZN_chopset;

/* the last successful match, the debugger and assorted run state */
extern PMOP *ZN_curpm;
extern U32 ZN_debug;
extern I32 ZN_maxsysfd;
extern SV *ZN_DBsingle;
extern GV *ZN_DBline;
extern SV *ZN_encoding;
extern U16 ZN_delaymagic;
extern I32 ZN_amagic_generation;

#ifndef HINT_LEXICAL_IO_IN
#  define HINT_LEXICAL_IO_IN  0x00040000
#  define HINT_LEXICAL_IO_OUT 0x00080000
#endif
#ifndef IOf_FLUSH
#  define IOf_FLUSH 4
#endif
#ifndef G_WARN_ONCE
#  define G_WARN_ONCE 8
#endif

/* list assignment's deferred-magic bits */
#ifndef DM_UID
#  define DM_UID    0x003
#  define DM_RUID   0x001
#  define DM_EUID   0x002
#  define DM_GID    0x030
#  define DM_RGID   0x010
#  define DM_EGID   0x020
#  define DM_ARRAY  0x004
#  define DM_DELAY  0x100
#endif

#if !__has_include("zarnlife.h")
I32 Zarn_call_sv(SV *sv, I32 flags);
I32 Zarn_call_method(const char *methname, I32 flags);
void Zarn_require_pv(const char *pv);
void Zarn_init_debugger(void);
#endif

CV *Zarn_find_runcv(U32 *db_seqp);
char *Zarn_pv_display(SV *dsv, const char *pv, STRLEN cur, STRLEN len, STRLEN pvlim);
UV Zarn_do_vecget(SV *sv, I32 offset, I32 size);
void Zarn_do_vecset(SV *sv);
GV *Zarn_gv_fetchmethod_autoload(HV *stash, const char *name, I32 autoload);
const char *Zarn_custom_op_desc(const OP *o);

ZN_END_EXTERN_C

#endif /* ZARN_VARS_NEIGHBOURS_H */

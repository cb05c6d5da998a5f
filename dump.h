/* dump.h: value dumps for people, and the escaped display forms of
 * strings used by dumps, traces and messages.
 */
#ifndef ZARN_DUMP_H
#define ZARN_DUMP_H

#include <stdarg.h>

ZN_START_EXTERN_C

/* flags of Zarn_pv_escape and Zarn_pv_pretty */
#define PV_ESCAPE_QUOTE      0x0001
#define PV_PRETTY_ELLIPSES   0x0002
#define PV_PRETTY_LTGT       0x0004
#define PV_ESCAPE_FIRSTCHAR  0x0008
#define PV_ESCAPE_UNI        0x0100
#define PV_ESCAPE_UNI_DETECT 0x0200
#define PV_ESCAPE_ALL        0x1000
#define PV_ESCAPE_NOBACKSLASH 0x2000
#define PV_ESCAPE_NOCLEAR    0x4000
#define PV_ESCAPE_RE         0x8000
#define PV_PRETTY_QUOTE      PV_ESCAPE_QUOTE
#define PV_PRETTY_NOCLEAR    PV_ESCAPE_NOCLEAR
#define PV_PRETTY_DUMP       (PV_PRETTY_ELLIPSES | PV_PRETTY_QUOTE)
#define PV_PRETTY_REGPROP    (PV_PRETTY_ELLIPSES | PV_PRETTY_LTGT | PV_ESCAPE_RE)

/* spaces per dump level */
extern U16 ZN_dumpindent;

void Zarn_dump_indent(I32 level, ZarnIO *file, const char *pat, ...);
void Zarn_dump_vindent(I32 level, ZarnIO *file, const char *pat, va_list args);

char *Zarn_pv_escape(SV *dsv, const char *str, STRLEN count, STRLEN max,
                     STRLEN *escaped, U32 flags);
char *Zarn_pv_pretty(SV *dsv, const char *str, STRLEN count, STRLEN max,
                     const char *start_color, const char *end_color, U32 flags);
char *Zarn_pv_display(SV *dsv, const char *pv, STRLEN cur, STRLEN len, STRLEN pvlim);

void Zarn_do_sv_dump(I32 level, ZarnIO *file, SV *sv, I32 nest, I32 maxnest,
                     bool dumpops, STRLEN pvlim);
void Zarn_sv_dump(SV *sv);
void Zarn_do_magic_dump(I32 level, ZarnIO *file, const MAGIC *mg, I32 nest,
                        I32 maxnest, bool dumpops, STRLEN pvlim);
void Zarn_magic_dump(const MAGIC *mg);
void Zarn_do_hv_dump(I32 level, ZarnIO *file, const char *name, HV *sv);
void Zarn_do_gv_dump(I32 level, ZarnIO *file, const char *name, GV *sv);
void Zarn_do_gvgv_dump(I32 level, ZarnIO *file, const char *name, GV *sv);
void Zarn_gv_dump(GV *gv);
/* Zarn_sv_peek is declared with the scalar functions in sv.h */

/* ---- provided by another area (op-tree dumps) ---- */
void Zarn_do_op_dump(I32 level, ZarnIO *file, const OP *o);
/* an op's dump sequence number, 0 for none */
IV Zarn_op_sequence_num(const OP *o);

/* op-tree dumps and the tracing run loop */
void Zarn_op_dump(const OP *o);
int Zarn_runops_debug(void);
/* the -D flags */
extern U32 ZN_debug;

ZN_END_EXTERN_C

#endif /* ZARN_DUMP_H */

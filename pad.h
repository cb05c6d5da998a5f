/* pad.h: lexical pads, pad names and closures.
 *
 * A code value's pad list is an array (not REAL) whose element 0 is the
 * name array and element n the pad of recursion depth n.  Name i names
 * slot i of every pad.  A name is a PVNV (PVMG when it carries a class or
 * an our-package) whose NV slot holds the visibility range of statement
 * sequence numbers, or, for a captured (FAKE) name, the parent's slot and
 * the capture flags.
 */
#ifndef ZARN_PAD_H
#define ZARN_PAD_H

ZN_START_EXTERN_C

#ifndef NOT_IN_PAD
#  define NOT_IN_PAD ((PADOFFSET) - 1)
#endif
#define PAD_NOT_FOUND   ((PADOFFSET)0xffffffff)
#define PAD_SEQ_OPEN    0x7fffffffU

/* Zarn_pad_new */
#define PADNEW_CLONE    1
#define PADNEW_SAVE     2
#define PADNEW_SAVESUB  4
/* Zarn_pad_add_name */
#define PADADD_OUR          1
#define PADADD_STATE        2
#define PADADD_NODUPCHECK   4
/* Zarn_pad_tidy */
typedef enum { PADTIDY_SUB = 0, PADTIDY_SUBCLONE = 1, PADTIDY_FORMAT = 2 } padtidy_type;

/* capture flags of a FAKE name */
#define PAD_FAKELEX_ANON    1
#define PAD_FAKELEX_MULTI   2

#define COP_SEQ_RANGE_LOW(sv)   (((XPVNV *)SvANY(sv))->xnv_u.xpad_cop_seq.xlow)
#define COP_SEQ_RANGE_HIGH(sv)  (((XPVNV *)SvANY(sv))->xnv_u.xpad_cop_seq.xhigh)
#define PARENT_PAD_INDEX(sv)    COP_SEQ_RANGE_LOW(sv)
#define PARENT_FAKELEX_FLAGS(sv) COP_SEQ_RANGE_HIGH(sv)

#define SvPAD_TYPED(sv) ((SvFLAGS(sv) & (SVpad_NAME | SVpad_TYPED)) == (SVpad_NAME | SVpad_TYPED))
#define SvPAD_OUR(sv)   ((SvFLAGS(sv) & (SVpad_NAME | SVpad_OUR)) == (SVpad_NAME | SVpad_OUR))
#define SvPAD_STATE(sv) ((SvFLAGS(sv) & (SVpad_NAME | SVpad_STATE)) == (SVpad_NAME | SVpad_STATE))
#define SvPAD_TYPED_on(sv) (SvFLAGS(sv) |= SVpad_NAME | SVpad_TYPED)
#define SvPAD_OUR_on(sv)   (SvFLAGS(sv) |= SVpad_NAME | SVpad_OUR)
#define SvPAD_STATE_on(sv) (SvFLAGS(sv) |= SVpad_NAME | SVpad_STATE)
#define PadnameOURSTASH(sv) SvOURSTASH(sv)

#define PadlistNAMES(pl)    ((AV *)AvARRAY(pl)[0])
#define PAD_SV(po)          (ZN_curpad[po])
#define PAD_SVl(po)         (ZN_curpad[po])
#define PAD_COMPNAME_SV(po) (AvARRAY(ZN_comppad_name)[po])

/* compile-time pad state */
extern CV *ZN_compcv;
extern AV *ZN_comppad_name;
extern I32 ZN_comppad_name_fill;
extern I32 ZN_comppad_name_floor;
extern I32 ZN_padix;
extern I32 ZN_padix_floor;
extern I32 ZN_min_intro_pending;
extern I32 ZN_max_intro_pending;
extern U32 ZN_cop_seqmax;
extern bool ZN_pad_reset_pending;
extern bool ZN_cv_has_eval;

PADLIST *Zarn_pad_new(int flags);
void Zarn_pad_undef(CV *cv);
PADOFFSET Zarn_pad_add_name(const char *name, STRLEN len, U32 flags, HV *typestash, HV *ourstash);
PADOFFSET Zarn_pad_alloc(I32 optype, U32 tmptype);
PADOFFSET Zarn_pad_add_anon(SV *sv, I32 op_type);
PADOFFSET Zarn_pad_findmy(const char *name, STRLEN len, U32 flags);
PADOFFSET Zarn_find_rundefsvoffset(void);
void Zarn_pad_block_start(int full);
U32 Zarn_intro_my(void);
void Zarn_pad_leavemy(void);
void Zarn_pad_swipe(PADOFFSET po, bool refadjust);
void Zarn_pad_free(PADOFFSET po);
void Zarn_pad_tidy(padtidy_type type);
CV *Zarn_cv_clone(CV *proto);
void Zarn_pad_fixup_inner_anons(PADLIST *padlist, CV *old_cv, CV *new_cv);
void Zarn_pad_push(PADLIST *padlist, int depth);
HV *Zarn_pad_compname_type(PADOFFSET po);
void Zarn_do_dump_pad(I32 level, ZarnIO *file, PADLIST *padlist, int full);

ZN_END_EXTERN_C

#endif /* ZARN_PAD_H */

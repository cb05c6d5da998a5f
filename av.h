/* av.h: arrays.
 *
 * The array body and its flags are in sv.h.  ARRAY is element 0, ALLOC
 * the start of the slot block (the slots between them were given up by
 * shift), FILL the last index and MAX the last slot available from ARRAY.
 */
#ifndef ZARN_AV_H
#define ZARN_AV_H

ZN_START_EXTERN_C

/* visible last index: a magical array asks its magic */
#define AvFILL(av) (SvRMAGICAL((const SV *)(av)) ? Zarn_mg_size(MUTABLE_SV(av)) : AvFILLp(av))

AV *Zarn_newAV(void);
void Zarn_av_extend(AV *av, I32 key);
SV **Zarn_av_fetch(AV *av, I32 key, I32 lval);
SV **Zarn_av_store(AV *av, I32 key, SV *val);
AV *Zarn_av_make(I32 size, SV **strp);
void Zarn_av_clear(AV *av);
void Zarn_av_undef(AV *av);
void Zarn_av_push(AV *av, SV *val);
SV *Zarn_av_pop(AV *av);
SV *Zarn_av_shift(AV *av);
void Zarn_av_unshift(AV *av, I32 num);
I32 Zarn_av_len(AV *av);
void Zarn_av_fill(AV *av, I32 fill);
SV *Zarn_av_delete(AV *av, I32 key, I32 flags);
bool Zarn_av_exists(AV *av, I32 key);
void Zarn_av_reify(AV *av);
void Zarn_av_create_and_push(AV **avp, SV *val);
SV **Zarn_av_create_and_unshift_one(AV **avp, SV *val);
SV **Zarn_av_arylen_p(AV *av);
IV *Zarn_av_iter_p(AV *av);

ZN_END_EXTERN_C

#endif /* ZARN_AV_H */

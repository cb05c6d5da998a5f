/* av_isa.h: releasing an @ISA array whose elements point back at it. */
#ifndef ZARN_AV_ISA_H
#define ZARN_AV_ISA_H

ZN_START_EXTERN_C
void Zarn_av_release_isa(AV *av);
ZN_END_EXTERN_C

#endif

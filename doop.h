/* doop.h: the string services shared by the string ops and other areas:
 * join, sprintf, chop and chomp, vec fields and transliteration, and the
 * statement hints the string ops read.
 */
#ifndef ZARN_DOOP_H
#define ZARN_DOOP_H

ZN_START_EXTERN_C

#ifndef HINT_LOCALE
#  define HINT_LOCALE       0x00000004
#endif
#ifndef HINT_BYTES
#  define HINT_BYTES        0x00000008
#endif
#ifndef HINT_UNI_8_BIT
#  define HINT_UNI_8_BIT    0x00000800
#endif

#define ZN_CURHINTS         (ZN_curcop ? CopHINTS_get(ZN_curcop) : 0)
#ifndef IN_BYTES
#  define IN_BYTES          ((ZN_CURHINTS & HINT_BYTES) != 0)
#endif
#ifndef IN_LOCALE_RUNTIME
#  define IN_LOCALE_RUNTIME ((ZN_CURHINTS & HINT_LOCALE) != 0)
#endif
#ifndef IN_UNI_8_BIT
#  define IN_UNI_8_BIT      ((ZN_CURHINTS & HINT_UNI_8_BIT) != 0)
#endif
/* a string read as characters */
#ifndef DO_UTF8
#  define DO_UTF8(sv)       (SvUTF8(sv) && !IN_BYTES)
#endif
/* SvIV reads its argument more than once */
static inline IV S_pop_iv(SV *sv)
{
    return SvIV(sv);
}
#ifndef POPi
#  define POPi              S_pop_iv(POPs)
#endif

void Zarn_do_join(SV *sv, SV *delim, SV **mark, SV **sp);
void Zarn_do_sprintf(SV *sv, I32 len, SV **sarg);
void Zarn_do_chop(SV *astr, SV *sv);
I32 Zarn_do_chomp(SV *sv);
UV Zarn_do_vecget(SV *sv, I32 offset, I32 size);
void Zarn_do_vecset(SV *sv);
I32 Zarn_do_trans(SV *sv);

ZN_END_EXTERN_C

#endif /* ZARN_DOOP_H */

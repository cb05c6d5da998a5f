/* vutil.h: version objects -- parsing version text into a blessed hash of
 * integer parts, the decimal, dotted and string renderings, comparison,
 * and the native subs of the version class.
 */
#ifndef ZARN_VUTIL_H
#define ZARN_VUTIL_H

ZN_START_EXTERN_C

/* the largest part; also stands for an infinite part after an overflow */
#define VERSION_MAX 0x7FFFFFFF

const char *Zarn_prescan_version(const char *s, bool strict, const char **errstr,
                                 bool *sqv, int *ssaw_decimal, int *swidth, bool *salpha);
const char *Zarn_scan_version(const char *s, SV *rv, bool qv);
SV *Zarn_new_version(SV *ver);
SV *Zarn_upg_version(SV *ver, bool qv);
bool Zarn_vverify(SV *vs);
SV *Zarn_vnumify(SV *vs);
SV *Zarn_vnormal(SV *vs);
SV *Zarn_vstringify(SV *vs);
int Zarn_vcmp(SV *lhv, SV *rhv);

/* native subs; Zarn_boot_core_version registers them with the overloading
 * entries of the version class */
void XS_UNIVERSAL_VERSION(CV *cv);
void XS_version_new(CV *cv);
void XS_version_stringify(CV *cv);
void XS_version_numify(CV *cv);
void XS_version_normal(CV *cv);
void XS_version_vcmp(CV *cv);
void XS_version_boolean(CV *cv);
void XS_version_noop(CV *cv);
void XS_version_is_alpha(CV *cv);
void XS_version_is_qv(CV *cv);
void XS_version_qv(CV *cv);
void Zarn_boot_core_version(void);

ZN_END_EXTERN_C

#endif /* ZARN_VUTIL_H */

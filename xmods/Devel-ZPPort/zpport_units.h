/* zpport_units.h: what the three units of Devel::ZPPort call of each other. */
#ifndef ZPPORT_UNITS_H
#define ZPPORT_UNITS_H

ZN_START_EXTERN_C

U32 Zarn_zpport_get_signals_1(void);
U32 Zarn_zpport_get_signals_2(void);
U32 Zarn_zpport_get_signals_3(void);
void Zarn_zpport_newCONSTSUB_1(void);
void Zarn_zpport_newCONSTSUB_2(void);
void Zarn_zpport_newCONSTSUB_3(void);
int Zarn_zpport_no_dummy_parser_vars(int check);
int Zarn_zpport_dummy_parser_warning(void);
int Zarn_zpport_exception(int throw_e);

ZN_END_EXTERN_C

#endif

/* zarnio_stdbuf.cpp: the one place that knows the layout of the C
 * library's stream buffer (this library's read pointers). */
#include "zarn.h"

ZN_START_EXTERN_C

STDCHAR *ZarnIOStdio_buf_base(FILE *s) { return (STDCHAR *)s->_IO_buf_base; }
STDCHAR *ZarnIOStdio_buf_ptr(FILE *s) { return (STDCHAR *)s->_IO_read_ptr; }
SSize_t ZarnIOStdio_buf_cnt(FILE *s) { return (SSize_t)(s->_IO_read_end - s->_IO_read_ptr); }

ZN_END_EXTERN_C

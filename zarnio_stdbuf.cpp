/* zarnio_stdbuf.cpp: the one place that knows the layout of the C
 * library's stream buffer (this library's read pointers). */
#include "zarn.h"

ZN_START_EXTERN_C

STDCHAR *ZarnIOStdio_buf_base(FILE *s) { return (STDCHAR *)s->_IO_buf_base; }
STDCHAR *ZarnIOStdio_buf_ptr(FILE *s) { return (STDCHAR *)s->_IO_read_ptr; }
SSize_t ZarnIOStdio_buf_cnt(FILE *s) { return (SSize_t)(s->_IO_read_end - s->_IO_read_ptr); }

/* Steps back over the byte just read when it is ch.  Any other push back
 * would take the library's own backup area, which it does not keep sound
 * over a stream that was writing (it can free a buffer it never
 * allocated): the caller holds those bytes itself. */
int ZarnIOStdio_buf_unget(FILE *s, int ch)
{
    if (s->_IO_read_ptr > s->_IO_read_base && s->_IO_read_ptr <= s->_IO_read_end
        && (s->_IO_read_ptr[-1] & 0xFF) == ch)
        return ungetc(ch, s) == ch;
    return 0;
}

ZN_END_EXTERN_C

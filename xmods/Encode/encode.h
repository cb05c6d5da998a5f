/* encode.h: the compiled table format shared by Encode and the table
 * modules, the conversion engine's interface and the registration helper
 * each table module carries.
 */
#ifndef ZARN_ENCODE_H
#define ZARN_ENCODE_H

#include "config.h"

typedef struct encoding_page_entry encoding_page_entry;

/* One byte range of a page.  The output for input byte b starts at
 * output + (b - min_byte) * output_length.  The low 7 bits of
 * source_length count the bytes of the character still to read, this one
 * included (1 completes it, 0 means no mapping); 0x80 marks an
 * approximate mapping. */
struct encoding_page_entry {
    const U8 *output;
    const encoding_page_entry *next_page;
    U8 min_byte;
    U8 max_byte;
    U8 output_length;
    U8 source_length;
};

typedef struct {
    const encoding_page_entry *decode_page;
    const encoding_page_entry *encode_page;
    const U8 *replacement;
    I32 replacement_length;
    U8 min_char_bytes;
    U8 max_char_bytes;
    const char *names[2];
} encoding_record;

#define ENCODE_NOSPACE    1
#define ENCODE_PARTIAL    2
#define ENCODE_NOREP      3
#define ENCODE_FALLBACK   4
#define ENCODE_FOUND_TERM 5

#ifdef __cplusplus
extern "C" {
#endif
/* Walks the page graph from START over SRC.  *SLEN: bytes available on
 * entry, bytes consumed (to the last completed character) on return.
 * A null DST only counts the output into *DOUT. */
int do_encode(const encoding_page_entry *start, const U8 *src, STRLEN *slen,
              U8 *dst, STRLEN dlen, STRLEN *dout, int approx,
              const U8 *term, STRLEN tlen);
/* The same for a graph from internal text into bytes: the characters a
 * map answers for are converted without the walk. */
int do_encode_from_utf8(const encoding_page_entry *start, const U8 *src, STRLEN *slen,
                        U8 *dst, STRLEN dlen, STRLEN *dout, int approx,
                        const U8 *term, STRLEN tlen);
#ifdef __cplusplus
}
#endif

/* The four records built into Encode itself. */
extern const encoding_record ascii_encoding, ascii_ctrl_encoding,
    iso_8859_1_encoding, null_encoding;

#endif

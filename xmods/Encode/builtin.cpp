/* builtin.cpp: the four encodings Encode carries itself.  Their output
 * bytes share one table: the two-byte UTF-8 forms of U+0080..U+00FF, then
 * the byte values 0x00..0xFF.
 */
#include "encode.h"

#define U2(b) (U8)(0xC0 | ((b) >> 6)), (U8)(0x80 | ((b) & 0x3F))
#define U2x4(b) U2(b), U2((b) + 1), U2((b) + 2), U2((b) + 3)
#define U2x16(b) U2x4(b), U2x4((b) + 4), U2x4((b) + 8), U2x4((b) + 12)
#define B4(b) (U8)(b), (U8)((b) + 1), (U8)((b) + 2), (U8)((b) + 3)
#define B16(b) B4(b), B4((b) + 4), B4((b) + 8), B4((b) + 12)

static const U8 enctable[512] = {
    U2x16(0x80), U2x16(0x90), U2x16(0xA0), U2x16(0xB0),
    U2x16(0xC0), U2x16(0xD0), U2x16(0xE0), U2x16(0xF0),
    B16(0x00), B16(0x10), B16(0x20), B16(0x30), B16(0x40), B16(0x50), B16(0x60), B16(0x70),
    B16(0x80), B16(0x90), B16(0xA0), B16(0xB0), B16(0xC0), B16(0xD0), B16(0xE0), B16(0xF0),
};
#define BYTES (enctable + 256)

static const U8 qmark[] = "?";

/* ascii serves both directions: 0x00..0x7F are the same in UTF-8 */
static const encoding_page_entry ascii_page[] = {
    { BYTES, ascii_page, 0x00, 0x7F, 1, 1 },
    { 0, ascii_page, 0x80, 0xFF, 0, 0 },
};

static const encoding_page_entry ascii_ctrl_page[] = {
    { BYTES, ascii_ctrl_page, 0x00, 0x1F, 1, 1 },
    { 0, ascii_ctrl_page, 0x20, 0xFF, 0, 0 },
};

static const encoding_page_entry latin1_decode[] = {
    { BYTES, latin1_decode, 0x00, 0x7F, 1, 1 },
    { enctable, latin1_decode, 0x80, 0xFF, 2, 1 },
};

extern const encoding_page_entry latin1_encode[];
static const encoding_page_entry latin1_c2[] = {
    { BYTES + 0x80, latin1_encode, 0x80, 0xBF, 1, 1 },
    { 0, latin1_encode, 0xC0, 0xFF, 0, 0 },
};
static const encoding_page_entry latin1_c3[] = {
    { BYTES + 0xC0, latin1_encode, 0x80, 0xBF, 1, 1 },
    { 0, latin1_encode, 0xC0, 0xFF, 0, 0 },
};
/* 0x80..0xC1 lie in the gap before the C2 entry: unmapped */
const encoding_page_entry latin1_encode[] = {
    { BYTES, latin1_encode, 0x00, 0x7F, 1, 1 },
    { 0, latin1_c2, 0xC2, 0xC2, 0, 2 },
    { 0, latin1_c3, 0xC3, 0xC3, 0, 2 },
    { 0, latin1_encode, 0xC4, 0xFF, 0, 0 },
};

/* 0x00 lies below the only entry */
static const encoding_page_entry null_page[] = {
    { 0, null_page, 0x01, 0xFF, 0, 0 },
};

const encoding_record ascii_encoding = {
    ascii_page, ascii_page, qmark, 1, 1, 1, { "ascii", 0 } };
const encoding_record ascii_ctrl_encoding = {
    ascii_ctrl_page, ascii_ctrl_page, qmark, 1, 1, 1, { "ascii-ctrl", 0 } };
const encoding_record iso_8859_1_encoding = {
    latin1_decode, latin1_encode, qmark, 1, 1, 1, { "iso-8859-1", 0 } };
const encoding_record null_encoding = {
    null_page, null_page, qmark, 1, 1, 1, { "null", 0 } };

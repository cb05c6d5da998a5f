// Entity decoding of random text, as bytes and as UTF-8: never a crash,
// and the UTF-8 result is the byte result's characters.
#include <stdint.h>
#include <string.h>

#include "../unit/test_foundation_support.h"
#include "HTML-Parser-3.68/hparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static HV *table;
    if (!table) {
        zn_boot();
        table = Zarn_newHV();
        // The replacements cover different size changes: "&amp;" shrinks to one byte, while "long"
        // grows to 30. "euro" brings a character above 0xFF into a byte string.
        Zarn_hv_store(table, "amp", 3, newSVpvs("&"), 0);
        Zarn_hv_store(table, "lt", 2, newSVpvs("<"), 0);
        Zarn_hv_store(table, "copy", 4, newSVpvs("\xA9"), 0);
        Zarn_hv_store(table, "semi;", 5, newSVpvs(";;"), 0);
        Zarn_hv_store(table, "long", 4, newSVpvs("a much longer replacement text"), 0);
        SV *euro = newSVpvs("\xE2\x82\xAC");
        SvUTF8_on(euro);
        Zarn_hv_store(table, "euro", 4, euro, 0);
    }
    if (size < 1)
        return 0;
    const bool expand = data[0] & 1;
    HV *const t = data[0] & 2 ? table : NULL;
    SV *bytes = Zarn_newSVpvn((const char *)data + 1, size - 1);
    SV *utf8 = Zarn_newSVpvn((const char *)data + 1, size - 1);
    // Upgrading keeps the characters but stores bytes from 0x80 up as two, so both strings start
    // out equal.
    Zarn_sv_utf8_upgrade(utf8);
    decode_entities(bytes, t, expand);
    decode_entities(utf8, t, expand);
    // Decoding changes the length in place, so the terminating NUL must have moved with it.
    if (SvCUR(bytes) > 0 && SvPVX(bytes)[SvCUR(bytes)] != '\0')
        __builtin_trap();
    // The comparison is by character, whatever the two encodings.
    if (!Zarn_sv_eq(bytes, utf8))
        __builtin_trap();
    SvREFCNT_dec(bytes);
    SvREFCNT_dec(utf8);
    return 0;
}

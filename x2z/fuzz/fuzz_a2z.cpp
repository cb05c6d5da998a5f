// libFuzzer target: any bytes as an awk script must end in a translation
// or a message, never a crash.  Fatal errors come back here instead of
// ending the process.
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "a2z.h"

static sigjmp_buf S_bail;

extern "C" void a2z_fuzz_bail(void)
{
    siglongjmp(S_bail, 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    char *copy = (char *)malloc(size);
    memcpy(copy, data, size);

    a2z_reset();
    /* The free list keeps every buffer it ever held; across millions of
     * runs that alone fills memory. */
    while (freestrroot) {
        StrRec *next = freestrroot->next_free;
        safefree(freestrroot->text);
        safefree(freestrroot);
        freestrroot = next;
    }
    filename = savestr("fuzz.awk");
    symtab = hnew();
    curarghash = hnew();
    rsfp = fmemopen(copy, size, "r");
    if (rsfp && sigsetjmp(S_bail, 0) == 0) {
        /* A field number in the millions makes the generator list that
         * many field variables: correct but minutes of work, which only
         * hides other findings. */
        if (yyparse() == 0 && maxfld <= 4096) {
            int numeric;
            prewalk(0, 0, root, &numeric);
            StrRec *prog = walk(0, 0, root, &numeric, 0);
            StrRec *out = str_make("#!zarn\n");
            if (do_opens && opens) {
                str_scat(out, opens);
                str_cat(out, "\n");
            }
            str_scat(out, prog);
            fixup(out);
            putlines(out);
            str_free(prog);
            str_free(out);
        }
    }
    if (rsfp)
        fclose(rsfp);
    rsfp = 0;
    free(copy);
    return 0;
}

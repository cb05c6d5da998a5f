/* util_fbm.cpp: the Boyer-Moore-Horspool preparation and search used for
 * constant strings, and the search over a string prepared by study.
 *
 * A compiled string keeps its skip table in its own buffer, right after
 * the string's NUL, so compiling costs no separate allocation.
 */
#include "zarn.h"

/* Ranks of byte values, the lower the rarer in typical text. */
const unsigned char ZN_freq[256] = {
      1,   2,  84, 151, 154, 155, 156, 157, 165, 246, 250,   3, 158,   7,  18,  29,
     40,  51,  62,  73,  85,  96, 107, 118, 129, 140, 147, 148, 149, 150, 152, 153,
    255, 182, 224, 205, 174, 176, 180, 217, 233, 232, 236, 187, 235, 228, 234, 226,
    222, 219, 211, 195, 188, 193, 185, 184, 191, 183, 201, 229, 181, 220, 194, 162,
    163, 208, 186, 202, 200, 218, 198, 179, 178, 214, 166, 170, 207, 199, 209, 206,
    204, 160, 212, 216, 215, 192, 175, 173, 243, 172, 161, 190, 203, 189, 164, 230,
    167, 248, 227, 244, 242, 255, 241, 231, 240, 253, 169, 210, 245, 237, 249, 247,
    239, 168, 252, 251, 254, 238, 223, 221, 213, 225, 177, 197, 171, 196, 159,   4,
      5,   6,   8,   9,  10,  11,  12,  13,  14,  15,  16,  17,  19,  20,  21,  22,
     23,  24,  25,  26,  27,  28,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,
     41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  52,  53,  54,  55,  56,  57,
     58,  59,  60,  61,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  74,  75,
     76,  77,  78,  79,  80,  81,  82,  83,  86,  87,  88,  89,  90,  91,  92,  93,
     94,  95,  97,  98,  99, 100, 101, 102, 103, 104, 105, 106, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128,
    130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 141, 142, 143, 144, 145, 146,};

#define FBM_TAIL_BITS 0x0F

// Prepares sv in place: the tail newline goes on first, because the length, the skip table and the
// rarest byte are all worked out with it included. With a tail flag "abc" is stored as "abc\n".
void Zarn_fbm_compile(SV *sv, U32 flags)
{
    const U8 *s;
    STRLEN len, i;
    U32 frequency = 256;
    U32 rarest = 0;
    MAGIC *mg = NULL;

    if (flags & FBM_TAIL_BITS) {
        if (SvUTF8(sv) && SvMAGICAL(sv))
            mg = Zarn_mg_find(sv, ZARN_MAGIC_utf8);
        Zarn_sv_catpvn_flags(sv, "\n", 1, SV_GMAGIC);
        /* the appended newline is one more character */
        if (mg && mg->mg_len >= 0)
            mg->mg_len++;
    }
    if (SvPOK(sv) && !SvTHINKFIRST(sv))
        s = (const U8 *)SvPVX(sv), len = SvCUR(sv);
    else
        s = (const U8 *)Zarn_sv_pvn_force_flags(sv, &len, SV_GMAGIC);
    // An empty string leaves without the valid flag or a table; Zarn_fbm_instr answers length zero
    // before it would look at either.
    if (len == 0)
        return;

    if (SvTYPE(sv) < SVt_PVGV)
        Zarn_sv_upgrade(sv, SVt_PVGV);
    SvFLAGS(sv) &= ~(SVf_IOK | SVp_IOK | SVf_NOK | SVp_NOK | SVf_IVisUV);
    SvFLAGS(sv) |= SVpbm_VALID;

    if (len > 2) {
        // Skips are stored in bytes, so they stop at 255. For a longer string just the last 255
        // bytes are entered, and a capped skip is shorter than it could be but never jumps over a
        // match.
        const U8 mlen = (U8)(len > 255 ? 255 : len);
        U8 *table;

        // Room for the string, its NUL and 256 table bytes. Growing may move the buffer, so s is
        // read again afterwards.
        Zarn_sv_grow(sv, len + 257);
        s = (const U8 *)SvPVX(sv);
        table = (U8 *)(SvPVX(sv) + len + 1);
        memset(table, mlen, 256);
        // Runs from the last byte backwards and keeps the first distance found, the one nearest
        // the end; mlen still marks a free slot, since i stays below it. "abcb" gives b 0, c 1, a
        // 3 and other bytes 4.
        for (i = 0; i < mlen; i++) {
            const U8 c = s[len - 1 - i];
            if (table[c] == mlen)
                table[c] = (U8)i;
        }
    } else {
        Zarn_sv_grow(sv, len + 1);
        s = (const U8 *)SvPVX(sv);
    }

    Zarn_sv_magic(sv, NULL, ZARN_MAGIC_bm, NULL, 0);

    // The strict comparison keeps the earliest of equally rare bytes. "the" has ranks 254, 240 and
    // 255, so BmRARE becomes 'h' and BmPREVIOUS its offset, 1.
    for (i = 0; i < len; i++) {
        if (ZN_freq[s[i]] < frequency) {
            rarest = (U32)i;
            frequency = ZN_freq[s[i]];
        }
    }
    BmFLAGS(sv) = (U8)flags;
    BmRARE(sv) = s[rarest];
    BmPREVIOUS(sv) = rarest;
    BmUSEFUL(sv) = 100;
    if (flags & FBM_TAIL_BITS)
        SvFLAGS(sv) |= SVpbm_TAIL;
}

// Returns the leftmost match in big up to bigend, or null. A tail string's newline may be missing
// at bigend; unless flags has bit 1, a tail string matches at the end alone.
char *Zarn_fbm_instr(unsigned char *big, unsigned char *bigend, SV *littlestr, U32 flags)
{
    STRLEN l;
    const U8 *little = (const U8 *)SvPV_const(littlestr, l);
    const STRLEN littlelen = l;
    const bool multiline = (flags & 1) != 0;
    const bool tail = SvTAIL(littlestr);
    const STRLEN n = (STRLEN)(bigend - big);

    // Too short for the whole text, but a tail text still fits without its newline: "abc\n" is
    // found in "abc". Past this test n is at least littlelen, which makes the reads at bigend[-1]
    // and bigend[-2] below valid.
    if (n < littlelen) {
        if (tail && n + 1 == littlelen && (littlelen == 1 || memEQ(big, little, n)))
            return (char *)big;
        return NULL;
    }

    if (littlelen <= 2) {
        if (littlelen == 1) {
            const U8 *s;
            if (tail && !multiline)
                return (char *)(bigend[-1] == '\n' ? bigend - 1 : bigend);
            s = (const U8 *)memchr(big, *little, n);
            if (s)
                return (char *)s;
            return tail ? (char *)bigend : NULL;
        }
        if (littlelen == 0)
            return (char *)big;

        {
            const U8 c1 = little[0], c2 = little[1];
            const U8 *s;
            if (tail && !multiline) {
                if (bigend[-2] == c1 && bigend[-1] == '\n')
                    return (char *)bigend - 2;
                if (bigend[-1] == c1)
                    return (char *)bigend - 1;
                return NULL;
            }
            /* probe every second position; each probe decides the pairs
             * starting just before it and at it */
            for (s = big + 1; s < bigend; s += 2) {
                if (*s == c2 && s[-1] == c1)
                    return (char *)s - 1;
                if (*s == c1 && s + 1 < bigend && s[1] == c2)
                    return (char *)s;
            }
            if (tail && bigend[-1] == c1)
                return (char *)bigend - 1;
            return NULL;
        }
    }

    // The form with the newline starts one byte earlier, so it is tried first to give the leftmost
    // match. For "abc\n" both "xabc\n" and "xabc" give offset 1.
    if (tail && !multiline) {
        const U8 *s = bigend - littlelen;
        if (bigend[-1] == '\n' && memEQ(s, little, littlelen - 1))
            return (char *)s;
        if (memEQ(s + 1, little, littlelen - 1))
            return (char *)s + 1;
        return NULL;
    }

    if (!SvVALID(littlestr))
        return Zarn_ninstr((char *)big, (char *)bigend, (const char *)little,
                           (const char *)little + littlelen);

    {
        const U8 *const table = little + littlelen + 1;
        const U8 *s = big + littlelen - 1;

        // s stands under the text's last byte, and a skip of 0 means that byte agrees. Looking for
        // "abcb" in "xxxabcb", s starts at 3 on 'a', skips 3 to the final 'b', then compares
        // backwards and returns offset 3.
        while (s < bigend) {
            const U8 skip = table[*s];
            if (skip) {
                s += skip;
                continue;
            }
            {
                STRLEN k = littlelen - 1;
                while (k && s[(I32)k - (I32)littlelen] == little[k - 1])
                    k--;
                if (!k)
                    return (char *)s - (littlelen - 1);
            }
            s++;
        }
        // The newline would fall on bigend itself. If s has jumped beyond bigend, a byte already
        // read has ruled that place out. "abc\n" in "xxabc" goes from 3 by a skip of 2 to bigend,
        // and offset 2 is returned.
        if (s == bigend && (BmFLAGS(littlestr) & FBM_TAIL_BITS)
            && memEQ(bigend - (littlelen - 1), little, littlelen - 1))
            return (char *)bigend - (littlelen - 1);
    }
    return NULL;
}

/* A tail text without its newline, ending where the search window does
 * (and starting inside it). */
static char *S_scream_tail(SV *bigstr, SV *littlestr, I32 start_shift, I32 end_shift)
{
    if (!SvTAIL(littlestr))
        return NULL;
    const I32 k = (I32)SvCUR(littlestr) - 1;
    // The text has to end where the window does: with 10 bytes, end_shift 0 and "abc\n", k is 3
    // and at is 7.
    const I32 at = (I32)SvCUR(bigstr) - end_shift - k;
    if (at < start_shift || at < 0)
        return NULL;
    char *const p = SvPVX(bigstr) + at;
    return k == 0 || memEQ(p, SvPVX(littlestr), k) ? p : NULL;
}

// Follows the chain of places where the text's rarest byte occurs and compares the text around
// each. *old_posp holds the rare byte's place, not the match's start; -1 begins a search, another
// value resumes after it. With last set the walk goes on to the final match.
char *Zarn_screaminstr(SV *bigstr, SV *littlestr, I32 start_shift, I32 end_shift,
                       I32 *old_posp, I32 last)
{
    const U8 *big;
    const U8 *little;
    const U8 *littleend;
    I32 pos, stop_pos;
    const I32 previous = (I32)BmPREVIOUS(littlestr);
    U8 first;
    bool found = false;

    little = (const U8 *)SvPVX(littlestr);
    littleend = little + SvCUR(littlestr);
    first = *little++;

    if (*old_posp == -1) {
        pos = ZN_screamfirst[BmRARE(littlestr)];
        if (pos < 0)
            goto cant_find;
    } else {
        pos = *old_posp;
        // ZN_screamnext holds distances, and a step that lands on 0 ends the chain. Place 0 itself
        // can come just from ZN_screamfirst.
        pos += ZN_screamnext[pos];
        if (pos == 0)
            goto cant_find;
    }

    big = (const U8 *)SvPVX(bigstr);
    // The first place too late for the rare byte. With 10 bytes, a text of 3, previous 1 and
    // end_shift 0 it is 9: a rare byte at 8 means a match from 7 to the end.
    stop_pos = (I32)SvCUR(bigstr) - end_shift - (I32)(littleend - little - previous);
    // Equality must go on, because a tail text without its newline needs one byte less and can
    // still fit.
    if (previous + start_shift > stop_pos)
        return NULL;
    while (pos < previous + start_shift) {
        pos += ZN_screamnext[pos];
        if (pos == 0)
            goto cant_find;
    }
    // From here big[pos] is where the match would start, while pos remains the rare byte's place.
    big -= previous;
    do {
        const U8 *s, *x;
        if (pos >= stop_pos)
            break;
        // In this loop continue goes to the condition, which takes the next step of the chain.
        if (big[pos] != first)
            continue;
        for (x = big + pos + 1, s = little; s < littleend; s++, x++)
            if (*s != *x)
                break;
        if (s == littleend) {
            *old_posp = pos;
            if (!last)
                return (char *)(big + pos);
            found = true;
        }
    } while ((pos += ZN_screamnext[pos]) != 0);
    if (last && found) {
        /* the text without its newline at the window's end comes later */
        char *const t = S_scream_tail(bigstr, littlestr, start_shift, end_shift);
        return t ? t : (char *)(big + *old_posp);
    }
    goto check_tail;

cant_find:
    // With no rare byte left, the shortened tail text can match only if the rare byte was the
    // final newline it drops.
    if (!(BmRARE(littlestr) == '\n' && BmPREVIOUS(littlestr) == SvCUR(littlestr) - 1))
        return NULL;
check_tail:
    return S_scream_tail(bigstr, littlestr, start_shift, end_shift);
}

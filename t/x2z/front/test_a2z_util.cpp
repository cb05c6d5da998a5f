// String values, hash table, text utilities and node store of a2z.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include "a2z.h"

// Pins down the support code of a2z from strings up to nodes: text and number conversion, hash
// growth, copying utilities and the layout of the node store. The tests call the library directly
// and compare exact values, so a change of hash function, growth threshold, cell layout or error
// text shows up here. Some of what they touch is global: the line counter and the node store are
// reset before use, and the free list of strings is observed through the records handed back.
TEST(StrRec, SetCatAndNumbers)
{
    StrRec *s = str_new(0);
    EXPECT_EQ(str_len(s), 0);               // never written
    EXPECT_STREQ(str_2ptr(s), "");
    str_set(s, "ab");
    str_cat(s, 0);                           // null text: untouched
    EXPECT_STREQ(str_2ptr(s), "ab");
    str_ncat(s, "cdef", 2);
    EXPECT_STREQ(s->text, "abcd");
    EXPECT_EQ(str_len(s), 4);

    // Storing a number drops the text; str_2ptr formats it on demand, which is why text_ok is
    // false until the next line asks.
    str_numset(s, 0.1);
    EXPECT_FALSE(s->text_ok);
    EXPECT_STREQ(str_2ptr(s), "0.10000000000000000555");
    // The widest "%.20g" text fits.
    str_numset(s, -1.2345678901234567e-308);
    EXPECT_STREQ(str_2ptr(s), "-1.2345678901234566707e-308");
    str_numset(s, 3);
    str_cat(s, "x");                         // the number's text comes first
    EXPECT_STREQ(s->text, "3x");
    EXPECT_FALSE(s->number_ok);

    StrRec *t = str_make("copy");
    str_sset(s, t);
    EXPECT_STREQ(s->text, "copy");
    // str_sset carries over the form the source holds: text before, the number 7 after this.
    str_numset(t, 7);
    str_sset(s, t);
    EXPECT_TRUE(s->number_ok);
    EXPECT_EQ(s->number, 7);
    str_sset(s, 0);
    EXPECT_STREQ(str_2ptr(s), "");
    str_scat(s, t);
    EXPECT_STREQ(s->text, "7");
    EXPECT_STREQ(str_2ptr(0), "");
    EXPECT_EQ(str_len(0), 0);

    // Long appends grow the buffer.
    StrRec *u = str_new(0);
    for (int i = 0; i < 1000; i++)
        str_cat(u, "0123456789");
    EXPECT_EQ(str_len(u), 10000);
    EXPECT_EQ(strlen(u->text), 10000u);
}

TEST(StrRec, FreeListReusesMostRecent)
{
    StrRec *a = str_make("a");
    StrRec *b = str_make("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    str_free(a);
    str_free(b);
    // Freeing null must not disturb the list, or the next str_new would not return b, the record
    // freed last.
    str_free(0);
    StrRec *c = str_new(0);
    EXPECT_EQ(c, b);
    EXPECT_EQ(str_len(c), 0);
    EXPECT_FALSE(c->text_ok);
    EXPECT_GE(c->capacity, 38);              // keeps its buffer
    // a is next on the list. Room for 100 characters and the final null makes at least 101 bytes.
    EXPECT_EQ(str_new(100), a);
    EXPECT_GE(a->capacity, 101);
}

TEST(StrRec, GetsJoinsBackslashNewline)
{
    // The length passed on leaves out the final null, so the text ends right after "last". A
    // backslash before a newline goes together with it.
    const char text[] = "a \\\nb\nlast";
    FILE *f = fmemopen((void *)text, sizeof text - 1, "r");
    StrRec *s = str_new(0);
    line = 0;
    EXPECT_STREQ(str_gets(s, f), "a b\n");
    EXPECT_EQ(line, 1);                      // the joined line counted
    EXPECT_STREQ(str_gets(s, f), "last");    // no final newline
    EXPECT_EQ(str_gets(s, f), nullptr);
    fclose(f);

    std::string big(5000, 'x');
    big += "\n";
    f = fmemopen((void *)big.data(), big.size(), "r");
    EXPECT_EQ(strlen(str_gets(s, f)), 5001u);
    fclose(f);
}

TEST(HashTab, StoreReplaceAndSplit)
{
    HashTab *t = hnew();
    EXPECT_EQ(t->mask, 7);
    // The result tells a new key (0) from a replaced value (1); a null table stores nothing and
    // gives 0.
    EXPECT_EQ(hstore(t, "k", str_make("1")), 0);
    EXPECT_EQ(hstore(t, "k", str_make("2")), 1);
    EXPECT_STREQ(str_2ptr(hfetch(t, "k")), "2");
    EXPECT_EQ(hfetch(t, "nope"), nullptr);
    EXPECT_EQ(hfetch(0, "k"), nullptr);
    EXPECT_EQ(hstore(0, "k", 0), 0);

    // Fill distinct buckets one at a time: four of eight (50 %) keep the
    // table, the fifth (62 %) splits it to sixteen.
    HashTab *h = hnew();
    char key[16];
    int filled = 0;
    for (int i = 0; filled < 5 && i < 1000; i++) {
        snprintf(key, sizeof key, "key%d", i);
        int before = h->used;
        int mask = h->mask;
        if (h->array[hashkey(key) & mask])
            continue;                        // would not fill a new bucket
        hstore(h, key, str_make(key));
        filled++;
        // used counts buckets, not keys. Filling an empty bucket raises it; where the store also
        // splits the table, the changed mask is accepted instead.
        EXPECT_EQ(h->used > before || h->mask != mask, true);
        EXPECT_EQ(h->mask, filled < 5 ? 7 : 15) << filled;
    }
    EXPECT_EQ(filled, 5);
    // Every entry is still found after the split, and used counts buckets.
    int nonempty = 0;
    for (int i = 0; i <= h->mask; i++) {
        for (HashEnt *e = h->array[i]; e; e = e->next) {
            // Each entry must sit where its stored hash points under the wider mask, or hfetch
            // would miss it.
            EXPECT_EQ((int)(e->hash & h->mask), i);
            EXPECT_STREQ(str_2ptr(hfetch(h, e->key)), e->key);
        }
        nonempty += h->array[i] != 0;
    }
    EXPECT_EQ(nonempty, h->used);

    // Many keys, and keys longer than the coefficient table.
    HashTab *m = hnew();
    for (int i = 0; i < 2000; i++) {
        // The keys share 200 leading characters, so only the digits at the end tell them apart.
        std::string k = std::string(200, 'p') + std::to_string(i);
        hstore(m, k.c_str(), str_make(k.c_str()));
    }
    for (int i = 0; i < 2000; i++) {
        std::string k = std::string(200, 'p') + std::to_string(i);
        ASSERT_NE(hfetch(m, k.c_str()), nullptr) << i;
        EXPECT_STREQ(str_2ptr(hfetch(m, k.c_str())), k.c_str());
    }
    EXPECT_NE(hashkey(std::string(130, 'a').c_str()), hashkey(std::string(129, 'a').c_str()));
}

TEST(HashTab, HashOfShortKeys)
{
    // h = (h + c * coeff[i]) * 5, signed bytes.
    EXPECT_EQ(hashkey(""), 0u);
    // 97 * 61 * 5 is 29585; a following "b" gives (29585 + 98 * 59) * 5 = 176835.
    EXPECT_EQ(hashkey("a"), 97u * 61 * 5);
    EXPECT_EQ(hashkey("ab"), (97u * 61 * 5 + 98u * 59) * 5);
    EXPECT_EQ(hashkey("\xff"), (unsigned)(-1 * 61 * 5));
}

TEST(Util, CopiesAndSearch)
{
    char buf[64];
    // An escaped delimiter loses its backslash, other escapes keep theirs. The result points at
    // the delimiter that stopped the copy, or at the final null.
    const char *end = cpytill(buf, "a\\:b\\\\c:rest", ':');
    EXPECT_STREQ(buf, "a:b\\\\c");
    EXPECT_STREQ(end, ":rest");
    end = cpytill(buf, "a\\nb", ':');
    EXPECT_STREQ(buf, "a\\nb");
    EXPECT_EQ(*end, '\0');

    // Unlike cpytill, cpy2 keeps the backslash of an escaped quote, and it puts one before "$".
    end = cpy2(buf, "x\\\"y$z\"tail", '"');
    EXPECT_STREQ(buf, "x\\\"y\\$z");
    EXPECT_STREQ(end, "\"tail");
    // A backslash at the very end must not carry the scan past the null.
    end = cpy2(buf, "ab\\", '"');
    EXPECT_STREQ(buf, "ab\\");
    EXPECT_EQ(*end, '\0');

    EXPECT_STREQ(instr("hello", "ll"), "llo");
    EXPECT_EQ(instr("hello", "z"), nullptr);
    EXPECT_EQ(instr("", ""), nullptr);
    EXPECT_STREQ(savestr("dup"), "dup");

    char *p = 0;
    int size = 0;
    growstr(&p, &size, 10);
    EXPECT_EQ(size, 10);
    // A smaller request leaves the size alone; the buffer does not shrink.
    growstr(&p, &size, 5);
    EXPECT_EQ(size, 10);
    growstr(&p, &size, 40);
    EXPECT_EQ(size, 40);
}

TEST(NodeStore, LayoutAndLimits)
{
    a2z_reset();
    int s = string("abc", 2);
    EXPECT_EQ(s, 1);
    // A header cell holds the type in its low byte and the operand count above it: one text cell
    // adds 1 * 256. Header at 1 and text at 2 put the next node at 3.
    EXPECT_EQ(ops[s].ival, STRING + 256);
    EXPECT_STREQ(OPSTR(s), "ab");
    int v = oper1(VAR, s);
    EXPECT_EQ(v, 3);
    int c = oper5(USERDEF, v, 0, 0, 0, v);
    EXPECT_EQ(OPTYPE(c), USERDEF);
    EXPECT_EQ(OPLEN(c), 5);
    EXPECT_EQ(OPER(c, 5), v);
    // One header and five operands take six cells.
    EXPECT_EQ(mop, c + 6);
    EXPECT_STREQ(opname[STAR], "STAR");
    EXPECT_STREQ(opname[0], "0");
    EXPECT_STREQ(opname[89], "89");

    // The exit happens in a child process, so the store of this process is unchanged by it.
    EXPECT_EXIT(oper0(256), ::testing::ExitedWithCode(1), "^type > 255 \\(256\\)\n$");
    // The last free cell is 49,999; the check comes before any write.
    mop = OPSMAX - 3;
    oper1(VAR, 0);
    EXPECT_EQ(mop, OPSMAX - 1);
    EXPECT_EXIT(oper0(NEWLINE), ::testing::ExitedWithCode(1),
                "^Recompile a2z with larger OPSMAX\n$");
    EXPECT_EXIT(string("x", 0), ::testing::ExitedWithCode(1), "larger OPSMAX");
    // Puts the store back to its first free cell, so that a later test in this process does not
    // find it full.
    mop = 1;
}

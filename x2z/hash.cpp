/* Chained hash table for the translator's symbol tables. */
#include "a2z.h"

extern "C" {

// Maps strings to StrRec values in chained buckets that hstore fills and hfetch only reads. hstore
// calls hsplit to double the table when too many buckets are in use. The bucket count stays a
// power of two, so masking the hash kept in each entry picks its bucket without hashing the key
// again.
static const int coeff[16] = {
    61, 59, 53, 47, 43, 41, 37, 31, 29, 23, 17, 13, 11, 7, 3, 1
};

/* The coefficient table repeats every 16 bytes, so taking the index modulo
 * its period gives the same hash for the first 128 bytes and lets longer
 * keys hash all their bytes. */
unsigned int hashkey(const char *key)
{
    unsigned int h = 0;
    for (int i = 0; key[i]; i++) {
        int c = (signed char)key[i];
        // Unsigned arithmetic makes overflow wrap. The key "a" gives 97 * 61 * 5 = 29585, which is
        // bucket 1 under the first mask of 7.
        h = (h + (unsigned int)c * (unsigned int)coeff[i & 15]) * 5u;
    }
    return h;
}

HashTab *hnew(void)
{
    HashTab *t = (HashTab *)safemalloc(sizeof(HashTab));
    t->array = (HashEnt **)safemalloc(8 * sizeof(HashEnt *));
    memset(t->array, 0, 8 * sizeof(HashEnt *));
    t->mask = 7;
    t->used = 0;
    return t;
}

StrRec *hfetch(HashTab *t, const char *key)
{
    if (!t || !key)
        return 0;
    unsigned int h = hashkey(key);
    for (HashEnt *e = t->array[h & t->mask]; e; e = e->next)
        if (e->hash == h && strcmp(e->key, key) == 0)
            return e->value;
    return 0;
}

static void S_freeval(StrRec *v)
{
    if (!v)
        return;
    if (v->text)
        safefree(v->text);
    safefree(v);
}

void hsplit(HashTab *t)
{
    int oldsize = t->mask + 1;
    int newsize = oldsize * 2;

    t->array = (HashEnt **)saferealloc(t->array, newsize * sizeof(HashEnt *));
    memset(t->array + oldsize, 0, oldsize * sizeof(HashEnt *));
    t->mask = newsize - 1;
    for (int i = 0; i < oldsize; i++) {
        HashEnt **link = &t->array[i];
        int had = *link != 0;
        while (*link) {
            HashEnt *e = *link;
            // Doubling adds one mask bit, so an entry stays in i or moves to i + oldsize: going
            // from 8 to 16 buckets, hash 13 moves from 5 to 13.
            if ((int)(e->hash & t->mask) != i) {
                *link = e->next;
                HashEnt **dest = &t->array[i + oldsize];
                if (!*dest)
                    t->used++;
                e->next = *dest;
                *dest = e;
            } else
                link = &e->next;
        }
        if (had && !t->array[i])
            t->used--;
    }
}

// The table owns val once it is stored, and replacing a value frees the old one, so pointers
// fetched earlier for that key dangle. Returns 1 on replacement, 0 for a new key.
int hstore(HashTab *t, const char *key, StrRec *val)
{
    if (!t || !key)
        return 0;
    unsigned int h = hashkey(key);
    HashEnt **bucket = &t->array[h & t->mask];
    for (HashEnt *e = *bucket; e; e = e->next)
        if (e->hash == h && strcmp(e->key, key) == 0) {
            /* A value may be stored again under its own key. */
            if (e->value != val)
                S_freeval(e->value);
            e->value = val;
            return 1;
        }
    HashEnt *e = (HashEnt *)safemalloc(sizeof(HashEnt));
    e->key = savestr(key);
    e->value = val;
    e->hash = h;
    e->next = *bucket;
    if (!*bucket) {
        *bucket = e;
        t->used++;
        // used counts non-empty buckets, not entries: 5 of 8 gives 62 and splits, 4 gives 50 and
        // does not.
        if (t->used * 100 / (t->mask + 1) > 60)
            hsplit(t);
    } else
        *bucket = e;
    return 0;
}

}

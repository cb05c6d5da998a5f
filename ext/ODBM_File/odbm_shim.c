/* odbm_shim.c: see odbm_shim.h. */
#include <dbm.h>

#include "odbm_shim.h"

/* Passes each call to the dbm library, converting between the shim's pair and the library's datum
   without copying bytes. */
static datum to_datum(odbm_bytes b)
{
    datum d;
    d.dptr = b.ptr;
    d.dsize = b.len;
    return d;
}

static odbm_bytes from_datum(datum d)
{
    odbm_bytes b;
    b.ptr = d.dptr;
    /* A null pointer means no data, so the length is forced to 0 rather than trusting dsize. */
    b.len = d.dptr ? d.dsize : 0;
    return b;
}

int odbm_init(char *file)
{
    return dbminit(file);
}

int odbm_close(void)
{
    return dbmclose();
}

odbm_bytes odbm_fetch(odbm_bytes key)
{
    return from_datum(fetch(to_datum(key)));
}

int odbm_store(odbm_bytes key, odbm_bytes value)
{
    return store(to_datum(key), to_datum(value));
}

int odbm_delete(odbm_bytes key)
{
    return delete(to_datum(key));
}

odbm_bytes odbm_firstkey(void)
{
    return from_datum(firstkey());
}

odbm_bytes odbm_nextkey(odbm_bytes key)
{
    return from_datum(nextkey(to_datum(key)));
}

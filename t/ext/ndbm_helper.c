/* ndbm_helper: another program using the same ndbm library, for the
 * NDBM_File tests.
 *   ndbm_helper read NAME             prints key=value(length) per pair
 *   ndbm_helper write NAME KEY VALUE...   stores the pairs
 */
#include <fcntl.h>
#include <ndbm.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    if (strcmp(argv[1], "read") == 0) {
        DBM *db = dbm_open(argv[2], O_RDONLY, 0);
        if (!db) {
            perror(argv[2]);
            return 1;
        }
        for (datum k = dbm_firstkey(db); k.dptr; k = dbm_nextkey(db)) {
            datum v = dbm_fetch(db, k);
            printf("%.*s=%.*s(%d)\n", k.dsize, k.dptr, v.dptr ? v.dsize : 0, v.dptr ? v.dptr : "",
                   v.dptr ? v.dsize : -1);
        }
        dbm_close(db);
        return 0;
    }
    if (strcmp(argv[1], "write") == 0) {
        DBM *db = dbm_open(argv[2], O_RDWR | O_CREAT, 0644);
        if (!db) {
            perror(argv[2]);
            return 1;
        }
        for (int i = 3; i + 1 < argc; i += 2) {
            datum k = {argv[i], (int)strlen(argv[i])};
            datum v = {argv[i + 1], (int)strlen(argv[i + 1])};
            if (dbm_store(db, k, v, DBM_REPLACE) != 0)
                return 1;
        }
        dbm_close(db);
        return 0;
    }
    return 2;
}

// The sdbm library under random files and operation sequences.  The first
// byte chooses: damaged files (random .pag/.dir contents, where only a
// clean survival counts) or a fresh database, where every result is
// checked against an in-memory map.  Run with -close_fd_mask=2: the
// library's no-room message goes to descriptor 2.
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>

#include "../../ext/SDBM_File/sdbm/sdbm.h"

namespace {

// Runs store, fetch, delete, exists and whole iterations, decoded from the input, against an sdbm
// database. Each run first writes the .pag and .dir files and opens them; then one byte picks an
// operation, the next ones a key, and the result is compared with a std::map given the same
// changes. For damaged files those comparisons are skipped, though an iteration still has its key
// sizes and end flag checked. A fresh database is finally reopened read-only and compared again.
// The base path is shared by the writers, the opens and the exit cleanup, so the initializer must
// fill it first.
char base[64];

// Reading past the end gives 0 or a shorter string, so a short input still decodes.
struct Input {
    const uint8_t *p, *end;
    uint8_t byte() { return p < end ? *p++ : 0; }
    bool more() const { return p < end; }
    std::string bytes(size_t n)
    {
        std::string s;
        while (n-- && p < end)
            s += (char)*p++;
        return s;
    }
};

// The datum borrows the string's bytes, so the string must outlive its use. The length is carried
// along, so NUL bytes count.
sdbm_datum D(const std::string &s)
{
    sdbm_datum d;
    d.dptr = const_cast<char *>(s.data());
    d.dsize = (int)s.size();
    return d;
}

void write_file(const char *ext, const std::string &content)
{
    std::string path = std::string(base) + ext;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
}

// a key from a small alphabet, so that keys repeat and pages split
std::string make_key(Input &in)
{
    const uint8_t b = in.byte();
    std::string k;
    // The length is b % 6, from 0 to 5: b = 13 gives one character, b = 12 the empty key.
    for (int i = 0; i < b % 6; i++)
        k += (char)("ab\x80\xff\0z"[in.byte() % 6]);
    return k;
}

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "sdbm fuzz: %s\n", what);
        abort();
    }
}

void remove_files(void)
{
    std::string path = std::string(base) + ".pag";
    unlink(path.c_str());
    path = std::string(base) + ".dir";
    unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    snprintf(base, sizeof base, "/tmp/fuzz-sdbm-%d", (int)getpid());
    // Runs on a normal exit; abort() skips it, so a failed check leaves both files behind.
    atexit(remove_files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in{data, data + size};
    const bool damaged = in.byte() & 1;
    if (damaged) {
        // Up to 255 * 16 = 4080 bytes are asked for, fewer if the input ends first.
        const size_t pag = (size_t)in.byte() * 16;
        write_file(".pag", in.bytes(pag));
        const size_t dir = (size_t)in.byte() * 8;
        write_file(".dir", in.bytes(dir));
    }
    else {
        write_file(".pag", "");
        write_file(".dir", "");
    }
    sdbm_handle *db = sdbm_open(base, O_RDWR, 0);
    check(db != nullptr, "open");
    std::map<std::string, std::string> model;
    int steps = 0;
    while (in.more() && steps++ < 400) {
        const uint8_t op = in.byte();
        const std::string key = make_key(in);
        switch (op % 6) {
        case 0:
        case 1: {
            // op also sets the size and the mode: op = 24 stores (24 % 6 is 0), multiplies the
            // length by 5 and inserts rather than replaces.
            const size_t vlen = (size_t)in.byte() * (op & 8 ? 5 : 1);
            const std::string val(vlen, (char)op);
            const int flag = op & 16 ? DBM_INSERT : DBM_REPLACE;
            const int r = sdbm_store(db, D(key), D(val), flag);
            if (damaged)
                break;
            if (key.size() + val.size() > SDBM_PAIR_MAX) {
                check(r == -1 && errno == EINVAL, "oversized pair taken");
            }
            else if (r == 1) {
                check(flag == DBM_INSERT && model.count(key), "insert refused without a key");
            }
            else if (r == 0) {
                check(flag == DBM_REPLACE || !model.count(key), "insert over a key");
                model[key] = val;
            }
            else {
                // no room after the splits: the key may have lost its pair
                sdbm_datum v = sdbm_fetch(db, D(key));
                if (v.dptr)
                    model[key] = std::string(v.dptr, (size_t)v.dsize);
                else
                    model.erase(key);
                // Cleared so that the check after a later iteration sees a flag set by that
                // iteration, not one left from here.
                db->state_flags &= ~SDBM_IOERR;
            }
            break;
        }
        case 2: {
            const sdbm_datum v = sdbm_fetch(db, D(key));
            if (damaged)
                break;
            auto it = model.find(key);
            if (it == model.end())
                check(v.dptr == nullptr, "fetch of an absent key");
            else
                check(v.dptr && std::string(v.dptr, (size_t)v.dsize) == it->second, "fetch differs");
            break;
        }
        case 3: {
            const int r = sdbm_delete(db, D(key));
            if (damaged)
                break;
            // The erase inside the comparison is also what keeps the model in step with the
            // database.
            check((r == 0) == (model.erase(key) == 1), "delete differs");
            break;
        }
        case 4: {
            const int r = sdbm_exists(db, D(key));
            if (!damaged)
                check(r == (int)model.count(key), "exists differs");
            break;
        }
        case 5: {
            std::map<std::string, std::string> seen;
            int n = 0;
            for (sdbm_datum k = sdbm_firstkey(db); k.dptr && n < 100000; k = sdbm_nextkey(db), n++) {
                // Holds for damaged files too, and comes before the size is used to build a
                // string.
                check(k.dsize >= 0 && k.dsize <= SDBM_PAGE_SIZE, "key size");
                seen[std::string(k.dptr, (size_t)k.dsize)] = "";
            }
            check(db->state_flags & SDBM_IOERR, "iteration end without the flag");
            db->state_flags &= ~SDBM_IOERR;
            if (!damaged) {
                // Equal counts and every model key seen together mean that the two key sets are
                // the same.
                check(seen.size() == model.size(), "iteration count");
                for (auto &kv : model)
                    check(seen.count(kv.first), "iteration missed a key");
            }
            break;
        }
        }
    }
    // a fresh database reopened holds what the model holds
    if (!damaged) {
        // Closed first, so that the second handle has to read what reached the files.
        sdbm_close(db);
        db = sdbm_open(base, O_RDONLY, 0);
        check(db != nullptr, "reopen");
        for (auto &kv : model) {
            const sdbm_datum v = sdbm_fetch(db, D(kv.first));
            check(v.dptr && std::string(v.dptr, (size_t)v.dsize) == kv.second, "reopened fetch");
        }
    }
    sdbm_close(db);
    return 0;
}

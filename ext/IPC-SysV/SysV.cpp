/* SysV.cpp: IPC::SysV, the status objects of message queues, semaphore
 * sets and shared memory packed to and from the host's records by field
 * name, ftok, shmat/shmdt, and reading and writing attached memory. */
#include "zarn.h"
#include "proxy_constants.h"
#include "const-IPC__SysV.h"

#include <stddef.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>

ZN_START_EXTERN_C

static const char s_fmt_not_isa[] = "Method %s not called a %s object";
static const char s_bad_length[] = "Bad arg length for %s, length is %d, should be %d";
static const char s_pkg_msg[] = "IPC::Msg::stat";
static const char s_pkg_sem[] = "IPC::Semaphore::stat";
static const char s_pkg_shm[] = "IPC::SharedMem::stat";

/* one field of a record: its offset and width (4, or 2 unsigned) */
typedef struct { size_t off; int width; } Field;

#define F4(type, member) {offsetof(type, member), 4}
#define FSZ(type, member) {offsetof(type, member), (int)sizeof(((type *)0)->member)}

static const Field msg_fields[] = {
    FSZ(struct msqid_ds, msg_perm.uid), FSZ(struct msqid_ds, msg_perm.gid),
    FSZ(struct msqid_ds, msg_perm.cuid), FSZ(struct msqid_ds, msg_perm.cgid),
    FSZ(struct msqid_ds, msg_perm.mode), FSZ(struct msqid_ds, msg_qnum),
    FSZ(struct msqid_ds, msg_qbytes), FSZ(struct msqid_ds, msg_lspid),
    FSZ(struct msqid_ds, msg_lrpid), FSZ(struct msqid_ds, msg_stime),
    FSZ(struct msqid_ds, msg_rtime), FSZ(struct msqid_ds, msg_ctime),
};
static const Field sem_fields[] = {
    FSZ(struct semid_ds, sem_perm.uid), FSZ(struct semid_ds, sem_perm.gid),
    FSZ(struct semid_ds, sem_perm.cuid), FSZ(struct semid_ds, sem_perm.cgid),
    FSZ(struct semid_ds, sem_perm.mode), FSZ(struct semid_ds, sem_ctime),
    FSZ(struct semid_ds, sem_otime), FSZ(struct semid_ds, sem_nsems),
};
static const Field shm_fields[] = {
    FSZ(struct shmid_ds, shm_perm.uid), FSZ(struct shmid_ds, shm_perm.gid),
    FSZ(struct shmid_ds, shm_perm.cuid), FSZ(struct shmid_ds, shm_perm.cgid),
    FSZ(struct shmid_ds, shm_perm.mode), FSZ(struct shmid_ds, shm_segsz),
    FSZ(struct shmid_ds, shm_lpid), FSZ(struct shmid_ds, shm_cpid),
    FSZ(struct shmid_ds, shm_nattch), FSZ(struct shmid_ds, shm_atime),
    FSZ(struct shmid_ds, shm_dtime), FSZ(struct shmid_ds, shm_ctime),
};

typedef struct {
    const char *pkg;
    const Field *fields;
    int nfields;
    size_t size;
} RecordKind;

static const RecordKind kinds[] = {
    {s_pkg_msg, msg_fields, 12, sizeof(struct msqid_ds)},
    {s_pkg_sem, sem_fields, 8, sizeof(struct semid_ds)},
    {s_pkg_shm, shm_fields, 12, sizeof(struct shmid_ds)},
};

static AV *assert_sv_isa(SV *sv, const char *name, const char *method)
{
    if (!SvROK(sv) || SvTYPE(SvRV(sv)) != SVt_PVAV || !Zarn_sv_isa(sv, name))
        Zarn_croak(s_fmt_not_isa, method, name);
    return (AV *)SvRV(sv);
}

static void S_put(U8 *rec, const Field *f, IV v)
{
    switch (f->width) {
    case 1: { U8 x = (U8)v; memcpy(rec + f->off, &x, 1); break; }
    case 2: { U16 x = (U16)v; memcpy(rec + f->off, &x, 2); break; }
    case 8: { long long x = (long long)v; memcpy(rec + f->off, &x, 8); break; }
    default: { I32 x = (I32)v; memcpy(rec + f->off, &x, 4); break; }
    }
}

static IV S_get(const U8 *rec, const Field *f)
{
    switch (f->width) {
    case 1: return rec[f->off];
    case 2: { U16 x; memcpy(&x, rec + f->off, 2); return x; }
    case 8: { long long x; memcpy(&x, rec + f->off, 8); return (IV)x; }
    default: { I32 x; memcpy(&x, rec + f->off, 4); return x; }
    }
}

void XS_IPC__SysV_stat_pack(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "obj");
    dXSI32;
    const RecordKind *const k = &kinds[ix];
    AV *const av = assert_sv_isa(ST(0), k->pkg, "pack");
    U8 rec[sizeof(struct msqid_ds) + sizeof(struct shmid_ds)];
    memset(rec, 0, sizeof rec);
    for (int i = 0; i < k->nfields; i++) {
        SV **const svp = Zarn_av_fetch(av, i, 0);
        if (svp)
            S_put(rec, &k->fields[i], SvIV(*svp));
    }
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn((const char *)rec, k->size));
    XSRETURN(1);
}

void XS_IPC__SysV_stat_unpack(CV *cv)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "obj, ds");
    dXSI32;
    const RecordKind *const k = &kinds[ix];
    STRLEN len;
    const U8 *const data = (const U8 *)SvPV(ST(1), len);
    AV *const av = assert_sv_isa(ST(0), k->pkg, "unpack");
    if (len != k->size)
        Zarn_croak(s_bad_length, k->pkg, (int)len, (int)k->size);
    for (int i = 0; i < k->nfields; i++)
        Zarn_av_store(av, i, Zarn_newSViv(S_get(data, &k->fields[i])));
    XSRETURN(1);
}

static void *sv2addr(SV *sv)
{
    if (SvPOK(sv) && SvCUR(sv) == sizeof(void *)) {
        void *p;
        memcpy(&p, SvPVX(sv), sizeof p);
        return p;
    }
    Zarn_croak("invalid address value");
}

void XS_IPC__SysV_ftok(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "path, id = &ZN_sv_undef");
    const char *const path = SvPV_nolen(ST(0));
    SV *const id = items > 1 ? ST(1) : &ZN_sv_undef;
    int proj_id;
    if (!SvOK(id))
        proj_id = 1;
    else if (SvIOK(id))
        proj_id = (int)SvIVX(id);
    else if (SvPOK(id) && SvCUR(id) == 1)
        proj_id = (signed char)*SvPVX(id);
    else
        Zarn_croak("invalid project id");
    const key_t k = ftok(path, proj_id);
    ST(0) = k == (key_t)-1 ? &ZN_sv_undef : Zarn_sv_2mortal(Zarn_newSViv((IV)k));
    XSRETURN(1);
}

void XS_IPC__SysV_memread(CV *cv)
{
    dXSARGS;
    if (items != 4)
        Zarn_croak_xs_usage(cv, "addr, sv, pos, size");
    char *const base = (char *)sv2addr(ST(0));
    SV *const sv = ST(1);
    const IV pos = SvIV(ST(2)), size = SvIV(ST(3));
    /* a negative place or size copies nothing */
    if (pos < 0 || size < 0)
        XSRETURN_NO;
    if (!SvOK(sv))
        Zarn_sv_setpvn(sv, "", 0);
    STRLEN l;
    (void)SvPV_force(sv, l);
    char *const dst = SvGROW(sv, (STRLEN)size + 1);
    memcpy(dst, base + pos, (size_t)size);
    SvCUR_set(sv, (STRLEN)size);
    dst[size] = '\0';
    SvPOK_only(sv);
    SvSETMAGIC(sv);
    if (ZN_tainting)
        Zarn_sv_taint(sv);
    XSRETURN_YES;
}

void XS_IPC__SysV_memwrite(CV *cv)
{
    dXSARGS;
    if (items != 4)
        Zarn_croak_xs_usage(cv, "addr, sv, pos, size");
    char *const base = (char *)sv2addr(ST(0));
    STRLEN len;
    const char *const src = SvPV(ST(1), len);
    const IV pos = SvIV(ST(2)), size = SvIV(ST(3));
    if (pos < 0 || size < 0)
        XSRETURN_NO;
    const size_t n = (size_t)size < len ? (size_t)size : len;
    memcpy(base + pos, src, n);
    if (n < (size_t)size)
        memset(base + pos + n, 0, (size_t)size - n);
    XSRETURN_YES;
}

void XS_IPC__SysV_shmat(CV *cv)
{
    dXSARGS;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "id, addr, flag");
    const int id = (int)SvIV(ST(0));
    const void *const want = SvOK(ST(1)) ? sv2addr(ST(1)) : NULL;
    const int flag = (int)SvIV(ST(2));
    void *const a = shmat(id, want, flag);
    ST(0) = a == (void *)-1 ? &ZN_sv_undef
                            : Zarn_sv_2mortal(Zarn_newSVpvn((const char *)&a, sizeof a));
    XSRETURN(1);
}

void XS_IPC__SysV_shmdt(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "addr");
    const int r = shmdt(sv2addr(ST(0)));
    ST(0) = r == -1 ? &ZN_sv_undef : Zarn_sv_2mortal(Zarn_newSViv(r));
    XSRETURN(1);
}

void boot_IPC__SysV(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "SysV.cpp";
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "2.01", 4);
    Zarn_newXS_alias("IPC::Msg::stat::pack", XS_IPC__SysV_stat_pack, file, "$", 0);
    Zarn_newXS_alias("IPC::Msg::stat::unpack", XS_IPC__SysV_stat_unpack, file, "$$", 0);
    Zarn_newXS_alias("IPC::Semaphore::stat::pack", XS_IPC__SysV_stat_pack, file, "$", 1);
    Zarn_newXS_alias("IPC::Semaphore::stat::unpack", XS_IPC__SysV_stat_unpack, file, "$$", 1);
    Zarn_newXS_alias("IPC::SharedMem::stat::pack", XS_IPC__SysV_stat_pack, file, "$", 2);
    Zarn_newXS_alias("IPC::SharedMem::stat::unpack", XS_IPC__SysV_stat_unpack, file, "$$", 2);
    Zarn_newXS_flags("IPC::SysV::ftok", XS_IPC__SysV_ftok, file, "$;$", 0);
    Zarn_newXS_flags("IPC::SysV::memread", XS_IPC__SysV_memread, file, "$$$$", 0);
    Zarn_newXS_flags("IPC::SysV::memwrite", XS_IPC__SysV_memwrite, file, "$$$$", 0);
    Zarn_newXS_flags("IPC::SysV::shmat", XS_IPC__SysV_shmat, file, "$$$", 0);
    Zarn_newXS_flags("IPC::SysV::shmdt", XS_IPC__SysV_shmdt, file, "$", 0);
    zn_const_register_lookup("IPC::SysV::_constant", &IPC__SysV_const_lookup, file, "$");
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

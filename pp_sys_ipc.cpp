/* pp_sys_ipc.cpp: the System V message queue, semaphore and shared memory
 * operators and the engines behind them.  Records cross into the program
 * as byte strings in this platform's layout and sizes.
 */
#include "zarn.h"
#include <errno.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>

ZN_START_EXTERN_C

I32 Zarn_do_ipcget(I32 optype, SV **mark, SV **sp);
I32 Zarn_do_ipcctl(I32 optype, SV **mark, SV **sp);
I32 Zarn_do_msgsnd(SV **mark, SV **sp);
I32 Zarn_do_msgrcv(SV **mark, SV **sp);
I32 Zarn_do_semop(SV **mark, SV **sp);
I32 Zarn_do_shmio(I32 optype, SV **mark, SV **sp);

union S_semun {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};

static IV S_iv(SV *sv)
{
    return SvIV(sv);
}

/* ready a variable to receive LEN bytes: an undefined one becomes the
 * empty string first so that no warning arises */
static char *S_recv_buf(SV *sv, STRLEN len)
{
    if (!SvOK(sv))
        Zarn_sv_setpvn(sv, "", 0);
    STRLEN cur;
    (void)SvPV_force(sv, cur);
    SvPOK_only(sv);
    return SvGROW(sv, len + 1);
}

static void S_recv_done(SV *sv, STRLEN len, bool taint)
{
    SvCUR_set(sv, len);
    *SvEND(sv) = '\0';
    SvSETMAGIC(sv);
    if (taint && ZN_tainting)
        Zarn_sv_taint(sv);
}

static key_t S_key(SV *sv)
{
    const NV nv = SvNV(sv);
    return (key_t)(long long)nv;
}

I32 Zarn_do_ipcget(I32 optype, SV **mark, SV **sp)
{
    const key_t key = S_key(*++mark);
    SV *const nsv = optype == OP_MSGGET ? NULL : *++mark;
    const int flags = (int)S_iv(*++mark);
    errno = 0;
    switch (optype) {
    case OP_MSGGET:
        return msgget(key, flags);
    case OP_SEMGET:
        return semget(key, (int)S_iv(nsv), flags);
    case OP_SHMGET:
        return shmget(key, (size_t)SvUV(nsv), flags);
    default:
        Zarn_croak("panic: ipcget");
    }
}

I32 Zarn_do_ipcctl(I32 optype, SV **mark, SV **sp)
{
    const int id = (int)S_iv(*++mark);
    const int n = optype == OP_SEMCTL ? (int)S_iv(*++mark) : 0;
    const int cmd = (int)S_iv(*++mark);
    SV *const astr = *++mark;
    STRLEN infosize = 0;
    bool getinfo = cmd == IPC_STAT;

    switch (optype) {
    case OP_MSGCTL:
        if (cmd == IPC_STAT || cmd == IPC_SET)
            infosize = sizeof(struct msqid_ds);
        break;
    case OP_SHMCTL:
        if (cmd == IPC_STAT || cmd == IPC_SET)
            infosize = sizeof(struct shmid_ds);
        break;
    case OP_SEMCTL:
        if (cmd == IPC_STAT || cmd == IPC_SET)
            infosize = sizeof(struct semid_ds);
        else if (cmd == GETALL || cmd == SETALL) {
            struct semid_ds semds;
            union S_semun semun;
            semun.buf = &semds;
            getinfo = cmd == GETALL;
            errno = 0;
            if (semctl(id, 0, IPC_STAT, semun) == -1)
                return -1;
            infosize = (STRLEN)semds.sem_nsems * sizeof(unsigned short);
        }
        break;
    default:
        Zarn_croak("panic: ipcctl");
    }

    char *a;
    if (infosize) {
        if (getinfo)
            a = S_recv_buf(astr, infosize);
        else {
            /* only read by the call, so a constant will do */
            STRLEN len;
            a = (char *)SvPV_const(astr, len);
            if (len != infosize)
                Zarn_croak("Bad arg length for %s, is %lu, should be %ld",
                           ZN_op_desc[optype], (unsigned long)len, (long)infosize);
        }
    } else
        a = (char *)(intptr_t)S_iv(astr);

    errno = 0;
    I32 ret;
    switch (optype) {
    case OP_MSGCTL:
        ret = msgctl(id, cmd, (struct msqid_ds *)a);
        break;
    case OP_SHMCTL:
        ret = shmctl(id, cmd, (struct shmid_ds *)a);
        break;
    default: {
        /* the union travels by value; without a buffer it carries the
         * integer itself, which SETVAL reads */
        union S_semun semun;
        if (infosize)
            semun.buf = (struct semid_ds *)a;
        else
            semun.val = (int)(intptr_t)a;
        ret = semctl(id, n, cmd, semun);
        break;
    }
    }
    if (getinfo && infosize && ret >= 0)
        S_recv_done(astr, infosize, FALSE);
    return ret;
}

I32 Zarn_do_msgsnd(SV **mark, SV **sp)
{
    const int id = (int)S_iv(*++mark);
    SV *const mstr = *++mark;
    const int flags = (int)S_iv(*++mark);
    STRLEN len;
    const char *const mbuf = SvPV_const(mstr, len);
    if (len < sizeof(long))
        Zarn_croak("Arg too short for msgsnd");
    errno = 0;
    return msgsnd(id, mbuf, len - sizeof(long), flags);
}

I32 Zarn_do_msgrcv(SV **mark, SV **sp)
{
    const int id = (int)S_iv(*++mark);
    SV *const mstr = *++mark;
    const IV msize = S_iv(*++mark);
    const long mtype = (long)S_iv(*++mark);
    const int flags = (int)S_iv(*++mark);
    if (msize < 0) {
        errno = EINVAL;
        return -1;
    }
    char *const mbuf = S_recv_buf(mstr, sizeof(long) + (STRLEN)msize);
    errno = 0;
    const ssize_t ret = msgrcv(id, mbuf, (size_t)msize, mtype, flags);
    if (ret >= 0)
        S_recv_done(mstr, sizeof(long) + (STRLEN)ret, TRUE);
    return (I32)ret;
}

I32 Zarn_do_semop(SV **mark, SV **sp)
{
    const int id = (int)S_iv(*++mark);
    SV *const opstr = *++mark;
    STRLEN opsize;
    (void)SvPV_const(opstr, opsize);
    if (opsize < 6 || opsize % 6) {
        errno = EINVAL;
        return -1;
    }
    /* the records are copied back after the call, except into a constant */
    const bool writeback = !SvREADONLY(opstr);
    char *const opbuf = writeback ? SvPV_force(opstr, opsize) : (char *)SvPV_const(opstr, opsize);
    const size_t nsops = opsize / 6;
    struct sembuf *ops;
    Newx(ops, nsops, struct sembuf);
    for (size_t i = 0; i < nsops; i++) {
        short f[3];
        memcpy(f, opbuf + 6 * i, 6);
        ops[i].sem_num = (unsigned short)f[0];
        ops[i].sem_op = f[1];
        ops[i].sem_flg = f[2];
    }
    errno = 0;
    const int ret = semop(id, ops, nsops);
    const int e = errno;
    for (size_t i = 0; writeback && i < nsops; i++) {
        short f[3] = { (short)ops[i].sem_num, ops[i].sem_op, ops[i].sem_flg };
        memcpy(opbuf + 6 * i, f, 6);
    }
    Safefree(ops);
    errno = e;
    return ret;
}

I32 Zarn_do_shmio(I32 optype, SV **mark, SV **sp)
{
    const int id = (int)S_iv(*++mark);
    SV *const mstr = *++mark;
    const IV mpos = S_iv(*++mark);
    const IV msize = S_iv(*++mark);
    struct shmid_ds shmds;
    errno = 0;
    if (shmctl(id, IPC_STAT, &shmds) == -1)
        return -1;
    if (mpos < 0 || msize < 0 || (unsigned long long)mpos + (unsigned long long)msize > (unsigned long long)shmds.shm_segsz) {
        errno = EFAULT;
        return -1;
    }
    char *const shm = (char *)shmat(id, NULL, optype == OP_SHMREAD ? SHM_RDONLY : 0);
    if (shm == (char *)-1)
        return -1;
    if (optype == OP_SHMREAD) {
        char *const mbuf = S_recv_buf(mstr, (STRLEN)msize);
        memcpy(mbuf, shm + mpos, (size_t)msize);
        S_recv_done(mstr, (STRLEN)msize, TRUE);
    } else {
        STRLEN len;
        const char *const mbuf = SvPV_const(mstr, len);
        const STRLEN n = len > (STRLEN)msize ? (STRLEN)msize : len;
        memcpy(shm + mpos, mbuf, n);
        if (n < (STRLEN)msize)
            memset(shm + mpos + n, 0, (size_t)msize - n);
    }
    return shmdt(shm);
}

/* ---- the op functions ---- */

OP *Zarn_pp_semget(void)
{
    dSP;
    dMARK;
    dTARGET;
    const I32 anum = Zarn_do_ipcget(ZN_op->op_type, mark, sp);
    sp = mark;
    if (anum == -1)
        XPUSHs(&ZN_sv_undef);
    else
        XPUSHi(anum);
    RETURN;
}

OP *Zarn_pp_semctl(void)
{
    dSP;
    dMARK;
    dTARGET;
    const I32 anum = Zarn_do_ipcctl(ZN_op->op_type, mark, sp);
    sp = mark;
    if (anum == -1)
        XPUSHs(&ZN_sv_undef);
    else if (anum == 0)
        XPUSHs(Zarn_sv_2mortal(Zarn_newSVpvn("0 but true", 10)));
    else
        XPUSHi(anum);
    RETURN;
}

OP *Zarn_pp_shmwrite(void)
{
    dSP;
    dMARK;
    dTARGET;
    I32 value;
    switch (ZN_op->op_type) {
    case OP_MSGSND:
        value = Zarn_do_msgsnd(mark, sp);
        break;
    case OP_MSGRCV:
        value = Zarn_do_msgrcv(mark, sp);
        break;
    case OP_SEMOP:
        value = Zarn_do_semop(mark, sp);
        break;
    default:
        value = Zarn_do_shmio(ZN_op->op_type, mark, sp);
        break;
    }
    sp = mark;
    XPUSHi(value >= 0);
    RETURN;
}

ZN_END_EXTERN_C

/* mathoms.cpp: older entry points kept for extension code built against
 * earlier interfaces.  Each forwards to its current form; nothing inside
 * the interpreter calls them.
 */
#include "zarn.h"
#include "op_int.h"

#include <math.h>
#include <stdarg.h>

ZN_START_EXTERN_C

bool Zarn_do_aexec5(SV *really, SV **mark, SV **sp, int fd, int do_report);
bool Zarn_do_exec3(const char *incmd, int fd, int do_report);
int Zarn_init_i18nl10n(int printwarn);
void Zarn_packlist(SV *cat, const char *pat, const char *patend, SV **beglist, SV **endlist);
I32 Zarn_unpackstring(const char *pat, const char *patend, const char *s, const char *strend,
                      U32 flags);
OP *Zarn_do_kv(void);

OP *Zarn_pp_and(void);
OP *Zarn_pp_chown(void);
OP *Zarn_pp_defined(void);
OP *Zarn_pp_ftis(void);
OP *Zarn_pp_ftrowned(void);
OP *Zarn_pp_ftrread(void);
OP *Zarn_pp_fttext(void);
OP *Zarn_pp_getpeername(void);
OP *Zarn_pp_ggrent(void);
OP *Zarn_pp_ghostent(void);
OP *Zarn_pp_gmtime(void);
OP *Zarn_pp_gnetent(void);
OP *Zarn_pp_goto(void);
OP *Zarn_pp_gprotoent(void);
OP *Zarn_pp_gpwent(void);
OP *Zarn_pp_gservent(void);
OP *Zarn_pp_index(void);
OP *Zarn_pp_ioctl(void);
OP *Zarn_pp_link(void);
OP *Zarn_pp_or(void);
OP *Zarn_pp_require(void);
OP *Zarn_pp_rv2av(void);
OP *Zarn_pp_semctl(void);
OP *Zarn_pp_semget(void);
OP *Zarn_pp_send(void);
OP *Zarn_pp_shift(void);
OP *Zarn_pp_shmwrite(void);
OP *Zarn_pp_sle(void);
OP *Zarn_pp_ssockopt(void);
OP *Zarn_pp_stat(void);
OP *Zarn_pp_sysread(void);
OP *Zarn_pp_sysseek(void);
OP *Zarn_pp_ucfirst(void);
OP *Zarn_pp_untie(void);

OP *Zarn_ref(OP *o, I32 type)
{
    return Zarn_doref(o, type, TRUE);
}

void Zarn_fprintf_nocontext(ZarnIO *stream, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    (void)ZarnIO_vprintf(stream, format, ap);
    va_end(ap);
}

void Zarn_printf_nocontext(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    (void)ZarnIO_vprintf(Zarn_ZarnIO_stdout(), format, ap);
    va_end(ap);
}

NV Zarn_huge(void)
{
    return (NV)HUGE_VAL;
}

void Zarn_gv_fullname(SV *sv, const GV *gv)
{
    Zarn_gv_fullname4(sv, gv, sv == (const SV *)gv ? "*" : "", TRUE);
}

void Zarn_gv_efullname(SV *sv, const GV *gv)
{
    Zarn_gv_efullname4(sv, gv, sv == (const SV *)gv ? "*" : "", TRUE);
}

GV *Zarn_gv_fetchmethod(HV *stash, const char *name)
{
    return Zarn_gv_fetchmethod_autoload(stash, name, TRUE);
}

void Zarn_hv_magic(HV *hv, GV *gv, int how)
{
    Zarn_sv_magic((SV *)hv, (SV *)gv, how, NULL, 0);
}

bool Zarn_do_open9(GV *gv, const char *name, I32 len, int as_raw, int rawmode, int rawperm,
                   ZarnIO *supplied_fp, SV *svs, I32 num_svs)
{
    (void)num_svs;
    return Zarn_do_openn(gv, name, len, as_raw, rawmode, rawperm, supplied_fp, &svs, 1);
}

int Zarn_do_binmode(ZarnIO *fp, int iotype, int mode)
{
    return ZarnIO_binmode(fp, iotype, mode, ":raw");
}

bool Zarn_do_aexec(SV *really, SV **mark, SV **sp)
{
    return Zarn_do_aexec5(really, mark, sp, 0, 0);
}

bool Zarn_do_exec(const char *cmd)
{
    return Zarn_do_exec3(cmd, 0, 0);
}

int Zarn_init_i18nl14n(int printwarn)
{
    return Zarn_init_i18nl10n(printwarn);
}

bool Zarn_is_utf8_string_loc(const U8 *s, STRLEN len, const U8 **ep)
{
    return Zarn_is_utf8_string_loclen(s, len, ep, NULL);
}

void Zarn_save_list(SV **sarg, I32 maxsarg)
{
    for (I32 i = 1; i <= maxsarg; i++) {
        SV *const sv = Zarn_newSV(0);
        Zarn_sv_setsv_flags(sv, sarg[i], SV_GMAGIC);
        SSCHECK(3);
        ZN_savestack[ZN_savestack_ix++].any_ptr = (void *)sarg[i];
        ZN_savestack[ZN_savestack_ix++].any_ptr = (void *)sv;
        ZN_savestack[ZN_savestack_ix++].any_i32 = SAVEt_ITEM;
    }
}

I32 Zarn_unpack_str(const char *pat, const char *patend, const char *s, const char *strbeg,
                    const char *strend, char **new_s, I32 ocnt, U32 flags)
{
    (void)strbeg; (void)new_s; (void)ocnt;
    return Zarn_unpackstring(pat, patend, s, strend, flags);
}

void Zarn_pack_cat(SV *cat, const char *pat, const char *patend, SV **beglist, SV **endlist,
                   SV ***next_in_list, U32 flags)
{
    (void)next_in_list; (void)flags;
    Zarn_packlist(cat, pat, patend, beglist, endlist);
}

void Zarn_save_freeop(OP *o)
{
    Zarn_save_pushptr((void *)o, SAVEt_FREEOP);
}

void Zarn_save_freepv(char *pv)
{
    Zarn_save_pushptr((void *)pv, SAVEt_FREEPV);
}

GV *Zarn_gv_SVadd(GV *gv) { return Zarn_gv_add_by_type(gv, SVt_NULL); }
GV *Zarn_gv_AVadd(GV *gv) { return Zarn_gv_add_by_type(gv, SVt_PVAV); }
GV *Zarn_gv_HVadd(GV *gv) { return Zarn_gv_add_by_type(gv, SVt_PVHV); }
GV *Zarn_gv_IOadd(GV *gv) { return Zarn_gv_add_by_type(gv, SVt_PVIO); }

IO *Zarn_newIO(void)
{
    return (IO *)Zarn_newSV_type(SVt_PVIO);
}

/* op functions the op table no longer names */
OP *Zarn_pp_padany(void)
{
    Zarn_die("NOT IMPL LINE %d", 686);
}

OP *Zarn_pp_mapstart(void)
{
    Zarn_die("panic: mapstart");
}

OP *Zarn_pp_scalar(void) { return ZN_op->op_next; }
OP *Zarn_pp_regcmaybe(void) { return ZN_op->op_next; }
OP *Zarn_pp_lineseq(void) { return ZN_op->op_next; }
OP *Zarn_pp_scope(void) { return ZN_op->op_next; }

OP *Zarn_pp_andassign(void) { return Zarn_pp_and(); }
OP *Zarn_pp_chmod(void) { return Zarn_pp_chown(); }
OP *Zarn_pp_dbmclose(void) { return Zarn_pp_untie(); }
OP *Zarn_pp_dofile(void) { return Zarn_pp_require(); }
OP *Zarn_pp_dor(void) { return Zarn_pp_defined(); }
OP *Zarn_pp_dorassign(void) { return Zarn_pp_defined(); }
OP *Zarn_pp_dump(void) { return Zarn_pp_goto(); }
OP *Zarn_pp_fcntl(void) { return Zarn_pp_ioctl(); }
OP *Zarn_pp_ftatime(void) { return Zarn_pp_ftis(); }
OP *Zarn_pp_ftbinary(void) { return Zarn_pp_fttext(); }
OP *Zarn_pp_ftblk(void) { return Zarn_pp_ftrowned(); }
OP *Zarn_pp_ftchr(void) { return Zarn_pp_ftrowned(); }
OP *Zarn_pp_ftctime(void) { return Zarn_pp_ftis(); }
OP *Zarn_pp_ftdir(void) { return Zarn_pp_ftrowned(); }
OP *Zarn_pp_fteexec(void) { return Zarn_pp_ftrread(); }
OP *Zarn_pp_fteowned(void) { return Zarn_pp_ftrowned(); }
OP *Zarn_pp_fteread(void) { return Zarn_pp_ftrread(); }
OP *Zarn_pp_ftewrite(void) { return Zarn_pp_ftrread(); }
OP *Zarn_pp_ftfile(void) { return Zarn_pp_ftrowned(); }
OP *Zarn_pp_ftmtime(void) { return Zarn_pp_ftis(); }
OP *Zarn_pp_ftpipe(void) { return Zarn_pp_ftrowned(); }
OP *Zarn_pp_ftrexec(void) { return Zarn_pp_ftrread(); }
OP *Zarn_pp_ftrwrite(void) { return Zarn_pp_ftrread(); }
OP *Zarn_pp_ftsgid(void) { return Zarn_pp_ftrowned(); }
OP *Zarn_pp_ftsize(void) { return Zarn_pp_ftis(); }
OP *Zarn_pp_ftsock(void) { return Zarn_pp_ftrowned(); }
OP *Zarn_pp_ftsuid(void) { return Zarn_pp_ftrowned(); }
OP *Zarn_pp_ftsvtx(void) { return Zarn_pp_ftrowned(); }
OP *Zarn_pp_ftzero(void) { return Zarn_pp_ftrowned(); }
OP *Zarn_pp_getsockname(void) { return Zarn_pp_getpeername(); }
OP *Zarn_pp_ggrgid(void) { return Zarn_pp_ggrent(); }
OP *Zarn_pp_ggrnam(void) { return Zarn_pp_ggrent(); }
OP *Zarn_pp_ghbyaddr(void) { return Zarn_pp_ghostent(); }
OP *Zarn_pp_ghbyname(void) { return Zarn_pp_ghostent(); }
OP *Zarn_pp_gnbyaddr(void) { return Zarn_pp_gnetent(); }
OP *Zarn_pp_gnbyname(void) { return Zarn_pp_gnetent(); }
OP *Zarn_pp_gpbyname(void) { return Zarn_pp_gprotoent(); }
OP *Zarn_pp_gpbynumber(void) { return Zarn_pp_gprotoent(); }
OP *Zarn_pp_gpwnam(void) { return Zarn_pp_gpwent(); }
OP *Zarn_pp_gpwuid(void) { return Zarn_pp_gpwent(); }
OP *Zarn_pp_gsbyname(void) { return Zarn_pp_gservent(); }
OP *Zarn_pp_gsbyport(void) { return Zarn_pp_gservent(); }
OP *Zarn_pp_gsockopt(void) { return Zarn_pp_ssockopt(); }
OP *Zarn_pp_keys(void) { return Zarn_do_kv(); }
OP *Zarn_pp_kill(void) { return Zarn_pp_chown(); }
OP *Zarn_pp_lcfirst(void) { return Zarn_pp_ucfirst(); }
OP *Zarn_pp_localtime(void) { return Zarn_pp_gmtime(); }
OP *Zarn_pp_lstat(void) { return Zarn_pp_stat(); }
OP *Zarn_pp_msgctl(void) { return Zarn_pp_semctl(); }
OP *Zarn_pp_msgget(void) { return Zarn_pp_semget(); }
OP *Zarn_pp_msgrcv(void) { return Zarn_pp_shmwrite(); }
OP *Zarn_pp_msgsnd(void) { return Zarn_pp_shmwrite(); }
OP *Zarn_pp_orassign(void) { return Zarn_pp_or(); }
OP *Zarn_pp_pop(void) { return Zarn_pp_shift(); }
OP *Zarn_pp_read(void) { return Zarn_pp_sysread(); }
OP *Zarn_pp_recv(void) { return Zarn_pp_sysread(); }
OP *Zarn_pp_rindex(void) { return Zarn_pp_index(); }
OP *Zarn_pp_seek(void) { return Zarn_pp_sysseek(); }
OP *Zarn_pp_semop(void) { return Zarn_pp_shmwrite(); }
OP *Zarn_pp_sge(void) { return Zarn_pp_sle(); }
OP *Zarn_pp_sgt(void) { return Zarn_pp_sle(); }
OP *Zarn_pp_shmctl(void) { return Zarn_pp_semctl(); }
OP *Zarn_pp_shmget(void) { return Zarn_pp_semget(); }
OP *Zarn_pp_shmread(void) { return Zarn_pp_shmwrite(); }
OP *Zarn_pp_slt(void) { return Zarn_pp_sle(); }
OP *Zarn_pp_symlink(void) { return Zarn_pp_link(); }
OP *Zarn_pp_syswrite(void) { return Zarn_pp_send(); }
OP *Zarn_pp_unlink(void) { return Zarn_pp_chown(); }
OP *Zarn_pp_utime(void) { return Zarn_pp_chown(); }
OP *Zarn_pp_values(void) { return Zarn_do_kv(); }

ZN_END_EXTERN_C

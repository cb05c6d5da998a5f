/* doio.h: the handle engines: open, close, readline and print, end of
 * file and positioning, ARGV iteration, the exec engines and the
 * selected output handle.
 */
#ifndef ZARN_DOIO_H
#define ZARN_DOIO_H

#include <sys/stat.h>

ZN_START_EXTERN_C

/* ---- open and close ---- */
bool Zarn_do_openn(GV *gv, const char *oname, I32 len, int as_raw, int rawmode,
                   int rawperm, ZarnIO *supplied_fp, SV **svp, I32 num_svs);
bool Zarn_do_open(GV *gv, const char *name, I32 len, int as_raw, int rawmode,
                  int rawperm, ZarnIO *supplied_fp);
bool Zarn_do_close(GV *gv, bool not_implicit);
bool Zarn_io_close(IO *io, bool not_implicit);
int Zarn_mode_from_discipline(const char *s, STRLEN len);

/* ---- reading, printing, end of file, position ---- */
OP *Zarn_do_readline(void);
bool Zarn_do_print(SV *sv, ZarnIO *fp);
bool Zarn_do_eof(GV *gv);
Off_t Zarn_do_tell(GV *gv);
bool Zarn_do_seek(GV *gv, Off_t pos, int whence);
Off_t Zarn_do_sysseek(GV *gv, Off_t pos, int whence);
ZarnIO *Zarn_nextargv(GV *gv);
void Zarn_inplace_abandon(void);     /* a die drops the unfinished in-place edit */

/* ---- exec engines (run in the image about to be replaced) ---- */
bool Zarn_do_exec3(const char *incmd, int fd, int do_report);
bool Zarn_do_aexec5(SV *really, SV **mark, SV **sp, int fd, int do_report);
void Zarn_do_execfree(void);

/* ---- the selected output handle ---- */
void Zarn_setdefout(GV *gv);

/* a tied handle's object (none when not tied), and a method call on it
 * that leaves its results on the argument stack and returns their count */
SV *Zarn_doio_tied_obj(IO *io);
I32 Zarn_doio_tied_call(SV *obj, const char *meth, I32 gimme, SV **args, I32 n);

/* the misuse warning of a closed, unopened or one-way handle: goes to
 * Zarn_report_evil_fh when that is linked, else to a built-in version */
void Zarn_doio_report_evil_fh(const GV *gv, const IO *io, I32 op);

/* ---- the stat cache, the file tests and the list operators ---- */
extern struct stat ZN_statcache;
extern I32 ZN_laststatval;
extern U16 ZN_laststype;
extern GV *ZN_statgv;
I32 Zarn_my_stat(void);
I32 Zarn_my_lstat(void);
bool Zarn_cando(mode_t mode, bool effective, const struct stat *statbufp);
I32 Zarn_apply(I32 type, SV **mark, SV **sp);

/* the external glob: a child that expands the pattern writes the names */
ZarnIO *Zarn_start_glob(SV *tmpglob, IO *io);

/* ---- variables of the engines ---- */
extern struct stat ZN_statbuf;
extern GV *ZN_argvoutgv;
extern AV *ZN_argvout_stack;
extern char *ZN_oldname;
extern mode_t ZN_filemode;
extern int ZN_lastfd;
extern const char **ZN_Argv;
extern char *ZN_Cmd;
extern const char ZN_sh_path[];
extern const char ZN_cshname[];

/* ---- variables of the special variables and the life cycle ---- */
extern SV *ZN_ors_sv;
extern GV *ZN_stdingv;
extern GV *ZN_ofsgv;
extern GV *ZN_argvgv;
extern I32 ZN_forkprocess;
extern char *ZN_inplace;
extern SV *ZN_rs;

ZN_END_EXTERN_C

#endif /* ZARN_DOIO_H */

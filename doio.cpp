/* doio.cpp: the handle engines.  Opening a glob's IO value in every
 * mode form, closing it, reading records and printing values, end of
 * file and positioning, the walk over @ARGV with in-place editing, the
 * exec engines that the children of piped opens run, and the selected
 * output handle.
 */
#include "zarn.h"
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Ties the handle engines together through shared interpreter state. Zarn_do_openn fills a glob's
// IO with an input stream, an output stream and a type character, and that type later tells
// Zarn_io_close how to let go of them. Zarn_do_readline reads from ZN_last_in_gv and, when an
// @ARGV file ends, calls Zarn_nextargv, which finishes the previous in-place edit and opens the
// next input and output through Zarn_do_openn. ZN_statbuf carries the fstat result of an open to
// the in-place code, so it must be read before the next open. An exec engine that returns has not
// replaced the process.
ZN_START_EXTERN_C

void Zarn_report_evil_fh(const GV *gv, const IO *io, I32 op);
ZarnIO *Zarn_start_glob(SV *tmpglob, IO *io);
I32 Zarn_block_gimme(void);
extern I32 ZN_maxsysfd;
extern struct sigaction ZN_sigfpe_saved;

GV *ZN_argvgv;
// Highest descriptor that counts as a system one, by default 0 to 2. Reopening a handle on such a
// descriptor keeps its number, and Zarn_do_openn leaves close-on-exec off there so that an exec'd
// program inherits it; higher descriptors get the flag.
I32 ZN_maxsysfd = 2;
// Shared scratch buffer: Zarn_do_openn, the glob filter in Zarn_do_readline and S_inplace_start
// all write to it. Copy what you need before calling any of them.
struct stat ZN_statbuf;
GV *ZN_argvoutgv;
// Holds a counted reference to the handle that was selected when an in-place walk began;
// Zarn_nextargv pushes it at the start and pops it once @ARGV is used up.
AV *ZN_argvout_stack;
// Borrowed pointer into the string buffer of the walk's scalar ($ARGV for ARGV), set by
// Zarn_nextargv. It is good only until that scalar is changed.
char *ZN_oldname;
// Mode of the file being edited in place, put back on the new file. Zarn_nextargv resets it to 0
// between files.
mode_t ZN_filemode;
// Descriptor of the current in-place output, or -1 when there is none whose mode has to be put
// back.
int ZN_lastfd = -1;
// Argument vector of the exec being tried. Its entries point into ZN_Cmd or into the argument
// scalars, so Zarn_do_execfree releases the array and not the strings one by one.
const char **ZN_Argv;
char *ZN_Cmd;
const char ZN_sh_path[] = "/bin/sh";
const char ZN_cshname[] = "/usr/bin/csh";

#define S_IN_BYTES (ZN_curcop && (CopHINTS_get(ZN_curcop) & 0x8))
#define S_TAINT_PROPER(f, s) (ZN_tainting ? Zarn_taint_proper(f, s) : (void)0)
#define S_isSPACE(c) ((c) == ' ' || (c) == '\t' || (c) == '\n' || (c) == '\r' || (c) == '\f')

/* ---- the selected output handle ---- */

void Zarn_setdefout(GV *gv)
{
    GV *const old = ZN_defoutgv;
    // The new reference is taken before the old one is dropped: if gv is already the selected
    // handle and this holds its last count, the other order would free it first.
    if (gv)
        SvREFCNT_inc_simple_void_NN(gv);
    ZN_defoutgv = gv;
    SvREFCNT_dec(old);
}

/* ---- misuse reports ---- */

void Zarn_doio_report_evil_fh(const GV *gv, const IO *io, I32 op)
{
    Zarn_report_evil_fh(gv, io, op);
}

#define S_report_evil_fh Zarn_doio_report_evil_fh

/* ---- child status ---- */

static void S_set_status(int status)
{
    ZN_statusvalue_posix = status;
    if (status == -1)
        ZN_statusvalue = -1;
    else if (WIFEXITED(status))
        ZN_statusvalue = WEXITSTATUS(status) << 8;
    else if (WIFSIGNALED(status))
        ZN_statusvalue = (WTERMSIG(status) & 0x7f) | (WCOREDUMP(status) ? 0x80 : 0);
    else
        ZN_statusvalue = 0;
}

static I32 S_pclose(ZarnIO *fp)
{
    return Zarn_my_pclose(fp);
}

/* ---- close ---- */

bool Zarn_io_close(IO *io, bool not_implicit)
{
    bool retval = FALSE;
    if (IoIFP(io)) {
        if (IoTYPE(io) == IoTYPE_PIPE) {
            const I32 status = S_pclose(IoIFP(io));
            // An explicit close publishes the child's status and succeeds only if that is zero. An
            // implicit one leaves ZN_statusvalue as it was and fails only when the wait itself
            // did, so a reopen cannot overwrite a status the program still wants to read.
            if (not_implicit) {
                S_set_status(status);
                retval = ZN_statusvalue == 0;
            } else {
                retval = status != -1;
            }
        } else if (IoTYPE(io) == IoTYPE_STD) {
            retval = TRUE;
        } else {
            /* the handle lets go of its streams first: a layer that dies
             * closing one must not leave it holding a slot that a later
             * open may be given */
            ZarnIO *const in = IoIFP(io);
            ZarnIO *const out = IoOFP(io) != in ? IoOFP(io) : NULL;
            IoOFP(io) = IoIFP(io) = NULL;
            if (out) {
                // An error flagged by an earlier write has to be sampled before the close, since
                // the stream is gone afterwards. It makes the close report failure even if the
                // close itself goes well.
                const bool prev_err = Zarn_ZarnIO_error(out) != 0;
                dJMPENV;
                int ret;
                // If closing the output dies, control comes back here with a nonzero ret. The
                // input stream is then closed, because the handle no longer refers to it and
                // nobody else would, and the exception is passed on with JMPENV_JUMP. The frame
                // must be popped on both paths.
                JMPENV_PUSH(ret);
                if (ret != 0) {
                    JMPENV_POP;
                    Zarn_ZarnIO_close(in);
                    JMPENV_JUMP(ret);
                }
                retval = Zarn_ZarnIO_close(out) != -1 && !prev_err;
                JMPENV_POP;
                Zarn_ZarnIO_close(in);
            } else {
                const bool prev_err = Zarn_ZarnIO_error(in) != 0;
                retval = Zarn_ZarnIO_close(in) != -1 && !prev_err;
            }
        }
        IoOFP(io) = IoIFP(io) = NULL;
    } else if (not_implicit) {
        errno = EBADF;
    }
    return retval;
}

bool Zarn_do_close(GV *gv, bool not_implicit)
{
    // A null gv stands for the ARGV handle.
    if (!gv)
        gv = ZN_argvgv;
    if (!gv || !isGV_with_GP(gv)) {
        if (not_implicit)
            errno = EBADF;
        return FALSE;
    }
    IO *const io = GvIO(gv);
    if (!io) {
        if (not_implicit) {
            S_report_evil_fh(gv, io, ZN_op ? ZN_op->op_type : OP_CLOSE);
            errno = EBADF;
        }
        return FALSE;
    }
    const bool retval = Zarn_io_close(io, not_implicit);
    // An explicit close restarts the line and page counters. An implicit one keeps them, which
    // lets the line number run on across the files of @ARGV.
    if (not_implicit) {
        IoLINES(io) = 0;
        IoPAGE(io) = 0;
        IoLINES_LEFT(io) = IoPAGE_LEN(io);
    }
    IoTYPE(io) = IoTYPE_CLOSED;
    return retval;
}

int Zarn_mode_from_discipline(const char *s, STRLEN len)
{
    /* :raw and :crlf select no open flag on this platform */
    (void)s;
    (void)len;
    return 0;
}

/* ---- open ---- */

static ZarnIO *S_popen(const char *cmd, const char *mode, I32 num_svs, SV **svp)
{
    // Two or more arguments go to the list form as separate words. With exactly one, cmd already
    // holds its text and it is run as a command string, just as in the two-argument form.
    if (num_svs > 1)
        return Zarn_my_popen_list(mode, (int)num_svs, svp);
    return Zarn_my_popen(cmd, mode);
}

// Tells whether the text after the mode characters cannot begin a layer list, as the "5" in "<5".
// It is consulted only after an open has failed, to turn that failure into an unknown-mode error.
static bool S_bad_layer_text(const char *layers)
{
    return layers && *layers && *layers != ':' && !isALPHA(*layers) && *layers != '_';
}

static void S_unknown_mode(const char *oname, I32 len)
{
    Zarn_croak("Unknown open() mode '%.*s'", (int)len, oname);
}

// Opens gv's IO in one of three ways: as_raw takes oname as a file name with numeric flags;
// num_svs of 0 parses mode and name together out of oname; otherwise oname is the mode and svp
// holds the name or command words. The branches produce fp, a mode string and IoTYPE, then meet at
// "opened", where the descriptor is examined, moved if needed and stored. On failure say_false
// puts back the saved system handle or leaves the IO closed.
bool Zarn_do_openn(GV *gv, const char *oname, I32 len, int as_raw, int rawmode,
                   int rawperm, ZarnIO *supplied_fp, SV **svp, I32 num_svs)
{
    IO *const io = GvIOn(gv);
    ZarnIO *saveifp = NULL;
    ZarnIO *saveofp = NULL;
    int savefd = -1;
    char savetype = IoTYPE_CLOSED;
    int writing = 0;
    ZarnIO *fp = NULL;
    int fd;
    bool was_fdopen = FALSE;
    char mode[8];
    SV *namesv;
    const char *layers = NULL;   /* layer text passed to the open */

    ZN_forkprocess = 1;
    memset(mode, 0, sizeof mode);

    // Lets go of what the handle held. A standard stream is just dropped. A handle on a system
    // descriptor is saved rather than closed, so that it can be restored if the open fails and its
    // descriptor number reused if it works. The others are closed at once, before the new open is
    // tried.
    if (IoIFP(io)) {
        int result;
        fd = Zarn_ZarnIO_fileno(IoIFP(io));
        if (IoTYPE(io) == IoTYPE_STD) {
            result = 0;
        } else if (fd >= 0 && fd <= ZN_maxsysfd) {
            saveifp = IoIFP(io);
            saveofp = IoOFP(io);
            savetype = IoTYPE(io);
            savefd = fd;
            result = 0;
        } else if (IoTYPE(io) == IoTYPE_PIPE) {
            result = S_pclose(IoIFP(io));
        } else if (IoOFP(io) && IoOFP(io) != IoIFP(io)) {
            result = Zarn_ZarnIO_close(IoOFP(io));
            Zarn_ZarnIO_close(IoIFP(io));
        } else {
            result = Zarn_ZarnIO_close(IoIFP(io));
        }
        // This close happens behind the program's back, so a failure is reported here and does not
        // stop the new open.
        if (result == -1 && fd > ZN_maxsysfd)
            ZarnIO_printf(Zarn_ZarnIO_stderr(), "Warning: unable to close filehandle %s properly.\n",
                          GvENAME(gv));
        IoOFP(io) = IoIFP(io) = NULL;
    }

    if (as_raw) {
        if (num_svs)
            Zarn_croak("panic: sysopen with multiple args");
        // Flags that can create or change a file are subject to the taint check; a read-only
        // sysopen is not.
        if (rawmode & (O_WRONLY | O_RDWR | O_CREAT | O_APPEND | O_TRUNC))
            S_TAINT_PROPER(NULL, "sysopen");
        rawmode |= O_LARGEFILE;
        // The leading marker in mode says that the numeric rawmode governs the open. The letters
        // that describe it start at mode[1], and the same call sets IoTYPE and writing.
        mode[0] = IoTYPE_NUMERIC;
        IoTYPE(io) = (char)ZarnIO_intmode2str(rawmode, &mode[1], &writing);
        namesv = Zarn_sv_2mortal(Zarn_newSVpvn(oname, (STRLEN)len));
        fp = ZarnIO_openn(NULL, mode, -1, rawmode, rawperm, NULL, 1, &namesv);
    } else {
        // The parser below cuts the text with NUL bytes, so it works on a private copy. SAVEFREEPV
        // ties the copy to the enclosing scope, which also covers the croak paths; name and layers
        // may point into it until then.
        char *tbuf = Zarn_savepvn(oname, (STRLEN)len);
        SAVEFREEPV(tbuf);
        char *type = tbuf;
        STRLEN tlen = (STRLEN)len;
        char *name;
        I32 dodup = 0;

        while (tlen && S_isSPACE(*type)) {
            type++;
            tlen--;
        }
        while (tlen && S_isSPACE(type[tlen - 1]))
            type[--tlen] = '\0';

        // With arguments, name is a text copy of the first one, used for pipe commands and the
        // empty-command check; an undefined value becomes "". File opens further down pass svp
        // itself on instead.
        if (num_svs) {
            name = SvOK(*svp) ? Zarn_savesvpv(*svp) : Zarn_savepvn("", 0);
            SAVEFREEPV(name);
        } else {
            name = type;
        }

        // A first guess that is right for '<', '>' and '|'. The branches below correct it for
        // append, standard streams, read pipes and plain names.
        IoTYPE(io) = *type;
        // The '+' goes into mode[1] and the branch for '<' or '>' fills mode[0] later: "+<" ends
        // as "r+" and "+>" as "w+". IoTYPE stays '+' unless a later branch sets it.
        if (*type == IoTYPE_RDWR && tlen > 1 && (type[1] == '<' || type[1] == '>')
            && (!num_svs || type[tlen - 1] != IoTYPE_PIPE)) {
            mode[1] = *type++;
            tlen--;
            writing = 1;
            S_TAINT_PROPER(NULL, "open");
        }

        if (*type == IoTYPE_PIPE) {
            /* write pipe */
            if (num_svs) {
                // With separate arguments a write pipe must be spelled "|-"; the "-" stands for
                // the command that follows in svp. Text after those two characters is a layer
                // list.
                if (type[1] != IoTYPE_STD)
                    S_unknown_mode(oname, len);
                type += 2;
            } else {
                type++;
            }
            while (S_isSPACE(*type))
                type++;
            if (!num_svs)
                name = type;
            if (num_svs <= 1 && !*name) {
                Zarn_ck_warner(packWARN(WARN_PIPE), "Missing command in piped open");
                errno = EPIPE;
                goto say_false;
            }
            if (ZN_tainting) {
                if (!(strEQ(name, "-") && num_svs == 0))
                    Zarn_taint_env();
                S_TAINT_PROPER(NULL, "piped open");
            }
            // A two-argument "|cmd|" asks for both directions. The trailing bar is cut off with a
            // warning and the open goes on as a write pipe.
            if (!num_svs) {
                const size_t nl = strlen(name);
                if (nl && name[nl - 1] == '|') {
                    name[nl - 1] = '\0';
                    Zarn_ck_warner(packWARN(WARN_PIPE), "Can't open bidirectional pipe");
                }
            }
            mode[0] = 'w';
            writing = 1;
            fp = S_popen(name, mode, num_svs, svp);
            // Layers can be put on once the pipe exists. If that fails the child is already
            // running, so it has to be closed with S_pclose, which also waits for it.
            if (num_svs && fp && *type) {
                if (ZarnIO_apply_layers(fp, mode, type) != 0) {
                    S_pclose(fp);
                    fp = NULL;
                }
            }
        } else if (*type == IoTYPE_WRONLY) {
            S_TAINT_PROPER(NULL, "open");
            type++;
            if (*type == IoTYPE_WRONLY) {
                mode[0] = IoTYPE(io) = IoTYPE_APPEND;
                type++;
            } else {
                mode[0] = 'w';
            }
            writing = 1;
            if (*type == '&')
                goto duplicity;
            while (S_isSPACE(*type))
                type++;
            // ">-" means standard output. Marking the handle IoTYPE_STD matters later: both
            // Zarn_io_close and a reopen then leave the shared stream open.
            if (*type == IoTYPE_STD && (!type[1] || S_isSPACE(type[1]) || type[1] == ':')) {
                fp = Zarn_ZarnIO_stdout();
                IoTYPE(io) = IoTYPE_STD;
                if (num_svs > 1)
                    Zarn_croak("More than one argument to '>%c' open", IoTYPE_STD);
            } else if (!num_svs) {
                // Two-argument form: the rest of the text, leading blanks skipped, is the file
                // name and is wrapped in a temporary scalar because ZarnIO_openn takes its names
                // as scalars.
                namesv = Zarn_sv_2mortal(Zarn_newSVpvn(type, strlen(type)));
                fp = ZarnIO_openn(NULL, mode, -1, 0, 0, NULL, 1, &namesv);
            } else {
                // With separate arguments what remains of the mode is layer text, and the name
                // comes from svp. The pointer is kept because the failure check and the second
                // output stream need it again.
                layers = type;
                fp = ZarnIO_openn(layers, mode, -1, 0, 0, NULL, num_svs, svp);
            }
        } else if (*type == IoTYPE_RDONLY) {
            type++;
            while (S_isSPACE(*type))
                type++;
            mode[0] = 'r';
            if (*type == '&')
                goto duplicity;
            if (*type == IoTYPE_STD && (!type[1] || S_isSPACE(type[1]) || type[1] == ':')) {
                fp = Zarn_ZarnIO_stdin();
                IoTYPE(io) = IoTYPE_STD;
                if (num_svs > 1)
                    Zarn_croak("More than one argument to '<%c' open", IoTYPE_STD);
            } else if (!num_svs) {
                namesv = Zarn_sv_2mortal(Zarn_newSVpvn(type, strlen(type)));
                fp = ZarnIO_openn(NULL, mode, -1, 0, 0, NULL, 1, &namesv);
            } else {
                layers = type;
                fp = ZarnIO_openn(layers, mode, -1, 0, 0, NULL, num_svs, svp);
            }
        } else if ((num_svs && tlen >= 2 && type[0] == IoTYPE_STD && type[1] == IoTYPE_PIPE)
                   || (!num_svs && tlen > 1 && type[tlen - 1] == IoTYPE_PIPE)) {
            /* read pipe */
            if (num_svs) {
                // "-|" is skipped, leaving optional layers. In the two-argument form the bar is
                // cut from the end and blanks are trimmed on both sides, so "ls -l |" runs "ls
                // -l".
                type += 2;
            } else {
                type[--tlen] = '\0';
                while (tlen && S_isSPACE(type[tlen - 1]))
                    type[--tlen] = '\0';
                while (S_isSPACE(*type))
                    type++;
                name = type;
            }
            if (num_svs <= 1 && !*name) {
                Zarn_ck_warner(packWARN(WARN_PIPE), "Missing command in piped open");
                errno = EPIPE;
                goto say_false;
            }
            if (ZN_tainting) {
                if (!(strEQ(name, "-") && num_svs == 0))
                    Zarn_taint_env();
                S_TAINT_PROPER(NULL, "piped open");
            }
            mode[0] = 'r';
            fp = S_popen(name, mode, num_svs, svp);
            // The first character of the text was a "-" or part of the command, so the type is set
            // here. Zarn_io_close depends on it to wait for the child.
            IoTYPE(io) = IoTYPE_PIPE;
            if (num_svs && fp) {
                while (S_isSPACE(*type))
                    type++;
                if (*type && ZarnIO_apply_layers(fp, mode, type) != 0) {
                    S_pclose(fp);
                    fp = NULL;
                }
            }
        } else {
            /* a plain name */
            if (num_svs)
                S_unknown_mode(oname, len);
            IoTYPE(io) = IoTYPE_RDONLY;
            mode[0] = 'r';
            name = type;
            if (strEQ(name, "-")) {
                fp = Zarn_ZarnIO_stdin();
                IoTYPE(io) = IoTYPE_STD;
            } else {
                namesv = Zarn_sv_2mortal(Zarn_newSVpvn(name, strlen(name)));
                fp = ZarnIO_openn(NULL, mode, -1, 0, 0, NULL, 1, &namesv);
            }
        }
        goto opened;

    duplicity:
        /* '&' after '<', '>' or '>>' */
        dodup = ZARNIO_DUP_FD;
        type++;
        // "&" asks for a new descriptor with dup, while "&=" shares the existing one. A zero dodup
        // stands for sharing from here on.
        if (*type == '=') {
            dodup = 0;
            type++;
        }
        // A bare "&" or "&=" without a name takes the stream handed in by the caller.
        if (!num_svs && !*type && supplied_fp) {
            fp = supplied_fp;
        } else {
            int wanted_fd = -1;
            bool have_fd = FALSE;
            const bool had_args = num_svs > 0;
            if (num_svs > 1)
                Zarn_croak("More than one argument to '%c&' open", IoTYPE(io));
            while (S_isSPACE(*type))
                type++;
            // The source may be given as a number or as a handle. A numeric argument is used up
            // here, so num_svs drops to 0 and the later open works from the descriptor rather than
            // from a name.
            if (num_svs && (SvIOK(*svp) || (SvPOK(*svp) && Zarn_looks_like_number(*svp)))) {
                wanted_fd = (int)SvUV(*svp);
                num_svs = 0;
                have_fd = TRUE;
            } else if (!num_svs && isDIGIT(*type)) {
                wanted_fd = atoi(type);
                have_fd = TRUE;
                type += strlen(type);
            } else {
                const IO *thatio;
                if (num_svs) {
                    thatio = Zarn_sv_2io(*svp);
                } else {
                    GV *const thatgv = Zarn_gv_fetchpvn_flags(type, strlen(type), 0, SVt_PVIO);
                    thatio = thatgv ? GvIO(thatgv) : NULL;
                }
                if (!thatio) {
                    errno = EINVAL;
                    goto say_false;
                }
                ZarnIO *const that_fp = IoIFP(thatio);
                if (that_fp) {
                    // Pending output is written before the descriptor is duplicated; otherwise
                    // text printed earlier through the old handle could come out after text
                    // printed through the new one.
                    Zarn_ZarnIO_flush(that_fp);
                    if (that_fp == Zarn_ZarnIO_stdout() || that_fp == Zarn_ZarnIO_stderr())
                        IoTYPE(io) = IoTYPE_WRONLY;
                    else if (that_fp == Zarn_ZarnIO_stdin())
                        IoTYPE(io) = IoTYPE_RDONLY;
                    if (IoTYPE(thatio) == IoTYPE_SOCKET)
                        IoTYPE(io) = IoTYPE_SOCKET;
                    fp = ZarnIO_fdupopen(that_fp, NULL, dodup);
                } else {
                    have_fd = TRUE;
                    wanted_fd = -1;
                }
                if (num_svs)
                    num_svs = 0;
            }
            if (have_fd) {
                if (wanted_fd < 0)
                    errno = EBADF; /* a closed handle has no descriptor to copy */
                else if (dodup)
                    wanted_fd = dup(wanted_fd);
                else
                    was_fdopen = TRUE;
                layers = had_args && *type ? type : NULL;
                fp = wanted_fd < 0 ? NULL
                                   : ZarnIO_openn(layers, mode, wanted_fd, 0, 0, NULL, num_svs, svp);
                // The duplicate was made here and no stream took it over, so it is closed by hand.
                // errno is kept because it must still explain the failed open.
                if (!fp && dodup && wanted_fd >= 0) {
                    const int e = errno;
                    close(wanted_fd);
                    errno = e;
                }
            }
        }
    }

opened:
    if (!fp) {
        // Only a failed open gets this check. A mode such as "<5" dies as unknown instead of
        // returning an error that would seem to concern the file.
        if (S_bad_layer_text(layers))
            S_unknown_mode(oname, len);
        if (IoTYPE(io) == IoTYPE_RDONLY && memchr(oname, '\n', (size_t)len))
            Zarn_ck_warner(packWARN(WARN_NEWLINE), "Unsuccessful %s on filename containing newline",
                           "open");
        goto say_false;
    }

    if (ckWARN(WARN_IO)) {
        if (IoTYPE(io) == IoTYPE_RDONLY
            && (fp == Zarn_ZarnIO_stdout() || fp == Zarn_ZarnIO_stderr()))
            Zarn_warner(packWARN(WARN_IO), "Filehandle STD%s reopened as %s only for input",
                        fp == Zarn_ZarnIO_stdout() ? "OUT" : "ERR", GvENAME(gv));
        else if (IoTYPE(io) == IoTYPE_WRONLY && fp == Zarn_ZarnIO_stdin())
            Zarn_warner(packWARN(WARN_IO), "Filehandle STDIN reopened as %s only for output",
                        GvENAME(gv));
    }

    fd = Zarn_ZarnIO_fileno(fp);
    // Pipes and standard streams already have the type they need. For the rest the descriptor
    // itself decides, so a duplicated socket is recognised even when it was named by number.
    if (IoTYPE(io) && IoTYPE(io) != IoTYPE_PIPE && IoTYPE(io) != IoTYPE_STD && fd >= 0) {
        if (fstat(fd, &ZN_statbuf) < 0) {
            Zarn_ZarnIO_close(fp);
            goto say_false;
        }
        if (S_ISSOCK(ZN_statbuf.st_mode)) {
            IoTYPE(io) = IoTYPE_SOCKET;
        } else if (!(ZN_statbuf.st_mode & S_IFMT) && IoTYPE(io) != IoTYPE_WRONLY
                   && IoTYPE(io) != IoTYPE_RDONLY) {
            char tmpbuf[256];
            socklen_t buflen = sizeof tmpbuf;
            if (getsockname(fd, (struct sockaddr *)tmpbuf, &buflen) >= 0 || errno != ENOTSOCK)
                IoTYPE(io) = IoTYPE_SOCKET;
        }
    }

    // The handle sat on a system descriptor. The new file is moved onto the old number with dup2
    // and the old stream is kept, so that reopening STDOUT, for instance, leaves output on
    // descriptor 1, where children expect it.
    if (saveifp) {
        if (saveofp) {
            Zarn_ZarnIO_flush(saveofp);
            if (saveofp != saveifp)
                Zarn_ZarnIO_close(saveofp);
        }
        if (savefd != fd) {
            if (dup2(fd, savefd) < 0) {
                Zarn_ZarnIO_close(fp);
                goto say_false;
            }
            // ZN_fdpid is indexed by descriptor and holds the pid behind a pipe. The descriptor is
            // about to change from fd to savefd, so the pid moves along and the old slot is
            // cleared; without this the child could not be found under the new number.
            if (ZN_fdpid) {
                SV *const sv = *Zarn_av_fetch(ZN_fdpid, fd, TRUE);
                IV pid = 0;
                if (SvTYPE(sv) < SVt_IV)
                    Zarn_sv_upgrade(sv, SVt_IV);
                pid = SvIOK(sv) ? SvIVX(sv) : 0;
                Zarn_sv_setiv(sv, 0);
                Zarn_sv_setiv(*Zarn_av_fetch(ZN_fdpid, savefd, TRUE), pid);
            }
            if (was_fdopen) {
                /* the descriptor was borrowed: keep it open past the close */
                const int dupfd = dup(fd);
                // dup2 leaves close-on-exec off on its target, so the flag is read before the
                // close and put back after the descriptor has been restored.
                const int coe = fcntl(fd, F_GETFD);
                Zarn_ZarnIO_close(fp);
                if (dupfd >= 0) {
                    dup2(dupfd, fd);
                    if (coe >= 0)
                        fcntl(fd, F_SETFD, coe);
                    close(dupfd);
                }
            } else {
                Zarn_ZarnIO_close(fp);
            }
        } else if (fp != saveifp) {
            /* a share of the very descriptor: the saved handle stays */
            Zarn_ZarnIO_close(fp);
        }
        fp = saveifp;
        // The old stream may carry an end-of-file or error flag from its former file, which must
        // not apply to the new one.
        Zarn_ZarnIO_clearerr(fp);
        fd = Zarn_ZarnIO_fileno(fp);
    }

    if (fd >= 0) {
        // fcntl may change errno, and a successful open should leave it as it was.
        const int e = errno;
        fcntl(fd, F_SETFD, fd > ZN_maxsysfd ? FD_CLOEXEC : 0);
        errno = e;
    }
    IoIFP(io) = fp;
    // No line has been read since this open. Zarn_do_readline uses the flag to give an empty file
    // one empty result in slurp mode.
    IoFLAGS(io) &= ~IOf_NOLINE;

    if (writing) {
        // Sockets and character devices opened for writing get a second stream on the same
        // descriptor, so that input and output do not share one buffer. For other files IoOFP and
        // IoIFP are the same stream, and the close code compares them to avoid closing it twice.
        if (IoTYPE(io) == IoTYPE_SOCKET
            || (IoTYPE(io) == IoTYPE_WRONLY && fd >= 0 && S_ISCHR(ZN_statbuf.st_mode))) {
            // Turns the mode into a write mode but keeps a leading marker: "r+" becomes "w+", and
            // a marked mode has its second character changed.
            char *s = mode;
            if (*s == IoTYPE_IMPLICIT || *s == IoTYPE_NUMERIC)
                s++;
            *s = 'w';
            IoOFP(io) = ZarnIO_openn(layers, mode, fd, 0, 0, NULL, 0, NULL);
            if (!IoOFP(io)) {
                Zarn_ZarnIO_close(fp);
                IoIFP(io) = NULL;
                goto say_false;
            }
        } else {
            IoOFP(io) = fp;
        }
    }
    return TRUE;

say_false:
    // Without a saved handle these are NULL, NULL and IoTYPE_CLOSED, so the IO ends up closed.
    IoIFP(io) = saveifp;
    IoOFP(io) = saveofp;
    IoTYPE(io) = savetype;
    return FALSE;
}

bool Zarn_do_open(GV *gv, const char *name, I32 len, int as_raw, int rawmode,
                  int rawperm, ZarnIO *supplied_fp)
{
    return Zarn_do_openn(gv, name, len, as_raw, rawmode, rawperm, supplied_fp, NULL, 0);
}

/* ---- tied handles ---- */

SV *Zarn_doio_tied_obj(IO *io)
{
    MAGIC *const mg = io && SvRMAGICAL(io) ? Zarn_mg_find((SV *)io, ZARN_MAGIC_tiedscalar) : NULL;
    if (!mg)
        return NULL;
    return mg->mg_obj ? mg->mg_obj : Zarn_sv_2mortal(Zarn_newRV((SV *)io));
}

// Calls meth on obj with n arguments and returns the number of results, which stay on the stack.
// The caller must PUTBACK before the call and SPAGAIN after it, since both the stack pointer and
// the stack itself may have moved. Temporaries are not freed here, as the results may be among
// them.
I32 Zarn_doio_tied_call(SV *obj, const char *meth, I32 gimme, SV **args, I32 n)
{
    dSP;
    PUSHMARK(sp);
    EXTEND(sp, n + 1);
    PUSHs(obj);
    for (I32 i = 0; i < n; i++)
        PUSHs(args[i]);
    PUTBACK;
    ENTER;
    const I32 count = Zarn_call_method(meth, gimme);
    LEAVE;
    return count;
}

/* ---- print ---- */

bool Zarn_do_print(SV *sv, ZarnIO *fp)
{
    if (!sv)
        return TRUE;
    // Plain integers skip the string conversion: the digits are built from the right in a local
    // buffer, and being ASCII they need no UTF-8 handling. For -42, uv is 42, then '2', '4' and
    // '-' are stored in turn and three bytes are written. A 64-bit value needs at most 20
    // characters, so 24 are enough.
    if (SvTYPE(sv) == SVt_IV && SvIOK(sv)) {
        char buf[24];
        char *const end = buf + sizeof buf;
        char *p = end;
        UV uv;
        bool neg = FALSE;
        if (SvIsUV(sv)) {
            uv = SvUVX(sv);
        } else {
            const IV iv = SvIVX(sv);
            neg = iv < 0;
            // Negating in the unsigned type keeps the most negative integer well defined; -iv
            // would overflow there.
            uv = neg ? (UV)0 - (UV)iv : (UV)iv;
        }
        // A do loop, so that zero still yields one digit.
        do {
            *--p = (char)('0' + uv % 10);
            uv /= 10;
        } while (uv);
        if (neg)
            *--p = '-';
        if (Zarn_ZarnIO_write(fp, p, (Size_t)(end - p)) <= 0)
            return FALSE;
        return !Zarn_ZarnIO_error(fp);
    }

    STRLEN len;
    const char *tmps = SvPV_const(sv, len);
    U8 *tmpbuf = NULL;
    bool happy = TRUE;
    // Matches the string's encoding to the stream's. Byte strings are widened for a UTF-8 stream;
    // UTF-8 strings are narrowed for a byte stream, so U+00E9 goes out as the single byte E9.
    if (ZarnIO_isutf8(fp)) {
        if (!SvUTF8(sv)) {
            tmpbuf = Zarn_bytes_to_utf8((const U8 *)tmps, &len);
            tmps = (const char *)tmpbuf;
        }
    } else if (SvUTF8(sv) && !S_IN_BYTES) {
        STRLEN tmplen = len;
        bool utf8 = TRUE;
        U8 *const result = Zarn_bytes_from_utf8((const U8 *)tmps, &tmplen, &utf8);
        // The conversion clears utf8 when each character fitted into a byte. Otherwise the string
        // is written in its UTF-8 form with a warning, and there is no new buffer to free.
        if (!utf8) {
            tmpbuf = result;
            tmps = (const char *)tmpbuf;
            len = tmplen;
        } else {
            Zarn_ck_warner_d(packWARN(WARN_UTF8), "Wide character in %s",
                             ZN_op ? ZN_op_desc[ZN_op->op_type] : "print");
        }
    }
    if (tmpbuf) {
        /* a layer's write may die (a :via layer's WRITE, an encoding's
         * check): the converted copy goes with the scope then */
        ENTER;
        SAVEFREEPV(tmpbuf);
    }
    // An empty string skips the write, where a result of 0 would look like a failure. The stream's
    // error flag is still checked, so an earlier error makes this print fail too.
    if (len && Zarn_ZarnIO_write(fp, tmps, len) <= 0)
        happy = FALSE;
    if (tmpbuf)
        LEAVE;
    return happy ? !Zarn_ZarnIO_error(fp) : FALSE;
}

/* ---- readline ---- */

static I32 S_gimme(void)
{
    const I32 w = ZN_op->op_flags & OPf_WANT;
    if (w)
        return w;
    return Zarn_block_gimme();
}

static void S_taint_line(IO *io, SV *sv)
{
    if (!(IoFLAGS(io) & IOf_UNTAINT)) {
        ZN_tainted = TRUE;
        if (ZN_tainting)
            Zarn_sv_taint(sv);
    }
}

static void S_undef_target(SV *targ)
{
    // A shared or otherwise special value has to be detached before its flags change. Its text is
    // about to be discarded, so SV_COW_DROP_PV spares a copy of the buffer.
    if (SvTHINKFIRST(targ))
        Zarn_sv_force_normal_flags(targ, SV_COW_DROP_PV);
    SvOK_off(targ);
}

// Reads from ZN_last_in_gv for readline, appending readline and glob. Scalar context fills targ
// with one record; list context pushes a fresh temporary for each record until the input ends.
// Calls that may move the stack sit between PUTBACK and SPAGAIN, and that pairing has to be kept
// when a call is added.
OP *Zarn_do_readline(void)
{
    dSP;
    SV *const targ = (ZN_op->op_flags & OPf_STACKED) ? POPs : ZN_curpad[ZN_op->op_targ];
    SV *sv;
    STRLEN tmplen = 0;
    STRLEN offset;
    ZarnIO *fp = NULL;
    GV *const gv = ZN_last_in_gv;
    IO *const io = gv && isGV_with_GP(gv) ? GvIO(gv) : NULL;
    const I32 type = ZN_op->op_type;
    const I32 gimme = S_gimme();

    if (io) {
        SV *const obj = Zarn_doio_tied_obj(io);
        if (obj) {
            PUTBACK;
            const I32 count = Zarn_doio_tied_call(obj, "READLINE", gimme, NULL, 0);
            SPAGAIN;
            if (gimme == G_SCALAR) {
                SV *const result = count > 0 ? POPs : &ZN_sv_undef;
                // Keeps just the last of several results, dropping the others from the stack.
                sp -= count > 1 ? count - 1 : 0;
                if (result != targ)
                    Zarn_sv_setsv_flags(targ, result, SV_GMAGIC);
                if (SvSMAGICAL(targ))
                    Zarn_mg_set(targ);
                XPUSHs(targ);
            }
            RETURN;
        }
        fp = IoIFP(io);
        if (!fp) {
            if (IoFLAGS(io) & IOf_ARGV) {
                // IOf_START marks a walk that has not begun. With an empty @ARGV, "-" is opened
                // instead, which means standard input, and the walk's scalar is set to "-".
                if (IoFLAGS(io) & IOf_START) {
                    IoLINES(io) = 0;
                    if (Zarn_av_len(GvAVn(gv)) < 0) {
                        IoFLAGS(io) &= ~IOf_START;
                        PUTBACK;
                        Zarn_do_openn(gv, "-", 1, FALSE, O_RDONLY, 0, NULL, NULL, 0);
                        SV *const argvsv = GvSVn(gv);
                        Zarn_sv_setpvn(argvsv, "-", 1);
                        if (SvSMAGICAL(argvsv))
                            Zarn_mg_set(argvsv);
                        SPAGAIN;
                        fp = IoIFP(io);
                        goto have_fp;
                    }
                }
                PUTBACK;
                fp = Zarn_nextargv(gv);
                SPAGAIN;
                if (!fp)
                    (void)Zarn_do_close(gv, FALSE);
            } else if (type == OP_GLOB) {
                SV *const pat = POPs;
                PUTBACK;
                fp = Zarn_start_glob(pat, io);
                SPAGAIN;
            }
        } else if (type == OP_GLOB) {
            // The glob's pattern is still on the stack although its child is already running. It
            // is dropped so that the results take its place.
            SP--;
        } else if (IoTYPE(io) == IoTYPE_WRONLY) {
            if (ckWARN(WARN_IO))
                S_report_evil_fh(gv, io, -2);
        }
    } else if (type == OP_GLOB) {
        SP--;
    }

    if (!fp) {
        // Zarn_nextargv sets IOf_START again when @ARGV runs out, so the normal end of the walk
        // gives no warning about a closed handle.
        if ((!io || !(IoFLAGS(io) & IOf_START)) && ckWARN2(WARN_GLOB, WARN_CLOSED)) {
            if (type == OP_GLOB)
                Zarn_ck_warner(packWARN(WARN_GLOB), "glob failed (can't start child: %s)",
                               Zarn_strerror(errno));
            else
                S_report_evil_fh(gv, io, ZN_op->op_type);
        }
        if (gimme == G_SCALAR) {
            // An appending readline that finds no input must leave the text already in its target
            // alone.
            if (type != OP_RCATLINE)
                S_undef_target(targ);
            XPUSHs(targ);
        }
        RETURN;
    }

have_fp:
    if (!fp) {
        if (gimme == G_SCALAR) {
            S_undef_target(targ);
            XPUSHs(targ);
        }
        RETURN;
    }
    if (gimme == G_SCALAR) {
        sv = targ;
        if (type == OP_RCATLINE && SvGMAGICAL(sv))
            Zarn_mg_get(sv);
        // A reference or glob in the target cannot be read into directly. Appending needs its
        // string form; a plain readline just drops the reference.
        if (SvROK(sv)) {
            if (type == OP_RCATLINE)
                (void)SvPV_force_nolen(sv);
            else
                Zarn_sv_unref(sv);
        } else if (isGV_with_GP(sv)) {
            (void)SvPV_force_nolen(sv);
        }
        if (SvTYPE(sv) < SVt_PV)
            Zarn_sv_upgrade(sv, SVt_PV);
        // The buffer size before the read is remembered: zero means the buffer is obtained here,
        // and the code at the end may then shrink it.
        tmplen = SvLEN(sv);
        if (!tmplen && !SvREADONLY(sv))
            Zarn_sv_grow(sv, 80);
        if (type == OP_RCATLINE && SvOK(sv)) {
            if (!SvPOK(sv))
                (void)SvPV_force_nolen(sv);
            offset = SvCUR(sv);
        } else {
            offset = 0;
        }
    } else {
        /* no buffer yet: a line found whole is given one of its size */
        sv = Zarn_sv_2mortal(Zarn_newSV(0));
        offset = 0;
    }

    for (;;) {
        // A failed read counts as the end except in one case: scalar context, nothing read, no
        // record separator, no error and no line since the open. That first slurp of an empty file
        // yields "" and sets IOf_NOLINE, so the second yields undef.
        PUTBACK;
        if (!Zarn_sv_gets(sv, fp, (I32)offset)
            && (type == OP_GLOB || gimme != G_SCALAR || SvCUR(sv) || (IoFLAGS(io) & IOf_NOLINE)
                || (ZN_rs && SvOK(ZN_rs)) || Zarn_ZarnIO_error(fp))) {
            // Clearing the flag lets a later read try again, for example on a terminal after an
            // end-of-file key or on a file that has grown.
            Zarn_ZarnIO_clearerr(fp);
            if (IoFLAGS(io) & IOf_ARGV) {
                fp = Zarn_nextargv(gv);
                if (fp)
                    continue;
                (void)Zarn_do_close(gv, FALSE);
            } else if (type == OP_GLOB) {
                if (!Zarn_do_close(gv, FALSE))
                    Zarn_ck_warner(packWARN(WARN_GLOB), "glob failed (child exited with status %d%s)",
                                   (int)(ZN_statusvalue >> 8),
                                   (ZN_statusvalue & 0x80) ? ", core dumped" : "");
            }
            SPAGAIN;
            if (gimme == G_SCALAR) {
                if (type != OP_RCATLINE)
                    S_undef_target(targ);
                XPUSHs(targ);
            }
            S_taint_line(io, sv);
            RETURN;
        }
        S_taint_line(io, sv);
        IoLINES(io)++;
        IoFLAGS(io) |= IOf_NOLINE;
        if (SvSMAGICAL(sv))
            Zarn_mg_set(sv);
        SPAGAIN;
        XPUSHs(sv);
        if (type == OP_GLOB) {
            const char *t1;
            // Strips one trailing character if it equals the first one of the record separator,
            // which removes the newline after a file name.
            if (SvCUR(sv) > 0 && ZN_rs && SvOK(ZN_rs) && SvPOK(ZN_rs) && SvCUR(ZN_rs) > 0
                && SvPVX(sv)[SvCUR(sv) - 1] == SvPVX(ZN_rs)[0]) {
                SvCUR_set(sv, SvCUR(sv) - 1);
                SvPVX(sv)[SvCUR(sv)] = '\0';
            }
            for (t1 = SvPVX_const(sv); *t1; t1++)
                if (strchr("$&*(){}[]'\";\\|?<>~`", *t1))
                    break;
            // A result that still contains pattern characters may be a pattern that matched
            // nothing. It is kept only if a file of that very name exists; otherwise it is popped
            // and the next record is read into the same scalar.
            if (*t1 && lstat(SvPVX_const(sv), &ZN_statbuf) < 0) {
                (void)POPs;
                continue;
            }
        } else if (SvUTF8(sv)) {
            // Checking starts at offset, so an appending readline examines the text just read and
            // not what the target held before.
            const U8 *const s = (const U8 *)SvPVX_const(sv) + offset;
            const STRLEN len = SvCUR(sv) - offset;
            const U8 *f;
            if (ckWARN(WARN_UTF8) && !Zarn_is_utf8_string_loclen(s, len, &f, NULL))
                Zarn_warner(packWARN(WARN_UTF8), "utf8 \"\\x%02X\" does not map to Unicode",
                            f < s + len ? *f : 0);
        }
        if (gimme == G_ARRAY) {
            // Many short lines may be kept at once, so slack above 20 bytes is given back. The
            // next record then needs a scalar of its own, since this one is on the stack.
            if (SvLEN(sv) - SvCUR(sv) > 20)
                SvPV_renew(sv, SvCUR(sv) + 1);
            sv = Zarn_sv_2mortal(Zarn_newSV(0));
            continue;
        }
        // Trims a buffer first obtained here when more than 80 bytes are spare: a 10-byte line
        // keeps 80 bytes, a 200-byte line keeps 240. A target that already had a buffer keeps its
        // size for the next read.
        if (gimme == G_SCALAR && !tmplen && SvLEN(sv) - SvCUR(sv) > 80) {
            const STRLEN new_len = SvCUR(sv) < 60 ? 80 : SvCUR(sv) + 40;
            SvPV_renew(sv, new_len);
        }
        RETURN;
    }
}

/* ---- end of file and position ---- */

bool Zarn_do_eof(GV *gv)
{
    IO *const io = gv && isGV_with_GP(gv) ? GvIO(gv) : NULL;
    if (!io)
        return TRUE;
    if (IoTYPE(io) == IoTYPE_WRONLY && ckWARN(WARN_IO))
        S_report_evil_fh(gv, io, -2);
    // Finds the end by trying: buffered data answers at once, otherwise one character is read and
    // pushed back. That read can block on a terminal or pipe. errno is restored so that the test
    // leaves no trace.
    while (IoIFP(io)) {
        ZarnIO *const fp = IoIFP(io);
        if (ZarnIO_has_cntptr(fp) && Zarn_ZarnIO_get_cnt(fp) > 0)
            return FALSE;
        const int saverrno = errno;
        const int ch = ZarnIO_getc(fp);
        if (ch != -1) {
            (void)ZarnIO_ungetc(fp, ch);
            errno = saverrno;
            return FALSE;
        }
        errno = saverrno;
        if (ZarnIO_has_cntptr(fp) && ZarnIO_canset_cnt(fp) && Zarn_ZarnIO_get_cnt(fp) < -1)
            Zarn_ZarnIO_set_cnt(fp, -1);
        // For the special form of eof on ARGV the end of one file is not the end of the input. The
        // walk moves on to the next file and the loop tests that one.
        if (ZN_op && (ZN_op->op_flags & OPf_SPECIAL) && gv == ZN_argvgv) {
            if (!Zarn_nextargv(gv))
                return TRUE;
        } else {
            return TRUE;
        }
    }
    return TRUE;
}

static void S_bad_position_handle(GV *gv, IO *io)
{
    if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
        S_report_evil_fh(gv, io, ZN_op ? ZN_op->op_type : OP_TELL);
    errno = EBADF;
}

Off_t Zarn_do_tell(GV *gv)
{
    IO *const io = gv && isGV_with_GP(gv) ? GvIO(gv) : NULL;
    if (io && IoIFP(io))
        return Zarn_ZarnIO_tell(IoIFP(io));
    S_bad_position_handle(gv, io);
    return (Off_t)-1;
}

bool Zarn_do_seek(GV *gv, Off_t pos, int whence)
{
    IO *const io = gv && isGV_with_GP(gv) ? GvIO(gv) : NULL;
    if (io && IoIFP(io))
        return Zarn_ZarnIO_seek(IoIFP(io), pos, whence) >= 0;
    S_bad_position_handle(gv, io);
    return FALSE;
}

Off_t Zarn_do_sysseek(GV *gv, Off_t pos, int whence)
{
    IO *const io = gv && isGV_with_GP(gv) ? GvIO(gv) : NULL;
    // Moves the descriptor directly and bypasses the stream's buffer, unlike Zarn_do_seek. Data
    // already buffered is neither dropped nor flushed here.
    if (io && IoIFP(io))
        return lseek(Zarn_ZarnIO_fileno(IoIFP(io)), pos, whence);
    S_bad_position_handle(gv, io);
    return (Off_t)-1;
}

/* ---- the walk over @ARGV ---- */

/* An in-place edit without a backup writes a new file beside the old
 * one and renames it over the old name once the file is done, so that
 * an edit that fails part way never loses the original. */
static char *S_inplace_tmp;     /* the new file while it is written */
static char *S_inplace_target;  /* the name it replaces */
static pid_t S_inplace_owner;   /* only the process that began it finishes it */

static void S_inplace_forget(void)
{
    Zarn_safesysfree(S_inplace_tmp);
    Zarn_safesysfree(S_inplace_target);
    S_inplace_tmp = S_inplace_target = NULL;
}

/* The end of one file's edit: the new text replaces the old only when all
 * of it was written and closed; otherwise it goes and the edit dies with
 * the reason, the original untouched. */
static void S_inplace_finish(void)
{
    // A forked child inherits these names. The pid test keeps it from renaming or removing a file
    // its parent is still writing.
    if (!S_inplace_tmp || getpid() != S_inplace_owner)
        return;
    bool ok = TRUE;
    int eno = 0;
    // The program may have closed ARGVOUT itself, in which case only the rename is left. errno is
    // cleared first so that a value left there afterwards comes from this close.
    if (ZN_argvoutgv && GvIO(ZN_argvoutgv) && IoIFP(GvIOp(ZN_argvoutgv))) {
        errno = 0;
        ok = Zarn_do_close(ZN_argvoutgv, FALSE);
        eno = errno;
    }
    if (ok && rename(S_inplace_tmp, S_inplace_target) == 0) {
        S_inplace_forget();
        return;
    }
    if (ok)
        eno = errno;
    (void)unlink(S_inplace_tmp);
    // S_inplace_forget frees the name, and the croak below leaves the function, so the message
    // uses a temporary copy.
    SV *const target = Zarn_sv_2mortal(Zarn_newSVpv(S_inplace_target, 0));
    S_inplace_forget();
    // A close can fail because of an earlier write error while leaving errno at 0; EIO then stands
    // in, so that the message does not report success.
    errno = eno ? eno : EIO;
    Zarn_croak(ok ? "Can't rename the in-place edit over %s: %s, file unchanged"
                  : "Can't write the in-place edit of %s: %s, file unchanged",
               SvPVX_const(target), Zarn_strerror(errno));
}

/* A program that dies in the middle of a file leaves it as it was. */
void Zarn_inplace_abandon(void)
{
    if (S_inplace_tmp && getpid() == S_inplace_owner) {
        (void)unlink(S_inplace_tmp);
        S_inplace_forget();
    }
}

/* One that exits in the middle of a file still gets its edit, written as
 * far as it went. */
static void S_inplace_atexit(void)
{
    // S_inplace_finish and Zarn_inplace_abandon clear the names, so this acts only on an edit
    // still under way at exit.
    if (S_inplace_tmp && getpid() == S_inplace_owner
        && rename(S_inplace_tmp, S_inplace_target) < 0)
        fprintf(stderr, "Can't rename %s to %s: %s\n", S_inplace_tmp, S_inplace_target,
                Zarn_strerror(errno));
}

/* the output side of one in-place file; NULL (after a warning and an
 * implicit close of the input) when the file is skipped */
static ZarnIO *S_inplace_start(GV *gv, SV *sv)
{
    S_TAINT_PROPER(NULL, "inplace open");
    if (ZN_oldname[0] == '-' && !ZN_oldname[1]) {
        Zarn_setdefout(Zarn_gv_fetchpvn_flags("STDOUT", 6, GV_ADD | GV_NOTQUAL, SVt_PVIO));
        return IoIFP(GvIOp(gv));
    }
    // Zarn_do_openn has just run fstat on the input. Mode and owners are copied now because
    // opening the output below overwrites ZN_statbuf.
    ZN_filemode = ZN_statbuf.st_mode;
    const uid_t fileuid = ZN_statbuf.st_uid;
    const gid_t filegid = ZN_statbuf.st_gid;
    if (!S_ISREG(ZN_filemode)) {
        Zarn_ck_warner_d(packWARN(WARN_INPLACE), "Can't do inplace edit: %s is not a regular file",
                         ZN_oldname);
        (void)Zarn_do_close(gv, FALSE);
        return NULL;
    }
    const char *outname = ZN_oldname;
    // A nonempty ZN_inplace other than "*" names a backup. Each star is replaced by the old name,
    // so "bak_*" turns "a.txt" into "bak_a.txt"; without a star the text is a suffix, and ".bak"
    // gives "a.txt.bak". The input stays readable after the rename because it is already open.
    if (*ZN_inplace && strcmp(ZN_inplace, "*") != 0) {
        const char *star = strchr(ZN_inplace, '*');
        if (star) {
            const char *begin = ZN_inplace;
            Zarn_sv_setpvn(sv, "", 0);
            do {
                Zarn_sv_catpvn(sv, begin, (STRLEN)(star - begin));
                Zarn_sv_catpvn(sv, ZN_oldname, strlen(ZN_oldname));
                begin = ++star;
            } while ((star = strchr(begin, '*')));
            if (*begin)
                Zarn_sv_catpvn(sv, begin, strlen(begin));
        } else
            Zarn_sv_catpvn(sv, ZN_inplace, strlen(ZN_inplace));
        if (rename(ZN_oldname, SvPV_nolen(sv)) < 0) {
            Zarn_ck_warner_d(packWARN(WARN_INPLACE), "Can't rename %s to %s: %s, skipping file",
                             ZN_oldname, SvPVX_const(sv), Zarn_strerror(errno));
            (void)Zarn_do_close(gv, FALSE);
            return NULL;
        }
    } else {
        /* no backup: the new text goes to a file of its own first */
        static unsigned counter;
        // The pid and a counter set the name apart from other processes and earlier files, as in
        // "a.txt.zi1234.1". It lies in the same directory as the original, so the later rename
        // stays within one file system.
        SV *const tmp = Zarn_sv_2mortal(Zarn_newSVpvf("%s.zi%ld.%u", ZN_oldname, (long)getpid(),
                                                      ++counter));
        outname = SvPVX_const(tmp);
    }
    errno = 0;
    // O_EXCL refuses a name that already exists, and mode 0600 keeps the new file private until
    // the original's mode is applied below.
    if (!Zarn_do_openn(ZN_argvoutgv, outname, (I32)strlen(outname), TRUE,
                       O_WRONLY | O_CREAT | O_EXCL, 0600, NULL, NULL, 0)) {
        Zarn_ck_warner_d(packWARN(WARN_INPLACE), "Can't do inplace edit on %s: %s", ZN_oldname,
                         Zarn_strerror(errno));
        (void)Zarn_do_close(gv, FALSE);
        return NULL;
    }
    // Only an edit without a backup has a rename to come. The exit handler is registered once,
    // however many files follow.
    if (outname != ZN_oldname) {
        static bool registered;
        if (!registered) {
            atexit(S_inplace_atexit);
            registered = TRUE;
        }
        S_inplace_tmp = Zarn_savepvn(outname, (I32)strlen(outname));
        S_inplace_target = Zarn_savepvn(ZN_oldname, (I32)strlen(ZN_oldname));
        S_inplace_owner = getpid();
    }
    Zarn_setdefout(ZN_argvoutgv);
    ZN_lastfd = Zarn_ZarnIO_fileno(IoIFP(GvIOp(ZN_argvoutgv)));
    (void)fstat(ZN_lastfd, &ZN_statbuf);
    // Ownership comes before the mode because changing the owner can clear the set-id bits. If the
    // old owners cannot be restored those bits are left out: 04755 becomes 0755.
    if (ZN_statbuf.st_uid != fileuid || ZN_statbuf.st_gid != filegid) {
        /* set-id bits only come back on a file that has its old owners */
        if (fchown(ZN_lastfd, fileuid, filegid) < 0 || fstat(ZN_lastfd, &ZN_statbuf) < 0
            || ZN_statbuf.st_uid != fileuid || ZN_statbuf.st_gid != filegid)
            ZN_filemode &= ~(mode_t)(S_ISUID | S_ISGID);
    }
    (void)fchmod(ZN_lastfd, ZN_filemode);
    return IoIFP(GvIOp(gv));
}

ZarnIO *Zarn_nextargv(GV *gv)
{
#ifdef ZARN_FUZZ_BUILD
    if (ZN_fuzz_sandbox)
        return NULL;            /* no file of @ARGV is opened, none edited */
#endif
    IO *const io = GvIOp(gv);
    if (!ZN_argvoutgv)
        ZN_argvoutgv = Zarn_gv_fetchpvn_flags("ARGVOUT", 7, GV_ADD | GV_NOTQUAL, SVt_PVIO);
    // Runs once at the start of a walk. The selected handle is stored with a count of its own,
    // which the array then owns, so it can be selected again after the last file.
    if (io && (IoFLAGS(io) & (IOf_ARGV | IOf_START)) == (IOf_ARGV | IOf_START)) {
        IoFLAGS(io) &= ~IOf_START;
        if (ZN_inplace) {
            if (!ZN_argvout_stack)
                ZN_argvout_stack = Zarn_newAV();
            if (ZN_defoutgv)
                SvREFCNT_inc_simple_void_NN(ZN_defoutgv);
            Zarn_av_push(ZN_argvout_stack, (SV *)ZN_defoutgv);
        }
    }
    // Writing to a file can clear its set-id bits, so they are applied again after the last text
    // has been flushed. This must come before S_inplace_finish, which closes the output.
    if (ZN_filemode & (S_ISUID | S_ISGID)) {
        IO *const oio = GvIOn(ZN_argvoutgv);
        if (IoIFP(oio))
            Zarn_ZarnIO_flush(IoIFP(oio));
        if (ZN_lastfd != -1)
            (void)fchmod(ZN_lastfd, ZN_filemode);
    }
    ZN_lastfd = -1;
    ZN_filemode = 0;
    S_inplace_finish();
    if (!GvAV(gv))
        return NULL;
    while (Zarn_av_len(GvAV(gv)) >= 0) {
        STRLEN oldlen;
        SV *const sv = Zarn_av_shift(GvAV(gv));
        SAVEFREESV(sv);
        SV *const argvsv = GvSVn(gv);
        Zarn_sv_setsv_flags(argvsv, sv, SV_GMAGIC);
        if (SvSMAGICAL(argvsv))
            Zarn_mg_set(argvsv);
        // Forcing a string here gives ZN_oldname a buffer separate from sv, whose text
        // S_inplace_start may rewrite into the backup name.
        ZN_oldname = SvPV_force_nolen(argvsv);
        oldlen = SvCUR(argvsv);
        // Without in-place editing the argument goes through the two-argument parser, so "ls |"
        // reads from a command and "-" means standard input. With it, the open is raw and the text
        // is taken as a file name.
        if (Zarn_do_openn(gv, ZN_oldname, (I32)oldlen, ZN_inplace != NULL, O_RDONLY, 0, NULL,
                          NULL, 0)) {
            if (!ZN_inplace)
                return IoIFP(GvIOp(gv));
            ZarnIO *const fp = S_inplace_start(gv, sv);
            if (fp)
                return fp;
            continue;
        }
        if (ckWARN_d(WARN_INPLACE)) {
            // stat may change errno, so the reason for the failed open is saved first. The walk
            // then goes on with the next argument.
            const int eno = errno;
            struct stat st;
            if (stat(ZN_oldname, &st) == 0 && !S_ISREG(st.st_mode))
                Zarn_warner(packWARN(WARN_INPLACE), "Can't do inplace edit: %s is not a regular file",
                            ZN_oldname);
            else
                Zarn_warner(packWARN(WARN_INPLACE), "Can't open %s: %s", ZN_oldname, Zarn_strerror(eno));
        }
    }
    // Ready for another walk: if @ARGV is filled again, the next read starts from the beginning.
    if (io && (IoFLAGS(io) & IOf_ARGV))
        IoFLAGS(io) |= IOf_START;
    if (ZN_inplace) {
        S_inplace_finish();
        (void)Zarn_do_close(ZN_argvoutgv, FALSE);
        if (io && (IoFLAGS(io) & IOf_ARGV) && ZN_argvout_stack
            && Zarn_av_len(ZN_argvout_stack) >= 0) {
            // The popped reference belongs to this code. Zarn_setdefout takes one of its own, so
            // the popped one is released afterwards.
            GV *const oldout = (GV *)Zarn_av_pop(ZN_argvout_stack);
            Zarn_setdefout(oldout);
            SvREFCNT_dec(oldout);
        } else {
            Zarn_setdefout(Zarn_gv_fetchpvn_flags("STDOUT", 6, GV_ADD | GV_NOTQUAL, SVt_PVIO));
        }
    }
    return NULL;
}

/* ---- exec ---- */

void Zarn_do_execfree(void)
{
    Zarn_safesysfree((void *)ZN_Argv);
    ZN_Argv = NULL;
    Zarn_safesysfree(ZN_Cmd);
    ZN_Cmd = NULL;
}

/* descriptor 2 as it was before a " 2>&1" join, while an exec is tried */
static int S_saved_stderr = -1;

static void S_restore_stderr(void)
{
    // Does nothing unless a join is in effect, so calling it twice is harmless. errno is kept for
    // the caller that is about to report it.
    if (S_saved_stderr >= 0) {
        const int e = errno;
        dup2(S_saved_stderr, 2);
        close(S_saved_stderr);
        S_saved_stderr = -1;
        errno = e;
    }
}

static void S_exec_failed(const char *cmd, int fd, int do_report)
{
    // errno is taken before anything else can change it, and descriptor 2 is restored before the
    // warning so that the message reaches the original stderr. With do_report the number is also
    // written to fd as a raw int, for the process at the other end to read.
    const int e = errno;
    S_restore_stderr();
    if (ckWARN(WARN_EXEC))
        Zarn_warner(packWARN(WARN_EXEC), "Can't exec \"%s\": %s", cmd, Zarn_strerror(e));
    if (do_report) {
        ssize_t n;
        do
            n = write(fd, &e, sizeof e);
        while (n < 0 && errno == EINTR);
        close(fd);
    }
    errno = e;
}

/* the process's own SIGFPE disposition is what the new image inherits */
static void S_fpe_swap_in(struct sigaction *ours)
{
    // An ignored signal stays ignored across exec, so the disposition in ZN_sigfpe_saved is
    // installed just before the call. If exec returns, S_fpe_swap_back undoes this and keeps the
    // errno that exec set.
    sigaction(SIGFPE, &ZN_sigfpe_saved, ours);
}

static void S_fpe_swap_back(struct sigaction *ours)
{
    const int e = errno;
    sigaction(SIGFPE, ours, NULL);
    errno = e;
}

// The arguments lie in mark+1 to sp, so three of them need four slots with the closing NULL. A
// nonempty really names the program to run while argv[0] keeps the first argument. The return
// value is FALSE; success does not return.
bool Zarn_do_aexec5(SV *really, SV **mark, SV **sp, int fd, int do_report)
{
    if (sp > mark) {
        const char **a;
        ZN_Argv = a = (const char **)Zarn_safesysmalloc((MEM_SIZE)((sp - mark + 1) * sizeof(char *)));
        while (++mark <= sp)
            *a++ = *mark ? SvPV_nolen_const(*mark) : "";
        *a = NULL;
        const char *const tmps = really ? SvPV_nolen_const(really) : NULL;
        const char *const prog = (tmps && *tmps) ? tmps : ZN_Argv[0];
        // Without a leading slash execvp may search PATH, so the environment has to pass the taint
        // check.
        if (ZN_tainting && prog[0] != '/')
            Zarn_taint_env();
        struct sigaction ours;
        S_fpe_swap_in(&ours);
        execvp(prog, (char *const *)ZN_Argv);
        S_fpe_swap_back(&ours);
        S_exec_failed(really ? tmps : ZN_Argv[0], fd, do_report);
    }
    Zarn_do_execfree();
    return FALSE;
}

static bool S_exec_shell(char *cmd, int fd, int do_report)
{
    struct sigaction ours;
    S_fpe_swap_in(&ours);
    execl(ZN_sh_path, "sh", "-c", cmd, (char *)NULL);
    S_fpe_swap_back(&ours);
    S_exec_failed(ZN_sh_path, fd, do_report);
    return FALSE;
}

// Runs cmd directly if it needs no shell, which saves a process image, and otherwise through
// ZN_sh_path. It writes into cmd, so the caller must pass a private copy.
static bool S_exec3(char *cmd, int fd, int do_report)
{
    char *s;
    while (S_isSPACE(*cmd))
        cmd++;

    /* the C shell short cut */
    if (strnEQ(cmd, ZN_cshname, sizeof(ZN_cshname) - 1)
        && strnEQ(cmd + sizeof(ZN_cshname) - 1, " -c", 3)) {
        char flags[4] = "-c";
        s = cmd + sizeof(ZN_cshname) - 1 + 3;
        if (*s == 'f') {
            s++;
            strcpy(flags, "-cf");
        }
        if (*s == ' ')
            s++;
        if (*s++ == '\'') {
            char *const ncmd = s;
            while (*s)
                s++;
            if (s > ncmd && s[-1] == '\n')
                *--s = '\0';
            if (s > ncmd && s[-1] == '\'') {
                *--s = '\0';
                struct sigaction ours;
                S_fpe_swap_in(&ours);
                execl(ZN_cshname, "csh", flags, ncmd, (char *)NULL);
                S_fpe_swap_back(&ours);
                *s = '\'';
                S_exec_failed(ZN_cshname, fd, do_report);
                return FALSE;
            }
        }
    }

    /* leading assignment, "." and "exec" need the shell */
    if (*cmd == '.' && S_isSPACE(cmd[1]))
        return S_exec_shell(cmd, fd, do_report);
    if (strnEQ(cmd, "exec", 4) && S_isSPACE(cmd[4]))
        return S_exec_shell(cmd, fd, do_report);
    // A word followed directly by "=", as in "A=1 cmd", sets a variable for the command, which
    // only a shell can do.
    s = cmd;
    while (isALNUM(*s))
        s++;
    if (s > cmd && *s == '=')
        return S_exec_shell(cmd, fd, do_report);

    // Any shell character sends the whole command to the shell, with two exceptions handled here:
    // one newline at the very end, and a final " 2>&1".
    for (s = cmd; *s; s++) {
        if (*s == ' ' || isALPHA(*s) || !strchr("$&*(){}[]'\";\\|?<>~`\n", *s))
            continue;
        if (*s == '\n' && !s[1]) {
            *s = '\0';
            break;
        }
        // In "ls -l 2>&1" s stands on the ">", so s[-2] is the blank before the 2. The join is
        // done here with dup2 and the text is cut at that blank, leaving "ls -l" to run directly.
        // Anything but blanks after the 1 goes to the shell.
        if (*s == '>' && s - cmd >= 2 && s[-1] == '2' && S_isSPACE(s[-2]) && s[1] == '&'
            && s[2] == '1') {
            const char *t = s + 3;
            while (S_isSPACE(*t))
                t++;
            if (!*t) {
                /* keep our own stderr in case the exec fails */
                if (S_saved_stderr < 0)
                    S_saved_stderr = dup(2);
                if (dup2(1, 2) != -1) {
                    s[-2] = '\0';
                    break;
                }
            }
        }
        return S_exec_shell(cmd, fd, do_report);
    }

    const size_t len = strlen(cmd);
    // Words are separated by at least one blank, so len characters hold at most (len + 1) / 2 of
    // them. "a b c" has length 5 and gets 5 / 2 + 2 = 4 slots: three words and the NULL.
    ZN_Argv = (const char **)Zarn_safesysmalloc((MEM_SIZE)((len / 2 + 2) * sizeof(char *)));
    // Splitting writes NUL bytes between the words, so it is done on a copy. cmd stays whole for
    // the shell fallback below.
    ZN_Cmd = Zarn_savepvn(cmd, len);
    const char **a = ZN_Argv;
    for (s = ZN_Cmd; *s;) {
        while (*s && S_isSPACE(*s))
            s++;
        if (*s)
            *a++ = s;
        while (*s && !S_isSPACE(*s))
            s++;
        if (*s)
            *s++ = '\0';
    }
    *a = NULL;
    if (ZN_Argv[0]) {
        struct sigaction ours;
        S_fpe_swap_in(&ours);
        execvp(ZN_Argv[0], (char *const *)ZN_Argv);
        S_fpe_swap_back(&ours);
        // The file may be executable but in no format the system can load, such as a script
        // without an interpreter line. The shell is given the command instead; a " 2>&1" already
        // cut off is still in effect on descriptor 2.
        if (errno == ENOEXEC) {
            Zarn_do_execfree();
            return S_exec_shell(cmd, fd, do_report);
        }
        S_exec_failed(ZN_Argv[0], fd, do_report);
    }
    Zarn_do_execfree();
    return FALSE;
}

bool Zarn_do_exec3(const char *incmd, int fd, int do_report)
{
    const size_t len = strlen(incmd);
    char *const buf = (char *)Zarn_safesysmalloc((MEM_SIZE)(len + 1));
    memcpy(buf, incmd, len + 1);
    const bool r = S_exec3(buf, fd, do_report);
    // Covers the ways out of S_exec3 that do not pass through S_exec_failed; after a reported
    // failure it finds nothing left to undo.
    S_restore_stderr();
    Zarn_safesysfree(buf);
    return r;
}

ZN_END_EXTERN_C

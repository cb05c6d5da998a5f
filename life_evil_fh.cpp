/* life_evil_fh.cpp: the warning for a handle used the wrong way (read on
 * an output-only handle, any I/O on a closed or never-opened one). */
#include "zarn.h"

ZN_START_EXTERN_C

void Zarn_report_evil_fh(const GV *gv, const IO *io, I32 op)
{
    const char *const name = gv && SvTYPE(gv) == SVt_PVGV && isGV_with_GP(gv)
                                 ? GvENAME(gv) : NULL;

    /* -1 and -2 stand for a read on an output-only handle and the reverse */
    if (op == -1 || op == -2) {
        if (!ckWARN(WARN_IO))
            return;
        const char *const dir = op == -1 ? "in" : "out";
        if (name && *name)
            Zarn_warner(packWARN(WARN_IO), "Filehandle %s opened only for %sput", name, dir);
        else
            Zarn_warner(packWARN(WARN_IO), "Filehandle opened only for %sput", dir);
        return;
    }

    const bool closed = gv && io && IoTYPE(io) == IoTYPE_CLOSED;
    const I32 warn_type = closed ? WARN_CLOSED : WARN_UNOPENED;
    if (!ckWARN(warn_type))
        return;

    /* "<HANDLE>" and "write exit" read badly in a message */
    const char *const func = op == OP_READLINE ? "readline"
                             : op == OP_LEAVEWRITE ? "write"
                             : op < 0 ? "" : ZN_op_desc[op];
    const char *const pars = op >= OP_FTRREAD && op <= OP_FTBINARY ? "" : "()";
    const char *const kind = (op >= OP_SEND && op <= OP_GETPEERNAME)
                                     || (io && IoTYPE(io) == IoTYPE_SOCKET)
                                 ? "socket" : "filehandle";
    const char *const state = closed ? "closed" : "unopened";
    const bool dirhandle = io && IoDIRP(io) && !(IoFLAGS(io) & IOf_FAKE_DIRP);

    if (name && *name) {
        Zarn_warner(packWARN(warn_type), "%s%s on %s %s %s", func, pars, state, kind, name);
        if (dirhandle)
            Zarn_warner(packWARN(warn_type), "\t(Are you trying to call %s%s on dirhandle %s?)\n",
                        func, pars, name);
    } else {
        Zarn_warner(packWARN(warn_type), "%s%s on %s %s", func, pars, state, kind);
        if (dirhandle && gv)
            Zarn_warner(packWARN(warn_type), "\t(Are you trying to call %s%s on dirhandle?)\n",
                        func, pars);
    }
}

ZN_END_EXTERN_C

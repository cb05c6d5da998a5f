/* pp_sys_db.cpp: the name-database operators (hosts, networks, protocols,
 * services, users, groups), getlogin and syscall.  Each lookup family
 * shares one run function that picks the platform call by op type; list
 * context gets the whole entry, scalar context one field of it.
 */
#include "zarn.h"
#include <errno.h>
#include <grp.h>
#include <netdb.h>
#include <arpa/inet.h>
#include <pwd.h>
#include <shadow.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

ZN_START_EXTERN_C

static bool S_want_list(void)
{
    return GIMME == G_ARRAY;
}

static SV *S_mpv(const char *s)
{
    return s ? Zarn_sv_2mortal(Zarn_newSVpvn(s, strlen(s)))
             : Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
}

static SV *S_miv(IV i)
{
    return Zarn_sv_2mortal(Zarn_newSViv(i));
}

/* a name list (aliases, members) as one space-separated string */
static SV *S_space_join_names_mortal(char *const *names)
{
    SV *const sv = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    if (names) {
        for (char *const *n = names; *n; n++) {
            if (n != names)
                Zarn_sv_catpvn(sv, " ", 1);
            Zarn_sv_catpvn(sv, *n, strlen(*n));
        }
    }
    return sv;
}

/* the byte string of a name operand */
static const char *S_bytes(SV *sv, STRLEN *lenp)
{
    STRLEN len;
    const char *const s = SvPVbyte(sv, len);
    if (lenp)
        *lenp = len;
    return s;
}

static IV S_iv(SV *sv)
{
    return SvIV(sv);
}

static UV S_uv(SV *sv)
{
    return SvUV(sv);
}

static void S_set_h_errno(void)
{
    ZN_statusvalue = h_errno == -1 ? -1 : (I32)(h_errno & 0xffff);
}

/* ---- hosts ---- */

OP *Zarn_pp_ghostent(void)
{
    dSP;
    const I32 which = ZN_op->op_type;
    struct hostent *hent = NULL;
    if (which == OP_GHBYNAME) {
        const char *const name = S_bytes(POPs, NULL);
        PUTBACK;
        hent = gethostbyname(name);
    } else if (which == OP_GHBYADDR) {
        const int addrtype = (int)S_iv(POPs);
        STRLEN addrlen;
        const char *const addr = S_bytes(POPs, &addrlen);
        PUTBACK;
        hent = gethostbyaddr(addr, (socklen_t)addrlen, addrtype);
    } else {
        PUTBACK;
        hent = gethostent();
    }
    SPAGAIN;
    if (!hent)
        S_set_h_errno();
    if (!S_want_list()) {
        EXTEND(sp, 1);
        if (!hent)
            PUSHs(Zarn_sv_newmortal());
        else if (which == OP_GHBYNAME)
            PUSHs(hent->h_addr_list && hent->h_addr_list[0]
                      ? Zarn_sv_2mortal(Zarn_newSVpvn(hent->h_addr_list[0], (STRLEN)hent->h_length))
                      : Zarn_sv_newmortal());
        else
            PUSHs(S_mpv(hent->h_name));
        RETURN;
    }
    if (hent) {
        EXTEND(sp, 4);
        PUSHs(S_mpv(hent->h_name));
        PUSHs(S_space_join_names_mortal(hent->h_aliases));
        PUSHs(S_miv(hent->h_addrtype));
        PUSHs(S_miv(hent->h_length));
        if (hent->h_addr_list) {
            for (char **a = hent->h_addr_list; *a; a++)
                mXPUSHs(Zarn_newSVpvn(*a, (STRLEN)hent->h_length));
        }
    }
    RETURN;
}

/* ---- networks ---- */

OP *Zarn_pp_gnetent(void)
{
    dSP;
    const I32 which = ZN_op->op_type;
    struct netent *nent = NULL;
    if (which == OP_GNBYNAME) {
        const char *const name = S_bytes(POPs, NULL);
        PUTBACK;
        nent = getnetbyname(name);
    } else if (which == OP_GNBYADDR) {
        const int addrtype = (int)S_iv(POPs);
        const uint32_t net = (uint32_t)S_uv(POPs);
        PUTBACK;
        nent = getnetbyaddr(net, addrtype);
    } else {
        PUTBACK;
        nent = getnetent();
    }
    SPAGAIN;
    if (!nent)
        S_set_h_errno();
    if (!S_want_list()) {
        EXTEND(sp, 1);
        if (!nent)
            PUSHs(Zarn_sv_newmortal());
        else if (which == OP_GNBYNAME)
            PUSHs(Zarn_sv_2mortal(Zarn_newSVuv((UV)nent->n_net)));
        else
            PUSHs(S_mpv(nent->n_name));
        RETURN;
    }
    if (nent) {
        EXTEND(sp, 4);
        PUSHs(S_mpv(nent->n_name));
        PUSHs(S_space_join_names_mortal(nent->n_aliases));
        PUSHs(S_miv(nent->n_addrtype));
        PUSHs(Zarn_sv_2mortal(Zarn_newSVuv((UV)nent->n_net)));
    }
    RETURN;
}

/* ---- protocols ---- */

OP *Zarn_pp_gprotoent(void)
{
    dSP;
    const I32 which = ZN_op->op_type;
    struct protoent *pent = NULL;
    if (which == OP_GPBYNAME) {
        const char *const name = S_bytes(POPs, NULL);
        PUTBACK;
        pent = getprotobyname(name);
    } else if (which == OP_GPBYNUMBER) {
        const int number = (int)S_iv(POPs);
        PUTBACK;
        pent = getprotobynumber(number);
    } else {
        PUTBACK;
        pent = getprotoent();
    }
    SPAGAIN;
    if (!S_want_list()) {
        EXTEND(sp, 1);
        if (!pent)
            PUSHs(Zarn_sv_newmortal());
        else if (which == OP_GPBYNAME)
            PUSHs(S_miv(pent->p_proto));
        else
            PUSHs(S_mpv(pent->p_name));
        RETURN;
    }
    if (pent) {
        EXTEND(sp, 3);
        PUSHs(S_mpv(pent->p_name));
        PUSHs(S_space_join_names_mortal(pent->p_aliases));
        PUSHs(S_miv(pent->p_proto));
    }
    RETURN;
}

/* ---- services ---- */

OP *Zarn_pp_gservent(void)
{
    dSP;
    const I32 which = ZN_op->op_type;
    struct servent *sent = NULL;
    if (which == OP_GSBYNAME || which == OP_GSBYPORT) {
        STRLEN plen;
        const char *proto = S_bytes(POPs, &plen);
        if (!plen)
            proto = NULL;
        if (which == OP_GSBYNAME) {
            const char *const name = S_bytes(POPs, NULL);
            PUTBACK;
            sent = getservbyname(name, proto);
        } else {
            const unsigned short port = htons((unsigned short)S_uv(POPs));
            PUTBACK;
            sent = getservbyport(port, proto);
        }
    } else {
        PUTBACK;
        sent = getservent();
    }
    SPAGAIN;
    if (!S_want_list()) {
        EXTEND(sp, 1);
        if (!sent)
            PUSHs(Zarn_sv_newmortal());
        else if (which == OP_GSBYNAME)
            PUSHs(S_miv(ntohs((unsigned short)sent->s_port)));
        else
            PUSHs(S_mpv(sent->s_name));
        RETURN;
    }
    if (sent) {
        EXTEND(sp, 4);
        PUSHs(S_mpv(sent->s_name));
        PUSHs(S_space_join_names_mortal(sent->s_aliases));
        PUSHs(S_miv(ntohs((unsigned short)sent->s_port)));
        PUSHs(S_mpv(sent->s_proto));
    }
    RETURN;
}

/* ---- set and end of the network databases ---- */

static OP *S_set_stayopen(void (*fn)(int))
{
    dSP;
    int stayopen = 0;
    if (ZN_op->op_flags & OPf_KIDS)
        stayopen = (int)S_iv(POPs);
    PUTBACK;
    fn(stayopen);
    SPAGAIN;
    XPUSHs(&ZN_sv_yes);
    RETURN;
}

static OP *S_call_void(void (*fn)(void))
{
    dSP;
    PUTBACK;
    fn();
    SPAGAIN;
    XPUSHs(&ZN_sv_yes);
    RETURN;
}

OP *Zarn_pp_shostent(void) { return S_set_stayopen(sethostent); }
OP *Zarn_pp_snetent(void) { return S_set_stayopen(setnetent); }
OP *Zarn_pp_sprotoent(void) { return S_set_stayopen(setprotoent); }
OP *Zarn_pp_sservent(void) { return S_set_stayopen(setservent); }
OP *Zarn_pp_ehostent(void) { return S_call_void(endhostent); }
OP *Zarn_pp_enetent(void) { return S_call_void(endnetent); }
OP *Zarn_pp_eprotoent(void) { return S_call_void(endprotoent); }
OP *Zarn_pp_eservent(void) { return S_call_void(endservent); }
OP *Zarn_pp_spwent(void) { return S_call_void(setpwent); }
OP *Zarn_pp_epwent(void) { return S_call_void(endpwent); }
OP *Zarn_pp_sgrent(void) { return S_call_void(setgrent); }
OP *Zarn_pp_egrent(void) { return S_call_void(endgrent); }

/* ---- users ---- */

/* The password field: the shadow entry's hash when one is readable, else
 * the placeholder of the user entry.  A hash is tainted whether or not
 * taint checks are on, so that it cannot reach a command or file name
 * unnoticed; it is never put into a message. */
static SV *S_pw_passwd(const struct passwd *pw)
{
    const char *pass = pw->pw_passwd;
    const int saved = errno;
    bool shadowed = FALSE;
    struct spwd *const spw = pw->pw_name ? getspnam(pw->pw_name) : NULL;
    if (spw && spw->sp_pwdp) {
        pass = spw->sp_pwdp;
        shadowed = TRUE;
    }
    errno = saved;
    SV *const sv = S_mpv(pass);
    if (shadowed || ZN_tainting)
        Zarn_sv_taint(sv);
    return sv;
}

static SV *S_tainted_pv(const char *s)
{
    SV *const sv = S_mpv(s);
    if (ZN_tainting)
        Zarn_sv_taint(sv);
    return sv;
}

OP *Zarn_pp_gpwent(void)
{
    dSP;
    const I32 which = ZN_op->op_type;
    struct passwd *pw = NULL;
    if (which == OP_GPWNAM) {
        const char *const name = S_bytes(POPs, NULL);
        PUTBACK;
        pw = getpwnam(name);
    } else if (which == OP_GPWUID) {
        const uid_t uid = (uid_t)S_iv(POPs);
        PUTBACK;
        pw = getpwuid(uid);
    } else {
        PUTBACK;
        pw = getpwent();
    }
    SPAGAIN;
    if (!S_want_list()) {
        EXTEND(sp, 1);
        if (!pw)
            PUSHs(Zarn_sv_newmortal());
        else if (which == OP_GPWNAM)
            PUSHs(Zarn_sv_2mortal(Zarn_newSVuv((UV)pw->pw_uid)));
        else
            PUSHs(S_mpv(pw->pw_name));
        RETURN;
    }
    if (pw) {
        EXTEND(sp, 9);
        PUSHs(S_mpv(pw->pw_name));
        PUTBACK;
        SV *const pass = S_pw_passwd(pw);
        SPAGAIN;
        PUSHs(pass);
        PUSHs(Zarn_sv_2mortal(Zarn_newSVuv((UV)pw->pw_uid)));
        PUSHs(Zarn_sv_2mortal(Zarn_newSVuv((UV)pw->pw_gid)));
        /* this platform's entries have neither an age nor a comment */
        PUSHs(S_mpv(NULL));
        PUSHs(S_mpv(NULL));
        PUSHs(S_tainted_pv(pw->pw_gecos));
        PUSHs(S_mpv(pw->pw_dir));
        PUSHs(S_tainted_pv(pw->pw_shell));
    }
    RETURN;
}

/* ---- groups ---- */

OP *Zarn_pp_ggrent(void)
{
    dSP;
    const I32 which = ZN_op->op_type;
    struct group *gr = NULL;
    if (which == OP_GGRNAM) {
        const char *const name = S_bytes(POPs, NULL);
        PUTBACK;
        gr = getgrnam(name);
    } else if (which == OP_GGRGID) {
        const gid_t gid = (gid_t)S_iv(POPs);
        PUTBACK;
        gr = getgrgid(gid);
    } else {
        PUTBACK;
        gr = getgrent();
    }
    SPAGAIN;
    if (!S_want_list()) {
        EXTEND(sp, 1);
        if (!gr)
            PUSHs(Zarn_sv_newmortal());
        else if (which == OP_GGRNAM)
            PUSHs(Zarn_sv_2mortal(Zarn_newSVuv((UV)gr->gr_gid)));
        else
            PUSHs(S_mpv(gr->gr_name));
        RETURN;
    }
    if (gr) {
        EXTEND(sp, 4);
        PUSHs(S_mpv(gr->gr_name));
        PUSHs(S_mpv(gr->gr_passwd));
        PUSHs(Zarn_sv_2mortal(Zarn_newSVuv((UV)gr->gr_gid)));
        PUSHs(S_space_join_names_mortal(gr->gr_mem));
    }
    RETURN;
}

/* ---- getlogin ---- */

OP *Zarn_pp_getlogin(void)
{
    dSP;
    dTARGET;
    const char *const name = getlogin();
    EXTEND(sp, 1);
    if (!name) {
        PUSHs(&ZN_sv_undef);
        RETURN;
    }
    Zarn_sv_setpvn(targ, name, strlen(name));
    PUSHTARG;
    RETURN;
}

/* ---- syscall ---- */

/* Strings are passed by the address of their buffer so that the call can
 * fill them; the kernel trusts the program about their size, which is why
 * the operator is subject to taint checks. */
OP *Zarn_pp_syscall(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    dTARGET;
    const I32 items = (I32)(sp - mark);
    if (ZN_tainting) {
        for (SV **p = mark + 1; p <= sp; p++) {
            if (SvMAGICAL(*p) && Zarn_sv_tainted(*p)) {
                ZN_tainted = TRUE;
                break;
            }
        }
        Zarn_taint_proper(NULL, "syscall");
    }
    if (items <= 0)
        Zarn_croak("Too few args to syscall");
    if (items > 8)
        Zarn_croak("Too many args to syscall");
    long a[8];
    memset(a, 0, sizeof a);
    for (I32 i = 0; i < items; i++) {
        SV *const sv = mark[1 + i];
        if (i == 0 || SvNIOK(sv))
            a[i] = (long)SvIV(sv);
        else if (sv == &ZN_sv_undef)
            a[i] = 0;
        else {
            STRLEN len;
            a[i] = (long)SvPV_force(sv, len);
        }
    }
    PUTBACK;
    long ret;
    switch (items) {
    case 1: ret = syscall(a[0]); break;
    case 2: ret = syscall(a[0], a[1]); break;
    case 3: ret = syscall(a[0], a[1], a[2]); break;
    case 4: ret = syscall(a[0], a[1], a[2], a[3]); break;
    case 5: ret = syscall(a[0], a[1], a[2], a[3], a[4]); break;
    case 6: ret = syscall(a[0], a[1], a[2], a[3], a[4], a[5]); break;
    case 7: ret = syscall(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); break;
    default: ret = syscall(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); break;
    }
    const int e = errno;
    SPAGAIN;
    sp = ORIGMARK;
    Zarn_sv_setiv(targ, (IV)ret);
    SvSETMAGIC(targ);
    errno = e;
    XPUSHs(targ);
    RETURN;
}

ZN_END_EXTERN_C

/* Socket.cpp: socket addresses packed and unpacked as the host's C
 * structures, IPv4 and IPv6 address text, and the socket constants. */
#include "zarn.h"
#include "proxy_constants.h"
#include "const-Socket.h"
#include "doop.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>

// Converts between script values and the C library's socket addresses. Addresses travel as byte
// strings: the text converters yield raw bytes in network order, the pack functions copy their
// input into a zeroed structure, and the matching unpack functions check length and family before
// handing the parts back. Wrong lengths or families croak, while host text that gives no address
// returns undef. No function here keeps state of its own between calls; boot_Socket registers them
// all along with the constants.
ZN_START_EXTERN_C

#define SUN_PATH_MAX ((STRLEN)sizeof(((struct sockaddr_un *)0)->sun_path))

/* the bytes of a value that must not hold wide characters */
static const char *S_bytes_checked(SV *sv, STRLEN *lenp, const char *func)
{
    // With TRUE a failed downgrade returns false instead of croaking itself, so the message can
    // name the calling function. The downgrade changes sv in place.
    if (SvUTF8(sv) && !IN_BYTES) {
        if (!Zarn_sv_utf8_downgrade(sv, TRUE))
            Zarn_croak("Wide character in %s", func);
    }
    return SvPVbyte(sv, *lenp);
}

// Declares the stack variables as well as checking the count, so it must come first in a body
// whose parameter is called cv, before any use of ST().
#define ARGS(n, params) dXSARGS; if (items != (n)) Zarn_croak_xs_usage(cv, params)

void XS_Socket_inet_aton(CV *cv)
{
    ARGS(1, "host");
    const char *const host = SvPV_nolen(ST(0));
    struct in_addr ip_address;
    // Dotted text is tried first and needs no lookup. An empty host skips inet_aton and goes on to
    // gethostbyname like any other text that fails to parse.
    int ok = *host != '\0' && inet_aton(host, &ip_address);
    if (!ok) {
        struct hostent *const phe = gethostbyname(host);
        // Only a 4-byte IPv4 result may be copied into ip_address; the first address listed is
        // taken and the others are ignored.
        if (phe && phe->h_addrtype == AF_INET && phe->h_length == 4) {
            memcpy(&ip_address, phe->h_addr_list[0], 4);
            ok = 1;
        }
    }
    ST(0) = ok ? Zarn_sv_2mortal(Zarn_newSVpvn((const char *)&ip_address, 4)) : &ZN_sv_undef;
    XSRETURN(1);
}

void XS_Socket_inet_ntoa(CV *cv)
{
    ARGS(1, "ip_address_sv");
    STRLEN len;
    const U8 *const ip = (const U8 *)S_bytes_checked(ST(0), &len, "Socket::inet_ntoa");
    if (len != 4)
        Zarn_croak("Bad arg length for %s, length is %d, should be %d", "Socket::inet_ntoa", (int)len, 4);
    char buf[16];
    snprintf(buf, sizeof buf, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpv(buf, 0));
    XSRETURN(1);
}

void XS_Socket_sockaddr_family(CV *cv)
{
    ARGS(1, "sockaddr");
    STRLEN len;
    const char *const s = SvPVbyte(ST(0), len);
    if (len < 2)
        Zarn_croak("Bad arg length for %s, length is %d, should be at least %d",
                   "Socket::sockaddr_family", (int)len, 2);
    unsigned short fam;
    // Copied rather than read through a cast pointer, as the string's bytes need not be aligned.
    // The family is in host byte order, so it is not swapped.
    memcpy(&fam, s, 2);
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(fam));
    XSRETURN(1);
}

void XS_Socket_pack_sockaddr_un(CV *cv)
{
    ARGS(1, "pathname");
    STRLEN len;
    const char *const path = SvPV(ST(0), len);
    struct sockaddr_un sun_ad;
    memset(&sun_ad, 0, sizeof sun_ad);
    sun_ad.sun_family = AF_UNIX;
    if (len > SUN_PATH_MAX)
        len = SUN_PATH_MAX;    /* longer paths are cut, as the structure holds no more */
    memcpy(sun_ad.sun_path, path, len);
    // A path starting with NUL is an abstract name on Linux, where the address length decides
    // where the name ends; trailing zeros would become part of it. With the path at offset 2, a
    // NUL followed by "abc" packs to 2 + 4 = 6 bytes. Other paths, including an empty one or a
    // lone NUL, give the whole structure.
    const STRLEN addr_len = (len > 1 && path[0] == '\0')
        ? (STRLEN)offsetof(struct sockaddr_un, sun_path) + len : (STRLEN)sizeof sun_ad;
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn((const char *)&sun_ad, addr_len));
    XSRETURN(1);
}

void XS_Socket_unpack_sockaddr_un(CV *cv)
{
    ARGS(1, "sun_sv");
    STRLEN len;
    const char *const s = SvPVbyte(ST(0), len);
    struct sockaddr_un addr;
    /* the kernel reports local addresses shorter than the structure
     * (family, path and its NUL): those are read as zero-padded */
    if (len > sizeof addr || len < 2)
        Zarn_croak("Bad arg length for %s, length is %d, should be %d", "Socket::unpack_sockaddr_un",
                   (int)len, (int)sizeof addr);
    memset(&addr, 0, sizeof addr);
    memcpy(&addr, s, len);
    if (addr.sun_family != AF_UNIX)
        Zarn_croak("Bad address family for %s, got %d, should be %d", "Socket::unpack_sockaddr_un",
                   addr.sun_family, AF_UNIX);
    STRLEN n;
    if (addr.sun_path[0] == '\0') {
        // An abstract name may contain NULs, so its length comes from the address: 6 bytes leave a
        // 4-byte name, and 2 bytes, a family alone, leave an empty one. A full-size structure
        // yields the entire path field, padding included.
        n = len == sizeof addr ? SUN_PATH_MAX : len - 2;
    } else {
        // The bound matters because a path that fills sun_path has no terminating NUL.
        for (n = 0; n < SUN_PATH_MAX && addr.sun_path[n]; n++)
            ;
    }
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn(addr.sun_path, n));
    XSRETURN(1);
}

void XS_Socket_pack_sockaddr_in(CV *cv)
{
    ARGS(2, "port, ip_address_sv");
    // The cast keeps the low 16 bits, so 65537 becomes port 1.
    const unsigned short port = (unsigned short)SvUV(ST(0));
    STRLEN len;
    const char *const ip = S_bytes_checked(ST(1), &len, "Socket::pack_sockaddr_in");
    if (len != 4)
        Zarn_croak("Bad arg length for %s, length is %d, should be %d", "Socket::pack_sockaddr_in",
                   (int)len, 4);
    struct sockaddr_in sin;
    // Clears the padding too, so equal ports and addresses always pack to equal strings.
    memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    memcpy(&sin.sin_addr, ip, 4);
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn((const char *)&sin, sizeof sin));
    XSRETURN(1);
}

void XS_Socket_unpack_sockaddr_in(CV *cv)
{
    ARGS(1, "sin_sv");
    STRLEN len;
    const char *const s = SvPVbyte(ST(0), len);
    struct sockaddr_in addr;
    if (len != sizeof addr)
        Zarn_croak("Bad arg length for %s, length is %d, should be %d", "Socket::unpack_sockaddr_in",
                   (int)len, (int)sizeof addr);
    memcpy(&addr, s, sizeof addr);
    if (addr.sin_family != AF_INET)
        Zarn_croak("Bad address family for %s, got %d, should be %d", "Socket::unpack_sockaddr_in",
                   addr.sin_family, AF_INET);
    // Drops the argument so that the results start in its place. Two values replace one, hence the
    // EXTEND before pushing; PUTBACK then publishes the new stack top, the job XSRETURN does
    // elsewhere.
    SP = MARK;
    EXTEND(sp, 2);
    PUSHs(Zarn_sv_2mortal(Zarn_newSViv(ntohs(addr.sin_port))));
    PUSHs(Zarn_sv_2mortal(Zarn_newSVpvn((const char *)&addr.sin_addr, 4)));
    PUTBACK;
}

void XS_Socket_inet_ntop(CV *cv)
{
    ARGS(2, "af, ip_address_sv");
    const int af = (int)SvIV(ST(0));
    if (af != AF_INET && af != AF_INET6)
        Zarn_croak("Bad address family for Socket::inet_ntop, got %d, should be either AF_INET or AF_INET6", af);
    STRLEN len;
    const char *const ip = SvPV(ST(1), len);
    // Only this many leading bytes are read; the check below keeps the copy from running past the
    // end of ip.
    const STRLEN need = af == AF_INET ? 4 : 16;
    if (len < need)
        Zarn_croak("Bad arg length for Socket::inet_ntop, length is %d, should be %d", (int)len, (int)need);
    unsigned char addr[16];
    memcpy(addr, ip, need);
    char str[INET6_ADDRSTRLEN];
    inet_ntop(af, addr, str, sizeof str);
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpv(str, 0));
    XSRETURN(1);
}

void XS_Socket_inet_pton(CV *cv)
{
    ARGS(2, "af, host");
    const int af = (int)SvIV(ST(0));
    if (af != AF_INET && af != AF_INET6)
        Zarn_croak("Bad address family for %s, got %d, should be either AF_INET or AF_INET6",
                   "Socket::inet_pton", af);
    const char *const host = SvPV_nolen(ST(1));
    unsigned char addr[16];
    // inet_pton returns 0 for text it cannot parse and -1 for an unsupported family, so only a
    // positive result means addr was filled. Host names are not looked up here, unlike in
    // inet_aton.
    const int ok = *host != '\0' && inet_pton(af, host, addr) > 0;
    ST(0) = ok ? Zarn_sv_2mortal(Zarn_newSVpvn((const char *)addr, af == AF_INET ? 4 : 16))
               : &ZN_sv_undef;
    XSRETURN(1);
}

void boot_Socket(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Socket.cpp";
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "1.87", 4);
    zn_const_register_proxy("Socket::constant", &Socket_const_tables, file);
    Zarn_newXS("Socket::inet_aton", XS_Socket_inet_aton, file);
    Zarn_newXS("Socket::inet_ntoa", XS_Socket_inet_ntoa, file);
    Zarn_newXS("Socket::sockaddr_family", XS_Socket_sockaddr_family, file);
    Zarn_newXS("Socket::pack_sockaddr_un", XS_Socket_pack_sockaddr_un, file);
    Zarn_newXS("Socket::unpack_sockaddr_un", XS_Socket_unpack_sockaddr_un, file);
    Zarn_newXS("Socket::pack_sockaddr_in", XS_Socket_pack_sockaddr_in, file);
    Zarn_newXS("Socket::unpack_sockaddr_in", XS_Socket_unpack_sockaddr_in, file);
    Zarn_newXS("Socket::inet_ntop", XS_Socket_inet_ntop, file);
    Zarn_newXS("Socket::inet_pton", XS_Socket_inet_pton, file);
    HV *const stash = zn_const_install(&Socket_const_tables);
    static const struct { const char *name; U32 addr; } inaddr[] = {
        {"INADDR_ANY", INADDR_ANY}, {"INADDR_LOOPBACK", INADDR_LOOPBACK},
        {"INADDR_NONE", INADDR_NONE}, {"INADDR_BROADCAST", INADDR_BROADCAST},
    };
    for (size_t i = 0; i < sizeof inaddr / sizeof inaddr[0]; i++) {
        // The macros are in host order while packed addresses are in network order:
        // INADDR_LOOPBACK, 0x7f000001, must become the bytes 127, 0, 0, 1.
        const U32 net = htonl(inaddr[i].addr);
        SV *const v = Zarn_sv_2mortal(Zarn_newSVpvn((const char *)&net, 4));
        // The mortal gives up one reference later; this extra one keeps the value alive for the
        // symbol.
        SvREFCNT_inc(v);
        constant_add_symbol("Socket", stash, inaddr[i].name, (I32)strlen(inaddr[i].name), v);
    }
    ZN_sub_generation++;
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C

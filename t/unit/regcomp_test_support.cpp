/* regcomp_test_support.cpp: compile patterns, capture their diagnostics,
 * and print programs. */
#include "regcomp_test_support.h"
#include "containers_test_support.h"

#include <stdio.h>
#include <unistd.h>

// Warnings are switched on here for the compiles that follow, so that rt_compile has warnings to
// collect; the other bits of ZN_dowarn are kept.
void rt_init(void)
{
    ct_init();
    ZN_dowarn |= G_WARN_ON;
}

/* Diagnostics go to descriptor 2; the compile runs with it pointed at a
 * temporary file. */
rt_result rt_compile(const std::string &pat, U32 flags, bool utf8)
{
    rt_result res;
    res.rx = NULL;
    // Text buffered before the switch must leave through the real descriptor 2, or it would be
    // captured as this compile's output.
    fflush(stderr);
    FILE *tmp = tmpfile();
    const int saved = dup(2);
    dup2(fileno(tmp), 2);
    SV *const sv = ct_pvn(pat.data(), pat.size(), utf8);
    REGEXP *rx = NULL;
    const bool croaked = ct_croaks([&] { rx = Zarn_pregcomp(sv, flags); });
    // Flushing before descriptor 2 is restored sends the last buffered messages to the temporary
    // file; later they would go to the real stderr and be missing from the result.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    // tmp and the redirected descriptor share one file offset, which stands after the last write,
    // so reading has to start with a rewind.
    rewind(tmp);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, tmp)) > 0)
        out.append(buf, n);
    fclose(tmp);
    if (croaked) {
        /* the croak is the last message written */
        const size_t cut = out.rfind(" in regex");
        size_t start = cut == std::string::npos ? 0 : out.rfind('\n', cut);
        start = start == std::string::npos ? 0 : start + 1;
        res.error = out.substr(start);
        // With the output "W\nE in regex" the marker is found at 3 and the newline before it at 1,
        // so start is 2: the warnings are "W\n" and the error is "E in regex".
        res.warnings = out.substr(0, start);
    } else {
        res.warnings = out;
        res.rx = rx;
    }
    return res;
}

// The walkers below step by this count, so it must match the node's real size; an unknown opcode
// counts as one unit, which keeps a walk moving.
int rt_units(const regnode *p)
{
    const U8 op = OP(p);
    if (op >= RN_REGNODE_MAX)
        return 1;
    if (ZN_regkind[op] == RN_EXACT)
        return 1 + (int)STR_UNITS(STR_LEN(p));
    if (op == RN_ANYOF)
        return 1 + ((p->flags & ANYOF_FL_LARGE) ? ANYOF_CLASS_SKIP_UNITS : ANYOF_SKIP_UNITS);
    return 1 + ZN_regarglen[op];
}

static regnode *S_prog(REGEXP *rx)
{
    return RXi_PROGRAM(ReANY(rx)->pprivate);
}

std::string rt_dump(REGEXP *rx)
{
    std::string out;
    regnode *const prog = S_prog(rx);
    const U32 len = ReANY(rx)->pprivate->proglen;
    // The walk follows storage order, not the next links, so nodes inside alternatives and groups
    // are visited too.
    for (regnode *p = prog + 1; p <= prog + len; p += rt_units(p)) {
        char buf[600];
        const U8 op = OP(p);
        regnode *const nx = Zarn_regnext(p);
        std::string extra;
        if (ZN_regkind[op] == RN_EXACT)
            extra = "<" + std::string(STRING(p), STR_LEN(p)) + ">";
        else if (ZN_regkind[op] == RN_CURLY) {
            snprintf(buf, sizeof buf, "{%u,%u}", ARG1(p), ARG2(p));
            extra = buf;
        } else if (op == RN_OPEN || op == RN_CLOSE || ZN_regkind[op] == RN_REF || op == RN_GROUPP
                   || op == RN_GOSUB || op == RN_FOLDCHAR) {
            snprintf(buf, sizeof buf, "%u", ARG(p));
            extra = buf;
        } else if (op == RN_IFMATCH || op == RN_UNLESSM) {
            snprintf(buf, sizeof buf, "[%u]", p->flags);
            extra = buf;
        }
        // A missing next node prints as 0, which cannot be mistaken for a node because the first
        // one has index 1.
        snprintf(buf, sizeof buf, "%s%d:%s%s(%d)", out.empty() ? "" : " ", (int)(p - prog),
                 op < RN_REGNODE_MAX ? ZN_reg_name[op] : "?", extra.c_str(),
                 nx ? (int)(nx - prog) : 0);
        out += buf;
        if (op == RN_END)
            break;
    }
    return out;
}

std::string rt_types(REGEXP *rx)
{
    std::string out;
    regnode *const prog = S_prog(rx);
    const U32 len = ReANY(rx)->pprivate->proglen;
    for (regnode *p = prog + 1; p <= prog + len; p += rt_units(p)) {
        if (!out.empty())
            out += " ";
        out += OP(p) < RN_REGNODE_MAX ? ZN_reg_name[OP(p)] : "?";
        if (OP(p) == RN_END)
            break;
    }
    return out;
}

regnode *rt_find(REGEXP *rx, U8 type, int nth)
{
    regnode *const prog = S_prog(rx);
    const U32 len = ReANY(rx)->pprivate->proglen;
    for (regnode *p = prog + 1; p <= prog + len; p += rt_units(p)) {
        // nth counts down only on a node of the wanted type, so 0 gives the first match and 1 the
        // second.
        if (OP(p) == type && nth-- == 0)
            return p;
        if (OP(p) == RN_END)
            break;
    }
    return NULL;
}

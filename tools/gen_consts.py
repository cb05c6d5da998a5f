#!/usr/bin/env python3
"""Generates an extension's constant tables and name lookup.

usage: gen_consts.py --module NAME --names LIST --output FILE.h
                     [--proxy] [--lookup] [--ident C_IDENT]

The name list has one constant per line:

    NAME KIND [from=MACRO] [value=EXPR] [default=EXPR]

KIND is iv, nv, uv, true or missing.  The value is the macro NAME (or
MACRO) as the C preprocessor sees it when the module is compiled, so the
host's headers decide: a name they define lands in its kind's table, any
other goes to the missing names, or gets its default when one is given.
value=EXPR takes a C expression instead (always defined unless from= is
given as the guard).  Kind "missing" marks a name as never defined, for
values the tables cannot represent.  Lines starting with "#include" are
copied to the output; other lines starting with "#" are comments.  A name
listed twice is an error: every name lands in exactly one table.

--proxy emits the tables for the proxy constant subs of proxy_constants.h:
    static const struct zn_const_tables <ident>_const_tables;
--lookup emits the exact-byte lookup (iv names only) and its descriptor:
    static int <ident>_constant(const char *name, STRLEN len, IV *iv);
    static const struct zn_const_lookup <ident>_const_lookup;
<ident> defaults to the module name with "::" turned into "__".

From CMake, cmake/zarn_constants.cmake wraps this:
    zarn_constants(gen MODULE Fcntl NAMES constants.txt PROXY)
    zarn_extension(Fcntl SOURCES Fcntl.cpp ${gen})
and the module's source includes "const-<ident>.h".
"""
import argparse
import os
import re
import sys

KINDS = ("iv", "nv", "uv", "true", "missing")
NAME_RE = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")


class Entry:
    def __init__(self, name, kind, macro, value, default, where):
        self.name, self.kind, self.macro = name, kind, macro
        self.value, self.default, self.where = value, default, where

    @property
    def guard(self):
        """The macro whose definition decides, or None for always."""
        if self.kind == "missing":
            return None
        if self.value is not None and self.macro is None:
            return None
        return self.macro or self.name

    @property
    def expr(self):
        return self.value if self.value is not None else (self.macro or self.name)


def fail(msg):
    sys.stderr.write("gen_consts.py: %s\n" % msg)
    sys.exit(1)


def read_list(path):
    includes, entries, seen = [], [], {}
    with open(path) as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.strip()
            where = "%s:%d" % (path, lineno)
            if not line:
                continue
            if line.startswith("#include"):
                includes.append(line)
                continue
            if line.startswith("#"):
                continue
            words = line.split()
            name = words[0]
            kind = words[1] if len(words) > 1 else "iv"
            if not NAME_RE.match(name):
                fail("%s: bad constant name %r" % (where, name))
            if kind not in KINDS:
                fail("%s: unknown kind %r for %s" % (where, kind, name))
            opts = {}
            for w in words[2:]:
                k, eq, v = w.partition("=")
                if not eq or k not in ("from", "value", "default") or not v:
                    fail("%s: bad option %r for %s" % (where, w, name))
                opts[k] = v
            if name in seen:
                fail("%s: %s would land in two tables (first at %s)" % (where, name, seen[name]))
            seen[name] = where
            if kind in ("true", "missing") and ("default" in opts or "value" in opts):
                fail("%s: %s of kind %s takes no value" % (where, name, kind))
            entries.append(Entry(name, kind, opts.get("from"), opts.get("value"),
                                 opts.get("default"), where))
    return includes, entries


def c_str(s):
    return '"%s"' % s


def cast(kind):
    return {"iv": "IV", "nv": "NV", "uv": "UV"}[kind]


def emit_proxy(out, ident, module, entries):
    def table(kind, struct):
        out.append("static const struct %s %s_%s_constants[] = {" % (struct, ident, kind))
        for e in entries:
            if e.kind != kind:
                continue
            val = "" if kind == "true" else ", (%s)(%s)" % (cast(kind), e.expr)
            rec = "    { %s, %d%s }," % (c_str(e.name), len(e.name), val)
            if e.guard is None:
                out.append(rec)
            else:
                out.append("#ifdef %s" % e.guard)
                out.append(rec)
                if e.default is not None:
                    out.append("#else")
                    out.append("    { %s, %d, (%s)(%s) }," % (c_str(e.name), len(e.name),
                                                           cast(kind), e.default))
                out.append("#endif")
        out.append("    { NULL, 0%s }" % ("" if kind == "true" else ", 0"))
        out.append("};")
        out.append("")

    table("iv", "iv_constant")
    table("nv", "nv_constant")
    table("uv", "uv_constant")
    table("true", "name_constant")
    out.append("static const struct name_constant %s_missing_constants[] = {" % ident)
    for e in entries:
        rec = "    { %s, %d }," % (c_str(e.name), len(e.name))
        if e.kind == "missing":
            out.append(rec)
        elif e.guard is not None and e.default is None:
            out.append("#ifndef %s" % e.guard)
            out.append(rec)
            out.append("#endif")
    out.append("    { NULL, 0 }")
    out.append("};")
    out.append("")
    out.append("static const struct zn_const_tables %s_const_tables = {" % ident)
    out.append("    %s, %s_iv_constants, %s_nv_constants, %s_uv_constants," % (
        c_str(module), ident, ident, ident))
    out.append("    %s_true_constants, %s_missing_constants" % (ident, ident))
    out.append("};")
    out.append("")


def pick_offset(names, length):
    """The byte offset that tells the most names of one length apart; on a
    tie the later offset, so the last byte is preferred."""
    best, best_n = length - 1, -1
    for off in range(length):
        n = len({nm[off] for nm in names})
        if n >= best_n:
            best, best_n = off, n
    return best


def emit_lookup(out, ident, module, entries):
    for e in entries:
        if e.kind not in ("iv", "missing"):
            fail("%s: the lookup returns integers only, not %s for %s" % (e.where, e.kind, e.name))
    by_len = {}
    for e in entries:
        by_len.setdefault(len(e.name), []).append(e)
    out.append("static int %s_constant(const char *name, STRLEN len, IV *iv_return)" % ident)
    out.append("{")
    out.append("    (void)iv_return;")
    if by_len:
        out.append("    switch (len) {")
    for length in sorted(by_len):
        group = sorted(by_len[length], key=lambda e: e.name)
        off = pick_offset([e.name for e in group], length)
        out.append("    case %d:" % length)
        out.append("        switch (name[%d]) {" % off)
        by_byte = {}
        for e in group:
            by_byte.setdefault(e.name[off], []).append(e)
        for ch in sorted(by_byte):
            out.append("        case '%s':" % ch)
            for e in by_byte[ch]:
                # the switch has tested the last byte already
                n = length - 1 if off == length - 1 else length
                if n:
                    out.append("            if (memcmp(name, %s, %d) == 0) {" % (c_str(e.name), n))
                else:
                    out.append("            {")
                ind = "                "
                if e.kind == "missing":
                    out.append(ind + "return CONSTANT_NOTDEF;")
                else:
                    if e.guard is not None:
                        out.append("#ifdef %s" % e.guard)
                    out.append(ind + "*iv_return = (IV)(%s);" % e.expr)
                    out.append(ind + "return CONSTANT_ISIV;")
                    if e.guard is not None:
                        out.append("#else")
                        if e.default is not None:
                            out.append(ind + "*iv_return = (IV)(%s);" % e.default)
                            out.append(ind + "return CONSTANT_ISIV;")
                        else:
                            out.append(ind + "return CONSTANT_NOTDEF;")
                        out.append("#endif")
                out.append("            }")
            out.append("            break;")
        out.append("        }")
        out.append("        break;")
    if by_len:
        out.append("    }")
    out.append("    return CONSTANT_NOTFOUND;")
    out.append("}")
    out.append("")
    out.append("static const struct zn_const_lookup %s_const_lookup = { %s, %s_constant };" % (
        ident, c_str(module), ident))
    out.append("")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--module", required=True)
    ap.add_argument("--names", required=True)
    ap.add_argument("--output", required=True)
    ap.add_argument("--ident")
    ap.add_argument("--proxy", action="store_true")
    ap.add_argument("--lookup", action="store_true")
    a = ap.parse_args()
    if not (a.proxy or a.lookup):
        fail("nothing to emit: give --proxy, --lookup or both")
    ident = a.ident or a.module.replace("::", "__")
    if not NAME_RE.match(ident):
        fail("bad identifier %r" % ident)
    includes, entries = read_list(a.names)

    out = ["/* Generated by tools/gen_consts.py from %s: do not edit. */" % os.path.basename(a.names)]
    guard = "ZN_CONST_%s_H" % ident.upper()
    out += ["#ifndef " + guard, "#define " + guard, ""]
    out += includes
    out += ["#include <string.h>", '#include "proxy_constants.h"', ""]
    if a.proxy:
        emit_proxy(out, ident, a.module, entries)
    if a.lookup:
        emit_lookup(out, ident, a.module, entries)
    out.append("#endif")
    text = "\n".join(out) + "\n"
    tmp = a.output + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, a.output)


if __name__ == "__main__":
    main()

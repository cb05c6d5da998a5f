#!/usr/bin/env python3
"""Generate the parser tables from zarny.y.

Runs bison on the grammar, takes the automaton's tables out of the C file
it writes and emits them as zarny_tab.h under the names the driver uses,
together with the value-kind table (from the symbols' tags in zarny.y) and
the symbol names.  The sizes, sentinels and token codes are part of the
interface (zarny.h): a grammar that changes any of them is refused.

usage: gen_zarny_tables.py BISON zarny.y zarny.h OUTDIR
"""
import os
import re
import subprocess
import sys
import tempfile

EXPECT = {
    'YYFINAL': 3, 'YYLAST': 2074, 'YYNTOKENS': 93, 'YYNNTS': 65,
    'YYNRULES': 213, 'YYNSTATES': 425, 'YYPACT_NINF': -373,
    'YYTABLE_NINF': -188,
}
MAXUTOK = 328
KINDS = {None: 0, 'ival': 1, 'opval': 2, 'pval': 3}

# bison table -> (our name, C element type, expected length)
TABLES = [
    ('yytranslate', 'token_translate', 'U8', MAXUTOK + 1),
    ('yyr1', 'rule_lhs', 'U8', 214),
    ('yyr2', 'rule_length', 'U8', 214),
    ('yydefact', 'default_reduction', 'U8', 425),
    ('yydefgoto', 'default_goto', 'I16', 65),
    ('yypact', 'action_base', 'I16', 425),
    ('yypgoto', 'goto_base', 'I16', 65),
    ('yytable', 'action_table', 'I16', 2075),
    ('yycheck', 'action_check', 'I16', 2075),
    ('yystos', 'yystos', 'U8', 425),
]
RANGES = {'U8': (0, 255), 'I16': (-32768, 32767)}


def die(msg):
    sys.stderr.write('gen_zarny_tables.py: %s\n' % msg)
    sys.exit(1)


def run_bison(bison, grammar):
    tmp = tempfile.mkdtemp(prefix='zarny')
    out = os.path.join(tmp, 'zarny.tab.c')
    # -Wno-other: the tags only carry value kinds; there are no actions
    # here for bison to type-check
    r = subprocess.run([bison, '-Wno-other', '-Werror', '-o', out, grammar],
                       capture_output=True, text=True)
    if r.returncode != 0:
        sys.stderr.write(r.stderr)
        die('bison failed')
    with open(out, encoding='utf-8') as f:
        text = f.read()
    os.remove(out)
    os.rmdir(tmp)
    return text


def c_array(text, name):
    m = re.search(r'static const \w+ %s\[\] =\s*\{(.*?)\};' % name, text, re.S)
    if not m:
        die('no table %s in the bison output' % name)
    return [int(x) for x in re.findall(r'-?\d+', m.group(1))]


def c_define(text, name):
    m = re.search(r'#define %s\s+\(?(-?\d+)\)?' % name, text)
    if not m:
        die('no %s in the bison output' % name)
    return int(m.group(1))


def symbol_names(text):
    m = re.search(r'static const char \*const yytname\[\] =\s*\{(.*?)\};', text, re.S)
    if not m:
        die('no yytname in the bison output')
    names = []
    for lit in re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1)):
        names.append(lit.encode().decode('unicode_escape'))
    return names


def grammar_kinds(grammar):
    kinds = {}
    with open(grammar, encoding='utf-8') as f:
        for line in f:
            m = re.match(r"%(?:token|nterm)\s+<(\w+)>\s+('.'|\w+)", line)
            if m:
                if m.group(1) not in KINDS:
                    die('unknown tag <%s>' % m.group(1))
                kinds[m.group(2)] = KINDS[m.group(1)]
    return kinds


def header_tokens(header):
    with open(header, encoding='utf-8') as f:
        return {n: int(c) for n, c in re.findall(r'\b(TK_\w+)\s*=\s*(\d+)', f.read())}


def bison_tokens(text):
    m = re.search(r'enum yytokentype\s*\{(.*?)\};', text, re.S)
    if not m:
        die('no token enum in the bison output')
    return {n: int(c) for n, c in re.findall(r'\b(TK_\w+)\s*=\s*(\d+)', m.group(1))}


def fmt_array(ctype, name, size, values):
    lo, hi = RANGES[ctype]
    for v in values:
        if not lo <= v <= hi:
            die('%s: value %d does not fit %s' % (name, v, ctype))
    o = ['const %s %s[%d] = {\n' % (ctype, name, size)]
    for i in range(0, len(values), 12):
        o.append('    ' + ', '.join('%d' % v for v in values[i:i + 12]) + ',\n')
    o.append('};\n\n')
    return ''.join(o)


def c_string(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main():
    if len(sys.argv) != 5:
        die('usage: gen_zarny_tables.py BISON zarny.y zarny.h OUTDIR')
    bison, grammar, header, outdir = sys.argv[1:]
    text = run_bison(bison, grammar)

    for name, want in EXPECT.items():
        got = c_define(text, name)
        if got != want:
            die('%s is %d, the interface fixes it at %d' % (name, got, want))
    if bison_tokens(text) != header_tokens(header):
        die('token codes of zarny.y and zarny.h differ')

    names = symbol_names(text)
    nsym = EXPECT['YYNTOKENS'] + EXPECT['YYNNTS']
    if len(names) < nsym:
        die('symbol name table too short')
    names = names[:nsym]
    # the generator's own names for the symbols it adds
    rename = {'"end of file"': 'END_OF_INPUT', '$end': 'END_OF_INPUT',
              'error': 'ERROR', '"invalid token"': 'UNDEFINED',
              '$undefined': 'UNDEFINED', '$accept': 'goal'}
    names = [rename.get(n, n) for n in names]

    kinds = grammar_kinds(grammar)
    type_tab = [kinds.get(n, 0) for n in names]
    missing = [n for n in names[3:] if n != 'goal' and n not in kinds]
    if missing:
        die('symbols without a value kind: %s' % ', '.join(missing))

    o = ['/* Generated by tools/gen_zarny_tables.py from zarny.y: do not edit.\n'
         '   Holds definitions: included once, by zarny_tables.cpp. */\n\n']
    o.append('ZN_START_EXTERN_C\n\n')
    for bname, name, ctype, size in TABLES:
        values = c_array(text, bname)
        if len(values) < size:
            die('%s has %d entries, expected %d' % (bname, len(values), size))
        o.append(fmt_array(ctype, name, size, values[:size]))
    o.append('const I32 yy_type_tab[%d] = {\n' % nsym)
    for i in range(0, nsym, 16):
        o.append('    ' + ', '.join(str(k) for k in type_tab[i:i + 16]) + ',\n')
    o.append('};\n\nconst char *const yy_symbol_names[%d] = {\n' % nsym)
    for n in names:
        o.append('    %s,\n' % c_string(n))
    o.append('};\n\nZN_END_EXTERN_C\n')

    os.makedirs(outdir, exist_ok=True)
    path = os.path.join(outdir, 'zarny_tab.h')
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(''.join(o))
    os.replace(tmp, path)


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""Checks of the a2z front end, by group.

usage: run_front.py GROUP A2Z A2Z_DUMP GRAMMAR_REPORT

GROUP is one of cli, lexer, parser, infer.  Each case runs a2z or the dump
hook (a2z-dump tokens|tree) on a small script and compares what matters.
"""
import os
import re
import subprocess
import sys
import tempfile

A2Z = DUMP = REPORT = None
# The translator does no clean-up before it exits; under a sanitizer build
# that is not a finding.
os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=0")
failures = []


def run(prog, args, script=None, stdin=None):
    """Runs prog with args; script (bytes or str) is written to a file whose
    path replaces "SCRIPT" in args."""
    tmp = None
    if script is not None:
        fd, tmp = tempfile.mkstemp(suffix=".awk")
        os.write(fd, script.encode("latin-1") if isinstance(script, str) else script)
        os.close(fd)
        args = [tmp if a == "SCRIPT" else a for a in args]
    try:
        p = subprocess.run([prog] + args, input=stdin.encode() if isinstance(stdin, str) else stdin,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    finally:
        if tmp:
            os.unlink(tmp)
    out = p.stdout.decode("latin-1")
    err = p.stderr.decode("latin-1")
    if tmp:
        err = err.replace(tmp, "FILE")
        out = out.replace(tmp, "FILE")
    return p.returncode, out, err


def check(name, cond, detail=""):
    if not cond:
        failures.append("%s\n%s" % (name, detail))


# ---------------------------------------------------------------- cli

def group_cli():
    prog = "{ print $1 }\n"
    # Every switch is accepted and the script is translated.
    for args in (["SCRIPT"], ["-5", "SCRIPT"], ["-F:", "SCRIPT"], ["-nfoo:bar", "SCRIPT"],
                 ["-o", "SCRIPT"], ["-oxyz", "SCRIPT"], ["--", "SCRIPT"],
                 ["-F", "-n", "-o", "-3", "SCRIPT", "ignored", "args"]):
        rc, out, err = run(A2Z, args, prog)
        check("switches %r" % args, rc == 0 and out.startswith("#!") and err == "",
              "rc=%d err=%r" % (rc, err))

    # "-" and no script at all both read standard input.
    for args in ([], ["-"], ["-o", "-"]):
        rc, out, err = run(A2Z, args, stdin="{ print }\n")
        check("stdin %r" % args, rc == 0 and out.startswith("#!"), "rc=%d err=%r" % (rc, err))
    rc, out, err = run(A2Z, [], stdin="{ x = (a < b c) }\n")
    check("stdin name in messages", err.startswith("syntax error in file - at line 1\n"), err)

    # "--" lets a script name start with "-".
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "-x.awk"), "w") as f:
            f.write("{ print }\n")
        p = subprocess.run([A2Z, "--", "-x.awk"], cwd=d, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        check("-- then -x.awk", p.returncode == 0 and p.stdout.startswith(b"#!"), p.stderr)
        p = subprocess.run([A2Z, "-x.awk"], cwd=d, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        check("-x.awk without --", p.returncode == 1 and
              p.stderr == b"Unrecognized switch: -x.awk\n", p.stderr)

    fatal = [
        # (args, script, exact stderr)
        (["-q"], None, "Unrecognized switch: -q\n"),
        (["-"], None, None),  # placeholder, replaced below
        (["/nonexistent/x.awk"], None, 'Awk script "/nonexistent/x.awk" doesn\'t seem to exist.\n'),
        (["SCRIPT"], "{ x = (a < b c) }\n",
         "syntax error in file FILE at line 1\nTranslation aborted due to syntax errors.\n"),
        (["SCRIPT"], "function f(a) { a[1] = 2 }\n{ f(x+1) }\n",
         "Adding f:0\nCan't pass expression by reference as arg 1 of f\n"),
        (["SCRIPT"], "function f(a, b) { b[1] = 2 }\n{ f(1, 2) }\n",
         "Adding f:1\nCan't pass expression by reference as arg 2 of f\n"),
        (["SCRIPT"], "{ x = \"abc\n",
         "String not terminated:\n{ x = \"abc\n"),
        (["SCRIPT"], "/abc\n", "Search pattern not terminated:\n/abc\n"),
        (["SCRIPT"], "/[ab/\n", "Search pattern not terminated:\n/[ab/\n"),
        (["SCRIPT"], "{ x = & }\n",
         "syntax error in file FILE at line 1\nTranslation aborted due to syntax errors.\n"),
        (["SCRIPT"], "function f (a) { }\n",
         "syntax error in file FILE at line 1\nTranslation aborted due to syntax errors.\n"),
        (["SCRIPT"], "function f(1) { }\n", "panic: unknown argument type 40, line 1\n"),
        (["SCRIPT"], "BEGIN {\n\n  x = 1\n  y = = 2\n}\n",
         "syntax error in file FILE at line 4\nTranslation aborted due to syntax errors.\n"),
        # The parse stack holds 500 entries.
        (["SCRIPT"], "{ x = " + "(" * 600 + "1" + ")" * 600 + " }\n",
         "yacc stack overflow in file FILE at line 1\nTranslation aborted due to syntax errors.\n"),
        # Fixed-size buffers and tables are checked, not overrun.
        (["SCRIPT"], "{ x = \"" + "a" * 3000 + "\" }\n",
         "Token too long (over 2047 bytes) in file FILE at line 1\n"),
        (["SCRIPT"], "{ x = " + "a" * 3000 + " }\n",
         "Token too long (over 2047 bytes) in file FILE at line 1\n"),
        (["SCRIPT"], "/" + "[a]" * 1000 + "/\n",
         "Token too long (over 2047 bytes) in file FILE at line 1\n"),
        (["-n" + ":".join("f%d" % i for i in range(100)), "SCRIPT"], "{ print }\n",
         "Too many field names with -n: 100 (at most 99)\n"),
        # The node store is bounded too.
        (["SCRIPT"], "{ " + "x++; " * 12000 + "}\n", "Recompile a2z with larger OPSMAX\n"),
    ]
    for args, script, want in fatal:
        if want is None:
            continue
        rc, out, err = run(A2Z, args, script)
        check("fatal %r %r" % (args, (script or "")[:40]),
              rc == 1 and out == "" and err == want,
              "rc=%d\nout=%r\nerr=%r\nwant=%r" % (rc, out[:200], err[:300], want[:300]))

    # 99 names fit; a 128-byte-plus function name is no problem for the
    # by-reference keys.
    rc, out, err = run(A2Z, ["-n" + ":".join("f%d" % i for i in range(99)), "SCRIPT"], "{ print }\n")
    check("99 field names", rc == 0, err)
    long = "f" + "x" * 300
    rc, out, err = run(A2Z, ["SCRIPT"], "function %s(a) { a[1] = 1 }\n{ %s(y) }\n" % (long, long))
    check("long function name", rc == 0 and err == "Adding %s:0\n" % long, err[:200])

    # Junk bytes are reported and skipped, and the translation goes on.
    rc, out, err = run(A2Z, ["SCRIPT"], b"{ x = 1 @ \x80\x7f\r }\n")
    want = ("Unrecognized character @ in file FILE line 1--ignoring.\n"
            "Unrecognized character \x80 in file FILE line 1--ignoring.\n"
            "Unrecognized character \x7f in file FILE line 1--ignoring.\n"
            "Unrecognized character \r in file FILE line 1--ignoring.\n")
    check("unrecognized characters", rc == 0 and err == want, repr(err))
    rc, out, err = run(A2Z, ["SCRIPT"], "{ x = 1 \\ y }\n")
    check("spurious backslash", rc == 0 and
          err == "Ignoring spurious backslash in file FILE at line 1\n", repr(err))
    # A NUL byte ends its line; a script without a final newline is fine.
    for script in (b"{ x = 1 }\x00garbage\n{ y = 2 }\n", b"{ x = 1 }", b"", b"\\"):
        rc, out, err = run(A2Z, ["SCRIPT"], script)
        check("odd bytes %r" % script, rc == 0 and out.startswith("#!"), repr(err))


# -------------------------------------------------------------- lexer

def tokens(script, args=()):
    rc, out, err = run(DUMP, ["tokens"] + list(args) + ["SCRIPT"], script)
    lines = out.splitlines()
    toks = [l.split(" ", 1)[1].rsplit(" ", 1)[0] for l in lines if l[0].isdigit()]
    rest = [l for l in lines if not l[0].isdigit()]
    return rc, toks, rest, err, lines


def group_lexer():
    # (script, expected tokens (without line number and expectterm))
    cases = [
        ("x}\n", ['T_NAME "X"', "';'", "'}'"]),
        ("} else\n", ["';'", "'}'", "T_ELSE", "T_NEWLINE"]),
        ("}  \t\n", ["';'", "'}'"]),
        ("} #c\n", ["';'", "'}'", 'T_COMMENT "#c\\n"']),
        ("$1 $NF $(i+1) $0\n",
         ['T_FIELD "1"', 'T_NAMED_FIELD "NF"', "T_DOLLAR", "'('", 'T_NAME "i"', "'+'",
          'T_NUMBER "1"', "')'", 'T_NAME "0"', "T_NEWLINE"]),
        ("a /2\n", ['T_NAME "a"', "'/'", 'T_NUMBER "2"', "T_NEWLINE"]),
        ("( /x/\n", ["'('", 'T_REGEX "x"', "T_NEWLINE"]),
        ("a /= 2\n", ['T_NAME "a"', 'T_ASSIGN "/="', 'T_NUMBER "2"', "T_NEWLINE"]),
        ("split(s, a, /x/)",
         ["T_SPLIT", "'('", 'T_NAME "S"', "','", 'T_NAME "a"', "','", 'T_REGEX "x"', "')'"]),
        ("sort(x) keys s y localtime locatime\n",
         ['T_CALL "Sort"', "'('", 'T_NAME "X"', "')'", 'T_NAME "Keys"', 'T_NAME "S"',
          'T_NAME "Y"', 'T_NAME "localtime"', 'T_NAME "Locatime"', "T_NEWLINE"]),
        ('"a\\"b" "cost $5" "x\\$y" ""',
         ['T_STRING "a\\\\\\"b"', 'T_STRING "cost \\\\$5"', 'T_STRING "x\\\\$y"', 'T_STRING ""']),
        ("/[/]/ /a\\/b/ /[a-]/ /[]a]/ /\\[x/",
         ['T_REGEX "[\\\\/]"', 'T_REGEX "a\\\\/b"', 'T_REGEX "[a\\\\-]"', 'T_REGEX "[]a]"',
          'T_REGEX "\\\\[x"']),
        ("1. .5 1e5 1e+5 2E-3 1e 1.e3 .",
         ['T_NUMBER "1"', 'T_NUMBER ".5"', 'T_NUMBER "1e5"', 'T_NUMBER "1e+5"',
          'T_NUMBER "2E-3"', 'T_NUMBER "1"', 'T_NAME "e"', 'T_NUMBER "1e3"', 'T_NUMBER ""']),
        ("a | getline; b |\tgetline x; c | d",
         ['T_NAME "a"', "T_PIPE_GETLINE", "T_GETLINE", "';'", 'T_NAME "b"', "T_PIPE_GETLINE",
          "T_GETLINE", 'T_NAME "X"', "';'", 'T_NAME "c"', "'|'", 'T_NAME "d"']),
        ("a^=1;b%=2;c*=3;d+=4;e-=5;f==g!=h<=i>=j>>k||l&&m!~n~o!p++--;\n",
         ['T_NAME "a"', 'T_ASSIGN "**="', 'T_NUMBER "1"', "';'",
          'T_NAME "b"', 'T_ASSIGN "%="', 'T_NUMBER "2"', "';'",
          'T_NAME "c"', 'T_ASSIGN "*="', 'T_NUMBER "3"', "';'",
          'T_NAME "d"', 'T_ASSIGN "+="', 'T_NUMBER "4"', "';'",
          'T_NAME "e"', 'T_ASSIGN "-="', 'T_NUMBER "5"', "';'",
          'T_NAME "f"', 'T_REL_OP "=="', 'T_NAME "g"', 'T_REL_OP "!="', 'T_NAME "h"',
          'T_REL_OP "<="', 'T_NAME "i"', 'T_REL_OP ">="', 'T_NAME "j"', 'T_APPEND ">>"',
          'T_NAME "k"', "T_OR", 'T_NAME "l"', "T_AND", 'T_NAME "M"', 'T_MATCH_OP "!~"',
          'T_NAME "n"', 'T_MATCH_OP "~"', 'T_NAME "o"', "T_NOT", 'T_NAME "p"', "T_INCR",
          "T_DECR", "T_SEMI_NL"]),
        # Special variables become zarn's punctuation variables.
        ("FILENAME FS NF RS ORS OFS OFMT SUBSEP NR ARGV\n",
         ['T_NAME "ARGV"', 'T_NAME "FS"', 'T_NAME "NF"', 'T_NAME "/"', 'T_NAME "\\\\"',
          'T_NAME ","', 'T_NAME "#"', 'T_NAME ";"', 'T_NAME "NR"', 'T_NAME "ARGV"',
          "T_NEWLINE"]),
        ("length(x) close atan2 f(x) g (x) sprintf\n",
         ["T_FUNC1 LENGTH", "'('", 'T_NAME "X"', "')'", "T_FUNC1 CLOSE", "T_FUNC2 ATAN2",
          'T_CALL "f"', "'('", 'T_NAME "X"', "')'", 'T_NAME "g"', "'('", 'T_NAME "X"',
          "')'", "T_SPRINTF", "T_NEWLINE"]),
        # Backslash-newline joins physical lines into one logical line.
        ("a \\\nb\n", ['T_NAME "a"', 'T_NAME "b"', "T_NEWLINE"]),
        ("# hi } there\n", ['T_COMMENT "# hi } there\\n"']),
    ]
    for script, want in cases:
        rc, toks, rest, err, lines = tokens(script)
        check("tokens %r" % script, rc == 0 and toks == want,
              "got  %r\nwant %r\nerr %r" % (toks, want, err))

    # -o turns sprintf into the parenthesis-free form.
    rc, toks, rest, err, lines = tokens("sprintf\n", ["-o"])
    check("sprintf with -o", toks == ["T_SPRINTF_O", "T_NEWLINE"], repr(toks))

    # expectterm after each token (last column): "/" is a pattern only where
    # a term may start.
    rc, toks, rest, err, lines = tokens("x ) ( split $NF $1 {\n")
    terms = [l.rsplit(" ", 1)[1] for l in lines if l[0].isdigit()]
    check("expectterm", terms == ["0", "0", "1", "0", "1", "0", "0", "1"], repr(lines))

    # Line numbers count joined physical lines.
    rc, toks, rest, err, lines = tokens("a \\\nb\nc\n")
    nums = [l.split(" ", 1)[0] for l in lines if l[0].isdigit()]
    check("line numbers", nums == ["2", "2", "2", "3", "3"], repr(lines))

    # Flags the lexer sets for the later passes.
    flag_cases = [
        ("$3 $1\n", "flags: do_split=1 maxfld=3 in_begin=1"),
        ("$0\n", "flags: do_chop=1 need_entire=1 in_begin=1"),
        ("$x $(1)\n", "flags: do_split=1 split_to_array=1 in_begin=1"),
        ("NF\n", "flags: do_split=1 split_to_array=1 do_chop=1 in_begin=1"),
        ("RS ORS OFS close exit next\n",
         "flags: saw_RS=1 saw_OFS=1 saw_ORS=1 saw_line_op=1 do_fancy_opens=1 in_begin=1"),
        ('BEGIN { FS = ":" }\n', "flags: saw_FS=1 const_FS=58 in_begin=1"),
        ('BEGIN { FS="\t" }\n', "flags: saw_FS=1 const_FS=9 in_begin=1"),
        ('BEGIN { FS = "ab" }\n', "flags: saw_FS=1 in_begin=1"),
        ('BEGIN { FS == ":" }\n', "flags: saw_FS=1 in_begin=1"),
        ('BEGIN { FS = ":" }\n{ FS = "x" }\n', "flags: saw_FS=2 const_FS=58 in_begin=1"),
        ('FS = ":"\n', "flags: saw_FS=1 const_FS=58 in_begin=1"),
        ("$99999999999999\n", "flags: do_split=1 maxfld=1000000000 in_begin=1"),
        ("$3366666666664\n", "flags: do_split=1 maxfld=1000000000 in_begin=1"),
    ]
    for script, want in flag_cases:
        rc, toks, rest, err, lines = tokens(script)
        check("flags %r" % script, want in rest, repr(rest))
    rc, toks, rest, err, lines = tokens("ARGV\n")
    check("ARGV is numerically indexed", "symtab: ARGV[]=1" in rest, repr(rest))


# ------------------------------------------------------------- parser

def tree(script, args=()):
    rc, out, err = run(DUMP, ["tree"] + list(args) + ["SCRIPT"], script)
    return rc, out, err


def group_parser():
    # Sizes of the automaton, from the generator's report.
    report = open(REPORT).read()
    states = [int(n) for n in re.findall(r"^State (\d+)$", report, re.M)]
    rules = [int(n) for n in re.findall(r"^ +(\d+) [a-z_$]+:", report, re.M)]
    # The generator adds one final state after the end-of-input shift.
    final = re.search(r"^State (\d+)\n\n +0 \$accept: program \$end •\n", report, re.M)
    check("327 states plus the accepting one",
          len(states) == 328 and max(states) == 327 and final is not None,
          "states=%d final=%s" % (len(states), final and final.group(1)))
    check("141 rules", max(rules) == 141 and 0 in rules, "max rule %d" % max(rules))
    check("no reduce/reduce conflicts", "reduce/reduce" not in report)

    # Precedence levels, loosest first.
    levels = [
        ("right", "T_ASSIGN"), ("right", "'?' ':'"), ("left", "T_OR"), ("left", "T_AND"),
        ("left", "T_IN"), ("left", "T_NUMBER T_NAME T_SUBSTR T_INDEX"), ("left", "T_MATCH_OP"),
        ("left", "T_REL_OP '<' '>'"), ("left", "T_SPARE"), ("left", "T_STRING"),
        ("left", "'+' '-'"), ("left", "'*' '/' '%'"), ("right", "T_UNARY"), ("left", "T_NOT"),
        ("right", "'^'"), ("left", "T_INCR T_DECR"), ("left", "T_FIELD T_DOLLAR T_NAMED_FIELD"),
    ]
    here = os.path.dirname(os.path.abspath(__file__))
    grammar = open(os.path.join(here, "..", "..", "..", "x2z", "grammar.y")).read()
    got = [(m.group(1), " ".join(m.group(2).split()))
           for m in re.finditer(r"^%(left|right|nonassoc)\s+(.*)$", grammar, re.M)]
    check("17 precedence levels", got == levels, repr(got))

    # The parse stack holds 500 entries: deep nesting below that parses.
    rc, out, err = run(A2Z, ["SCRIPT"], "{ x = " + "(" * 240 + "1" + ")" * 240 + " }\n")
    check("240 nested parentheses", rc == 0 and err == "", err)

    # (script, substring of the tree)
    cases = [
        ("{ x = y = 1 }", '(ASSIGN "=" (VAR "X") (ASSIGN "=" (VAR "Y") (NUM "1")))'),
        ("{ print a - b - c }", '(SUBTRACT (SUBTRACT (VAR "a") (VAR "b")) (VAR "c"))'),
        ("{ print a + b * c }", '(ADD (VAR "a") (MULT (VAR "b") (VAR "c")))'),
        ("{ print -a ^ 2 }", '(UMINUS (POW (VAR "a") (NUM "2")))'),
        ("{ print a ^ b ^ c }", '(POW (VAR "a") (POW (VAR "b") (VAR "c")))'),
        ("!a && b", '(PAT (CANDAND (CNOT (VAR "a")) 0 (VAR "b")))'),
        ("a || b && c", '(COROR (VAR "a") 0 (CANDAND (VAR "b") 0 (VAR "c")))'),
        ("a && b || c", '(COROR (CANDAND (VAR "a") 0 (VAR "b")) 0 (VAR "c"))'),
        ("a ~ /x/ && b", '(CANDAND (MATCHOP "~" (VAR "a") (REGEX "x")) 0 (VAR "b"))'),
        ("{ x = (a < b \"x\") }", '(RPAREN (RELOP "<" (VAR "a") (CONCAT (VAR "b") (STR "x"))))'),
        ("a < b c", '(HUNKS (HUNKS 0 (HUNK (PAT (RELOP "<" (VAR "a") (VAR "b")))) 0) '
                    '(HUNK (PAT (VAR "c"))) (JUNK 0 (NEWLINE)))'),
        ("{ x = a b c }", '(CONCAT (CONCAT (VAR "a") (VAR "b")) (VAR "c"))'),
        ("{ x = a b + c }", '(CONCAT (VAR "a") (ADD (VAR "b") (VAR "c")))'),
        ("{ x = c ? a : b }", '(COND (VAR "c") (VAR "a") (VAR "b"))'),
        ("{ f (x) }", '(CONCAT (VAR "f") (PAREN (VAR "X")))'),
        ("{ f(x, y) }", '(USERFUN "f" (COMMA (VAR "X") 0 (VAR "Y")))'),
        ("{ for (;;) x++ }", '(FOR 0 "" 0 (BLOCK'),
        ("{ for (i = 0; i < n; i++) s }",
         '(FOR (ASSIGN "=" (VAR "i") (NUM "0")) (RELOP "<" (VAR "i") (VAR "n")) '
         '(POSTINCR (VAR "i")) (BLOCK (JUNK (STATE (VAR "S")'),
        ("{ for (k in a) print k }", '(FORIN (DEFINED "a" (VAR "k")) (BLOCK'),
        ("{ if (x) y; else z }", '(IF (VAR "X") (BLOCK (JUNK (STATE (VAR "Y")'),
        ("{ if (x) { y } }", '(IF (VAR "X") (BLOCK (JUNK 0 (STATES 0 (JUNK (STATE (VAR "Y")'),
        ("{ do x++; while (x < 3) }", '(DO (BLOCK (JUNK (STATE (POSTINCR (VAR "X"))'),
        ("{ while (x) x-- }", '(WHILE (VAR "X") (BLOCK'),
        ("{ $1 = 2 }", '(ASSIGN "=" (FLD "1") (NUM "2"))'),
        ("{ $i++ }", '(POSTINCR (VFLD (VAR "i")))'),
        ("{ $NF }", '(VFLD (VAR "NF"))'),
        ("{ getline; getline x; getline < \"f\"; getline y < z; \"cmd\" | getline; c | getline w }",
         '(GETLINE) (JUNK (SEMICOLON) 0)) 0)) (JUNK (STATE (GETLINE (VAR "X"))'),
        ("{ getline < \"f\" }", '(GETLINE 0 "<" (STR "f"))'),
        ("{ c | getline w }", '(GETLINE (VAR "w") "|" (VAR "c"))'),
        ("{ print > \"o\" }", '(PRINT 0 (REDIR ">") (STR "o"))'),
        ("{ print a, b >> \"o\" }", '(PRINT (COMMA (VAR "a") 0 (VAR "b")) (REDIR ">>") (STR "o"))'),
        ("{ printf \"%d\", 1 | \"sort\" }",
         '(PRINTF (COMMA (STR "%d") 0 (NUM "1")) (REDIR "|") (STR "sort"))'),
        ("{ n = split(s, a, /,/) }", '(SPLIT (VAR "S") "a" (REGEX ","))'),
        ("{ n = split(s, a) }", '(SPLIT (VAR "S") "a")'),
        ("{ sub(/a/, \"b\", c); gsub(x, y) }",
         '(SUB (REGEX "a") (STR "b") (VAR "c"))'),
        ("{ x = substr(s, 1, 2) index(s, t) match(s, /r/) }",
         '(CONCAT (CONCAT (SUBSTR (VAR "S") (NUM "1") (NUM "2")) (INDEX (VAR "S") (VAR "t"))) '
         '(MATCH (VAR "S") (REGEX "r")))'),
        ("{ x = length; y = length(); z = length(s); w = atan2(1, 2) }",
         '(ASSIGN "=" (VAR "X") (LENGTH))'),
        ("{ y = length() }", '(LENGTH 0)'),
        ("{ w = atan2(1, 2) }", '(ATAN2 (COMMA (NUM "1") 0 (NUM "2")))'),
        ("{ delete a[1]; exit; exit 2; next; return; return 1 }",
         '(DELETE "a" (NUM "1"))'),
        ("{ x = sprintf(\"%d\", 1) }", '(SPRINTF (COMMA (STR "%d") 0 (NUM "1")))'),
        ("{ x = (y) in a }", '(DEFINED "a" (PAREN (VAR "Y")))'),
        ("/a/,/b/", '(HUNK (RANGE (REGEX "a") (REGEX "b")))'),
        ("BEGIN { x = 1 }\nBEGIN { y = 2 }\n",
         '(PROG 0 (JUNK (JUNK 0 0 (STATES 0 (JUNK (STATE (ASSIGN "=" (VAR "X") (NUM "1"))'),
        ("END { x = 1 }\nEND { y = 2 }\n",
         '(JUNK (JUNK 0 0 (STATES 0 (JUNK (STATE (ASSIGN "=" (VAR "X") (NUM "1")) '
         '(JUNK (SEMICOLON) 0)) 0))) 0 (STATES 0 (JUNK (STATE (ASSIGN "=" (VAR "Y") (NUM "2"))'),
        ("# c\n{ x }\n", '(PROG (JUNK 0 (COMMENT "# c\\n"))'),
        ("{ x\n}\n", '(STATE (VAR "X") (JUNK (SNEWLINE) 0))'),
        ("{ x; y }", '(STATES (STATES 0 (JUNK (STATE (VAR "X") (JUNK (SEMICOLON) 0)) 0)) '
                     '(JUNK (STATE (VAR "Y") (JUNK (SEMICOLON) 0)) 0))'),
        ("{ x # c\n}", '(STATE (VAR "X") (JUNK (SCOMMENT "# c\\n") 0))'),
        ("{ print a,\n b }", '(COMMA (VAR "a") (JUNK 0 (NEWLINE)) (VAR "b"))'),
    ]
    for script, want in cases:
        rc, out, err = tree(script + ("\n" if not script.endswith("\n") else ""))
        check("tree %r" % script, rc == 0 and want in out,
              "want %s\ngot  %s\nerr %s" % (want, out.split("\n")[0], err))

    # Rule effects on the flags.
    flag_cases = [
        ("/x/\n", "need_entire=1"),
        ("{ $1 = 2 }\n", "lval_field=1"),
        ("{ $x++ }\n", "lval_field=1"),
        ("{ print > \"o\" }\n", "saw_OFS=1 saw_ORS=1 do_opens=1"),
        ("{ print > o }\n", "do_fancy_opens=1 do_opens=1"),
        ("{ printf \"x\" > \"o\" \"p\" }\n", "do_fancy_opens=1 do_opens=1"),
        ("{ getline < f }\n", "do_fancy_opens=1"),
        ("{ f | getline }\n", "do_fancy_opens=1"),
        ("{ x = length }\n", "do_chop=1 need_entire=1"),
        ("{ printf \"x\" }\n", "flags: in_begin=1"),
        ("{ print \"x\" }\n", "flags: saw_OFS=1 saw_ORS=1 in_begin=1"),
        ("{ getline < \"f\"; \"c\" | getline }\n", "flags: in_begin=1"),
        ("BEGIN { }\n", "flags:\n"),
    ]
    for script, want in flag_cases:
        rc, out, err = tree(script)
        check("parser flags %r" % script, rc == 0 and want in out, out)

    # Arrays and by-reference parameters.
    rc, out, err = tree("function f(a, b) { a[1] = 2; b = 3 }\n{ f(x, y) }\n")
    check("by-reference parameter", rc == 0 and err == "Adding f:0\n" and
          '(USERDEF "f" (COMMA (STAR "a") 0 (VAR "b"))' in out and
          '(USERFUN "f" (COMMA (STAR "X") 0 (VAR "Y")))' in out and
          "args: a= b= f:0=*" in out, out + err)
    rc, out, err = tree("function f(a) { if (1 in a) n++ }\n{ f(arr[1]); f(z) }\n")
    check("in marks the array parameter", rc == 0 and err == "Adding f:0\n" and
          '(USERFUN "f" (STAR "arr" (NUM "1")))' in out and
          '(USERFUN "f" (STAR "z"))' in out, out + err)
    # Parameters are settled while parsing, so a call placed before the
    # definition is checked too.
    rc, out, err = tree("{ f(x+1) }\nfunction f(a) { a[1] = 2 }\n")
    check("call before definition", rc == 1 and
          err == "Adding f:0\nCan't pass expression by reference as arg 1 of f\n", err)
    rc, out, err = tree("{ n = split($0, parts, \":\") }\n")
    check("split marks its array numeric", "parts[]=1" in out, out)


# -------------------------------------------------------------- infer

def group_infer():
    # (script, symtab line)
    cases = [
        ("{ x = 1 }", "symtab: X=1"),
        ("{ x = \"a\" }", "symtab:"),
        ("{ x = y }", "symtab:"),
        ("{ x += y }", "symtab: X=1 Y=1"),
        ("{ x = y + 1 }", "symtab: X=1 Y=1"),
        ("{ n++ }", "symtab: n=1"),
        ("{ --n }", "symtab: n=1"),
        ("{ print -n }", "symtab: n=1"),
        ("{ print n * 2 }", "symtab: n=1"),
        ("{ print exp(n) }", "symtab: n=1"),
        ("{ print substr(s, n, m) }", "symtab: M=1 n=1"),
        ("{ exit n }", "symtab: n=1"),
        ("{ print n }", "symtab: n=1"),
        ("{ print n, m }", "symtab:"),
        ("{ printf n }", "symtab:"),
        ("{ print length(n) }", "symtab:"),
        ("{ print system(n) }", "symtab:"),
        ("{ a[1] = 1 }", "symtab:"),
        ("{ a[i] += 1 }", "symtab:"),
        ("{ x = $1 }", "symtab:"),
        ("{ x = (y = 2) }", "symtab: X=1 Y=1"),
        ("{ if (x == 1 && (y = 2)) z }", "symtab: Y=1"),
        ("a, b", "symtab: a=1 b=1"),
        ("{ x = index(s, t); y = length }", "symtab: X=1 Y=1"),
        ("{ x = split(s, q) }", "symtab: X=1 q[]=1"),
        ("{ x = a < b }", "symtab: X=1"),
        ("{ x = (a < b) }", "symtab: X=1"),
        ("{ x = !a }", "symtab: X=1"),
        ("{ x = a b }", "symtab:"),
        ("{ x = sub(/a/, \"b\") }", "symtab: X=1"),
        ("{ gsub(/a/, v w) }", "symtab:"),
        ("function g(n) { return n + 1 }", "symtab: g(=1 n=1"),
        ("function h(s) { return s }", "symtab: h(="),
        ("function g(n) { return n + 1 }\n{ x = g(1) }", "symtab: X=1 g(=1 n=1"),
        # The mark exists from the definition on.
        ("{ x = g(1) }\nfunction g(n) { return 1 }", "symtab: g(=1"),
        ("function k() { return 1 } function j() { return \"s\" }", "symtab: j(= k(=1"),
    ]
    for script, want in cases:
        rc, out, err = tree(script + "\n")
        lines = out.splitlines()
        got = [l for l in lines if l.startswith("symtab:")]
        check("infer %r" % script, rc == 0 and got == [want],
              "got %r want %r err %r" % (got, want, err))


def main():
    global A2Z, DUMP, REPORT
    group, A2Z, DUMP, REPORT = sys.argv[1:5]
    A2Z, DUMP, REPORT = (os.path.abspath(p) for p in (A2Z, DUMP, REPORT))
    {"cli": group_cli, "lexer": group_lexer, "parser": group_parser,
     "infer": group_infer}[group]()
    for f in failures:
        print("FAIL:", f)
        print()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

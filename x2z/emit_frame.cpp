/* The program frame (record loop, BEGIN and END code, auxiliary subs),
 * input and output statements with their file handles, and user
 * functions. */
#include "walk.h"

extern "C" {

// Generates the outer shape of the zarn program and the statements that deal with files and
// functions. a2z_w_prog walks the BEGIN, record and END code first and lays out the text
// afterwards, because those walks set the flags that decide which header lines, labels and helper
// subs are needed. The print and getline handlers collect open statements in opens and note each
// opened handle in symtab, while a2z_w_userdef collects functions in subs. The getline handler
// also sets bits in saw_getline, from which a2z_w_prog writes the matching subs at the end.
static int S_isalpha(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static int S_isword(int c)
{
    return S_isalpha(c) || (c >= '0' && c <= '9') || c == '_';
}

/* Field names given with -n. */
static void S_read_names(void)
{
    // Names are stored from slot 1 up, so arymax is both the number of names and the index of the
    // last one.
    arymax = 0;
    if (!namelist || !S_isalpha((unsigned char)namelist[0]))
        goto done;
    for (const char *s = namelist; S_isalpha((unsigned char)*s);) {
        const char *start = s;
        while (S_isword((unsigned char)*s))
            s++;
        if (arymax + 1 >= NAMEARY_MAX)
            Myfatal("Too many field names with -n (at most %d)\n", NAMEARY_MAX - 1);
        char *name = (char *)safemalloc(s - start + 1);
        memcpy(name, start, s - start);
        name[s - start] = '\0';
        safefree(nameary[arymax + 1]);
        nameary[++arymax] = name;
        while (*s && !S_isalpha((unsigned char)*s))
            s++;
    }
done:
    // There must be at least as many fields as names: -2 with three names gives maxfld 3.
    if (maxfld < arymax)
        maxfld = arymax;
}

static void S_getline_sub(StrRec *str, int level, int i)
{
    // Bit 0 of i says the record goes to a variable, bit 1 that it comes from a named handle. Form
    // 0 thus reads the main input into $_, and form 3 reads a handle into a variable.
    int into_line = !(i & 1);
    char head[32];
    snprintf(head, sizeof head, "\nsub Getline%d {\n", i);
    str_cat(str, head);
    if (i & 2) {
        str_cat(str, do_fancy_opens ? "    &Pick('',@_);\n" : "    ($fh) = @_;\n");
        if (!into_line)
            str_cat(str, "    local($_);\n");
        // A record still has its separator when it is tested, so an empty line differs from '' and
        // only the end of input fails the test. $getline_ok keeps the outcome for a caller that
        // uses getline as a value.
        str_cat(str, "    if ($getline_ok = (($_ = <$fh>) ne ''))");
    } else {
        // Runs before the read: if the current input file is at its end, the next record belongs
        // to the following file, and $. is the count to start from.
        if (saw_FNR)
            str_cat(str, "    $FNRbase = $. if eof;\n");
        // The sub reads through $_, so it is made local here to leave the current record alone
        // when a variable is the target.
        if (!into_line)
            str_cat(str, "    local($_);\n");
        str_cat(str, "    if ($getline_ok = (($_ = <>) ne ''))");
    }
    str_cat(str, " {\n");
    tab(str, level + 2);
    /* A variable never keeps the record separator, whatever $_ does. */
    if (do_chop || !into_line) {
        str_cat(str, "chomp;\t# strip record separator\n");
        tab(str, level + 2);
        // Fields are split again only when the read replaces the record itself; a read into a
        // variable leaves them as they were.
        if (do_split && into_line)
            emit_split(str, level + 2);
    } else if (do_split && into_line)
        emit_split(str, level + 2);
    else
        str_cat(str, ";\n");
    fixtab(str, level + 1);
    str_cat(str, "}\n    $_;\n}\n");
}

/* Only unprotected white space: a literal's blanks are text. */
static int S_blank_text(StrRec *s)
{
    const char *p = str_2ptr(s);
    for (; *p; p++)
        if (*p != ' ' && *p != '\t' && *p != '\n')
            return 0;
    return 1;
}

// Operand 2 is the BEGIN code, 3 the record code and 4 the END code; an absent one is 0. The
// output order is header settings, BEGIN, record loop, END, exit, user functions, then the helper
// subs.
void a2z_w_prog(StrRec *str, int as_value, int level, int node, int *numeric, int *prec)
{
    int len = OPLEN(node);
    int op2 = len >= 2 ? OPER(node, 2) : 0;
    int op3 = len >= 3 ? OPER(node, 3) : 0;
    int op4 = len >= 4 ? OPER(node, 4) : 0;

    a2z_begin_exit_real = 0;
    a2z_begin_exit_goto = 0;
    a2z_begin_exit_seen = 0;
    a2z_userdef_exit = 0;
    S_read_names();
    opens = str_make("");
    subs = str_make("");

    a2z_walkcat(str, 0, level, OPER(node, 1), P_MIN);

    if (do_split && need_entire && !absmaxfld)
        split_to_array = 1;
    // The -F character serves as the constant separator only when the script gave none.
    if (fswitch && !const_FS)
        const_FS = fswitch;
    // With several FS assignments, or one to RS, no single constant holds for the whole run, so
    // even a separator taken from -F is dropped.
    if (saw_FS > 1 || saw_RS)
        const_FS = 0;
    if (saw_ORS && need_entire)
        do_chop = 1;

    /* The code is translated before the header lines are written, so that
     * the header knows whether ARGV[0] is used; the flags the translation
     * reads are settled in the same order as the text is laid out. */
    StrRec *begin = NULL, *units, *end = NULL;
    if (op2) {
        /* An exit in BEGIN code has no record loop to leave; without END
         * code to run it ends the program. */
        a2z_begin_exit_real = !op4;
        a2z_begin_exit_goto = op4 != 0;
        begin = walk(0, level, op2, numeric, P_MIN);
        // Both flags are cleared so that an exit in record or END code is not translated as one in
        // BEGIN code.
        a2z_begin_exit_real = 0;
        a2z_begin_exit_goto = 0;
    }
    units = walk(0, level + 1, op3, numeric, P_MIN);
    // Record code that comes out blank gets no record loop of its own.
    int loop = !S_blank_text(units);
    if (loop && saw_FS && !const_FS)
        do_chop = 1;
    if (op4) {
        realexit = 1;
        end = walk(0, level, op4, numeric, P_MIN);
    }

    if (fswitch) {
        char c = (char)fswitch;
        str_cat(str, "$FS = '");
        if (strchr("*+?.[]()|^$\\", c))
            str_cat(str, "\\");
        str_ncat(str, &c, 1);
        str_cat(str, "';\t\t# field separator from -F switch\n");
    } else if (saw_FS && !const_FS)
        str_cat(str, "$FS = ' ';\t\t# set field separator\n");
    if (saw_OFS)
        str_cat(str, "$, = ' ';\t\t# set output field separator\n");
    if (saw_ORS)
        str_cat(str, "$\\ = \"\\n\";\t\t# set output record separator\n");
    if (saw_argv0)
        str_cat(str, "$ARGV0 = $0;\t\t# remember what we ran as\n");
    if (str_len(str) > 20)
        str_cat(str, "\n");

    if (begin) {
        str_scat(str, begin);
        str_cat(str, "\n\n");
    }
    /* where a function's exit leaves to (AwkExit) */
    if (a2z_userdef_exit && (loop || old_awk || op4))
        str_cat(str, "$AwkPhase = 1;\n");
    if (loop) {
        if (saw_line_op)
            str_cat(str, "line: ");
        str_cat(str, "while (<>) {\n");
        tab(str, level + 1);
        if (do_chop) {
            str_cat(str, "chomp;\t# strip record separator\n");
            tab(str, level + 1);
        }
        if (do_split)
            emit_split(str, level + 1);
        str_scat(str, units);
        fixtab(str, level);
        str_cat(str, "}\n");
        // The continue block also runs after a next, so no file end is missed. After a first file
        // of 3 records $FNRbase is 3, and the record with $. equal to 4 is the first of the second
        // file.
        if (saw_FNR)
            str_cat(str, "continue {\n    $FNRbase = $. if eof;\n}\n");
    } else if (old_awk || op4) {
        /* END code sees the input read, as awk reads it before END. */
        str_cat(str, a2z_userdef_exit ? "line: while (<>) { }\t\t# (no line actions)\n"
                                      : "while (<>) { }\t\t# (no line actions)\n");
    }
    // AwkExit jumps to AwkEnd from BEGIN code, so the label is needed even if no BEGIN block
    // contains an exit itself.
    if (a2z_userdef_exit && op4)
        a2z_begin_exit_seen = 1;
    if (end) {
        str_cat(str, "\n");
        if (a2z_begin_exit_seen)
            str_cat(str, "AwkEnd: ;\n");
        if (a2z_userdef_exit)
            str_cat(str, "$AwkPhase = 2;\n");
        tab(str, level);
        str_scat(str, end);
        str_cat(str, "\n");
    }
    str_free(begin);
    str_free(units);
    str_free(end);
    // Ends the main code with the stored status before the sub definitions that follow.
    if (exitval)
        str_cat(str, "exit $ExitValue;\n");
    if (str_len(subs)) {
        str_cat(str, "\n");
        str_scat(str, subs);
    }
    if (a2z_userdef_exit) {
        /* exit in a function: BEGIN code goes on to the END code, record
         * code leaves the loop, END code ends the program */
        str_cat(str, "\nsub AwkExit {\n");
        // The condition matches the one that sets $AwkPhase to 1. The phase is unset during BEGIN
        // code, 1 in the loop and 2 in END code, so in phase 2 both tests fail and the final exit
        // runs.
        if (loop || old_awk || op4)
            str_cat(str, "    last line if $AwkPhase == 1;\n");
        if (op4)
            str_cat(str, "    goto AwkEnd unless $AwkPhase;\n");
        str_cat(str, "    exit $ExitValue;\n}\n");
    }
    // Written last, when all code has been walked and saw_getline holds a bit for each form in
    // use.
    for (int i = 0; i < 4; i++)
        if (saw_getline & (1 << i))
            S_getline_sub(str, level, i);
    /* Pick opens what data names with a two-argument open, so a name like
     * "cmd|" runs a command: translated programs trust their data, as
     * their callers expect. */
    if (do_fancy_opens)
        str_cat(str, "\nsub Pick {\n    local($mode,$name,$pipe) = @_;\n    $fh = $name;\n"
                     "    open($name,$mode.$name.$pipe) unless $opened{$name}++;\n}\n");
    *numeric = 0;
}

/* D is a string literal as the generator writes it: the quote, the
 * protected content, the same quote. */
static const char *S_literal(const char *d, int *q, int *len)
{
    *q = (unsigned char)d[0];
    // Protected content carries bit 7, so a quote inside the literal does not match the plain
    // closing quote. For 'out' the length is 3.
    const char *end = strchr(d + 1, d[0]);
    *len = end ? (int)(end - d - 1) : (int)strlen(d + 1);
    // The result points into d, so it is valid only while the caller leaves that text unchanged.
    return d + 1;
}

/* The tail of an open line's message: the name, in a double-quoted
 * piece when the literal itself needed double quotes. */
static void S_die_name(StrRec *o, int q, const char *name, int n)
{
    // The message around the name is single-quoted. A name from a double-quoted literal gets its
    // own piece, as in 'Cannot open file "'."name".'".', so that its escapes still work.
    if (q == '"')
        str_cat(o, "'.\"");
    str_ncat(o, name, n);
    if (q == '"')
        str_cat(o, "\".'");
    str_cat(o, "\".';\n");
}

/* The terminal is opened where it is first used, read-write for both
 * getline and print: a program that never reaches it must run without
 * one. */
static int S_is_tty(const char *name, int n)
{
    static const char tty[] = "/dev/tty";
    // The length is tested first, which also keeps the loop inside the name, as it has no
    // terminator of its own at n.
    if (n != 8)
        return 0;
    for (int i = 0; i < 8; i++)
        if ((name[i] & 0x7f) != tty[i])   /* literal text carries bit 7 */
            return 0;
    return 1;
}

static void S_tty_open(StrRec *out, StrRec *h)
{
    // Builds one parenthesised expression, so it can stand as a statement before print or be
    // joined with && for getline. The fileno test keeps a handle that is already open from being
    // opened again.
    str_cat(out, "(defined fileno(");
    str_scat(out, h);
    str_cat(out, ") || open(");
    str_scat(out, h);
    str_cat(out, ", '+</dev/tty') || die 'Cannot open file \"/dev/tty\".')");
}

// Operand 1 is the argument list; a redirected print also has the mode in 2 and the destination in
// 3. The destination becomes a handle, which is written between the word and the arguments.
void a2z_w_print(StrRec *str, int as_value, int level, int node, int *numeric, int *prec)
{
    int type = OPTYPE(node), len = OPLEN(node);
    const char *word = type == PRINTF ? "printf" : "print";
    StrRec *h = str_make("");

    lparen = (char *)"";
    rparen = (char *)"";
    if (len >= 3) {
        int num;
        StrRec *d = walk(1, level, OPER(node, 3), &num, P_MIN);
        StrRec *m = walk(0, level, OPER(node, 2), &num, P_MIN);
        const char *ms = str_2ptr(m);
        if (do_fancy_opens) {
            // With names known only at run time, Pick opens the file if needed and leaves its name
            // in $fh. The print is put in parentheses after &&, so it runs only if Pick returns
            // true.
            str_cat(str, "&Pick('");
            str_scat(str, m);
            str_cat(str, "', ");
            str_scat(str, d);
            str_cat(str, ") &&\n");
            tab(str, level + 1);
            str_set(h, "$fh");
            lparen = (char *)"(";
            rparen = (char *)")";
        } else {
            const char *ds = str_2ptr(d);
            if (ds[0] != '\'' && ds[0] != '"')
                Myfatal("Internal error: OPRINT");
            int q, n;
            const char *name = S_literal(ds, &q, &n);
            a2z_handle_name(h, name, n);
            if (S_is_tty(name, n)) {
                S_tty_open(str, h);
                str_cat(str, ";\n");
                tab(str, level);
            } else if (!hfetch(symtab, str_2ptr(h))) {
                // Reached at the first use of a handle. For mode > and the literal 'out' the line
                // is open(H, '>out') || die 'Cannot create file "out".'; with H as the handle. ds
                // + 1 supplies the name together with its closing quote.
                char qq = (char)q;
                str_cat(opens, "open(");
                str_scat(opens, h);
                str_cat(opens, ", ");
                str_ncat(opens, &qq, 1);
                str_scat(opens, m);
                str_cat(opens, ds + 1);
                str_cat(opens, ms[0] == '|' ? ") || die 'Cannot pipe to \""
                                            : ") || die 'Cannot create file \"");
                S_die_name(opens, q, name, n);
                // Marks the handle as opened, so that later statements using it add no second open
                // line.
                hstore(symtab, str_2ptr(h), str_make("x"));
            }
        }
        str_free(d);
        str_free(m);
    }
    str_cat(str, lparen);
    str_cat(str, word);
    saw_fh = 0;
    if (str_len(h)) {
        str_cat(str, " ");
        str_scat(str, h);
        saw_fh = 1;
    }

    int num;
    StrRec *e = walk(1, level, OPER(node, 1), &num, P_MIN);
    // Without arguments the current record is printed: $_ as it stands, or the text from
    // a2z_current_line when lval_field is set.
    if (!str_len(e) && lval_field)
        a2z_current_line(e, 1);
    if (!str_len(e))
        str_cat(str, " $_");
    else {
        str_cat(str, " ");
        // zarn would take a parenthesis right after print as the whole argument list, so (1+2)*3
        // is written as ((1+2)*3). A handle in between removes the need.
        if (!saw_fh && str_2ptr(e)[0] == '(') {
            str_cat(str, "(");
            str_scat(str, e);
            str_cat(str, ")");
        } else
            str_scat(str, e);
    }
    str_cat(str, rparen);
    str_free(e);
    str_free(h);
    *numeric = 0;
}

// Writes an assignment from one of the Getline subs, such as $_ = &Getline0(). n is the form
// number, with the bits that S_getline_sub reads, and a collects the arguments of the call.
void a2z_w_getline(StrRec *str, int as_value, int level, int node, int *numeric, int *prec)
{
    int n = OPLEN(node), num;
    StrRec *a = str_make("");

    if (as_value)
        str_cat(str, "(");
    if (n == 0)
        str_cat(str, "$_");
    else {
        StrRec *v = walk(1, level, OPER(node, 1), &num, P_MIN);
        if (str_len(v))
            str_scat(str, v);
        else {
            str_cat(str, "$_");
            // Without a variable the record goes to $_, so a read from a handle becomes form 2
            // instead of 3.
            n = 2;
        }
        str_free(v);
        if (n >= 2 && OPLEN(node) >= 3) {
            StrRec *f = walk(1, level, OPER(node, 3), &num, P_MIN);
            StrRec *m = walk(0, level, OPER(node, 2), &num, P_MIN);
            int pipe = str_2ptr(m)[0] == '|';
            if (!do_fancy_opens) {
                const char *fs = str_2ptr(f);
                if (fs[0] != '\'' && fs[0] != '"')
                    Myfatal("Internal error: OGETLINE %s", fs);
                int q, len;
                const char *name = S_literal(fs, &q, &len);
                StrRec *h = str_make("");
                a2z_handle_name(h, name, len);
                int tty = S_is_tty(name, len);
                if (!tty && !hfetch(symtab, str_2ptr(h))) {
                    char qq = (char)q;
                    // Tells a2z_main that the text in opens has to be written.
                    do_opens = 1;
                    str_cat(opens, "open(");
                    str_scat(opens, h);
                    str_cat(opens, ", ");
                    str_ncat(opens, &qq, 1);
                    str_ncat(opens, name, len);
                    // A command is read by opening its name with a bar after it, so the bar goes
                    // inside the quotes.
                    if (pipe)
                        str_cat(opens, "|");
                    str_ncat(opens, &qq, 1);
                    str_cat(opens, pipe ? ") || die 'Cannot pipe from \""
                                        : ") || die 'Cannot open file \"");
                    S_die_name(opens, q, name, len);
                    hstore(symtab, str_2ptr(h), str_make("x"));
                }
                // name points into the text of f, so f may be emptied only now, after the open
                // line and the terminal test have used it.
                str_set(f, "");
                if (tty) {
                    S_tty_open(f, h);
                    str_cat(f, " && ");
                }
                // The handle is passed as a quoted string. For the terminal, the && makes that
                // string the value of the argument once the open has succeeded.
                str_cat(f, "'");
                str_scat(f, h);
                str_cat(f, "'");
                str_free(h);
            }
            // Pick receives this as its third argument and appends it to the name. The form
            // without Pick takes just the first argument and ignores it.
            if (pipe)
                str_cat(f, ", '|'");
            str_sset(a, f);
            str_free(f);
            str_free(m);
        } else
            n = n >= 2 ? 2 : 1;
    }
    char call[32];
    snprintf(call, sizeof call, " = &Getline%d(", n);
    str_cat(str, call);
    str_scat(str, a);
    str_cat(str, ")");
    // As a value, getline yields its success and not the record, so the comma expression ends in
    // $getline_ok.
    if (as_value)
        str_cat(str, ",$getline_ok)");
    saw_getline |= 1 << n;
    str_free(a);
    *numeric = 0;
}

// Pick counts each name it opens in %opened. The delete lets a later Pick open the name again, and
// && skips the close for a name that has no count there.
void a2z_w_close(StrRec *str, int as_value, int level, int node, int *numeric, int *prec)
{
    int num;
    StrRec *e = OPLEN(node) > 0 ? walk(1, level, OPER(node, 1), &num, P_MIN) : str_make("");
    str_cat(str, "delete $opened{");
    str_scat(str, e);
    str_cat(str, "} && close(");
    str_scat(str, e);
    str_cat(str, ")");
    str_free(e);
    *numeric = 0;
}

void a2z_w_userfun(StrRec *str, int as_value, int level, int node, int *numeric, int *prec)
{
    int num;
    StrRec *name = walk(1, level, OPER(node, 1), &num, P_MIN);
    str_cat(str, "&");
    str_scat(str, name);
    str_cat(str, "(");
    a2z_walkcat(str, 1, level, OPER(node, 2), P_MIN);
    str_cat(str, ")");
    StrRec *mark = NULL;
    {
        const char *nm = str_2ptr(name);
        size_t l = strlen(nm);
        // Two bytes more than the name: one for the "(" that sets function marks apart from other
        // symbols, one for the terminator.
        char *key = (char *)safemalloc(l + 2);
        memcpy(key, nm, l);
        key[l] = '(';
        key[l + 1] = '\0';
        // a2z_w_userdef stores "1" under this key for a function with a numeric result and ""
        // otherwise. A name without an entry counts as not numeric.
        mark = hfetch(symtab, key);
        safefree(key);
    }
    *numeric = mark ? (int)str_gnum(mark) : 0;
    str_free(name);
}

/* The body's last statement "return x;" becomes the bare value "x;", the
 * sub's implicit result. */
static void S_implicit_return(StrRec *body)
{
    char *s = str_2ptr(body);
    char *last = NULL;
    // Looks for the last "return " that is a word of its own, passing over a longer name that ends
    // in return and a variable $return.
    for (char *p = s; (p = strstr(p, "return ")) != NULL; p++)
        if (p == s || !(S_isword((unsigned char)p[-1]) || p[-1] == '$'))
            last = p;
    if (!last)
        return;
    int count = 0;
    for (char *p = last + 7; *p; p++)
        if (*p == ';' || *p == '}')
            count++;
    // One mark means that only the statement's own semicolon follows. "x = 1; return y;" becomes
    // "x = 1; y;", while in "if (a) { return y; }" the closing brace makes two and the text stays.
    if (count == 1) {
        memmove(last, last + 7, strlen(last + 7) + 1);
        // The text was shortened in place, so the stored length must drop by the 7 bytes of
        // "return " as well.
        body->length -= 7;
    }
}

// The finished sub goes to subs and nothing is added to str, so a definition leaves no text where
// it stood. a2z_w_prog writes subs after the main code.
void a2z_w_userdef(StrRec *str, int as_value, int level, int node, int *numeric, int *prec)
{
    int num;
    // Cleared for each function before its body is walked, so that the mark stored at the end
    // reflects this function alone.
    subretnum = 0;
    StrRec *params = walk(1, level - 1, OPER(node, 2), &num, P_MIN);
    a2z_in_userdef = 1;
    StrRec *body = walk(0, level, OPER(node, 5), &num, P_MIN);
    a2z_in_userdef = 0;
    S_implicit_return(body);
    StrRec *name = walk(0, level - 1, OPER(node, 1), &num, P_MIN);

    StrRec *t = str_make("\n");
    tab(t, level - 1);
    str_cat(t, "sub ");
    str_scat(t, name);
    str_cat(t, " {\n");
    tab(t, level);
    // Parameters become local variables filled from @_; a function without any gets no such line.
    if (str_len(params)) {
        str_cat(t, "local(");
        str_scat(t, params);
        str_cat(t, ") = @_;");
    }
    a2z_walkcat(t, 0, level, OPER(node, 3), P_MIN);
    fixtab(t, level);
    a2z_walkcat(t, 0, level, OPER(node, 4), P_MIN);
    fixtab(t, level);
    str_scat(t, body);
    fixtab(t, level - 1);
    str_cat(t, "}\n");
    tab(t, level - 1);
    if (!subs)
        subs = str_make("");
    str_scat(subs, t);

    // Records for a2z_w_userfun whether the result is numeric. Calls translated before this point
    // do not see the mark.
    a2z_symset2(str_2ptr(name), "(", subretnum ? "1" : "");
    str_free(t);
    str_free(name);
    str_free(body);
    str_free(params);
    *numeric = 0;
}

}

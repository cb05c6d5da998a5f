/* The code generator: turns the awk syntax tree into zarn text.  Every call
 * returns a fresh string value that the caller frees; the numeric flag says
 * whether the text is a number (1), a variable known to hold numbers (2) or
 * undetermined (0), which is what picks == or eq for a comparison. */
#include "walk.h"

extern "C" {

// These flags choose what an awk "exit" becomes. walk tests a2z_in_userdef first, then this one
// together with realexit, then a2z_begin_exit_goto, and falls back to "last line".
int a2z_begin_exit_real;
int a2z_begin_exit_goto;
// Set by walk when it has written "goto AwkEnd", which needs that label in the output.
int a2z_begin_exit_seen;
int a2z_in_userdef;
// Set by walk when it has written a call of "&AwkExit".
int a2z_userdef_exit;

/* ------------------------------------------------------------ helpers */

void a2z_protect(StrRec *s, int c)
{
    c &= 0xFF;
    // Literal text is marked by setting bit 7, so that layout code does not take it for syntax:
    // ")" is 41 and is stored as 169. Code that reads generated text back has to mask with 0x7F
    // before comparing.
    if (c > 0 && c < 0x7F) {
        char b = (char)(c + 128);
        str_ncat(s, &b, 1);
    } else {
        /* A byte that already has bit 7 set (or DEL) cannot carry the
         * mark itself; an escape byte in front keeps it intact. */
        char b[2] = { (char)A2Z_RAWESC, (char)c };
        str_ncat(s, b, 2);
    }
}

void a2z_protect_str(StrRec *s, const char *text)
{
    for (; *text; text++)
        a2z_protect(s, (unsigned char)*text);
}

// Walks a node, appends its text to dst and frees the temporary. The numeric flag is returned, so
// a caller that only needs the text can ignore it.
int a2z_walkcat(StrRec *dst, int as_value, int level, int node, int min_prec)
{
    int num;
    StrRec *t = walk(as_value, level, node, &num, min_prec);
    str_scat(dst, t);
    str_free(t);
    return num;
}

// A key that is not in the table counts as false, the same as a stored zero.
int a2z_symnum(const char *key)
{
    StrRec *v = hfetch(symtab, key);
    return v && str_gnum(v) != 0.0;
}

// Joins the parts into one key that the caller frees. "a" and "[]" give "a[]", the key under which
// an array is marked as numerically indexed.
static char *S_key2(const char *key, const char *suffix)
{
    size_t a = strlen(key), b = strlen(suffix);
    char *k = (char *)safemalloc(a + b + 1);
    memcpy(k, key, a);
    memcpy(k + a, suffix, b + 1);
    return k;
}

int a2z_symnum2(const char *key, const char *suffix)
{
    char *k = S_key2(key, suffix);
    int r = a2z_symnum(k);
    safefree(k);
    return r;
}

void a2z_symset2(const char *key, const char *suffix, const char *value)
{
    char *k = S_key2(key, suffix);
    hstore(symtab, k, str_make(value));
    safefree(k);
}

// Builds a file handle from a file name: "out.txt" becomes "OUT_TXT". A name with nothing to
// replace gets a suffix, so "log" becomes "LOG_FH". The mask removes the literal mark, so text
// taken from a walked string works too.
void a2z_handle_name(StrRec *out, const char *name, int len)
{
    int underscore = 0;
    str_set(out, "");
    for (int i = 0; i < len; i++) {
        int c = name[i] & 0x7F;
        char b;
        if (c >= 'a' && c <= 'z')
            b = (char)(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            b = (char)c;
        else {
            b = '_';
            underscore = 1;
        }
        str_ncat(out, &b, 1);
    }
    if (!underscore)
        str_cat(out, "_FH");
}

// A level is half a tab: level 3 gives one tab and four spaces. A negative level asks for four
// spaces alone.
void tab(StrRec *str, int level)
{
    if (level < 0) {
        str_cat(str, "    ");
        return;
    }
    for (int i = level / 2; i > 0; i--)
        str_cat(str, "\t");
    if (level & 1)
        str_cat(str, "    ");
}

static int S_isws(int c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Replaces trailing white space with one newline and the indent of level. Empty text gets no
// newline. A protected blank has bit 7 set and is not trimmed.
void fixtab(StrRec *str, int level)
{
    char *s = str_2ptr(str);
    int n = str->length;
    while (n > 0 && S_isws(s[n - 1]))
        n--;
    s[n] = '\0';
    str->length = n;
    if (n)
        str_cat(str, "\n");
    tab(str, level);
}

void addsemi(StrRec *str)
{
    char *s = str_2ptr(str);
    int n = str->length;
    while (n > 0 && S_isws(s[n - 1]))
        n--;
    // A plain "}" is taken as the end of a block and needs no semicolon. S_var protects the brace
    // that closes a subscript, so a statement such as "delete $x{$k}" does not match here and gets
    // one.
    if (n == 0 || s[n - 1] == ';' || s[n - 1] == '}')
        return;
    str_cat(str, ";");
}

// As separators in S_split, these need a backslash to stand for themselves in a pattern.
static const char S_metachars[] = "*+?.[]()|^$\\";

/* ------------------------------------------------------------- pieces */

/* A string literal: single quotes unless the content needs the escapes of
 * double quotes. */
static void S_str(StrRec *str, const char *content)
{
    // The content is collected apart because the quote that goes in front is known only at the
    // end. "plain" comes out in single quotes, while a quote or a backslash inside switches to
    // double ones. A "$" has a backslash from the lexer and so leads to double quotes too.
    StrRec *buf = str_make("");
    int q = '\'';
    for (const char *s = content; *s; s++) {
        int c = (unsigned char)*s;
        if (c == '\'') {
            a2z_protect(buf, c);
            q = '"';
        } else if (c == '\\') {
            q = '"';
            int d = (unsigned char)s[1];
            if (!d) {
                a2z_protect(buf, '\\');
                break;
            }
            s++;
            if (d == 'v') {             /* no \v in zarn strings */
                a2z_protect_str(buf, "\\013");
            } else if (d == '/') {      /* awk's escaped slash is a slash */
                a2z_protect(buf, '/');
            } else if (strchr("nt\"$\\rfba01234567", d)) {
                /* Escapes that mean the same to zarn's double quotes. */
                a2z_protect(buf, '\\');
                a2z_protect(buf, d);
            } else {
                // An escape unknown here keeps its backslash in the result: "\q" is written as
                // "\\q".
                a2z_protect(buf, '\\');
                a2z_protect(buf, '\\');
                a2z_protect(buf, d);
            }
        } else
            a2z_protect(buf, c);
    }
    char qq = (char)q;
    str_ncat(str, &qq, 1);
    str_scat(str, buf);
    str_ncat(str, &qq, 1);
    str_free(buf);
}

/* A regular expression: an octal escape gets brackets so that it cannot
 * be taken for a back-reference. */
static void S_regex(StrRec *str, const char *body)
{
    StrRec *buf = str_make("");
    for (const char *s = body; *s; s++) {
        // Needs a backslash and exactly three digits: "\012" becomes "[\012]". The step of 3 and
        // the loop's own increment pass over the four characters.
        if (s[0] == '\\' && s[1] >= '0' && s[1] <= '9' && s[2] >= '0' && s[2] <= '9'
            && s[3] >= '0' && s[3] <= '9') {
            str_cat(buf, "[");
            str_ncat(buf, s, 4);
            str_cat(buf, "]");
            s += 3;
        } else if (s[0] == '\\' && s[1]) {
            // Other escapes are copied as a pair, so that the second half of "\\" cannot start an
            // escape with the digits after it.
            str_ncat(buf, s, 2);
            s++;
        } else
            str_ncat(buf, s, 1);
    }
    str_cat(str, "/");
    // The body is protected but the two slashes around it stay plain, so delimiters and content
    // can be told apart.
    a2z_protect_str(str, str_2ptr(buf));
    str_cat(str, "/");
    str_free(buf);
}

static void S_fieldname(StrRec *str, int n)
{
    char num[16];
    // A field can have a name in nameary, valid for 1 to arymax; otherwise it is called after its
    // number, as in "$Fld3".
    if (n >= 1 && n <= arymax && nameary[n]) {
        str_cat(str, "$");
        str_cat(str, nameary[n]);
    } else {
        snprintf(num, sizeof num, "$Fld%d", n);
        str_cat(str, num);
    }
}

// Rebuilds the record from its fields. With the array it gives "join(' ',@Fld)". With two separate
// fields it gives "$Fld1, $Fld2" as a print list and "join(' ', $Fld1,$Fld2)" otherwise. "$,"
// takes the place of the blank once the script mentions OFS.
void a2z_current_line(StrRec *str, int for_print)
{
    const char *sep = saw_OFS ? "$," : "' '";
    if (split_to_array) {
        str_cat(str, "join(");
        str_cat(str, sep);
        str_cat(str, ",@Fld)");
    } else if (for_print) {
        for (int i = 1; i <= maxfld; i++) {
            if (i > 1)
                str_cat(str, ", ");
            S_fieldname(str, i);
        }
    } else {
        str_cat(str, "join(");
        str_cat(str, sep);
        str_cat(str, ", ");
        for (int i = 1; i <= maxfld; i++) {
            S_fieldname(str, i);
            str_cat(str, i < maxfld ? "," : ")");
        }
        if (maxfld < 1)
            str_cat(str, ")");
    }
}

// Writes the statement that splits the record, for example "($Fld1,$Fld2) = split(' ', $_);". The
// left side has to match what S_fieldname and the array form of FLD refer to. With no constant
// field in use it falls back to @Fld.
void emit_split(StrRec *str, int level)
{
    if (split_to_array || maxfld < 1)
        str_cat(str, "@Fld");
    else {
        str_cat(str, "(");
        for (int i = 1; i <= maxfld; i++) {
            S_fieldname(str, i);
            str_cat(str, i < maxfld ? "," : ")");
        }
    }
    // A constant separator goes into a bracket list beside the newline: ":" gives "/[:\n]/". The
    // limit of -1 keeps empty fields at the end of the record.
    if (const_FS && const_FS != ' ') {
        char c = (char)const_FS;
        str_cat(str, " = split(/[");
        str_ncat(str, &c, 1);
        str_cat(str, "\\n]/, $_, -1);\n");
    } else if (saw_FS && !const_FS)
        str_cat(str, " = split($FS, $_, -1);\n");
    else
        /* A blank separator means awk's default splitting: blanks around
         * the record make no fields, so no limit keeps a trailing one. */
        str_cat(str, " = split(' ', $_);\n");
    tab(str, level);
}

/* --------------------------------------------------------- node kinds */

static void S_var(StrRec *str, int level, int node, int type, int len, int *numeric)
{
    StrRec *name = walk(0, level, OPER(node, 1), numeric, P_MIN);
    const char *nm = str_2ptr(name);
    *numeric = 0;
    switch (type) {
    case VAR:     str_cat(str, "$"); break;
    case DELETE:  str_cat(str, "delete $"); break;
    case DEFINED: str_cat(str, "defined $"); break;
    default:      str_cat(str, "*"); break;
    }
    // str is empty on entry, so from here it holds exactly the prefix and the name. The
    // comparisons below rely on that, and "delete $NF" does not match "$NF".
    str_cat(str, nm);
    if (len == 1) {
        // 2 says the variable is known to hold numbers; RELOP treats that as a guess, weaker than
        // the 1 of a numeric expression.
        if (a2z_symnum(nm))
            *numeric = 2;
        const char *t = str_2ptr(str);
        if (strcmp(t, "$FNR") == 0) {
            str_set(str, "($.-$FNRbase)");
            *numeric = 1;
            saw_FNR++;
        } else if (strcmp(t, "$NR") == 0) {
            str_set(str, "$.");
            *numeric = 1;
        } else if (strcmp(t, "$NF") == 0) {
            // This exact text is what S_nf_target, S_nf_step and the VFLD case look for, so the
            // spelling has to change in all of them together.
            str_set(str, "($#Fld+1)");
            *numeric = 1;
        } else if (strcmp(t, "$0") == 0)
            str_set(str, "$_");
        else if (strcmp(t, "$ARGC") == 0)
            str_set(str, "($#ARGV+2)");
    } else {
        int num;
        StrRec *sub = walk(1, level, OPER(node, 2), &num, P_MIN);
        if (type == VAR && strcmp(nm, "ARGV") == 0 && strcmp(str_2ptr(sub), "0") == 0) {
            str_set(str, "$ARGV0");
            saw_argv0++;
        } else if (a2z_symnum2(nm, "[]")) {
            // awk indexes from 1 and this array from 0, so "a[3]" becomes "$a[(3)-1]". S_forin
            // takes this text apart again and depends on its shape. Arrays without the mark become
            // "$a{...}".
            str_cat(str, "[(");
            str_scat(str, sub);
            a2z_protect(str, ')');
            str_cat(str, "-1]");
        } else {
            str_cat(str, "{");
            str_scat(str, sub);
            // Protected so that addsemi does not mistake it for the end of a block.
            a2z_protect(str, '}');
        }
        str_free(sub);
    }
    str_free(name);
}

/* NF as a target: the value is the field array's last index plus one, so
 * an assignment or step of NF becomes one of that index. */
static const char S_nf[] = "($#Fld+1)";

// Works on the finished text of an assignment. "($#Fld+1) = 5" becomes "$#Fld = (5) - 1", "+= 2"
// is applied to the index unchanged since both sides shift alike, and "*= 2" becomes "$#Fld =
// (($#Fld+1) * (2)) - 1". Text that does not start with NF as a target is left alone.
static void S_nf_target(StrRec *str)
{
    const char *t = str_2ptr(str);
    const size_t nl = sizeof S_nf - 1;
    if (strncmp(t, S_nf, nl) != 0 || t[nl] != ' ')
        return;
    const char *op = t + nl + 1;
    const char *sp = strchr(op, ' ');
    if (!sp || sp[-1] != '=')
        return;
    // The new text needs its own value, because op and sp point into the buffer of str.
    StrRec *n = str_make("");
    const size_t oplen = (size_t)(sp - op);
    if (oplen == 1) {
        str_cat(n, "$#Fld = (");
        str_cat(n, sp + 1);
        str_cat(n, ") - 1");
    } else if (oplen == 2 && (op[0] == '+' || op[0] == '-')) {
        str_cat(n, "$#Fld ");
        str_ncat(n, op, 2);
        str_cat(n, " ");
        str_cat(n, sp + 1);
    } else {
        str_cat(n, "$#Fld = (($#Fld+1) ");
        str_ncat(n, op, oplen - 1);
        str_cat(n, " (");
        str_cat(n, sp + 1);
        str_cat(n, ")) - 1");
    }
    str_set(str, str_2ptr(n));
    str_free(n);
}

// The step moves to the index and the 1 is added outside: with four fields $#Fld is 3, so "NF++"
// yields 3 + 1 = 4 and leaves the index at 4.
static void S_nf_step(StrRec *str)
{
    const char *t = str_2ptr(str);
    if (strcmp(t, "($#Fld+1)++") == 0)
        str_set(str, "($#Fld++ + 1)");
    else if (strcmp(t, "($#Fld+1)--") == 0)
        str_set(str, "($#Fld-- + 1)");
    else if (strcmp(t, "++($#Fld+1)") == 0)
        str_set(str, "(++$#Fld + 1)");
    else if (strcmp(t, "--($#Fld+1)") == 0)
        str_set(str, "(--$#Fld + 1)");
}

static void S_builtin(StrRec *str, int level, int node, int type, int len)
{
    const char *call;
    switch (type) {
    case LENGTH: call = "length("; break;
    case LOG:    call = "log("; break;
    case EXP:    call = "exp("; break;
    case SQRT:   call = "sqrt("; break;
    case INT:    call = "int("; break;
    case ATAN2:  call = "atan2("; break;
    case SIN:    call = "sin("; break;
    case COS:    call = "cos("; break;
    case SRAND:  call = "srand("; break;
    default:     call = "system("; break;
    }
    int num;
    StrRec *arg = len > 0 ? walk(1, level, OPER(node, 1), &num, P_MIN) : str_make("");
    // Brings arg->length up to date before it is tested.
    str_2ptr(arg);
    /* srand() seeds from the clock; only the others default to the line. */
    if (arg->length == 0 && type != SRAND) {
        if (lval_field)
            a2z_current_line(arg, 0);
        else
            str_set(arg, "$_");
    }
    // The record still ends in its newline when it is not chopped, so one is taken off. The pieces
    // join up as "(length($_) - 1)", with the last parenthesis coming from the shared code below.
    if (type == LENGTH && strcmp(str_2ptr(arg), "$_") == 0 && !do_chop) {
        call = "(length(";
        str_cat(arg, ") - 1");
    }
    str_cat(str, call);
    str_scat(str, arg);
    str_cat(str, ")");
    str_free(arg);
}

// Operand 1 is the text, 2 the array and 3 the optional separator. The result is an array
// assignment such as "@a = split(/:/, $s, -1)", put in parentheses when its value is used.
static void S_split(StrRec *str, int as_value, int level, int node, int len)
{
    const char *closing = ", -1)";
    int num;
    str_cat(str, as_value ? "(@" : "@");
    a2z_walkcat(str, 0, level, OPER(node, 2), P_MIN);
    str_cat(str, " = split(");
    if (len >= 3 && OPER(node, 3)) {
        StrRec *sep = walk(1, level, OPER(node, 3), &num, 11);
        const char *s = str_2ptr(sep);
        // Length 3 with a single quote in front is a literal of one character. It is turned into a
        // pattern, with a backslash if it is special: "." gives "/\./". A blank stays "' '" so
        // that it keeps its default meaning. Other separators are passed on as expressions.
        if (sep->length == 3 && s[0] == '\'') {
            char c = (char)(s[1] & 0x7F);
            if (c && strchr(S_metachars, c)) {
                str_cat(str, "/\\");
                str_ncat(str, &c, 1);
                str_cat(str, "/");
            } else if (c == ' ')
                str_cat(str, "' '");
            else {
                str_cat(str, "/");
                str_ncat(str, &c, 1);
                str_cat(str, "/");
            }
        } else
            str_scat(str, sep);
        // Without a separator the choice follows emit_split, so split() and the record split
        // agree.
        str_free(sep);
    } else if (const_FS && const_FS != ' ') {
        char c = (char)const_FS;
        str_cat(str, "/[");
        str_ncat(str, &c, 1);
        str_cat(str, "\\n]/");
    } else if (saw_FS && !const_FS)
        str_cat(str, "$FS");
    else {
        str_cat(str, "' '");
        closing = ")";
    }
    str_cat(str, ", ");
    a2z_walkcat(str, 1, level, OPER(node, 1), 11);
    str_cat(str, closing);
    if (as_value)
        str_cat(str, ")");
}

// Operand 1 is the pattern, 2 the replacement and 3 the optional target. The text is put together
// as prelude, target, pattern, replacement and suffix. r becomes nonzero when the result is more
// than a bare s/// and so needs parentheses if its value is used.
static void S_subst(StrRec *str, int as_value, int level, int node, int type, int len)
{
    int num, r = 0;
    StrRec *target = str_make("s");
    if (len >= 3 && OPER(node, 3)) {
        StrRec *t = walk(1, level, OPER(node, 3), &num, 86);
        // Substitution works on "$_" by default, so that target is not spelled out.
        if (strcmp(str_2ptr(t), "$_") != 0) {
            str_sset(target, t);
            str_cat(target, " =~ s");
            r = 1;
        }
        str_free(t);
    }

    StrRec *prelude = str_make("");
    StrRec *repl = str_make("");
    const char *suffix;
    int rep = OPER(node, 2);
    // A literal replacement is translated now: "&" becomes "$&", the matched text, and an
    // ampersand behind two backslashes becomes a plain "&". "$" and "/" get a backslash so that
    // they neither name a variable nor end the substitution.
    if (OPTYPE(rep) == STR) {
        const char *raw = OPSTR(OPER(rep, 1));
        for (const char *s = raw; *s; s++) {
            int c = (unsigned char)*s;
            if (c == '\\' && s[1] == '$') {
                /* The lexer writes every "$" of a literal as "\$". */
                a2z_protect(repl, '\\');
                a2z_protect(repl, '$');
                s++;
            } else if (c == '\\' && s[1] == '\\' && s[2] == '&') {
                a2z_protect(repl, '&');     /* awk's literal ampersand */
                s += 2;
            } else if (c == '$' || c == '/') {
                a2z_protect(repl, '\\');
                a2z_protect(repl, c);
            } else if (c == '&') {
                a2z_protect(repl, '$');
                a2z_protect(repl, '&');
            } else
                a2z_protect(repl, c);
        }
        suffix = type == GSUB ? "/g" : "/";
    } else {
        // Here the replacement is known only at run time. The generated code puts it in double
        // quotes in $s_, turns each "&" into "$&" and evaluates that string for the match, hence
        // the "e" in the suffix. The comma joins this step to the substitution, so r is raised.
        str_cat(prelude, "($s_ = '\"'.(");
        a2z_walkcat(prelude, 1, level, rep, P_MIN);
        str_cat(prelude, ").'\"') =~ s/&/\\$&/g, ");
        str_set(repl, "eval $s_");
        suffix = type == GSUB ? "/ge" : "/e";
        r = r == 1 ? 2 : 1;
    }

    int pat = OPER(node, 1);
    StrRec *p = walk(1, level, pat, &num, P_MIN);
    // A pattern node brings its own slashes. The next branch covers a simple variable, which can
    // stand between slashes as it is.
    if (OPTYPE(pat) == REGEX) {
        str_scat(str, prelude);
        str_scat(str, target);
        str_scat(str, p);
    } else if ((OPTYPE(pat) == VAR && OPLEN(pat) == 1) || (OPTYPE(pat) == FLD && !split_to_array)) {
        str_scat(str, prelude);
        str_scat(str, target);
        str_cat(str, "/");
        str_scat(str, p);
        str_cat(str, "/");
    } else {
        // Another expression, such as a concatenation, cannot stand between the slashes, so its
        // value goes into $s first and the pattern becomes "/$s/".
        str_cat(str, "$s = ");
        str_scat(str, p);
        str_cat(str, ", ");
        str_scat(str, prelude);
        str_scat(str, target);
        str_cat(str, "/$s/");
        r++;
    }
    str_scat(str, repl);
    str_cat(str, suffix);
    if (as_value && r) {
        StrRec *w = str_make("(");
        str_scat(w, str);
        str_cat(w, ")");
        str_sset(str, w);
        str_free(w);
    }
    str_free(p);
    str_free(repl);
    str_free(prelude);
    str_free(target);
}

static void S_for(StrRec *str, int level, int node)
{
    int num, cnum;
    str_cat(str, "for (");
    StrRec *init = walk(1, level, OPER(node, 1), &num, P_MIN);
    str_scat(str, init);
    // Walked before anything after the first clause is written, so that the mark can be changed in
    // its text.
    StrRec *cond = walk(1, level, OPER(node, 2), &cnum, P_MIN);
    str_cat(str, "; ");
    if (num) {
        /* A counter set to a number: a guessed comparison of it in the
         * condition is a numeric one, and needs no check mark. */
        const char *it = str_2ptr(init);
        int run = 0;
        while ((it[run] >= 'a' && it[run] <= 'z') || (it[run] >= 'A' && it[run] <= 'Z')
               || (it[run] >= '0' && it[run] <= '9') || it[run] == '$' || it[run] == '_')
            run++;
        char *c = str_2ptr(cond);
        char *mark = strchr(c, (char)A2Z_QMARK);
        // For "$i = 1" run covers "$i". If the condition starts with the same text, the mark that
        // RELOP put before its operator becomes the blank it stands for. A run of 1 would be a
        // bare "$" and is not accepted.
        if (run >= 2 && mark && strncmp(c, it, run) == 0)
            *mark = ' ';
    }
    str_scat(str, cond);
    str_cat(str, "; ");
    a2z_walkcat(str, 1, level, OPER(node, 3), P_MIN);
    str_cat(str, ") ");
    a2z_walkcat(str, 0, level, OPER(node, 4), P_MIN);
    str_free(init);
    str_free(cond);
}

// Takes the walked element text apart instead of looking at its nodes: "$a{$k}" gives the array
// "a" and the key "$k", written as "foreach $k (keys %a) ". It therefore depends on how S_var
// spells a subscript.
static void S_forin(StrRec *str, int level, int node)
{
    StrRec *t = walk(0, level, OPER(node, 1), 0, P_MIN);
    char *text = str_2ptr(t);
    char *d = strchr(text, '$');
    if (!d)
        Myfatal("Illegal for loop: %s", text);
    char *b = strchr(d, '{');
    if (!b)
        b = strchr(d, '[');
    if (!b)
        Myfatal("Illegal for loop: %s", d);
    StrRec *arr = str_new(0);
    str_nset(arr, d + 1, (int)(b - d - 1));
    char *k = b + 1, *e = k;
    // S_var writes the closing brace protected, so the comparison masks bit 7.
    while (*e && (*e & 0x7F) != '}' && (*e & 0x7F) != ']')
        e++;
    StrRec *key = str_new(0);
    str_nset(key, k, (int)(e - k));
    if (a2z_symnum2(str_2ptr(arr), "[]")) {
        /* The element text is "[(key)-1]": loop over the awk indexes 1..n
         * so that the body's own "-1" lands on the right element. */
        char *ks = str_2ptr(key);
        int kl = key->length;
        // For "($i)-1" the length is 6, index 3 is ")" and the last two characters are "-1".
        // Copying 6 - 4 = 2 characters from index 1 leaves "$i".
        if (kl >= 4 && ks[0] == '(' && (ks[kl - 3] & 0x7F) == ')' && strcmp(ks + kl - 2, "-1") == 0) {
            StrRec *inner = str_new(0);
            str_nset(inner, ks + 1, kl - 4);
            str_sset(key, inner);
            str_free(inner);
        }
        str_cat(str, "foreach ");
        str_scat(str, key);
        str_cat(str, " (1 .. $#");
        str_scat(str, arr);
        str_cat(str, "+1) ");
    } else {
        str_cat(str, "foreach ");
        str_scat(str, key);
        str_cat(str, " (keys %");
        str_scat(str, arr);
        str_cat(str, ") ");
    }
    a2z_walkcat(str, 0, level, OPER(node, 2), P_MIN);
    str_free(key);
    str_free(arr);
    // Freed last, because d, b, k and e point into its buffer.
    str_free(t);
}

static void S_comment(StrRec *str, int level, int node)
{
    StrRec *c = walk(0, level, OPER(node, 1), 0, P_MIN);
    const char *s = str_2ptr(c);
    const char *nl = strchr(s, '\n');
    // The comment's own text is protected so that layout code does not read it as syntax. The
    // newline stays plain and is followed by the indent for the next line.
    int n = nl ? (int)(nl - s) : c->length;
    for (int i = 0; i < n; i++)
        a2z_protect(str, (unsigned char)s[i]);
    str_cat(str, s + n);
    tab(str, level);
    str_free(c);
}

/* ---------------------------------------------------------------- walk */

StrRec *walk(int useval, int level, int node, int *numericptr, int minprec)
{
    int numarg;
    // prec starts at the highest value, meaning text that holds together by itself. Cases that
    // write an operator lower it, and the end of the function compares it with what the caller
    // needs.
    int numeric = 0, prec = P_MAX;

    if (!node) {
        if (numericptr)
            *numericptr = 0;
        return str_make("");
    }
    int type = OPTYPE(node);
    int len = OPLEN(node);
#define OP(k) OPER(node, k)
    StrRec *str = str_make("");

    switch (type) {
    case PROG:
        a2z_w_prog(str, useval, level, node, &numeric, &prec);
        break;
    case PRINT:
    case PRINTF:
        a2z_w_print(str, useval, level, node, &numeric, &prec);
        break;
    case GETLINE:
        a2z_w_getline(str, useval, level, node, &numeric, &prec);
        break;
    case CLOSE:
        a2z_w_close(str, useval, level, node, &numeric, &prec);
        break;
    case USERFUN:
        a2z_w_userfun(str, useval, level, node, &numeric, &prec);
        break;
    case USERDEF:
        a2z_w_userdef(str, useval, level, node, &numeric, &prec);
        break;

    case HUNKS:
        a2z_walkcat(str, 0, level, OP(1), P_MIN);
        a2z_walkcat(str, 0, level, OP(2), P_MIN);
        if (len >= 3)
            a2z_walkcat(str, 0, level, OP(3), P_MIN);
        break;
    case RANGE:
        a2z_walkcat(str, 1, level, OP(1), 26);
        str_cat(str, " .. ");
        a2z_walkcat(str, 1, level, OP(2), 26);
        prec = 25;
        break;
    case HUNK:
        // A pattern without an action prints the record. A PRINT node with an empty operand is
        // made on the spot, so generating code uses up cells of ops too.
        if (len == 1) {
            a2z_walkcat(str, 0, level, oper1(PRINT, 0), P_MIN);
            str_cat(str, " if ");
            a2z_walkcat(str, 1, level, OP(1), P_MIN);
            str_cat(str, ";");
        } else {
            StrRec *pat = walk(0, level, OP(1), &numarg, P_MIN);
            // An empty pattern means the action runs for each record, so it is written without an
            // "if".
            if (str_len(pat)) {
                str_cat(str, "if (");
                str_scat(str, pat);
                str_cat(str, ") {\n");
                tab(str, level + 1);
                a2z_walkcat(str, 0, level + 1, OP(2), P_MIN);
                fixtab(str, level);
                str_cat(str, "}\n");
                tab(str, level);
            } else
                a2z_walkcat(str, 0, level, OP(2), P_MIN);
            str_free(pat);
        }
        break;
    case STATES:
        a2z_walkcat(str, 0, level, OP(1), P_MIN);
        a2z_walkcat(str, 0, level, OP(2), P_MIN);
        break;
    case STATE:
        if (len >= 1)
            a2z_walkcat(str, 0, level, OP(1), P_MIN);
        if (len >= 2) {
            // addsemi has seen to the semicolon, so the first character of the separator is
            // skipped below: ";\n" adds just its newline. After a block, which needs no semicolon,
            // none is written.
            addsemi(str);
            StrRec *sep = walk(0, level, OP(2), &numarg, P_MIN);
            if (str_len(sep))
                str_cat(str, str_2ptr(sep) + 1);
            str_free(sep);
        }
        break;
    case SEMICOLON:
    case SNEWLINE:
        str_cat(str, ";\n");
        tab(str, level);
        break;
    case NEWLINE:
        str_cat(str, "\n");
        tab(str, level);
        break;
    case COMMENT:
        S_comment(str, level, node);
        break;
    case SCOMMENT:
        str_cat(str, ";");
        S_comment(str, level, node);
        break;
    case BLOCK:
        str_cat(str, "{");
        // Operand 2 is text that follows the opening brace and operand 3 is text that follows the
        // closing one; the statements are operand 1.
        if (len >= 2 && OP(2))
            a2z_walkcat(str, 0, level, OP(2), P_MIN);
        fixtab(str, level + 1);
        a2z_walkcat(str, 0, level + 1, OP(1), P_MIN);
        addsemi(str);
        fixtab(str, level);
        str_cat(str, "}\n");
        tab(str, level);
        if (len >= 3)
            a2z_walkcat(str, 0, level, OP(3), P_MIN);
        break;
    case IF:
        str_cat(str, "if (");
        a2z_walkcat(str, 1, level, OP(1), P_MIN);
        str_cat(str, ") ");
        a2z_walkcat(str, 0, level, OP(2), P_MIN);
        if (len >= 3) {
            int e = OP(3);
            // An else block that holds a lone "if" is flattened: "els" followed by the "if (" of
            // the inner node reads "elsif (". With several statements the block's operand is not
            // an IF node and the braces stay.
            if (e && OPTYPE(e) == BLOCK && OPLEN(e) >= 1 && OPER(e, 1) && OPTYPE(OPER(e, 1)) == IF) {
                str_cat(str, "els");
                a2z_walkcat(str, 0, level, OPER(e, 1), P_MIN);
            } else {
                str_cat(str, "else ");
                a2z_walkcat(str, 0, level, e, P_MIN);
            }
        }
        break;
    case WHILE:
        str_cat(str, "while (");
        a2z_walkcat(str, 1, level, OP(1), P_MIN);
        str_cat(str, ") ");
        a2z_walkcat(str, 0, level, OP(2), P_MIN);
        break;
    case DO: {
        str_cat(str, "do ");
        a2z_walkcat(str, 1, level, OP(1), P_MIN);
        char *s = str_2ptr(str);
        // At level 0 the block ends in a newline with no indent after it; removing it keeps
        // "while" on the line of the closing brace.
        if (str->length && s[str->length - 1] == '\n')
            s[--str->length] = '\0';
        str_cat(str, " while (");
        a2z_walkcat(str, 0, level, OP(2), P_MIN);
        str_cat(str, ");");
        break;
    }
    case FOR:
        S_for(str, level, node);
        break;
    case FORIN:
        S_forin(str, level, node);
        break;
    case BREAK:
        str_cat(str, "last");
        break;
    case CONTINUE:
        str_cat(str, "next");
        break;
    case NEXT:
        // The label is needed because awk's next leaves the record even from inside a nested loop,
        // where a plain "next" would continue the inner one.
        str_cat(str, "next line");
        break;
    case EXIT:
        if (a2z_in_userdef) {
            /* a function may run in BEGIN, record or END code: AwkExit
             * leaves whichever is running */
            if (len > 0) {
                str_cat(str, "$ExitValue = ");
                a2z_walkcat(str, 1, level, OP(1), 15);
                str_cat(str, "; ");
                exitval = 1;
            }
            str_cat(str, "&AwkExit");
            a2z_userdef_exit = 1;
            saw_line_op = 1;
        } else if (realexit || a2z_begin_exit_real) {
            str_cat(str, "exit");
            if (len > 0) {
                str_cat(str, " ");
                a2z_walkcat(str, 1, level, OP(1), 61);
                exitval = 1;
            }
            prec = 60;
        } else {
            // The value is stored before the jump, because the END code still has to run before
            // the program ends.
            if (len > 0) {
                str_cat(str, "$ExitValue = ");
                a2z_walkcat(str, 1, level, OP(1), 15);
                str_cat(str, "; ");
                exitval = 1;
            }
            if (a2z_begin_exit_goto) {
                /* BEGIN code has no record loop to leave: skip the input
                 * and go to the END code */
                str_cat(str, "goto AwkEnd");
                a2z_begin_exit_seen = 1;
            } else {
                str_cat(str, "last line");
            }
        }
        break;
    case RETURN:
        if (len > 0) {
            str_cat(str, "return ");
            // A nonzero flag is recorded in subretnum, so that the function's result can be
            // treated as a number.
            if (a2z_walkcat(str, 1, level, OP(1), 61))
                subretnum = 1;
        } else
            str_cat(str, "return");
        break;

    case CPAREN:
    case RPAREN:
    case MPAREN:
    case PAREN:
        str_cat(str, "(");
        // Parentheses do not change whether the content is numeric, so its flag is passed on.
        numeric = a2z_walkcat(str, useval, level, OP(1), P_MIN);
        str_cat(str, ")");
        break;
    case CANDAND:
        // Operand 2 is what stood between the operator and the right side. The right side asks for
        // one more than this operator's own level, so an "and" nested there gets parentheses and
        // one on the left does not.
        a2z_walkcat(str, 1, level, OP(1), 35);
        str_cat(str, " && ");
        a2z_walkcat(str, 1, level, OP(2), 36);
        a2z_walkcat(str, 1, level, OP(3), 36);
        numeric = 1;
        prec = 35;
        break;
    case COROR:
        a2z_walkcat(str, 1, level, OP(1), 30);
        str_cat(str, " || ");
        a2z_walkcat(str, 1, level, OP(2), 31);
        a2z_walkcat(str, 1, level, OP(3), 31);
        numeric = 1;
        prec = 30;
        break;
    case CNOT:
        str_cat(str, "!");
        a2z_walkcat(str, 1, level, OP(1), 90);
        numeric = 1;
        prec = 90;
        break;
    case RELOP: {
        int nl, nr;
        StrRec *l = walk(1, level, OP(2), &nl, 56);
        StrRec *op = walk(0, level, OP(1), &numarg, P_MIN);
        StrRec *r = walk(1, level, OP(3), &nr, 56);
        int f = nl | nr;
        const char *rt = str_2ptr(r);
        // awk picks the kind of comparison at run time, but zarn needs it in the operator. The
        // string form is taken when neither side is known to be numeric or when the right side is
        // a string literal. So "$x == 5" keeps "==" while a comparison with "a" uses "eq".
        if (f == 0 || (nr == 0 && (rt[0] == '"' || rt[0] == '\''))) {
            static const char *const map[][2] = {
                { "==", "eq" }, { "!=", "ne" }, { "<", "lt" },
                { "<=", "le" }, { ">", "gt" }, { ">=", "ge" },
            };
            for (unsigned i = 0; i < sizeof map / sizeof map[0]; i++)
                if (strcmp(str_2ptr(op), map[i][0]) == 0) {
                    str_set(op, map[i][1]);
                    break;
                }
            // No literal settled it, so the string form is a guess too.
            if (!strchr(rt, '\'') && !strchr(rt, '"'))
                f |= 2;
        }
        str_scat(str, l);
        // A2Z_QMARK replaces the blank before the operator when the choice is a guess. Two unknown
        // variables give a marked "eq"; a variable known to hold numbers against an unknown one
        // gives a marked "==". A side with flag 1 makes it certain.
        if ((f & 2) && !(f & 1)) {
            char m = (char)A2Z_QMARK;
            str_ncat(str, &m, 1);
        } else
            str_cat(str, " ");
        str_scat(str, op);
        str_cat(str, " ");
        str_scat(str, r);
        str_free(l);
        str_free(op);
        str_free(r);
        numeric = 1;
        prec = 55;
        break;
    }
    case MATCHOP: {
        StrRec *l = walk(1, level, OP(2), &numarg, 86);
        StrRec *op = walk(0, level, OP(1), &numarg, P_MIN);
        str_scat(str, l);
        str_cat(str, " ");
        str_cat(str, strcmp(str_2ptr(op), "~") == 0 ? "=~" : str_2ptr(op));
        str_cat(str, " ");
        a2z_walkcat(str, 1, level, OP(3), 86);
        str_free(l);
        str_free(op);
        numeric = 1;
        prec = 85;
        break;
    }
    case CONCAT:
        // "." and "+" share level 75, so other operands are asked for 76: a sum gets parentheses.
        // A nested concatenation needs none, since grouping does not change the result.
        a2z_walkcat(str, 1, level, OP(1), OPTYPE(OP(1)) == CONCAT ? 75 : 76);
        str_cat(str, " . ");
        a2z_walkcat(str, 1, level, OP(2), OPTYPE(OP(2)) == CONCAT ? 75 : 76);
        prec = 75;
        break;
    case ASSIGN: {
        // The target asks for 16 and the value for 15, so "a = b = c" stays without parentheses.
        a2z_walkcat(str, 0, level, OP(2), 16);
        str_cat(str, " ");
        StrRec *op = walk(0, level, OP(1), &numarg, P_MIN);
        str_scat(str, op);
        str_cat(str, " ");
        numeric = a2z_walkcat(str, 1, level, OP(3), 15);
        // An operator longer than "=" does arithmetic, so the result is a number whatever the
        // right side is.
        if (op->length > 1)
            numeric = 1;
        str_free(op);
        // An empty RS means records separated by blank lines, which is written as two newlines.
        if (strcmp(str_2ptr(str), "$/ = ''") == 0)
            str_set(str, "$/ = \"\\n\\n\"");
        S_nf_target(str);
        prec = 15;
        break;
    }
    case ADD:
    case SUBTRACT:
        // The right side asks for 76, so "a - (b - c)" keeps its parentheses while "(a - b) - c"
        // loses the need for them.
        a2z_walkcat(str, 1, level, OP(1), 75);
        str_cat(str, type == ADD ? " + " : " - ");
        a2z_walkcat(str, 1, level, OP(2), 76);
        numeric = 1;
        prec = 75;
        break;
    case MULT:
    case DIV:
    case MOD:
        a2z_walkcat(str, 1, level, OP(1), 80);
        str_cat(str, type == MULT ? " * " : type == DIV ? " / " : " % ");
        a2z_walkcat(str, 1, level, OP(2), 81);
        numeric = 1;
        prec = 80;
        break;
    case POW:
        // The levels are the other way round here because power groups to the right: "2 ** 3 ** 2"
        // means 2 ** 9.
        a2z_walkcat(str, 1, level, OP(1), 96);
        str_cat(str, " ** ");
        a2z_walkcat(str, 1, level, OP(2), 95);
        numeric = 1;
        prec = 95;
        break;
    case POSTINCR:
    case POSTDECR:
        a2z_walkcat(str, 1, level, OP(1), 101);
        str_cat(str, type == POSTINCR ? "++" : "--");
        S_nf_step(str);
        numeric = 1;
        prec = 100;
        break;
    case PREINCR:
    case PREDECR:
        str_cat(str, type == PREINCR ? "++" : "--");
        a2z_walkcat(str, 1, level, OP(1), 101);
        S_nf_step(str);
        numeric = 1;
        prec = 100;
        break;
    case UMINUS: {
        StrRec *t = walk(1, level, OP(1), &numarg, 90);
        /* "- -x" must not turn into a decrement. */
        str_cat(str, str_2ptr(t)[0] == '-' ? "- " : "-");
        str_scat(str, t);
        str_free(t);
        numeric = 1;
        prec = 90;
        break;
    }
    case UPLUS:
        for (int k = 1; k <= len && k <= 5; k++)
            a2z_walkcat(str, 0, level, OP(k), P_MIN);
        numeric = 1;
        break;
    case COND:
        a2z_walkcat(str, 1, level, OP(1), 20);
        str_cat(str, " ? ");
        a2z_walkcat(str, 1, level, OP(2), 21);
        str_cat(str, " : ");
        a2z_walkcat(str, 1, level, OP(3), 21);
        prec = 20;
        break;
    case COMMA:
        a2z_walkcat(str, 1, level, OP(1), 10);
        str_cat(str, ", ");
        a2z_walkcat(str, 1, level, OP(2), P_MIN);
        a2z_walkcat(str, 1, level, OP(3), 11);
        prec = 10;
        break;
    case STRING:
        // Names and operators go out exactly as the lexer stored them, without protection.
        str_set(str, OPSTR(node));
        break;
    case NUM:
        a2z_walkcat(str, 1, level, OP(1), P_MIN);
        numeric = 1;
        break;
    case STR:
        S_str(str, OPSTR(OP(1)));
        break;
    case REGEX:
        S_regex(str, OPSTR(OP(1)));
        break;
    case VAR:
    case DELETE:
    case DEFINED:
    case STAR:
        S_var(str, level, node, type, len, &numeric);
        if (type == DEFINED)
            prec = 60;
        break;
    case FLD: {
        const char *num = OPSTR(OP(1));
        // Has to agree with emit_split: the array form shifts awk's 1-based number, as in
        // "$Fld[(3)-1]", and the other uses the variable of that number.
        if (split_to_array) {
            str_cat(str, "$Fld[(");
            str_cat(str, num);
            str_cat(str, ")-1]");
        } else
            S_fieldname(str, atoi(num));
        break;
    }
    case VFLD: {
        int idx = OP(1);
        // One pair of parentheses is removed so that "$(0)" and "$(NF)" match the texts tested
        // below.
        if (OPTYPE(idx) == PAREN)
            idx = OPER(idx, 1);
        int inum;
        StrRec *ix = walk(1, level, idx, &inum, P_MIN);
        const char *it = str_2ptr(ix);
        if (strcmp(it, "0") == 0) {
            str_cat(str, "$_");             /* $(0) is the record */
        } else if (strcmp(it, S_nf) == 0) {
            /* $NF: the record itself when it has no fields; an lvalue
             * either way */
            str_cat(str, "($#Fld < 0 ? $_ : $Fld[$#Fld])");
        } else {
            str_cat(str, "$Fld[(");
            str_scat(str, ix);
            str_cat(str, ")-1]");
        }
        str_free(ix);
        break;
    }
    case SPRINTF:
        str_cat(str, "sprintf(");
        a2z_walkcat(str, 1, level, OP(1), P_MIN);
        str_cat(str, ")");
        break;
    case SUBSTR:
        str_cat(str, "substr(");
        a2z_walkcat(str, 1, level, OP(1), 11);
        // awk counts characters from 1, so the start is lowered by one: substr(s, 2, 3) becomes
        // "substr($s, (2)-1, 3)".
        str_cat(str, ", (");
        a2z_walkcat(str, 1, level, OP(2), 11);
        str_cat(str, ")-1");
        if (len >= 3) {
            str_cat(str, ", ");
            a2z_walkcat(str, 1, level, OP(3), 11);
        }
        str_cat(str, ")");
        break;
    case INDEX:
        // Adding 1 turns a 0-based position into awk's 1-based one, and a result of -1 into 0.
        str_cat(str, "(1+index(");
        a2z_walkcat(str, 1, level, OP(1), 11);
        str_cat(str, ", ");
        a2z_walkcat(str, 1, level, OP(2), 11);
        str_cat(str, "))");
        numeric = 1;
        break;
    case MATCH:
        a2z_walkcat(str, 1, level, OP(1), 86);
        str_cat(str, " =~ ");
        a2z_walkcat(str, 1, level, OP(2), 86);
        // The list sets RLENGTH first and ends with RSTART, which is awk's return value. Matching
        // /b/ in "abc" sets them to 1 and 2 and yields 2.
        str_cat(str, " ? scalar($RLENGTH = length($&), $RSTART = length($`)+1) : 0");
        numeric = 1;
        prec = 35;
        break;
    case SPLIT:
        S_split(str, useval, level, node, len);
        numeric = 1;
        break;
    case SUB:
    case GSUB:
        S_subst(str, useval, level, node, type, len);
        numeric = 1;
        break;
    case LENGTH:
    case LOG:
    case EXP:
    case SQRT:
    case INT:
    case ATAN2:
    case SIN:
    case COS:
    case SRAND:
    case SYSTEM:
        S_builtin(str, level, node, type, len);
        numeric = 1;
        break;
    case RAND:
        str_cat(str, "rand(1)");
        break;

    default:        /* JUNK, PAT, REDIR and the rest: operands in order */
        // oper5 makes the widest node, so a larger count means that node is not a valid index.
        if (len > 5)
            Myfatal("Garbage length in walk");
        for (int k = 1; k <= len; k++)
            a2z_walkcat(str, 0, level, OP(k), P_MIN);
        break;
    }
#undef OP

    // Adds parentheses when the text binds more loosely than its place allows: a sum (75) under a
    // product that asks for 80 becomes "(a + b)". With useval 0 the text is left bare, as
    // statements must be.
    if (useval && prec < minprec) {
        StrRec *w = str_make("(");
        str_scat(w, str);
        str_cat(w, ")");
        str_free(str);
        str = w;
    }
    if (numericptr)
        *numericptr = numeric;
    return str;
}

}

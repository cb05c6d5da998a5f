/* a2z: reads one awk script and writes an equivalent zarn script on
 * standard output.  This file holds the globals, the command line and the
 * run of the translation. */
#include <limits.h>
#include "a2z.h"

#ifndef A2Z_ZARN_PATH
// Turns an awk script into zarn text: a2z_main reads the switches, opens the script, parses it
// into nodes held in ops, runs prewalk and then walk over the tree, and prints the joined result.
// The globals carry state between those stages, so their order matters: the symbol tables must
// exist before yyparse, and opens is complete once walk has returned. a2z_reset frees and clears
// this state so that another translation can start in the same process.
#define A2Z_ZARN_PATH "/usr/local/bin/zarn"
#endif
#ifndef A2Z_ZARN_DIR
#define A2Z_ZARN_DIR "/usr/local/bin"
#endif

extern "C" {

OpCell ops[OPSMAX];
// Cell 0 is left out of use, so an operand index of 0 can mean that the operand is absent.
int    mop = 1;

char    tokenbuf[TOKENBUFSIZE];
StrRec *linestr;
char   *bufptr;
FILE   *rsfp;
int     line;
char   *filename;
int     idtype;
int     expectterm = 1;

HashTab *symtab;
HashTab *curarghash;

int in_begin = 1;
int do_split;
int split_to_array;
int do_chop;
int need_entire;
int saw_FS;
int saw_RS;
int saw_OFS;
int saw_ORS;
int saw_line_op;
int do_fancy_opens;
int do_opens;
int lval_field;
int const_FS;
int maxfld;

int   absmaxfld;
int   fswitch;
char *namelist;
int   old_awk;

char   *nameary[NAMEARY_MAX];
int     arymax;
int     realexit;
int     exitval;
int     saw_FNR;
int     saw_argv0;
int     saw_getline;
int     saw_fh;
// Text of the open statements gathered during the walk; a2z_main writes it ahead of the program
// text.
StrRec *opens;
StrRec *subs;
char   *lparen;
char   *rparen;
int     checkers;

void a2z_lex_reset(void);

static void S_freetable(HashTab *t)
{
    if (!t)
        return;
    for (int i = 0; i <= t->mask; i++)
        for (HashEnt *e = t->array[i], *next; e; e = next) {
            // The link is read before the entry is freed, because the loop step needs it
            // afterwards.
            next = e->next;
            if (e->value) {
                safefree(e->value->text);
                safefree(e->value);
            }
            safefree(e->key);
            safefree(e);
        }
    safefree(t->array);
    safefree(t);
}

void a2z_reset(void)
{
    /* Nodes are laid out back to back, so the store can be walked by
     * header to release the texts of STRING nodes. */
    for (int i = 1; i < mop; i += 1 + OPLEN(i))
        if (OPTYPE(i) == STRING)
            safefree(ops[i + 1].cval);
    // Clears the cells below mop, so it has to run before mop goes back to 1.
    memset(ops, 0, sizeof(OpCell) * mop);
    mop = 1;
    S_freetable(symtab);
    S_freetable(curarghash);
    safefree(filename);
    safefree(namelist);
    tokenbuf[0] = '\0';
    if (!linestr)
        linestr = str_new(80);
    // The line record is kept and emptied, not replaced. bufptr points into its buffer, so it is
    // set again after the store.
    str_set(linestr, "");
    bufptr = linestr->text;
    rsfp = 0;
    line = 0;
    filename = 0;
    idtype = 0;
    expectterm = 1;
    symtab = curarghash = 0;
    in_begin = 1;
    do_split = split_to_array = do_chop = need_entire = 0;
    saw_FS = saw_RS = saw_OFS = saw_ORS = saw_line_op = 0;
    do_fancy_opens = do_opens = lval_field = 0;
    const_FS = maxfld = 0;
    absmaxfld = fswitch = old_awk = 0;
    namelist = 0;
    for (int i = 0; i < NAMEARY_MAX; i++)
        safefree(nameary[i]);
    memset(nameary, 0, sizeof nameary);
    arymax = realexit = exitval = saw_FNR = saw_argv0 = 0;
    saw_getline = saw_fh = checkers = 0;
    str_free(opens);
    str_free(subs);
    opens = subs = 0;
    // These can point at string literals, so they are cleared without being freed.
    lparen = rparen = 0;
    subretnum = 0;
    root = begins = ends = 0;
    a2z_lex_reset();
}

static inline int S_isalpha(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/* Field names of -n are read later into the fixed table nameary; refuse a
 * list that would not fit, counting names the way they will be read. */
static void S_check_namelist(const char *s)
{
    int count = 0;
    while (S_isalpha(*s)) {
        while (S_isalpha(*s) || (*s >= '0' && *s <= '9') || *s == '_')
            s++;
        count++;
        // Everything up to the next letter separates names, digits included: "a1,b 2c" counts as
        // the three names a1, b and c.
        while (*s && !S_isalpha(*s))
            s++;
    }
    // Slot 0 of nameary holds no name, so its 100 slots take 99 names.
    if (count > NAMEARY_MAX - 1)
        Myfatal("Too many field names with -n: %d (at most %d)\n", count, NAMEARY_MAX - 1);
}

int a2z_options(int argc, char **argv)
{
    int i = 1;

    while (i < argc && argv[i][0] == '-') {
        char *a = argv[i];
        if (a[1] == '\0')
            break;                      /* "-": the script is standard input */
        // A "--" is stepped over and ends the switches, so a script name that starts with a dash
        // can follow it.
        if (a[1] == '-' && a[2] == '\0') {
            i++;
            break;
        }
        if (a[1] >= '0' && a[1] <= '9') {
            long v = strtol(a + 1, 0, 10);
            // A count too large for int is held at INT_MAX. Text after the digits is ignored, so
            // -12x gives 12.
            maxfld = v > INT_MAX ? INT_MAX : (int)v;
            absmaxfld = 1;
        } else if (a[1] == 'F')
            fswitch = (unsigned char)a[2];
        else if (a[1] == 'n') {
            S_check_namelist(a + 2);
            namelist = savestr(a + 2);
        } else if (a[1] == 'o')
            old_awk = 1;
        else
            Myfatal("Unrecognized switch: %s\n", a);
        i++;
    }
    return i;
}

void a2z_open(const char *name)
{
    if (!linestr) {
        linestr = str_new(80);
        str_set(linestr, "");
    }
    if (!name || strcmp(name, "-") == 0) {
        rsfp = stdin;
        filename = savestr("-");
    } else {
        filename = savestr(name);
        rsfp = fopen(name, "r");
        if (!rsfp)
            Myfatal("Awk script \"%s\" doesn't seem to exist.\n", name);
    }
    str_set(linestr, "");
    bufptr = linestr->text;
}

int a2z_main(int argc, char **argv)
{
    int numeric;

    linestr = str_new(80);
    str_set(linestr, "");
    bufptr = linestr->text;
    int i = a2z_options(argc, argv);
    a2z_open(i < argc ? argv[i] : 0);

    symtab = hnew();
    curarghash = hnew();

    if (yyparse())
        Myfatal("Translation aborted due to syntax errors.\n");

    // The numeric pre-pass has to cover the whole tree before walk generates text from it.
    prewalk(0, 0, root, &numeric);
    StrRec *prog = walk(0, 0, root, &numeric, 0);

    StrRec *out = str_new(0);
    str_set(out, "#!" A2Z_ZARN_PATH "\n");
    // A shell runs the exec on this first line and so hands the script to zarn. zarn itself reads
    // both lines as one statement, whose condition is an unset variable, and skips it.
    str_cat(out, "eval 'exec " A2Z_ZARN_DIR "/zarn -S $0 ${1+\"$@\"}'\n"
                 "    if $running_under_some_shell;\n"
                 "\t\t\t# this emulates #! processing on NIH machines.\n"
                 "\t\t\t# (remove #! line above if indigestible)\n\n");
    // For a leading argument n=5 this evaluates $n=$2; with $2 holding 5. The loop stops at the
    // first argument of another form.
    str_cat(out, "eval '$'.$1.'$2;' while $ARGV[0] =~ /^([A-Za-z_0-9]+=)(.*)/ && shift;\n");
    str_cat(out, "\t\t\t# process any FOO=bar switches\n\n");
    if (do_opens && opens) {
        str_scat(out, opens);
        str_cat(out, "\n");
    }
    str_scat(out, prog);
    str_free(prog);

    fixup(out);
    putlines(out);
    str_free(out);
    // Flushed so that the script is out before the notes on standard error begin.
    fflush(stdout);

    if (checkers) {
        fprintf(stderr, "Please check my work on the %d line%s I've marked with \"#???\".\n",
                checkers, checkers == 1 ? "" : "s");
        fprintf(stderr, "The operation I've selected may be wrong for the operand types.\n");
    }
    return 0;
}

}

#ifndef A2Z_NO_MAIN
int main(int argc, char **argv)
{
    return a2z_main(argc, argv);
}
#endif

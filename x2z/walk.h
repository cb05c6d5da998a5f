/* a2z back end: helpers shared by the code generator files (walk.cpp,
 * emit_frame.cpp) and the output layout (emit_layout.cpp).  Everything
 * here is internal to the back end; the entry points the driver calls are
 * declared in a2z.h. */
#ifndef A2Z_WALK_H
#define A2Z_WALK_H

#include "a2z.h"

#ifdef __cplusplus
extern "C" {
#endif

#define P_MIN 0
#define P_MAX 999           /* atomic: never needs parentheses */

/* Marks the layout stage understands. */
#define A2Z_QMARK  0xFF     /* guessed comparison; written as a blank + "#???" */
#define A2Z_RAWESC 0x80     /* next byte is a literal byte >= 0x7F, write as is */

/* Appends c as a protected byte: layout never breaks at it or takes it for
 * punctuation, and the writer gives back the original byte. */
void a2z_protect(StrRec *s, int c);
/* Appends every byte of text protected. */
void a2z_protect_str(StrRec *s, const char *text);

/* Walks node and appends its text to dst; returns the numeric flag. */
int a2z_walkcat(StrRec *dst, int as_value, int level, int node, int min_prec);

/* The symbol-table value under key read as a number is non-zero. */
int a2z_symnum(const char *key);
/* Same for key + suffix. */
int a2z_symnum2(const char *key, const char *suffix);
/* Stores a new value text under key + suffix in symtab. */
void a2z_symset2(const char *key, const char *suffix, const char *value);

/* The handle name derived from a (protected) file name or command. */
void a2z_handle_name(StrRec *out, const char *name, int len);

/* Handlers for the nodes that build the program frame, do I/O or call and
 * define user functions.  Each appends to str and sets *numeric, *prec. */
void a2z_w_prog(StrRec *str, int as_value, int level, int node, int *numeric, int *prec);
void a2z_w_print(StrRec *str, int as_value, int level, int node, int *numeric, int *prec);
void a2z_w_getline(StrRec *str, int as_value, int level, int node, int *numeric, int *prec);
void a2z_w_close(StrRec *str, int as_value, int level, int node, int *numeric, int *prec);
void a2z_w_userfun(StrRec *str, int as_value, int level, int node, int *numeric, int *prec);
void a2z_w_userdef(StrRec *str, int as_value, int level, int node, int *numeric, int *prec);

/* The text of the current line for built-ins and print without arguments
 * after a field was assigned: the fields joined by the output separator. */
void a2z_current_line(StrRec *str, int for_print);

/* Set while the BEGIN code is translated and no END code exists: "exit"
 * there ends the program at once instead of leaving the record loop. */
extern int a2z_begin_exit_real;
extern int a2z_begin_exit_goto;
extern int a2z_begin_exit_seen;
extern int a2z_in_userdef;      /* translating a function body */
extern int a2z_userdef_exit;    /* some function body exits */

#ifdef __cplusplus
}
#endif

#endif /* A2Z_WALK_H */

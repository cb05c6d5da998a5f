// Helpers of the parser's tests: a compilation state, queued syntax
// errors, caught dies, and a token source fed from a list.
#ifndef PARSER_SUPPORT_H
#define PARSER_SUPPORT_H

#include "zarn.h"
#include "op_int.h"
#include "test_foundation_support.h"
#include <string>
#include <vector>

// a token code that makes the source die with "boom"
const int PS_DIE = -99;
// tokens that stand for what an interpolated string does to the lexer:
// PS_STRING_SAVE saves a value of the lexer's own on the save stack (with
// the value 1 it also enters a string: quote_op_type set), PS_STRING_CHECK records the save stack's
// height, PS_STRING_END leaves the string; each then gives the next token
const int PS_STRING_SAVE = -98, PS_STRING_CHECK = -97, PS_STRING_END = -96;
extern I32 ps_string_save_ix, ps_string_check_ix;
// the value of a term holding the pattern "(", which dies when compiled;
// TK_PATTERN_OP always carries a new match op
const long PS_BAD_PATTERN = -77;

struct Tok {
    int code;
    IV val;     // the integer value, or the constant held by an op token
};

// A fresh compilation: a compiling sub with its pad, file "prog.z" line 1,
// no queued errors, no hints.
void ps_fresh();

// Messages queued through Zarn_qerror since ps_fresh().
extern std::vector<std::string> ps_errors;
// The message of the last die caught.
extern std::string ps_last_die;

// Hands out toks, then end of input; op tokens get a new const op.
void ps_feed(const std::vector<Tok> &toks);

// Starts a record on text (NULL: none) inside a scope of its own, runs
// the parser, and leaves the scope. Returns the parser's result, or -1
// when a die left it (the message is in ps_last_die).
int ps_parse(const std::vector<Tok> &toks);

// An op tree as names: "name(kid,kid)".
std::string ps_tree(const OP *o);

#endif

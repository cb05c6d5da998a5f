/* toke_standins.cpp: weak entry points of the tokenizer files not linked
 * yet, so that the tokenizer builds and reports instead of failing to
 * link.  The real definitions replace them. */
#include "zarn.h"
#include "toke_int.h"

// Fallback bodies for tokenizer entry points, defined as weak symbols so that an ordinary
// definition of the same name wins at link time without a duplicate-symbol error. Those that would
// have to produce a token or scanned text end in S_not_built, which croaks with the name of the
// feature; the others return a fixed or passed-in value and let lexing go on.
ZN_START_EXTERN_C

static ZN_NORETURN void S_not_built(const char *what)
{
    // The croak does not come back, which is why the int and pointer functions below need no
    // return after calling this.
    Zarn_croak("panic: %s not built yet", what);
}

__attribute__((weak)) int Zarn_intuit_more(char *) { return 0; }
__attribute__((weak)) void Zarn_check_uni(void) {}
__attribute__((weak)) int Zarn_lex_data_section(char *, int) { return 0; }
__attribute__((weak)) int Zarn_yylex_word(char *) { S_not_built("word lexing"); }
__attribute__((weak)) int Zarn_pending_ident(void) { S_not_built("pending identifier"); }
__attribute__((weak)) char *Zarn_scan_str(char *, int, int) { S_not_built("string scanning"); }
__attribute__((weak)) char *Zarn_scan_pat(char *, I32) { S_not_built("pattern scanning"); }
__attribute__((weak)) char *Zarn_scan_subst(char *) { S_not_built("substitution scanning"); }
__attribute__((weak)) char *Zarn_scan_trans(char *) { S_not_built("transliteration scanning"); }
__attribute__((weak)) char *Zarn_scan_heredoc(char *) { S_not_built("here-documents"); }
__attribute__((weak)) char *Zarn_scan_inputsymbol(char *) { S_not_built("the input symbol"); }
__attribute__((weak)) int Zarn_sublex_start(void) { S_not_built("interpolation"); }
__attribute__((weak)) int Zarn_sublex_push(void) { S_not_built("interpolation"); }
__attribute__((weak)) int Zarn_sublex_done(void) { S_not_built("interpolation"); }
__attribute__((weak)) char *Zarn_scan_const(char *) { S_not_built("interpolation"); }
__attribute__((weak)) int Zarn_yylex_string_state(void) { S_not_built("interpolation"); }
__attribute__((weak)) SV *Zarn_new_constant(const char *, STRLEN, const char *, STRLEN,
                                           SV *sv, SV *, const char *, STRLEN)
{
    // The caller's own sv comes back unchanged, with no reference added; the other arguments are
    // ignored.
    return sv;
}

ZN_END_EXTERN_C

/* The awk grammar of a2z.  Every reduction builds nodes in the node store;
 * root ends up holding the whole program as one PROG node. */

%{
#include "a2z.h"

/* A 500-entry parse stack that never grows; running out of it is reported
 * in the words awk users know. */
#define YYINITDEPTH 500
#define YYMAXDEPTH 500
#define YY_(msg) (strcmp((msg), "memory exhausted") == 0 ? "yacc stack overflow" : (msg))

/* The generated parser may return 2 on exhaustion; callers see 0 or 1. */
#define yyparse S_yyparse

/* A string literal: a STR node with exactly one operand. */
#define IS_STR_NODE(n) (ops[n].ival == STR + 256)
#define IS_FIELD(n) (OPTYPE(n) == FLD || OPTYPE(n) == VFLD \
                     || (OPTYPE(n) == VAR && OPLEN(n) == 1 && strcmp(OPSTR(OPER(n, 1)), "NF") == 0))

int root;
int begins;
int ends;
%}

%token T_BEGIN T_END T_REGEX T_SEMI_NL T_FIELD T_NEWLINE T_COMMENT
%token T_FUNC1 T_FUNC2 T_APPEND T_PRINT T_PRINTF T_SPRINTF T_SPRINTF_O
%token T_SPLIT T_IF T_ELSE T_WHILE T_FOR T_IN T_EXIT T_NEXT T_BREAK
%token T_CONTINUE T_RETURN T_GETLINE T_DO T_SUB T_GSUB T_MATCH T_FUNCTION
%token T_DELETE T_CALL T_NAME T_ASSIGN T_OR T_AND T_NUMBER T_MATCH_OP
%token T_REL_OP T_STRING T_NOT T_INCR T_DECR T_DOLLAR T_NAMED_FIELD
%token T_SUBSTR T_INDEX T_PIPE_GETLINE T_SPARE T_UNARY

%right T_ASSIGN
%right '?' ':'
%left T_OR
%left T_AND
%left T_IN
%left T_NUMBER T_NAME T_SUBSTR T_INDEX
%left T_MATCH_OP
%left T_REL_OP '<' '>'
%left T_SPARE
%left T_STRING
%left '+' '-'
%left '*' '/' '%'
%right T_UNARY
%left T_NOT
%right '^'
%left T_INCR T_DECR
%left T_FIELD T_DOLLAR T_NAMED_FIELD

%expect 274

%start program

%%

program	: junk hunks
		{ root = oper4(PROG, $1, begins, $2, ends); }
	;

begin_block: T_BEGIN '{' opt_junk states '}' junk
		{ begins = oper4(JUNK, begins, $3, $4, $6); in_begin = 0; $$ = 0; }
	;

end_block: T_END '{' opt_junk states '}'
		{ ends = oper3(JUNK, ends, $3, $4); $$ = 0; }
	| end_block T_NEWLINE
	;

hunks	: hunks hunk junk
		{ $$ = oper3(HUNKS, $1, $2, $3); }
	| /* empty */
		{ $$ = 0; }
	;

hunk	: pattern
		{ $$ = oper1(HUNK, $1); need_entire = 1; }
	| pattern '{' opt_junk states '}'
		{ $$ = oper2(HUNK, $1, oper2(JUNK, $3, $4)); }
	| T_FUNCTION T_CALL '(' param_list ')' opt_junk '{' opt_junk states '}'
		{ fixfargs($2, $4, 0);
		  $$ = oper5(USERDEF, $2, $4, $6, $8, $9); }
	| '{' opt_junk states '}'
		{ $$ = oper2(HUNK, 0, oper2(JUNK, $2, $3)); }
	| begin_block
		{ $$ = 0; }
	| end_block
		{ $$ = 0; }
	;

param_list: expr_list
		{ rememberargs($1); $$ = $1; }
	;

pattern	: cond
		{ $$ = oper1(PAT, $1); }
	| cond ',' cond
		{ $$ = oper2(RANGE, $1, $3); }
	;

cond	: expr
	| match_expr
	| rel_expr
	| bool_expr
	| cond '?' expr ':' expr
		{ $$ = oper3(COND, $1, $3, $5); }
	;

bool_expr: '(' bool_expr ')'
		{ $$ = oper1(CPAREN, $2); }
	| cond T_AND opt_junk cond
		{ $$ = oper3(CANDAND, $1, $3, $4); }
	| cond T_OR opt_junk cond
		{ $$ = oper3(COROR, $1, $3, $4); }
	| T_NOT cond
		{ $$ = oper1(CNOT, $2); }
	;

rel_expr: expr T_REL_OP expr
		{ $$ = oper3(RELOP, $2, $1, $3); }
	| expr '>' expr
		{ $$ = oper3(RELOP, string(">", 1), $1, $3); }
	| expr '<' expr
		{ $$ = oper3(RELOP, string("<", 1), $1, $3); }
	| '(' rel_expr ')'
		{ $$ = oper1(RPAREN, $2); }
	;

match_expr: expr T_MATCH_OP expr
		{ $$ = oper3(MATCHOP, $2, $1, $3); }
	| expr T_MATCH_OP T_REGEX
		{ $$ = oper3(MATCHOP, $2, $1, oper1(REGEX, $3)); }
	| T_REGEX
		{ $$ = oper1(REGEX, $1); }
	| '(' match_expr ')'
		{ $$ = oper1(MPAREN, $2); }
	;

expr	: term
	| expr term
		{ $$ = oper2(CONCAT, $1, $2); }
	| expr '?' expr ':' expr
		{ $$ = oper3(COND, $1, $3, $5); }
	| var T_ASSIGN cond
		{ $$ = oper3(ASSIGN, $2, $1, $3); if (IS_FIELD($1)) lval_field = 1; }
	;

sprintf_word: T_SPRINTF
	| T_SPRINTF_O
	;

term	: var
	| T_NUMBER
		{ $$ = oper1(NUM, $1); }
	| T_STRING
		{ $$ = oper1(STR, $1); }
	| term '+' term
		{ $$ = oper2(ADD, $1, $3); }
	| term '-' term
		{ $$ = oper2(SUBTRACT, $1, $3); }
	| term '*' term
		{ $$ = oper2(MULT, $1, $3); }
	| term '/' term
		{ $$ = oper2(DIV, $1, $3); }
	| term '%' term
		{ $$ = oper2(MOD, $1, $3); }
	| term '^' term
		{ $$ = oper2(POW, $1, $3); }
	| term T_IN T_NAME
		{ $$ = oper2(DEFINED, aryrefarg($3), $1); }
	| var T_INCR
		{ $$ = oper1(POSTINCR, $1); if (IS_FIELD($1)) lval_field = 1; }
	| var T_DECR
		{ $$ = oper1(POSTDECR, $1); if (IS_FIELD($1)) lval_field = 1; }
	| T_INCR var
		{ $$ = oper1(PREINCR, $2); if (IS_FIELD($2)) lval_field = 1; }
	| T_DECR var
		{ $$ = oper1(PREDECR, $2); if (IS_FIELD($2)) lval_field = 1; }
	| '-' term %prec T_UNARY
		{ $$ = oper1(UMINUS, $2); }
	| '+' term %prec T_UNARY
		{ $$ = oper1(UPLUS, $2); }
	| '(' cond ')'
		{ $$ = oper1(PAREN, $2); }
	| T_GETLINE
		{ $$ = oper0(GETLINE); }
	| T_GETLINE var
		{ $$ = oper1(GETLINE, $2); }
	| T_GETLINE '<' expr
		{ $$ = oper3(GETLINE, 0, string("<", 1), $3);
		  if (!IS_STR_NODE($3)) do_fancy_opens = 1; }
	| T_GETLINE var '<' expr
		{ $$ = oper3(GETLINE, $2, string("<", 1), $4);
		  if (!IS_STR_NODE($4)) do_fancy_opens = 1; }
	| term T_PIPE_GETLINE T_GETLINE
		{ $$ = oper3(GETLINE, 0, string("|", 1), $1);
		  if (!IS_STR_NODE($1)) do_fancy_opens = 1; }
	| term T_PIPE_GETLINE T_GETLINE var
		{ $$ = oper3(GETLINE, $4, string("|", 1), $1);
		  if (!IS_STR_NODE($1)) do_fancy_opens = 1; }
	| T_FUNC1
		{ $$ = oper0($1); do_chop = 1; need_entire = 1; }
	| T_FUNC1 '(' ')'
		{ $$ = oper1($1, 0); do_chop = 1; need_entire = 1; }
	| T_FUNC1 '(' expr ')'
		{ $$ = oper1($1, $3); }
	| T_FUNC2 '(' expr_list ')'
		{ $$ = oper1($1, $3); }
	| T_CALL '(' expr_list ')'
		{ $$ = oper2(USERFUN, $1, $3); }
	| T_SPRINTF '(' expr_list ')'
		{ $$ = oper1(SPRINTF, $3); }
	| sprintf_word expr_list
		{ $$ = oper1(SPRINTF, $2); }
	| T_SUBSTR '(' expr ',' expr ',' expr ')'
		{ $$ = oper3(SUBSTR, $3, $5, $7); }
	| T_SUBSTR '(' expr ',' expr ')'
		{ $$ = oper2(SUBSTR, $3, $5); }
	| T_SPLIT '(' expr ',' T_NAME ',' expr ')'
		{ $$ = oper3(SPLIT, $3, aryrefarg(numary($5)), $7); }
	| T_SPLIT '(' expr ',' T_NAME ',' T_REGEX ')'
		{ $$ = oper3(SPLIT, $3, aryrefarg(numary($5)), oper1(REGEX, $7)); }
	| T_SPLIT '(' expr ',' T_NAME ')'
		{ $$ = oper2(SPLIT, $3, aryrefarg(numary($5))); }
	| T_INDEX '(' expr ',' expr ')'
		{ $$ = oper2(INDEX, $3, $5); }
	| T_MATCH '(' expr ',' T_REGEX ')'
		{ $$ = oper2(MATCH, $3, oper1(REGEX, $5)); }
	| T_MATCH '(' expr ',' expr ')'
		{ $$ = oper2(MATCH, $3, $5); }
	| T_SUB '(' expr ',' expr ')'
		{ $$ = oper2(SUB, $3, $5); }
	| T_SUB '(' T_REGEX ',' expr ')'
		{ $$ = oper2(SUB, oper1(REGEX, $3), $5); }
	| T_GSUB '(' expr ',' expr ')'
		{ $$ = oper2(GSUB, $3, $5); }
	| T_GSUB '(' T_REGEX ',' expr ')'
		{ $$ = oper2(GSUB, oper1(REGEX, $3), $5); }
	| T_SUB '(' expr ',' expr ',' expr ')'
		{ $$ = oper3(SUB, $3, $5, $7); }
	| T_SUB '(' T_REGEX ',' expr ',' expr ')'
		{ $$ = oper3(SUB, oper1(REGEX, $3), $5, $7); }
	| T_GSUB '(' expr ',' expr ',' expr ')'
		{ $$ = oper3(GSUB, $3, $5, $7); }
	| T_GSUB '(' T_REGEX ',' expr ',' expr ')'
		{ $$ = oper3(GSUB, oper1(REGEX, $3), $5, $7); }
	;

var	: T_NAME
		{ $$ = oper1(VAR, $1); }
	| T_NAME '[' expr_list ']'
		{ $$ = oper2(VAR, aryrefarg($1), $3); }
	| T_FIELD
		{ $$ = oper1(FLD, $1); }
	| T_NAMED_FIELD
		{ $$ = oper1(VFLD, oper1(VAR, $1)); }
	| T_DOLLAR term
		{ $$ = oper1(VFLD, $2); }
	;

expr_list: expr
	| comma_list
	| /* empty */
		{ $$ = 0; }
	;

comma_list: expr ',' opt_junk expr
		{ $$ = oper3(COMMA, $1, $3, $4); }
	| comma_list ',' opt_junk expr
		{ $$ = oper3(COMMA, $1, $3, $4); }
	| '(' comma_list ')'
		{ $$ = $2; }
	;

junk	: junk hunk_sep
		{ $$ = oper2(JUNK, $1, $2); }
	| /* empty */
		{ $$ = 0; }
	;

hunk_sep: ';'
		{ $$ = oper2(JUNK, oper0(SEMICOLON), oper0(NEWLINE)); }
	| T_SEMI_NL
		{ $$ = oper2(JUNK, oper0(SEMICOLON), oper0(NEWLINE)); }
	| T_NEWLINE
		{ $$ = oper0(NEWLINE); }
	| T_COMMENT
		{ $$ = oper1(COMMENT, $1); }
	;

opt_junk: opt_junk nl_item
		{ $$ = oper2(JUNK, $1, $2); }
	| /* empty */
		{ $$ = 0; }
	;

nl_item	: T_NEWLINE
		{ $$ = oper0(NEWLINE); }
	| T_COMMENT
		{ $$ = oper1(COMMENT, $1); }
	;

stmt_sep: ';' opt_junk
		{ $$ = oper2(JUNK, oper0(SEMICOLON), $2); }
	| T_SEMI_NL opt_junk
		{ $$ = oper2(JUNK, oper0(SNEWLINE), $2); }
	| T_NEWLINE opt_junk
		{ $$ = oper2(JUNK, oper0(SNEWLINE), $2); }
	| T_COMMENT opt_junk
		{ $$ = oper2(JUNK, oper1(SCOMMENT, $1), $2); }
	;

states	: states statement
		{ $$ = oper2(STATES, $1, $2); }
	| /* empty */
		{ $$ = 0; }
	;

statement: simple_stmt stmt_sep opt_junk
		{ $$ = oper2(JUNK, oper2(STATE, $1, $2), $3); }
	| ';' opt_junk
		{ $$ = oper2(STATE, 0, oper2(JUNK, oper0(SEMICOLON), $2)); }
	| T_SEMI_NL opt_junk
		{ $$ = oper2(STATE, 0, oper2(JUNK, oper0(SNEWLINE), $2)); }
	| compound_stmt
	;

opt_simple: simple_stmt
	| /* empty */
		{ $$ = 0; }
	;

simple_stmt: expr
	| T_PRINT expr_list redirection expr
		{ $$ = oper3(PRINT, $2, $3, $4);
		  do_opens = 1; saw_OFS = 1; saw_ORS = 1;
		  if (!$2) need_entire = 1;
		  if (!IS_STR_NODE($4)) do_fancy_opens = 1; }
	| T_PRINT expr_list
		{ $$ = oper1(PRINT, $2);
		  saw_ORS = 1; saw_OFS = 1;
		  if (!$2) need_entire = 1; }
	| T_PRINTF expr_list redirection expr
		{ $$ = oper3(PRINTF, $2, $3, $4);
		  do_opens = 1;
		  if (!$2) need_entire = 1;
		  if (!IS_STR_NODE($4)) do_fancy_opens = 1; }
	| T_PRINTF expr_list
		{ $$ = oper1(PRINTF, $2);
		  if (!$2) need_entire = 1; }
	| T_BREAK
		{ $$ = oper0(BREAK); }
	| T_NEXT
		{ $$ = oper0(NEXT); }
	| T_EXIT
		{ $$ = oper0(EXIT); }
	| T_EXIT expr
		{ $$ = oper1(EXIT, $2); }
	| T_CONTINUE
		{ $$ = oper0(CONTINUE); }
	| T_RETURN
		{ $$ = oper0(RETURN); }
	| T_RETURN expr
		{ $$ = oper1(RETURN, $2); }
	| T_DELETE T_NAME '[' expr_list ']'
		{ $$ = oper2(DELETE, aryrefarg($2), $4); }
	;

redirection: '>'
		{ $$ = oper1(REDIR, string(">", 1)); }
	| T_APPEND
		{ $$ = oper1(REDIR, string(">>", 2)); }
	| '|'
		{ $$ = oper1(REDIR, string("|", 1)); }
	;

compound_stmt: T_IF '(' cond ')' opt_junk statement
		{ $$ = oper2(IF, $3, bl($6, $5)); }
	| T_IF '(' cond ')' opt_junk statement T_ELSE opt_junk statement
		{ $$ = oper3(IF, $3, bl($6, $5), bl($9, $8)); }
	| T_WHILE '(' cond ')' opt_junk statement
		{ $$ = oper2(WHILE, $3, bl($6, $5)); }
	| T_DO opt_junk statement T_WHILE '(' cond ')'
		{ $$ = oper2(DO, bl($3, $2), $6); }
	| T_FOR '(' opt_simple ';' cond ';' opt_simple ')' opt_junk statement
		{ $$ = oper4(FOR, $3, $5, $7, bl($10, $9)); }
	| T_FOR '(' opt_simple ';' ';' opt_simple ')' opt_junk statement
		{ $$ = oper4(FOR, $3, string("", 0), $6, bl($9, $8)); }
	| T_FOR '(' expr ')' opt_junk statement
		{ $$ = oper2(FORIN, $3, bl($6, $5)); }
	| '{' opt_junk states '}' opt_junk
		{ $$ = oper3(BLOCK, oper2(JUNK, $2, $3), 0, $5); }
	;

%%

#undef yyparse

extern "C" int yyparse(void)
{
    return S_yyparse() ? 1 : 0;
}

extern "C" void yyerror(const char *message)
{
    fprintf(stderr, "%s in file %s at line %d\n", message, filename ? filename : "-", line);
}

extern "C" int bl(int statement, int junk)
{
    if (!statement)
        return 0;
    if (OPTYPE(statement) == BLOCK)
        return statement;
    return oper2(BLOCK, statement, junk);
}

/* Sizes of the generated automaton, for the tests of the grammar. */
extern "C" int a2z_grammar_info(int which)
{
    switch (which) {
    case 0: return YYNSTATES;
    case 1: return YYNRULES;
    case 2: return YYMAXDEPTH;
    case 3: return YYNTOKENS;
    }
    return -1;
}

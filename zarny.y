/* zarny.y: the grammar of the language.
 *
 * Only the tables are taken from this file (tools/gen_zarny_tables.py runs
 * bison on it and extracts them into zarny_tab.h); the driver and the rule
 * actions are zarny.cpp's, keyed by the rule numbers in the comments.
 *
 * The numbering is part of the interface:
 * - terminals are declared in the order of their internal symbol numbers,
 *   all before the first precedence line, named tokens with their codes;
 * - nonterminals are declared in the order of theirs (the generator's own
 *   start symbol stands for "goal", symbol 93, and its rule for rule 1:
 *   goal: program_body END_OF_INPUT);
 * - rules stay in their numbered order.
 * The tag of each symbol is its value kind: <ival> integer, <opval> op,
 * <pval> string; untagged symbols carry nothing.
 */

%expect 21     /* shift/reduce, all resolved as shift */
%start program_body

%token <ival> '{'
%token <ival> '}'
%token <ival> '['
%token <ival> ']'
%token <ival> '-'
%token <ival> '+'
%token <ival> '$'
%token <ival> '@'
%token <ival> '%'
%token <ival> '*'
%token <ival> '&'
%token <ival> ';'
%token <opval> TK_BAREWORD              258
%token <opval> TK_METHOD_NAME           259
%token <opval> TK_METHOD_NAME_PAREN     260
%token <opval> TK_TERM                  261
%token <opval> TK_PATTERN_OP            262
%token <opval> TK_LEXICAL_VAR           263
%token <opval> TK_SUB_CALL_NOARGS       264
%token <opval> TK_SUB_CALL_UNARY        265
%token <opval> TK_SUB_CALL_BLOCK        266
%token <opval> TK_PLUGIN_EXPR           267
%token <opval> TK_PLUGIN_STMT           268
%token <pval> TK_STATEMENT_LABEL       269
%token <ival> TK_FORMAT_DECL           270
%token <ival> TK_SUB_DECL              271
%token <ival> TK_ANON_SUB              272
%token <ival> TK_PACKAGE_DECL          273
%token <ival> TK_USE_DECL              274
%token <ival> TK_KW_WHILE              275
%token <ival> TK_KW_UNTIL              276
%token <ival> TK_KW_IF                 277
%token <ival> TK_KW_UNLESS             278
%token <ival> TK_KW_ELSE               279
%token <ival> TK_KW_ELSIF              280
%token <ival> TK_KW_CONTINUE           281
%token <ival> TK_KW_FOR                282
%token <ival> TK_KW_GIVEN              283
%token <ival> TK_KW_WHEN               284
%token <ival> TK_KW_DEFAULT            285
%token <ival> TK_LOOP_CONTROL          286
%token <ival> TK_RANGE_OP              287
%token <ival> TK_ELLIPSIS_STMT         288
%token <ival> TK_BUILTIN_NOARGS        289
%token <ival> TK_BUILTIN_UNARY_PAREN   290
%token <ival> TK_BUILTIN_LIST_PAREN    291
%token <ival> TK_NAMED_UNARY           292
%token <ival> TK_LIST_OPERATOR         293
%token <ival> TK_RELATIONAL            294
%token <ival> TK_EQUALITY              295
%token <ival> TK_MULTIPLICATIVE        296
%token <ival> TK_ADDITIVE              297
%token <ival> TK_LAST_INDEX            298
%token <ival> TK_KW_DO                 299
%token <ival> TK_ANON_HASH_OPEN        300
%token <ival> TK_SUB_CALL_BARE         301
%token <ival> TK_KW_LOCAL              302
%token <ival> TK_DECLARATOR            303
%token <ival> TK_MY_SUB                304
%token <ival> TK_KW_REQUIRE            305
%token <ival> TK_ATTR_START            306
%token <ival> TK_PREC_MARK_LOW         307
%token <ival> TK_LOW_BINOP_RESERVED    308
%token <ival> TK_LOW_OR                309
%token <ival> TK_LOW_AND               310
%token <ival> TK_LOW_NOT               311
%token <ival> ','
%token <ival> TK_ASSIGN                312
%token <ival> '?'
%token <ival> ':'
%token <ival> TK_DEFINED_OR            313
%token <ival> TK_LOGICAL_OR            314
%token <ival> TK_LOGICAL_AND           315
%token <ival> TK_BIT_OR                316
%token <ival> TK_BIT_AND               317
%token <ival> TK_SHIFT                 318
%token <ival> TK_MATCH_BIND            319
%token <ival> '!'
%token <ival> '~'
%token <ival> TK_REF_GEN               320
%token <ival> TK_PREC_MARK_UNARY       321
%token <ival> TK_POWER                 322
%token <ival> TK_POST_DECREMENT        323
%token <ival> TK_POST_INCREMENT        324
%token <ival> TK_PRE_DECREMENT         325
%token <ival> TK_PRE_INCREMENT         326
%token <ival> TK_ARROW                 327
%token <ival> ')'
%token <ival> '('
%token <ival> TK_RESERVED_START        328

%nterm <ival> program_body
%nterm <opval> scoped_block
%nterm <ival> open_scope
%nterm <ival> topic_lexical
%nterm <ival> program_start
%nterm <opval> cond_block
%nterm <ival> open_cond_scope
%nterm <opval> statements
%nterm <opval> statement
%nterm <opval> simple_statement
%nterm <opval> else_part
%nterm <opval> if_statement
%nterm <opval> when_clause
%nterm <opval> continue_part
%nterm <opval> loop_statement
%nterm <opval> given_statement
%nterm <ival> intro_pending
%nterm <opval> optional_simple
%nterm <opval> loop_test
%nterm <opval> negated_test
%nterm <opval> intro_expr
%nterm <opval> intro_optional
%nterm <opval> intro_negated
%nterm <pval> label_opt
%nterm <opval> decl_statement
%nterm <opval> reserved_decl
%nterm <opval> format_decl
%nterm <opval> format_name_opt
%nterm <opval> my_sub_decl
%nterm <opval> named_sub_decl
%nterm <ival> start_sub
%nterm <ival> start_anon_sub
%nterm <ival> start_format
%nterm <opval> sub_name
%nterm <opval> prototype_opt
%nterm <opval> attr_list_opt
%nterm <opval> my_attrs_opt
%nterm <opval> body_or_semicolon
%nterm <opval> package_decl
%nterm <opval> use_decl
%nterm <ival> use_begin_mark
%nterm <opval> expression
%nterm <opval> comma_list
%nterm <opval> list_call
%nterm <ival> block_arg_sub
%nterm <opval> method_ref
%nterm <opval> subscripted_term
%nterm <opval> binary_term
%nterm <opval> unary_term
%nterm <opval> anon_constructor
%nterm <opval> do_term
%nterm <opval> operand
%nterm <opval> declared_term
%nterm <opval> declared_list
%nterm <opval> list_opt
%nterm <opval> paren_list_opt
%nterm <opval> loop_my_scalar
%nterm <opval> sub_ref
%nterm <opval> scalar_var
%nterm <opval> array_var
%nterm <opval> hash_var
%nterm <opval> last_index_var
%nterm <opval> glob_var
%nterm <opval> name_or_block

%nonassoc TK_LOOP_CONTROL
%left TK_LOW_OR TK_LOW_BINOP_RESERVED
%left TK_LOW_AND
%right TK_LOW_NOT
%nonassoc TK_LIST_OPERATOR
%left ','
%right TK_ASSIGN
%right '?' ':'
%nonassoc TK_RANGE_OP
%left TK_LOGICAL_OR TK_DEFINED_OR
%left TK_LOGICAL_AND
%left TK_BIT_OR
%left TK_BIT_AND
%nonassoc TK_EQUALITY
%nonassoc TK_RELATIONAL
%nonassoc TK_NAMED_UNARY TK_SUB_CALL_UNARY
%nonassoc TK_KW_REQUIRE
%left TK_SHIFT
%left TK_ADDITIVE
%left TK_MULTIPLICATIVE
%left TK_MATCH_BIND
%right '!' '~' TK_REF_GEN
%right TK_POWER
%nonassoc TK_PRE_INCREMENT TK_PRE_DECREMENT TK_POST_INCREMENT TK_POST_DECREMENT
%left TK_ARROW
%nonassoc ')'
%left '('
%left '[' '{'

%%

program_body
	: program_start statements                /* 2 */
	;

scoped_block
	: '{' open_scope statements '}'           /* 3 */
	;

open_scope
	: %empty                                  /* 4 */
	;

topic_lexical
	: %empty                                  /* 5 */
	;

program_start
	: %empty                                  /* 6 */
	;

cond_block
	: '{' open_cond_scope statements '}'      /* 7 */
	;

open_cond_scope
	: %empty                                  /* 8 */
	;

statements
	: %empty                                  /* 9 */
	| statements decl_statement               /* 10 */
	| statements statement                    /* 11 */
	;

statement
	: label_opt if_statement                  /* 12 */
	| loop_statement                          /* 13 */
	| given_statement                         /* 14 */
	| label_opt when_clause                   /* 15 */
	| label_opt ';'                           /* 16 */
	| label_opt simple_statement ';'          /* 17 */
	| label_opt TK_PLUGIN_STMT                /* 18 */
	;

simple_statement
	: error                                   /* 19 */
	| expression                              /* 20 */
	| expression TK_KW_IF expression          /* 21 */
	| expression TK_KW_UNLESS expression      /* 22 */
	| expression TK_KW_WHILE expression       /* 23 */
	| expression TK_KW_UNTIL negated_test     /* 24 */
	| expression TK_KW_FOR expression         /* 25 */
	| expression TK_KW_WHEN expression        /* 26 */
	;

else_part
	: %empty                                  /* 27 */
	| TK_KW_ELSE cond_block                   /* 28 */
	| TK_KW_ELSIF '(' intro_expr ')' cond_block else_part /* 29 */
	;

if_statement
	: TK_KW_IF '(' open_scope intro_expr ')' cond_block else_part /* 30 */
	| TK_KW_UNLESS '(' open_scope intro_negated ')' cond_block else_part /* 31 */
	;

when_clause
	: TK_KW_WHEN '(' open_scope intro_expr ')' cond_block /* 32 */
	| TK_KW_DEFAULT scoped_block              /* 33 */
	;

continue_part
	: %empty                                  /* 34 */
	| TK_KW_CONTINUE scoped_block             /* 35 */
	;

loop_statement
	: label_opt TK_KW_WHILE '(' open_scope loop_test ')' intro_pending cond_block continue_part /* 36 */
	| label_opt TK_KW_UNTIL '(' open_scope negated_test ')' intro_pending cond_block continue_part /* 37 */
	| label_opt TK_KW_FOR TK_DECLARATOR open_scope loop_my_scalar '(' intro_expr ')' cond_block continue_part /* 38 */
	| label_opt TK_KW_FOR scalar_var '(' open_scope intro_expr ')' cond_block continue_part /* 39 */
	| label_opt TK_KW_FOR '(' open_scope intro_expr ')' cond_block continue_part /* 40 */
	| label_opt TK_KW_FOR '(' open_scope intro_optional ';' loop_test ';' intro_pending intro_optional ')' cond_block /* 41 */
	| label_opt scoped_block continue_part    /* 42 */
	;

given_statement
	: label_opt TK_KW_GIVEN '(' open_scope topic_lexical intro_expr ')' cond_block /* 43 */
	;

intro_pending
	: %empty                                  /* 44 */
	;

optional_simple
	: %empty                                  /* 45 */
	| simple_statement                        /* 46 */
	;

loop_test
	: %empty                                  /* 47 */
	| expression                              /* 48 */
	;

negated_test
	: expression                              /* 49 */
	;

intro_expr
	: expression                              /* 50 */
	;

intro_optional
	: optional_simple                         /* 51 */
	;

intro_negated
	: negated_test                            /* 52 */
	;

label_opt
	: %empty                                  /* 53 */
	| TK_STATEMENT_LABEL                      /* 54 */
	;

decl_statement
	: format_decl                             /* 55 */
	| named_sub_decl                          /* 56 */
	| my_sub_decl                             /* 57 */
	| package_decl                            /* 58 */
	| use_decl                                /* 59 */
	| reserved_decl                           /* 60 */
	;

reserved_decl
	: TK_RESERVED_START                       /* 61 */
	;

format_decl
	: TK_FORMAT_DECL start_format format_name_opt scoped_block /* 62 */
	;

format_name_opt
	: TK_BAREWORD                             /* 63 */
	| %empty                                  /* 64 */
	;

my_sub_decl
	: TK_MY_SUB start_sub sub_name prototype_opt attr_list_opt body_or_semicolon /* 65 */
	;

named_sub_decl
	: TK_SUB_DECL start_sub sub_name prototype_opt attr_list_opt body_or_semicolon /* 66 */
	;

start_sub
	: %empty                                  /* 67 */
	;

start_anon_sub
	: %empty                                  /* 68 */
	;

start_format
	: %empty                                  /* 69 */
	;

sub_name
	: TK_BAREWORD                             /* 70 */
	;

prototype_opt
	: %empty                                  /* 71 */
	| TK_TERM                                 /* 72 */
	;

attr_list_opt
	: %empty                                  /* 73 */
	| TK_ATTR_START TK_TERM                   /* 74 */
	| TK_ATTR_START                           /* 75 */
	;

my_attrs_opt
	: TK_ATTR_START TK_TERM                   /* 76 */
	| TK_ATTR_START                           /* 77 */
	;

body_or_semicolon
	: scoped_block                            /* 78 */
	| ';'                                     /* 79 */
	;

package_decl
	: TK_PACKAGE_DECL TK_BAREWORD TK_BAREWORD ';' /* 80 */
	;

use_begin_mark
	: %empty                                  /* 81 */
	;

use_decl
	: TK_USE_DECL start_sub use_begin_mark TK_BAREWORD TK_BAREWORD list_opt ';' /* 82 */
	;

expression
	: expression TK_LOW_AND expression        /* 83 */
	| expression TK_LOW_OR expression         /* 84 */
	| expression TK_LOW_BINOP_RESERVED expression /* 85 */
	| comma_list                              /* 86 */
	;

comma_list
	: comma_list ','                          /* 87 */
	| comma_list ',' operand                  /* 88 */
	| operand                                 /* 89 */
	;

list_call
	: TK_LIST_OPERATOR name_or_block comma_list /* 90 */
	| TK_BUILTIN_LIST_PAREN '(' name_or_block expression ')' /* 91 */
	| operand TK_ARROW method_ref '(' paren_list_opt ')' /* 92 */
	| operand TK_ARROW method_ref             /* 93 */
	| TK_METHOD_NAME name_or_block list_opt   /* 94 */
	| TK_METHOD_NAME_PAREN name_or_block '(' paren_list_opt ')' /* 95 */
	| TK_LIST_OPERATOR list_opt               /* 96 */
	| TK_BUILTIN_LIST_PAREN '(' paren_list_opt ')' /* 97 */
	;

block_arg_sub
	: %empty                                  /* 98 */
	;

list_call
	: TK_SUB_CALL_BLOCK start_anon_sub scoped_block block_arg_sub list_opt /* 99 */
	;

method_ref
	: TK_METHOD_NAME                          /* 100 */
	| scalar_var                              /* 101 */
	;

subscripted_term
	: glob_var '{' expression ';' '}'         /* 102 */
	| scalar_var '[' expression ']'           /* 103 */
	| operand TK_ARROW '[' expression ']'     /* 104 */
	| subscripted_term '[' expression ']'     /* 105 */
	| scalar_var '{' expression ';' '}'       /* 106 */
	| operand TK_ARROW '{' expression ';' '}' /* 107 */
	| subscripted_term '{' expression ';' '}' /* 108 */
	| operand TK_ARROW '(' ')'                /* 109 */
	| operand TK_ARROW '(' expression ')'     /* 110 */
	| subscripted_term '(' expression ')'     /* 111 */
	| subscripted_term '(' ')'                /* 112 */
	| '(' expression ')' '[' expression ']'   /* 113 */
	| '(' ')' '[' expression ']'              /* 114 */
	;

binary_term
	: operand TK_ASSIGN operand               /* 115 */
	| operand TK_POWER operand                /* 116 */
	| operand TK_MULTIPLICATIVE operand       /* 117 */
	| operand TK_ADDITIVE operand             /* 118 */
	| operand TK_SHIFT operand                /* 119 */
	| operand TK_RELATIONAL operand           /* 120 */
	| operand TK_EQUALITY operand             /* 121 */
	| operand TK_BIT_AND operand              /* 122 */
	| operand TK_BIT_OR operand               /* 123 */
	| operand TK_RANGE_OP operand             /* 124 */
	| operand TK_LOGICAL_AND operand          /* 125 */
	| operand TK_LOGICAL_OR operand           /* 126 */
	| operand TK_DEFINED_OR operand           /* 127 */
	| operand TK_MATCH_BIND operand           /* 128 */
	;

unary_term
	: '-' operand %prec '!'                   /* 129 */
	| '+' operand %prec '!'                   /* 130 */
	| '!' operand                             /* 131 */
	| '~' operand                             /* 132 */
	| operand TK_POST_INCREMENT               /* 133 */
	| operand TK_POST_DECREMENT               /* 134 */
	| TK_PRE_INCREMENT operand                /* 135 */
	| TK_PRE_DECREMENT operand                /* 136 */
	;

anon_constructor
	: '[' expression ']'                      /* 137 */
	| '[' ']'                                 /* 138 */
	| TK_ANON_HASH_OPEN expression ';' '}'    /* 139 */
	| TK_ANON_HASH_OPEN ';' '}'               /* 140 */
	| TK_ANON_SUB start_anon_sub prototype_opt attr_list_opt scoped_block /* 141 */
	;

do_term
	: TK_KW_DO operand %prec TK_NAMED_UNARY   /* 142 */
	| TK_KW_DO scoped_block                   /* 143 */
	| TK_KW_DO TK_BAREWORD '(' ')'            /* 144 */
	| TK_KW_DO TK_BAREWORD '(' expression ')' /* 145 */
	| TK_KW_DO scalar_var '(' ')'             /* 146 */
	| TK_KW_DO scalar_var '(' expression ')'  /* 147 */
	;

operand
	: binary_term                             /* 148 */
	| unary_term                              /* 149 */
	| anon_constructor                        /* 150 */
	| do_term                                 /* 151 */
	| operand '?' operand ':' operand         /* 152 */
	| TK_REF_GEN operand                      /* 153 */
	| declared_term                           /* 154 */
	| TK_KW_LOCAL operand %prec TK_NAMED_UNARY /* 155 */
	| '(' expression ')'                      /* 156 */
	| '(' ')'                                 /* 157 */
	| scalar_var                              /* 158 */
	| glob_var                                /* 159 */
	| hash_var                                /* 160 */
	| array_var                               /* 161 */
	| last_index_var                          /* 162 */
	| subscripted_term                        /* 163 */
	| array_var '[' expression ']'            /* 164 */
	| array_var '{' expression ';' '}'        /* 165 */
	| TK_TERM                                 /* 166 */
	| sub_ref                                 /* 167 */
	| sub_ref '(' ')'                         /* 168 */
	| sub_ref '(' expression ')'              /* 169 */
	| TK_SUB_CALL_BARE TK_BAREWORD list_opt   /* 170 */
	| TK_LOOP_CONTROL                         /* 171 */
	| TK_LOOP_CONTROL operand                 /* 172 */
	| TK_LOW_NOT comma_list                   /* 173 */
	| TK_NAMED_UNARY                          /* 174 */
	| TK_NAMED_UNARY scoped_block             /* 175 */
	| TK_NAMED_UNARY operand                  /* 176 */
	| TK_KW_REQUIRE                           /* 177 */
	| TK_KW_REQUIRE operand                   /* 178 */
	| TK_SUB_CALL_UNARY                       /* 179 */
	| TK_SUB_CALL_UNARY operand               /* 180 */
	| TK_BUILTIN_NOARGS                       /* 181 */
	| TK_BUILTIN_NOARGS '(' ')'               /* 182 */
	| TK_SUB_CALL_NOARGS                      /* 183 */
	| TK_BUILTIN_UNARY_PAREN '(' ')'          /* 184 */
	| TK_BUILTIN_UNARY_PAREN '(' expression ')' /* 185 */
	| TK_PATTERN_OP '(' comma_list ')'        /* 186 */
	| TK_BAREWORD                             /* 187 */
	| list_call                               /* 188 */
	| TK_ELLIPSIS_STMT                        /* 189 */
	| TK_PLUGIN_EXPR                          /* 190 */
	;

declared_term
	: TK_DECLARATOR declared_list my_attrs_opt /* 191 */
	| TK_DECLARATOR declared_list             /* 192 */
	;

declared_list
	: '(' expression ')'                      /* 193 */
	| '(' ')'                                 /* 194 */
	| scalar_var                              /* 195 */
	| hash_var                                /* 196 */
	| array_var                               /* 197 */
	;

list_opt
	: %empty                                  /* 198 */
	| comma_list                              /* 199 */
	;

paren_list_opt
	: %empty                                  /* 200 */
	| expression                              /* 201 */
	| expression ','                          /* 202 */
	;

loop_my_scalar
	: scalar_var                              /* 203 */
	;

sub_ref
	: '&' name_or_block                       /* 204 */
	;

scalar_var
	: '$' name_or_block                       /* 205 */
	;

array_var
	: '@' name_or_block                       /* 206 */
	;

hash_var
	: '%' name_or_block                       /* 207 */
	;

last_index_var
	: TK_LAST_INDEX name_or_block             /* 208 */
	;

glob_var
	: '*' name_or_block                       /* 209 */
	;

name_or_block
	: TK_BAREWORD                             /* 210 */
	| scalar_var                              /* 211 */
	| scoped_block                            /* 212 */
	| TK_LEXICAL_VAR                          /* 213 */
	;

%%

// The generated tables: op table, keyword recogniser, parser tables.
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zarn.h"
#include "keywords.h"

// ---- op table -------------------------------------------------------------

struct OpCase {
    // Op number, used as the index into the five parallel op tables.
    int type;
    const char *name;
    const char *desc;
    // Need not match the op's name: several ops share a run function, as slt does with the one for
    // sle.
    Zarn_ppaddr_t pp;
    op_check_function ck;
    // Packed word with flag bits, the op class, and above them one four-bit field for each
    // operand. The invariants test below takes it apart.
    U32 word;
};

// First, last and the rows whose run function, check routine, description
// or argument word is unusual.
static const OpCase op_cases[] = {
    {OP_NULL, "null", "null operation", Zarn_pp_null, Zarn_ck_null, 0x00000000},
    {OP_SCALAR, "scalar", "scalar", Zarn_pp_null, Zarn_ck_fun, 0x00003604},
    {OP_CONST, "const", "constant item", Zarn_pp_const, Zarn_ck_svconst, 0x00000c04},
    {OP_BACKTICK, "backtick", "quoted execution (``, qx)", Zarn_pp_backtick, Zarn_ck_open, 0x00013688},
    {OP_READLINE, "readline", "<HANDLE>", Zarn_pp_readline, Zarn_ck_readline, 0x0001d608},
    {OP_TRANS, "trans", "transliteration (tr///)", Zarn_pp_trans, Zarn_ck_match, 0x00003014},
    {OP_I_POSTINC, "i_postinc", "integer postincrement (++)", Zarn_pp_postinc, Zarn_ck_lfun, 0x0000235c},
    {OP_MODULO, "modulo", "modulus (%)", Zarn_pp_modulo, Zarn_ck_null, 0x0002253e},
    {OP_SLT, "slt", "string lt", Zarn_pp_sle, Zarn_ck_null, 0x00022416},
    {OP_BIT_XOR, "bit_xor", "bitwise xor (^)", Zarn_pp_bit_or, Zarn_ck_bitop, 0x0002240e},
    {OP_KEYS, "keys", "keys", Zarn_do_kv, Zarn_ck_each, 0x00009608},
    {OP_VALUES, "values", "values", Zarn_do_kv, Zarn_ck_each, 0x00009608},
    {OP_SPLICE, "splice", "splice", Zarn_pp_splice, Zarn_ck_fun, 0x05326801},
    {OP_SORT, "sort", "sort", Zarn_pp_sort, Zarn_ck_sort, 0x0005a841},
    {OP_MAPSTART, "mapstart", "map", Zarn_unimplemented_op, Zarn_ck_grep, 0x0004a841},
    {OP_ENTERSUB, "entersub", "subroutine entry", Zarn_pp_entersub, Zarn_ck_subr, 0x00004249},
    {OP_NEXTSTATE, "nextstate", "next statement", Zarn_pp_nextstate, Zarn_ck_null, 0x00001404},
    {OP_LAST, "last", "last", Zarn_pp_last, Zarn_ck_null, 0x00001a44},
    {OP_DUMP, "dump", "dump", Zarn_pp_goto, Zarn_ck_null, 0x00001a44},
    {OP_SAY, "say", "say", Zarn_pp_print, Zarn_ck_listiob, 0x0005c815},
    {OP_SOCKPAIR, "sockpair", "socketpair", Zarn_pp_sockpair, Zarn_ck_fun, 0x222cc814},
    {OP_FTSIZE, "ftsize", "-s", Zarn_pp_ftis, Zarn_ck_ftst, 0x0000d89c},
    {OP_FTBINARY, "ftbinary", "-B", Zarn_pp_fttext, Zarn_ck_ftst, 0x0000d894},
    {OP_FTLINK, "ftlink", "-l", Zarn_pp_ftlink, Zarn_ck_ftst, 0x0000d894},
    {OP_MSGRCV, "msgrcv", "msgrcv", Zarn_pp_shmwrite, Zarn_ck_fun, 0x2222281d},
    {OP_DOFILE, "dofile", "do \"file\"", Zarn_pp_require, Zarn_ck_fun, 0x00002240},
    {OP_ENTEREVAL, "entereval", "eval \"string\"", Zarn_pp_entereval, Zarn_ck_eval, 0x00003640},
    {OP_GPBYNUMBER, "gpbynumber", "getprotobynumber", Zarn_pp_gprotoent, Zarn_ck_fun, 0x00002800},
    {OP_LOCK, "lock", "lock", Zarn_pp_lock, Zarn_ck_rfun, 0x0000f604},
    {OP_CUSTOM, "custom", "unknown custom operator", Zarn_unimplemented_op, Zarn_ck_null, 0x00000000},
};

// Compares each sampled row across all five tables, so a table shifted by one entry against the
// others shows up here. The trace names the op, as the loop carries on after a mismatch.
TEST(OpTable, SpotRows) {
    for (const OpCase &c : op_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(ZN_op_name[c.type], c.name);
        EXPECT_STREQ(ZN_op_desc[c.type], c.desc);
        EXPECT_EQ(ZN_ppaddr[c.type], c.pp);
        EXPECT_EQ(ZN_check[c.type], c.ck);
        EXPECT_EQ(ZN_opargs[c.type], c.word);
    }
}

TEST(OpTable, NumbersAreFixed) {
    // The count is available both as a constant and as a variable, and the two must agree.
    // OP_CUSTOM is 365, the last valid index, one below the count.
    EXPECT_EQ(MAXO, 366);
    EXPECT_EQ(ZN_maxo, 366);
    EXPECT_EQ(OP_STUB, 1);
    EXPECT_EQ(OP_SASSIGN, 36);
    EXPECT_EQ(OP_ENTERSUB, 173);
    EXPECT_EQ(OP_STAT, 250);
    EXPECT_EQ(OP_ONCE, 364);
    EXPECT_EQ(OP_CUSTOM, 365);
}

// Checks rules that hold for the whole table, where the sampled rows above cannot reach. The
// totals at the end catch a check routine that changed in a row nobody sampled.
TEST(OpTable, WholeTableInvariants) {
    std::set<std::string> names;
    int nulls = 0, funs = 0, ftst = 0;
    for (int t = 0; t < MAXO; t++) {
        SCOPED_TRACE(ZN_op_name[t]);
        // These are assertions rather than expectations because the entries are used below, and a
        // null name cannot become a std::string.
        ASSERT_NE(ZN_op_name[t], nullptr);
        ASSERT_NE(ZN_op_desc[t], nullptr);
        ASSERT_NE(ZN_ppaddr[t], nullptr);
        ASSERT_NE(ZN_check[t], nullptr);
        // insert reports false in second for a name already in the set, so two ops with the same
        // name fail here.
        EXPECT_TRUE(names.insert(ZN_op_name[t]).second);
        U32 cls = (ZN_opargs[t] & OA_CLASS_MASK) >> OCSHIFT;
        EXPECT_LE(cls, 13u);
        // file tests and only they have the file-test class
        EXPECT_EQ(cls == 12, OP_IS_FILETEST(t) || t == OP_STAT || t == OP_LSTAT);
        if (ZN_check[t] == Zarn_ck_ftst)
            ftst++;
        // The comparison yields 0 or 1, so it can be added directly as a count.
        nulls += ZN_check[t] == Zarn_ck_null;
        funs += ZN_check[t] == Zarn_ck_fun;
        // the integer variant is the next type and is named after it
        if (ZN_opargs[t] & OA_OTHERINT) {
            // The last row may not claim an integer variant, because the next line reads the row
            // after it.
            ASSERT_LT(t + 1, MAXO);
            EXPECT_EQ(std::string("i_") + ZN_op_name[t], ZN_op_name[t + 1]);
        }
        // operand fields run without gaps: nothing after the first zero
        U32 ops = ZN_opargs[t] >> OASHIFT;
        // Strips operand fields from the low end until one is zero, after which nothing may be
        // left. 0x11 shrinks to 0x1 and then 0 and passes; 0x101 shrinks to 0x10, stops at its
        // zero field and fails.
        while (ops & 15)
            ops >>= 4;
        EXPECT_EQ(ops, 0u);
    }
    EXPECT_EQ(nulls, 126);
    EXPECT_EQ(funs, 132);
    EXPECT_EQ(ftst, 29);
}

TEST(OpTable, OperandAccessor) {
    // substr: S S S? S?
    EXPECT_EQ(OA_OPERAND(OP_SUBSTR, 0), (U32)OA_SCALAR);
    EXPECT_EQ(OA_OPERAND(OP_SUBSTR, 1), (U32)OA_SCALAR);
    EXPECT_EQ(OA_OPERAND(OP_SUBSTR, 2), (U32)(OA_SCALAR | OA_OPTIONAL));
    EXPECT_EQ(OA_OPERAND(OP_SUBSTR, 3), (U32)(OA_SCALAR | OA_OPTIONAL));
    // substr has four operands, numbered from 0. Asking for a fifth gives 0, which marks the end
    // of the list.
    EXPECT_EQ(OA_OPERAND(OP_SUBSTR, 4), 0u);
    EXPECT_EQ(OA_OPERAND(OP_TIE, 0), (U32)OA_SCALARREF);
    EXPECT_EQ(OA_OPERAND(OP_LSLICE, 0), (U32)OA_HVREF);
    EXPECT_EQ(OA_CLASS(OP_GOTO), (U32)OA_LOOPEXOP);
    // Compares the full set of flags, so an extra flag fails as well as an absent one.
    EXPECT_EQ(OA_FLAGS(OP_CHOMP), (U32)(OA_MARK | OA_RETSCALAR | OA_TARGET | OA_TARGLEX));
}

TEST(OpRecords, SizesAndTypeWord) {
    // These sizes assume four-byte pointers: UNOP adds one pointer to OP, and LOGOP adds another
    // to UNOP. A build with wider pointers gives different numbers.
    EXPECT_EQ(sizeof(OP), 20u);
    EXPECT_EQ(sizeof(UNOP), 24u);
    EXPECT_EQ(sizeof(LOGOP), 28u);
    EXPECT_EQ(sizeof(PMOP), 44u);
    EXPECT_EQ(sizeof(LOOP), 40u);
    EXPECT_EQ(sizeof(COP), 48u);
    // the 9-bit type holds every op type next to the opt and spare bits
    OP o;
    // Zeroing first gives op_flags and op_private a known value, so a write to the bit fields that
    // spills into them is noticed.
    memset(&o, 0, sizeof o);
    // OP_CUSTOM is 365, the highest type. Eight bits end at 255, so it needs the ninth.
    o.op_type = OP_CUSTOM;
    o.op_opt = 1;
    o.op_spare = 7;
    EXPECT_EQ(o.op_type, (unsigned)OP_CUSTOM);
    EXPECT_EQ(o.op_opt, 1u);
    EXPECT_EQ(o.op_spare, 7u);
    EXPECT_EQ(o.op_flags, 0u);
    EXPECT_EQ(o.op_private, 0u);
    COP c;
    // COP's own fields start at byte 20, right after the 20 bytes of the common OP part. The hints
    // pointer fills the last four of its 48 bytes.
    EXPECT_EQ((char *)&c.cop_line - (char *)&c, 20);
    EXPECT_EQ((char *)&c.cop_hints_hash - (char *)&c, 44);
}

// ---- parser tables --------------------------------------------------------

TEST(ParserTables, Sizes) {
    // action_table and action_check are read at the same index, so their lengths must match.
    // action_base, default_reduction and yystos have one entry for each state.
    EXPECT_EQ(sizeof(action_table) / sizeof(action_table[0]), 2075u);
    EXPECT_EQ(sizeof(action_check) / sizeof(action_check[0]), 2075u);
    EXPECT_EQ(sizeof(action_base) / sizeof(action_base[0]), 425u);
    // Plain sizeof counts entries here only while the elements are single bytes. Widening the
    // element type would make these checks fail.
    EXPECT_EQ(sizeof(default_reduction), 425u);
    EXPECT_EQ(sizeof(yystos), 425u);
    // One entry for each nonterminal. The 158 symbols are the 93 tokens followed by these 65.
    EXPECT_EQ(sizeof(goto_base) / sizeof(goto_base[0]), 65u);
    EXPECT_EQ(sizeof(default_goto) / sizeof(default_goto[0]), 65u);
    EXPECT_EQ(sizeof(token_translate), 329u);
    // Rules are numbered from 1, so there is one entry more than there are rules.
    EXPECT_EQ(sizeof(rule_lhs), 214u);
    EXPECT_EQ(sizeof(yy_type_tab) / sizeof(yy_type_tab[0]), 158u);
    // both sentinels occur, the final state is entered on end of input
    bool pact_ninf = false, table_ninf = false;
    for (int s = 0; s < YY_NSTATES; s++)
        pact_ninf |= action_base[s] == -373;
    for (int i = 0; i <= 2074; i++)
        table_ninf |= action_table[i] == -188;
    EXPECT_TRUE(pact_ninf);
    EXPECT_TRUE(table_ninf);
    EXPECT_EQ(yystos[3], 0);
    EXPECT_EQ(yystos[0], 0);
}

// Lexer codes are sparse: single characters stand for themselves and named tokens start at 258.
// The table packs them into the dense symbol numbers that the parser tables use.
TEST(ParserTables, TokenTranslate) {
    const struct { int code, sym; } cases[] = {
        {0, 0}, {'{', 3}, {'}', 4}, {';', 14}, {TK_BAREWORD, 15}, {TK_STATEMENT_LABEL, 26},
        {TK_LOW_NOT, 68}, {',', 69}, {TK_ASSIGN, 70}, {'?', 71}, {':', 72}, {'!', 80},
        {'~', 81}, {TK_ARROW, 89}, {')', 90}, {'(', 91}, {TK_RESERVED_START, 92},
        {'a', 2}, {'=', 2}, {257, 2},
    };
    for (auto &c : cases)
        EXPECT_EQ(token_translate[c.code], c.sym) << "code " << c.code;
    EXPECT_EQ(TK_BAREWORD, 258);
    EXPECT_EQ(TK_RESERVED_START, 328);
}

// Rules in grammar order, with the left side and the number of symbols on the right. Entry i
// describes rule i + 1, so rule 118, used further down, is rules[117], a binary_term of length 3.
// A length of 0 is an empty rule, which pops nothing.
static const struct { const char *lhs; int len; } rules[YY_NRULES] = {
    {"goal", 2}, {"program_body", 2}, {"scoped_block", 4}, {"open_scope", 0},
    {"topic_lexical", 0}, {"program_start", 0}, {"cond_block", 4}, {"open_cond_scope", 0},
    {"statements", 0}, {"statements", 2}, {"statements", 2}, {"statement", 2}, {"statement", 1},
    {"statement", 1}, {"statement", 2}, {"statement", 2}, {"statement", 3}, {"statement", 2},
    {"simple_statement", 1}, {"simple_statement", 1}, {"simple_statement", 3},
    {"simple_statement", 3}, {"simple_statement", 3}, {"simple_statement", 3},
    {"simple_statement", 3}, {"simple_statement", 3}, {"else_part", 0}, {"else_part", 2},
    {"else_part", 6}, {"if_statement", 7}, {"if_statement", 7}, {"when_clause", 6},
    {"when_clause", 2}, {"continue_part", 0}, {"continue_part", 2}, {"loop_statement", 9},
    {"loop_statement", 9}, {"loop_statement", 10}, {"loop_statement", 9}, {"loop_statement", 8},
    {"loop_statement", 12}, {"loop_statement", 3}, {"given_statement", 8}, {"intro_pending", 0},
    {"optional_simple", 0}, {"optional_simple", 1}, {"loop_test", 0}, {"loop_test", 1},
    {"negated_test", 1}, {"intro_expr", 1}, {"intro_optional", 1}, {"intro_negated", 1},
    {"label_opt", 0}, {"label_opt", 1}, {"decl_statement", 1}, {"decl_statement", 1},
    {"decl_statement", 1}, {"decl_statement", 1}, {"decl_statement", 1}, {"decl_statement", 1},
    {"reserved_decl", 1}, {"format_decl", 4}, {"format_name_opt", 1}, {"format_name_opt", 0},
    {"my_sub_decl", 6}, {"named_sub_decl", 6}, {"start_sub", 0}, {"start_anon_sub", 0},
    {"start_format", 0}, {"sub_name", 1}, {"prototype_opt", 0}, {"prototype_opt", 1},
    {"attr_list_opt", 0}, {"attr_list_opt", 2}, {"attr_list_opt", 1}, {"my_attrs_opt", 2},
    {"my_attrs_opt", 1}, {"body_or_semicolon", 1}, {"body_or_semicolon", 1},
    {"package_decl", 4}, {"use_begin_mark", 0}, {"use_decl", 7}, {"expression", 3},
    {"expression", 3}, {"expression", 3}, {"expression", 1}, {"comma_list", 2},
    {"comma_list", 3}, {"comma_list", 1}, {"list_call", 3}, {"list_call", 5}, {"list_call", 6},
    {"list_call", 3}, {"list_call", 3}, {"list_call", 5}, {"list_call", 2}, {"list_call", 4},
    {"block_arg_sub", 0}, {"list_call", 5}, {"method_ref", 1}, {"method_ref", 1},
    {"subscripted_term", 5}, {"subscripted_term", 4}, {"subscripted_term", 5},
    {"subscripted_term", 4}, {"subscripted_term", 5}, {"subscripted_term", 6},
    {"subscripted_term", 5}, {"subscripted_term", 4}, {"subscripted_term", 5},
    {"subscripted_term", 4}, {"subscripted_term", 3}, {"subscripted_term", 6},
    {"subscripted_term", 5}, {"binary_term", 3}, {"binary_term", 3}, {"binary_term", 3},
    {"binary_term", 3}, {"binary_term", 3}, {"binary_term", 3}, {"binary_term", 3},
    {"binary_term", 3}, {"binary_term", 3}, {"binary_term", 3}, {"binary_term", 3},
    {"binary_term", 3}, {"binary_term", 3}, {"binary_term", 3}, {"unary_term", 2},
    {"unary_term", 2}, {"unary_term", 2}, {"unary_term", 2}, {"unary_term", 2},
    {"unary_term", 2}, {"unary_term", 2}, {"unary_term", 2}, {"anon_constructor", 3},
    {"anon_constructor", 2}, {"anon_constructor", 4}, {"anon_constructor", 3},
    {"anon_constructor", 5}, {"do_term", 2}, {"do_term", 2}, {"do_term", 4}, {"do_term", 5},
    {"do_term", 4}, {"do_term", 5}, {"operand", 1}, {"operand", 1}, {"operand", 1},
    {"operand", 1}, {"operand", 5}, {"operand", 2}, {"operand", 1}, {"operand", 2},
    {"operand", 3}, {"operand", 2}, {"operand", 1}, {"operand", 1}, {"operand", 1},
    {"operand", 1}, {"operand", 1}, {"operand", 1}, {"operand", 4}, {"operand", 5},
    {"operand", 1}, {"operand", 1}, {"operand", 3}, {"operand", 4}, {"operand", 3},
    {"operand", 1}, {"operand", 2}, {"operand", 2}, {"operand", 1}, {"operand", 2},
    {"operand", 2}, {"operand", 1}, {"operand", 2}, {"operand", 1}, {"operand", 2},
    {"operand", 1}, {"operand", 3}, {"operand", 1}, {"operand", 3}, {"operand", 4},
    {"operand", 4}, {"operand", 1}, {"operand", 1}, {"operand", 1}, {"operand", 1},
    {"declared_term", 3}, {"declared_term", 2}, {"declared_list", 3}, {"declared_list", 2},
    {"declared_list", 1}, {"declared_list", 1}, {"declared_list", 1}, {"list_opt", 0},
    {"list_opt", 1}, {"paren_list_opt", 0}, {"paren_list_opt", 1}, {"paren_list_opt", 2},
    {"loop_my_scalar", 1}, {"sub_ref", 2}, {"scalar_var", 2}, {"array_var", 2}, {"hash_var", 2},
    {"last_index_var", 2}, {"glob_var", 2}, {"name_or_block", 1}, {"name_or_block", 1},
    {"name_or_block", 1}, {"name_or_block", 1},
};

TEST(ParserTables, EveryRuleLeftSideAndLength) {
    for (int r = 1; r <= YY_NRULES; r++) {
        EXPECT_STREQ(yy_symbol_names[rule_lhs[r]], rules[r - 1].lhs) << "rule " << r;
        EXPECT_EQ(rule_length[r], rules[r - 1].len) << "rule " << r;
        // Nonterminals are numbered after the tokens. The recogniser below subtracts YY_NTOKENS to
        // index the goto tables, so a smaller number would give a negative index.
        EXPECT_GE(rule_lhs[r], YY_NTOKENS) << "rule " << r;
    }
}

// Finds a grammar symbol's number by its name, or -1 if there is none, so that the cases below
// need not depend on the numbering.
static int symbol(const char *name) {
    for (int i = 0; i < YY_NSYMBOLS; i++)
        if (strcmp(yy_symbol_names[i], name) == 0)
            return i;
    return -1;
}

TEST(ParserTables, ValueKinds) {
    const struct { const char *name; int kind; } cases[] = {
        {"END_OF_INPUT", 0}, {"ERROR", 0}, {"goal", 0},
        {"TK_BAREWORD", YY_KIND_OP}, {"TK_PLUGIN_STMT", YY_KIND_OP},
        {"TK_STATEMENT_LABEL", YY_KIND_PV}, {"TK_KW_IF", YY_KIND_IV}, {"'{'", YY_KIND_IV},
        {"program_body", YY_KIND_IV}, {"scoped_block", YY_KIND_OP}, {"open_scope", YY_KIND_IV},
        {"label_opt", YY_KIND_PV}, {"start_format", YY_KIND_IV}, {"use_begin_mark", YY_KIND_IV},
        {"block_arg_sub", YY_KIND_IV}, {"method_ref", YY_KIND_OP}, {"name_or_block", YY_KIND_OP},
    };
    for (auto &c : cases) {
        int s = symbol(c.name);
        // Must stop the test, since -1 would read in front of yy_type_tab.
        ASSERT_GE(s, 0) << c.name;
        EXPECT_EQ(yy_type_tab[s], c.kind) << c.name;
    }
    // goal is the first nonterminal and name_or_block the last symbol, which pins both ends of the
    // nonterminal range.
    EXPECT_EQ(symbol("goal"), 93);
    EXPECT_EQ(symbol("name_or_block"), 157);
}

// A recogniser that runs the tables the way the driver does, without
// actions: it proves the encoding (sentinels, checks, default reductions,
// gotos, accept on shifting into the final state).
struct Parse {
    // Stays false on each error exit, so a caller need not tell the kinds of failure apart.
    bool accepted = false;
    // The token count includes the lookahead, so it shows how far the parser had to read before it
    // could decide.
    std::vector<std::pair<int, size_t>> reductions;   // rule, tokens read so far
};

// Keeps a stack of states only, since no values are computed. Each round either shifts a token, or
// reduces a rule and follows a goto; it returns on accept or on the first error, with no recovery.
static Parse run(const std::vector<int> &toks) {
    Parse p;
    std::vector<int> st{0};
    size_t next = 0;
    int la = YY_NO_LOOKAHEAD;
    // Reductions consume no input, so wrong tables could reduce forever. The bound turns that into
    // a reported failure instead of a hang.
    for (int steps = 0; steps < 100000; steps++) {
        int s = st.back();
        int rule = 0;
        int n = action_base[s];
        // Such a state reduces without a lookahead, so no token is fetched for it. That keeps the
        // recorded token counts as small as the tables permit.
        bool dflt = n == YY_PACT_NINF;
        if (!dflt) {
            if (la == YY_NO_LOOKAHEAD)
                la = next < toks.size() ? toks[next++] : 0;
            // Codes of 0 or less are end of input. Codes above the table's range become the
            // undefined symbol without indexing it: 400 is above 328, the highest code.
            int sym = la <= 0 ? 0 : la > YY_MAXUTOK ? YY_SYM_UNDEF : token_translate[la];
            n += sym;
            // Rows of different states overlap in one packed array, so a slot belongs to this
            // state and symbol only if action_check names the symbol. The bounds come first
            // because n can fall outside the array.
            if (n < 0 || n > YY_LAST || action_check[n] != sym) {
                dflt = true;
            } else {
                int a = action_table[n];
                // An entry of 0 or the sentinel is an error for this token, with no fallback to
                // the default reduction.
                if (a == 0 || a == YY_TABLE_NINF)
                    return p;
                // Has to come before the general shift, since the final state is a positive number
                // too and would otherwise just be pushed.
                if (a == YY_FINAL) {
                    p.accepted = true;
                    return p;
                }
                if (a > 0) {
                    st.push_back(a);
                    // End of input is not consumed. It stays the lookahead for as long as the
                    // parse needs it.
                    if (sym != 0)
                        la = YY_NO_LOOKAHEAD;
                    continue;
                }
                // Negative entries are reductions: -118 means reduce by rule 118.
                rule = -a;
            }
        }
        if (dflt) {
            rule = default_reduction[s];
            // Rule 0 does not exist, so a default of 0 means that the state has no way on and the
            // input is rejected.
            if (rule == 0)
                return p;
        }
        p.reductions.push_back({rule, next});
        // Drops one state for each symbol on the right side, which uncovers the state where the
        // rule began. That state selects the goto below.
        st.resize(st.size() - rule_length[rule]);
        int A = rule_lhs[rule] - YY_NTOKENS;
        int below = st.back();
        // Gotos share the packed array with the actions, but here action_check must hold the
        // uncovered state instead of a symbol. If it does not, the nonterminal's default goto
        // applies.
        int g = goto_base[A] + below;
        st.push_back(g >= 0 && g <= YY_LAST && action_check[g] == below ? action_table[g]
                                                                         : default_goto[A]);
    }
    ADD_FAILURE() << "parse did not terminate";
    return p;
}

TEST(ParserTables, DriveSmallPrograms) {
    // The inputs are token lists, so the lexer plays no part; T stands for a complete constant,
    // whatever its text.
    const int T = TK_TERM, V = TK_BAREWORD;
    const struct { const char *what; std::vector<int> toks; bool ok; } cases[] = {
        {"empty program", {}, true},
        {"$x = 1;", {'$', V, TK_ASSIGN, T, ';'}, true},
        {"lone ;", {';'}, true},
        {"label ;", {TK_STATEMENT_LABEL, ';'}, true},
        {"bare block", {'{', '}'}, true},
        {"if/else", {TK_KW_IF, '(', T, ')', '{', '}', TK_KW_ELSE, '{', '}'}, true},
        {"print 1, 2;", {TK_LIST_OPERATOR, T, ',', T, ';'}, true},
        {"sub f {}", {TK_SUB_DECL, V, '{', '}'}, true},
        {"1 < 2 == 3;", {T, TK_RELATIONAL, T, TK_EQUALITY, T, ';'}, true},
        {"1 < 2 < 3;", {T, TK_RELATIONAL, T, TK_RELATIONAL, T, ';'}, false},
        {"1 == 2 == 3;", {T, TK_EQUALITY, T, TK_EQUALITY, T, ';'}, false},
        {"1 .. 2 .. 3;", {T, TK_RANGE_OP, T, TK_RANGE_OP, T, ';'}, false},
        {"++$x++;", {TK_PRE_INCREMENT, '$', V, TK_POST_INCREMENT, ';'}, false},
        {"missing ;", {'$', V}, false},
        {"unclosed (", {'(', T, ';'}, false},
        {"undefined token", {T, 400, ';'}, false},
        {"never produced", {TK_PREC_MARK_LOW, ';'}, false},
    };
    for (auto &c : cases)
        EXPECT_EQ(run(c.toks).accepted, c.ok) << c.what;
}

// When does the first reduction by `rule` happen: after reading how many tokens?
static size_t first_reduction(const Parse &p, int rule) {
    for (auto &r : p.reductions)
        if (r.first == rule)
            return r.second;
    return 0;
}

// Position of the first reduction by `rule` among all reductions.
static size_t reduction_index(const Parse &p, int rule) {
    for (size_t i = 0; i < p.reductions.size(); i++)
        if (p.reductions[i].first == rule)
            return i;
    // One past the last index, so a rule that was not used sorts after all that were.
    return p.reductions.size();
}

TEST(ParserTables, Associativity) {
    const int T = TK_TERM;
    // 1 - 2 - 3: the left pair is reduced as soon as the second operator is seen
    Parse left = run({T, TK_ADDITIVE, T, TK_ADDITIVE, T, ';'});
    ASSERT_TRUE(left.accepted);
    // The four tokens are the first two operands and both operators; the reduction happens with
    // the second minus as lookahead.
    EXPECT_EQ(first_reduction(left, 118), 4u);
    // 1 ** 2 ** 3 and $a = $b = 3: nothing is reduced before the last operand
    Parse pow = run({T, TK_POWER, T, TK_POWER, T, ';'});
    ASSERT_TRUE(pow.accepted);
    // All six tokens are read, up to the semicolon, before the right-hand pair is reduced first.
    EXPECT_EQ(first_reduction(pow, 116), 6u);
    Parse assign = run({T, TK_ASSIGN, T, TK_ASSIGN, T, ';'});
    ASSERT_TRUE(assign.accepted);
    EXPECT_EQ(first_reduction(assign, 115), 6u);
    // a named unary op's operand stops before a comparison but takes a sum
    Parse cmp = run({TK_NAMED_UNARY, T, TK_RELATIONAL, T, ';'});
    ASSERT_TRUE(cmp.accepted);
    // Three tokens are read and the comparison is the lookahead, so the unary op is complete
    // before its right side is seen.
    EXPECT_EQ(first_reduction(cmp, 176), 3u);
    Parse sum = run({TK_NAMED_UNARY, T, TK_ADDITIVE, T, ';'});
    ASSERT_TRUE(sum.accepted);
    // The sum is reduced before the unary op, so it lies inside the operand.
    EXPECT_LT(reduction_index(sum, 118), reduction_index(sum, 176));
}

// ---- keywords -------------------------------------------------------------

static const char keyword_words[] =
    "__FILE__ __LINE__ __PACKAGE__ __DATA__ __END__ AUTOLOAD BEGIN UNITCHECK CORE DESTROY "
    "END INIT CHECK abs accept alarm and atan2 bind binmode bless break caller chdir chmod "
    "chomp chop chown chr chroot close closedir cmp connect continue cos crypt dbmclose "
    "dbmopen default defined delete die do dump each else elsif endgrent endhostent "
    "endnetent endprotoent endpwent endservent eof eq eval exec exists exit exp fcntl fileno "
    "flock for foreach fork format formline ge getc getgrent getgrgid getgrnam gethostbyaddr "
    "gethostbyname gethostent getlogin getnetbyaddr getnetbyname getnetent getpeername "
    "getpgrp getppid getpriority getprotobyname getprotobynumber getprotoent getpwent "
    "getpwnam getpwuid getservbyname getservbyport getservent getsockname getsockopt given "
    "glob gmtime goto grep gt hex if index int ioctl join keys kill last lc lcfirst le "
    "length link listen local localtime lock log lstat lt m map mkdir msgctl msgget msgrcv "
    "msgsnd my ne next no not oct open opendir or ord our pack package pipe pop pos print "
    "printf prototype push q qq qr quotemeta qw qx rand read readdir readline readlink "
    "readpipe recv redo ref rename require reset return reverse rewinddir rindex rmdir s say "
    "scalar seek seekdir select semctl semget semop send setgrent sethostent setnetent "
    "setpgrp setpriority setprotoent setpwent setservent setsockopt shift shmctl shmget "
    "shmread shmwrite shutdown sin sleep socket socketpair sort splice split sprintf sqrt "
    "srand stat state study sub substr symlink syscall sysopen sysread sysseek system "
    "syswrite tell telldir tie tied time times tr truncate uc ucfirst umask undef unless "
    "unlink unpack unshift untie until use utime values vec wait waitpid wantarray warn when "
    "while write x xor y ";
// The words whose code is positive; the others in the list above get a negative one. Order does
// not matter here, whereas in the list above the position of a word is its code.
static const char reserved_words[] =
    "__DATA__ __END__ AUTOLOAD BEGIN UNITCHECK DESTROY END INIT CHECK default defined delete "
    "do else elsif eval exists for foreach format given glob goto grep if last local m map "
    "my next no our package pos print printf prototype q qq qr qw qx redo require return s "
    "say scalar sort split state study sub tie tied tr undef unless untie until use when "
    "while y ";

// Splits on white space and keeps the order, on which the numbering in the next test depends.
static std::vector<std::string> words_of(const char *s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// The default of 0 for all leaves feature words subject to the current hints.
static I32 kw(const char *w, I32 all = 0) {
    return Zarn_keyword(w, (I32)strlen(w), all);
}

TEST(Keywords, EveryWordHasItsCode) {
    std::vector<std::string> words = words_of(keyword_words);
    std::vector<std::string> res = words_of(reserved_words);
    // Guards the list itself: a word added or dropped would shift the code expected for each word
    // after it.
    ASSERT_EQ(words.size(), 252u);
    ASSERT_EQ(res.size(), 65u);
    std::set<std::string> reserved(res.begin(), res.end()), all(words.begin(), words.end());
    for (size_t i = 0; i < words.size(); i++) {
        const std::string &w = words[i];
        // The code is the position counted from 1, with the sign telling whether the word is
        // reserved. __FILE__ comes first and is not reserved, so -1; __DATA__ comes fourth and is,
        // so 4.
        I32 code = (I32)(i + 1) * (reserved.count(w) ? 1 : -1);
        // Passing 1 turns on all feature words, so say or given are found whatever the hints are.
        EXPECT_EQ(Zarn_keyword(w.data(), (I32)w.size(), 1), code) << w;
        // one byte off is not a keyword (unless that is another keyword)
        std::string near = w;
        // Moves the last character on by one, so abs becomes abt. The lookup below skips results
        // that are words themselves, as when x turns into y.
        near.back() = near.back() == 'z' ? 'a' : near.back() + 1;
        if (!all.count(near) && near != "elseif") {
            EXPECT_EQ(Zarn_keyword(near.data(), (I32)near.size(), 1), 0) << near;
        }
    }
    // The constants carry no sign: KEY___FILE__ is 1 although the function returns -1 for that
    // word.
    EXPECT_EQ(KEY_getprotobynumber, 87);
    EXPECT_EQ(KEY___FILE__, 1);
    EXPECT_EQ(KEY_y, 252);
}

TEST(Keywords, EdgeCases) {
    const struct { const char *w; I32 len; I32 code; } cases[] = {
        {"getprotobynumber", 16, -87},
        {"getprotobynumberx", 17, 0},
        {"x", 1, -250}, {"y", 1, 252}, {"m", 1, 124}, {"q", 1, 151}, {"s", 1, 174},
        {"Print", 5, 0}, {"print", 3, 0}, {"print", 5, 147},
        {"elsif", 5, 48},
        {"__END__", 7, 5}, {"__DATA__", 8, 4}, {"__FILE__", 8, -1}, {"__LINE__", 8, -2},
        {"__PACKAGE__", 11, -3}, {"CORE", 4, -9},
        {"", 0, 0}, {"abs", 0, 0}, {"abs", -3, 0},
        {"my", 2, 131}, {"lock", 4, -120}, {"continue", 8, -35},
    };
    for (auto &c : cases)
        EXPECT_EQ(Zarn_keyword(c.w, c.len, 0), c.code) << c.w << "/" << c.len;
}

TEST(Keywords, ElseifWarnsAndIsNoKeyword) {
    // the warning itself is a script test's business: here warnings are off
    COP quiet;
    memset(&quiet, 0, sizeof quiet);
    quiet.cop_warnings = pWARN_NONE;
    COP *saved = ZN_curcop;
    // quiet lives on the stack, so the old pointer must be back before the test returns. The
    // checks between are expectations, which do not leave early.
    ZN_curcop = &quiet;
    EXPECT_EQ(kw("elseif"), 0);
    EXPECT_EQ(kw("elseif", 1), 0);
    ZN_curcop = saved;
}

TEST(Keywords, FeatureWords) {
    const struct { const char *w; I32 code; } cases[] = {
        {"say", 175}, {"state", 210}, {"given", 97},
        {"when", 247}, {"break", -22}, {"default", 40},
    };
    U32 saved = ZN_hints;
    GV *const saved_hintgv = ZN_hintgv;
    // With no hints glob there is no feature hash to consult, so the outcome depends on ZN_hints
    // and the argument alone.
    ZN_hintgv = NULL;
    for (auto &c : cases) {
        SCOPED_TRACE(c.w);
        // Reset for each word, because the end of the loop body leaves the bit set.
        ZN_hints = 0;
        EXPECT_EQ(kw(c.w), 0);              // %^H not in use
        EXPECT_EQ(kw(c.w, 1), c.code);      // all features
        EXPECT_EQ(kw(c.w, 0x100), 0);       // only the low byte counts
        ZN_hints = 0x20000;
        EXPECT_EQ(kw(c.w), 0);              // %^H in use, the feature not in it
    }
    // Ordinary keywords do not depend on features; here the hints still hold the last value from
    // the loop.
    EXPECT_EQ(kw("print"), 147);
    ZN_hints = saved;
    ZN_hintgv = saved_hintgv;
}

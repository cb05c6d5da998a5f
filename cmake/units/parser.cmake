# Lexer foundations and the parser: the parser record, the source buffer
# and filters, forced tokens, words and identifiers, syntax errors, and the
# table-driven parser with the grammar's actions.
zarn_core_sources(toke.cpp toke_error.cpp zarny.cpp)

zarn_unit_test(test_parser t/unit/test_parser.cpp t/unit/test_parser_lexer.cpp
  t/unit/parser_support.cpp t/unit/test_foundation_support.cpp)

# Arbitrary text compiled by a whole interpreter, BEGIN blocks included.
zarn_fuzz_target(fuzz_parse t/fuzz/fuzz_parse.cpp t/fuzz/interp_support.cpp)

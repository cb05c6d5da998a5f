# The tokenizer: the code state, numeric and version literals.
zarn_core_sources(toke_code.cpp toke_num.cpp)

zarn_unit_test(test_toke t/unit/test_toke_num.cpp t/unit/test_toke_code.cpp
  t/unit/parser_support.cpp t/unit/test_foundation_support.cpp)

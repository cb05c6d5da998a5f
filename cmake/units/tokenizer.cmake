# The tokenizer: numeric and version literals.
zarn_core_sources(toke_num.cpp)

zarn_unit_test(test_toke t/unit/test_toke_num.cpp
  t/unit/parser_support.cpp t/unit/test_foundation_support.cpp)

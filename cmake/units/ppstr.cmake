# String ops: concatenation, join, repeat, sprintf, case changes,
# comparison, chop/chomp, vec, substr/index and transliteration.
zarn_core_sources(pp_str.cpp doop.cpp)

zarn_unit_test(test_pp_str t/unit/test_pp_str.cpp t/unit/opbuilder_support.cpp
  t/unit/test_foundation_support.cpp)

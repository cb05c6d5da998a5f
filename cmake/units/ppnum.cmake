zarn_core_sources(pp_num.cpp)
zarn_unit_test(test_pp_num t/unit/test_pp_num.cpp t/unit/opbuilder_support.cpp
  t/unit/test_foundation_support.cpp)

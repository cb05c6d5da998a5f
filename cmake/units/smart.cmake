# Smart match, given/when and formats.
zarn_core_sources(pp_smart.cpp pp_form.cpp)
zarn_unit_test(test_form t/unit/test_form.cpp t/unit/life_support.cpp)
zarn_unit_test(test_toke_form t/unit/test_toke_form.cpp t/unit/parser_support.cpp
  t/unit/test_foundation_support.cpp)

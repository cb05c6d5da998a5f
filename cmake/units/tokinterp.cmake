# The tokenizer: interpolated strings, escapes, constant-overloading handlers.
zarn_core_sources(toke_interp.cpp)

zarn_unit_test(test_toke_interp t/unit/test_toke_interp.cpp
  t/unit/toke_interp_support.cpp t/unit/test_foundation_support.cpp)

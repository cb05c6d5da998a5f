zarn_core_sources(mro.cpp universal.cpp amagic.cpp)
zarn_unit_test(test_mro t/unit/test_mro.cpp t/unit/life_support.cpp)

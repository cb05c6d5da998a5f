# Value dumps and the escaped display forms of strings.
zarn_core_sources(dump.cpp)
zarn_unit_test(test_dump t/unit/test_dump.cpp t/unit/test_foundation_support.cpp)

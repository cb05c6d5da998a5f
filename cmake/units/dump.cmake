# Value dumps and the escaped display forms of strings.
zarn_core_sources(dump.cpp dump_op.cpp)
zarn_unit_test(test_dump t/unit/test_dump.cpp t/unit/test_foundation_support.cpp)
zarn_unit_test(test_dump_op t/unit/test_dump_op.cpp t/unit/life_support.cpp)

# The sort engine and the sort op.
zarn_core_sources(pp_sort.cpp)
zarn_unit_test(test_sort t/unit/test_sort.cpp t/unit/test_foundation_support.cpp)

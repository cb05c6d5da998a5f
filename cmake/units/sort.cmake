# The sort engine and the sort op; grep and map.
zarn_core_sources(pp_sort.cpp pp_list.cpp)
zarn_unit_test(test_sort t/unit/test_sort.cpp t/unit/test_foundation_support.cpp)

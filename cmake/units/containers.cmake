# Containers: assignment and string editing, arrays, hashes with the shared
# key table and the hints chain, comparison and increment, string helpers.
zarn_core_sources(av.cpp hv.cpp sv_edit.cpp util_str.cpp)

set(ZARN_CONTAINERS_TEST_SUPPORT t/unit/containers_test_support.cpp)
zarn_unit_test(test_hv t/unit/test_hv.cpp ${ZARN_CONTAINERS_TEST_SUPPORT})
zarn_unit_test(test_av t/unit/test_av.cpp ${ZARN_CONTAINERS_TEST_SUPPORT})
zarn_unit_test(test_sv_edit t/unit/test_sv_edit.cpp ${ZARN_CONTAINERS_TEST_SUPPORT})
zarn_unit_test(hash_bench bench/hash_bench.cpp ${ZARN_CONTAINERS_TEST_SUPPORT})

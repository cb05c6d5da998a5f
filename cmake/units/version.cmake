# Version objects: parsing, the decimal, dotted and string forms,
# comparison, and the native subs of the version class.
zarn_core_sources(vutil.cpp)
zarn_unit_test(test_version t/unit/test_version.cpp t/unit/test_foundation_support.cpp)
zarn_fuzz_target(fuzz_version t/fuzz/fuzz_version.cpp t/unit/test_foundation_support.cpp)

# pack and unpack
zarn_core_sources(pp_pack.cpp)
zarn_unit_test(test_pack t/unit/test_pack.cpp t/unit/test_foundation_support.cpp)
zarn_fuzz_target(fuzz_pack t/fuzz/fuzz_pack.cpp t/unit/test_foundation_support.cpp)
add_executable(pack_bench bench/pack/pack_bench.cpp t/unit/test_foundation_support.cpp)
target_link_libraries(pack_bench PRIVATE zarncore)

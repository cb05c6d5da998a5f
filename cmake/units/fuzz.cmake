# Fuzz targets of the whole interpreter and of the core's text readers
# (run by hand with tools/fuzz, never in the suite; see the README).
zarn_fuzz_target(fuzz_program t/fuzz/fuzz_program.cpp t/fuzz/interp_support.cpp)
zarn_fuzz_target(fuzz_switches t/fuzz/fuzz_switches.cpp t/fuzz/interp_support.cpp)
zarn_fuzz_target(fuzz_numbers t/fuzz/fuzz_numbers.cpp t/unit/test_foundation_support.cpp)
zarn_fuzz_target(fuzz_utf8 t/fuzz/fuzz_utf8.cpp t/unit/test_foundation_support.cpp)

# The tracing engine of the re module: its position columns, node
# descriptions and dumps, and its results beside the core engine's.  The
# module's directory adds the tracing library to these programs.
zarn_unit_test(test_re_debug t/unit/test_re_debug.cpp t/unit/test_foundation_support.cpp)
zarn_fuzz_target(fuzz_re_debug t/fuzz/fuzz_re_debug.cpp t/unit/test_foundation_support.cpp)

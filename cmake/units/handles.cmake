# Handle engines: open, close, pipes, readline and print, end of file and
# positioning, the walk over @ARGV, the exec engines, output selection,
# getc, printf, warn and die, and reading one record into a scalar.
zarn_core_sources(doio.cpp sv_gets.cpp pp_sys.cpp pp_hot_io.cpp)
zarn_unit_test(test_doio t/unit/test_doio.cpp t/unit/doio_test_support.cpp
  t/unit/test_foundation_support.cpp)

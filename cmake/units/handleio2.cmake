# Handle I/O, second part: unbuffered and positioned I/O, write, and sockets.
zarn_core_sources(pp_sys_io.cpp pp_sys_sock.cpp)
zarn_unit_test(test_hio t/unit/test_hio.cpp t/unit/doio_test_support.cpp
  t/unit/test_foundation_support.cpp)

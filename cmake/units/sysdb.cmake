# name databases, getlogin, syscall; System V IPC; the crlf, mmap and stdio layers
zarn_core_sources(pp_sys_db.cpp pp_sys_ipc.cpp zarnio_crlf.cpp zarnio_mmap.cpp
                  zarnio_stdio.cpp zarnio_stdbuf.cpp)
zarn_unit_test(test_zarnio_stdio t/unit/test_zarnio_stdio.cpp t/unit/zarnio_test_support.cpp)
zarn_unit_test(test_zarnio_crlf t/unit/test_zarnio_crlf.cpp t/unit/zarnio_test_support.cpp)
zarn_fuzz_target(fuzz_layers t/fuzz/fuzz_layers.cpp t/unit/test_foundation_support.cpp)

# Layered I/O: handles, layer records, registry and layer strings, stack
# operations, the unix and buffering layers, convenience functions.
zarn_core_sources(zarnio.cpp zarnio_unix.cpp zarnio_buf.cpp zarnio_sv.cpp)
zarn_unit_test(test_zarnio t/unit/test_zarnio.cpp t/unit/zarnio_test_support.cpp)
zarn_unit_test(test_zarnio_values t/unit/test_zarnio_values.cpp t/unit/zarnio_test_support.cpp)

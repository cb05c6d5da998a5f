# The sdbm library's own tests, and the outside ndbm program the NDBM_File
# script tests compare with.
zarn_unit_test(test_sdbm t/unit/test_sdbm.cpp ext/SDBM_File/sdbm/sdbm.cpp)
add_executable(ndbm_helper t/ext/ndbm_helper.c)
target_link_libraries(ndbm_helper PRIVATE gdbm_compat gdbm)
set_target_properties(ndbm_helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/t/helpers)
zarn_fuzz_target(fuzz_sdbm t/fuzz/fuzz_sdbm.cpp ext/SDBM_File/sdbm/sdbm.cpp)

# POSIX: the time, number-parsing and multibyte wrappers under the fuzzer.
zarn_fuzz_target(fuzz_posix t/fuzz/fuzz_posix.cpp t/unit/test_foundation_support.cpp)

# the library loaded into an interpreter of the whole core
function(zarn_posix_test)
  if(NOT TARGET ext_POSIX)
    return()
  endif()
  add_executable(test_posix ${CMAKE_SOURCE_DIR}/t/unit/test_posix.cpp)
  add_dependencies(test_posix ext_POSIX)
  set_target_properties(test_posix PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/t/unit)
  target_compile_definitions(test_posix PRIVATE ZT_POSIX_SO="${ZARN_ARCH_DIR}/auto/POSIX/POSIX.so")
  target_link_libraries(test_posix PRIVATE -Wl,--whole-archive zarncore -Wl,--no-whole-archive
    GTest::gtest GTest::gtest_main m dl crypt)
  target_compile_options(test_posix PRIVATE -fexceptions -frtti)
  target_link_options(test_posix PRIVATE -rdynamic)
  add_test(NAME test_posix COMMAND test_posix)
endfunction()
cmake_language(DEFER CALL zarn_posix_test)

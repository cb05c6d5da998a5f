# File::Glob's engine, Cwd's resolver and Time::Piece's natives under the
# fuzzer, each with its extension's source built in.
zarn_fuzz_target(fuzz_bsd_glob t/fuzz/fuzz_bsd_glob.cpp)
zarn_fuzz_target(fuzz_bsd_realpath t/fuzz/fuzz_bsd_realpath.cpp)
zarn_fuzz_target(fuzz_time_calendar t/fuzz/fuzz_time_calendar.cpp t/unit/test_foundation_support.cpp)

# Time::HiRes loaded into an interpreter of the whole core: the clock
# functions it leaves for other extensions
function(zarn_hires_test)
  if(NOT TARGET ext_Time_HiRes)
    return()
  endif()
  add_executable(test_hires ${CMAKE_SOURCE_DIR}/t/unit/test_hires.cpp)
  add_dependencies(test_hires ext_Time_HiRes)
  set_target_properties(test_hires PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/t/unit)
  target_compile_definitions(test_hires PRIVATE ZT_LIB_ROOT="${ZARN_LIB_ROOT}")
  target_link_libraries(test_hires PRIVATE -Wl,--whole-archive zarncore -Wl,--no-whole-archive
    GTest::gtest GTest::gtest_main m dl crypt)
  target_compile_options(test_hires PRIVATE -fexceptions -frtti)
  target_link_options(test_hires PRIVATE -rdynamic)
  add_test(NAME test_hires COMMAND test_hires)
endfunction()
cmake_language(DEFER CALL zarn_hires_test)

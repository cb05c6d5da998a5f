# The hash core's uvar key exchange as field hashes use it: no whole-hash
# operation may reach a key watcher without a key.  The test runs real
# programs, so it links the whole core, after the core target exists.
function(zarn_uvar_watch_test)
  add_executable(test_uvar_watch ${CMAKE_SOURCE_DIR}/t/unit/test_uvar_watch.cpp)
  set_target_properties(test_uvar_watch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/t/unit)
  target_link_libraries(test_uvar_watch PRIVATE -Wl,--whole-archive zarncore -Wl,--no-whole-archive
    GTest::gtest GTest::gtest_main m dl crypt)
  target_compile_options(test_uvar_watch PRIVATE -fexceptions -frtti)
  target_link_options(test_uvar_watch PRIVATE -rdynamic)
  add_test(NAME test_uvar_watch COMMAND test_uvar_watch)
endfunction()
cmake_language(DEFER CALL zarn_uvar_watch_test)

# The source-filter driver under random chunks and read sizes.
zarn_fuzz_target(fuzz_filter t/fuzz/fuzz_filter.cpp)

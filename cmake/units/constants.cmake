# Platform constants of the extensions: the generator, the proxy constant
# subs and the generated lookup, tested on small name lists and on the
# Fcntl library itself.
include(${CMAKE_SOURCE_DIR}/cmake/zarn_constants.cmake)
zarn_constants(zt_lookup MODULE Test NAMES t/unit/constants_lookup.txt LOOKUP
               OUTPUT ${CMAKE_BINARY_DIR}/generated/const-Test.h)
zarn_constants(zt_proxy MODULE Test::Proxy NAMES t/unit/constants_proxy.txt PROXY
               OUTPUT ${CMAKE_BINARY_DIR}/generated/const-Test__Proxy.h)

# a name listed twice stops the build
add_test(NAME gen_consts/duplicate
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_consts.py --module Dup --proxy
          --names ${CMAKE_SOURCE_DIR}/t/unit/constants_dup.txt
          --output ${CMAKE_BINARY_DIR}/t/unit/const-Dup.h)
set_tests_properties(gen_consts/duplicate PROPERTIES
  PASS_REGULAR_EXPRESSION "SEEK_SET would land in two tables")

# the whole core, as in the program: the test loads the Fcntl library
function(zarn_constants_test)
  if(NOT TARGET ext_Fcntl)
    return()
  endif()
  add_executable(test_constants ${CMAKE_SOURCE_DIR}/t/unit/test_constants.cpp
    ${CMAKE_BINARY_DIR}/generated/const-Test.h ${CMAKE_BINARY_DIR}/generated/const-Test__Proxy.h)
  add_dependencies(test_constants ext_Fcntl)
  set_target_properties(test_constants PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/t/unit)
  target_include_directories(test_constants PRIVATE ${CMAKE_SOURCE_DIR}/ext)
  target_compile_definitions(test_constants PRIVATE
    ZT_FCNTL_SO="${ZARN_ARCH_DIR}/auto/Fcntl/Fcntl.so")
  target_link_libraries(test_constants PRIVATE -Wl,--whole-archive zarncore -Wl,--no-whole-archive
    GTest::gtest GTest::gtest_main m dl crypt)
  target_compile_options(test_constants PRIVATE -fexceptions -frtti)
  target_link_options(test_constants PRIVATE -rdynamic)
  add_test(NAME test_constants COMMAND test_constants)
endfunction()
cmake_language(DEFER CALL zarn_constants_test)

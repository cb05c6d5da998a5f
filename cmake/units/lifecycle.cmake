# Life cycle: construction, jump environments and exit, special blocks, the
# parse phase, switches, @INC, the run phase, shut-down, the call-in
# interface, native-sub registration, signals and the environment, process
# services, and the dynamic loader's primitives (linked in statically).
set(ZARN_LIFE_GEN ${CMAKE_BINARY_DIR}/generated)

# Signal names and numbers come from this machine's headers.
add_custom_command(
  OUTPUT ${ZARN_LIFE_GEN}/zarn_signames.cpp ${ZARN_LIB_ROOT}/Config_sig.zl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARN_LIB_ROOT}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_signames.py
          ${CMAKE_C_COMPILER} ${ZARN_LIFE_GEN}/zarn_signames.cpp
          --config=${ZARN_LIB_ROOT}/Config_sig.zl -m32
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_signames.py
  COMMENT "Generating the signal tables")
zarn_generated_header(${ZARN_LIFE_GEN}/zarn_signames.cpp ${ZARN_LIB_ROOT}/Config_sig.zl)

zarn_core_sources(zarn.cpp zarn_parse.cpp zarn_call.cpp zarn_call_cv.cpp xsub.cpp sig.cpp
  sig_despatch.cpp util_proc.cpp life_evil_fh.cpp life_die.cpp
  ext/VovoVuzoza/VovoVuzoza.cpp ${ZARN_LIFE_GEN}/zarn_signames.cpp)

# A tiny extension for the loader test, loaded from the test's directory.
add_library(life_testext MODULE ${CMAKE_SOURCE_DIR}/t/unit/life_testext.cpp)
set_target_properties(life_testext PROPERTIES
  PREFIX "" OUTPUT_NAME LifeTest
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/t/unit/auto/LifeTest)

zarn_unit_test(test_life t/unit/test_life.cpp t/unit/life_support.cpp)
zarn_unit_test(test_life_signals t/unit/test_life_signals.cpp t/unit/life_support.cpp)
zarn_unit_test(test_life_destruct t/unit/test_life_destruct.cpp t/unit/life_support.cpp)
# Real programs in-process: the whole core is linked, as in the program,
# so that no op falls back to its stand-in.
function(zarn_life_run_test)
  add_executable(test_life_run ${CMAKE_SOURCE_DIR}/t/unit/test_life_run.cpp)
  add_dependencies(test_life_run life_testext)
  set_target_properties(test_life_run PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_link_libraries(test_life_run PRIVATE -Wl,--whole-archive zarncore -Wl,--no-whole-archive
    GTest::gtest GTest::gtest_main m dl crypt)
  target_compile_options(test_life_run PRIVATE -fexceptions -frtti)
  target_link_options(test_life_run PRIVATE -rdynamic)
  add_test(NAME test_life_run COMMAND test_life_run)
  # the program with full destruction, for leak hunts over script tests
  add_executable(zarn_full ${CMAKE_SOURCE_DIR}/t/unit/life_full_main.cpp)
  set_target_properties(zarn_full PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_link_libraries(zarn_full PRIVATE -Wl,--whole-archive zarncore -Wl,--no-whole-archive m dl crypt)
  target_link_options(zarn_full PRIVATE -rdynamic)
  add_test(NAME life/full_destruction
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/t/life/full_destruction.py
            $<TARGET_FILE:zarn_full> ${CMAKE_SOURCE_DIR}/t/life)
endfunction()
cmake_language(DEFER CALL zarn_life_run_test)

# The test targets exist only after every fragment is read.
cmake_language(DEFER CALL target_link_options test_life PRIVATE -rdynamic)
cmake_language(DEFER CALL add_dependencies test_life life_testext)
zarn_unit_test(test_public_api t/unit/test_public_api.cpp)

# Regex compiler: node tables generated from tools/regnodes.txt, the
# pattern parser, the class compiler, the compile driver and life cycle.
set(ZARN_REGNODES_H ${CMAKE_BINARY_DIR}/generated/regnodes.h)
add_custom_command(
  OUTPUT ${ZARN_REGNODES_H}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_regnodes.py
          ${CMAKE_SOURCE_DIR}/tools/regnodes.txt ${CMAKE_BINARY_DIR}/generated
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_regnodes.py ${CMAKE_SOURCE_DIR}/tools/regnodes.txt
  COMMENT "Generating the regex node tables")
zarn_generated_header(${ZARN_REGNODES_H})
zarn_core_sources(regcomp.cpp regcomp_study.cpp)
zarn_unit_test(test_regcomp t/unit/test_regcomp.cpp t/unit/regcomp_test_support.cpp
  t/unit/containers_test_support.cpp)
zarn_fuzz_target(fuzz_regcomp t/fuzz/fuzz_regcomp.cpp t/unit/test_foundation_support.cpp)
zarn_unit_test(test_regstudy t/unit/test_regstudy.cpp t/unit/test_foundation_support.cpp)

# Numbers and strings: number parsing, UTF-8 coding, the scalar conversions,
# the formatted-output engine, messages and lexical warnings.
zarn_core_sources(numeric.cpp utf8.cpp sv_conv.cpp sv_fmt.cpp util_msg.cpp)
set(ZARN_NUMBERS_TEST_SUPPORT t/unit/numbers_test_support.cpp)
zarn_unit_test(test_numeric t/unit/test_numeric.cpp ${ZARN_NUMBERS_TEST_SUPPORT})
zarn_unit_test(test_utf8 t/unit/test_utf8.cpp ${ZARN_NUMBERS_TEST_SUPPORT})
zarn_unit_test(test_fmt t/unit/test_fmt.cpp ${ZARN_NUMBERS_TEST_SUPPORT})
zarn_unit_test(test_msg t/unit/test_msg.cpp ${ZARN_NUMBERS_TEST_SUPPORT})

# Powers of five for correctly rounded decimal-to-double conversion.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/generated/zarn_pow5.h
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_pow5.py
          ${CMAKE_BINARY_DIR}/generated/zarn_pow5.h
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_pow5.py
  COMMENT "Generating the powers of five")
zarn_generated_header(${CMAKE_BINARY_DIR}/generated/zarn_pow5.h)

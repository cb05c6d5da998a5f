# Tables: the op table, the keyword recogniser and the parser tables, all
# generated at build time from the data files in tools/ and zarny.y.
set(ZARN_GEN_DIR ${CMAKE_BINARY_DIR}/generated)
find_program(ZARN_BISON bison REQUIRED)

add_custom_command(
  OUTPUT ${ZARN_GEN_DIR}/opcode.h ${ZARN_GEN_DIR}/opcode.cpp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_opcode.py
          ${CMAKE_SOURCE_DIR}/tools/opcodes.txt ${ZARN_GEN_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_opcode.py ${CMAKE_SOURCE_DIR}/tools/opcodes.txt
  COMMENT "Generating the op table")

add_custom_command(
  OUTPUT ${ZARN_GEN_DIR}/keywords.h ${ZARN_GEN_DIR}/keywords.cpp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_keywords.py
          ${CMAKE_SOURCE_DIR}/tools/keywords.txt ${ZARN_GEN_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_keywords.py ${CMAKE_SOURCE_DIR}/tools/keywords.txt
  COMMENT "Generating the keyword recogniser")

add_custom_command(
  OUTPUT ${ZARN_GEN_DIR}/zarny_tab.h
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_zarny_tables.py
          ${ZARN_BISON} ${CMAKE_SOURCE_DIR}/zarny.y ${CMAKE_SOURCE_DIR}/zarny.h ${ZARN_GEN_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_zarny_tables.py ${CMAKE_SOURCE_DIR}/zarny.y
          ${CMAKE_SOURCE_DIR}/zarny.h
  COMMENT "Generating the parser tables")

zarn_generated_header(${ZARN_GEN_DIR}/opcode.h ${ZARN_GEN_DIR}/keywords.h ${ZARN_GEN_DIR}/zarny_tab.h)
zarn_core_sources(${ZARN_GEN_DIR}/opcode.cpp ${ZARN_GEN_DIR}/keywords.cpp zarny_tables.cpp)

zarn_unit_test(test_tables t/unit/test_tables.cpp)

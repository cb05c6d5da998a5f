# Unicode: property tests, case mapping and the swashes, with the range
# tables generated from the installed Unicode data files.
set(ZARN_UNI_GEN ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${ZARN_UNI_GEN}/unicode_tables.cpp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_unicode.py
          /usr/share/unicode ${ZARN_UNI_GEN}/unicode_tables.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_unicode.py ${CMAKE_SOURCE_DIR}/tools/ucd.py
  COMMENT "Generating the Unicode tables")
zarn_generated_header(${ZARN_UNI_GEN}/unicode_tables.cpp)
zarn_core_sources(utf8_props.cpp utf8_swash.cpp universal_utf8.cpp universal_re.cpp ${ZARN_UNI_GEN}/unicode_tables.cpp)

# the character names \N{...} looks up, beside the library modules
add_custom_command(
  OUTPUT ${ZARN_LIB_ROOT}/unicore/Name.txt
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_charnames.py
          /usr/share/unicode ${ZARN_LIB_ROOT}/unicore/Name.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_charnames.py
  COMMENT "Generating the character names")
zarn_generated_header(${ZARN_LIB_ROOT}/unicore/Name.txt)

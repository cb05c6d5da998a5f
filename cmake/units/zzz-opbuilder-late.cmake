# use/no and module loading from native code load files at compile
# time: only the interpreter program is built with them, so that the unit
# tests of every area keep the stand-ins (which load nothing).
if(EXISTS ${CMAKE_SOURCE_DIR}/zarnmain.cpp)
  cmake_language(DEFER CALL target_sources zarn PRIVATE ${CMAKE_SOURCE_DIR}/op_use.cpp)
endif()
